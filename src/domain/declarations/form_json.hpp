#pragma once
// JSON readers of the hand-filled declaration forms: amounts that arrive as a JSON number
// (taken by its shortest decimal writing, so 0.1 is exactly 0.1) or as decimal text, and
// members with a default that may be absent but never null.

#include <algorithm>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "util/decimal.hpp"
#include "util/json.hpp"
#include "util/json_record.hpp"

namespace tovanel::domain {

struct FormAmount {
  util::Decimal value;
};

inline void to_json(util::Json& out, const FormAmount& a) { out = a.value.to_string(); }

inline void from_json(const util::Json& in, FormAmount& out) {
  std::optional<util::Decimal> v;
  if (in.is_number_integer() && in.is_number_unsigned()) {
    v = util::Decimal::parse(std::to_string(in.get<std::uint64_t>()));
  } else if (in.is_number_integer()) {
    v = util::Decimal(in.get<std::int64_t>());
  } else if (in.is_number_float()) {
    v = util::Decimal::parse_with_exponent(fmt::format("{}", in.get<double>()));
  } else if (in.is_string()) {
    const auto& text = in.get_ref<const std::string&>();
    v = util::Decimal::parse(text);
    if (!v) v = util::Decimal::parse_with_exponent(text);
    // The Romanian decimal comma ("1355,55"), when the text has no dot.
    if (!v && text.find('.') == std::string::npos && text.find(',') == text.rfind(',')) {
      std::string dotted = text;
      std::replace(dotted.begin(), dotted.end(), ',', '.');
      v = util::Decimal::parse(dotted);
    }
    if (!v) throw util::JsonFieldError::bad_value("not a decimal number: " + text);
  } else {
    throw util::JsonFieldError::wrong_type(in, "a number or a decimal text");
  }
  if (!v) throw util::JsonFieldError::bad_value("not a decimal number: " + in.dump());
  out.value = *v;
}

// A member with a default: absent keeps `out`; present (null included) must read as T.
template <class T>
void read_defaulted(const util::Json& object, std::string_view key, T& out) {
  const util::Json* v = util::json_detail::find_member(object, key);
  if (v == nullptr) return;
  try {
    util::json_detail::read_value(*v, out);
  } catch (util::JsonFieldError& e) {
    e.prepend_key(key);
    throw;
  }
}

// A required member (optional members may be absent or null).
template <class T>
void read_field(const util::Json& object, std::string_view key, T& out) {
  util::json_detail::read_member(object, key, out);
}

}  // namespace tovanel::domain
