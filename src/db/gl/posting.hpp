#pragma once
// The double-entry journal: one gl_journal row per note, its gl_entry lines, and the one
// posting procedure every writer follows.
//
// A note is keyed by (company, source type, source id); posting the same key again
// replaces the earlier note inside one transaction, so postings are idempotent. Amounts
// are written as exact two-decimal texts (further digits cut off) and a note must
// balance exactly on those texts. Months are refused while locked, both the new note's
// month and the month of the note it would replace.
//
//   db::post_gl_note(pool, {company, "NC", "MANUAL", "MANUAL", id, "2025-03-31", "Nota"},
//                    {{"6022", Decimal::from_scaled(10000, 2), 0}, {"401", 0, ...}});
//
// Errors: Validation (date not a real YYYY-MM-DD, locked month), Other (unbalanced),
// Database (SQL). On any error the earlier note is left as it was.

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "db/pool/pool.hpp"
#include "util/decimal.hpp"

namespace tovanel::db {

using util::Decimal;

struct GlNote {
  std::string company_id;
  std::string journal_id;
  std::string journal_type;
  std::string source_type;
  std::string source_id;  // also the note number
  std::string transaction_date;
  std::string description;
  std::optional<std::string> partner_cui{};  // copied onto the partner-account lines
  std::optional<std::string> number{};       // the note number when it is not the source id
};

struct GlNoteLine {
  std::string account_code;
  Decimal debit;
  Decimal credit;
};

struct GlJournalRow {
  std::string id;
  std::string company_id;
  std::string journal_id;
  std::string journal_type;
  std::string transaction_id;
  std::string transaction_date;
  std::string source_type;
  std::string source_id;
  std::optional<std::string> description;
  std::optional<std::string> customer_id;
  std::optional<std::string> supplier_id;
};

struct GlLine {
  std::string id;
  std::int64_t record_id = 0;
  std::string account_code;
  Decimal debit;
  Decimal credit;
  std::optional<std::string> partner_cui;
  std::optional<std::string> customer_id;
  std::optional<std::string> supplier_id;
  std::string tax_type = "000";
  std::string tax_code = "000000";
  std::optional<std::string> tax_percentage;
  std::optional<std::string> tax_base;
  std::optional<std::string> tax_amount;
  std::optional<Decimal> amount_fx_foreign;
  std::optional<std::string> currency_code;
  // The rate the lei of a foreign amount were worked out at, where one rate did.
  std::optional<Decimal> exchange_rate;
};

// A built note: header and lines in line-number order.
struct GlBuiltNote {
  GlJournalRow header;
  std::vector<GlLine> lines;
};

// Posts a note in a transaction of its own.
void post_gl_note(Pool& pool, const GlNote& note, const std::vector<GlNoteLine>& lines);
// The same inside the caller's open write transaction on `conn` (for a writer whose own
// change and the note must commit together).
void post_gl_note(Connection& conn, const GlNote& note, const std::vector<GlNoteLine>& lines);

// Deletes the note of a source key; refused (Validation) when that note lies in a locked
// month. Answers whether a note was there. The Connection form runs in the caller's
// transaction.
bool delete_gl_note(Pool& pool, std::string_view company_id, std::string_view source_type,
                    std::string_view source_id);
bool delete_gl_note(Connection& conn, std::string_view company_id, std::string_view source_type,
                    std::string_view source_id);
// The notes of several source keys of one type, each as above, in the caller's transaction
// (a refusal leaves them all once the caller rolls back). Answers how many were there.
std::size_t delete_gl_notes(Connection& conn, std::string_view company_id,
                            std::string_view source_type,
                            const std::vector<std::string>& source_ids);

GlLine make_gl_line(std::int64_t record_id, std::string account_code, Decimal debit,
                    Decimal credit);
// Other error "GL dezechilibrat ..." unless the written debits equal the written credits.
void compute_note_imbalance(const std::vector<GlLine>& lines, std::string_view label);
// Writes a built note (header and lines) after deleting the source's earlier one;
// answers whether an earlier note was replaced. Checks the balance first.
bool replace_gl_note(Connection& conn, const GlBuiltNote& note);

// Adds the lines of the notes `note_ids` (each named once) into the day totals and their
// partner lines into the partners' month totals, once both the notes and their lines are
// written: any writer of lines other than posting must count them this way, whichever it
// wrote first (posting sums its own as it writes them).
void count_gl_day_totals(Connection& conn, std::span<const std::string_view> note_ids);

// Writes the journal register's search rows of the notes `note_ids` (each named once, with
// no row yet) once the notes and their lines are written, packed by day with the rows of
// those days left unpacked; any writer other than posting must do so too.
void write_gl_note_search(Connection& conn, std::span<const std::string_view> note_ids);

// Writes the search rows a batch deferred (see GlNoteBatch::defer_search) of the company's
// months in [from, to] still waiting for them, a day's worth of notes a transaction so other
// writers get in between. A search of the register calls it first, so it always reads every
// note of its range.
void write_pending_gl_note_search(Pool& pool, std::string_view company_id, std::string_view from,
                                  std::string_view to);
// The same for every month of every company still waiting: a program stopped before its
// generation's rows were written finishes them at its next start.
void write_all_pending_gl_note_search(Pool& pool);

// What a source key holds in the ledger against a note that would be posted under it: no
// note, the very note (its own ids and creation time aside), or another; with the stored
// note's date.
struct GlStoredNote {
  enum class Kind { None, Same, Different };
  Kind kind = Kind::None;
  std::string date;
};

// Each note's key looked up on `conn`, a batch of keys a statement. A reader that sees the
// ledger as a batch's transaction does may compare notes beside the batch, on another
// thread (see GlNoteBatch::add).
std::vector<GlStoredNote> compare_stored_gl_notes(Connection& conn,
                                                  std::span<const GlBuiltNote> notes);

// The same for many notes inside the caller's write transaction, written a batch at a time:
// a statement per note (and its triggers) cost more than the rows it wrote. Notes added
// reach the ledger at the latest on flush(), and the totals of lines already written reach
// theirs only then: flush before reading the ledger or its totals, and before committing.
class GlNoteBatch {
 public:
  explicit GlNoteBatch(Connection& conn);
  GlNoteBatch(const GlNoteBatch&) = delete;
  GlNoteBatch& operator=(const GlNoteBatch&) = delete;

