#pragma once
// Recurring invoice templates: a customer, a series, a line list kept as JSON text, a
// frequency and the next date. The background generation reads them and moves
// next_issue_date on with next_recurring_date.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/pool/pool.hpp"

namespace tovanel::db {

// One `recurring_invoices` row.
struct RecurringInvoice {
  std::string id;
  std::string company_id;
  std::string template_name;
  std::string client_id;
  std::string frequency;
  std::string next_issue_date;
  std::int64_t day_of_month = 1;
  bool auto_submit_anaf = false;
  bool active = true;
  std::string series;
  std::string lines_json;
  std::optional<std::string> notes;
  std::int64_t created_at = 0;
  std::int64_t updated_at = 0;
  // The contract the template invoices under; while set, the generation follows the
  // contract's status and end date.
  std::optional<std::string> contract_id;
};

struct RecurringTemplateInput {
  std::string template_name;
  std::string frequency;
  std::string next_issue_date;
  std::int64_t day_of_month = 1;
  bool auto_submit_anaf = false;
  std::string series;
  std::string lines_json;
  std::optional<std::string> notes;
  std::optional<std::string> contract_id;
};

// The date after `date` (YYYY-MM-DD; today when it does not parse) for "monthly",
// "quarterly" or "annual", on day min(day_of_month, 28) (0 gives 1); any other
// frequency answers the base date unchanged.
std::string next_recurring_date(std::string_view date, std::string_view frequency,
                                std::uint32_t day_of_month);

// Validation for a frequency outside the three words, then for a day outside 1..28.
void check_recurring_schedule(std::string_view frequency, std::int64_t day_of_month);

// Creates an active template for a customer of the company (NotFound for a contact
// missing or of another company). A contract named must be the company's and made with
// the same customer (Validation otherwise).
RecurringInvoice insert_recurring_invoice(Pool& pool, const std::string& company_id,
                                          const std::string& client_id,
                                          const RecurringTemplateInput& input);
// The company's templates by next date ascending.
// A row selected with the columns of the struct, in its order: id, company_id, template_name,
// client_id, frequency, next_issue_date, day_of_month, auto_submit_anaf, active, series,
// lines_json, notes, created_at, updated_at, contract_id.
RecurringInvoice read_recurring_invoice(const Statement& st);

std::vector<RecurringInvoice> list_recurring_invoices(Pool& pool, const std::string& company_id);
// Rewrites a template (the customer stays), its contract link included; false when no row
// of the company has the id. The contract is checked as on insert.
bool update_recurring_invoice(Pool& pool, const std::string& id, const std::string& company_id,
                              const RecurringTemplateInput& input, bool active);
bool set_recurring_active(Pool& pool, const std::string& id, const std::string& company_id,
                          bool active);
bool delete_recurring_invoice(Pool& pool, const std::string& id, const std::string& company_id);

}  // namespace tovanel::db
