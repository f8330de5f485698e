#include "commands/bank/bank_import.hpp"

#include <algorithm>
#include <cstdint>
#include <memory>

#include <fmt/format.h>

#include "bank/csv.hpp"
#include "bank/matching.hpp"
#include "bank/statement.hpp"
#include "db/bank/bank_accounts.hpp"
#include "db/bank/bank_statements.hpp"
#include "state/app_state.hpp"
#include "util/after_answer.hpp"
#include "util/dates.hpp"
#include "util/hash.hpp"
#include "util/json_record.hpp"

namespace tovanel {
namespace db {

TOVANEL_JSON_RECORD(BankStatement, id, company_id, bank_account_id, source_format, statement_ref,
                    opening_balance, closing_balance, statement_date, content_hash, created_at,
                    currency)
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

constexpr const char* kAlreadyImported = "Extrasul a fost importat deja (fișier identic).";
constexpr const char* kUnknownFormat = "Format necunoscut: '{}'. Acceptat: MT940, CAMT053, CSV.";
constexpr const char* kBankImportNoLines =
    "Fișierul nu conține nicio tranzacție care să poată fi citită ca {} — verificați formatul "
    "ales. Nu a fost importat nimic.";
constexpr const char* kNoFile = "Fișierul extrasului lipsește — nu a fost importat nimic.";
constexpr const char* kBadBase64 =
    "Conținutul fișierului nu a ajuns întreg (base64 invalid) — nu a fost importat nimic.";
constexpr const char* kNotification =
    "Fișierul este o notificare de debitare/creditare (camt.054), nu un extras de cont "
    "(camt.053) — nu a fost importat nimic.";
constexpr const char* kUnknownIban =
    "Contul {} al extrasului nu se află printre conturile bancare ale companiei. Alegeți contul "
    "în care se importă extrasul sau adăugați-l la conturile bancare — nu a fost importat nimic.";
constexpr const char* kOtherAccount =
    "Extrasul este al contului {}, nu al contului bancar ales — nu a fost importat nimic.";
constexpr const char* kOfStatement = "Extrasul {}: {}";
constexpr const char* kNoMovements =
    "Extrasul nu are mișcări în perioada sa: au fost înregistrate doar soldurile.";
constexpr const char* kMoreWarnings = "… și încă {} avertismente, neafișate.";

// The warnings one answer carries; the rest are counted.
constexpr std::size_t kMaxWarnings = 200;

// One statement of the file as the import answers it.
struct ImportedStatement {
  db::BankStatement statement;
  std::int64_t imported_txns = 0;
  bool duplicate = false;
  std::vector<std::string> warnings;
  std::optional<bool> integrity_ok;
  bool replaced = false;  // a kept statement from another file made way for this one
};
TOVANEL_JSON_RECORD(ImportedStatement, statement, imported_txns, duplicate, warnings, integrity_ok,
                    replaced)

// The first statement stands in the top fields, with the file's totals: lines written,
// duplicate when every statement was, every warning, and the balance check of all.
struct BankImportResult {
  db::BankStatement statement;
  std::int64_t imported_txns = 0;
  bool duplicate = false;
  std::vector<std::string> warnings;
  std::optional<bool> integrity_ok;
  std::vector<ImportedStatement> statements;
  bool replaced = false;
};
TOVANEL_JSON_RECORD(BankImportResult, statement, imported_txns, duplicate, warnings, integrity_ok,
                    statements, replaced)

// The file's base64 text where the call's arguments hold it, read in place: a copy of a
// 20 MiB file's text would cost its size in memory again. The arguments outlive the call.
struct BankImportFileText {
  std::string_view text;
};

[[maybe_unused]] void from_json(const util::Json& value, BankImportFileText& out) {
  if (!value.is_string()) throw util::JsonFieldError::wrong_type(value, "a string");
  out.text = value.get_ref<const std::string&>();
}

[[maybe_unused]] void to_json(util::Json& value, const BankImportFileText& in) {
  value = std::string(in.text);
}

struct ImportArgs {
  std::string company_id;
  std::string source_format;
  std::optional<std::vector<std::uint8_t>> file_bytes;
  std::optional<BankImportFileText> file_base64;
  std::optional<std::string> bank_account_id;
};
TOVANEL_JSON_RECORD(ImportArgs, company_id, source_format, file_bytes, file_base64, bank_account_id)
struct BankImportCompanyArgs {
  std::string company_id;
};
TOVANEL_JSON_RECORD(BankImportCompanyArgs, company_id)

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

constexpr const char* kSameStatement =
    "Extrasul a fost importat deja (același cont, referință, dată și tranzacții).";
constexpr const char* kSameStatementMatched =
    "Extrasul {} a fost importat deja dintr-un alt fișier și are tranzacții potrivite, deci nu "
    "a fost înlocuit. Anulați potrivirile, ștergeți extrasul importat, apoi importați din nou "
    "fișierul corectat.";
constexpr const char* kReplacedStatement =
    "Extrasul {} importat anterior dintr-un alt fișier a fost înlocuit cu acesta.";
constexpr const char* kOpeningUnlikeLedger =
    "Soldul inițial al extrasului ({}) diferă de soldul contului {} din contabilitate la {} "
    "({}). Verificați soldul de deschidere al contului sau extrasele lipsă.";

bank::ParsedStatements parse_csv(std::string_view bytes) {
  bank::ParsedStatements out;
  const auto lines = bank::statement_lines(bank::decode_statement_text(bytes));
  if (auto profile = bank::detect_bank_profile(lines)) {
    out.statements.push_back(bank::parse_bank_profile_rows(bytes, *profile));
  } else {
    out.statements.push_back(bank::parse_bank_csv(bytes));
  }
  return out;
}

// A view of the parsed line; the parsed statements must outlive the store.
db::NewBankTransaction stored_line(const bank::ParsedTransaction& t) {
  return {t.booking_date,     t.value_date,        t.amount.to_string(),
          t.currency,         t.counterparty_name, t.counterparty_iban,
          t.counterparty_cui, t.reference,         t.txn_hash};
}

// An amount's text without trailing fractional zeros, so 150,00 and 150,0 meet.
std::string bank_import_plain_amount(const util::Decimal& amount) {
  std::string text = amount.to_string();
  if (text.find('.') == std::string::npos) return text;
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  return text;
}

// What makes two files hold the same statement: its account, reference and date, and its
// lines' booking dates and amounts (not their texts, which banks reword between exports).
std::string statement_fingerprint(const std::optional<std::string>& account,
                                  const bank::ParsedStatement& s) {
  std::string data = account.value_or("");
  data.push_back('\xFF');
  data += s.statement_ref;
  data.push_back('\xFF');
  data += s.statement_date;
  data.push_back('\xFF');
  for (const auto& t : s.transactions) {
    data += t.booking_date;
    data.push_back('\xFE');
    data += bank_import_plain_amount(t.amount);
    data.push_back('\xFF');
  }
  return bank::siphash13_hex(data);
}

// The file as the screen sends it: base64 text (its decoded size checked before decoding)
// or, from older callers, an array of byte numbers.
std::string_view file_of(const ImportArgs& a, std::vector<std::uint8_t>& decoded) {
  if (a.file_base64) {
    const std::string_view text = a.file_base64->text;
    std::size_t size = text.size() / 4 * 3;
    if (text.ends_with("==")) {
      size -= 2;
    } else if (text.ends_with("=")) {
      size -= 1;
    }
    bank::check_statement_size(size);
    auto bytes = util::base64_decode(text);
    if (!bytes) throw AppError::validation(kBadBase64);
    decoded = std::move(*bytes);
  } else if (a.file_bytes) {
    bank::check_statement_size(a.file_bytes->size());
  } else {
    throw AppError::validation(kNoFile);
  }
  const auto& held = a.file_base64 ? decoded : *a.file_bytes;
  return {reinterpret_cast<const char*>(held.data()), held.size()};
}

std::string upper_format(std::string format) {
  for (char& c : format) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return format;
}

// The statements of a file in one of the formats (upper case), Validation for another.
bank::ParsedStatements parse_statement_file(const std::string& format, std::string_view bytes) {
  if (format == "MT940") return bank::parse_mt940_statements(bytes);
  if (format == "CAMT053") {
    return bank::is_zip_archive(bytes) ? bank::parse_camt053_archive(bytes)
                                       : bank::parse_camt053_statements(bytes);
  }
  if (format == "CSV") return parse_csv(bytes);
  throw AppError::validation(fmt::format(kUnknownFormat, format));
}

// The account each statement is filed under: the company's account with the statement's
// own IBAN, else the chosen one; an IBAN the company does not hold needs a chosen account,
// and a chosen account never takes a statement of another of the company's accounts.
std::vector<std::optional<std::string>> statement_accounts(const AppState& state,
                                                           const ImportArgs& a,
                                                           const bank::ParsedStatements& parsed) {
  std::vector<std::optional<std::string>> out;
  std::vector<db::BankAccount> own;
  bool loaded = false;
  for (const auto& s : parsed.statements) {
    if (!s.account_iban) {
      out.push_back(a.bank_account_id);
      continue;
    }
    if (!loaded) {
      own = db::list_bank_accounts(state.pool(), a.company_id);
      loaded = true;
    }
    const auto matches = [&](const db::BankAccount& account) {
      return bank::normalize_account(account.iban) == *s.account_iban;
    };
    const auto chosen = std::find_if(own.begin(), own.end(), [&](const db::BankAccount& account) {
      return a.bank_account_id && account.id == *a.bank_account_id;
    });
    const auto same = std::find_if(own.begin(), own.end(), matches);
    if (chosen != own.end() && matches(*chosen)) {
      out.push_back(chosen->id);
    } else if (same != own.end()) {
      if (a.bank_account_id) throw AppError::validation(fmt::format(kOtherAccount, same->iban));
      out.push_back(same->id);
    } else if (a.bank_account_id) {
      out.push_back(a.bank_account_id);
    } else {
      throw AppError::validation(fmt::format(kUnknownIban, *s.account_iban));
    }
  }
  return out;
}

// A statement whose opening balance is not what the books hold for its account that day.
std::optional<std::string> opening_warning(const AppState& state, const db::BankStatement& s) {
  const auto ledger = db::ledger_opening_of(state.pool(), s);
  if (!ledger) return std::nullopt;
  const auto opening = util::Decimal::parse(s.opening_balance);
  if (!opening || *opening == ledger->balance) return std::nullopt;
  return fmt::format(kOpeningUnlikeLedger, bank::ro_amount(*opening), ledger->gl_account,
                     util::iso_to_ro_dot_date(ledger->day), bank::ro_amount(ledger->balance));
}

void cap_warnings(std::vector<std::string>& warnings) {
  if (warnings.size() <= kMaxWarnings) return;
  const std::size_t more = warnings.size() - kMaxWarnings;
  warnings.resize(kMaxWarnings);
  warnings.push_back(fmt::format(kMoreWarnings, more));
}

// Caps each statement's warnings and the file's list.
BankImportResult bank_import_answer_of(std::vector<ImportedStatement> statements) {
  BankImportResult result;
  result.duplicate = true;
  std::size_t more = 0;
  for (auto& s : statements) {
    result.imported_txns += s.imported_txns;
    result.duplicate = result.duplicate && s.duplicate;
    result.replaced = result.replaced || s.replaced;
    if (s.integrity_ok) {
      result.integrity_ok = result.integrity_ok.value_or(true) && *s.integrity_ok;
    }
    for (const auto& w : s.warnings) {
      if (result.warnings.size() >= kMaxWarnings) {
        ++more;
        continue;
      }
      result.warnings.push_back(
          statements.size() == 1 ? w : fmt::format(kOfStatement, s.statement.statement_ref, w));
    }
    cap_warnings(s.warnings);
  }
  if (more > 0) result.warnings.push_back(fmt::format(kMoreWarnings, more));
  result.statement = statements.front().statement;
  result.statements = std::move(statements);
  return result;
}

BankImportResult import_bank_statement(const AppState& state, const ImportArgs& a) {
  std::vector<std::uint8_t> decoded;
  const std::string_view bytes = file_of(a, decoded);
  db::require_company(state.pool(), a.company_id);
  const std::string hash = bank::content_hash(bytes);
  if (a.bank_account_id) {
    db::require_company_bank_account(state.pool(), a.company_id, *a.bank_account_id);
  }
  if (auto earlier = db::find_bank_statements_of_file(state.pool(), a.company_id, hash);
      !earlier.empty()) {
    std::vector<ImportedStatement> statements;
    for (auto& s : earlier) statements.push_back({std::move(s), 0, true, {kAlreadyImported}, {}});
    BankImportResult result = bank_import_answer_of(std::move(statements));
    result.warnings = {kAlreadyImported};
    return result;
  }
  const std::string format = upper_format(a.source_format);
  bank::ParsedStatements parsed = parse_statement_file(format, bytes);
  // The statements hold what they need of the file from here on.
  std::vector<std::uint8_t>().swap(decoded);
  if (parsed.notification) throw AppError::validation(kNotification);
  // A file read in the wrong format yields no statement; storing it would make its hash
  // answer "already imported" when the user then picks the right format. A statement
  // without lines but with its account, reference or balances is a day without movements.
  const auto is_statement = [&](const bank::ParsedStatement& s) {
    if (!s.transactions.empty()) return true;
    if (format == "CSV") return false;
    return s.account_iban || !s.statement_ref.empty() || !s.opening_balance.is_zero() ||
           !s.closing_balance.is_zero();
  };
  if (std::none_of(parsed.statements.begin(), parsed.statements.end(), is_statement)) {
    const auto& warnings = parsed.statements.front().warnings;
    std::string message = fmt::format(kBankImportNoLines, format);
    for (std::size_t i = 0; i < warnings.size() && i < 3; ++i) {
      message += (i == 0 ? " " : "; ") + warnings[i];
    }
    throw AppError::validation(message);
  }
  const auto accounts = statement_accounts(state, a, parsed);
  std::vector<db::NewBankStatement> in(parsed.statements.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    auto& s = parsed.statements[i];
    auto& row = in[i];
    row.company_id = a.company_id;
    row.bank_account_id = accounts[i];
    row.source_format = format;
    row.statement_ref = s.statement_ref;
    row.opening_balance = s.opening_balance.to_string();
    row.closing_balance = s.closing_balance.to_string();
    row.statement_date = s.statement_date;
    row.currency = s.currency.empty() ? "RON" : s.currency;
    row.content_hash = i == 0 ? hash : fmt::format("{}-{}", hash, i);
    row.fingerprint = statement_fingerprint(accounts[i], s);
    row.lines.reserve(s.transactions.size());
    for (const auto& t : s.transactions) row.lines.push_back(stored_line(t));
  }
  auto stored = db::store_bank_statements(state.pool(), std::move(in));
  std::vector<ImportedStatement> statements;
  statements.reserve(stored.size());
  for (std::size_t i = 0; i < stored.size(); ++i) {
    ImportedStatement one;
    one.statement = std::move(stored[i].statement);
    one.imported_txns = stored[i].imported;
    one.duplicate = stored[i].duplicate;
    one.replaced = stored[i].replaced.has_value();
    if (one.duplicate) {
      one.warnings = {stored[i].matched_lines > 0
                          ? fmt::format(kSameStatementMatched, one.statement.statement_ref)
                          : kSameStatement};
    } else {
      one.warnings = std::move(parsed.statements[i].warnings);
      if (parsed.statements[i].transactions.empty()) one.warnings.push_back(kNoMovements);
      // The parser's balance check stays last: the screen names it as the import's warning.
      if (auto opening = opening_warning(state, one.statement)) {
        one.warnings.insert(one.warnings.begin(), *opening);
      }
      if (one.replaced) {
        one.warnings.insert(one.warnings.begin(),
                            fmt::format(kReplacedStatement, one.statement.statement_ref));
      }
      one.integrity_ok = parsed.statements[i].integrity_ok;
    }
    statements.push_back(std::move(one));
  }
  // Freeing a large file's read lines took a tenth of its import; the caller need not wait.
  util::after_answer([read = std::make_shared<bank::ParsedStatements>(std::move(parsed))] {});
  return bank_import_answer_of(std::move(statements));
}

// An account a statement file names, and whether the company holds it: the import refuses
// a statement of an account it does not hold, and the screen offers to add it.
struct StatementAccount {
  std::string iban;
  std::string currency;
  bool known = false;
};
TOVANEL_JSON_RECORD(StatementAccount, iban, currency, known)

std::vector<StatementAccount> read_statement_accounts(const AppState& state, const ImportArgs& a) {
  std::vector<std::uint8_t> decoded;
  const std::string_view bytes = file_of(a, decoded);
  db::require_company(state.pool(), a.company_id);
  const auto parsed = parse_statement_file(upper_format(a.source_format), bytes);
  const auto own = db::list_bank_accounts(state.pool(), a.company_id);
  std::vector<StatementAccount> out;
  for (const auto& s : parsed.statements) {
    if (!s.account_iban) continue;
    const bool seen = std::any_of(out.begin(), out.end(), [&](const StatementAccount& o) {
      return o.iban == *s.account_iban;
    });
    if (seen) continue;
    const bool known = std::any_of(own.begin(), own.end(), [&](const db::BankAccount& account) {
      return bank::normalize_account(account.iban) == *s.account_iban;
    });
    out.push_back({*s.account_iban, s.currency.empty() ? "RON" : s.currency, known});
  }
  return out;
}

std::vector<db::BankStatement> list_bank_statements(const AppState& state,
                                                    const BankImportCompanyArgs& a) {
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

void delete_bank_statement(const AppState& state, const StatementArgs& a) {
  db::delete_bank_statement(state.pool(), a.company_id, a.statement_id);
}

}  // namespace

void register_bank_import_commands(CommandRegistry& registry) {
  registry.add("import_bank_statement", import_bank_statement);
  registry.add("read_statement_accounts", read_statement_accounts);
  registry.add("list_bank_statements", list_bank_statements);
  registry.add("list_bank_transactions", list_bank_transactions);
  registry.add("match_bank_txn", match_bank_txn);
  registry.add("unmatch_bank_txn", unmatch_bank_txn);
  registry.add("ignore_bank_txn", ignore_bank_txn);
  registry.add("delete_bank_statement", delete_bank_statement);
}

}  // namespace tovanel
