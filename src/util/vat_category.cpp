#include "util/vat_category.hpp"

#include <array>

#include <fmt/format.h>

#include "util/text.hpp"

namespace tovanel::util {
namespace {

constexpr std::array<std::string_view, 7> kCategories = {"S", "Z", "E", "AE", "K", "G", "O"};
constexpr std::array<std::string_view, 7> kCategoryNames = {
    "Standard",      "Cotă zero",          "Scutit", "Taxare inversă", "Intracomunitar scutit",
    "Export scutit", "În afara sferei TVA"};

}  // namespace

bool is_vat_category(std::string_view category) {
  for (auto c : kCategories) {
    if (c == category) return true;
  }
  return false;
}

std::string vat_category_name(std::string_view category) {
  for (std::size_t i = 0; i < kCategories.size(); ++i) {
    if (kCategories[i] == category) return std::string(kCategoryNames[i]);
  }
  return std::string(category);
}

std::optional<std::string> vat_category_rate_error(std::string_view category, const Decimal& rate) {
  if (!is_vat_category(category)) {
    return fmt::format("Categorie TVA necunoscută: '{}'. Valori permise: S, Z, E, AE, K, G, O.",
                       category);
  }
  if (category == "S") {
    if (rate > Decimal()) return std::nullopt;
    return std::string(
        "Categoria TVA S (standard) cere o cotă mai mare de 0%. Pentru 0% alegeți categoria "
        "potrivită (Z, E, AE, K, G sau O).");
  }
  if (rate.is_zero()) return std::nullopt;
  return fmt::format("Categoria TVA {} se aplică numai cu cota 0%, nu cu {}%.", category,
                     rate.to_string());
}

bool is_art331_code(std::string_view code) {
  static constexpr std::array<std::string_view, 21> kCodes = {
      "22",   "23",   "24",   "25",     "26",     "27",     "28",
      "29",   "30",   "31",   "1001",   "1002",   "1003",   "1004",
      "1005", "1201", "1205", "120400", "120600", "121291", "10086000"};
  for (auto c : kCodes)
    if (c == code) return true;
  return false;
}

std::optional<std::string> foreign_vat_state(std::string_view supplier_vat_id,
                                             std::string_view category) {
  const std::string id = ascii_upper(trim(supplier_vat_id));
  const auto letter = [](char c) { return c >= 'A' && c <= 'Z'; };
  if (id.size() < 3 || !letter(id[0]) || !letter(id[1]) || id.starts_with("RO"))
    return std::nullopt;
  // A VAT id has digits after its prefix; a word such as a missing code's placeholder has none.
  if (id.find_first_of("0123456789", 2) == std::string::npos) return std::nullopt;
  const std::string c = ascii_upper(trim(category));
  for (std::string_view untaxed : {"AE", "K", "G", "E", "O", "Z"})
    if (c == untaxed) return std::nullopt;
  return id.substr(0, 2);
}

}  // namespace tovanel::util
