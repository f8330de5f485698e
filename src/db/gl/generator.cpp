#include "db/gl/generator.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include <fmt/format.h>

#include "core/log.hpp"
#include "db/companies/companies.hpp"
#include "db/gl/amounts.hpp"
#include "db/gl/cash_vat.hpp"
#include "db/gl/fiscal_receipt.hpp"
#include "db/gl/posting.hpp"
#include "db/gl/self_assessment.hpp"
#include "db/partners/products.hpp"
#include "db/period_locks.hpp"
#include "error/app_error.hpp"
#include "util/after_answer.hpp"
#include "util/cores.hpp"
#include "util/dates.hpp"
#include "util/saft_codes.hpp"
#include "util/text.hpp"

namespace tovanel::db::gl {
namespace {

constexpr std::string_view kGlGeneratorTarget = "zelvoran_desktop_lib::db::gl";
constexpr std::string_view kLockedRange =
    "Perioada {} este blocată ({lock}) — regenerarea ar modifica cifrele declarate. "
    "Deblocați perioada sau depuneți o declarație rectificativă.";
constexpr std::string_view kBadFxRate =
    "Cursul de reevaluare „{}” al facturii {} nu poate fi citit — corectați reevaluarea și "
    "regenerați.";

// The file's own count (bumped to make every month stale) and the clock's tick, with which
// every write to a source stamps the (company, month) it may change. A run takes the tick
// and moves the clock on: a write after the run has a later tick.
constexpr const char* kSourceChanges =
    "UPDATE gl_source_changes SET tick = tick + 1 WHERE id = 1 RETURNING changes, tick - 1";
constexpr const char* kRecordGenerated =
    "INSERT INTO gl_generated_months (company_id, month, source_changes, source_tick) "
    "VALUES (?1, ?2, ?3, ?4) ON CONFLICT DO UPDATE SET source_changes = excluded.source_changes, "
    "source_tick = excluded.source_tick";
// Current: generated since the file's count last moved, and no source of the month or of
// every month of the company ('*') written after the tick the run read.
constexpr const char* kMonthCurrent =
    "SELECT 1 FROM gl_generated_months g JOIN gl_source_changes c ON c.id = 1 "
    "WHERE g.company_id = ?1 AND g.month = ?2 AND g.source_changes = c.changes "
    "AND g.source_tick IS NOT NULL AND NOT EXISTS (SELECT 1 FROM gl_source_months s "
    "WHERE s.company_id = ?1 AND s.month IN (?2, '*') AND s.changed_at > g.source_tick)";

constexpr const char* kGlGeneratorCompany =
    "SELECT cash_vat, cash_vat_start, cash_vat_end, vat_payer, vat_payer_since FROM companies "
    "WHERE id = ?1 LIMIT 1";
constexpr const char* kCashVatPartners =
    "SELECT REPLACE(UPPER(TRIM(cui)),'RO','') AS ncui FROM contacts WHERE company_id = ?1 "
    "AND cash_vat = 1 AND cui IS NOT NULL ORDER BY id";
// The run's invoices with their lines, one row per line (one with no line for an invoice
// without lines), in invoice order: a statement stepped through per invoice cost more than
// the lines it read. A note sums its invoice's lines by group, so their order is left to the
// index that holds every column read (none of the lines' rows is looked up).
constexpr const char* kInvoicesWithLines =
    "SELECT i.id, i.full_number, i.issue_date, i.contact_id, i.storno_of_invoice_id, i.status, "
    "i.contact_id IS NOT NULL, COALESCE(i.currency,'RON') AS currency, i.exchange_rate, "
    "COALESCE(i.invoice_kind,'standard') AS invoice_kind, l.invoice_id IS NOT NULL AS has_line, "
    "l.vat_category, l.vat_rate, COALESCE(l.revenue_kind,'goods') AS revenue_kind, "
    "l.subtotal_amount, l.vat_amount, i.aviz_id FROM invoices i "
    "LEFT JOIN invoice_line_items l ON l.invoice_id = i.id WHERE i.company_id = ?1 "
    "AND i.status IN ('VALIDATED','STORNED') AND i.issue_date >= ?2 AND i.issue_date <= ?3 "
    "ORDER BY i.issue_date, i.id";
constexpr int kInvoicesWithLinesFirstLine = 11;
constexpr int kInvoicesWithLinesAviz = 16;
// The lines its delivery note already booked, in the shape of the invoice's own lines.
constexpr const char* kLinkedAvizLines =
    "SELECT vat_category, vat_rate, COALESCE(revenue_kind,'goods'), subtotal_amount, vat_amount "
    "FROM aviz_lines WHERE aviz_id = ?1 ORDER BY position";
constexpr const char* kContactCui = "SELECT cui FROM contacts WHERE id = ?1";
constexpr const char* kGeneratedBefore =
    "SELECT 1 FROM gl_generated_months WHERE company_id = ?1 AND month >= substr(?2, 1, 7) "
    "AND month <= substr(?3, 1, 7) LIMIT 1";
constexpr const char* kGlGeneratorInvoiceLines =
    "SELECT vat_category, vat_rate, COALESCE(revenue_kind,'goods') AS revenue_kind, "
    "subtotal_amount, vat_amount FROM invoice_line_items WHERE invoice_id = ?1 "
    "ORDER BY position, id";
// The settled amounts are in the advance's currency and go to lei at the advance's own rate,
// so the storno takes back exactly what the advance put on 419 and 4427. The category is
// that of the advance's line at the settled rate.
constexpr const char* kAdvanceSettlements =
    "SELECT s.id AS settlement_id, s.advance_invoice_id, s.advance_base, s.advance_vat, "
    "s.advance_vat_rate, i.issue_date AS final_date, i.contact_id, c.cui AS contact_cui, "
    "i.full_number, COALESCE(a.currency,'RON') AS adv_currency, a.exchange_rate, "
    "COALESCE((SELECT TRIM(l.vat_category) FROM invoice_line_items l WHERE l.invoice_id = a.id "
    "AND CAST(l.vat_rate AS REAL) = CAST(s.advance_vat_rate AS REAL) ORDER BY l.position LIMIT "
    "1), 'S') FROM advance_invoice_settlements s JOIN invoices i ON i.id = s.final_invoice_id "
    "JOIN invoices a ON a.id = s.advance_invoice_id "
    "LEFT JOIN contacts c ON c.id = i.contact_id WHERE s.company_id = ?1 "
    "AND i.issue_date >= ?2 AND i.issue_date <= ?3 AND i.status IN ('VALIDATED','STORNED') "
    "ORDER BY i.issue_date, s.id";
constexpr const char* kGlGeneratorReceived =
    "SELECT ri.id, ri.issuer_cui, ri.issuer_name, ri.issue_date, COALESCE(ri.series,'') AS series, "
    "COALESCE(ri.number,'') AS number, COALESCE(ri.currency,'RON') AS currency, ri.exchange_rate, "
    "COALESCE(ri.is_advance,0) AS is_advance, TRIM(ri.intra_eu_kind) = 'services', "
    "ri.tax_inclusive_amount, ri.total_amount, ri.prepaid_amount FROM received_invoices ri "
    "WHERE ri.company_id = ?1 "
    "AND ri.issue_date >= ?2 AND ri.issue_date <= ?3 AND ri.status != 'REJECTED' "
    "AND ri.net_amount IS NOT NULL ORDER BY ri.issue_date, ri.id";
constexpr const char* kSkippedReceived =
    "SELECT COALESCE(NULLIF(COALESCE(number,''), ''), id) AS doc_ref "
    "FROM received_invoices WHERE company_id=?1 AND issue_date>=?2 AND issue_date<=?3 "
    "AND status != 'REJECTED' AND net_amount IS NULL ORDER BY issue_date, id";
constexpr const char* kReceivedVatLines =
    "SELECT vat_category, vat_rate, base_amount, vat_amount, account_code FROM "
    "received_invoice_vat_lines WHERE received_invoice_id = ?1 ORDER BY id";
constexpr const char* kReceivedForeignVat =
    "SELECT vat_category, vat_rate, base_amount, vat_amount, account_code FROM "
    "received_invoice_foreign_vat WHERE received_invoice_id = ?1 ORDER BY rowid";
constexpr const char* kReceivedSettlements =
    "SELECT s.id AS settlement_id, s.advance_received_id, s.advance_base, s.advance_vat, "
    "s.advance_vat_rate, ri.issue_date AS final_date, ri.issuer_cui, EXISTS(SELECT 1 FROM "
    "received_invoice_vat_lines vl WHERE vl.received_invoice_id = s.advance_received_id AND "
    "vl.vat_category IN ('AE','K')) AS adv_is_reverse_charge, COALESCE(NULLIF(ri.number,''), "
    "ri.id), COALESCE(a.currency,'RON') AS adv_currency, a.exchange_rate, "
    "COALESCE((SELECT TRIM(vl.vat_category) FROM received_invoice_vat_lines vl WHERE "
    "vl.received_invoice_id = a.id AND CAST(vl.vat_rate AS REAL) = CAST(s.advance_vat_rate AS "
    "REAL) LIMIT 1), 'S') FROM advance_received_settlements s "
    "JOIN received_invoices ri ON ri.id = s.final_received_id "
    "JOIN received_invoices a ON a.id = s.advance_received_id WHERE s.company_id = ?1 "
    "AND ri.issue_date >= ?2 AND ri.issue_date <= ?3 AND ri.status != 'REJECTED' "
    "ORDER BY ri.issue_date, s.id";
// Dates are matched on their first ten characters: the index by day, then id, finds the range
// in the order the payments are posted, with no sort before the first. The bounds on the
// column itself are implied by those (a date with its time sorts after the bare date).
constexpr const char* kGlGeneratorPayments =
    "SELECT p.id, p.invoice_id, p.paid_at, p.amount, p.method, p.exchange_rate AS pay_rate, "
    "COALESCE(i.currency,'RON') AS inv_currency, i.contact_id, i.contact_id IS NOT NULL, "
    "i.exchange_rate, i.total_amount AS inv_total, i.issue_date AS inv_issue_date, "
    "i.status AS inv_status, i.storno_of_invoice_id AS inv_storno_ref, "
    "COALESCE(i.invoice_kind,'standard') AS inv_kind, i.full_number FROM payments p "
    "JOIN invoices i ON i.id = p.invoice_id "
    "WHERE +p.company_id = ?1 AND p.paid_at >= ?2 AND p.paid_at <= substr(?3,1,10) || "
    "char(1114111) "
    "AND substr(p.paid_at,1,10) >= ?2 AND substr(p.paid_at,1,10) <= ?3 "
    "AND i.status NOT IN ('DRAFT','REJECTED') ORDER BY substr(p.paid_at,1,10), p.id";
// What a final invoice's settled advances take off its balance: in its currency, and in lei
// at each advance's rate as the storno notes carry it.
constexpr const char* kGlGeneratorSettledOfFinal =
    "SELECT s.advance_base, s.advance_vat, COALESCE(a.currency,'RON'), a.exchange_rate FROM "
    "advance_invoice_settlements s JOIN invoices a ON a.id = s.advance_invoice_id WHERE "
    "s.final_invoice_id = ?1";
constexpr const char* kEarlierPayments =
    "SELECT pp.amount FROM payments pp WHERE pp.invoice_id = ?1 AND (substr(pp.paid_at,1,10) < "
    "substr(?2,1,10) OR (substr(pp.paid_at,1,10) = substr(?2,1,10) AND pp.id < ?3)) ORDER BY pp.id";
// Read in its index's order, as the payments are.
constexpr const char* kGlGeneratorReceivedPayments =
    "SELECT rp.id, rp.received_invoice_id, rp.paid_at, rp.amount, rp.method, "
    "rp.exchange_rate AS pay_rate, ri.issuer_cui, ri.issue_date AS inv_issue_date, "
    "ri.exchange_rate, ri.total_amount AS inv_total, COALESCE(ri.is_advance,0) AS is_advance, "
    "COALESCE(ri.currency,'RON') AS inv_currency, COALESCE(NULLIF(ri.number,''), ri.id) "
    "FROM received_invoice_payments rp "
    "JOIN received_invoices ri ON ri.id = rp.received_invoice_id WHERE +rp.company_id = ?1 "
    "AND rp.paid_at >= ?2 AND rp.paid_at <= substr(?3,1,10) || char(1114111) "
    "AND substr(rp.paid_at,1,10) >= ?2 AND substr(rp.paid_at,1,10) <= ?3 "
    "AND ri.status != 'REJECTED' ORDER BY substr(rp.paid_at,1,10), rp.id";
constexpr const char* kEarlierReceivedPayments =
    "SELECT pp.amount FROM received_invoice_payments pp WHERE pp.received_invoice_id = ?1 AND "
    "(substr(pp.paid_at,1,10) < substr(?2,1,10) OR (substr(pp.paid_at,1,10) = substr(?2,1,10) "
    "AND pp.id < ?3)) ORDER BY pp.id";
constexpr const char* kMonthEndRate =
    "SELECT month_end_rate FROM fx_revaluation WHERE company_id = ?1 AND invoice_id = ?2 "
    "AND invoice_kind = ?3 AND period < ?4 ORDER BY period DESC LIMIT 1";
constexpr const char* kPostedZ =
    "SELECT id FROM fiscal_receipts WHERE company_id = ?1 AND status = 'POSTED' "
    "AND report_date >= ?2 AND report_date <= ?3 ORDER BY report_date, id";
// The bounds on transaction_date itself let the date index find the range, as above.
constexpr const char* kNotesInRange =
    "SELECT id, source_type, source_id FROM gl_journal WHERE company_id = ?1 AND source_type IN "
    "('INVOICE','ADVANCE_STORNO','RECEIVED_INVOICE','ADVANCE_RECV_STORNO','PAYMENT',"
    "'RECEIVED_PAYMENT','FISCAL_RECEIPT') AND transaction_date >= ?2 "
    "AND transaction_date <= substr(?3,1,10) || char(1114111) "
    "AND substr(transaction_date,1,10) >= ?2 AND substr(transaction_date,1,10) <= ?3";
// The notes a run writes are of documents that bear VAT and of payments: a filed VAT return
// holds them, a filed payroll return does not.
constexpr Booking kGeneratedNotes = Booking::kVat;
constexpr const char* kLockedInRange =
    "SELECT period FROM period_locks WHERE company_id = ?1 AND period >= SUBSTR(?2, 1, 7) "
    "AND period <= SUBSTR(?3, 1, 7) AND (covers & ?4) != 0 ORDER BY period";
constexpr const char* kGlGeneratorDeleteNote = "DELETE FROM gl_journal WHERE id = ?1";
// Any read begins a read transaction's snapshot.
constexpr const char* kSnapshotStart = "SELECT count(*) FROM sqlite_schema";
constexpr const char* kForeignKeys = "PRAGMA foreign_keys";
constexpr const char* kForeignKeysOff = "PRAGMA foreign_keys = OFF";
constexpr const char* kForeignKeysOn = "PRAGMA foreign_keys = ON";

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
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, std::optional<std::string>, TextHash, std::equal_to<>>
      contact_cuis;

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

// Notes built beside the run: a thread of its own and a reader of the same books build the
// run's payments and compare them with the ledger while the run posts its documents, and
// the run posts them after its documents, in the order they were built. The writer then
// only writes the changed ones: a regeneration finds most notes unchanged, and building and
// comparing them took as long as the documents' notes. A fault met while building comes
// out where the run would have met it, after the notes built before it.
class GlSideNotes {
 public:
  GlSideNotes() = default;
  GlSideNotes(const GlSideNotes&) = delete;
  GlSideNotes& operator=(const GlSideNotes&) = delete;
  ~GlSideNotes() { stop(); }