  // Checks the balance and queues the note. Queued notes are compared with the notes their
  // keys hold a batch at a time: an unchanged stored note is left in place, a changed one
  // taken down before the new one is written. With a `locked_message` (as
  // refuse_locked_month takes, and kept until the note is flushed), an earlier note in a
  // locked month is refused, at the latest on flush(). A header or line without an id is
  // given one when it is written.
  void add(GlBuiltNote note, std::string_view locked_message = {});
  // The same with the note already compared with what its key holds in this batch's
  // transaction (compare_stored_gl_notes on a reader of the same ledger, the key added to no
  // batch since): only the lock of a stored note's month is checked here.
  void add(GlBuiltNote note, std::string_view locked_message, GlStoredNote stored);
  void flush();
  // How many of the notes flushed so far found a note of their key already there.
  std::uint64_t replaced() const { return replaced_; }
  // From now on the notes go in without their search rows: their months are named on flush()
  // in gl_note_search_pending, in the same transaction, for write_pending_gl_note_search to
  // write them once it has been committed.
  void defer_search() { defer_search_ = true; }

  // A line's amounts as they are written.
  struct LineTexts {
    std::string debit, credit;
    std::optional<std::string> fx, rate;
  };

  // Lines summed into one row of the day totals or of the partners' month totals, as the
  // grouped statements over the written lines would sum them (see gl_bani_sum).
  struct BaniSum {
    std::int64_t whole = 0;
    double real = 0;
    bool past_integer = false;
  };
  struct Totals {
    std::vector<std::string> key;  // the row's key columns
    std::int64_t lines = 0, odd_lines = 0;
    BaniSum debit, credit;
  };

 private:
  struct Pending {
    GlBuiltNote note;
    std::string_view locked_message;
    std::optional<GlStoredNote> stored;
  };
  void queue(GlBuiltNote note, std::string_view locked_message, std::optional<GlStoredNote> stored);
  // Compares the pending notes with the stored ones and queues those to write.
  void settle_pending();
  // Writes the queued notes and their lines and sums the lines into days_ and partners_.
  void write_queued();
  // Adds the summed lines into the totals tables.
  void write_totals();
  void write_search();

  Connection& conn_;
  std::vector<Pending> pending_;   // not yet compared with the stored notes
  std::vector<Pending> settling_;  // being compared
  std::uint64_t replaced_ = 0;
  std::vector<GlBuiltNote> notes_;
  std::unordered_set<std::string> keys_;  // of the pending and queued notes
  std::size_t lines_ = 0;
  std::vector<std::pair<const std::string*, const GlLine*>> rows_;  // note id, line
  std::vector<LineTexts> texts_;                                    // of rows_
  std::vector<std::size_t> note_of_row_;                            // of rows_, in notes_
  std::vector<std::string_view> note_ids_;                          // of notes_
  // Lines written but not yet in the totals, by row key: what a run writes is summed over
  // all its batches, so each row is written once instead of once per batch.
  std::unordered_map<std::string, Totals> days_, partners_;
  std::string key_;  // reused to look rows up
  bool defer_search_ = false;
  std::set<std::pair<std::string, std::string>> deferred_months_;  // company, month
};

bool is_partner_account(std::string_view account_code);
bool is_supplier_account(std::string_view account_code);
// (customer id, supplier id) for a partner code on an account; both empty for a blank code.
std::pair<std::optional<std::string>, std::optional<std::string>> set_entry_partner(
    std::string_view account_code, const std::optional<std::string>& partner_cui);

// Trimmed decimal text (exponents accepted); empty gives 0, a text that is no number
// gives 0 with a warning.
Decimal parse_gl_money(std::string_view text);
// The stored money form: two decimals cut off, "0.00" for any zero.
std::string gl_money_text(const Decimal& value);

// Validation unless `date` is a real calendar date YYYY-MM-DD.
void require_gl_date(std::string_view date);
// Validation with the month in `message_format` ({} the month in words, "decembrie 2026")
// when the month is locked.
void refuse_locked_month(Connection& conn, std::string_view company_id, std::string_view date,
                         std::string_view message_format);

// The same for the month of the note a source key holds now, if any.
void refuse_locked_source(Connection& conn, std::string_view company_id,
                          std::string_view source_type, std::string_view source_id,
                          std::string_view message_format);

}  // namespace tovanel::db
