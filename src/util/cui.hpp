#pragma once
// Romanian fiscal codes (CUI/CIF): the comparison key and the check-digit test.

#include <string>
#include <string_view>

namespace tovanel::util {

// The comparison key of a fiscal code: trimmed (Unicode white space), upper-cased, one
// leading "RO" dropped, trimmed again. "  ro 123 " and "RO123" give "123"; a foreign
// number such as "DE123" keeps every character.
std::string normalize_cui(std::string_view cui);

// Checks a Romanian fiscal code: after normalisation 2 to 10 ASCII digits whose last one
// is the check digit (weights 7,5,3,2,1,7,5,3,2 aligned to the right, sum * 10 mod 11,
// 10 counting as 0). Throws AppError Validation with the format message (quoting `cui`
// as given) or the check-digit message.
void validate_company_cui(std::string_view cui);

// True when `key` (a normalize_cui result) is 2 to 10 ASCII digits, the form whose check
// digit can be tested.
bool is_romanian_cui_form(std::string_view key);

}  // namespace tovanel::util
