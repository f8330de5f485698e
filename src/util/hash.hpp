#pragma once
// Digests, hex and base64 forms, and random bytes from the operating system.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tovanel::util {

std::array<std::uint8_t, 32> sha256(std::span<const std::uint8_t> data);
std::array<std::uint8_t, 32> sha256(std::string_view data);
std::array<std::uint8_t, 48> sha384(std::span<const std::uint8_t> data);
std::array<std::uint8_t, 48> sha384(std::string_view data);

// Lower-case hexadecimal, two digits per byte.
std::string to_hex(std::span<const std::uint8_t> data);

// Fills `out` from the kernel's random generator (getrandom). Throws AppError (Io) when the
// generator cannot be read; never falls back to a weaker source.
void fill_random(std::span<std::uint8_t> out);
std::vector<std::uint8_t> random_bytes(std::size_t count);

// Standard alphabet with '=' padding.
std::string base64_encode(std::span<const std::uint8_t> data);
std::string base64_encode(std::string_view data);
// Strict: nullopt for a length that is not a multiple of 4, a character outside the
// alphabet, or padding anywhere but the end. No white space is skipped.
std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text);

inline std::span<const std::uint8_t> as_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace tovanel::util