  // Runs `build` on `side` (a run reading on `reader`) on a thread; whether it could start.
  bool start(Run& side, Connection& reader, std::function<void(Run&)> build) {
    reader_ = &reader;
    run_ = &side;
    side.side = this;
    try {
      thread_ = std::thread([this, &side, build = std::move(build)] {
        std::exception_ptr failure;
        try {
          build(side);
        } catch (const Stopped&) {
          return;
        } catch (...) {
          failure = std::current_exception();
        }
        try {
          hand_over();
        } catch (const Stopped&) {
          return;
        } catch (...) {
          if (!failure) failure = std::current_exception();
        }
        std::lock_guard lock(mutex_);
        failure_ = failure;
        done_ = true;
        changed_.notify_all();
      });
    } catch (const std::system_error&) {
      side.side = nullptr;
      return false;
    }
    return true;
  }

  // On the builder's thread.
  void add(GlBuiltNote note) {
    open_.push_back(std::move(note));
    if (open_.size() >= kNotesPerChunk) hand_over();
  }

  // On the builder's thread: the notes built so far are one part, posted by one call of
  // `post_into`, and those built after it the next.
  void end_part() {
    hand_over();
    std::unique_lock lock(mutex_);
    if (stopping_) throw Stopped{};
    Chunk end;
    end.part_end = true;
    queue_.push_back(std::move(end));
    changed_.notify_all();
  }

  // Posts the notes of the next part built on `run`; after the last part, throws the
  // builder's fault, if it met one.
  void post_into(Run& run) {
    for (;;) {
      Chunk chunk;
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return !queue_.empty() || done_; });
        if (queue_.empty()) break;
        chunk = std::move(queue_.front());
        queue_.pop_front();
        changed_.notify_all();
      }
      if (chunk.part_end) return;
      run.result.journals_inserted += chunk.unchanged.size();
      run.result.entries_inserted += chunk.unchanged_lines;
      run.unchanged += chunk.unchanged.size();
      std::move(chunk.unchanged.begin(), chunk.unchanged.end(), std::back_inserter(run.posted));
      for (std::size_t i = 0; i < chunk.notes.size(); ++i)
        gl_generator_post(run, std::move(chunk.notes[i]), std::move(chunk.stored[i]));
    }
    thread_.join();
    if (failure_) std::rethrow_exception(failure_);
  }

 private:
  static constexpr std::size_t kNotesPerChunk = 64;
  // Past a month's payments at 200,000 invoices a year; a year's wait on the run instead of
  // being held whole.
  static constexpr std::size_t kChunksAhead = 256;
  struct Stopped {};
  struct Chunk {
    std::vector<GlBuiltNote> notes;
    std::vector<GlStoredNote> stored;
    // The keys of the notes found as stored, and their lines: counted, not handed over.
    std::vector<GlGeneratorKey> unchanged;
    std::size_t unchanged_lines = 0;
    bool part_end = false;
  };

  // Whether a note found as its key holds it stays where it is, as the writer would leave
  // it: dated in a month of the run's range (which the run found unlocked under its write
  // lock) and balanced. Any other goes to the writer, which refuses it where a run on one
  // thread would have. Passing over the unchanged notes was most of a regeneration's end.
  bool left_in_place(const GlBuiltNote& note, const GlStoredNote& stored) const {
    if (stored.kind != GlStoredNote::Kind::Same) return false;
    const std::string_view month = std::string_view(note.header.transaction_date).substr(0, 7);
    if (month < std::string_view(run_->from).substr(0, 7) ||
        month > std::string_view(run_->to).substr(0, 7))
      return false;
    try {
      compute_note_imbalance(note.lines, note.header.source_id);
    } catch (const AppError&) {
      return false;
    }
    return true;
  }

  // The open notes compared and queued; those found as stored are only counted, here, so
  // the run's thread and its writer pass over none of them.
  void hand_over() {
    if (open_.empty()) return;
    Chunk chunk;
    std::vector<GlStoredNote> stored = compare_stored_gl_notes(*reader_, open_);
    chunk.notes.reserve(open_.size());
    chunk.stored.reserve(open_.size());
    for (std::size_t i = 0; i < open_.size(); ++i) {
      GlBuiltNote& note = open_[i];
      if (left_in_place(note, stored[i])) {
        chunk.unchanged.emplace_back(std::move(note.header.source_type),
                                     std::move(note.header.source_id));
        chunk.unchanged_lines += note.lines.size();
        continue;
      }
      chunk.notes.push_back(std::move(note));
      chunk.stored.push_back(std::move(stored[i]));
    }
    open_.clear();
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return queue_.size() < kChunksAhead || stopping_; });
    if (stopping_) throw Stopped{};
    queue_.push_back(std::move(chunk));
    changed_.notify_all();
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

  Connection* reader_ = nullptr;
  const Run* run_ = nullptr;
  std::vector<GlBuiltNote> open_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Chunk> queue_;
  bool done_ = false, stopping_ = false;
  std::exception_ptr failure_;
};

void gl_generator_post(Run& run, GlBuiltNote note, std::optional<GlStoredNote> stored) {
  if (run.side != nullptr) {
    run.side->add(std::move(note));
    return;
  }
  run.posted.emplace_back(note.header.source_type, note.header.source_id);
  ++run.result.journals_inserted;
  run.result.entries_inserted += note.lines.size();
  run.notes.add(std::move(note), std::move(stored));
}

