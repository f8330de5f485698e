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
#include "db/gl/amounts.hpp"
#include "db/gl/fiscal_receipt.hpp"
#include "db/gl/generator_run.hpp"
#include "db/gl/posting.hpp"
#include "db/period_locks.hpp"
#include "error/app_error.hpp"
#include "util/after_answer.hpp"
#include "util/cores.hpp"
#include "util/dates.hpp"
#include "util/text.hpp"

namespace tovanel::db::generator_detail {
namespace {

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
constexpr const char* kGeneratedBefore =
    "SELECT 1 FROM gl_generated_months WHERE company_id = ?1 AND month >= substr(?2, 1, 7) "
    "AND month <= substr(?3, 1, 7) LIMIT 1";
constexpr const char* kPostedZ =
    "SELECT id FROM fiscal_receipts WHERE company_id = ?1 AND status = 'POSTED' "
    "AND report_date >= ?2 AND report_date <= ?3 ORDER BY report_date, id";
// The bounds on transaction_date itself let the date index find the range, as the payments'
// do.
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

}  // namespace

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

namespace {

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

}  // namespace tovanel::db::generator_detail

namespace tovanel::db {

bool gl_month_is_current(Pool& pool, std::string_view company_id, std::string_view month) {
  using namespace generator_detail;
  auto conn = pool.acquire();
  auto st = conn->cached(kMonthCurrent);
  st.bind(1, company_id).bind(2, month);
  return st.step();
}

GlGenerationResult generate_gl_journal(Pool& pool, std::string_view company_id,
                                       std::string_view from, std::string_view to) {
  using namespace generator_detail;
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

}  // namespace tovanel::db
