#pragma once
// Decimals travel in JSON as strings holding their decimal text ("100.50"), so no value
// passes through a binary float on the way.

#include <string>

#include <nlohmann/json.hpp>

#include "util/decimal.hpp"

namespace tovanel::util {

template <typename BasicJsonType>
void to_json(BasicJsonType& j, const Decimal& value) {
  j = value.to_string();
}

// A JSON value that is not a string, or a string that is not plain decimal text, is a
// type error (302) of the JSON reader.
template <typename BasicJsonType>
void from_json(const BasicJsonType& j, Decimal& value) {
  if (!j.is_string()) {
    throw nlohmann::json::type_error::create(
        302, std::string("type must be string, but is ") + j.type_name(), &j);
  }
  const auto parsed = Decimal::parse(j.template get_ref<const std::string&>());
  if (!parsed) {
    throw nlohmann::json::type_error::create(
        302, "string is not a decimal number: " + j.template get_ref<const std::string&>(), &j);
  }
  value = *parsed;
}

}  // namespace tovanel::util
