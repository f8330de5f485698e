#pragma once
// A note written straight into the tables, amounts exactly as given ("10.005", or a note
// that does not balance): what a damaged or foreign file may hold, which post_gl_note
// would never write.

#include <sstream>
#include <string>
#include <vector>

#include "support/migrated_db.hpp"

namespace tovanel::testing {

// `lines` are "account debit credit"; the note is of source type `type`, id `id`.
inline void raw_note(MigratedDb& db, const std::string& id, const std::string& date,
                     const std::vector<std::string>& lines, const std::string& type = "MANUAL",
                     const std::string& company = "c1") {
  db.exec(
      "INSERT INTO gl_journal (id, company_id, journal_id, journal_type, transaction_id, "
      "transaction_date, source_type, source_id) VALUES ('j-" +
      id + "', '" + company + "', 'NC', '" + type + "', '" + id + "', '" + date + "', '" + type +
      "', '" + id + "')");
  int n = 0;
  for (const auto& l : lines) {
    std::istringstream s(l);
    std::string account, debit, credit;
    s >> account >> debit >> credit;
    ++n;
    db.exec(
        "INSERT INTO gl_entry (id, journal_pk, record_id, account_code, debit, credit) "
        "VALUES ('e-" +
        id + "-" + std::to_string(n) + "', 'j-" + id + "', " + std::to_string(n) + ", '" + account +
        "', '" + debit + "', '" + credit + "')");
  }
  db.recount_day_totals();
}

}  // namespace tovanel::testing
