#pragma once
// Bank CSV exports: the generic reader (columns found by their header words) and the own
// layouts of three Romanian banks, with the text helpers both share. All pure functions.
//
//   auto lines = bank::statement_lines(bank::decode_statement_text(bytes));
//   auto s = profile ? bank::parse_bank_profile_rows(bytes, *profile) :
//   bank::parse_bank_csv(bytes);
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bank/statement.hpp"

namespace tovanel::bank {

// ';' when the line holds more semicolons than commas (quoted parts included), else ','.
char detect_csv_delimiter(std::string_view line);

// Cells trimmed; a double quote flips quoting and is never copied. At least one cell.
std::vector<std::string> split_csv_line(std::string_view line, char delimiter);

// The joined cells, lower-cased, hold "dat" and a money word.
bool is_header_row(const std::vector<std::string>& cells);

// YYYY-MM-DD from ISO, "5 martie 2024" or numeric forms (5.3.2024, 2024/03/05); no
// range check of the fields.
std::optional<std::string> parse_statement_date(std::string_view text);

// An amount with either decimal separator and thousands grouping (1.234,56 / 1,234.56);
// no-break and thin spaces are removed, ordinary spaces are not.
std::optional<util::Decimal> parse_statement_amount(std::string_view text);

enum class BankProfileKind { Bt24, BcrGeorge, IngHomeBank };

struct BankProfile {
  std::size_t header_index = 0;
  char delimiter = ',';
  BankProfileKind kind = BankProfileKind::Bt24;
};

std::string_view bank_profile_name(BankProfileKind kind);

// True when each keyword occurs within one of the lower-cased cells.
bool contains_all_keywords(const std::vector<std::string>& cells,
                           const std::vector<std::string_view>& keywords);

// 15 to 34 letters and digits (spaces removed) beginning with two letters and two digits.
bool is_iban_like(std::string_view text);

struct CounterpartyIds {
  std::optional<std::string> name;
  std::optional<std::string> iban;
  std::optional<std::string> cui;
};

// The data after the first marker found in `details`; nullopt when none occurs.
std::optional<CounterpartyIds> extract_counterparty_ids(
    std::string_view details, const std::vector<std::string_view>& markers);

// The bank layout of these statement lines, if one is recognised.
std::optional<BankProfile> detect_bank_profile(const std::vector<std::string>& lines);

ParsedStatement parse_bank_profile_rows(std::string_view bytes, const BankProfile& profile);

}  // namespace tovanel::bank
