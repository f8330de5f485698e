#pragma once
// The check digit of a Romanian fiscal code (CUI/CIF), as every declaration tests the
// codes it is about to declare. Pure; produces no message, each caller words its own.

#include <string_view>

namespace tovanel::domain::declarations {

// True for an acceptable code: empty (after trimming), or 2 to 10 digits not starting
// with 0, optionally after "RO" in any letter case, whose mod-11 check digit holds.
bool validate_cui(std::string_view text);

}  // namespace tovanel::domain::declarations
