#pragma once
// The overview's slow figures (the two ageings and the VAT position) read ahead at start, for
// the companies the users last worked in: they are kept when the overview asks for them, so
// the first overview after a start shows as quickly as the next.

#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "state/app_state.hpp"

namespace tovanel {

// The companies read ahead: those the active users last worked in, or the only one.
std::vector<std::string> overview_ahead_companies(db::Pool& pool);

// Reads their figures of the month of `today` (YYYY-MM-DD) as the overview asks for them: the
// ageings at the month's end, the VAT position of the company's VAT period holding the month.
// A company whose figures fail is logged and left to the overview.
void read_overview_ahead(const AppState& state, std::string_view today, std::stop_token stop);

}  // namespace tovanel
