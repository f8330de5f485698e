#pragma once
// The journal generator: (re)posts, for one company and one date range, the notes the
// ledger derives from documents — issued invoices, advance settlements, received
// invoices, customer and supplier payments — in one write transaction, then the range's
// posted Z reports one by one. Every note replaces its source's earlier note, and a note
// of a source the run no longer selects in the range is deleted, so generating a range
// twice gives the same journal.
//
// Errors: Validation (a locked month in the range, an unreadable amount, rate or date,
// naming the document), Other (an unbalanced note), Database. Before the commit nothing
// of a failed run survives; a failing Z report leaves the committed notes.
//
// Threads: generate_gl_journal may be called on any thread; a process runs one generation at a
// time, the others queued holding no connection, each keeping its turn to its last write. A run
// builds its notes on the caller's thread, and a regeneration with three cores or more on up to
// eight, one a core, each reading on a connection of its own that sees the books as the run
// found them; with a second core a thread of its own writes them. Only the caller's thread and
// that writer use the run's write transaction, one at a time (generator_run.hpp says what the
// threads share).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/pool/pool.hpp"
#include "util/decimal.hpp"

namespace tovanel::db {

struct GlGenerationResult {
  std::uint64_t journals_inserted = 0;
  std::uint64_t entries_inserted = 0;
  std::uint64_t journals_replaced = 0;
  std::uint64_t skipped_received = 0;
  std::vector<std::string> skipped_received_refs;
  // Received invoices in a foreign currency without an exchange rate: kept out of the
  // journal until a rate is given.
  std::vector<std::string> unrated_received_refs;
  // Issued invoices of the range still waiting for the authority's validation, left out.
  std::uint64_t awaiting_validation = 0;
};

GlGenerationResult generate_gl_journal(Pool& pool, std::string_view company_id,
                                       std::string_view from, std::string_view to);

// Whether a run covering the whole month (YYYY-MM) has generated its notes since the last
// write to any table the generator reads: its notes are then what a new run would make.
// Any thread: it reads on a connection of the pool.
bool gl_month_is_current(Pool& pool, std::string_view company_id, std::string_view month);

// The latest month-end revaluation rate of an invoice in a month before `month`, or
// `fallback` when there is none. A failing query or an unreadable stored rate is an
// error naming the invoice. Reads on `conn` alone: the generator calls it on several threads
// at once, each on its own reader.
util::Decimal month_end_fx_rate(Connection& conn, std::string_view company_id,
                                std::string_view invoice_id, std::string_view invoice_kind,
                                std::string_view month, const util::Decimal& fallback);

}  // namespace tovanel::db
