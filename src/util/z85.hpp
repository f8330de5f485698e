#pragma once
// Z85, the base-85 text form of ZeroMQ's RFC 32: every 4 bytes, read as one big-endian word,
// become 5 characters, most significant digit first.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tovanel::util {

// nullopt when the length is not a multiple of 4.
std::optional<std::string> z85_encode(std::span<const std::uint8_t> data);
// nullopt when the length is not a multiple of 5, a character is outside the alphabet, or a
// group is worth more than 32 bits.
std::optional<std::vector<std::uint8_t>> z85_decode(std::string_view text);

}  // namespace tovanel::util
