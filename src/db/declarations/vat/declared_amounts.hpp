#pragma once
// Reading the amounts a declaration counts. A text that is no number, and a document in a
// foreign currency without a usable exchange rate, are refused naming the document: a
// return must never count them as 0 or as lei.

#include <optional>
#include <string>
#include <string_view>

#include "db/sqlite.hpp"
#include "util/decimal.hpp"

namespace tovanel::db {

// Empty or NULL gives 0; any other text must be a number (Validation naming `document`).
util::Decimal declared_money(const std::string& text, std::string_view document);

// The amount in lei: as it stands for a lei document, × rate rounded to 2 places for a
// foreign one; a foreign one without a rate is refused (Validation naming `document`).
util::Decimal declared_lei(const util::Decimal& amount, std::string_view currency,
                           const std::optional<util::Decimal>& rate, std::string_view document);

// "factura F-12" and "factura primită A 7" as messages name them.
std::string issued_label(std::string_view number);
std::string received_label(std::string_view number);

}  // namespace tovanel::db
