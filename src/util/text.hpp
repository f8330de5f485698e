#pragma once
// UTF-8 text helpers. Text that is not valid UTF-8 is never rejected here: bytes that do not
// form a scalar value pass through unchanged and count as one unit each.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tovanel::util {

bool is_valid_utf8(std::string_view text);

struct CodePoint {
  char32_t value;
  std::size_t size;  // bytes taken in the text
};

// The scalar value at the start of `text`; nullopt when `text` is empty or does not start
// with a well-formed sequence (overlong forms and surrogates are not well-formed). Loop with
// `text.remove_prefix(cp->size)`.
std::optional<CodePoint> decode_code_point(std::string_view text);

// Appends the UTF-8 form of a scalar value; anything else appends U+FFFD.
void append_utf8(std::string& out, char32_t value);

// `bytes` as UTF-8 text: each byte that does not begin a well-formed sequence becomes U+FFFD.
std::string lossy_utf8(std::string_view bytes);

// Unicode's White_Space property (tab, line feed, space, no-break space, the em/en spaces,
// line and paragraph separators, ideographic space, ...).
bool is_white_space(char32_t value);

// Removes leading and trailing Unicode white space.
std::string trim(std::string_view text);
// Removes leading and trailing ASCII white space (space, \t, \n, \v, \f, \r) only.
std::string trim_ascii(std::string_view text);

// Unicode case mapping, one code point to one ("șțăîâ" <-> "ȘȚĂÎÂ"), except that ß
// upper-cases to "SS".
std::string to_lower(std::string_view text);
std::string to_upper(std::string_view text);
// Maps only A-Z / a-z; every other byte stays.
std::string ascii_lower(std::string_view text);
// The search key of a text: case-folded, accents and other combining marks removed
// ("Distribuție" and "DISTRIBUTIE" both give "distributie", "Șurub" gives "surub").
std::string fold_for_search(std::string_view text);
std::string ascii_upper(std::string_view text);
// "RON" in any case, nothing copied.
bool is_ron(std::string_view currency);

// An account number as documents carry it: no blanks (spaces, tabs, no-break spaces), upper
// case ("ro49 aaaa 1b31" -> "RO49AAAA1B31").
std::string compact_iban(std::string_view text);

std::size_t count_code_points(std::string_view text);
// The longest prefix of at most `max_code_points` code points; never splits a sequence.
std::string truncate_code_points(std::string_view text, std::size_t max_code_points);

// Every byte but the unreserved A-Z a-z 0-9 - . _ ~ as %XX, for a value placed in a URI.
std::string percent_encode(std::string_view text);
// %XX escapes back to bytes; a malformed escape stays as it is.
std::string percent_decode(std::string_view text);

// A count with its Romanian noun: "1 factură", "2 facturi", "20 de facturi", "101 facturi".
std::string ro_count(long long n, std::string_view one, std::string_view many);

}  // namespace tovanel::util
