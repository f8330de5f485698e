#include "db/gl/manual_notes.hpp"

#include <algorithm>
#include <tuple>
#include <unordered_map>

#include "db/gl/reports.hpp"
#include "util/decimal.hpp"

namespace tovanel::db::gl {
namespace {

using util::Decimal;

// The notes newest first, each with its lines in order (a note without lines still shows),
// in one read: each note is complete once the next one starts. The read follows the notes'
// date index backwards, ordered by all its columns and row id so the planner knows each
// entry is one note (the source type is tested as a plain value, `+`, since a test the
// planner could match to the index hides that order from it); each day's notes are then put
// by source id in memory instead of through a sort per day.
constexpr const char* kManualNotesWithLines =
    "SELECT j.id, j.source_id, j.journal_id, j.transaction_date, IFNULL(j.description, ''), "
    "e.account_code, e.debit, e.credit FROM gl_journal j "
    "LEFT JOIN gl_entry e ON e.journal_pk = j.id "
    "WHERE j.company_id = ?1 AND +j.source_type = 'MANUAL' AND j.transaction_date BETWEEN ?2 AND "
    "?3 ORDER BY j.transaction_date DESC, j.id DESC, j.transaction_id DESC, j.journal_id DESC, "
    "j.source_type DESC, j.source_id DESC, j.description DESC, j.rowid DESC, e.record_id";

// A stored amount that is no number counts as zero in the totals.
Decimal amount(const std::string& text) {
  return Decimal::parse_with_exponent(text).value_or(Decimal());
}

}  // namespace

std::vector<ManualJournal> list_manual_journals(Pool& pool, std::string_view company_id,
                                                std::string_view from, std::string_view to) {
  auto conn = pool.acquire();
  // The chart's names, read once instead of looked up for every line.
  const auto chart = account_names(*conn, company_id);
  std::vector<ManualJournal> notes;
  std::vector<std::string> ids;  // of the day's notes, beside them from `day_first` on
  std::size_t day_first = 0;
  // A day's notes show by source id, then note.
  auto close_day = [&] {
    std::vector<std::size_t> order(ids.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    auto shown_before = [&](std::size_t a, std::size_t b) {
      return std::tie(notes[day_first + a].source_id, ids[a]) <
             std::tie(notes[day_first + b].source_id, ids[b]);
    };
    if (!std::is_sorted(order.begin(), order.end(), shown_before)) {
      std::sort(order.begin(), order.end(), shown_before);
      std::vector<ManualJournal> day;
      day.reserve(order.size());
      for (std::size_t i : order) day.push_back(std::move(notes[day_first + i]));
      std::move(day.begin(), day.end(), notes.begin() + static_cast<long>(day_first));
    }
    ids.clear();
    day_first = notes.size();
  };
  Decimal debit, credit;
  auto close_note = [&] {
    if (notes.empty()) return;
    notes.back().total_debit = debit.to_string();
    notes.back().total_credit = credit.to_string();
    debit = credit = Decimal();
  };
  auto st = conn->prepare(kManualNotesWithLines);
  st.bind(1, company_id).bind(2, from).bind(3, to);
  while (st.step()) {
    const std::string_view id = st.optional_text_view(0).value_or("");
    if (ids.empty() || ids.back() != id) {
      close_note();
      if (!ids.empty() && notes[day_first].date != st.optional_text_view(3).value_or(""))
        close_day();
      ids.emplace_back(id);
      notes.push_back({st.text(1), st.text(2), st.text(3), st.text(4), {}, {}, {}});
    }
    if (st.is_null(5)) continue;
    std::string code = st.text(5);
    auto name = chart.find(code);
    notes.back().lines.push_back(
        {std::move(code),
         name == chart.end() ? std::nullopt : std::optional<std::string>(name->second), st.text(6),
         st.text(7)});
    debit += amount(notes.back().lines.back().debit);
    credit += amount(notes.back().lines.back().credit);
  }
  close_note();
  close_day();
  return notes;
}

}  // namespace tovanel::db::gl
