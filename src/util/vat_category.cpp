#include "util/vat_category.hpp"

#include <array>

#include <fmt/format.h>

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

}  // namespace tovanel::util
