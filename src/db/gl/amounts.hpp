#pragma once
// Reading the amounts, rates and currencies of the documents the ledger posts. A text
// that is no number is refused with the document named, never posted as 0.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/sqlite.hpp"
#include "util/decimal.hpp"

namespace tovanel::db {

using util::Decimal;

// Empty or NULL gives 0; any other text must be a number (Validation naming `document`).
Decimal doc_money(const std::string& text, std::string_view document);
// A VAT rate must be present and a number (Validation naming `document`).
Decimal doc_rate(const std::string& text, std::string_view document);

// The stored real exchange rate as the decimal it denotes, when present, finite and > 0.
std::optional<Decimal> usable_rate(const Statement& st, int column);

// Exactly three characters equal to RON, letter case aside.
bool is_lei(std::string_view currency);
// amount × rate rounded half away from zero to 2 places for a foreign currency with a
// rate; the amount itself otherwise.
Decimal lei_value(const Decimal& amount, std::string_view currency,
                  const std::optional<Decimal>& rate);

// A foreign document's VAT groups in lei, in place: each group converted, and the largest
// taking the bani that make them add up to the document's own lei VAT (its VAT total times
// the rate, rounded once), the figure the e-invoice states and the return reads.
void vat_to_lei_as_document(std::vector<Decimal>& vats, std::string_view currency,
                            const std::optional<Decimal>& rate);

// Rate × 100 rounded half to even; 0 when it does not fit.
std::int64_t rate_key(const Decimal& rate);
// Amount × 100 rounded half away from zero; 0 when it does not fit.
std::int64_t bani(const Decimal& amount);

// The amount in bani of plain two-decimal text, as the ledger writes its amounts ("1234.50",
// "-0.05": no leading zero, up to 16 integer digits); nullopt for any other text.
std::optional<std::int64_t> plain_bani(std::string_view text);

// A `gl_sum` the database gave as exact text; NULL (no rows) gives 0.
Decimal sum_column(const Statement& st, int column);

Decimal round2(const Decimal& value);
// Two decimals cut off, "0.00" for zero: the tax texts of the lines.
std::string fixed2(const Decimal& value);

}  // namespace tovanel::db

namespace tovanel::db {
// The date of a document as YYYY-MM-DD: its first ten characters, which must be a real
// calendar date followed by nothing or by a time ("2025-03-31T10:15"); Validation naming
// `document` otherwise.
std::string doc_date(const std::string& text, std::string_view document);
// Whether doc_date takes the text.
bool doc_date_ok(std::string_view text);
}  // namespace tovanel::db
