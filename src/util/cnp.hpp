#pragma once
// Romanian personal numeric code (CNP) check.

#include <string_view>

namespace tovanel::util {

// True when `text`, after trimming surrounding white space, is 13 ASCII digits whose last
// digit is the control digit of the first twelve. Only the control digit is checked, not
// the birth date, county or serial. Callers word their own refusal.
bool validate_cnp(std::string_view text);

}  // namespace tovanel::util
