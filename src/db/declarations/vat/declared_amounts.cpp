#include "db/declarations/vat/declared_amounts.hpp"

#include <fmt/format.h>

#include "db/gl/amounts.hpp"
#include "error/app_error.hpp"

namespace tovanel::db {
namespace {

constexpr std::string_view kDeclaredAmountsNoRate =
    "Documentul {} este în {} și nu are un curs de schimb valid — completați cursul, altfel "
    "sumele nu pot fi declarate în lei.";

}  // namespace

util::Decimal declared_money(const std::string& text, std::string_view document) {
  return doc_money(text, document);
}

util::Decimal declared_lei(const util::Decimal& amount, std::string_view currency,
                           const std::optional<util::Decimal>& rate, std::string_view document) {
  if (is_lei(currency)) return amount;
  if (!rate) throw AppError::validation(fmt::format(kDeclaredAmountsNoRate, document, currency));
  return round2(amount * *rate);
}

std::string issued_label(std::string_view number) { return "factura " + std::string(number); }
std::string received_label(std::string_view number) {
  return "factura primită " + std::string(number);
}

}  // namespace tovanel::db
