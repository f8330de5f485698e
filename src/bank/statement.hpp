#pragma once
// What the statement readers share: the parsed records every reader returns, the text
// decoding of a statement file, the line and file hashes, and the balance check.
//
//   bank::ParsedStatement s = bank::parse_mt940(bytes);   // never throws on file content
//   if (s.integrity_ok == false) { /* the last warning says why */ }
//
// Readers never fail on what a file holds: what they cannot read becomes a warning in
// the statement or a left-out line. Amounts keep the scale the file wrote (150,00 stays
// 150.00, 150 stays 150), and so do their hashes.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/decimal.hpp"

namespace tovanel::bank {

struct ParsedTransaction {
  std::string booking_date;  // YYYY-MM-DD
  std::optional<std::string> value_date;
  util::Decimal amount;  // positive money in, negative money out
  std::string currency;  // may be empty: the import falls back
  std::optional<std::string> counterparty_name;
  std::optional<std::string> counterparty_iban;
  std::optional<std::string> counterparty_cui;
  std::optional<std::string> reference;
  std::string txn_hash;
};

struct ParsedStatement {
  std::string statement_ref;
  std::string statement_date;  // YYYY-MM-DD or empty
  std::string currency = "RON";
  std::vector<ParsedTransaction> transactions;
  std::vector<std::string> warnings;
  util::Decimal opening_balance;
  util::Decimal closing_balance;
  std::optional<bool> integrity_ok;  // absent when no check was made
  // The statement's own account as the file names it (MT940 :25:, CAMT Stmt/Acct), upper
  // case without blanks.
  std::optional<std::string> account_iban;
};

// Every statement of one file, in file order; never empty. A camt.054 notification is
// recognised and not read as a statement.
struct ParsedStatements {
  std::vector<ParsedStatement> statements;
  bool notification = false;
};

// The file's text as UTF-8: a leading UTF-8 mark dropped; valid UTF-8 as it is; otherwise
// by its byte-order mark (UTF-8, UTF-16LE, UTF-16BE) or, without one, as Windows-1250.
// Malformed sequences become U+FFFD; never fails.
std::string decode_statement_text(std::string_view bytes);

// The same text, viewing the bytes themselves when they are UTF-8 already (the usual case:
// a copy of a large file would cost its size again).
class StatementText {
 public:
  explicit StatementText(std::string_view bytes);
  StatementText(const StatementText&) = delete;
  StatementText& operator=(const StatementText&) = delete;
  std::string_view view() const { return view_; }

 private:
  std::string decoded_;
  std::string_view view_;
};

// SipHash-1-3 with a zero key, as 16 lower-case hexadecimal digits.
std::string siphash13_hex(std::string_view bytes);

// The hash of one statement line: date, 0xFF, amount text, 0xFF, reference, 0xFF.
std::string compute_txn_hash(std::string_view booking_date, const util::Decimal& amount,
                             const std::optional<std::string>& reference);

// The hash of a file: its length as 8 little-endian bytes, then the bytes as received.
std::string content_hash(std::string_view bytes);

// The sum of the lines' amounts; nullopt when it leaves the decimal range.
std::optional<util::Decimal> sum_amounts(const std::vector<ParsedTransaction>& lines);

// Absent when both balances are zero; else whether opening + sum - closing is within 0.01.
// A sum beyond the decimal range fails the check.
std::optional<bool> check_statement_integrity(const util::Decimal& opening,
                                              const util::Decimal& closing,
                                              const std::vector<ParsedTransaction>& lines);

// A real calendar date written YYYY-MM-DD with a year from 1900 to 2999.
bool is_statement_date(std::string_view text);

// An account identifier as banks write it, upper case without blanks; for a text naming a
// Romanian IBAN (after a bank code and "/", or before a currency) only those 24 characters.
std::string normalize_account(std::string_view text);

// ", diferență 5,00": by how much opening + lines miss the closing balance; empty when the
// sum overflows.
std::string integrity_difference_text(const util::Decimal& opening, const util::Decimal& closing,
                                      const std::vector<ParsedTransaction>& lines);

// Adds the standard balance-check warning, naming the difference, when the check fails;
// sets integrity_ok.
void apply_integrity_check(ParsedStatement& statement);

// The warning for a statement whose opening and closing balances are in other currencies.
std::string currency_mismatch_warning(std::string_view opening, std::string_view closing);

// An amount as the warnings show it: points between thousands, a decimal comma, at least
// two decimals and every one the value carries ("1.000,00", "-30,005").
std::string ro_amount(const util::Decimal& amount);

// Whether the text is an IBAN with the right check digits (ISO 13616, mod 97); blanks are
// ignored and letters read in either case.
bool is_valid_iban(std::string_view text);

// The text cut at line feeds, one carriage return before each dropped, lines that are
// empty after trimming left out; the kept lines stay untrimmed.
std::vector<std::string> statement_lines(std::string_view text);

// The largest statement file taken in: 20 MiB.
inline constexpr std::size_t kMaxStatementBytes = 20 * 1024 * 1024;

// Throws AppError (Validation) for a file above kMaxStatementBytes.
void check_statement_size(std::size_t size);

// The readers. Each takes the file's bytes; the single-statement forms answer the file's
// first statement.
ParsedStatements parse_mt940_statements(std::string_view bytes);
ParsedStatements parse_camt053_statements(std::string_view bytes);
ParsedStatement parse_mt940(std::string_view bytes);
ParsedStatement parse_camt053(std::string_view bytes);
ParsedStatement parse_bank_csv(std::string_view bytes);

// The limits on a ZIP of statements: entries looked at, and bytes inflated per entry (the
// statement limit) and in all.
inline constexpr std::size_t kMaxArchiveEntries = 1000;
inline constexpr std::size_t kMaxArchiveBytes = 4 * kMaxStatementBytes;

// True for bytes that open like a ZIP archive.
bool is_zip_archive(std::string_view bytes);

// The CAMT.053 statements of every ".xml" entry of a ZIP, entry by entry in the archive's
// order, within the limits above; an entry that cannot be read or is over a limit becomes
// a warning. Validation error when the bytes are no readable archive.
ParsedStatements parse_camt053_archive(std::string_view bytes);

}  // namespace tovanel::bank
