#pragma once
// Romanian fiscal codes (CUI/CIF): the comparison key used on both sides of every code
// comparison, and the one check of a code's form and check digit. Pure; produces no message,
// each caller words its own.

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

// What a typed Romanian code is worth: after trimming, one "RO" in any letter case and the
// blanks after it dropped, 2 to 10 ASCII digits whose last is the mod-11 check digit of the
// others weighted by 7 5 3 2 1 7 5 3 2 (aligned to the right). A code never begins with 0:
// codes are numbered from 1, the declarations' forms refuse a leading 0, and "019" would be
// a second key for the company "19". Empty text is BadForm.
enum class CuiCheck { Valid, BadForm, BadCheckDigit };
CuiCheck check_cui(std::string_view text);

// True for a code a declaration may carry: empty after trimming (no code given), or Valid.
bool validate_cui(std::string_view text);

// The fiscal code as the declarations' forms want it: digits only for a Romanian code,
// whatever was typed ("RO 14186770", " ro14186770 " and "14186770" all give 14186770).
// A code that is not Romanian in form keeps its letters and digits, upper-cased, for the
// validator to judge.
std::string declared_fiscal_code(std::string_view text);

}  // namespace tovanel::util
