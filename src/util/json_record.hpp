#pragma once
// One declaration maps a record (a struct with snake_case members) to a camelCase JSON
// object and back:
//
//   struct PeriodLock { std::string id; std::string company_id; std::optional<std::string> note; };
//   TOVANEL_JSON_RECORD(PeriodLock, id, company_id, note)
//     -> {"id": "...", "companyId": "...", "note": null}
//
// Place the declaration in the record's own namespace, after the struct: it defines the
// to_json/from_json pair that nlohmann finds by argument-dependent lookup, so records nest,
// sit in vectors and optionals, and convert with `Json j = record` or `j.get<Record>()`.
// Where a JSON name does not follow the rule, name every member explicitly:
//
//   TOVANEL_JSON_RECORD_NAMED(Row, (kind, "type"), (vat_rate, "vatRate"))
//
// The declaration also lets a caller visit the members in that order, each with its key
// (tovanel_json_members(record, f) calls f(key, member)), found the same way.
//
// Writing: members in declaration order; an empty optional is written as null.
// Reading: keys the record does not name are ignored; an optional member may be absent or
// null; any other member must be present and of its JSON type (strings, booleans, integers
// in the range of the member's type, numbers for doubles, arrays for vectors, objects for
// records). A failure throws JsonFieldError (json.hpp) locating the value. Member types with
// their own to_json/from_json are read through them; whatever they throw becomes a BadValue
// error at that member.

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "util/json.hpp"

namespace tovanel::util {
namespace json_detail {

template <class T>
inline constexpr bool is_optional_v = false;
template <class T>
inline constexpr bool is_optional_v<std::optional<T>> = true;

template <class T>
inline constexpr bool is_vector_v = false;
template <class T, class A>
inline constexpr bool is_vector_v<std::vector<T, A>> = true;

// A member name turned into its JSON key at compile time: an underscore is dropped and
// the character after it upper-cased (company_id -> companyId).
template <std::size_t N>
struct CamelKey {
  char text[N] = {};
  std::size_t size = 0;
  constexpr std::string_view view() const { return {text, size}; }
};

template <std::size_t N>
consteval CamelKey<N> camel_key(const char (&snake)[N]) {
  CamelKey<N> key;
  bool upper = false;
  for (std::size_t i = 0; i + 1 < N; ++i) {
    char c = snake[i];
    if (c == '_') {
      upper = key.size > 0;
      continue;
    }
    if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    upper = false;
    key.text[key.size++] = c;
  }
  return key;
}

void expect_object(const Json& value);
[[noreturn]] void throw_from_foreign_reader(const Json& value);
std::string integer_name(bool is_signed, std::size_t bytes);
[[noreturn]] void throw_out_of_range(const Json& value, const std::string& expected);

template <class T>
void read_integer(const Json& value, T& out) {
  if (!value.is_number_integer()) {
    throw JsonFieldError::wrong_type(value, integer_name(std::is_signed_v<T>, sizeof(T)));
  }
  if (value.is_number_unsigned()) {
    auto v = value.get<std::uint64_t>();
    if (v > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
      throw_out_of_range(value, integer_name(std::is_signed_v<T>, sizeof(T)));
    }
    out = static_cast<T>(v);
  } else {
    auto v = value.get<std::int64_t>();
    bool fits = std::is_signed_v<T>
                    ? v >= static_cast<std::int64_t>(std::numeric_limits<T>::min()) &&
                          v <= static_cast<std::int64_t>(std::numeric_limits<T>::max())
                    : v >= 0 && static_cast<std::uint64_t>(v) <=
                                    static_cast<std::uint64_t>(std::numeric_limits<T>::max());
    if (!fits) throw_out_of_range(value, integer_name(std::is_signed_v<T>, sizeof(T)));
    out = static_cast<T>(v);
  }
}

template <class T>
void read_value(const Json& value, T& out) {
  if constexpr (std::is_same_v<T, Json>) {
    out = value;
  } else if constexpr (std::is_same_v<T, bool>) {
    if (!value.is_boolean()) throw JsonFieldError::wrong_type(value, "a boolean");
    out = value.get<bool>();
  } else if constexpr (std::is_integral_v<T>) {
    read_integer(value, out);
  } else if constexpr (std::is_floating_point_v<T>) {
    if (!value.is_number()) throw JsonFieldError::wrong_type(value, "a number");
    out = value.get<T>();
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (!value.is_string()) throw JsonFieldError::wrong_type(value, "a string");
    out = value.get_ref<const std::string&>();
  } else if constexpr (is_optional_v<T>) {
    if (value.is_null()) {
      out.reset();
    } else {
      typename T::value_type inner{};
      read_value(value, inner);
      out = std::move(inner);
    }
  } else if constexpr (is_vector_v<T>) {
    if (!value.is_array()) throw JsonFieldError::wrong_type(value, "an array");
    out.clear();
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
      typename T::value_type element{};
      try {
        read_value(value[i], element);
      } catch (JsonFieldError& e) {
        e.prepend_index(i);
        throw;
      }
      out.push_back(std::move(element));
    }
  } else {
    // Records and types with their own from_json.
    try {
      value.get_to(out);
    } catch (const JsonFieldError&) {
      throw;
    } catch (...) {
      throw_from_foreign_reader(value);
    }
  }
}

template <class T>
Json write_value(const T& value) {
  if constexpr (is_optional_v<T>) {
    return value ? write_value(*value) : Json(nullptr);
  } else if constexpr (is_vector_v<T>) {
    Json array = Json::array();
    for (const auto& element : value) array.push_back(write_value(element));
    return array;
  } else {
    return Json(value);
  }
}

const Json* find_member(const Json& object, std::string_view key);

template <class T>
void read_member(const Json& object, std::string_view key, T& out) {
  const Json* value = find_member(object, key);
  if (value == nullptr) {
    if constexpr (is_optional_v<T>) {
      out.reset();
      return;
    } else {
      throw JsonFieldError::missing(key);
    }
  }
  try {
    read_value(*value, out);
  } catch (JsonFieldError& e) {
    e.prepend_key(key);
    throw;
  }
}

template <class T>
void write_member(Json& object, std::string_view key, const T& value) {
  object.emplace(std::string(key), write_value(value));
}

}  // namespace json_detail

