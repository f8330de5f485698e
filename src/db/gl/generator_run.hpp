#pragma once
// Inside the journal generator: the run each kind of document's notes are built on, the writer
// they go through, and the pieces the kinds share. generator.cpp drives a run; the documents are
// booked by issued_invoice_notes.cpp, received_invoice_notes.cpp and payment_notes.cpp.
//
// Threads. A run's own thread holds the write transaction (`Run::tx`) and reads the documents on
// `Run::read()`. Beside it, at most:
// - the writer (NoteWriter below), writing the posted notes on `tx` a chunk at a time while the
//   run builds the next ones, which the run's thread compares with the ledger first, on its
//   reader. `tx` is used by one of the two at a time, by the run's thread only after
//   `notes.flush()`; the chunks pass through the writer's queue, under its mutex.
// - on a regeneration with three cores or more, the sides (GlSideNotes in generator.cpp): a
//   thread each with a Run of its own over a part of the range, reading on a connection of its
//   own whose read began under the run's write lock (the books as the run found them). A side
//   compares its notes with the ledger on that connection and queues them; the run's thread
//   posts them through its writer, in the order they were built.
// So post_issued_invoices and post_customer_payments run on several threads at once, a part of
// the range each; post_received_invoices and post_supplier_payments once, on a side or on the
// run's thread, beside them; and all they call (the helpers below, issued_lei_total,
// received_lines, month_end_fx_rate) on several threads at once. Each call is on its own Run:
// its reader and that connection's cached statements, its contacts' codes, its results. They
// share only what is read and never written: the company's settings, copied into each side's
// Run, and the constants. A side's `tx` is the run's connection and is never used on the side:
// the one note that reads `tx` (an issued storno under cash VAT) is built on the run's thread
// alone, since the issued invoices of a company with cash VAT are never built beside the run.
// post_advance_settlements and post_received_settlements run on the run's thread only.
// In generator.cpp, short-lived threads also open the readers at once and look the sweep's keys
// up in shares of the posted keys, read only; the first side done reads the range's notes for
// the sweep into the one GlRangeNotes (an atomic flag lets one side take it), which the run's
// thread reads only once every side has ended.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "db/bulk_pages.hpp"
#include "db/companies/companies.hpp"
#include "db/gl/generator.hpp"
#include "db/gl/posting.hpp"
#include "db/pool/pool.hpp"
#include "util/decimal.hpp"
#include "util/text.hpp"
#include "util/text_map.hpp"

// The generator's files share these under a name of their own, so their short names (Run,
// ReceivedLine, kContactCui) never meet the data layer's file-local ones in a batch.
namespace tovanel::db::generator_detail {

constexpr std::string_view kGlGeneratorTarget = "zelvoran_desktop_lib::db::gl";
constexpr std::string_view kLockedRange =
    "Perioada {} este blocată ({lock}) — regenerarea ar modifica cifrele declarate. "
    "Deblocați perioada sau depuneți o declarație rectificativă.";
constexpr const char* kContactCui = "SELECT cui FROM contacts WHERE id = ?1";
constexpr const char* kReceivedVatLines =
    "SELECT vat_category, vat_rate, base_amount, vat_amount, account_code FROM "
    "received_invoice_vat_lines WHERE received_invoice_id = ?1 ORDER BY id";

using GlGeneratorKey = std::pair<std::string, std::string>;  // source type, source id

// The notes a run posts, written in the order they come. Where a second core and a second
// connection can be had, a thread of its own writes them while the run reads and builds the
// next ones: writing is most of a run, and the two halves then take about as long as the
// writing alone. Without that thread each note is written as it is added.
//
// The writer's connection is the run's transaction, used by one thread at a time: the writer
// between two flushes, the run itself only after flush(), while the writer waits. A note
// refused by the writer is thrown from the next add or flush; drain() lets the writer take
// every note added, so that of two faults the one a run on one thread would meet first is
// the one thrown.
//
// With the thread, the notes are compared with what their keys hold on the run's thread, on
// a reader of the ledger as the run found it: the writer is what a first generation waits
// for, and looking its keys up was a tenth of its work. A key handed over before in the run
// may have been written since: a note of it is compared by the writer.
class NoteWriter {
 public:
  explicit NoteWriter(GlNoteBatch& batch) : batch_(batch) {}
  NoteWriter(const NoteWriter&) = delete;
  NoteWriter& operator=(const NoteWriter&) = delete;
  ~NoteWriter() { stop(); }

