#include "util/text.hpp"

#include <utf8proc.h>

#include <cstdint>
#include <cstring>

namespace tovanel::util {
namespace {

// One unit of text: a decoded scalar value, or one stray byte (value nullopt).
struct Unit {
  std::optional<char32_t> value;
  std::size_t size;
};

Unit next_unit(std::string_view text) {
  if (auto cp = decode_code_point(text)) return {cp->value, cp->size};
  return {std::nullopt, 1};
}

template <class Map>
std::string map_code_points(std::string_view text, Map map) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    Unit unit = next_unit(text);
    if (unit.value) {
      append_utf8(out, map(*unit.value));
    } else {
      out += text.front();
    }
    text.remove_prefix(unit.size);
  }
  return out;
}

// The length of the ASCII bytes that begin the text.
std::size_t ascii_run(std::string_view text) {
  std::size_t n = 0;
  while (n < text.size() && static_cast<unsigned char>(text[n]) < 0x80) ++n;
  return n;
}

bool is_ascii_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
  while (!text.empty()) {
    // ASCII eight bytes at a time: a statement file is mostly ASCII and is checked whole.
    std::uint64_t word = 0;
    while (text.size() >= 8 &&
           (std::memcpy(&word, text.data(), 8), (word & 0x8080808080808080ULL) == 0)) {
      text.remove_prefix(8);
    }
    if (text.empty()) break;
    auto cp = decode_code_point(text);
    if (!cp) return false;
    text.remove_prefix(cp->size);
  }
  return true;
}

std::optional<CodePoint> decode_code_point(std::string_view text) {
  if (text.empty()) return std::nullopt;
  auto lead = static_cast<unsigned char>(text.front());
  if (lead < 0x80) return CodePoint{lead, 1};
  utf8proc_int32_t value = 0;
  auto size = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data()),
                               static_cast<utf8proc_ssize_t>(text.size()), &value);
  if (size <= 0) return std::nullopt;
  return CodePoint{static_cast<char32_t>(value), static_cast<std::size_t>(size)};
}

void append_utf8(std::string& out, char32_t value) {
  if (!utf8proc_codepoint_valid(static_cast<utf8proc_int32_t>(value))) value = 0xFFFD;
  utf8proc_uint8_t buffer[4];
  auto size = utf8proc_encode_char(static_cast<utf8proc_int32_t>(value), buffer);
  out.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(size));
}

std::string lossy_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    // ASCII runs are copied whole: most of a large file is ASCII.
    if (const std::size_t run = ascii_run(bytes); run > 0) {
      out.append(bytes.substr(0, run));
      bytes.remove_prefix(run);
      continue;
    }
    if (auto cp = decode_code_point(bytes)) {
      out.append(bytes.substr(0, cp->size));
      bytes.remove_prefix(cp->size);
    } else {
      append_utf8(out, 0xFFFD);
      bytes.remove_prefix(1);
    }
  }
  return out;
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::string trim(std::string_view text) {
  // Leading side: skip white space forwards.
  while (!text.empty()) {
    Unit unit = next_unit(text);
    if (!unit.value || !is_white_space(*unit.value)) break;
    text.remove_prefix(unit.size);
  }
  // An ASCII byte is a code point of its own, so trailing ASCII is judged from the end
  // without decoding the whole text.
  while (!text.empty() && static_cast<unsigned char>(text.back()) < 0x80) {
    if (!is_ascii_space(text.back())) return std::string(text);
    text.remove_suffix(1);
  }
  // Trailing side: find the end of the last code point that is not white space.
  std::size_t keep = 0;
  std::string_view rest = text;
  while (!rest.empty()) {
    Unit unit = next_unit(rest);
    rest.remove_prefix(unit.size);
    if (!unit.value || !is_white_space(*unit.value)) keep = text.size() - rest.size();
  }
  return std::string(text.substr(0, keep));
}

std::string trim_ascii(std::string_view text) {
  while (!text.empty() && is_ascii_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_ascii_space(text.back())) text.remove_suffix(1);
  return std::string(text);
}

std::string to_lower(std::string_view text) {
  return map_code_points(text, [](char32_t c) {
    return static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(c)));
  });
}

std::string to_upper(std::string_view text) {
  // ASCII letters map to ASCII ones: such a text needs no decoding.
  if (ascii_run(text) == text.size()) return ascii_upper(text);
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    Unit unit = next_unit(text);
    if (!unit.value) {
      out += text.front();
    } else if (*unit.value == U'\u00DF') {
      // utf8proc gives the capital sharp s; the usual upper-case form of ß is "SS".
      out += "SS";
    } else {
      append_utf8(
          out, static_cast<char32_t>(utf8proc_toupper(static_cast<utf8proc_int32_t>(*unit.value))));
    }
    text.remove_prefix(unit.size);
  }
  return out;
}

std::string fold_for_search(std::string_view text) {
  constexpr auto kOptions =
      static_cast<utf8proc_option_t>(UTF8PROC_DECOMPOSE | UTF8PROC_STRIPMARK | UTF8PROC_CASEFOLD);
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    Unit unit = next_unit(text);
    if (!unit.value) {
      out += text.front();
    } else {
      utf8proc_int32_t parts[8];
      int boundary = 0;
      const auto count = utf8proc_decompose_char(static_cast<utf8proc_int32_t>(*unit.value), parts,
                                                 8, kOptions, &boundary);
      if (count < 0 || count > 8) {
        append_utf8(out, *unit.value);
      } else {
        for (utf8proc_ssize_t i = 0; i < count; ++i)
          append_utf8(out, static_cast<char32_t>(parts[i]));
      }
    }
    text.remove_prefix(unit.size);
  }
  return out;
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool is_ron(std::string_view currency) {
  return currency.size() == 3 && (currency[0] | 0x20) == 'r' && (currency[1] | 0x20) == 'o' &&
         (currency[2] | 0x20) == 'n';
}

std::string ascii_upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::size_t count_code_points(std::string_view text) {
  std::size_t count = 0;
  while (!text.empty()) {
    text.remove_prefix(next_unit(text).size);
    ++count;
  }
  return count;
}

std::string truncate_code_points(std::string_view text, std::size_t max_code_points) {
  std::size_t end = 0;
  for (std::size_t n = 0; n < max_code_points && end < text.size(); ++n) {
    end += next_unit(text.substr(end)).size;
  }
  return std::string(text.substr(0, end));
}

std::string percent_encode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  for (unsigned char c : text) {
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                            (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      const int hi = hex_value(text[i + 1]);
      const int lo = hex_value(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

std::string compact_iban(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    // U+00A0, the no-break space a copied IBAN often carries.
    if (c == '\xC2' && i + 1 < text.size() && text[i + 1] == '\xA0') {
      ++i;
      continue;
    }
    out.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  }
  return out;
}

std::string ro_count(long long n, std::string_view one, std::string_view many) {
  std::string out = std::to_string(n) + " ";
  if (n == 1) return out.append(one);
  // From twenty on the noun takes "de", unless the last two digits are 1 to 19.
  const long long tail = (n < 0 ? -n : n) % 100;
  if (n != 0 && (tail == 0 || tail >= 20)) out += "de ";
  return out.append(many);
}

}  // namespace tovanel::util
