#include "util/xml.hpp"

#include "error/app_error.hpp"
#include "util/utf8_scan.hpp"

namespace tovanel::util {
namespace {

constexpr std::string_view kDeclaration = R"(<?xml version="1.0" encoding="UTF-8"?>)";
constexpr std::string_view kWriteErrorPrefix = "XML write error: ";
constexpr std::string_view kUtf8ErrorPrefix = "XML utf8 error: ";

// Index of the first byte that starts a disallowed character or an invalid sequence.
std::size_t first_invalid(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const unsigned char b = static_cast<unsigned char>(text[pos]);
    // Fast path for the ASCII that makes up nearly all field values.
    if (b >= 0x20 && b < 0x80) {
      ++pos;
      continue;
    }
    const Utf8Step step = decode_utf8_at(text, pos);
    if (!step.valid || !is_xml_char(step.value)) return pos;
    pos += step.size;
  }
  return std::string_view::npos;
}

// Calls `keep(bytes)` for each allowed character from `pos` on, while it answers true.
template <typename Keep>
void for_each_allowed(std::string_view text, std::size_t pos, Keep keep) {
  while (pos < text.size()) {
    const Utf8Step step = decode_utf8_at(text, pos);
    if (step.valid && is_xml_char(step.value)) {
      if (!keep(text.substr(pos, step.size))) return;
    }
    pos += step.size;
  }
}

void append_escaped(std::string& out, std::string_view ch) {
  if (ch.size() == 1) {
    switch (ch[0]) {
      case '&':
        out += "&amp;";
        return;
      case '<':
        out += "&lt;";
        return;
      case '>':
        out += "&gt;";
        return;
      case '"':
        out += "&quot;";
        return;
      case '\'':
        out += "&apos;";
        return;
      default:
        break;
    }
  }
  out += ch;
}

std::string_view xml_trim_ascii(std::string_view text) {
  constexpr std::string_view kSpace = " \t\n\r\f\v";
  const std::size_t begin = text.find_first_not_of(kSpace);
  if (begin == std::string_view::npos) return {};
  return text.substr(begin, text.find_last_not_of(kSpace) - begin + 1);
}

void require_open(const bool finished) {
  if (finished) throw AppError::other(std::string(kWriteErrorPrefix) + "writer already finished");
}

}  // namespace

bool is_xml_char(char32_t value) {
  if (value < 0x20) return value == 0x09 || value == 0x0A || value == 0x0D;
  if (value >= 0xFDD0 && value <= 0xFDEF) return false;
  if ((value & 0xFFFE) == 0xFFFE) return false;
  return value <= 0x10FFFF;
}

std::string xml_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for_each_allowed(text, 0, [&](std::string_view ch) {
    append_escaped(out, ch);
    return true;
  });
  return out;
}

std::string sanitize_xml_text(std::string_view text, std::size_t max_chars) {
  std::string out;
  if (max_chars == 0) return out;
  std::size_t kept = 0;
  for_each_allowed(text, 0, [&](std::string_view ch) {
    out += ch;
    return ++kept < max_chars;
  });
  return out;
}

StrippedXmlText strip_invalid_xml_chars(std::string_view text) {
  const std::size_t bad = first_invalid(text);
  if (bad == std::string_view::npos) return StrippedXmlText(text);
  std::string out;
  out.reserve(text.size());
  out.append(text.substr(0, bad));
  for_each_allowed(text, bad, [&](std::string_view ch) {
    out += ch;
    return true;
  });
  return StrippedXmlText(std::move(out));
}

std::string xml_pretty_print(std::string_view xml) {
  // Only the document's own ends can carry white space that is not content: every inner
  // line starts just after a "><" break and ends just before one.
  const std::string_view doc = xml_trim_ascii(xml);
  std::string out;
  out.reserve(xml.size() + xml.size() / 4);

  std::size_t depth = 0;
  std::size_t start = 0;
  while (start < doc.size()) {
    const std::size_t gap = doc.find("><", start);
    const std::size_t end = gap == std::string_view::npos ? doc.size() : gap + 1;
    const std::string_view line = doc.substr(start, end - start);
    start = end;

    const bool closing = line.starts_with("</");
    const bool special = line.starts_with("<?") || line.starts_with("<!");
    const bool self_closing = line.ends_with("/>");
    const bool opening = line.starts_with('<') && !closing && !special && !self_closing &&
                         line.find("</") == std::string_view::npos;
    if (closing && depth > 0) --depth;
    out.append(2 * depth, ' ');
    out += line;
    out += '\n';
    if (opening) ++depth;
  }
  return out;
}

XmlWriter::XmlWriter(XmlWriter&& other) noexcept
    : buffer_(std::move(other.buffer_)), finished_(other.finished_) {
  other.finished_ = true;
}

XmlWriter& XmlWriter::operator=(XmlWriter&& other) noexcept {
  if (this != &other) {
    buffer_ = std::move(other.buffer_);
    finished_ = other.finished_;
    other.finished_ = true;
  }
  return *this;
}

void XmlWriter::append_tag(std::string_view name, const std::vector<XmlAttribute>& attributes,
                           std::string_view close) {
  require_open(finished_);
  buffer_ += '<';
  buffer_ += name;
  for (const XmlAttribute& attribute : attributes) {
    buffer_ += ' ';
    buffer_ += attribute.name;
    buffer_ += "=\"";
    const StrippedXmlText value = strip_invalid_xml_chars(attribute.value);
    for (char c : value.text()) append_escaped(buffer_, std::string_view(&c, 1));
    buffer_ += '"';
  }
  buffer_ += close;
}

XmlWriter new_xml_writer() {
  XmlWriter writer;
  writer.buffer_ = kDeclaration;
  return writer;
}

void write_xml_start(XmlWriter& writer, std::string_view name,
                     const std::vector<XmlAttribute>& attributes) {
  writer.append_tag(name, attributes, ">");
}

void write_xml_empty(XmlWriter& writer, std::string_view name,
                     const std::vector<XmlAttribute>& attributes) {
  writer.append_tag(name, attributes, "/>");
}

void write_xml_end(XmlWriter& writer, std::string_view name) {
  require_open(writer.finished_);
  writer.buffer_ += "</";
  writer.buffer_ += name;
  writer.buffer_ += '>';
}

void write_xml_text(XmlWriter& writer, std::string_view text) {
  require_open(writer.finished_);
  writer.buffer_ += xml_escape(text);
}

std::string finish_xml_writer(XmlWriter&& writer) {
  require_open(writer.finished_);
  writer.finished_ = true;
  std::string text = std::move(writer.buffer_);
  for (std::size_t pos = 0; pos < text.size();) {
    const Utf8Step step = decode_utf8_at(text, pos);
    if (!step.valid) {
      throw AppError::other(std::string(kUtf8ErrorPrefix) + "invalid UTF-8 sequence at byte " +
                            std::to_string(pos));
    }
    pos += step.size;
  }
  return text;
}

}  // namespace tovanel::util
