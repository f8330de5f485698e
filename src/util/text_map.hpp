#pragma once
// A map keyed by text that is searched with a string_view: a look-up copies no key.

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tovanel::util {

struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const {
    return std::hash<std::string_view>{}(text);
  }
};

template <class Value>
using TextMap = std::unordered_map<std::string, Value, TextHash, std::equal_to<>>;

}  // namespace tovanel::util
