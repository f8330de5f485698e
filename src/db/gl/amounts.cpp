#include "db/gl/amounts.hpp"

#include <cmath>

#include <fmt/format.h>

#include "db/gl/posting.hpp"
#include "error/app_error.hpp"
#include "util/dates.hpp"
#include "util/text.hpp"

namespace tovanel::db {
namespace {

constexpr std::string_view kAmountsBadAmount =
    "Suma „{}” a documentului {} nu poate fi citită — corectați documentul și regenerați.";
constexpr std::string_view kAmountsBadRate =
    "Cota TVA „{}” a documentului {} nu poate fi citită — corectați documentul și regenerați.";

}  // namespace

Decimal doc_money(const std::string& text, std::string_view document) {
  const std::string t = util::trim(text);
  if (t.empty()) return {};
  if (auto d = Decimal::parse_with_exponent(t)) return *d;
  throw AppError::validation(fmt::format(fmt::runtime(kAmountsBadAmount), text, document));
}

Decimal doc_rate(const std::string& text, std::string_view document) {
  const std::string t = util::trim(text);
  if (auto d = Decimal::parse_with_exponent(t); d && !t.empty()) return *d;
  throw AppError::validation(fmt::format(fmt::runtime(kAmountsBadRate), text, document));
}

std::optional<Decimal> usable_rate(const Statement& st, int column) {
  if (st.is_null(column)) return std::nullopt;
  const double v = st.real(column);
  if (!std::isfinite(v) || v <= 0) return std::nullopt;
  auto d = Decimal::from_double(v);
  if (!d || !(*d > 0)) return std::nullopt;
  return d;
}

bool is_lei(std::string_view currency) { return util::is_ron(currency); }

Decimal lei_value(const Decimal& amount, std::string_view currency,
                  const std::optional<Decimal>& rate) {
  if (is_lei(currency) || !rate) return amount;
  return round2(amount * *rate);
}

void vat_to_lei_as_document(std::vector<Decimal>& vats, std::string_view currency,
                            const std::optional<Decimal>& rate) {
  if (is_lei(currency) || !rate) return;
  Decimal total;
  for (const auto& v : vats) total += v;
  const Decimal document = round2(total * *rate);
  Decimal converted;
  std::size_t largest = 0;
  for (std::size_t i = 0; i < vats.size(); ++i) {
    if (vats[i].abs() > vats[largest].abs()) largest = i;
    vats[i] = round2(vats[i] * *rate);
    converted += vats[i];
  }
  if (!vats.empty()) vats[largest] += document - converted;
}

std::int64_t rate_key(const Decimal& rate) {
  auto scaled = rate.checked_mul(100);
  if (!scaled) return 0;
  return scaled->round_dp(0, util::RoundingMode::HalfEven).to_int64().value_or(0);
}

std::int64_t bani(const Decimal& amount) {
  auto scaled = amount.checked_mul(100);
  if (!scaled) return 0;
  return scaled->round_dp(0, util::RoundingMode::HalfAwayFromZero).to_int64().value_or(0);
}

Decimal round2(const Decimal& value) {
  return value.round_dp(2, util::RoundingMode::HalfAwayFromZero);
}

std::string fixed2(const Decimal& value) { return gl_money_text(value); }

std::optional<std::int64_t> plain_bani(std::string_view text) {
  const std::size_t n = text.size();
  const std::size_t sign = n > 0 && text[0] == '-' ? 1 : 0;
  auto digit = [&](std::size_t i) { return text[i] >= '0' && text[i] <= '9'; };
  if (!(n >= sign + 4 && n - sign - 3 <= 16 && text[n - 3] == '.' && digit(n - 2) && digit(n - 1) &&
        (text[sign] != '0' || n - sign == 4)))
    return std::nullopt;
  std::int64_t units = 0;
  for (std::size_t i = sign; i < n; ++i) {
    if (i == n - 3) continue;
    if (!digit(i)) return std::nullopt;
    units = units * 10 + (text[i] - '0');
  }
  if (sign && units == 0) return std::nullopt;  // "-0.00" is written "0.00"
  return sign ? -units : units;
}

Decimal sum_column(const Statement& st, int column) {
  return Decimal::parse(st.text(column)).value_or(Decimal());
}

}  // namespace tovanel::db

namespace tovanel::db {

bool doc_date_ok(std::string_view t) {
  const bool tail_ok = t.size() == 10 || (t.size() > 10 && (t[10] == 'T' || t[10] == ' '));
  return tail_ok && util::parse_iso_date(t.substr(0, 10)).has_value();
}

std::string doc_date(const std::string& text, std::string_view document) {
  if (doc_date_ok(text)) return text.substr(0, 10);
  throw AppError::validation(fmt::format(
      "Data documentului {} este invalidă: '{}' (aștept formatul AAAA-LL-ZZ).", document, text));
}

}  // namespace tovanel::db
