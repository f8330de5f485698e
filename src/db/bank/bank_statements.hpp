#pragma once
// Imported bank statements and their lines (`bank_statements`, `bank_transactions`).
//
//   auto stored = db::store_bank_statement(pool, import);   // one transaction, all or nothing
//   auto lines = db::list_bank_transactions(pool, stored.statement.id, company_id);
//
// A statement and its lines are written by the import; afterwards only a line's status and
// its two matched ids change, until a corrected file replaces it or it is removed. SQL failures are
// Database errors.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/pool/pool.hpp"
#include "util/decimal.hpp"

namespace tovanel::db {

struct BankStatement {
  std::string id;
  std::string company_id;
  std::optional<std::string> bank_account_id;
  std::string source_format;
  std::string statement_ref;
  std::string opening_balance;
  std::string closing_balance;
  std::string statement_date;
  std::string content_hash;
  std::int64_t created_at = 0;
  std::string currency = "RON";
};

struct MatchSuggestion {
  std::string invoice_id;
  std::optional<std::string> invoice_number;
  std::optional<std::string> partner_name;
  std::string outstanding;
  std::string direction;   // "issued" or "received"
  std::string confidence;  // "HIGH" or "LOW"
};

struct BankTransaction {
  std::string id;
  std::string statement_id;
  std::string company_id;
  std::string booking_date;
  std::optional<std::string> value_date;
  std::string amount;
  std::string currency;
  std::optional<std::string> counterparty_name;
  std::optional<std::string> counterparty_iban;
  std::optional<std::string> counterparty_cui;
  std::optional<std::string> reference;
  std::string txn_hash;
  std::string status;
  std::optional<std::string> matched_invoice_id;
  std::optional<std::string> matched_payment_id;
  std::vector<MatchSuggestion> suggestions;  // filled by the matching, not stored
};

// One line as the import stores it; `currency` may be empty (the account's, else RON). The
// texts are views of the reader's own records, which outlive the store: a large file's
// lines are then held once.
struct NewBankTransaction {
  std::string_view booking_date;
  std::optional<std::string_view> value_date;
  std::string amount;
  std::string_view currency;
  std::optional<std::string_view> counterparty_name;
  std::optional<std::string_view> counterparty_iban;
  std::optional<std::string_view> counterparty_cui;
  std::optional<std::string_view> reference;
  std::string_view txn_hash;
};

struct NewBankStatement {
  std::string company_id;
  std::optional<std::string> bank_account_id;
  std::string source_format;
  std::string statement_ref;
  std::string opening_balance;
  std::string closing_balance;
  std::string statement_date;
  std::string content_hash;
  std::vector<NewBankTransaction> lines;
  std::string currency = "RON";
  std::string fingerprint;  // empty: the statement is recognised by its bytes only
};

struct StoredBankStatement {
  BankStatement statement;
  std::int64_t imported = 0;  // line rows written; 0 for a duplicate
  bool duplicate = false;     // the company imported these bytes (or this statement) before
  // The same statement kept from another file, removed for this one (none of its lines was
  // matched); when some were, the statement is a duplicate and this counts them.
  std::optional<BankStatement> replaced;
  std::int64_t matched_lines = 0;
};

// The statement of this company with this content hash, if any.
std::optional<BankStatement> find_bank_statement_by_hash(Pool& pool, std::string_view company_id,
                                                         std::string_view content_hash);

// The statements stored from one file: the content hash itself and its "-1", "-2", ...
// forms that a file's further statements take, in file order.
std::vector<BankStatement> find_bank_statements_of_file(Pool& pool, std::string_view company_id,
                                                        std::string_view content_hash);

// The statements of one file in one IMMEDIATE transaction, each as store_bank_statement
// stores one; a statement whose bytes the company holds already is answered as a duplicate
// and not written. One whose fingerprint it holds from other bytes replaces the kept one
// when none of the kept one's lines is matched, and is a duplicate otherwise. NotFound
// when the company does not exist; any failure stores nothing.
std::vector<StoredBankStatement> store_bank_statements(Pool& pool,
                                                       std::vector<NewBankStatement> statements);

// Writes the statement and every line in one IMMEDIATE transaction. Repeated line hashes
// get "-1", "-2", ... in file order. When the same bytes were stored meanwhile, nothing is
// written and the earlier statement is answered as a duplicate. Any failure stores
// nothing; a bank account that is not one of the company's is a Validation error.
StoredBankStatement store_bank_statement(Pool& pool, const NewBankStatement& statement);

// NotFound unless a company (active or not) has this id.
void require_company(Pool& pool, std::string_view company_id);

// Throws the Validation error of store_bank_statement unless `bank_account_id` is one of
// the company's accounts.
void require_company_bank_account(Pool& pool, std::string_view company_id,
                                  std::string_view bank_account_id);

// The company's statements, latest statement date first, then latest import first.
std::vector<BankStatement> list_bank_statements(Pool& pool, std::string_view company_id);

// The statement's lines of this company by booking date, then file order; suggestions empty.
std::vector<BankTransaction> list_bank_transactions(Pool& pool, std::string_view statement_id,
                                                    std::string_view company_id);

// Removes a statement and its lines. NotFound unless the company holds it; Validation while
// any of its lines is matched (its payment is booked: the match is undone first).
void delete_bank_statement(Pool& pool, std::string_view company_id, std::string_view statement_id);

// The ledger balance (debit minus credit) of the statement's account at its opening: the
// end of the statement's date, or before its first line's day when that comes first; for a
// lei account that alone is booked on its ledger account; none otherwise. `day` is the
// earlier of the two.
struct LedgerOpening {
  std::string gl_account;
  std::string day;  // YYYY-MM-DD
  util::Decimal balance;
};
std::optional<LedgerOpening> ledger_opening_of(Pool& pool, const BankStatement& statement);

struct BankTxnState {
  std::string amount;
  std::string currency;
  std::string booking_date;
  std::string status;
  std::optional<std::string> matched_payment_id;
};

std::optional<BankTxnState> find_bank_txn(Pool& pool, std::string_view txn_id,
                                          std::string_view company_id);

// Sets MATCHED with the two ids unless the line is MATCHED already; answers the changed rows.
// Runs on the caller's transaction, which holds the line's payment too.
std::int64_t flag_bank_txn_matched(Connection& conn, std::string_view txn_id,
                                   std::string_view company_id, std::string_view invoice_id,
                                   std::string_view payment_id);
// Back to UNMATCHED with both ids cleared, whatever the status.
void reset_bank_txn(Pool& pool, std::string_view txn_id, std::string_view company_id);
// UNMATCHED to IGNORED; answers the changed rows.
std::int64_t ignore_bank_txn(Pool& pool, std::string_view txn_id, std::string_view company_id);

// An open invoice offered to a statement line.
struct MatchCandidate {
  std::string id;
  std::optional<std::string> number;
  std::string total_amount;
  std::string currency;  // trimmed, "RON" when blank
  std::string partner_name;
  std::string partner_cui;
};

// The 500 newest open invoices of the side: issued (VALIDATED, SUBMITTED, QUEUED) or
// received (APPROVED, REVIEWED, NEW).
std::vector<MatchCandidate> list_match_candidates(Pool& pool, std::string_view company_id,
                                                  bool issued);
// What was paid on each open invoice of the side, as the stored sum of its payments.
std::map<std::string, util::Decimal> paid_totals(Pool& pool, std::string_view company_id,
                                                 bool issued);

// The invoice's currency (trimmed, "RON" when blank) when it belongs to the company.
std::optional<std::string> invoice_currency(Pool& pool, std::string_view company_id,
                                            std::string_view invoice_id, bool issued);

}  // namespace tovanel::db
