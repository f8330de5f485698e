#pragma once
// Text helpers shared by the XML document writers: the XML 1.0 character filter, the
// five-entity escaper, the length-capped field sanitiser, a small in-memory document
// writer whose bytes are fixed, and the indenter applied to its output.
//
// All text is UTF-8. Bytes that do not form valid UTF-8 are dropped by every filtering
// helper, like the characters XML 1.0 does not allow; nothing is ever replaced.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovanel::util {

// True when XML 1.0 output may hold the scalar value.
bool is_xml_char(char32_t value);

// Drops disallowed characters and writes & < > " ' as &amp; &lt; &gt; &quot; &apos;.
std::string xml_escape(std::string_view text);

// The first `max_chars` allowed characters (scalar values, not bytes) of `text`, in order;
// dropped characters do not count. Escapes nothing.
std::string sanitize_xml_text(std::string_view text, std::size_t max_chars);

// The result of strip_invalid_xml_chars: a view of the input when it was clean, else an
// owned filtered copy. Safe to move; text() stays valid while the input and this live.
class StrippedXmlText {
 public:
  explicit StrippedXmlText(std::string_view clean) : view_(clean) {}
  explicit StrippedXmlText(std::string filtered) : owned_(std::move(filtered)) {}

  std::string_view text() const { return owned_ ? std::string_view(*owned_) : view_; }
  bool copied() const { return owned_.has_value(); }

 private:
  std::string_view view_;
  std::optional<std::string> owned_;
};

// Answers `text` without copying when every character is allowed, else a filtered copy.
StrippedXmlText strip_invalid_xml_chars(std::string_view text);

// One element per line, two spaces per depth, every line ending with a line feed. Breaks
// lines only between adjacent tags, so text content stays exactly as given.
std::string xml_pretty_print(std::string_view xml);

struct XmlAttribute {
  std::string_view name;
  std::string_view value;
};

// A compact in-memory document. Element and attribute names are written as given;
// attribute values are filtered and escaped. Built by new_xml_writer, consumed by
// finish_xml_writer.
class XmlWriter {
 public:
  XmlWriter(XmlWriter&& other) noexcept;
  XmlWriter& operator=(XmlWriter&& other) noexcept;
  XmlWriter(const XmlWriter&) = delete;
  XmlWriter& operator=(const XmlWriter&) = delete;

 private:
  XmlWriter() = default;
  void append_tag(std::string_view name, const std::vector<XmlAttribute>& attributes,
                  std::string_view close);

  std::string buffer_;
  bool finished_ = false;

  friend XmlWriter new_xml_writer();
  friend void write_xml_start(XmlWriter&, std::string_view, const std::vector<XmlAttribute>&);
  friend void write_xml_empty(XmlWriter&, std::string_view, const std::vector<XmlAttribute>&);
  friend void write_xml_end(XmlWriter&, std::string_view);
  friend void write_xml_text(XmlWriter&, std::string_view);
  friend std::string finish_xml_writer(XmlWriter&&);
};

// A writer holding only <?xml version="1.0" encoding="UTF-8"?>.
XmlWriter new_xml_writer();

// <name a="v" ...> with the attributes in the given order. Throws AppError Other
// "XML write error: ..." when the writer was already finished.
void write_xml_start(XmlWriter& writer, std::string_view name,
                     const std::vector<XmlAttribute>& attributes = {});

// <name a="v" .../> ; failures as write_xml_start.
void write_xml_empty(XmlWriter& writer, std::string_view name,
                     const std::vector<XmlAttribute>& attributes = {});

// Element text, filtered of the characters XML 1.0 forbids and escaped; failures as
// write_xml_start.
void write_xml_text(XmlWriter& writer, std::string_view text);

// </name> ; failures as write_xml_start.
void write_xml_end(XmlWriter& writer, std::string_view name);

// The document text; the writer is left finished. Throws AppError Other
// "XML utf8 error: ..." when the bytes are not valid UTF-8 (only names can bring such
// bytes in), "XML write error: ..." when the writer was already finished.
std::string finish_xml_writer(XmlWriter&& writer);

}  // namespace tovanel::util
