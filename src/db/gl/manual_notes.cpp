#include "db/gl/manual_notes.hpp"

#include <algorithm>
#include <unordered_map>

#include "db/gl/amounts.hpp"
#include "db/gl/reports.hpp"
#include "util/day_texts.hpp"
#include "util/decimal.hpp"

namespace tovanel::db {

using util::DayText;
using util::DayTexts;
using util::order_by_texts;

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
Decimal manual_amount(std::string_view text) {
  if (const auto units = plain_bani(text)) return Decimal::from_scaled(*units, 2);
  return Decimal::parse_with_exponent(text).value_or(Decimal());
}

}  // namespace

void list_manual_journals_each(Pool& pool, std::string_view company_id, std::string_view from,
                               std::string_view to,
                               const std::function<void(const ManualJournalView&)>& note) {
  auto conn = pool.acquire();
  // The chart's names, read once instead of looked up for every line.
  const auto chart = account_names(*conn, company_id);
  struct Line {
    DayText account, debit, credit;
    const std::string* name = nullptr;
  };
  struct Note {
    DayText id, source_id, journal_id, description;
    std::size_t first = 0, end = 0;
    Decimal debit, credit;
  };
  DayTexts texts;
  std::vector<Line> lines;
  std::vector<Note> notes;  // of the day being read
  std::string date;
  std::string code;
  std::vector<ManualJournalLineView> shown;
  // A day's notes show by source id, then note.
  auto close_day = [&] {
    order_by_texts(notes, texts, &Note::source_id, &Note::id);
    for (const Note& n : notes) {
      shown.clear();
      for (std::size_t i = n.first; i < n.end; ++i) {
        const Line& l = lines[i];
        shown.push_back({texts.view(l.account),
                         l.name ? std::optional<std::string_view>(*l.name) : std::nullopt,
                         texts.view(l.debit), texts.view(l.credit)});
      }
      const std::string debit = n.debit.to_string(), credit = n.credit.to_string();
      note({texts.view(n.source_id), texts.view(n.journal_id), date, texts.view(n.description),
            shown, debit, credit});
    }
    notes.clear();
    lines.clear();
    texts.clear();
  };
  auto st = conn->prepare(kManualNotesWithLines);
  st.bind(1, company_id).bind(2, from).bind(3, to);
  while (st.step()) {
    const std::string_view id = st.optional_text_view(0).value_or("");
    if (notes.empty() || texts.view(notes.back().id) != id) {
      const std::string_view on = st.optional_text_view(3).value_or("");
      if (!notes.empty() && date != on) close_day();
      if (notes.empty()) date = on;
      const DayText key = texts.add(id);
      const DayText source = texts.add(st.optional_text_view(1).value_or(""));
      const DayText journal = texts.add(st.optional_text_view(2).value_or(""));
      const DayText description = texts.add(st.optional_text_view(4).value_or(""));
      notes.push_back({key, source, journal, description, lines.size(), lines.size(), {}, {}});
    }
    if (st.is_null(5)) continue;
    Line& l = lines.emplace_back();
    code = st.optional_text_view(5).value_or("");
    l.account = texts.add(code);
    auto name = chart.find(code);
    if (name != chart.end()) l.name = &name->second;
    const std::string_view debit = st.optional_text_view(6).value_or("");
    const std::string_view credit = st.optional_text_view(7).value_or("");
    l.debit = texts.add(debit);
    l.credit = texts.add(credit);
    Note& n = notes.back();
    n.debit += manual_amount(debit);
    n.credit += manual_amount(credit);
    n.end = lines.size();
  }
  if (!notes.empty()) close_day();
}

std::vector<ManualJournal> list_manual_journals(Pool& pool, std::string_view company_id,
                                                std::string_view from, std::string_view to) {
  std::vector<ManualJournal> notes;
  list_manual_journals_each(pool, company_id, from, to, [&](const ManualJournalView& n) {
    ManualJournal out{std::string(n.source_id),
                      std::string(n.journal_id),
                      std::string(n.date),
                      std::string(n.description),
                      {},
                      std::string(n.total_debit),
                      std::string(n.total_credit)};
    out.lines.reserve(n.lines.size());
    for (const auto& l : n.lines)
      out.lines.push_back(
          {std::string(l.account_code),
           l.account_name ? std::optional<std::string>(*l.account_name) : std::nullopt,
           std::string(l.debit), std::string(l.credit)});
    notes.push_back(std::move(out));
  });
  return notes;
}

}  // namespace tovanel::db
