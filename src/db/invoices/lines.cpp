#include "db/invoices/lines.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

#include <fmt/format.h>

#include "error/app_error.hpp"
#include "util/amount_text.hpp"
#include "util/uuid.hpp"
#include "util/vat_rate_table.hpp"

namespace tovanel::db {
namespace {

using util::Decimal;
using util::RoundingMode;

constexpr std::string_view kLinesNoLines = "Factura trebuie să aibă cel puțin o linie.";
constexpr std::string_view kNotFinite = "Valori numerice invalide pe linia '{}'.";
constexpr std::string_view kLinesRateNotAllowed = "Cotă TVA invalidă: {}%. Valori permise: {}.";
constexpr std::string_view kRateAbolished =
    "Cota TVA {}% nu mai este validă pentru facturi emise de la 01.08.2025 (Legea 141/2025) — "
    "folosiți 21% sau 11%.";
constexpr std::string_view kRateNotYet =
    "Cota TVA {}% se aplică facturilor emise de la 01.08.2025 (Legea 141/2025) — pentru o "
    "factură emisă înainte folosiți 19%, 9% sau 5%.";
// The 9 % rate for dwellings ran a year longer than the repealed 19 % and 5 %.
constexpr std::string_view kNineEnded =
    "Cota TVA {}% nu mai este validă pentru facturi emise de la 01.08.2026 (Legea 141/2025) — "
    "folosiți 21% sau 11%.";
constexpr std::string_view kNegativeQuantity =
    "Cantitate negativă pe linia '{}' — pentru corecții folosiți stornarea.";
constexpr std::string_view kLinesNegativePrice =
    "Preț unitar negativ pe linia '{}' — pentru corecții folosiți stornarea.";

Decimal lines_round2(const Decimal& value) {
  return value.round_dp(2, RoundingMode::HalfAwayFromZero);
}

// |a - b| < 0.001
bool near(const Decimal& a, std::int64_t b) {
  static const Decimal tolerance = Decimal::from_scaled(1, 3);
  const auto diff = a.checked_sub(Decimal(b));
  return diff && diff->abs() < tolerance;
}

// One of the rates a line may carry, to a thousandth.
bool accepted_rate(const Decimal& rate) {
  const auto rates = util::accepted_vat_rates();
  return std::any_of(rates.begin(), rates.end(), [&](int r) { return near(rate, r); });
}

std::string format_rate(double rate) { return fmt::format("{}", rate); }

[[noreturn]] void out_of_range(std::size_t index, const std::string& name) {
  util::refuse_too_large(index + 1, name);
}

InvoiceTotals compute_lines(const std::vector<ExactLineInput>& lines) {
  static const Decimal hundred(100);
  InvoiceTotals totals;
  totals.lines.reserve(lines.size());
  Decimal sum_subtotal;
  Decimal sum_vat;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto& line = lines[i];
    const bool standard = line.vat_category == "S";
    const Decimal quantity = line.quantity.round_dp(kQuantityScale, RoundingMode::HalfAwayFromZero);
    const Decimal price = line.unit_price.round_dp(kUnitPriceScale, RoundingMode::HalfAwayFromZero);
    const Decimal rate = standard ? line.vat_rate : Decimal();

    const auto product = quantity.checked_mul(price);
    if (!product) out_of_range(i, line.name);
    const Decimal subtotal = lines_round2(*product);
    const auto vat_base = subtotal.checked_mul(rate);
    if (!vat_base) out_of_range(i, line.name);
    const auto vat_raw = vat_base->checked_div(hundred);
    if (!vat_raw) out_of_range(i, line.name);
    const Decimal vat = lines_round2(*vat_raw);
    const auto total = subtotal.checked_add(vat);
    const auto next_subtotal = sum_subtotal.checked_add(subtotal);
    const auto next_vat = sum_vat.checked_add(vat);
    if (!total || !next_subtotal || !next_vat || !next_subtotal->checked_add(*next_vat)) {
      out_of_range(i, line.name);
    }
    sum_subtotal = *next_subtotal;
    sum_vat = *next_vat;

    LineAmounts amounts;
    amounts.id = util::uuid_v7();
    amounts.quantity = quantity.to_string();
    amounts.unit_price = price.to_string();
    amounts.vat_rate =
        standard ? line.vat_rate.round_dp(2, RoundingMode::HalfAwayFromZero).to_string() : "0";
    amounts.subtotal = subtotal.to_string();
    amounts.vat = vat.to_string();
    amounts.total = lines_round2(*total).to_string();
    totals.lines.push_back(std::move(amounts));
  }
  std::vector<LineVat> shares;
  shares.reserve(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    shares.push_back({lines[i].vat_category == "S", lines[i].vat_rate,
                      Decimal::parse(totals.lines[i].subtotal).value_or(0),
                      Decimal::parse(totals.lines[i].vat).value_or(0)});
  }
  sum_vat = apportion_rate_vat(shares);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    LineAmounts& amounts = totals.lines[i];
    if (shares[i].vat == Decimal::parse(amounts.vat).value_or(0)) continue;  // text kept
    amounts.vat = shares[i].vat.to_string();
    amounts.total = lines_round2(shares[i].subtotal + shares[i].vat).to_string();
  }
  totals.subtotal = lines_round2(sum_subtotal).to_string();
  totals.vat = lines_round2(sum_vat).to_string();
  totals.total = lines_round2(sum_subtotal + sum_vat).to_string();
  return totals;
}

}  // namespace