// Headers and lines are built without ids: the batch gives ids to the notes it writes, and
// an unchanged note, left in place, needs none.
GlJournalRow gl_generator_header(const Run& run, std::string journal, std::string kind,
                                 std::string number, std::string date, std::string source_type,
                                 std::string source_id, std::string description) {
  return {std::string(),          run.company,          std::move(journal),
          std::move(kind),        std::move(number),    std::move(date),
          std::move(source_type), std::move(source_id), std::move(description),
          std::nullopt,           std::nullopt};
}

GlLine gl_line(std::int64_t n, std::string account, Decimal debit, Decimal credit) {
  GlLine line;
  line.record_id = n;
  line.account_code = std::move(account);
  line.debit = debit;
  line.credit = credit;
  return line;
}

GlLine taxed(std::int64_t n, std::string account, Decimal debit, Decimal credit,
             const std::string& code, const Decimal& rate) {
  GlLine line = gl_line(n, std::move(account), debit, credit);
  line.tax_type = "300";
  line.tax_code = code;
  line.tax_percentage = fixed2(rate);
  return line;
}

// Credit when positive, debit of the absolute value when negative.
std::pair<Decimal, Decimal> credit_side(const Decimal& v) {
  if (v.is_negative()) return {v.abs(), Decimal()};
  return {Decimal(), v};
}
std::pair<Decimal, Decimal> debit_side(const Decimal& v) {
  if (v.is_negative()) return {Decimal(), v.abs()};
  return {v, Decimal()};
}

std::optional<std::string> opt_text(const Statement& st, int column) {
  return st.optional_text(column);
}

// The currency a note's lines are stated in beside their lei: a foreign document's, when it
// has the rate its lei were worked out at.
struct NoteCurrency {
  std::string code;
  std::optional<Decimal> rate;
};

NoteCurrency note_currency(const std::string& currency, const std::optional<Decimal>& rate) {
  if (is_lei(currency) || !rate) return {};
  return {currency, rate};
}

// `foreign` is the document's amount the line's lei were worked out from, signed as posted.
void in_currency(GlLine& line, const NoteCurrency& c, const Decimal& foreign) {
  if (!c.rate) return;
  line.currency_code = c.code;
  line.amount_fx_foreign = foreign;
  line.exchange_rate = c.rate;
}

// The foreign amount of a line that debit_side or credit_side put on its side from `lei`.
Decimal as_sided(const Decimal& foreign, const Decimal& lei) {
  return lei.is_negative() ? -foreign : foreign;
}

// ---------------------------------------------------------------- issued invoices

struct IssuedInvoice {
  std::string id, full_number, issue_date, contact_id, status, currency, kind;
  std::optional<std::string> contact_cui, storno_of;
  std::optional<Decimal> rate;
};

struct GlGeneratorGroup {
  Decimal rate, subtotal, vat;
  Decimal fx_subtotal, fx_vat;  // in the document's currency
};
using GlGeneratorGroups =
    std::map<std::tuple<std::string, std::string, std::string>, GlGeneratorGroup>;

// Adds the line read at columns `first`.. of `st` (category, rate, revenue kind, subtotal,
// VAT) to its group.
void add_issued_line(GlGeneratorGroups& groups, const Statement& st, int first,
                     const std::string& label) {
  const std::string category = st.is_null(first) ? "S" : st.text(first);
  const std::string rate_text = st.text(first + 1);
  auto& g = groups[{category, rate_text, st.text(first + 2)}];
  g.rate = doc_rate(rate_text, label);
  g.subtotal += doc_money(st.text(first + 3), label);
  g.vat += doc_money(st.text(first + 4), label);
}

void issued_groups_to_lei(GlGeneratorGroups& groups, const std::string& currency,
                          const std::optional<Decimal>& rate) {
  std::vector<Decimal> vats;
  vats.reserve(groups.size());
  for (auto& [key, g] : groups) {
    g.fx_subtotal = g.subtotal;
    g.fx_vat = g.vat;
    g.subtotal = lei_value(g.subtotal, currency, rate);
    vats.push_back(g.vat);
  }
  vat_to_lei_as_document(vats, currency, rate);
  std::size_t i = 0;
  for (auto& [key, g] : groups) g.vat = vats[i++];
}

// The invoice's lines summed by (category, rate, revenue kind), converted to lei per group:
// the amounts its note posts.
GlGeneratorGroups issued_groups(Run& run, const std::string& invoice_id,
                                const std::string& currency, const std::optional<Decimal>& rate,
                                const std::string& label) {
  GlGeneratorGroups groups;
  {
    auto st = run.read().cached(kGlGeneratorInvoiceLines);
    st.bind(1, invoice_id);
    while (st.step()) add_issued_line(groups, st, 0, label);
  }
  issued_groups_to_lei(groups, currency, rate);
  return groups;
}

// What an issued invoice's note carries on 4111.
Decimal issued_lei_total(Run& run, const std::string& invoice_id, const std::string& currency,
                         const std::optional<Decimal>& rate, const std::string& label) {
  Decimal total;
  for (const auto& [key, g] : issued_groups(run, invoice_id, currency, rate, label))
    total += g.subtotal + g.vat;
  return total;
}

void post_issued_invoice(Run& run, const IssuedInvoice& inv, const std::string& date,
                         const GlGeneratorGroups& groups) {
  const bool advance = inv.kind == "advance";
  const bool storno = inv.storno_of.has_value();
  // A storned invoice stays under cash VAT: its VAT waits on 4428 until paid, and its storno
  // takes back from each account what is there.
  const bool cash_vat = !storno && run.company_cash_vat_on(date);
  std::map<std::int64_t, CashVatSplit> split;
  if (storno && run.cash_vat) {
    run.notes.flush();  // the storned invoice's note may be among those waiting
    // No period: the ledger splits a storno of the same month as well.
    split = compute_cash_vat_exigibility(run.tx, run.company, inv.id, date, inv.currency,
                                         *inv.storno_of, "", "", inv.rate);
  }
  const std::string partner =
      util::format_saft_partner_id(inv.contact_id, inv.contact_cui.value_or(""));
  const NoteCurrency currency = note_currency(inv.currency, inv.rate);
  Decimal total, total_fx;
  for (const auto& [key, g] : groups) {
    total += g.subtotal + g.vat;
    total_fx += g.fx_subtotal + g.fx_vat;
  }

  GlBuiltNote note;
  note.lines.reserve(1 + 2 * groups.size());
  std::string description =
      advance ? "Factură de avans " : (storno ? "Storno factură " : "Factură ");
  note.header = gl_generator_header(run, "VANZARI", "SALES", inv.full_number, date, "INVOICE",
                                    inv.id, description + inv.full_number);
  note.header.customer_id = partner;
  std::int64_t n = 0;
  auto [d1, c1] = debit_side(total);
  GlLine first = gl_line(++n, "4111", d1, c1);
  first.partner_cui = inv.contact_cui;
  first.customer_id = partner;
  in_currency(first, currency, as_sided(total_fx, total));
  note.lines.push_back(std::move(first));
  for (const auto& [key, g] : groups) {
    const auto& [category, rate_text, kind] = key;
    // A service coded AE to a business of another member state carries the K code.
    const std::string code = util::map_saft_tax_code(
        supplied_category(category, inv.contact_cui.value_or(""), ""), g.rate, false);
    std::string account = "707";
    const std::string k = util::trim(kind);
    if (advance)
      account = "419";
    else if (k == "product")
      account = "701";
    else if (k == "service")
      account = "704";
    else if (k == "reduction")
      account = "709";
    else if (k == "fixed_asset")  // an asset sold is no turnover
      account = "7583";
    auto [rd, rc] = credit_side(g.subtotal);
    GlLine revenue = taxed(++n, account, rd, rc, code, g.rate);
    revenue.tax_base = fixed2(g.subtotal);
    revenue.tax_amount = fixed2(g.vat);
    in_currency(revenue, currency, as_sided(g.fx_subtotal, g.subtotal));
    if (advance) {
      revenue.partner_cui = inv.contact_cui;
      revenue.customer_id = partner;
    }
    note.lines.push_back(std::move(revenue));
    if (g.vat.is_zero()) continue;
    auto s = split.find(rate_key(g.rate));
    if (!advance && storno && category == "S" && s != split.end()) {
      // Several groups may share a rate: each takes the deferred part first, up to its
      // own VAT, so every group's lines add up to its own VAT.
      const Decimal whole = g.vat.abs();
      const Decimal deferred = std::min(whole, s->second.deferred);
      s->second.deferred -= deferred;
      const Decimal exigible = whole - deferred;
      s->second.exigible -= std::min(exigible, s->second.exigible);
      // VAT split between the two accounts is no amount of the document: its parts stay
      // in lei.
      const bool split_vat = !exigible.is_zero() && !deferred.is_zero();
      for (const auto& [account, part] :
           {std::pair{"4427", exigible}, std::pair{"4428", deferred}}) {
        if (part.is_zero()) continue;
        GlLine line = taxed(++n, account, part, 0, code, g.rate);
        if (!split_vat) in_currency(line, currency, as_sided(g.fx_vat, g.vat));
        note.lines.push_back(std::move(line));
      }
      continue;
    }
    const bool deferred = !advance && cash_vat && category == "S";
    auto [vd, vc] = credit_side(g.vat);
    GlLine vat = taxed(++n, deferred ? "4428" : "4427", vd, vc, code, g.rate);
    in_currency(vat, currency, as_sided(g.fx_vat, g.vat));
    note.lines.push_back(std::move(vat));
  }
  gl_generator_post(run, std::move(note));
}

// An invoice issued on a delivery note's basis books only what the note did not: the note
// booked its lines' revenue and VAT on 418 and 4428, and its reclassification moves them to
// 4111 and 4427. Lines matched by category, rate and revenue kind.
void take_out_aviz_lines(Run& run, GlGeneratorGroups& groups, const std::string& aviz_id,
                         const std::string& label) {
  GlGeneratorGroups booked;
  {
    auto st = run.read().cached(kLinkedAvizLines);
    st.bind(1, aviz_id);
    while (st.step()) add_issued_line(booked, st, 0, label);
  }
  for (const auto& [key, b] : booked) {
    const auto& [category, rate_text, kind] = key;
    auto same = std::find_if(groups.begin(), groups.end(), [&](const auto& entry) {
      const auto& [c, r, k] = entry.first;
      return util::trim(c) == util::trim(category) && entry.second.rate == b.rate &&
             util::trim(k) == util::trim(kind);
    });
    if (same == groups.end())
      same = groups.emplace(key, GlGeneratorGroup{b.rate, {}, {}, {}, {}}).first;
    same->second.subtotal -= b.subtotal;
    same->second.vat -= b.vat;
  }
  std::erase_if(groups, [](const auto& entry) {
    return entry.second.subtotal.is_zero() && entry.second.vat.is_zero();
  });
}

