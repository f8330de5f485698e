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

// Every account of the company, inactive ones included, in text order of the code.
std::vector<Account> list_chart_accounts(Pool& pool, const std::string& company_id);

// NotFound when no row has the id or it belongs to another company.
Account fetch_account(Pool& pool, const std::string& id, const std::string& company_id);
Account fetch_account(Connection& conn, const std::string& id, const std::string& company_id);

// Stores the account as given (no trimming, nothing derived from the code) and answers
// the stored row. Conflict when the company already has the code; Database otherwise,
// an unknown company included. Runs on the caller's connection and transaction.
Account insert_account(Connection& conn, const std::string& company_id, const AccountInput& input);
Account insert_account(Pool& pool, const std::string& company_id, const AccountInput& input);

// Merges and writes; NotFound for an unknown id or another company's account, Conflict
// when the merged code belongs to another account of the company.
Account update_account(Pool& pool, const std::string& id, const std::string& company_id,
                       const UpdateAccountInput& input);

// NotFound when the company has no account with the id. Other records keep the code.
void delete_account(Pool& pool, const std::string& id, const std::string& company_id);

struct StandardAccount {
  std::string_view code;
  std::string_view name;
  int account_class;
  std::optional<std::string_view> parent;
};

// The built-in list, in insertion order: 105 accounts of the national general chart.
const std::vector<StandardAccount>& standard_accounts();

// Fills an empty chart with the standard list and answers the number of entries written;
// 0, writing nothing, when the company has any account at all. All or nothing: the count
// and the inserts share one IMMEDIATE transaction, so a failure leaves the chart empty
// and a concurrent second call answers 0.
std::int64_t seed_standard_accounts(Pool& pool, const std::string& company_id);

}  // namespace tovanel::db
