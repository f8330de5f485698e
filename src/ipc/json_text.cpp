#include "ipc/json_text.hpp"

#include <fmt/format.h>

#include "util/utf8_scan.hpp"

namespace tovanel {

void JsonTextWriter::open(char c) {
  before_value();
  out_.push_back(c);
  first_ = true;
}

void JsonTextWriter::close(char c) {
  out_.push_back(c);
  first_ = false;
}

void JsonTextWriter::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (!first_) out_.push_back(',');
  first_ = false;
}

void JsonTextWriter::key(std::string_view name) {
  string(name);
  out_.push_back(':');
  after_key_ = true;
}

void JsonTextWriter::string(std::string_view value) {
  before_value();
  out_.push_back('"');
  std::size_t plain = 0;  // start of the run not yet copied
  for (std::size_t i = 0; i < value.size();) {
    const auto c = static_cast<unsigned char>(value[i]);
    if (c >= 0x80) {
      const auto step = util::decode_utf8_at(value, i);
      if (!step.valid) ok_ = false;
      i += step.size;
      continue;
    }
    if (c >= 0x20 && c != '"' && c != '\\') {
      ++i;
      continue;
    }
    out_.append(value.substr(plain, i - plain));
    switch (c) {
      case '"':
        out_ += "\\\"";
        break;
      case '\\':
        out_ += "\\\\";
        break;
      case '\b':
        out_ += "\\b";
        break;
      case '\f':
        out_ += "\\f";
        break;
      case '\n':
        out_ += "\\n";
        break;
      case '\r':
        out_ += "\\r";
        break;
      case '\t':
        out_ += "\\t";
        break;
      default:
        fmt::format_to(std::back_inserter(out_), "\\u{:04x}", c);
    }
    plain = ++i;
  }
  out_.append(value.substr(plain));
  out_.push_back('"');
}

void JsonTextWriter::optional_string(const std::optional<std::string>& value) {
  if (value) {
    string(*value);
  } else {
    null();
  }
}

void JsonTextWriter::integer(std::int64_t value) {
  before_value();
  fmt::format_to(std::back_inserter(out_), "{}", value);
}

void JsonTextWriter::null() {
  before_value();
  out_ += "null";
}

}  // namespace tovanel
