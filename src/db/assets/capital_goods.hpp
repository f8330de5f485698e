#pragma once
// The capital-goods register and the yearly adjustment of their deducted VAT.
//
// An adjustment row and its CAPGOOD_ADJ note are written in one transaction; a year recorded
// again replaces both, and a year recorded again at zero keeps no note. Deduction percents are
// read as the decimals they were written as, never through a floating-point difference.
//
// Errors: Validation (the Romanian text of the failed rule, locked months), NotFound (a good
// the company does not have), Database (SQL).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/pool/pool.hpp"
#include "util/decimal.hpp"

namespace tovanel::db {

struct CapitalGood {
  std::string id;
  std::string company_id;
  std::optional<std::string> asset_id;
  std::string description;
  std::string kind;
  std::string acquisition_date;
  std::string base_value;
  std::string vat_deducted;
  std::int64_t adjustment_years = 5;
  double initial_deduction_pct = 100;
  std::string status;
  std::optional<std::string> disposed_date;
  std::optional<std::string> notes;
  std::int64_t created_at = 0;
  std::int64_t updated_at = 0;
  std::string purchase_vat;  // the purchase's whole VAT, the adjustment's base
};

struct CapitalGoodAdjustment {
  std::string id;
  std::string company_id;
  std::string capital_good_id;
  std::int64_t year = 0;
  double new_deduction_pct = 0;
  std::string adjustment_amount;
  std::string period;
  bool posted = false;
  std::optional<std::string> notes;
  std::int64_t created_at = 0;
};

struct CreateCapitalGoodInput {
  std::string company_id;
  std::optional<std::string> asset_id;
  std::string description;
  std::string kind;
  std::string acquisition_date;
  std::string base_value;
  std::optional<std::string> vat_deducted;
  std::optional<std::string> purchase_vat;
  std::optional<double> initial_deduction_pct;
  std::optional<std::string> notes;
};

struct RecordAdjustmentInput {
  std::string company_id;
  std::string capital_good_id;
  std::int64_t year = 0;
  double new_deduction_pct = 0;
  std::string period;
  std::optional<std::string> notes;
};

// The yearly adjustment: purchase VAT / years × (new − initial) / 100, rounded to the bani.
util::Decimal compute_capital_good_adjustment(const util::Decimal& purchase_vat,
                                              std::int64_t adjustment_years,
                                              const util::Decimal& initial_pct,
                                              const util::Decimal& new_pct);
// A percent as written: the shortest decimal that reads back as the same double.
util::Decimal percent_decimal(double percent);

// The adjustments recorded in the months from `first` to `last` ("YYYY-MM", inclusive), in
// whole lei, halves away from zero; an unreadable amount is refused (Validation naming the
// adjustment).
std::int64_t sum_capital_good_adjustments(Pool& pool, std::string_view company_id,
                                          std::string_view first, std::string_view last);

CapitalGood fetch_capital_good(Pool& pool, std::string_view id, std::string_view company_id);
CapitalGood create_capital_good(Pool& pool, const CreateCapitalGoodInput& input);
std::vector<CapitalGood> list_capital_goods(Pool& pool, std::string_view company_id);
void delete_capital_good(Pool& pool, std::string_view id, std::string_view company_id);

CapitalGoodAdjustment record_capital_good_adjustment(Pool& pool,
                                                     const RecordAdjustmentInput& input);
std::vector<CapitalGoodAdjustment> list_capital_good_adjustments(Pool& pool,
                                                                 std::string_view capital_good_id,
                                                                 std::string_view company_id);

}  // namespace tovanel::db
