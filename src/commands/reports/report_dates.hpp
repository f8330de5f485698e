#pragma once
// The date rule of the journals, reports and ageing: the trimmed text must be a real
// calendar date YYYY-MM-DD, and the trimmed text is what is queried, so no text such as
// "2025-01" silently drops a month from a text comparison.

#include <string>
#include <string_view>

namespace tovanel {

// Answers the trimmed date, or throws a Validation AppError: `label` then " invalidă: '",
// the text as received, "' — folosiți o dată calendaristică reală (AAAA-LL-ZZ).".
std::string checked_report_date(std::string_view text, std::string_view label);

inline constexpr std::string_view kDateFromLabel = "Data de început";
inline constexpr std::string_view kDateToLabel = "Data de sfârșit";
inline constexpr std::string_view kAsOfLabel = "Data de referință";
inline constexpr std::string_view kSelectCompany = "Selectați o companie activă.";

}  // namespace tovanel
