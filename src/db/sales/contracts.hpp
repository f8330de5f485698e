#pragma once
// Contracts: a register of agreements with a partner, a validity period and a status
// (draft, active, expired, terminated) that the recurring generation and the expiry
// announcements read. Recurring templates point to a contract through their
// `contract_id`; deleting a contract releases them in the same transaction.
//
// Errors: NotFound for a contract missing or of another company, Validation with the
// Romanian sentence of the refused rule, Database for SQL failures.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/invoices/recurring.hpp"
#include "db/pool/pool.hpp"

namespace tovanel::db {

struct Contract {
  std::string id;
  std::string company_id;
  std::optional<std::string> contact_id;
  std::optional<std::string> number;
  std::string title;
  std::optional<std::string> object;
  std::optional<std::string> value;
  std::string currency;
  std::string start_date;
  std::optional<std::string> end_date;
  std::string status;
  std::optional<std::int64_t> payment_terms_days;
  bool auto_renew = false;
  std::int64_t renewal_notice_days = 30;
  std::optional<std::string> notes;
  std::int64_t created_at = 0;
  std::int64_t updated_at = 0;
};

// The editable fields; absent currency, auto-renew and notice days give "RON", false, 30.
struct ContractFields {
  std::optional<std::string> contact_id;
  std::optional<std::string> number;
  std::string title;
  std::optional<std::string> object;
  std::optional<std::string> value;
  std::optional<std::string> currency;
  std::string start_date;
  std::optional<std::string> end_date;
  std::optional<std::int64_t> payment_terms_days;
  std::optional<bool> auto_renew;
  std::optional<std::int64_t> renewal_notice_days;
  std::optional<std::string> notes;
};

// Validation "Status invalid: '{}'. ..." unless the text is exactly one of the four words.
void check_contract_status(std::string_view status);

// Whether `from` may become `to` (the same word always may).
bool can_transition_contract(std::string_view from, std::string_view to);

Contract fetch_contract(Pool& pool, const std::string& id, const std::string& company_id);
// Latest start date first, then latest created.
std::vector<Contract> list_contracts(Pool& pool, const std::string& company_id);
// The company's templates that point to the contract, nearest issue date first.
std::vector<RecurringInvoice> list_contract_recurring(Pool& pool, const std::string& contract_id,
                                                      const std::string& company_id);

// The dates are trimmed, checked as real calendar dates and stored trimmed (a blank end
// date as none); the contact, when given, must be one of the company's.
Contract create_contract(Pool& pool, const std::string& company_id, const ContractFields& fields,
                         const std::optional<std::string>& status);
// Rewrites every editable column; NotFound when the company has no such contract.
void update_contract(Pool& pool, const std::string& id, const std::string& company_id,
                     const ContractFields& fields);
// Along the status table, the write naming the status it was checked against.
void set_contract_status(Pool& pool, const std::string& id, const std::string& company_id,
                         const std::string& status);
// Releases the company's templates of the contract and deletes it, in one transaction;
// NotFound (and nothing released) when the company has no such contract.
void delete_contract(Pool& pool, const std::string& id, const std::string& company_id);

}  // namespace tovanel::db
