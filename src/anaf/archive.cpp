#include "anaf/archive.hpp"

#include <utf8proc.h>

#include "util/cui.hpp"
#include "util/text.hpp"

namespace tovanel::anaf {
namespace {

constexpr std::size_t kMaxComponentChars = 64;

bool anaf_archive_is_letter_or_digit(char32_t value) {
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(value))) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_ND:
    case UTF8PROC_CATEGORY_NL:
    case UTF8PROC_CATEGORY_NO:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string sanitize_path_component(std::string_view text) {
  std::string out;
  std::size_t kept = 0;
  while (!text.empty() && kept < kMaxComponentChars) {
    const auto cp = util::decode_code_point(text);
    if (!cp) {
      text.remove_prefix(1);
      continue;
    }
    const char32_t c = cp->value;
    if (c == '-' || c == '_' || c == '.' || anaf_archive_is_letter_or_digit(c)) {
      out.append(text.substr(0, cp->size));
      ++kept;
    }
    text.remove_prefix(cp->size);
  }
  return out;
}

std::filesystem::path sent_invoice_folder(const std::filesystem::path& root, std::string_view cui,
                                          std::string_view issue_date,
                                          std::string_view full_number) {
  const std::string year = util::count_code_points(issue_date) < 4
                               ? std::string("0000")
                               : util::truncate_code_points(issue_date, 4);
  return root / "sent" / sanitize_path_component(cui) / sanitize_path_component(year) /
         sanitize_path_component(full_number);
}

bool lies_inside(const std::filesystem::path& path, const std::filesystem::path& root) {
  const std::filesystem::path p = path.lexically_normal();
  const std::filesystem::path r = root.lexically_normal();
  auto pi = p.begin();
  for (auto ri = r.begin(); ri != r.end(); ++ri, ++pi) {
    // A trailing separator of the root is an empty last element.
    if (ri->empty() && std::next(ri) == r.end()) break;
    if (pi == p.end() || *pi != *ri) return false;
  }
  return true;
}

std::string efactura_cif(std::string_view cui) {
  std::string digits;
  for (char c : util::normalize_cui(cui)) {
    if (c >= '0' && c <= '9') digits.push_back(c);
  }
  return digits;
}

}  // namespace tovanel::anaf