// The invoices issued in [from, to], a part of the run's range.
void post_issued_invoices(Run& run, std::string_view from, std::string_view to) {
  // Lines are read as the cursor passes their invoice; the notes written meanwhile go to
  // the ledger's tables only.
  auto st = run.read().prepare(kInvoicesWithLines);
  st.bind(1, run.company).bind(2, from).bind(3, to);
  bool more = st.step();
  while (more) {
    const IssuedInvoice inv{
        st.text(0),      st.text(1),        st.text(2), st.text(3),
        st.text(5),      st.text(7),        st.text(9), run.contact_cui(st, 3, 6),
        opt_text(st, 4), usable_rate(st, 8)};
    const std::string label = "factura " + (inv.full_number.empty() ? inv.id : inv.full_number);
    const std::string date = doc_date(inv.issue_date, label);
    const auto aviz_id = opt_text(st, kInvoicesWithLinesAviz);
    GlGeneratorGroups groups;
    do {
      if (st.int64(kInvoicesWithLinesFirstLine - 1) != 0)
        add_issued_line(groups, st, kInvoicesWithLinesFirstLine, label);
      more = st.step();
    } while (more && st.optional_text_view(0) == inv.id);
    if (aviz_id) take_out_aviz_lines(run, groups, *aviz_id, label);
    issued_groups_to_lei(groups, inv.currency, inv.rate);
    // Without lines the stale sweep removes an earlier note.
    if (!groups.empty()) post_issued_invoice(run, inv, date, groups);
  }
}

// ---------------------------------------------------------------- issued advance settlements

void post_advance_settlements(Run& run) {
  struct Row {
    std::string id, base, vat, rate, date, contact_id;
    std::optional<std::string> cui;
    std::string final_number, currency;
    std::optional<Decimal> fx;
    std::string category;
  };
  std::vector<Row> rows;
  {
    auto st = run.read().prepare(kAdvanceSettlements);
    st.bind(1, run.company).bind(2, run.from).bind(3, run.to);
    while (st.step())
      rows.push_back({st.text(0), st.text(2), st.text(3), st.text(4), st.text(5), st.text(6),
                      opt_text(st, 7), st.text(8), st.text(9), usable_rate(st, 10),
                      st.is_null(11) ? "S" : st.text(11)});
  }
  for (const auto& r : rows) {
    const std::string label = "regularizarea de avans " + r.id;
    const Decimal base_fx = doc_money(r.base, label), vat_fx = doc_money(r.vat, label);
    const Decimal base = lei_value(base_fx, r.currency, r.fx);
    const Decimal vat = lei_value(vat_fx, r.currency, r.fx);
    const NoteCurrency currency = note_currency(r.currency, r.fx);
    if (base.is_zero() && vat.is_zero()) continue;
    const Decimal rate = doc_rate(r.rate, label);
    const std::string date = doc_date(r.date, label);
    const std::string partner = util::format_saft_partner_id(r.contact_id, r.cui.value_or(""));
    const std::string code = util::map_saft_tax_code("S", rate, false);
    GlBuiltNote note;
    note.header = gl_generator_header(run, "VANZARI", "SALES", r.id, date, "ADVANCE_STORNO", r.id,
                                      "Storno avans regularizare " + r.final_number);
    note.header.customer_id = partner;
    const Decimal gross = base + vat;
    auto [cd, cc] = credit_side(gross);
    GlLine l1 = gl_line(1, "4111", cd, cc);
    l1.partner_cui = r.cui;
    l1.customer_id = partner;
    in_currency(l1, currency, as_sided(base_fx + vat_fx, gross));
    note.lines.push_back(std::move(l1));
    GlLine l2 = taxed(2, "419", base, 0, code, rate);
    l2.partner_cui = r.cui;
    l2.customer_id = partner;
    l2.tax_base = fixed2(-base);
    l2.tax_amount = fixed2(-vat);
    in_currency(l2, currency, base_fx);
    note.lines.push_back(std::move(l2));
    if (!vat.is_zero()) {
      // A final invoice under cash VAT holds its whole VAT on 4428 until paid, and its
      // payments move only what the advance left: the advance's part comes off 4428 here,
      // as its VAT was due on 4427 when the advance was cashed.
      const bool deferred = r.category == "S" && run.company_cash_vat_on(date);
      GlLine l3 = taxed(3, deferred ? "4428" : "4427", vat, 0, code, rate);
      in_currency(l3, currency, vat_fx);
      note.lines.push_back(std::move(l3));
    }
    gl_generator_post(run, std::move(note));
  }
}

// ---------------------------------------------------------------- received invoices

// Services performed by third parties, where the company's mapping names no account.
constexpr const char* kServiceExpense = "628";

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
                                         const std::string& date, const std::string& label) {
  std::vector<ReceivedLine> lines;
  for (const bool foreign : {false, true}) {
    auto st = run.read().cached(foreign ? kReceivedForeignVat : kReceivedVatLines);
    st.bind(1, invoice_id);
    while (st.step()) {
      ReceivedLine l;
      l.foreign = foreign;
      l.category = st.is_null(0) ? "S" : util::trim(st.text(0));
      l.rate = doc_rate(st.text(1), label);
      l.fx_base = doc_money(st.text(2), label);
      l.fx_vat = doc_money(st.text(3), label);
      if (!st.is_null(4) && !util::trim(st.text(4)).empty()) l.account = util::trim(st.text(4));
      l.base = lei_value(l.fx_base, currency, rate);
      l.vat = lei_value(*l.fx_vat, currency, rate);
      if (const auto own =
              foreign ? std::nullopt
                      : gl::self_assess_vat(l.category, l.rate, l.base, l.vat, date, label)) {
        l.rate = own->rate;
        l.vat = own->vat;
        l.fx_vat.reset();
      }
      lines.push_back(std::move(l));
    }
  }
  return lines;
}

// What a received invoice's note carries on 401: the supplier is owed no self-assessed VAT.
Decimal received_note_total(const std::vector<ReceivedLine>& lines) {
  Decimal total;
  for (const auto& l : lines) total += l.reverse_charge() ? l.base : l.base + l.vat;
  return total;
}

// `stated`: the invoice's total with VAT in its currency and in lei, when it differs from
// its VAT groups' sum (`total`): the supplier is owed the total, the difference is cost.
struct StatedTotal {
  Decimal fx, lei;
};

// The rounding of the amount to pay (what is owed beyond the total with VAT, payable plus
// prepaid less that total): an expense when it adds, an income when it takes away.
constexpr const char* kRoundingExpense = "658";
constexpr const char* kRoundingIncome = "7588";

GlBuiltNote build_received(const Run& run, const std::string& id, const std::string& ref,
                           const std::string& date, const std::string& cui, const Decimal& total,
                           const std::vector<ReceivedLine>& lines, bool advance, bool cash_vat,
                           const std::string& expense, const NoteCurrency& currency,
                           const std::optional<StatedTotal>& stated,
                           const std::optional<StatedTotal>& rounding = std::nullopt) {
  GlBuiltNote note;
  const std::string partner = util::format_saft_partner_id(id, cui);
  note.header =
      gl_generator_header(run, "CUMPARARI", "PURCHASE", ref, date, "RECEIVED_INVOICE", id,
                          (advance ? "Factură de avans primită " : "Factură primită ") + ref);
  note.header.supplier_id = partner;
  std::int64_t n = 0;
  Decimal total_fx;
  const auto vat_line = [&](std::string account, Decimal debit, Decimal credit,
                            const std::string& code, const ReceivedLine& l) {
    GlLine line = taxed(++n, std::move(account), debit, credit, code, l.rate);
    if (l.fx_vat) in_currency(line, currency, *l.fx_vat);
    note.lines.push_back(std::move(line));
  };
  for (const auto& l : lines) {
    const std::string& cost_account = l.account ? *l.account : expense;
    if (l.foreign) {
      // Base and foreign VAT are one cost (an advance's prepayment), with no Romanian tax.
      const auto cost = [&](const Decimal& lei, const Decimal& fx) {
        GlLine line = gl_line(++n, advance ? "4091" : cost_account, lei, 0);
        if (advance) {
          line.partner_cui = cui;
          line.supplier_id = partner;
        }
        in_currency(line, currency, fx);
        note.lines.push_back(std::move(line));
      };
      cost(l.base, l.fx_base);
      if (!l.vat.is_zero()) cost(l.vat, *l.fx_vat);
      total_fx += l.fx_base + *l.fx_vat;
      continue;
    }
    const std::string code = util::map_saft_tax_code(l.category, l.rate, true);
    GlLine base = taxed(++n, advance ? "4091" : cost_account, l.base, 0, code, l.rate);
    base.tax_base = fixed2(l.base);
    base.tax_amount = fixed2(l.vat);
    if (advance) {
      base.partner_cui = cui;
      base.supplier_id = partner;
    }
    in_currency(base, currency, l.fx_base);
    note.lines.push_back(std::move(base));
    const bool deferred = !advance && cash_vat && l.category == "S";
    if (!run.vat_payer_on(date)) {
      // The VAT charged, and the VAT self-assessed (still owed on 4427), cost the company.
      if (!l.vat.is_zero()) vat_line(advance ? "4091" : cost_account, l.vat, 0, code, l);
    } else {
      vat_line(deferred ? "4428" : "4426", l.vat, 0, code, l);
    }
    if (l.reverse_charge() && !l.vat.is_zero()) vat_line("4427", 0, l.vat, code, l);
    total_fx += l.fx_base;
    if (!l.reverse_charge() && l.fx_vat) total_fx += *l.fx_vat;
  }
  Decimal owed = total;
  if (stated) {
    GlLine rest = gl_line(++n, advance ? "4091" : expense, stated->lei - total, 0);
    in_currency(rest, currency, stated->fx - total_fx);
    note.lines.push_back(std::move(rest));
    owed = stated->lei;
    total_fx = stated->fx;
  }
  if (rounding) {
    const bool adds = rounding->lei > Decimal();
    GlLine line = adds ? gl_line(++n, kRoundingExpense, rounding->lei, 0)
                       : gl_line(++n, kRoundingIncome, 0, -rounding->lei);
    in_currency(line, currency, adds ? rounding->fx : -rounding->fx);
    note.lines.push_back(std::move(line));
    owed += rounding->lei;
    total_fx += rounding->fx;
  }
  GlLine closing = gl_line(++n, "401", 0, owed);
  closing.partner_cui = cui;
  closing.supplier_id = partner;
  in_currency(closing, currency, total_fx);
  note.lines.push_back(std::move(closing));
  return note;
}

