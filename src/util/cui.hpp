#pragma once
// Romanian fiscal codes (CUI/CIF): the comparison key used on both sides of every code
// comparison. The check-digit test itself is db::validate_company_cui.

#include <string>
#include <string_view>

namespace tovanel::util {

// The comparison key of a fiscal code: trimmed (Unicode white space), upper-cased, one
// leading "RO" dropped, trimmed again. "  ro 123 " and "RO123" give "123"; a foreign
// number such as "DE123" keeps every character.
std::string normalize_cui(std::string_view cui);

// True when `key` (a normalize_cui result) is 2 to 10 ASCII digits, the form whose check
// digit is tested for a Romanian legal person.
bool is_romanian_cui_form(std::string_view key);

// The fiscal code as the declarations' forms want it: digits only for a Romanian code,
// whatever was typed ("RO 14186770", " ro14186770 " and "14186770" all give 14186770).
// A code that is not Romanian in form keeps its letters and digits, upper-cased, for the
// validator to judge.
std::string declared_fiscal_code(std::string_view text);

}  // namespace tovanel::util
