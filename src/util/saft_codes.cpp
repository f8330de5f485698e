#include "util/saft_codes.hpp"

#include <optional>

#include "util/text.hpp"

namespace tovanel::util {
namespace {

bool is_ascii_alnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::string alnum_only(std::string_view text, std::size_t limit) {
  std::string out;
  for (char c : text) {
    if (out.size() == limit) break;
    if (is_ascii_alnum(c)) out.push_back(c);
  }
  return out;
}

// The rate as a whole number when its fractional part is zero.
std::optional<std::int64_t> saft_codes_whole_rate(const Decimal& rate) {
  const auto whole = rate.round_dp(0, RoundingMode::TowardZero);
  if (!(whole == rate)) return std::nullopt;
  return whole.to_int64();
}

}  // namespace

std::string format_saft_partner_id(std::string_view fallback_id, std::string_view fiscal_code) {
  if (!fiscal_code.empty()) {
    std::string code = trim(fiscal_code);
    if (code.size() >= 2 && (code[0] == 'R' || code[0] == 'r') &&
        (code[1] == 'O' || code[1] == 'o'))
      code = trim(std::string_view(code).substr(2));
    if (!code.empty()) {
      bool digits = true;
      for (char c : code) digits = digits && c >= '0' && c <= '9';
      if (digits) return "00" + code;
      std::string kept = alnum_only(code, 33);
      if (!kept.empty()) return "04" + kept;
    }
  }
  if (trim(fallback_id).empty()) return "0";
  std::string kept = alnum_only(fallback_id, 33);
  if (kept.empty()) return "0";
  return "04" + kept;
}

std::string map_saft_tax_code(std::string_view category, const Decimal& rate, bool purchase) {
  const auto whole = saft_codes_whole_rate(rate);
  const bool standard = category == "S" || category == "AA";
  auto is = [&](std::int64_t r) { return whole && *whole == r; };
  if (!purchase) {
    if (standard) {
      if (is(5)) return "310311";
      if (is(9)) return "310310";
      if (is(11)) return "310351";
      if (is(19)) return "310309";
      if (rate > 0) return "310344";
      return "310324";
    }
    if (category == "E") return "310326";
    if (category == "G" || category == "O") return "310324";
    if (category == "K") return "310301";
    if (category == "Z") return "310313";
    if (category == "AE") return "310312";
    if (is(5)) return "310311";
    if (is(9)) return "310310";
    if (is(19)) return "310309";
    return "310344";
  }
  if (standard) {
    if (is(5)) return "301103";
    if (is(9)) return "301102";
    if (is(11)) return "301105";
    if (is(19)) return "301101";
    if (rate > 0) return "301104";
    return "308302";
  }
  if (category == "E" || category == "G" || category == "O" || category == "Z") return "308302";
  if (category == "K") return "300201";
  if (category == "AE") return "300901";
  if (is(5)) return "301103";
  if (is(9)) return "301102";
  if (is(19)) return "301101";
  return "301104";
}

}  // namespace tovanel::util