  // Answers whether the thread could be started. `ledger_as_found` is a reader of the books
  // as the run found them, or none.
  bool start(Connection* ledger_as_found = nullptr) {
    try {
      thread_ = std::thread([this] { work(); });
    } catch (const std::system_error&) {
      return false;
    }
    ledger_as_found_ = ledger_as_found;
    return true;
  }
  // The reader given to start() is about to go: notes added from now on are compared by
  // the writer. Answers the keys' hashes, for the caller to let go of.
  std::unordered_set<std::size_t> stop_comparing() {
    ledger_as_found_ = nullptr;
    return std::exchange(handed_over_, {});
  }

  // `stored`, when given, is what the note's key held as the run found the ledger.
  void add(GlBuiltNote note, std::optional<GlStoredNote> stored = std::nullopt) {
    if (!thread_.joinable()) {
      add_to_batch(std::move(note), std::move(stored));
      return;
    }
    open_.push_back({std::move(note), std::move(stored)});
    if (open_.size() >= kNotesPerChunk) hand_over(false);
  }

  // Every note added is in the ledger and the writer waits: the transaction is the caller's.
  void flush() {
    if (!thread_.joinable()) {
      batch_.flush();
      return;
    }
    hand_over(true);
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return (queue_.empty() && !busy_) || failure_; });
    if (failure_) std::rethrow_exception(failure_);
  }

  // The writer takes every note added and stops; its fault, if it met one.
  std::exception_ptr drain() {
    if (thread_.joinable()) {
      if (!open_.empty()) {
        std::lock_guard lock(mutex_);
        queue_.push_back({std::move(open_), false});
        open_.clear();
      }
      stop();
    }
    return failure_;
  }

 private:
  static constexpr std::size_t kNotesPerChunk = 64;
  static constexpr std::size_t kChunksAhead = 4;

  struct Item {
    GlBuiltNote note;
    std::optional<GlStoredNote> stored;
  };
  struct Chunk {
    std::vector<Item> notes;
    bool flush = false;
  };

  void add_to_batch(GlBuiltNote note, std::optional<GlStoredNote> stored) {
    if (stored)
      batch_.add(std::move(note), kLockedRange, std::move(*stored));
    else
      batch_.add(std::move(note), kLockedRange);
  }

  void hand_over(bool flush) {
    compare_open();
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return queue_.size() < kChunksAhead || failure_; });
    if (failure_) std::rethrow_exception(failure_);
    queue_.push_back({std::move(open_), flush});
    open_.clear();
    open_.reserve(kNotesPerChunk);
    changed_.notify_all();
  }

  // Compares the open notes that come without what their keys hold, on the reader of the
  // ledger as found, but for a key handed over before. The keys are kept as hashes: two
  // keys of one hash only leave the later one to the writer.
  void compare_open() {
    if (ledger_as_found_ == nullptr || open_.empty()) return;
    std::vector<std::size_t> unknown;
    unknown.reserve(open_.size());
    for (std::size_t i = 0; i < open_.size(); ++i) {
      const GlJournalRow& h = open_[i].note.header;
      const std::size_t hash = std::hash<std::string_view>{}(h.source_type) * 31 +
                               std::hash<std::string_view>{}(h.source_id);
      const bool first = handed_over_.insert(hash).second;
      if (!open_[i].stored && first) unknown.push_back(i);
    }
    if (unknown.empty()) return;
    std::vector<GlBuiltNote> notes;
    notes.reserve(unknown.size());
    for (std::size_t i : unknown) notes.push_back(std::move(open_[i].note));
    std::vector<GlStoredNote> stored = compare_stored_gl_notes(*ledger_as_found_, notes);
    for (std::size_t k = 0; k < unknown.size(); ++k) {
      open_[unknown[k]].note = std::move(notes[k]);
      open_[unknown[k]].stored = std::move(stored[k]);
    }
  }

  void stop() {
    if (!thread_.joinable()) return;
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }

  void work() {
    // The pages this thread adds to the room.
    BulkPages pages;
    for (;;) {
      Chunk chunk;
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return !queue_.empty() || stopping_; });
        if (queue_.empty()) return;
        chunk = std::move(queue_.front());
        queue_.pop_front();
        busy_ = true;
      }
      changed_.notify_all();
      std::exception_ptr failure;
      // Only this thread sets the fault, so it reads it without the lock.
      if (!failure_) {
        try {
          for (auto& item : chunk.notes) add_to_batch(std::move(item.note), std::move(item.stored));
          if (chunk.flush) batch_.flush();
        } catch (...) {
          failure = std::current_exception();
        }
      }
      {
        std::lock_guard lock(mutex_);
        busy_ = false;
        if (failure) failure_ = failure;
      }
      changed_.notify_all();
    }
  }

  GlNoteBatch& batch_;
  Connection* ledger_as_found_ = nullptr;
  std::unordered_set<std::size_t> handed_over_;  // the keys' hashes
  std::vector<Item> open_;                       // added, not yet handed over
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Chunk> queue_;
  bool busy_ = false, stopping_ = false;
  std::exception_ptr failure_;  // set by the writer only
};

