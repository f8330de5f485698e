#pragma once
// Notes and lines written straight into the ledger tables, lines after their note, reach
// the day totals and the register's search rows only when counted, as posting counts its
// own.

#include <string>
#include <string_view>
#include <vector>

#include "db/gl/posting.hpp"
#include "db/sqlite.hpp"

namespace tovanel::testing {

// Counts the day totals (and the partners' month totals) and writes the search rows again
// from every stored note and line, in a transaction of its own.
inline void recount_day_totals(db::Connection& conn) {
  db::Transaction tx(conn);
  std::vector<std::string> ids;
  {
    auto st = conn.prepare("SELECT id FROM gl_journal");
    while (st.step()) ids.push_back(st.text(0));
  }
  const std::vector<std::string_view> views(ids.begin(), ids.end());
  conn.exec(
      "DELETE FROM gl_day_totals; DELETE FROM gl_partner_month_totals; "
      "DELETE FROM gl_note_search;");
  db::count_gl_day_totals(conn, views);
  db::write_gl_note_search(conn, views);
  tx.commit();
}

}  // namespace tovanel::testing
