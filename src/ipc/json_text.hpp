#pragma once
// Answers written straight as JSON text. A command that answers a large list (tens of
// thousands of records) spends most of its time building the JSON tree that the
// dispatcher then writes out; such a command may instead return JsonText, written once
// by JsonTextWriter, and the dispatcher answers that text as it is.
//
// The writer's text is byte for byte what the tree's dump() gives for the same values:
// compact, strings with the same escapes (\" \\ \b \f \n \r \t, other control characters
// as \u00xx, everything else as is). A string that is not valid UTF-8, which dump()
// refuses, makes the writer fail (ok() false): the command then answers through the tree
// so the refusal stays the same.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "util/json.hpp"

namespace tovanel {

struct JsonText {
  std::string text;                // one JSON value, when `tree` is empty
  std::optional<util::Json> tree;  // otherwise the value, written by the dispatcher

  static JsonText written(std::string text) { return {std::move(text), std::nullopt}; }
  static JsonText of_tree(util::Json tree) { return {{}, std::move(tree)}; }
};

// Appends values to one text. Keys and values of an object are written in call order;
// the writer puts the commas.
class JsonTextWriter {
 public:
  // Room for a text of `bytes`, set aside at once.
  void reserve(std::size_t bytes) {
    if (bytes > out_.size()) out_.resize(bytes);
  }

  void begin_object() { open('{'); }
  void end_object() { close('}'); }
  void begin_array() { open('['); }
  void end_array() { close(']'); }
  // An object key, one of the program's own names (printable ASCII without quotes or
  // backslashes: written as it is); the next call writes its value.
  void key(std::string_view name);

  void string(std::string_view value);
  void optional_string(const std::optional<std::string_view>& value);
  void integer(std::int64_t value);
  void boolean(bool value);
  void null();

  // Writes what `values` wrote at its top level (values one after another, no enclosing
  // array) as the next values here, and empties it for reuse.
  void append_values(JsonTextWriter& values);

  // The bytes written so far.
  std::size_t size() const { return size_; }
  // False once a string was not valid UTF-8.
  bool ok() const { return ok_; }
  // The text written; the writer is then empty, as new.
  std::string take();

 private:
  void open(char c);
  void close(char c);
  // Room for `bytes` more at the end of the text: where they go.
  char* room(std::size_t bytes) {
    if (out_.size() - size_ < bytes) grow(bytes);
    return out_.data() + size_;
  }
  void grow(std::size_t bytes);
  char* separate(char* at);
  void written_to(const char* end) { size_ = static_cast<std::size_t>(end - out_.data()); }

  // The text is written into `out_` through pointers; `size_` bytes of it are written, the
  // rest is room set aside.
  std::string out_;
  std::size_t size_ = 0;
  bool first_ = true;  // no value yet in the innermost object or array
  bool after_key_ = false;
  bool ok_ = true;
};

}  // namespace tovanel
