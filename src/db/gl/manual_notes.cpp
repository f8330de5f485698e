#include "db/gl/manual_notes.hpp"

#include "util/decimal.hpp"

namespace tovanel::db::gl {
namespace {

using util::Decimal;

// The notes newest first, each with its lines in order (a note without lines still shows),
// in one read: each note is complete once the next one starts.
constexpr const char* kManualNotesWithLines =
    "SELECT j.id, j.source_id, j.journal_id, j.transaction_date, IFNULL(j.description, ''), "
    "e.account_code, c.account_name, e.debit, e.credit FROM gl_journal j "
    "LEFT JOIN gl_entry e ON e.journal_pk = j.id "
    "LEFT JOIN chart_of_accounts c ON c.company_id = j.company_id AND c.account_code = "
    "e.account_code "
    "WHERE j.company_id = ?1 AND j.source_type = 'MANUAL' AND j.transaction_date BETWEEN ?2 AND "
    "?3 ORDER BY j.transaction_date DESC, j.source_id ASC, j.id, e.record_id";

// A stored amount that is no number counts as zero in the totals.
Decimal amount(const std::string& text) {
  return Decimal::parse_with_exponent(text).value_or(Decimal());
}

}  // namespace

std::vector<ManualJournal> list_manual_journals(Pool& pool, std::string_view company_id,
                                                std::string_view from, std::string_view to) {
  auto conn = pool.acquire();
  std::vector<ManualJournal> notes;
  std::string current;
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
    if (notes.empty() || st.text(0) != current) {
      close_note();
      current = st.text(0);
      notes.push_back({st.text(1), st.text(2), st.text(3), st.text(4), {}, {}, {}});
    }
    if (st.is_null(5)) continue;
    notes.back().lines.push_back({st.text(5), st.optional_text(6), st.text(7), st.text(8)});
    debit += amount(st.text(7));
    credit += amount(st.text(8));
  }
  close_note();
  return notes;
}

}  // namespace tovanel::db::gl
