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
#include <type_traits>
#include <vector>

#include "util/json.hpp"
#include "util/json_record.hpp"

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

namespace json_text_detail {

template <class T>
void write_value(JsonTextWriter& w, const T& value) {
  if constexpr (std::is_same_v<T, std::string>) {
    w.string(value);
  } else if constexpr (std::is_same_v<T, bool>) {
    w.boolean(value);
  } else if constexpr (std::is_integral_v<T>) {
    static_assert(std::is_signed_v<T>, "an unsigned member goes through the tree");
    w.integer(value);
  } else if constexpr (util::json_detail::is_optional_v<T>) {
    if (value)
      write_value(w, *value);
    else
      w.null();
  } else if constexpr (util::json_detail::is_vector_v<T>) {
    w.begin_array();
    for (const auto& element : value) write_value(w, element);
    w.end_array();
  } else {
    // A record (TOVANEL_JSON_RECORD), found by argument-dependent lookup.
    w.begin_object();
    tovanel_json_members(value, [&w](std::string_view key, const auto& member) {
      w.key(key);
      write_value(w, member);
    });
    w.end_object();
  }
}

}  // namespace json_text_detail

// A record of strings, booleans, signed integers, optionals, vectors and records written as
// its tree would be: a large answer of such records is written once, without the tree. A
// text that is not valid UTF-8 goes through the tree, which refuses it as ever.
template <class T>
JsonText record_text(const T& value) {
  JsonTextWriter w;
  json_text_detail::write_value(w, value);
  if (!w.ok()) return JsonText::of_tree(util::encode_json(value));
  return JsonText::written(w.take());
}

}  // namespace tovanel
