#include "commands/bank_import.hpp"

#include <cstdint>

#include <fmt/format.h>

#include "bank/csv.hpp"
#include "bank/matching.hpp"
#include "bank/statement.hpp"
#include "db/bank_statements.hpp"
#include "state/app_state.hpp"
#include "util/json_record.hpp"

namespace tovanel {
namespace db {

TOVANEL_JSON_RECORD(BankStatement, id, company_id, bank_account_id, source_format, statement_ref,
                    opening_balance, closing_balance, statement_date, content_hash, created_at)
TOVANEL_JSON_RECORD(MatchSuggestion, invoice_id, invoice_number, partner_name, outstanding,
                    direction, confidence)
TOVANEL_JSON_RECORD(BankTransaction, id, statement_id, company_id, booking_date, value_date, amount,
                    currency, counterparty_name, counterparty_iban, counterparty_cui, reference,
                    txn_hash, status, matched_invoice_id, matched_payment_id, suggestions)

}  // namespace db

namespace bank {

TOVANEL_JSON_RECORD(MatchBankTxnArgs, txn_id, company_id, invoice_id, direction, paid_at,
                    exchange_rate)

}  // namespace bank

namespace {

constexpr const char* kAlreadyImported = "Statement already imported (content hash matches).";
constexpr const char* kUnknownFormat = "Format necunoscut: '{}'. Acceptat: MT940, CAMT053, CSV.";
constexpr const char* kNoLines =
    "Fișierul nu conține nicio tranzacție care să poată fi citită ca {} — verificați formatul "
    "ales. Nu a fost importat nimic.";

struct BankImportResult {
  db::BankStatement statement;
  std::int64_t imported_txns = 0;
  bool duplicate = false;
  std::vector<std::string> warnings;
  std::optional<bool> integrity_ok;
};
TOVANEL_JSON_RECORD(BankImportResult, statement, imported_txns, duplicate, warnings, integrity_ok)

struct ImportArgs {
  std::string company_id;
  std::string source_format;
  std::vector<std::uint8_t> file_bytes;
  std::optional<std::string> bank_account_id;
};
TOVANEL_JSON_RECORD(ImportArgs, company_id, source_format, file_bytes, bank_account_id)

struct CompanyArgs {
  std::string company_id;
};
TOVANEL_JSON_RECORD(CompanyArgs, company_id)

struct StatementArgs {
  std::string statement_id;
  std::string company_id;
};
TOVANEL_JSON_RECORD(StatementArgs, statement_id, company_id)

struct MatchArgs {
  bank::MatchBankTxnArgs args;
};
TOVANEL_JSON_RECORD(MatchArgs, args)

struct TxnArgs {
  std::string txn_id;
  std::string company_id;
};
TOVANEL_JSON_RECORD(TxnArgs, txn_id, company_id)

bank::ParsedStatement parse_csv(std::string_view bytes) {
  const auto lines = bank::statement_lines(bank::decode_statement_text(bytes));
  if (auto profile = bank::detect_bank_profile(lines)) {
    return bank::parse_bank_profile_rows(bytes, *profile);
  }
  return bank::parse_bank_csv(bytes);
}

db::NewBankTransaction stored_line(const bank::ParsedTransaction& t) {
  return {t.booking_date,     t.value_date,        t.amount.to_string(),
          t.currency,         t.counterparty_name, t.counterparty_iban,
          t.counterparty_cui, t.reference,         t.txn_hash};
}

BankImportResult import_bank_statement(const AppState& state, const ImportArgs& a) {
  bank::check_statement_size(a.file_bytes.size());
  const std::string_view bytes(reinterpret_cast<const char*>(a.file_bytes.data()),
                               a.file_bytes.size());
  const std::string hash = bank::content_hash(bytes);
  BankImportResult result;
  if (a.bank_account_id) {
    db::require_company_bank_account(state.pool(), a.company_id, *a.bank_account_id);
  }
  if (auto earlier = db::find_bank_statement_by_hash(state.pool(), a.company_id, hash)) {
    result.statement = std::move(*earlier);
    result.duplicate = true;
    result.warnings = {kAlreadyImported};
    return result;
  }
  std::string format = a.source_format;
  for (char& c : format) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  bank::ParsedStatement parsed;
  if (format == "MT940") {
    parsed = bank::parse_mt940(bytes);
  } else if (format == "CAMT053") {
    parsed = bank::parse_camt053(bytes);
  } else if (format == "CSV") {
    parsed = parse_csv(bytes);
  } else {
    throw AppError::validation(fmt::format(kUnknownFormat, format));
  }
  // A file read in the wrong format yields no lines; storing it would make its hash
  // answer "already imported" when the user then picks the right format.
  if (parsed.transactions.empty()) {
    std::string message = fmt::format(kNoLines, format);
    for (std::size_t i = 0; i < parsed.warnings.size() && i < 3; ++i) {
      message += (i == 0 ? " " : "; ") + parsed.warnings[i];
    }
    throw AppError::validation(message);
  }
  db::NewBankStatement in;
  in.company_id = a.company_id;
  in.bank_account_id = a.bank_account_id;
  in.source_format = format;
  in.statement_ref = parsed.statement_ref;
  in.opening_balance = parsed.opening_balance.to_string();
  in.closing_balance = parsed.closing_balance.to_string();
  in.statement_date = parsed.statement_date;
  in.content_hash = hash;
  in.lines.reserve(parsed.transactions.size());
  for (const auto& t : parsed.transactions) in.lines.push_back(stored_line(t));
  auto stored = db::store_bank_statement(state.pool(), in);
  result.statement = std::move(stored.statement);
  result.imported_txns = stored.imported;
  result.duplicate = stored.duplicate;
  if (stored.duplicate) {
    result.warnings = {kAlreadyImported};
  } else {
    result.warnings = std::move(parsed.warnings);
    result.integrity_ok = parsed.integrity_ok;
  }
  return result;
}

std::vector<db::BankStatement> list_bank_statements(const AppState& state, const CompanyArgs& a) {
  return db::list_bank_statements(state.pool(), a.company_id);
}

std::vector<db::BankTransaction> list_bank_transactions(const AppState& state,
                                                        const StatementArgs& a) {
  auto lines = db::list_bank_transactions(state.pool(), a.statement_id, a.company_id);
  // The open invoices of each side are read once for the whole listing; a side that
  // cannot be read leaves its lines without suggestions.
  std::optional<bank::SuggestionSource> sources[2];
  bool failed[2] = {false, false};
  for (auto& line : lines) {
    if (line.status != "UNMATCHED") continue;
    const int side = bank::is_issued_side(line.amount) ? 0 : 1;
    if (failed[side]) continue;
    try {
      if (!sources[side]) {
        sources[side] = bank::load_suggestion_source(state.pool(), a.company_id, side == 0);
      }
      line.suggestions = bank::suggestions_from(*sources[side], line.amount, line.currency,
                                                line.reference, line.counterparty_cui);
    } catch (const AppError&) {
      failed[side] = true;
      line.suggestions.clear();
    }
  }
  return lines;
}

void match_bank_txn(const AppState& state, const MatchArgs& a) {
  bank::match_bank_txn(state.pool(), a.args);
}

void unmatch_bank_txn(const AppState& state, const TxnArgs& a) {
  bank::unmatch_bank_txn(state.pool(), a.txn_id, a.company_id);
}

void ignore_bank_txn(const AppState& state, const TxnArgs& a) {
  bank::ignore_bank_txn(state.pool(), a.txn_id, a.company_id);
}

}  // namespace

void register_bank_import_commands(CommandRegistry& registry) {
  registry.add("import_bank_statement", import_bank_statement);
  registry.add("list_bank_statements", list_bank_statements);
  registry.add("list_bank_transactions", list_bank_transactions);
  registry.add("match_bank_txn", match_bank_txn);
  registry.add("unmatch_bank_txn", unmatch_bank_txn);
  registry.add("ignore_bank_txn", ignore_bank_txn);
}

}  // namespace tovanel