void post_received_invoices(Run& run) {
  struct Row {
    std::string id, cui, date, series, number, currency;
    std::optional<Decimal> rate;
    bool advance, services;
    std::optional<std::string> stated, payable, prepaid;
  };
  std::vector<Row> rows;
  {
    auto st = run.read().prepare(kGlGeneratorReceived);
    st.bind(1, run.company).bind(2, run.from).bind(3, run.to);
    while (st.step())
      rows.push_back({st.text(0), st.text(1), st.text(3), st.text(4), st.text(5), st.text(6),
                      usable_rate(st, 7), !st.is_null(8) && st.int64(8) != 0,
                      !st.is_null(9) && st.int64(9) != 0, st.optional_text(10),
                      st.optional_text(11), st.optional_text(12)});
    auto skipped = run.read().prepare(kSkippedReceived);
    skipped.bind(1, run.company).bind(2, run.from).bind(3, run.to);
    while (skipped.step()) run.result.skipped_received_refs.push_back(skipped.text(0));
  }
  std::optional<std::string> service_expense;
  for (const auto& r : rows) {
    const std::string ref = r.number.empty() ? r.id : r.number;
    const std::string label = "factura primită " + ref;
    const std::string date = doc_date(r.date, label);
    // A foreign amount is never posted as lei: the invoice waits for its rate.
    if (!is_lei(r.currency) && !r.rate) {
      run.result.unrated_received_refs.push_back(ref);
      continue;
    }
    const std::vector<ReceivedLine> lines =
        received_lines(run, r.id, r.currency, r.rate, date, label);
    if (lines.empty()) {
      run.result.skipped_received_refs.push_back(ref);
      continue;
    }
    const Decimal total = received_note_total(lines);
    // The supplier is owed the invoice's stated total with VAT, whatever its VAT groups add
    // up to; a document without one is owed their sum.
    std::optional<StatedTotal> stated;
    if (r.stated && !util::trim(*r.stated).empty()) {
      const Decimal fx = doc_money(*r.stated, label);
      const Decimal lei = lei_value(fx, r.currency, r.rate);
      if (lei != total) stated = StatedTotal{fx, lei};
    }
    std::optional<StatedTotal> rounding;
    if (r.stated && r.payable && !util::trim(*r.stated).empty() &&
        !util::trim(*r.payable).empty()) {
      const Decimal prepaid =
          r.prepaid && !util::trim(*r.prepaid).empty() ? doc_money(*r.prepaid, label) : Decimal();
      const Decimal fx = doc_money(*r.payable, label) + prepaid - doc_money(*r.stated, label);
      if (!fx.is_zero()) rounding = StatedTotal{fx, lei_value(fx, r.currency, r.rate)};
    }
    const bool cash_vat = run.company_cash_vat_on(date) || run.partner_applies_cash_vat(r.cui);
    // Services bought go to the account the company's mapping names for services.
    std::string expense = "607";
    if (r.services) {
      if (!service_expense)
        service_expense = fetch_account_mapping(run.read(), run.company, "serviciu")
                              .expense_account.value_or(kServiceExpense);
      expense = *service_expense;
    }
    gl_generator_post(
        run, build_received(run, r.id, ref, date, r.cui, total, lines, r.advance, cash_vat, expense,
                            note_currency(r.currency, r.rate), stated, rounding));
  }
}

// ---------------------------------------------------------------- received advance settlements

void post_received_settlements(Run& run) {
  struct Row {
    std::string id, advance_id, base, vat, rate, date, cui;
    bool reverse_charge;
    std::string final_number, currency;
    std::optional<Decimal> fx;
    std::string category;
  };
  std::vector<Row> rows;
  {
    auto st = run.read().prepare(kReceivedSettlements);
    st.bind(1, run.company).bind(2, run.from).bind(3, run.to);
    while (st.step())
      rows.push_back({st.text(0), st.text(1), st.text(2), st.text(3), st.text(4), st.text(5),
                      st.text(6), !st.is_null(7) && st.int64(7) != 0, st.text(8), st.text(9),
                      usable_rate(st, 10), st.is_null(11) ? "S" : st.text(11)});
  }
  for (const auto& r : rows) {
    if (r.reverse_charge) {
      log::warn(kGlGeneratorTarget,
                "generate_gl_entries: sar peste ADVANCE_RECV_STORNO pentru un avans primit cu "
                "taxare inversă (AE/K) — storno-ul de avans (art.282) ar lăsa orfan piciorul 4427 "
                "al autolichidării; TVA se închide pe factura finală RC, nu prin storno de avans",
                {{"settlement_id", r.id}, {"advance_received_id", r.advance_id}});
      continue;
    }
    const std::string label = "regularizarea de avans primit " + r.id;
    // Like the advance's own note, a foreign advance without its rate waits for it.
    if (!is_lei(r.currency) && !r.fx) continue;
    const Decimal base_fx = doc_money(r.base, label), vat_fx = doc_money(r.vat, label);
    const Decimal base = lei_value(base_fx, r.currency, r.fx);
    const Decimal vat = lei_value(vat_fx, r.currency, r.fx);
    const NoteCurrency currency = note_currency(r.currency, r.fx);
    if (base.is_zero() && vat.is_zero()) continue;
    const Decimal rate = doc_rate(r.rate, label);
    const std::string date = doc_date(r.date, label);
    const std::string partner = util::format_saft_partner_id(r.id, r.cui);
    const std::string code = util::map_saft_tax_code("S", rate, true);
    GlBuiltNote note;
    note.header =
        gl_generator_header(run, "CUMPARARI", "PURCHASE", r.id, date, "ADVANCE_RECV_STORNO", r.id,
                            "Storno avans primit regularizare " + r.final_number);
    note.header.supplier_id = partner;
    std::int64_t n = 0;
    auto [bd, bc] = credit_side(base);
    GlLine l1 = taxed(++n, "4091", bd, bc, code, rate);
    l1.partner_cui = r.cui;
    l1.supplier_id = partner;
    l1.tax_base = fixed2(-base);
    l1.tax_amount = fixed2(-vat);
    in_currency(l1, currency, as_sided(base_fx, base));
    note.lines.push_back(std::move(l1));
    if (!vat.is_zero()) {
      // A final invoice under cash VAT holds its whole VAT on 4428 until paid: the advance's
      // part, deducted when the advance was booked, comes off 4428 here.
      const bool deferred = r.category == "S" &&
                            (run.company_cash_vat_on(date) || run.partner_applies_cash_vat(r.cui));
      auto [vd, vc] = credit_side(vat);
      // Outside VAT the advance's VAT was paid as part of the advance, never deducted.
      const char* account = !run.vat_payer_on(date) ? "4091" : (deferred ? "4428" : "4426");
      GlLine l2 = taxed(++n, account, vd, vc, code, rate);
      in_currency(l2, currency, as_sided(vat_fx, vat));
      note.lines.push_back(std::move(l2));
    }
    auto [sd, sc] = debit_side(base + vat);
    GlLine closing = gl_line(++n, "401", sd, sc);
    closing.partner_cui = r.cui;
    closing.supplier_id = partner;
    in_currency(closing, currency, as_sided(base_fx + vat_fx, base + vat));
    note.lines.push_back(std::move(closing));
    gl_generator_post(run, std::move(note));
  }
}

// ---------------------------------------------------------------- payments

struct Treasury {
  std::string journal, account;
};

Treasury treasury(const std::string& method, bool foreign) {
  const std::string m = util::ascii_lower(method);
  if (m == "cash" || m == "numerar") return {"CASA", foreign ? "5314" : "5311"};
  return {"BANCA", foreign ? "5124" : "5121"};
}

struct GlGeneratorValued {
  Decimal at_invoice_rate, booked, cash;
};

// Booked and cash values of one payment; the revaluation rule for a foreign invoice
// with a rate. `posted_total` gives what the invoice's own note carries in lei.
GlGeneratorValued value_payment(Run& run, const char* earlier_sql, const std::string& kind,
                                const std::string& invoice_id, const std::string& payment_id,
                                const std::string& paid_at, const Decimal& amount,
                                const std::string& currency, const std::optional<Decimal>& inv_rate,
                                const std::optional<Decimal>& pay_rate,
                                const std::string& inv_total, const std::string& label,
                                const std::function<Decimal()>& posted_total) {
  GlGeneratorValued v;
  v.at_invoice_rate = lei_value(amount, currency, inv_rate);
  const bool foreign = !is_lei(currency);
  if (foreign && inv_rate) {
    Decimal prior;
    {
      auto st = run.read().cached(earlier_sql);
      st.bind(1, invoice_id).bind(2, paid_at).bind(3, payment_id);
      while (st.step()) prior += doc_money(st.text(0), label);
    }
    const Decimal before = doc_money(inv_total, label) - prior;
    const Decimal after = before - amount;
    const Decimal ref = month_end_fx_rate(run.read(), run.company, invoice_id, kind,
                                          paid_at.substr(0, 7), *inv_rate);
    v.booked = round2(before * ref) - round2(after * ref);
    // The invoice's note converts each VAT group, the payments the whole amount: the
    // payment that settles the foreign balance also takes the bani between the two, so
    // nothing is left on the partner's account.
    if (after.is_zero()) {
      const Decimal whole = doc_money(inv_total, label);
      v.booked += posted_total() - round2(whole * *inv_rate);
    }
  } else {
    v.booked = v.at_invoice_rate;
  }
  if (!foreign)
    v.cash = amount;
  else if (inv_rate && pay_rate)
    v.cash = round2(amount * *pay_rate);
  else
    v.cash = v.booked;
  return v;
}

