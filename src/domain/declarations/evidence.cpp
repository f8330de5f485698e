#include "domain/declarations/evidence.hpp"

#include <cstdlib>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "error/app_error.hpp"
#include "util/text.hpp"

namespace tovanel::domain {
namespace {

constexpr std::string_view kTooLong =
    "Numărul de evidență a plății pentru obligația {} ar avea {} cifre în loc de 23 — codul "
    "obligației are cel mult trei cifre, luna cel mult două.";

// An optional '+' and one or more digits, fitting 32 bits.
std::optional<std::uint32_t> read_piece(std::string_view p) {
  if (!p.empty() && p.front() == '+') p.remove_prefix(1);
  if (p.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (const char c : p) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
    if (v > 0xFFFFFFFFull) return std::nullopt;
  }
  return static_cast<std::uint32_t>(v);
}

}  // namespace

std::string build_payment_evidence_number(std::uint32_t month, std::int32_t year,
                                          std::uint32_t code, std::uint32_t due_month,
                                          std::uint32_t due_year) {
  const int yy = std::abs(static_cast<int>(year % 100));
  const std::string prefix = fmt::format("10{:03}01{:02}{:02}25{:02}{:02}0000", code, month, yy,
                                         due_month, due_year % 100);
  int sum = 0;
  for (const char c : prefix)
    if (c >= '0' && c <= '9') sum += c - '0';
  std::string out = fmt::format("{}{:02}", prefix, sum % 100);
  if (out.size() != 23) throw AppError::validation(fmt::format(kTooLong, code, out.size()));
  return out;
}

std::string obligation_evidence_number(std::uint64_t given, std::uint32_t month, std::int32_t year,
                                       std::uint32_t code, std::string_view scadenta) {
  if (given != 0) return fmt::format("{:023}", given);
  std::optional<std::uint32_t> due_month, due_year;
  const std::string text = util::trim(scadenta);
  std::vector<std::string_view> pieces;
  std::string_view rest = text;
  for (;;) {
    const auto dot = rest.find('.');
    pieces.push_back(rest.substr(0, dot));
    if (dot == std::string_view::npos) break;
    rest.remove_prefix(dot + 1);
  }
  if (pieces.size() == 3) {
    due_month = read_piece(pieces[1]);
    due_year = read_piece(pieces[2]);
  }
  if (!due_month || !due_year) {
    // The month after the declaration month; after December comes January of the next year.
    due_month = (month % 12) + 1;
    const std::int64_t y = month % 12 == 0 && month != 0 ? std::int64_t{year} + 1 : year;
    due_year = static_cast<std::uint32_t>(std::llabs(y % 100));
  }
  return build_payment_evidence_number(month, year, code, *due_month, *due_year % 100);
}

}  // namespace tovanel::domain
