#include "db/gl/revenue_base.hpp"

#include "db/gl/closing.hpp"

namespace tovanel::db {

util::Decimal revenue_base_from_accounts(
    const std::vector<std::pair<std::string, util::Decimal>>& rows) {
  static constexpr std::string_view kLeftOut[] = {"71",  "72",  "741", "7584", "761",
                                                  "762", "765", "768", "781",  "786"};
  util::Decimal sum;
  for (const auto& [code, net_credit] : rows) {
    // Discounts received after invoicing are revenue of the micro-company's base.
    if (code.starts_with("609")) {
      sum += net_credit;
      continue;
    }
    bool left_out = false;
    for (auto prefix : kLeftOut) left_out = left_out || code.starts_with(prefix);
    if (!left_out) sum += net_credit;
  }
  return sum.is_negative() ? util::Decimal() : sum;
}

std::optional<util::Decimal> sum_revenue_by_account(Pool& pool, std::string_view company_id,
                                                    std::string_view first_day,
                                                    std::string_view last_day) {
  // Exact sums of the ledger's own texts (or its day totals), never floating point.
  std::vector<std::pair<std::string, util::Decimal>> rows;
  bool has_revenue_account = false;
  for (auto& [code, net_debit] : pnl_account_nets(pool, company_id, first_day, last_day)) {
    if (!code.starts_with("7") && !code.starts_with("609")) continue;
    has_revenue_account = has_revenue_account || code.starts_with("7");
    rows.emplace_back(code, -net_debit);
  }
  if (!has_revenue_account) return std::nullopt;
  util::Decimal base = revenue_base_from_accounts(rows);
  // Exchange gains stay out during the year; the period that closes it adds the year's
  // gains over its losses (765 over 665), counted from 1 January.
  if (last_day.size() == 10 && last_day.substr(4) == "-12-31") {
    const std::string year_start = std::string(last_day.substr(0, 4)) + "-01-01";
    util::Decimal fx;
    for (auto& [code, net_debit] : pnl_account_nets(pool, company_id, year_start, last_day))
      if (code.starts_with("765") || code.starts_with("665")) fx -= net_debit;
    if (fx > util::Decimal()) base += fx;
  }
  return base.round_dp(2, util::RoundingMode::HalfAwayFromZero);
}

}  // namespace tovanel::db