void post_customer_payments(Run& run) {
  struct Row {
    std::string id, invoice_id, paid_at, amount, method, currency, contact_id;
    std::optional<Decimal> pay_rate, inv_rate;
    std::optional<std::string> cui, storno_ref;
    std::string total, issue_date, status, kind, number;
  };
  // Each is posted as it is read, while the writer takes the notes before it.
  const auto post = [&](const Row& r) {
    const std::string label = "plata " + r.id;
    const std::string date = doc_date(r.paid_at, label);
    const Decimal amount = doc_money(r.amount, label);
    const bool foreign = !is_lei(r.currency);
    Decimal settled, settled_lei;
    {
      auto st = run.read().cached(kGlGeneratorSettledOfFinal);
      st.bind(1, r.invoice_id);
      while (st.step()) {
        const Decimal base = doc_money(st.text(0), label), vat = doc_money(st.text(1), label);
        const std::string currency = st.text(2);
        const auto fx = usable_rate(st, 3);
        settled += base + vat;
        settled_lei += lei_value(base, currency, fx) + lei_value(vat, currency, fx);
      }
    }
    const std::string due = (doc_money(r.total, label) - settled).to_string();
    const GlGeneratorValued v = value_payment(
        run, kEarlierPayments, "ISSUED", r.invoice_id, r.id, r.paid_at, amount, r.currency,
        r.inv_rate, r.pay_rate, due, label, [&] {
          return issued_lei_total(run, r.invoice_id, r.currency, r.inv_rate, label) - settled_lei;
        });
    const Decimal diff = v.cash - v.booked;
    std::vector<VatShare> shares;
    if (!r.storno_ref && r.kind != "advance" && run.company_cash_vat_on(r.issue_date)) {
      shares = invoice_vat_lines(run.read(), r.invoice_id, r.id, r.paid_at, r.currency, r.inv_rate,
                                 v.at_invoice_rate);
    }
    const Treasury t = treasury(r.method, foreign);
    const std::string partner = util::format_saft_partner_id(r.contact_id, r.cui.value_or(""));
    GlBuiltNote note;
    note.header = gl_generator_header(run, t.journal, "PAYMENT", r.id, date, "PAYMENT", r.id,
                                      "Încasare factură " + r.number);
    note.header.customer_id = partner;
    std::int64_t n = 0;
    GlLine money = gl_line(++n, t.account, v.cash, 0);
    if (foreign) {
      money.currency_code = r.currency;
      money.amount_fx_foreign = amount;
      if (r.inv_rate && r.pay_rate) money.exchange_rate = r.pay_rate;
    }
    note.lines.push_back(std::move(money));
    GlLine receivable = gl_line(++n, "4111", 0, v.booked);
    receivable.partner_cui = r.cui;
    receivable.customer_id = partner;
    // The receivable is carried at the rates of the invoice and its revaluations: its
    // amount in the currency, no one rate.
    if (foreign && r.inv_rate) {
      receivable.currency_code = r.currency;
      receivable.amount_fx_foreign = amount;
    }
    note.lines.push_back(std::move(receivable));
    if (!diff.is_zero()) {
      if (diff.is_negative())
        note.lines.push_back(gl_line(++n, "665", diff.abs(), 0));
      else
        note.lines.push_back(gl_line(++n, "765", 0, diff));
    }
    // A negative share (a settled advance's rate the final invoice lacks) moves back what
    // its settlement took off 4428.
    for (const auto& s : shares) {
      const std::string code = util::map_saft_tax_code("S", s.rate, false);
      auto [dd, dc] = debit_side(s.vat);
      note.lines.push_back(taxed(++n, "4428", dd, dc, code, s.rate));
      auto [cd, cc] = credit_side(s.vat);
      GlLine due = taxed(++n, "4427", cd, cc, code, s.rate);
      due.tax_amount = fixed2(s.vat);
      note.lines.push_back(std::move(due));
    }
    gl_generator_post(run, std::move(note));
  };
  auto st = run.read().prepare(kGlGeneratorPayments);
  st.bind(1, run.company).bind(2, run.from).bind(3, run.to);
  while (st.step()) {
    Row r;
    r.id = st.text(0);
    r.invoice_id = st.text(1);
    r.paid_at = st.text(2);
    r.amount = st.text(3);
    r.method = st.is_null(4) ? "transfer" : st.text(4);
    r.pay_rate = usable_rate(st, 5);
    r.currency = st.text(6);
    r.contact_id = st.text(7);
    r.cui = run.contact_cui(st, 7, 8);
    r.inv_rate = usable_rate(st, 9);
    r.total = st.text(10);
    r.issue_date = st.text(11);
    r.status = st.text(12);
    r.storno_ref = opt_text(st, 13);
    r.kind = st.text(14);
    r.number = st.text(15);
    post(r);
  }
}

struct ReceivedShareLine {
  std::string category;
  std::string rate_text;
  Decimal base, vat;
};

std::vector<VatShare> received_vat_shares(Run& run, const std::string& invoice_id,
                                          const std::string& payment_id, const std::string& paid_at,
                                          const std::string& currency,
                                          const std::optional<Decimal>& rate, const Decimal& paid,
                                          const std::string& label) {
  std::int64_t total = 0;
  std::map<std::int64_t, std::pair<Decimal, RateLine>> keys;
  {
    auto st = run.read().cached(kReceivedVatLines);
    st.bind(1, invoice_id);
    while (st.step()) {
      const std::string category = st.is_null(0) ? "S" : util::trim(st.text(0));
      const Decimal base = lei_value(doc_money(st.text(2), label), currency, rate);
      const Decimal vat = lei_value(doc_money(st.text(3), label), currency, rate);
      total += bani(base);
      if (category != "K" && category != "AE") total += bani(vat);
      if (category != "S") continue;
      const Decimal r = doc_rate(st.text(1), label);
      auto [it, fresh] = keys.try_emplace(rate_key(r), r, RateLine{rate_key(r), 0, 0});
      it->second.second.base += bani(base);
      it->second.second.vat += bani(vat);
    }
  }
  // What the settled advances left is what the payments share out.
  if (!keys.empty()) {
    const SettledAdvances settled = settled_advances_of(run.read(), invoice_id, true);
    total -= settled.gross;
    for (const auto& [key, off] : settled.by_key) {
      auto it = keys.try_emplace(key, settled.rates.at(key), RateLine{key, 0, 0}).first;
      it->second.second.base -= off.base;
      it->second.second.vat -= off.vat;
    }
  }
  std::vector<RateLine> lines;
  if (!keys.empty() && total >= 1)
    for (const auto& [key, entry] : keys) lines.push_back(entry.second);
  std::int64_t prior = 0;
  {
    auto st = run.read().cached(kEarlierReceivedPayments);
    st.bind(1, invoice_id).bind(2, paid_at).bind(3, payment_id);
    while (st.step()) {
      const auto b = bani(lei_value(doc_money(st.text(0), label), currency, rate));
      if (b > 0) prior += b;
    }
  }
  std::vector<VatShare> out;
  for (const auto& s : allocate_signed_share(total, lines, prior, bani(paid))) {
    if (s.vat == 0) continue;
    out.push_back({keys.at(s.rate_key).first, Decimal::from_scaled(s.vat, 2)});
  }
  return out;
}

void post_supplier_payments(Run& run) {
  struct Row {
    std::string id, invoice_id, paid_at, amount, method, cui, issue_date, total, currency, number;
    std::optional<Decimal> pay_rate, inv_rate;
    bool advance;
  };
  // Each is posted as it is read, while the writer takes the notes before it.
  const auto post = [&](const Row& r) {
    const std::string label = "plata furnizor " + r.id;
    const std::string date = doc_date(r.paid_at, label);
    const Decimal amount = doc_money(r.amount, label);
    const bool foreign = !is_lei(r.currency);
    const GlGeneratorValued v =
        value_payment(run, kEarlierReceivedPayments, "RECEIVED", r.invoice_id, r.id, r.paid_at,
                      amount, r.currency, r.inv_rate, r.pay_rate, r.total, label, [&] {
                        return received_note_total(received_lines(run, r.invoice_id, r.currency,
                                                                  r.inv_rate, r.issue_date, label));
                      });
    const Decimal diff = v.cash - v.booked;
    std::vector<VatShare> shares;
    if (!r.advance && run.vat_payer_on(r.issue_date) &&
        (run.company_cash_vat_on(r.issue_date) || run.partner_applies_cash_vat(r.cui))) {
      shares = received_vat_shares(run, r.invoice_id, r.id, r.paid_at, r.currency, r.inv_rate,
                                   v.at_invoice_rate, label);
    }
    const Treasury t = treasury(r.method, foreign);
    const std::string partner = util::format_saft_partner_id(r.invoice_id, r.cui);
    GlBuiltNote note;
    note.header = gl_generator_header(run, t.journal, "PAYMENT", r.id, date, "RECEIVED_PAYMENT",
                                      r.id, "Plată furnizor factură " + r.number);
    note.header.supplier_id = partner;
    std::int64_t n = 0;
    GlLine payable = gl_line(++n, "401", v.booked, 0);
    payable.partner_cui = r.cui;
    payable.supplier_id = partner;
    if (foreign && r.inv_rate) {
      payable.currency_code = r.currency;
      payable.amount_fx_foreign = amount;
    }
    note.lines.push_back(std::move(payable));
    GlLine money = gl_line(++n, t.account, 0, v.cash);
    if (foreign) {
      money.currency_code = r.currency;
      money.amount_fx_foreign = amount;
      if (r.inv_rate && r.pay_rate) money.exchange_rate = r.pay_rate;
    }
    note.lines.push_back(std::move(money));
    // Paying more lei than the payable was carried at is a loss.
    if (!diff.is_zero()) {
      if (diff.is_negative())
        note.lines.push_back(gl_line(++n, "765", 0, diff.abs()));
      else
        note.lines.push_back(gl_line(++n, "665", diff, 0));
    }
    for (const auto& s : shares) {
      const std::string code = util::map_saft_tax_code("S", s.rate, true);
      auto [dd, dc] = debit_side(s.vat);
      GlLine deductible = taxed(++n, "4426", dd, dc, code, s.rate);
      deductible.tax_amount = fixed2(s.vat);
      note.lines.push_back(std::move(deductible));
      auto [cd, cc] = credit_side(s.vat);
      note.lines.push_back(taxed(++n, "4428", cd, cc, code, s.rate));
    }
    gl_generator_post(run, std::move(note));
  };
  auto st = run.read().prepare(kGlGeneratorReceivedPayments);
  st.bind(1, run.company).bind(2, run.from).bind(3, run.to);
  while (st.step()) {
    Row r;
    r.id = st.text(0);
    r.invoice_id = st.text(1);
    r.paid_at = st.text(2);
    r.amount = st.text(3);
    r.method = st.is_null(4) ? "transfer" : st.text(4);
    r.pay_rate = usable_rate(st, 5);
    r.cui = st.text(6);
    r.issue_date = st.text(7);
    r.inv_rate = usable_rate(st, 8);
    r.total = st.text(9);
    r.advance = !st.is_null(10) && st.int64(10) != 0;
    r.currency = st.text(11);
    r.number = st.text(12);
    post(r);
  }
}

