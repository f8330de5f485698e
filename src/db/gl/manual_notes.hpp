#pragma once
// Manual notes: notes an accountant enters by hand, with no source document of their own.
// They live only in the journal, as source type MANUAL in journal NC, keyed by a source id
// made when the note is created.

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "db/pool/pool.hpp"

namespace tovanel::db {

struct ManualJournalLine {
  std::string account_code;
  std::optional<std::string> account_name;  // none when the chart lacks the code
  std::string debit, credit;                // as stored
};

struct ManualJournal {
  std::string source_id, journal_id, date, description;
  std::vector<ManualJournalLine> lines;
  std::string total_debit, total_credit;
};

// The company's manual notes dated from `from` to `to` (text comparison, both included),
// newest first, each with its lines in order.
std::vector<ManualJournal> list_manual_journals(Pool& pool, std::string_view company_id,
                                                std::string_view from, std::string_view to);

// A note and its lines as they are read, the texts valid only while they are handed over.
struct ManualJournalLineView {
  std::string_view account_code;
  std::optional<std::string_view> account_name;
  std::string_view debit, credit;
};
struct ManualJournalView {
  std::string_view source_id, journal_id, date, description;
  std::span<const ManualJournalLineView> lines;
  std::string_view total_debit, total_credit;
};
// The same notes in the same order, each handed to `note` instead of kept: only a day's
// notes are held at a time.
void list_manual_journals_each(Pool& pool, std::string_view company_id, std::string_view from,
                               std::string_view to,
                               const std::function<void(const ManualJournalView&)>& note);

}  // namespace tovanel::db
