#pragma once
// The payment evidence number (nr_evid) of an obligation row of D100 and D710: 23 digits
// built from the obligation code, the declaration's month and year and the due date, closed
// by a two-digit control.

#include <cstdint>
#include <string>
#include <string_view>

namespace tovanel::domain {

// "10" code(3) "01" month(2) year(2) "25" due month(2) due year(2) "0000" control(2). A
// number that would not have 23 digits (a code above 999, a month above 99) is refused
// with Validation: the authority reads the pieces by position.
std::string build_payment_evidence_number(std::uint32_t month, std::int32_t year,
                                          std::uint32_t code, std::uint32_t due_month,
                                          std::uint32_t due_year);

// The number of one obligation row: its own number zero-padded to 23 digits when not 0,
// else built from the due date DD.MM.YYYY (trimmed); an unreadable due date falls back to
// the month after the declaration month, December rolling into January of the next year.
std::string obligation_evidence_number(std::uint64_t given, std::uint32_t month, std::int32_t year,
                                       std::uint32_t code, std::string_view scadenta);

}  // namespace tovanel::domain