// Below this many keys the sweep looks them up on the run's thread alone.
constexpr std::size_t kSweepKeysAShare = 8192;
constexpr unsigned kSweepShares = 3;

struct GlRangeNote {
  std::string id;
  GlGeneratorKey key;
};

// The notes of the generator's sources dated in the run's range, each found by its key.
struct GlRangeNotes {
  using Key = std::pair<std::string_view, std::string_view>;
  struct KeyHash {
    std::size_t operator()(const Key& k) const {
      const std::size_t type = std::hash<std::string_view>{}(k.first);
      return type ^ (std::hash<std::string_view>{}(k.second) + 0x9e3779b97f4a7c15ULL + (type << 6) +
                     (type >> 2));
    }
  };
  std::vector<GlRangeNote> notes;
  std::unordered_map<Key, std::size_t, KeyHash> at;  // into `notes`, filled once they are read
};

// Read on `conn`, into `out`; the keys are found by hash: sorting a month's keys and searching
// them took the run's last twenty milliseconds, with every other thread done.
void gl_notes_in_range(const Run& run, Connection& conn, GlRangeNotes& out) {
  auto st = conn.prepare(kNotesInRange);
  st.bind(1, run.company).bind(2, run.from).bind(3, run.to);
  while (st.step()) out.notes.push_back({st.text(0), {st.text(1), st.text(2)}});
  out.at.reserve(out.notes.size());
  for (std::size_t i = 0; i < out.notes.size(); ++i)
    out.at.emplace(GlRangeNotes::Key(out.notes[i].key.first, out.notes[i].key.second), i);
}

// Notes of the generator's sources dated in the range whose source this run did not
// post: a document rejected, back to draft, moved out of the range, without lines or
// now zero. They would otherwise keep figures the documents no longer have.
//
// A stale note was there before the run (every note the run writes it posted), so the notes
// are read as the run found them, while the last notes are still being written.
// `found`, when given, are the range's notes read beside the run on a reader of its own.
void sweep_stale_notes(Run& run, const std::set<GlGeneratorKey>& also_kept,
                       std::optional<GlRangeNotes>& found) {
  if (!found) gl_notes_in_range(run, run.read(), found.emplace());
  // The keys are looked up a share a core: each lookup is mostly a wait for memory, and the
  // run's other threads are done by now.
  const GlRangeNotes& range = *found;
  const auto mark = [&range, &keys = run.posted](std::size_t first, std::size_t end) {
    std::vector<char> posted(range.notes.size());
    for (std::size_t i = first; i < end; ++i)
      if (auto at = range.at.find(GlRangeNotes::Key(keys[i].first, keys[i].second));
          at != range.at.end())
        posted[at->second] = 1;
    return posted;
  };
  const std::size_t shares =
      run.posted.size() < kSweepKeysAShare ? std::size_t{1} : util::usable_cores(kSweepShares);
  std::vector<std::future<std::vector<char>>> others;
  for (std::size_t k = 1; k < shares; ++k)
    others.push_back(util::beside([&mark, &run, k, shares] {
      return mark(run.posted.size() * k / shares, run.posted.size() * (k + 1) / shares);
    }));
  std::vector<char> posted = mark(0, run.posted.size() / shares);
  for (auto& other : others) {
    const std::vector<char> marked = other.get();
    for (std::size_t i = 0; i < posted.size(); ++i) posted[i] |= marked[i];
  }
  std::vector<std::string> stale;
  for (std::size_t i = 0; i < posted.size(); ++i)
    if (!posted[i] && !also_kept.count(range.notes[i].key)) stale.push_back(range.notes[i].id);
  run.notes.flush();
  for (const auto& id : stale) run.tx.prepare(kGlGeneratorDeleteNote).bind(1, id).exec();
  if (!stale.empty())
    log::info(kGlGeneratorTarget, "generate_gl_entries: note fără document selectat șterse",
              {{"company_id", run.company}, {"count", std::to_string(stale.size())}});
}

// Foreign keys left unchecked for the run's transaction: every note is written with the
// company its documents belong to and its lines right after it, and a note's own trigger
// takes its lines down before it goes, so checking each line's note and each note's company
// again only cost a lookup per row. Taken before the transaction begins (SQLite ignores the
// setting inside one) and given back once it has ended, committed or rolled back.
class ForeignKeysOff {
 public:
  explicit ForeignKeysOff(Connection& conn) : conn_(conn) {
    auto st = conn_.prepare(kForeignKeys);
    on_ = st.step() && st.int64(0) != 0;
    if (on_) conn_.exec(kForeignKeysOff);
  }
  ForeignKeysOff(const ForeignKeysOff&) = delete;
  ForeignKeysOff& operator=(const ForeignKeysOff&) = delete;
  ~ForeignKeysOff() {
    try {
      restore();
    } catch (const std::exception& e) {
      log::warn(kGlGeneratorTarget, "foreign keys not turned back on", {{"err", e.what()}});
    }
  }
  void restore() {
    if (!on_) return;
    on_ = false;
    conn_.exec(kForeignKeysOn);
  }

 private:
  Connection& conn_;
  bool on_ = false;
};

// The months the range covers from their first day to their last, as YYYY-MM.
std::vector<std::string> whole_months(std::string_view from, std::string_view to) {
  using namespace std::chrono;
  std::vector<std::string> out;
  const auto a = util::parse_iso_date(from);
  const auto b = util::parse_iso_date(to);
  if (!a || !b) return out;
  year_month m = a->year() / a->month();
  if (a->day() != day{1}) m += months{1};
  year_month end = b->year() / b->month();
  if (year_month_day{b->year() / b->month() / last} != *b) end -= months{1};
  for (; m <= end; m += months{1})
    out.push_back(
        fmt::format("{:04}-{:02}", static_cast<int>(m.year()), static_cast<unsigned>(m.month())));
  return out;
}

// What a run read its sources at; taken on the run's own transaction, after its reads.
struct SourceStamp {
  std::int64_t changes = 0, tick = 0;
};

SourceStamp take_source_stamp(Connection& conn) {
  // The update is done by the first step, which answers its one row.
  auto st = conn.prepare(kSourceChanges);
  if (!st.step()) return {};
  return {st.int64(0), st.int64(1)};
}

// Records the whole months of the range as generated from the sources as they were when
// the run read them: a source of the month written since then leaves it stale.
void record_generated_months(Connection& conn, std::string_view company_id, std::string_view from,
                             std::string_view to, const SourceStamp& stamp) {
  const auto months = whole_months(from, to);
  if (months.empty()) return;
  Transaction tx(conn);
  for (const auto& month : months)
    conn.cached(kRecordGenerated)
        .bind(1, company_id)
        .bind(2, month)
        .bind(3, stamp.changes)
        .bind(4, stamp.tick)
        .exec();
  tx.commit();
}

}  // namespace

bool gl_month_is_current(Pool& pool, std::string_view company_id, std::string_view month) {
  auto conn = pool.acquire();
  auto st = conn->cached(kMonthCurrent);
  st.bind(1, company_id).bind(2, month);
  return st.step();
}

util::Decimal month_end_fx_rate(Connection& conn, std::string_view company_id,
                                std::string_view invoice_id, std::string_view invoice_kind,
                                std::string_view month, const util::Decimal& fallback) {
  auto st = conn.cached(kMonthEndRate);
  st.bind(1, company_id).bind(2, invoice_id).bind(3, invoice_kind).bind(4, month);
  if (!st.step()) return fallback;
  const std::string text = st.text(0);
  if (auto d = Decimal::parse_with_exponent(util::trim(text))) return *d;
  throw AppError::validation(fmt::format(fmt::runtime(kBadFxRate), text, invoice_id));
}

// A second connection for the run's documents, its read begun at once: opened while the run
// holds the write lock, it reads the books as the run found them. None when it cannot be
// opened; the run then reads on its own transaction. An idle one of the pool is taken first.
using GlDocumentReader = LentConnection;

std::unique_ptr<GlDocumentReader> open_document_reader(Pool& pool) {
  ConnectionOptions options = pool.connection_options();
  options.create_if_missing = false;
  try {
    auto idle = pool.take_idle();
    auto reader = std::make_unique<GlDocumentReader>(
        idle ? std::move(*idle) : Connection::open(options), pool);
    reader->snapshot.emplace(reader->conn, Transaction::Mode::Deferred);
    reader->conn.prepare(kSnapshotStart).step();
    return reader;
  } catch (const AppError&) {
    return nullptr;
  }
}

// `count` readers, opened at once; those that cannot be opened are none.
std::vector<std::unique_ptr<GlDocumentReader>> open_document_readers(Pool& pool,
                                                                     std::size_t count) {
  std::vector<std::future<std::unique_ptr<GlDocumentReader>>> opening;
  for (std::size_t k = 1; k < count; ++k)
    opening.push_back(util::beside([&pool] { return open_document_reader(pool); }));
  std::vector<std::unique_ptr<GlDocumentReader>> readers;
  readers.push_back(open_document_reader(pool));
  for (auto& f : opening) readers.push_back(f.get());
  return readers;
}

namespace {

// The threads a regeneration builds its notes on, at most.
constexpr unsigned kGlRunThreads = 8;

// Sorts after anything a date may carry after its day (char(1114111) in SQL).
constexpr std::string_view kLastCharacter = "\xF4\x8F\xBF\xBF";

// The day before a real date YYYY-MM-DD.
std::string gl_day_before(std::string_view date) {
  using namespace std::chrono;
  const year_month_day d{sys_days{*util::parse_iso_date(date)} - days{1}};
  return fmt::format("{:04}-{:02}-{:02}", static_cast<int>(d.year()),
                     static_cast<unsigned>(d.month()), static_cast<unsigned>(d.day()));
}

// Whether a month of the range was generated before.
bool generated_before(Connection& conn, std::string_view company_id, std::string_view from,
                      std::string_view to) {
  auto st = conn.cached(kGeneratedBefore);
  st.bind(1, company_id).bind(2, from).bind(3, to);
  return st.step();
}

// A part of a run built beside it (see GlSideNotes): its own run over [first, last], with the
// company's settings of the run, and its own reader.
struct GlRunSide {
  GlRunSide(Connection& conn, const Run& main, std::string first, std::string last)
      : run(conn, main.company, first, last) {
    run.cash_vat = main.cash_vat;
    run.cash_vat_start = main.cash_vat_start;
    run.cash_vat_end = main.cash_vat_end;
    run.vat_payer = main.vat_payer;
    run.vat_payer_since = main.vat_payer_since;
    run.cash_vat_partners = main.cash_vat_partners;
  }
  void start(std::unique_ptr<GlDocumentReader> opened, std::function<void(Run&)> build);
  bool started() const { return started_; }