// Documents are read on `read`: the run's transaction, or a connection of its own that reads
// the same books (opened while the run holds the write lock, before it writes), so that its
// notes can be written meanwhile. The ledger is read on `tx` only after notes.flush().
struct Run {
  Run(Connection& conn, std::string_view company_id, std::string_view first, std::string_view last)
      : tx(conn), company(company_id), from(first), to(last) {}

  Connection& tx;
  std::string company;
  std::string from, to;
  Connection* reader = nullptr;
  Connection& read() const { return reader != nullptr ? *reader : tx; }
  // Set on a run that builds notes beside the main run (see GlSideNotes): its notes go there.
  class GlSideNotes* side = nullptr;
  bool cash_vat = false;
  std::optional<std::string> cash_vat_start, cash_vat_end;
  // Without VAT registration nothing is deducted: what it paid as VAT is part of the cost.
  // The status holds from its day; before it the company had the other one.
  bool vat_payer = true;
  std::optional<std::string> vat_payer_since;
  bool vat_payer_on(std::string_view date) const {
    return vat_status_on(vat_payer, vat_payer_since, date);
  }
  std::set<std::string> cash_vat_partners;
  GlGenerationResult result;
  std::vector<GlGeneratorKey> posted;
  // Notes compared beside the run and found as they are stored: left in place, never written.
  std::uint64_t unchanged = 0;
  GlNoteBatch batch{tx};
  NoteWriter notes{batch};

  // The code of the contact whose id is at `id` of `st`, when the flag at `has` says there is
  // one: a year's documents name a few thousand partners, each looked up once.
  std::optional<std::string> contact_cui(const Statement& st, int id, int has) {
    if (st.int64(has) == 0) return std::nullopt;
    const std::string_view key = st.optional_text_view(id).value_or(std::string_view());
    auto it = contact_cuis.find(key);
    if (it == contact_cuis.end()) {
      auto q = read().cached(kContactCui);
      q.bind(1, key);
      std::optional<std::string> cui;
      if (q.step()) cui = q.optional_text(0);
      it = contact_cuis.emplace(std::string(key), std::move(cui)).first;
    }
    return it->second;
  }
  util::TextMap<std::optional<std::string>> contact_cuis;