// Reads `value` as T; throws JsonFieldError.
template <class T>
T decode_json(const Json& value) {
  T out{};
  json_detail::read_value(value, out);
  return out;
}

template <class T>
Json encode_json(const T& value) {
  return json_detail::write_value(value);
}

// Parses and reads a JSON text as T for callers outside the dispatcher (stored JSON,
// files): every failure, a misplaced field included, is an AppError of kind Json.
template <class T>
T parse_json_as(std::string_view text) {
  try {
    return decode_json<T>(parse_json(text));
  } catch (const JsonFieldError& e) {
    throw to_app_error(e);
  }
}

}  // namespace tovanel::util

// FOR_EACH over up to 256 arguments by repeated rescanning.
#define TOVANEL_PP_PARENS ()
#define TOVANEL_PP_EXPAND(...) \
  TOVANEL_PP_EXPAND4(TOVANEL_PP_EXPAND4(TOVANEL_PP_EXPAND4(TOVANEL_PP_EXPAND4(__VA_ARGS__))))
#define TOVANEL_PP_EXPAND4(...) \
  TOVANEL_PP_EXPAND3(TOVANEL_PP_EXPAND3(TOVANEL_PP_EXPAND3(TOVANEL_PP_EXPAND3(__VA_ARGS__))))
#define TOVANEL_PP_EXPAND3(...) \
  TOVANEL_PP_EXPAND2(TOVANEL_PP_EXPAND2(TOVANEL_PP_EXPAND2(TOVANEL_PP_EXPAND2(__VA_ARGS__))))
#define TOVANEL_PP_EXPAND2(...) \
  TOVANEL_PP_EXPAND1(TOVANEL_PP_EXPAND1(TOVANEL_PP_EXPAND1(TOVANEL_PP_EXPAND1(__VA_ARGS__))))
#define TOVANEL_PP_EXPAND1(...) __VA_ARGS__
#define TOVANEL_PP_FOR_EACH(macro, ...) \
  __VA_OPT__(TOVANEL_PP_EXPAND(TOVANEL_PP_FOR_EACH_HELPER(macro, __VA_ARGS__)))
