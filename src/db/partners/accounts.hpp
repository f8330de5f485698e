#pragma once
// The chart of accounts of each company and the built-in standard list that fills an
// empty chart.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/pool/pool.hpp"

namespace tovanel::db {

struct Account {
  std::string id;
  std::string company_id;
  std::string account_code;
  std::string account_name;
  std::optional<std::int64_t> account_class;
  std::optional<std::string> parent_code;
  bool active = true;
  std::int64_t created_at = 0;
  std::int64_t updated_at = 0;
};

struct AccountInput {
  std::string account_code;
  std::string account_name;
  std::optional<std::int64_t> account_class;
  std::optional<std::string> parent_code;
  std::optional<bool> active;
};

// Changes of one account: an absent member keeps the stored value.
struct UpdateAccountInput {
  std::optional<std::string> account_code;
  std::optional<std::string> account_name;
  std::optional<std::int64_t> account_class;
  std::optional<std::string> parent_code;
  std::optional<bool> active;
};

// The order in which accountants read a chart: a synthetic account, then its analytics
// (numbered ones in numeric order), then the next synthetic in text order: 401, 401.01,
// 401.2, 401.10, 4011, 402.
bool account_code_before(std::string_view a, std::string_view b);

// Every account of the company, inactive ones included, in the order of
// account_code_before.
std::vector<Account> list_chart_accounts(Pool& pool, const std::string& company_id);

// NotFound when no row has the id or it belongs to another company.
Account fetch_account(Pool& pool, const std::string& id, const std::string& company_id);
Account fetch_account(Connection& conn, const std::string& id, const std::string& company_id);

// Stores the account and answers the stored row. Validation for a code that is neither a
// synthetic account (3-6 digits) nor an analytic one ("5121.01"), a class other than the
// code's first digit, an analytic account without class, and a parent that is not a
// higher-ranked account of the code or is not in the chart; an analytic account without
// parent is placed under the account it details. Conflict when the company already has
// the code; Database otherwise, an unknown company included. Runs on the caller's
// connection and transaction.
Account insert_account(Connection& conn, const std::string& company_id, const AccountInput& input);
Account insert_account(Pool& pool, const std::string& company_id, const AccountInput& input);

// Merges, checks the merged account as insert_account does, and writes; NotFound for an
// unknown id or another company's account, Conflict when the merged code belongs to
// another account of the company, Validation when the code changes while other accounts
// or records use the old one.
Account update_account(Pool& pool, const std::string& id, const std::string& company_id,
                       const UpdateAccountInput& input);

// NotFound when the company has no account with the id; Validation, deleting nothing,
// while other accounts are under it or journal lines, product-type accounts, products or
// fixed assets use its code.
void delete_account(Pool& pool, const std::string& id, const std::string& company_id);

struct StandardAccount {
  std::string_view code;
  std::string_view name;
  int account_class;
  std::optional<std::string_view> parent;
};

// The built-in list, in insertion order: accounts of the national general chart.
const std::vector<StandardAccount>& standard_accounts();

// Every account code the program's own postings, closings, declarations and balance-sheet
// rows post to or read, each of which the standard chart holds.
const std::vector<std::string_view>& accounts_in_use();

// Adds every standard account the chart lacks and answers the number added (0 when none
// was missing); accounts already there keep their title and flags, except that a standard
// account without class, or under a parent the chart does not hold, takes the standard
// class and parent. All or nothing, in one IMMEDIATE transaction.
std::int64_t seed_standard_accounts(Pool& pool, const std::string& company_id);

}  // namespace tovanel::db
