#pragma once
// JSON values, strict parsing, and the error that reading a value into a typed record raises.

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "error/app_error.hpp"

namespace tovanel::util {

// Objects keep their members in insertion order, so records come out in declaration order.
using Json = nlohmann::ordered_json;

// A value could not be read as the type asked for. Thrown by the record readers
// (json_record.hpp) and by parse_json for a key given twice. It is not an AppError: the
// dispatcher turns it into its argument refusal, other callers into AppError::json
// (see to_app_error).
//
// path() locates the failing value from the value handed to the reader: object keys, and
// "[i]" for array elements. For a missing or repeated field the path ends with that key.
// Example, reading {"filter": {"page": {}}} as a record whose `filter.page` lacks `limit`:
//   kind() == Missing, key() == "filter", path_text() == "filter.page.limit",
//   detail() == "missing field `limit`", what() == "missing field `limit` at `filter.page`".
// A dispatcher that decodes the whole argument object as one record names key() as the
// argument and what() as the reader's detail; a Missing error whose path has one element is
// a missing top-level argument.
class JsonFieldError : public std::runtime_error {
 public:
  enum class Kind {
    Missing,    // a required member is absent
    WrongType,  // the value has another JSON type (null included)
    BadValue,   // right type, unusable value: integer out of range, malformed text
    Duplicate,  // an object names the same key twice
  };

  JsonFieldError(Kind kind, std::string detail, std::vector<std::string> path = {});

  static JsonFieldError missing(std::string_view key);
  // `expected` reads like "a string" or "a 32-bit integer".
  static JsonFieldError wrong_type(const Json& actual, std::string_view expected);
  static JsonFieldError bad_value(std::string detail);

  Kind kind() const { return kind_; }
  const std::string& detail() const { return detail_; }
  const std::vector<std::string>& path() const { return path_; }
  // The first element of the path: the top-level key under which the failure lies.
  std::string key() const { return path_.empty() ? std::string() : path_.front(); }
  std::string path_text() const;

  // Used by readers of containers while the error travels outwards.
  void prepend_key(std::string_view key);
  void prepend_index(std::size_t index);

  const char* what() const noexcept override { return message_.c_str(); }

 private:
  void rebuild();

  Kind kind_;
  std::string detail_;
  std::vector<std::string> path_;
  std::string message_;
};

// Parses one JSON text. Throws AppError (kind Json) on malformed text, trailing garbage or
// nesting deeper than 512 levels, and JsonFieldError (Duplicate) when any object, at any
// depth, names a key twice.
Json parse_json(std::string_view text);

// A JsonFieldError as an AppError of kind Json, for callers outside the dispatcher.
AppError to_app_error(const JsonFieldError& error);

}  // namespace tovanel::util