  Run run;
  std::unique_ptr<GlDocumentReader> reader;
  GlSideNotes notes;  // last: its thread stops before the reader goes
  bool started_ = false;
};

void GlRunSide::start(std::unique_ptr<GlDocumentReader> opened, std::function<void(Run&)> build) {
  reader = std::move(opened);
  if (!reader) return;
  run.reader = &reader->conn;
  started_ = notes.start(run, reader->conn, std::move(build));
  if (!started_) reader.reset();
}

}  // namespace

GlGenerationResult generate_gl_journal(Pool& pool, std::string_view company_id,
                                       std::string_view from, std::string_view to) {
  auto locked = list_locked_periods_in_range(pool, company_id, from, to, kGeneratedNotes);
  if (!locked.empty())
    throw AppError::validation(fmt::format(
        fmt::runtime(kLockedRange), util::iso_to_ro_month(locked.front()),
        fmt::arg("lock", period_lock_kind(pool, company_id, locked.front(), kGeneratedNotes))));

  // Generations queue here, one at a time, holding no connection: each holds the write lock
  // for its whole run, and queued on SQLite's lock instead they would spend the pool and
  // the busy timeout of every other writer. A run keeps its turn to its last write (the Z
  // reports and the months' stamps after its commit): written after it, they would wait on
  // the next run's whole transaction and could outlast the busy timeout with the work done.
  static std::mutex one_at_a_time;
  std::unique_lock queue(one_at_a_time);
  auto conn = pool.acquire();
  // A year dirties about 110 MB of ledger pages at 50,000 invoices, four times that at 200,000.
  // Less room was slower (pages past it go to the log one at a time and are looked up there again),
  // more too (each page of room is fresh memory, and faulting it in cost more).
  std::optional<BulkWriteRoom> room(std::in_place, *conn, 256 * 1024);
  // Copying a year's pages from the log into the file is left until after the answer.
  CheckpointAfterAnswer checkpoint(pool, *conn);
  ForeignKeysOff unchecked(*conn);
  Transaction tx(*conn);
  Run run(*conn, company_id, from, to);
  // The register's search rows of the notes are written once the caller has its answer: a
  // year's are a fifth of what the run would write. Their months are marked meanwhile, and
  // a search fills them in before it reads.
  run.batch.defer_search();
  // Locks are read again on the writer's connection: a month locked meanwhile cannot
  // slip past.
  {
    auto st = conn->prepare(kLockedInRange);
    st.bind(1, company_id)
        .bind(2, from)
        .bind(3, to)
        .bind(4, static_cast<std::int64_t>(kGeneratedNotes));
    if (st.step())
      throw AppError::validation(fmt::format(
          fmt::runtime(kLockedRange), util::iso_to_ro_month(st.text(0)),
          fmt::arg("lock", period_lock_kind(*conn, company_id, st.text(0), kGeneratedNotes))));
  }
  {
    auto st = conn->prepare(kGlGeneratorCompany);
    st.bind(1, company_id);
    if (st.step()) {
      run.cash_vat = !st.is_null(0) && st.int64(0) != 0;
      run.cash_vat_start = st.optional_text(1);
      run.cash_vat_end = st.optional_text(2);
      run.vat_payer = st.is_null(3) || st.int64(3) != 0;
      run.vat_payer_since = st.optional_text(4);
    }
    auto partners = conn->prepare(kCashVatPartners);
    partners.bind(1, company_id);
    while (partners.step()) {
      auto n = partners.optional_text(0);
      if (n && !n->empty()) run.cash_vat_partners.insert(*n);
    }
  }
  const unsigned cores = util::usable_cores(kGlRunThreads);
  // A regeneration on a third core builds parts of the range beside the run, each on a reader
  // opened before the run writes, so each reads the books and the ledger as the run found
  // them: the later parts of the issued invoices, the received invoices after the last of
  // them, and the payments in parts of their own, about two fifths of the work. A first
  // generation is bound by its writer, which more threads would only crowd. A storno under
  // cash VAT reads the ledger as the run has written it: such a company's invoices are all
  // built by the run.
  const bool sides = cores > 2 && generated_before(*conn, company_id, from, to);
  const unsigned payment_parts = std::max(1U, (cores * 2 + 2) / 5);
  const std::vector<std::string> issued_starts =
      sides && !run.cash_vat ? util::later_parts_first_days(from, to, cores - payment_parts)
                             : std::vector<std::string>();
  std::vector<std::string> payment_firsts;
  if (sides) {
    payment_firsts = util::later_parts_first_days(from, to, payment_parts);
    payment_firsts.insert(payment_firsts.begin(), std::string(from));
  }
  std::vector<std::unique_ptr<GlDocumentReader>> readers;
  if (cores > 1)
    readers = open_document_readers(pool, 1 + issued_starts.size() + payment_firsts.size());
  std::unique_ptr<GlDocumentReader> reader = readers.empty() ? nullptr : std::move(readers[0]);
  if (reader && !run.notes.start(&reader->conn)) reader.reset();
  if (reader) run.reader = &reader->conn;
  std::optional<GlRangeNotes> in_range;  // before the sides: one writes it
  std::atomic<bool> range_taken{false};
  // The sweep's notes, as the run found them, read over the whole range by the side done first.
  const auto read_range = [&in_range, &range_taken,
                           whole = std::pair(std::string(from), std::string(to))](Run& r) {
    if (range_taken.exchange(true)) return;
    r.from = whole.first;
    r.to = whole.second;
    gl_notes_in_range(r, r.read(), in_range.emplace());
  };
  // Up to a part's next one, whatever a date carries after its day.
  const auto part_end = [&to](const std::vector<std::string>& starts, std::size_t k) {
    return k < starts.size() ? gl_day_before(starts[k]).append(kLastCharacter) : std::string(to);
  };
  std::vector<std::unique_ptr<GlRunSide>> invoices, payments;
  std::size_t next = 1;  // the reader of the next side
  // A side for each part beginning on one of `firsts`, each building `part` over its days;
  // the last then builds `then` from the range's first day, a part of its own.
  const auto start_parts = [&](std::vector<std::unique_ptr<GlRunSide>>& into,
                               const std::vector<std::string>& firsts, void (*part)(Run&),
                               void (*then)(Run&)) {
    for (std::size_t k = 0; k < firsts.size(); ++k) {
      auto& side = *into.emplace_back(
          std::make_unique<GlRunSide>(*conn, run, firsts[k], part_end(firsts, k + 1)));
      const bool last = k + 1 == firsts.size();
      side.start(std::move(readers[next++]), [&read_range, part, then = last ? then : nullptr,
                                              whole = std::string(from)](Run& r) {
        part(r);
        if (then) {
          r.from = whole;
          then(r);
        }
        read_range(r);
      });
    }
  };
  if (reader && sides) {
    // The received invoices, read from their own tables alone, are posted after the advances
    // as the run would.
    start_parts(
        invoices, issued_starts, [](Run& r) { post_issued_invoices(r, r.from, r.to); },
        [](Run& r) {
          r.side->end_part();
          post_received_invoices(r);
        });
    // The suppliers' payments, fewer, after the customers' last part.
    start_parts(payments, payment_firsts, post_customer_payments, post_supplier_payments);
  }
  // A part whose side could not start leaves the whole range to the run: the sides are
  // stopped first, so none reads the range for the sweep meanwhile.
  const auto started = [](const std::vector<std::unique_ptr<GlRunSide>>& parts) {
    return std::all_of(parts.begin(), parts.end(), [](const auto& p) { return p->started(); });
  };
  if (!started(invoices) || !started(payments)) {
    invoices.clear();
    payments.clear();
    in_range.reset();
    range_taken = false;
  }
  const bool invoices_beside = !invoices.empty();
  const bool payments_beside = !payments.empty();
  std::vector<std::string> reports;
  std::set<GlGeneratorKey> kept;
  try {
    if (invoices_beside) {
      post_issued_invoices(run, from, part_end(issued_starts, 0));
      for (auto& side : invoices) side->notes.post_into(run);
    } else {
      post_issued_invoices(run, from, to);
    }
    post_advance_settlements(run);
    if (invoices_beside) {
      GlRunSide& last = *invoices.back();
      last.notes.post_into(run);
      const auto take = [](std::vector<std::string>& from, std::vector<std::string>& into) {
        std::move(from.begin(), from.end(), std::back_inserter(into));
      };
      take(last.run.result.skipped_received_refs, run.result.skipped_received_refs);
      take(last.run.result.unrated_received_refs, run.result.unrated_received_refs);
    } else {
      post_received_invoices(run);
    }
    post_received_settlements(run);
    if (payments_beside) {
      for (auto& side : payments) side->notes.post_into(run);
    } else {
      post_customer_payments(run);
      post_supplier_payments(run);
    }
    {
      auto st = run.read().prepare(kPostedZ);
      st.bind(1, company_id).bind(2, from).bind(3, to);
      while (st.step()) {
        reports.push_back(st.text(0));
        kept.emplace("FISCAL_RECEIPT", reports.back());
      }
    }
    sweep_stale_notes(run, kept, in_range);
  } catch (...) {
    // A note refused before this fault was met first.
    if (auto refused = run.notes.drain()) std::rethrow_exception(refused);
    throw;
  }
  auto handed_over = run.notes.stop_comparing();
  run.reader = nullptr;
  reader.reset();
  run.result.journals_replaced = run.batch.replaced() + run.unchanged;
  const SourceStamp stamp = take_source_stamp(*conn);
  tx.commit();
  // Ended here, so the pages the next steps' connections take are not left in its runs.
  room.reset();
  unchecked.restore();

  for (const auto& id : reports) {
    post_fiscal_receipt_gl(pool, company_id, id);
    ++run.result.journals_inserted;
  }
  record_generated_months(*conn, company_id, from, to, stamp);
  if (util::answering())
    util::after_answer([pool = pool.weak_from_this(), company = std::string(company_id),
                        first = std::string(from), last = std::string(to)] {
      if (auto open = pool.lock()) write_pending_gl_note_search(*open, company, first, last);
    });
  else
    write_pending_gl_note_search(pool, company_id, from, to);
  // The range's notes, the keys posted (a few strings each of every note) and their hashes
  // are let go of once the caller has its answer.
  util::let_go_after_answer(
      std::tuple(std::move(in_range), std::move(run.posted), std::move(handed_over)));
  run.result.skipped_received = run.result.skipped_received_refs.size();
  return std::move(run.result);
}

}  // namespace tovanel::db::gl