#define TOVANEL_PP_FOR_EACH_HELPER(macro, a1, ...) \
  macro(a1) __VA_OPT__(TOVANEL_PP_FOR_EACH_AGAIN TOVANEL_PP_PARENS(macro, __VA_ARGS__))
#define TOVANEL_PP_FOR_EACH_AGAIN() TOVANEL_PP_FOR_EACH_HELPER

#define TOVANEL_JSON_DETAIL_WRITE(member)                                                  \
  {                                                                                        \
    static constexpr auto tovanel_key_ = ::tovanel::util::json_detail::camel_key(#member); \
    ::tovanel::util::json_detail::write_member(tovanel_json_, tovanel_key_.view(),         \
                                               tovanel_value_.member);                     \
  }
#define TOVANEL_JSON_DETAIL_READ(member)                                                   \
  {                                                                                        \
    static constexpr auto tovanel_key_ = ::tovanel::util::json_detail::camel_key(#member); \
    ::tovanel::util::json_detail::read_member(tovanel_json_, tovanel_key_.view(),          \
                                              tovanel_value_.member);                      \
  }
#define TOVANEL_JSON_DETAIL_VISIT(member)                                                  \
  {                                                                                        \
    static constexpr auto tovanel_key_ = ::tovanel::util::json_detail::camel_key(#member); \
    tovanel_visit_(tovanel_key_.view(), tovanel_value_.member);                            \
  }
#define TOVANEL_JSON_DETAIL_WRITE_NAMED(pair) TOVANEL_JSON_DETAIL_WRITE_NAMED_I pair
#define TOVANEL_JSON_DETAIL_WRITE_NAMED_I(member, name) \
  ::tovanel::util::json_detail::write_member(tovanel_json_, name, tovanel_value_.member);
#define TOVANEL_JSON_DETAIL_READ_NAMED(pair) TOVANEL_JSON_DETAIL_READ_NAMED_I pair
#define TOVANEL_JSON_DETAIL_READ_NAMED_I(member, name) \
  ::tovanel::util::json_detail::read_member(tovanel_json_, name, tovanel_value_.member);
#define TOVANEL_JSON_DETAIL_VISIT_NAMED(pair) TOVANEL_JSON_DETAIL_VISIT_NAMED_I pair
#define TOVANEL_JSON_DETAIL_VISIT_NAMED_I(member, name) \
  tovanel_visit_(::std::string_view(name), tovanel_value_.member);

#define TOVANEL_JSON_DETAIL_DEFINE(Type, write, read, visit, ...)                    \
  [[maybe_unused]] inline void to_json(::tovanel::util::Json& tovanel_json_,         \
                                       const Type& tovanel_value_) {                 \
    tovanel_json_ = ::tovanel::util::Json::object();                                 \
    TOVANEL_PP_FOR_EACH(write, __VA_ARGS__)                                          \
  }                                                                                  \
  [[maybe_unused]] inline void from_json(const ::tovanel::util::Json& tovanel_json_, \
                                         Type& tovanel_value_) {                     \
    ::tovanel::util::json_detail::expect_object(tovanel_json_);                      \
    TOVANEL_PP_FOR_EACH(read, __VA_ARGS__)                                           \
  }                                                                                  \
  template <class TovanelVisit>                                                      \
  [[maybe_unused]] inline void tovanel_json_members(const Type& tovanel_value_,      \
                                                    TovanelVisit&& tovanel_visit_) { \
    TOVANEL_PP_FOR_EACH(visit, __VA_ARGS__)                                          \
  }

#define TOVANEL_JSON_RECORD(Type, ...)                                                  \
  TOVANEL_JSON_DETAIL_DEFINE(Type, TOVANEL_JSON_DETAIL_WRITE, TOVANEL_JSON_DETAIL_READ, \
                             TOVANEL_JSON_DETAIL_VISIT, __VA_ARGS__)
#define TOVANEL_JSON_RECORD_NAMED(Type, ...)                                                  \
  TOVANEL_JSON_DETAIL_DEFINE(Type, TOVANEL_JSON_DETAIL_WRITE_NAMED,                           \
                             TOVANEL_JSON_DETAIL_READ_NAMED, TOVANEL_JSON_DETAIL_VISIT_NAMED, \
                             __VA_ARGS__)