  bool company_cash_vat_on(const std::string& date) const {
    return cash_vat && (!cash_vat_start || date >= *cash_vat_start) &&
           (!cash_vat_end || date <= *cash_vat_end);
  }
  bool partner_applies_cash_vat(std::string_view cui) const {
    if (cash_vat_partners.empty()) return false;
    std::string n = util::ascii_upper(util::trim(cui));
    for (auto pos = n.find("RO"); pos != std::string::npos; pos = n.find("RO")) n.erase(pos, 2);
    return cash_vat_partners.count(n) > 0;
  }
};

// Writes a note on the run's transaction and counts it. A note that replaces one dated
// in a locked month outside the range is refused like any posting there.
void gl_generator_post(Run& run, GlBuiltNote note,
                       std::optional<GlStoredNote> stored = std::nullopt);

// The pieces of a note, defined in generator.cpp. Headers and lines are built without ids.
GlJournalRow gl_generator_header(const Run& run, std::string journal, std::string kind,
                                 std::string number, std::string date, std::string source_type,
                                 std::string source_id, std::string description);
GlLine gl_line(std::int64_t n, std::string account, Decimal debit, Decimal credit);
// A line of the VAT return's tax type, with its code and rate.
GlLine taxed(std::int64_t n, std::string account, Decimal debit, Decimal credit,
             const std::string& code, const Decimal& rate);
// Credit when positive, debit of the absolute value when negative; debit_side the reverse.
std::pair<Decimal, Decimal> credit_side(const Decimal& v);
std::pair<Decimal, Decimal> debit_side(const Decimal& v);
std::optional<std::string> opt_text(const Statement& st, int column);

// The currency a note's lines are stated in beside their lei: a foreign document's, when it
// has the rate its lei were worked out at.
struct NoteCurrency {
  std::string code;
  std::optional<Decimal> rate;
};

NoteCurrency note_currency(const std::string& currency, const std::optional<Decimal>& rate);
// `foreign` is the document's amount the line's lei were worked out from, signed as posted.
void in_currency(GlLine& line, const NoteCurrency& c, const Decimal& foreign);
// The foreign amount of a line that debit_side or credit_side put on its side from `lei`.
Decimal as_sided(const Decimal& foreign, const Decimal& lei);

// ---------------------------------------------------------------- issued invoices
// (issued_invoice_notes.cpp)

// What an issued invoice's note carries on 4111.
Decimal issued_lei_total(Run& run, const std::string& invoice_id, const std::string& currency,
                         const std::optional<Decimal>& rate, const std::string& label);
// The invoices issued in [from, to], a part of the run's range.
void post_issued_invoices(Run& run, std::string_view from, std::string_view to);
// The storno notes of the issued advances settled on the range's final invoices.
void post_advance_settlements(Run& run);

// ---------------------------------------------------------------- received invoices
// (received_invoice_notes.cpp)

struct ReceivedLine {
  std::string category;
  Decimal rate, base, vat;
  // In the document's currency; no VAT for the VAT the company self-assesses in lei.
  Decimal fx_base;
  std::optional<Decimal> fx_vat;
  // VAT another state charged: part of the cost, never deducted here.
  bool foreign = false;
  std::optional<std::string> account;  // chosen by hand; else the invoice's default
  bool reverse_charge() const { return !foreign && (category == "K" || category == "AE"); }
};

// The invoice's VAT lines in lei; an AE or K line without VAT of its own gets the VAT the
// company self-assesses, at the rate it applies.
std::vector<ReceivedLine> received_lines(Run& run, const std::string& invoice_id,
                                         const std::string& currency,
                                         const std::optional<Decimal>& rate,
                                         const std::string& date, const std::string& label);
// What a received invoice's note carries on 401: the supplier is owed no self-assessed VAT.
Decimal received_note_total(const std::vector<ReceivedLine>& lines);
void post_received_invoices(Run& run);
// The storno notes of the received advances settled on the range's final invoices.
void post_received_settlements(Run& run);

// ---------------------------------------------------------------- payments (payment_notes.cpp)

void post_customer_payments(Run& run);
void post_supplier_payments(Run& run);

}  // namespace tovanel::db::generator_detail
