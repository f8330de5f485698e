#pragma once
// Strict UTF-8 decoding, one scalar value at a time, for the text helpers that must
// count or filter characters rather than bytes.

#include <cstddef>
#include <string_view>

namespace tovanel::util {

struct Utf8Step {
  char32_t value;    // the scalar value; meaningless when !valid
  std::size_t size;  // bytes consumed: the sequence, or 1 for a byte that starts no valid one
  bool valid;
};

// Decodes the sequence starting at `pos` (< text.size()). Overlong forms, surrogates,
// values above U+10FFFF and truncated sequences are invalid; the caller then skips one
// byte, so decoding resynchronises at the next lead byte.
inline Utf8Step decode_utf8_at(std::string_view text, std::size_t pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char b0 = byte(pos);
  if (b0 < 0x80) return {b0, 1, true};

  std::size_t len;
  char32_t value;
  char32_t min;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2, value = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3, value = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4, value = b0 & 0x07, min = 0x10000;
  } else {
    return {0, 1, false};
  }
  if (text.size() - pos < len) return {0, 1, false};
  for (std::size_t i = 1; i < len; ++i) {
    const unsigned char b = byte(pos + i);
    if ((b & 0xC0) != 0x80) return {0, 1, false};
    value = (value << 6) | (b & 0x3F);
  }
  if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return {0, 1, false};
  }
  return {value, len, true};
}

}  // namespace tovanel::util