Decimal apportion_rate_vat(std::vector<LineVat>& lines) {
  static const Decimal hundred(100);
  static const Decimal ban = Decimal::from_scaled(1, 2);
  struct Share {
    std::size_t index;
    Decimal remainder;  // exact VAT minus the line's rounded VAT
  };
  struct Rate {
    Decimal base, vat;
    std::vector<Share> shares;
  };
  // Rates that read alike (21 and 21.00) are one rate, as the document groups them.
  std::map<Decimal, Rate> rates;
  Decimal invoice_vat;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const LineVat& line = lines[i];
    if (!line.standard) {
      invoice_vat += line.vat;
      continue;
    }
    Rate& r = rates[line.rate.round_dp(2, RoundingMode::HalfAwayFromZero)];
    r.base += line.subtotal;
    r.vat += line.vat;
    const auto product = line.subtotal.checked_mul(line.rate);
    const auto exact = product ? product->checked_div(hundred) : std::nullopt;
    r.shares.push_back({i, exact ? *exact - line.vat : Decimal()});
  }
  for (auto& [rate, r] : rates) {
    const auto product = r.base.checked_mul(rate);
    const auto raw = product ? product->checked_div(hundred) : std::nullopt;
    const Decimal due = raw ? lines_round2(*raw) : r.vat;
    Decimal gap = due - r.vat;
    if (gap.is_zero() || r.shares.empty()) {
      invoice_vat += r.vat;  // the lines' own sum, with the decimals it carries
      continue;
    }
    invoice_vat += due.rescale(2, RoundingMode::HalfAwayFromZero);
    const bool up = gap > Decimal();
    // Ties go to the earlier line, so the same lines always give the same amounts.
    std::stable_sort(r.shares.begin(), r.shares.end(), [&](const Share& a, const Share& b) {
      return up ? a.remainder > b.remainder : a.remainder < b.remainder;
    });
    const Decimal step = up ? ban : -ban;
    for (std::size_t k = 0; !gap.is_zero(); k = (k + 1) % r.shares.size()) {
      lines[r.shares[k].index].vat += step;
      gap -= step;
    }
  }
  return invoice_vat;
}

Decimal decimal_of(double value) { return Decimal::from_double(value).value_or(Decimal()); }

bool check_vat_rate_for_date(std::string_view issue_date, double rate) {
  if (issue_date.empty()) return false;
  return !util::vat_rate_in_force(decimal_of(rate), issue_date);
}

std::string abolished_rate_message(double rate) {
  const Decimal r = decimal_of(rate);
  std::string_view text = kRateAbolished;
  if (near(r, 9))
    text = kNineEnded;
  else if (near(r, 21) || near(r, 11))
    text = kRateNotYet;
  return fmt::format(fmt::runtime(text), format_rate(rate));
}

InvoiceTotals validate_invoice_lines(const std::vector<CreateLineInput>& lines,
                                     std::string_view issue_date) {
  if (lines.empty()) throw AppError::validation(std::string(kLinesNoLines));
  for (const auto& line : lines) {
    if (!std::isfinite(line.quantity) || !std::isfinite(line.unit_price) ||
        !std::isfinite(line.vat_rate)) {
      throw AppError::validation(fmt::format(fmt::runtime(kNotFinite), line.name));
    }
    const Decimal rate = decimal_of(line.vat_rate);
    if (!accepted_rate(rate)) {
      throw AppError::validation(fmt::format(fmt::runtime(kLinesRateNotAllowed),
                                             format_rate(line.vat_rate),
                                             util::accepted_vat_rates_text()));
    }
    if (check_vat_rate_for_date(issue_date, line.vat_rate)) {
      throw AppError::validation(abolished_rate_message(line.vat_rate));
    }
    if (line.quantity < 0) {
      throw AppError::validation(fmt::format(fmt::runtime(kNegativeQuantity), line.name));
    }
    if (line.unit_price < 0) {
      throw AppError::validation(fmt::format(fmt::runtime(kLinesNegativePrice), line.name));
    }
  }
  // A value beyond the decimal range would otherwise be read as 0 and give a zero total.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!util::amount_of_double(lines[i].quantity) ||
        !util::amount_of_double(lines[i].unit_price)) {
      out_of_range(i, lines[i].name);
    }
  }

  std::vector<ExactLineInput> exact;
  exact.reserve(lines.size());
  for (const auto& line : lines) {
    exact.push_back({line.name, line.unit, line.vat_category, decimal_of(line.quantity),
                     decimal_of(line.unit_price), decimal_of(line.vat_rate)});
  }
  return compute_lines(exact);
}

InvoiceTotals validate_exact_lines(const std::vector<ExactLineInput>& lines,
                                   std::string_view issue_date) {
  if (lines.empty()) throw AppError::validation(std::string(kLinesNoLines));
  for (const auto& line : lines) {
    const double rate = std::strtod(line.vat_rate.to_string().c_str(), nullptr);
    if (!accepted_rate(line.vat_rate)) {
      throw AppError::validation(fmt::format(fmt::runtime(kLinesRateNotAllowed),
                                             line.vat_rate.to_string(),
                                             util::accepted_vat_rates_text()));
    }
    if (check_vat_rate_for_date(issue_date, rate)) {
      throw AppError::validation(abolished_rate_message(rate));
    }
    if (line.quantity < Decimal()) {
      throw AppError::validation(fmt::format(fmt::runtime(kNegativeQuantity), line.name));
    }
    if (line.unit_price < Decimal()) {
      throw AppError::validation(fmt::format(fmt::runtime(kLinesNegativePrice), line.name));
    }
  }
  return compute_lines(lines);
}

}  // namespace tovanel::db
