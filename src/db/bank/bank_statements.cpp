#include "db/bank/bank_statements.hpp"

#include <array>
#include <chrono>
#include <string_view>
#include <unordered_map>

#include <fmt/format.h>

#include "db/gl/reports.hpp"
#include "db/invoices/advance_settlements.hpp"
#include "db/row.hpp"
#include "error/app_error.hpp"
#include "util/dates.hpp"
#include "util/text.hpp"
#include "util/uuid.hpp"

namespace tovanel::db {

using util::Decimal;

namespace {

constexpr const char* kStatementColumns =
    "SELECT id, company_id, bank_account_id, source_format, statement_ref, opening_balance, "
    "closing_balance, statement_date, content_hash, created_at, currency FROM bank_statements ";
constexpr const char* kByHash =
    "WHERE company_id = ?1 AND content_hash = ?2 ORDER BY created_at LIMIT 1";
constexpr const char* kBankStatementsById = "WHERE id = ?1";
// '-' sorts just below '.', so the range holds the hash and its "-n" forms only.
constexpr const char* kOfFile =
    "WHERE company_id = ?1 AND content_hash >= ?2 AND content_hash < ?2 || '.' "
    "ORDER BY length(content_hash), content_hash";
constexpr const char* kByFingerprint =
    "WHERE company_id = ?1 AND fingerprint = ?2 ORDER BY created_at, rowid LIMIT 1";
constexpr const char* kCompanyExists = "SELECT 1 FROM companies WHERE id = ?1";
constexpr const char* kByCompany =
    "WHERE company_id = ?1 ORDER BY statement_date DESC, created_at DESC, rowid DESC";
constexpr const char* kInsertStatement =
    "INSERT INTO bank_statements (id, company_id, bank_account_id, source_format, statement_ref, "
    "opening_balance, closing_balance, statement_date, content_hash, currency, fingerprint) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)";
constexpr const char* kStatementHasMatch =
    "Extrasul are o tranzacție potrivită cu o plată înregistrată. Anulați potrivirea, apoi "
    "ștergeți extrasul.";
constexpr const char* kStatementHasMatches =
    "Extrasul are {} tranzacții potrivite cu plăți înregistrate. Anulați potrivirile, apoi "
    "ștergeți extrasul.";
constexpr std::string_view kForeignAccount = "Contul bancar ales nu aparține companiei.";
constexpr const char* kAccountCurrency =
    "SELECT currency FROM bank_accounts WHERE id = ?1 AND company_id = ?2 LIMIT 1";
constexpr const char* kBankStatementsInsertLines =
    "INSERT INTO bank_transactions (id, statement_id, company_id, booking_date, value_date, "
    "amount, currency, counterparty_name, counterparty_iban, counterparty_cui, reference, "
    "txn_hash) VALUES ";
constexpr std::size_t kBankStatementsLineColumns = 12;
constexpr std::size_t kBankStatementsBatch = 32;
constexpr const char* kBankStatementsLines =
    "SELECT id, statement_id, company_id, booking_date, value_date, amount, currency, "
    "counterparty_name, counterparty_iban, counterparty_cui, reference, txn_hash, status, "
    "matched_invoice_id, matched_payment_id FROM bank_transactions "
    "WHERE statement_id = ?1 AND company_id = ?2 ORDER BY booking_date, rowid";
constexpr const char* kFindTxn =
    "SELECT amount, currency, booking_date, status, matched_payment_id FROM bank_transactions "
    "WHERE id = ?1 AND company_id = ?2 LIMIT 1";
constexpr const char* kFlagMatched =
    "UPDATE bank_transactions SET status = 'MATCHED', matched_invoice_id = ?3, "
    "matched_payment_id = ?4 WHERE id = ?1 AND company_id = ?2 AND status != 'MATCHED'";
constexpr const char* kReset =
    "UPDATE bank_transactions SET status = 'UNMATCHED', matched_invoice_id = NULL, "
    "matched_payment_id = NULL WHERE id = ?1 AND company_id = ?2";
constexpr const char* kIgnore =
    "UPDATE bank_transactions SET status = 'IGNORED' "
    "WHERE id = ?1 AND company_id = ?2 AND status = 'UNMATCHED'";
constexpr const char* kBankStatementsIssuedCandidates =
    "SELECT i.id, i.full_number, i.total_amount, COALESCE(NULLIF(TRIM(i.currency), ''), 'RON'), "
    "COALESCE(c.legal_name, ''), COALESCE(c.cui, '') FROM invoices i "
    "LEFT JOIN contacts c ON c.id = i.contact_id "
    "WHERE i.company_id = ?1 AND i.status IN ('VALIDATED', 'SUBMITTED', 'QUEUED') "
    "ORDER BY i.issue_date DESC, i.rowid DESC LIMIT 500";
constexpr const char* kBankStatementsReceivedCandidates =
    "SELECT r.id, TRIM(COALESCE(r.number, '')), r.total_amount, "
    "COALESCE(NULLIF(TRIM(r.currency), ''), 'RON'), COALESCE(r.issuer_name, ''), "
    "COALESCE(r.issuer_cui, '') FROM received_invoices r "
    "WHERE r.company_id = ?1 AND r.status IN ('APPROVED', 'REVIEWED', 'NEW') "
    "ORDER BY r.issue_date DESC, r.rowid DESC LIMIT 500";
constexpr const char* kBankStatementsIssuedPaid =
    "SELECT i.id, p.amount FROM invoices i "
    "LEFT JOIN payments p ON p.invoice_id = i.id "
    "WHERE i.company_id = ?1 AND i.status IN ('VALIDATED', 'SUBMITTED', 'QUEUED')";
constexpr const char* kBankStatementsReceivedPaid =
    "SELECT r.id, p.amount FROM received_invoices r "
    "LEFT JOIN received_invoice_payments p ON p.received_invoice_id = r.id "
    "WHERE r.company_id = ?1 AND r.status IN ('APPROVED', 'REVIEWED', 'NEW')";
// Room for the index pages a statement of some 200,000 lines writes.
constexpr std::int64_t kBankStatementsCacheKib = 16 * 1024;
constexpr std::size_t kFileHashSize = 16;
constexpr const char* kMatchedLines =
    "SELECT COUNT(*) FROM bank_transactions WHERE statement_id = ?1 AND status = 'MATCHED'";
constexpr const char* kIgnoredHashes =
    "SELECT txn_hash FROM bank_transactions WHERE statement_id = ?1 AND status = 'IGNORED'";
constexpr const char* kIgnoreByHash =
    "UPDATE bank_transactions SET status = 'IGNORED' WHERE statement_id = ?1 AND txn_hash = ?2";
constexpr const char* kDeleteStatement = "DELETE FROM bank_statements WHERE id = ?1";
constexpr const char* kStatementOfCompany =
    "SELECT 1 FROM bank_statements WHERE id = ?1 AND company_id = ?2";
constexpr const char* kStatementFirstDay =
    "SELECT MIN(booking_date) FROM bank_transactions WHERE statement_id = ?1";
constexpr const char* kAccountsOnLedger =
    "SELECT COUNT(*) FROM bank_accounts WHERE company_id = ?1 AND gl_account = ?2";
constexpr const char* kAccountLedger =
    "SELECT gl_account, currency FROM bank_accounts WHERE id = ?1 AND company_id = ?2";
constexpr const char* kIssuedCurrency =
    "SELECT COALESCE(NULLIF(TRIM(currency), ''), 'RON') FROM invoices "
    "WHERE id = ?1 AND company_id = ?2";
constexpr const char* kReceivedCurrency =
    "SELECT COALESCE(NULLIF(TRIM(currency), ''), 'RON') FROM received_invoices "
    "WHERE id = ?1 AND company_id = ?2";

// The insert of `rows` lines; the parameters of row r are r * 12 + 1 to r * 12 + 12.
std::string bank_lines_insert(std::size_t rows) {
  return insert_rows_sql(kBankStatementsInsertLines, static_cast<int>(kBankStatementsLineColumns),
                         rows);
}

BankStatement read_statement(const Statement& st) {
  BankStatement s;
  s.id = text(st, 0, "id");
  s.company_id = text(st, 1, "company_id");
  s.bank_account_id = st.optional_text(2);
  s.source_format = text(st, 3, "source_format");
  s.statement_ref = text(st, 4, "statement_ref");
  s.opening_balance = text(st, 5, "opening_balance");
  s.closing_balance = text(st, 6, "closing_balance");
  s.statement_date = text(st, 7, "statement_date");
  s.content_hash = text(st, 8, "content_hash");
  s.created_at = int64(st, 9, "created_at");
  s.currency = text(st, 10, "currency");
  return s;
}

std::optional<BankStatement> one_statement(Connection& conn, std::string_view where,
                                           std::string_view a, std::string_view b = {}) {
  auto st = conn.prepare(std::string(kStatementColumns) + std::string(where));
  st.bind(1, a);
  if (!b.empty()) st.bind(2, b);
  if (!st.step()) return std::nullopt;
  return read_statement(st);
}

// A column that does not hold text reads as the fallback, so one odd row cannot hide the
// rest of a statement.
std::string bank_statements_text_or(const Statement& st, int column, const char* fallback) {
  if (st.is_null(column)) return fallback;
  return st.text(column);
}

}  // namespace

std::optional<BankStatement> find_bank_statement_by_hash(Pool& pool, std::string_view company_id,
                                                         std::string_view content_hash) {
  auto conn = pool.acquire();
  return one_statement(*conn, kByHash, company_id, content_hash);
}

namespace {

// Writes one statement and its lines on an open transaction; a duplicate writes nothing.
StoredBankStatement store_one(Connection& conn, const NewBankStatement& in) {
  StoredBankStatement out;
  // The account must be one of the importing company's: an id of another company's account
  // would file the statement, and its lines' currency, under that account.
  std::optional<std::string> account_currency;
  if (in.bank_account_id) {
    auto st = conn.prepare(kAccountCurrency);
    st.bind(1, *in.bank_account_id).bind(2, in.company_id);
    if (!st.step()) throw AppError::validation(std::string(kForeignAccount));
    if (!st.is_null(0)) account_currency = util::trim(st.text(0));
  }
  auto earlier = one_statement(conn, kByHash, in.company_id, in.content_hash);
  if (!earlier && !in.fingerprint.empty()) {
    earlier = one_statement(conn, kByFingerprint, in.company_id, in.fingerprint);
  }
  // The same statement from another file with other balances (a corrected export) replaces
  // the one kept while none of its lines is matched; the lines it ignored stay ignored. A
  // re-export with the same balances is the statement kept. A file's further statements
  // take its hash and "-n": those of one file never replace each other.
  std::vector<std::string> ignored;
  const auto same_amount = [](std::string_view a, std::string_view b) {
    const auto x = Decimal::parse(a);
    const auto y = Decimal::parse(b);
    return x && y ? *x == *y : a == b;
  };
  if (earlier &&
      earlier->content_hash.substr(0, kFileHashSize) != in.content_hash.substr(0, kFileHashSize) &&
      !(same_amount(earlier->opening_balance, in.opening_balance) &&
        same_amount(earlier->closing_balance, in.closing_balance))) {
    auto count = conn.prepare(kMatchedLines);
    count.bind(1, earlier->id);
    out.matched_lines = count.step() ? count.int64(0) : 0;
    if (out.matched_lines == 0) {
      auto st = conn.prepare(kIgnoredHashes);
      st.bind(1, earlier->id);
      while (st.step()) ignored.push_back(st.text(0));
      conn.prepare(kDeleteStatement).bind(1, earlier->id).exec();
      out.replaced = std::move(earlier);
      earlier.reset();
    }
  }
  if (earlier) {
    out.statement = std::move(*earlier);
    out.duplicate = true;
    return out;
  }
  const std::string statement_id = util::uuid_v7();
  conn.prepare(kInsertStatement)
      .bind(1, statement_id)
      .bind(2, in.company_id)
      .bind(3, in.bank_account_id)
      .bind(4, in.source_format)
      .bind(5, in.statement_ref)
      .bind(6, in.opening_balance)
      .bind(7, in.closing_balance)
      .bind(8, in.statement_date)
      .bind(9, in.content_hash)
      .bind(10, in.currency)
      .bind(11, in.fingerprint.empty() ? std::optional<std::string>() : in.fingerprint)
      .exec();
  // The lines' own hashes counted once, by view: a repeated hash gets its "-n" here.
  std::unordered_map<std::string_view, int> seen;
  seen.reserve(in.lines.size());
  const std::string fallback_currency =
      account_currency && !account_currency->empty() ? *account_currency : "RON";
  // Lines go in kBankStatementsBatch to a statement, the rest one by one: each statement
  // run costs its own start and finish. Every text is bound in place, as the lines, the
  // statement's ids and each row's own texts all outlive the step; copying each into SQLite
  // cost a tenth of the import.
  std::optional<Statement> batch;
  if (in.lines.size() >= kBankStatementsBatch) {
    batch.emplace(conn.prepare(bank_lines_insert(kBankStatementsBatch)));
    for (std::size_t r = 0; r < kBankStatementsBatch; ++r) {
      const int base = static_cast<int>(r * kBankStatementsLineColumns);
      batch->bind_static(base + 2, statement_id).bind_static(base + 3, in.company_id);
    }
  }
  auto single = conn.prepare(bank_lines_insert(1));
  single.bind_static(2, statement_id).bind_static(3, in.company_id);
  std::array<std::string, kBankStatementsBatch> ids, hashes, currencies;
  std::size_t row = 0;
  for (std::size_t i = 0; i < in.lines.size(); ++i) {
    const auto& line = in.lines[i];
    Statement& insert =
        batch && in.lines.size() - (i - row) >= kBankStatementsBatch ? *batch : single;
    if (row == 0) insert.reset_for_rebind();
    const int repeat = seen[line.txn_hash]++;
    std::string_view stored_hash = line.txn_hash;
    if (repeat > 0) {
      stored_hash = hashes[row].assign(line.txn_hash).append("-" + std::to_string(repeat));
    }
    ids[row] = util::uuid_v7();
    currencies[row] = util::trim(line.currency);
    if (currencies[row].empty()) currencies[row] = fallback_currency;
    const int base = static_cast<int>(row * kBankStatementsLineColumns);
    insert.bind_static(base + 1, ids[row])
        .bind_static(base + 4, line.booking_date)
        .bind_static(base + 5, line.value_date)
        .bind_static(base + 6, line.amount)
        .bind_static(base + 7, currencies[row])
        .bind_static(base + 8, line.counterparty_name)
        .bind_static(base + 9, line.counterparty_iban)
        .bind_static(base + 10, line.counterparty_cui)
        .bind_static(base + 11, line.reference)
        .bind_static(base + 12, stored_hash);
    ++row;
    if (&insert == &single || row == kBankStatementsBatch) {
      insert.exec();
      out.imported += static_cast<std::int64_t>(row);
      row = 0;
    }
  }
  for (const auto& hash : ignored) {
    conn.prepare(kIgnoreByHash).bind(1, statement_id).bind(2, hash).exec();
  }
  auto stored = one_statement(conn, kBankStatementsById, statement_id);
  if (!stored) throw AppError::database("imported statement not found after insert");
  out.statement = std::move(*stored);
  return out;
}

}  // namespace

StoredBankStatement store_bank_statement(Pool& pool, const NewBankStatement& in) {
  auto conn = pool.acquire();
  Transaction tx(*conn);
  auto out = store_one(*conn, in);
  if (!out.duplicate) tx.commit();
  return out;
}

std::vector<StoredBankStatement> store_bank_statements(Pool& pool,
                                                       std::vector<NewBankStatement> statements) {
  auto conn = pool.acquire();
  // With the connection's usual cache a large statement's pages are spilled to the log
  // before its commit; the room's usual cache would hold every written page, far more
  // memory than the indexes need.
  BulkWriteRoom room(*conn, kBankStatementsCacheKib);
  // Copying a large file's lines from the log into the file took a fifth of the import.
  CheckpointAfterAnswer checkpoint(pool, *conn);
  Transaction tx(*conn);
  if (!statements.empty()) {
    auto st = conn->prepare(kCompanyExists);
    st.bind(1, statements.front().company_id);
    if (!st.step()) throw AppError::not_found();
  }
  std::vector<StoredBankStatement> out;
  out.reserve(statements.size());
  for (auto& in : statements) {
    out.push_back(store_one(*conn, in));
    // The lines are not needed once written; freeing them keeps a large file's import small.
    std::vector<NewBankTransaction>().swap(in.lines);
  }
  tx.commit();
  return out;
}

std::vector<BankStatement> find_bank_statements_of_file(Pool& pool, std::string_view company_id,
                                                        std::string_view content_hash) {
  auto conn = pool.acquire();
  auto st = conn->prepare(std::string(kStatementColumns) + kOfFile);
  st.bind(1, company_id).bind(2, content_hash);
  std::vector<BankStatement> out;
  while (st.step()) out.push_back(read_statement(st));
  return out;
}

void require_company(Pool& pool, std::string_view company_id) {
  auto conn = pool.acquire();
  auto st = conn->prepare(kCompanyExists);
  st.bind(1, company_id);
  if (!st.step()) throw AppError::not_found();
}

void require_company_bank_account(Pool& pool, std::string_view company_id,
                                  std::string_view bank_account_id) {
  auto conn = pool.acquire();
  auto st = conn->prepare(kAccountCurrency);
  st.bind(1, bank_account_id).bind(2, company_id);
  if (!st.step()) throw AppError::validation(std::string(kForeignAccount));
}

std::vector<BankStatement> list_bank_statements(Pool& pool, std::string_view company_id) {
  auto conn = pool.acquire();
  auto st = conn->prepare(std::string(kStatementColumns) + kByCompany);
  st.bind(1, company_id);
  std::vector<BankStatement> out;
  while (st.step()) out.push_back(read_statement(st));
  return out;
}

std::vector<BankTransaction> list_bank_transactions(Pool& pool, std::string_view statement_id,
                                                    std::string_view company_id) {
  auto conn = pool.acquire();
  auto st = conn->prepare(kBankStatementsLines);
  st.bind(1, statement_id).bind(2, company_id);
  std::vector<BankTransaction> out;
  while (st.step()) {
    BankTransaction t;
    t.id = bank_statements_text_or(st, 0, "");
    t.statement_id = bank_statements_text_or(st, 1, "");
    t.company_id = bank_statements_text_or(st, 2, "");
    t.booking_date = bank_statements_text_or(st, 3, "");
    t.value_date = st.optional_text(4);
    t.amount = bank_statements_text_or(st, 5, "0");
    t.currency = bank_statements_text_or(st, 6, "RON");
    t.counterparty_name = st.optional_text(7);
    t.counterparty_iban = st.optional_text(8);
    t.counterparty_cui = st.optional_text(9);
    t.reference = st.optional_text(10);
    t.txn_hash = bank_statements_text_or(st, 11, "");
    t.status = bank_statements_text_or(st, 12, "UNMATCHED");
    t.matched_invoice_id = st.optional_text(13);
    t.matched_payment_id = st.optional_text(14);
    out.push_back(std::move(t));
  }
  return out;
}

std::optional<BankTxnState> find_bank_txn(Pool& pool, std::string_view txn_id,
                                          std::string_view company_id) {
  auto conn = pool.acquire();
  auto st = conn->prepare(kFindTxn);
  st.bind(1, txn_id).bind(2, company_id);
  if (!st.step()) return std::nullopt;
  return BankTxnState{bank_statements_text_or(st, 0, "0"), bank_statements_text_or(st, 1, "RON"),
                      bank_statements_text_or(st, 2, ""), bank_statements_text_or(st, 3, ""),
                      st.optional_text(4)};
}

std::int64_t flag_bank_txn_matched(Connection& conn, std::string_view txn_id,
                                   std::string_view company_id, std::string_view invoice_id,
                                   std::string_view payment_id) {
  return conn.prepare(kFlagMatched)
      .bind(1, txn_id)
      .bind(2, company_id)
      .bind(3, invoice_id)
      .bind(4, payment_id)
      .exec();
}

void reset_bank_txn(Pool& pool, std::string_view txn_id, std::string_view company_id) {
  auto conn = pool.acquire();
  conn->prepare(kReset).bind(1, txn_id).bind(2, company_id).exec();
}

std::int64_t ignore_bank_txn(Pool& pool, std::string_view txn_id, std::string_view company_id) {
  auto conn = pool.acquire();
  return conn->prepare(kIgnore).bind(1, txn_id).bind(2, company_id).exec();
}

void delete_bank_statement(Pool& pool, std::string_view company_id, std::string_view statement_id) {
  auto conn = pool.acquire();
  Transaction tx(*conn);
  auto own = conn->prepare(kStatementOfCompany);
  own.bind(1, statement_id).bind(2, company_id);
  if (!own.step()) throw AppError::not_found();
  auto count = conn->prepare(kMatchedLines);
  count.bind(1, statement_id);
  const std::int64_t matched = count.step() ? count.int64(0) : 0;
  if (matched > 0) {
    throw AppError::validation(matched == 1 ? std::string(kStatementHasMatch)
                                            : fmt::format(kStatementHasMatches, matched));
  }
  conn->prepare(kDeleteStatement).bind(1, statement_id).exec();
  tx.commit();
}

std::optional<LedgerOpening> ledger_opening_of(Pool& pool, const BankStatement& statement) {
  if (!statement.bank_account_id) return std::nullopt;
  auto conn = pool.acquire();
  auto account = conn->prepare(kAccountLedger);
  account.bind(1, *statement.bank_account_id).bind(2, statement.company_id);
  if (!account.step()) return std::nullopt;
  LedgerOpening out;
  out.gl_account = util::trim(account.text(0));
  // The ledger holds lei; an account shared by several bank accounts has no one balance.
  if (util::trim(account.text(1)) != "RON" || out.gl_account.empty()) return std::nullopt;
  auto shared = conn->prepare(kAccountsOnLedger);
  shared.bind(1, statement.company_id).bind(2, out.gl_account);
  if (shared.step() && shared.int64(0) > 1) return std::nullopt;
  // The opening balance stands at the end of the statement's opening day, so that day's
  // notes belong to it; but never a day of the statement's own lines.
  std::string before;
  out.day = statement.statement_date.substr(0, 10);
  if (const auto opened = util::parse_iso_date(out.day)) {
    before = util::format_iso_date(
        std::chrono::year_month_day(std::chrono::sys_days(*opened) + std::chrono::days(1)));
  }
  auto first = conn->prepare(kStatementFirstDay);
  first.bind(1, statement.id);
  if (first.step() && !first.is_null(0)) {
    const std::string booked = first.text(0).substr(0, 10);
    if (out.day.empty() || booked < out.day) out.day = booked;
    if (before.empty() || booked < before) before = booked;
  }
  if (out.day.size() != 10 || before.size() != 10) return std::nullopt;
  // From the ledger's month and day totals: summing every earlier line took a large year
  // half a second.
  const std::string analytic = out.gl_account + ".";
  for (const auto& [code, net] : net_openings_before(*conn, statement.company_id, before)) {
    if (code == out.gl_account || code.starts_with(analytic)) out.balance += net;
  }
  return out;
}

std::vector<MatchCandidate> list_match_candidates(Pool& pool, std::string_view company_id,
                                                  bool issued) {
  auto conn = pool.acquire();
  auto st =
      conn->prepare(issued ? kBankStatementsIssuedCandidates : kBankStatementsReceivedCandidates);
  st.bind(1, company_id);
  std::vector<MatchCandidate> out;
  while (st.step()) {
    MatchCandidate c;
    c.id = st.text(0);
    c.number = st.optional_text(1);
    c.total_amount = st.text(2);
    c.currency = st.text(3);
    c.partner_name = st.text(4);
    c.partner_cui = st.text(5);
    out.push_back(std::move(c));
  }
  // A final invoice is matched against what its settled advances leave to pay.
  if (issued) {
    const auto settled = settled_advance_amounts(*conn, std::string(company_id));
    for (auto& c : out)
      if (const auto it = settled.find(c.id); it != settled.end())
        c.total_amount = payable_after_advances(c.total_amount, it->second);
  }
  return out;
}

std::map<std::string, Decimal> paid_totals(Pool& pool, std::string_view company_id, bool issued) {
  auto conn = pool.acquire();
  auto st = conn->prepare(issued ? kBankStatementsIssuedPaid : kBankStatementsReceivedPaid);
  st.bind(1, company_id);
  // Summed here as exact decimals: the database would add the amounts as floating point. An
  // amount that does not read as a number counts as nothing paid, as the sum counted it.
  std::map<std::string, Decimal> out;
  while (st.step()) {
    Decimal& paid = out[st.text(0)];
    if (!st.is_null(1)) paid += Decimal::parse(util::trim(st.text(1))).value_or(Decimal());
  }
  return out;
}

std::optional<std::string> invoice_currency(Pool& pool, std::string_view company_id,
                                            std::string_view invoice_id, bool issued) {
  auto conn = pool.acquire();
  auto st = conn->prepare(issued ? kIssuedCurrency : kReceivedCurrency);
  st.bind(1, invoice_id).bind(2, company_id);
  if (!st.step()) return std::nullopt;
  return st.text(0);
}

}  // namespace tovanel::db
