#pragma once
// The ledger's reports, read from gl_journal and gl_entry through the pool: the trial
// balance, the account cards and the journal register. Sums are exact (the gl_sum
// aggregate over the stored texts); every note counts, closing notes included; dates
// compare as text. Only Database errors.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "db/pool/pool.hpp"
#include "util/decimal.hpp"

namespace tovanel::db {

struct TrialBalanceRow {
  std::string account_code, account_name;
  std::string opening_debit, opening_credit, period_debit, period_credit;
  std::string total_debit, total_credit, closing_debit, closing_credit;
};

struct TrialBalance {
  std::vector<TrialBalanceRow> rows;
  std::string total_opening_debit, total_opening_credit, total_period_debit, total_period_credit,
      total_total_debit, total_total_credit, total_closing_debit, total_closing_credit;
  bool balanced = true;
};

TrialBalance load_account_balances(Pool& pool, std::string_view company_id, std::string_view from,
                                   std::string_view to);
// The same on the caller's connection, inside its transaction when it holds one.
TrialBalance load_account_balances(Connection& conn, std::string_view company_id,
                                   std::string_view from, std::string_view to);

// Debit minus credit per account of every note before `before` (YYYY-MM-DD), from the
// month and day totals while they are exact, else from the lines.
std::unordered_map<std::string, util::Decimal> net_openings_before(Connection& conn,
                                                                   std::string_view company_id,
                                                                   std::string_view before);

struct AccountLedgerEntry {
  std::string date, document, explanation, contra, debit, credit, balance, balance_side;
  std::optional<std::string> amount_fx_foreign, currency_code;
};

struct AccountLedger {
  std::string account_code, account_name, opening_debit, opening_credit;
  std::vector<AccountLedgerEntry> entries;
  std::string total_debit, total_credit, closing_debit, closing_credit;
};

// The company's chart: account code to name.
std::unordered_map<std::string, std::string> account_names(Connection& conn,
                                                           std::string_view company_id);

// The cards of every account with lines up to `to`; with a partner, only that partner's
// lines (other lines of the same notes still name the contra account).
std::vector<AccountLedger> account_ledger(Pool& pool, std::string_view company_id,
                                          std::string_view from, std::string_view to,
                                          const std::optional<std::string>& partner);
// An entry as it is made, its texts valid only while it is handed over.
struct AccountLedgerEntryView {
  std::string_view date, document, explanation, contra, debit, credit, balance, balance_side;
  std::optional<std::string_view> amount_fx_foreign, currency_code;
};
// The same, each entry handed to `entry` with its card's account as it is made (in the
// order of that card) instead of kept: the cards come back without entries. Everything is
// read in one snapshot of the books.
std::vector<AccountLedger> account_ledger_each(
    Pool& pool, std::string_view company_id, std::string_view from, std::string_view to,
    const std::optional<std::string>& partner,
    const std::function<void(std::string_view account, const AccountLedgerEntryView&)>& entry);

// A page of the cards: each card (every one, or the one of `account`) with its opening,
// totals and closing over the whole range and the count of its entries, and its entries at
// positions offset .. offset + limit - 1 handed to `entry` card after card, each with the
// running balance of the whole card. The totals and counts come from the day totals, and a
// card's balance before the page from those of the days before it, so a page reads its own
// days' notes rather than the range's. One snapshot of the books.
struct AccountLedgerPage {
  AccountLedger card;  // without entries
  std::int64_t entry_count = 0;
};
std::vector<AccountLedgerPage> account_ledger_page(
    Pool& pool, std::string_view company_id, std::string_view from, std::string_view to,
    const std::optional<std::string>& account, std::int64_t offset, std::int64_t limit,
    const std::function<void(std::string_view account, const AccountLedgerEntryView&)>& entry);

struct JournalRegisterRow {
  std::int64_t nr_crt = 0;
  std::string date, document, explanation, debit_account, credit_account, debit, credit;
};

struct JournalRegister {
  std::vector<JournalRegisterRow> rows;
  std::string total_debit, total_credit;
  bool balanced = true;
};

JournalRegister journal_register(Pool& pool, std::string_view company_id, std::string_view from,
                                 std::string_view to);
// A row as it is made, its texts valid only while it is handed over.
struct JournalRegisterRowView {
  std::int64_t nr_crt = 0;
  std::string_view date, document, explanation, debit_account, credit_account, debit, credit;
};
// The same, each row handed to `row` in the register's order (numbered) instead of kept: only
// a day's rows are held at a time, and the answer has the totals and no rows.
JournalRegister journal_register_each(
    Pool& pool, std::string_view company_id, std::string_view from, std::string_view to,
    const std::function<void(const JournalRegisterRowView&)>& row);

// A page of the register: the rows at positions offset .. offset + limit - 1 among those
// matching `search` (every row when it is empty: a row matches when its document or
// explanation holds the text in any case, or its accounts hold it as typed), handed to `row`
// in order with their numbers in the whole register; the totals and the count of rows are
// the whole register's, from the day totals. Without a search the page starts at its day,
// found through the days' line counts; a search reads the range through to count its
// matches. One snapshot of the books.
struct JournalRegisterPage {
  JournalRegister totals;  // without rows
  std::int64_t total_rows = 0, matching_rows = 0;
};
JournalRegisterPage journal_register_page(
    Pool& pool, std::string_view company_id, std::string_view from, std::string_view to,
    std::int64_t offset, std::int64_t limit, std::string_view search,
    const std::function<void(const JournalRegisterRowView&)>& row);

}  // namespace tovanel::db
