#pragma once
// Provisions for risks and charges (151x) and the period helpers the month-end adjustments
// share. A provision's row and its notes change together in one transaction: constitution
// (6812 / 151x at the end of its month), reversal (151x / 7812) and deletion.
//
// Errors: Validation (the Romanian text of the failed rule, locked months), NotFound,
// Database.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/pool/pool.hpp"
#include "util/decimal.hpp"

namespace tovanel::db {

// Trimmed exact decimal (an exponent accepted); Validation "Suma este invalidă." otherwise.
util::Decimal parse_adjustment_amount(std::string_view text);
// "YYYY-MM" with a month from 01 to 12.
bool is_valid_period(std::string_view period);
// The last calendar day of a valid period.
std::string last_day_of_period(std::string_view period);

struct Provision {
  std::string id;
  std::string company_id;
  std::string account_15x;
  std::string description;
  std::string amount;
  std::optional<std::string> probability;
  std::optional<std::string> expected_settlement;
  bool deductible = false;
  std::string status;
  std::string created_period;
  std::optional<std::string> reversed_period;
  std::optional<std::string> notes;
  std::int64_t created_at = 0;
  std::int64_t updated_at = 0;
};

struct CreateProvisionInput {
  std::string company_id;
  std::string account15x;
  std::string description;
  std::string amount;
  std::optional<std::string> probability;
  std::optional<std::string> expected_settlement;
  std::optional<bool> deductible;
  std::string created_period;
  std::optional<std::string> notes;
  std::optional<bool> obligation_present;
  std::optional<bool> outflow_probable;
  std::optional<bool> estimate_reliable;
};

Provision create_provision(Pool& pool, const CreateProvisionInput& input);
std::vector<Provision> list_provisions(Pool& pool, std::string_view company_id);
Provision reverse_provision(Pool& pool, std::string_view id, std::string_view company_id,
                            std::string_view period);
void delete_provision(Pool& pool, std::string_view id, std::string_view company_id);

}  // namespace tovanel::db
