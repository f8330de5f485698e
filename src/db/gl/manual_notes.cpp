#include "db/gl/manual_notes.hpp"

#include <map>

#include "util/decimal.hpp"

namespace tovanel::db::gl {
namespace {

using util::Decimal;

constexpr const char* kNotes =
    "SELECT id, source_id, journal_id, transaction_date, IFNULL(description, '') FROM gl_journal "
    "WHERE company_id = ?1 AND source_type = 'MANUAL' AND transaction_date BETWEEN ?2 AND ?3 "
    "ORDER BY transaction_date DESC, source_id ASC";
// Every line of those notes in one read, with the account's name from the company's chart.
constexpr const char* kManualNotesLines =
    "SELECT e.journal_pk, e.account_code, c.account_name, e.debit, e.credit FROM gl_entry e "
    "JOIN gl_journal j ON j.id = e.journal_pk "
    "LEFT JOIN chart_of_accounts c ON c.company_id = j.company_id AND c.account_code = "
    "e.account_code "
    "WHERE j.company_id = ?1 AND j.source_type = 'MANUAL' AND j.transaction_date BETWEEN ?2 AND "
    "?3 ORDER BY e.journal_pk, e.record_id";

// A stored amount that is no number counts as zero in the totals.
Decimal amount(const std::string& text) {
  return Decimal::parse_with_exponent(text).value_or(Decimal());
}

}  // namespace

std::vector<ManualJournal> list_manual_journals(Pool& pool, std::string_view company_id,
                                                std::string_view from, std::string_view to) {
  auto conn = pool.acquire();
  std::vector<ManualJournal> notes;
  std::map<std::string, std::size_t> by_pk;
  {
    auto st = conn->prepare(kNotes);
    st.bind(1, company_id).bind(2, from).bind(3, to);
    while (st.step()) {
      by_pk[st.text(0)] = notes.size();
      notes.push_back({st.text(1), st.text(2), st.text(3), st.text(4), {}, {}, {}});
    }
  }
  std::vector<Decimal> debit(notes.size()), credit(notes.size());
  {
    auto st = conn->prepare(kManualNotesLines);
    st.bind(1, company_id).bind(2, from).bind(3, to);
    while (st.step()) {
      const std::size_t i = by_pk.at(st.text(0));
      notes[i].lines.push_back({st.text(1), st.optional_text(2), st.text(3), st.text(4)});
      debit[i] += amount(st.text(3));
      credit[i] += amount(st.text(4));
    }
  }
  for (std::size_t i = 0; i < notes.size(); ++i) {
    notes[i].total_debit = debit[i].to_string();
    notes[i].total_credit = credit[i].to_string();
  }
  return notes;
}

}  // namespace tovanel::db::gl
