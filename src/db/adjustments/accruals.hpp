#pragma once
// Prepaid expenses (471) and deferred income (472) spread over months.
//
// A schedule's row and its deferral note (ACCRUAL_DEFER) are written and deleted together;
// deleting a schedule that months have already recognised rebuilds those months' ACCRUAL
// notes in the same transaction. The amount is taken to the bani at entry, and the monthly
// shares never recognise more than the schedule holds.
//
// Errors: Validation (the Romanian text of the failed rule, locked months), NotFound,
// Database.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/gl/helper_postings.hpp"
#include "db/pool/pool.hpp"

namespace tovanel::db {

struct Accrual {
  std::string id;
  std::string company_id;
  std::string kind;
  std::string description;
  std::string counter_acct;
  std::string total_amount;
  std::string start_period;
  std::int64_t months = 1;
  std::optional<std::string> notes;
  std::int64_t created_at = 0;
  std::int64_t updated_at = 0;
};

struct CreateAccrualInput {
  std::string company_id;
  std::string kind;
  std::string description;
  std::string counter_acct;
  std::string total_amount;
  std::string start_period;
  std::int64_t months = 0;
  std::optional<std::string> notes;
};

Accrual create_accrual(Pool& pool, const CreateAccrualInput& input);
std::vector<Accrual> query_accruals(Pool& pool, std::string_view company_id);
void delete_accrual(Pool& pool, std::string_view id, std::string_view company_id);
// The month's recognition note, rebuilt from the schedules running in it.
NotePostingResult run_accruals(Pool& pool, std::string_view company_id, std::string_view period);

}  // namespace tovanel::db
