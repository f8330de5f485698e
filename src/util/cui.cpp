#include "util/cui.hpp"

#include <array>

#include <fmt/format.h>

#include "error/app_error.hpp"
#include "util/text.hpp"

namespace tovanel::util {
namespace {

constexpr std::string_view kFormatMessage =
    "CUI invalid: '{}'. Format așteptat: 2-10 cifre, cu sau fără prefix RO.";
constexpr std::string_view kCheckDigitMessage = "CUI invalid (cifra de control nu corespunde).";

constexpr std::array<int, 9> kWeights = {7, 5, 3, 2, 1, 7, 5, 3, 2};

}  // namespace

std::string normalize_cui(std::string_view cui) {
  std::string key = to_upper(trim(cui));
  if (key.size() >= 2 && key.compare(0, 2, "RO") == 0) key = trim(std::string_view(key).substr(2));
  return key;
}

bool is_romanian_cui_form(std::string_view key) {
  if (key.size() < 2 || key.size() > 10) return false;
  for (char c : key) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

void validate_company_cui(std::string_view cui) {
  const std::string key = normalize_cui(cui);
  if (!is_romanian_cui_form(key)) {
    throw AppError::validation(fmt::format(fmt::runtime(kFormatMessage), cui));
  }
  const std::size_t body = key.size() - 1;
  const std::size_t first_weight = kWeights.size() - body;
  int sum = 0;
  for (std::size_t i = 0; i < body; ++i) sum += (key[i] - '0') * kWeights[first_weight + i];
  int control = sum * 10 % 11;
  if (control == 10) control = 0;
  if (control != key[body] - '0') throw AppError::validation(std::string(kCheckDigitMessage));
}

}  // namespace tovanel::util
