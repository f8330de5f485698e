// The audit file: period, ledger preparation, the document frame, its Header with the
// company block, the ledger entries and the payments.

#include "db/gl/generator.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <numeric>
#include <optional>
#include <set>
#include <system_error>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include "db/declarations/saft_rows.hpp"
#include "db/gl/amounts.hpp"
#include "db/period_locks.hpp"
#include "domain/declarations/form_versions.hpp"
#include "domain/declarations/saft/parts.hpp"
#include "domain/declarations/saft/saft.hpp"
#include "domain/declarations/saft/sections.hpp"
#include "error/app_error.hpp"
#include "util/after_answer.hpp"
#include "util/cores.hpp"
#include "util/dates.hpp"
#include "util/private_file.hpp"
#include "util/saft_codes.hpp"
#include "util/text.hpp"

namespace tovanel::domain {
namespace {

constexpr std::string_view kBadQuarter = "Trimestrul D406 trebuie să fie 1-4.";
constexpr std::string_view kSaftGeneratorBadMonth = "Luna D406 trebuie să fie 1-12.";
constexpr std::string_view kSaftGeneratorBadYear = "Anul D406 trebuie să fie între 1970 și 2100.";
constexpr std::string_view kSaftGeneratorNoRate =
    "Documentul {} este în {} și nu are un curs de schimb valabil: completați cursul înainte de "
    "a genera D406.";
constexpr std::string_view kSaftGeneratorCannotWrite = "Nu s-a putut scrie fișierul D406: {}";
constexpr std::string_view kWriteError = "Eroare la scrierea fișierului D406: {}";
constexpr std::string_view kSaftGeneratorNoPhone =
    "Telefonul firmei lipsește: completați-l în Companii înainte de a genera D406.";
constexpr std::string_view kSaftGeneratorNoContact =
    "Persoana de contact a firmei lipsește: completați-o în Companii înainte de a genera D406.";

constexpr std::string_view kAuditFileVersion = "2.4.9";
constexpr std::string_view kSoftwareCompany = "KESTRAVON SRL";
constexpr std::string_view kSoftwareId = "zelvoran-desktop";
constexpr std::string_view kSoftwareVersion = "0.9.0";

int month_days(std::int64_t year, std::int64_t month) {
  switch (month) {
    case 1:
    case 3:
    case 5:
    case 7:
    case 8:
    case 10:
    case 12:
      return 31;
    case 2:
      return ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0) ? 29 : 28;
    default:
      return 30;
  }
}

std::string day_text(std::int64_t year, std::int64_t month, int day) {
  return fmt::format("{:04}-{:02}-{:02}", year, month, day);
}

// The Region of an address: the county upper-cased, "RO-" in front unless it is there.
std::string region_of(std::string_view county) {
  std::string upper = util::to_upper(county);
  if (upper.rfind("RO-", 0) != 0) upper = "RO-" + upper;
  return upper;
}

std::string saft_generator_country2(std::string_view country) {
  if (util::count_code_points(country) < 2) return "RO";
  return util::truncate_code_points(country, 2);
}

// The company's own number: trimmed, an "RO" or "ro" prefix taken off.
std::string registration_number(std::string_view cui) {
  std::string t = util::trim(cui);
  if (t.rfind("RO", 0) == 0 || t.rfind("ro", 0) == 0) t = util::trim(std::string_view(t).substr(2));
  return t;
}

std::string journal_description(const std::string& journal) {
  if (journal == "VANZARI") return "Jurnal vanzari";
  if (journal == "CUMPARARI") return "Jurnal cumparari";
  if (journal == "BANCA") return "Jurnal banca";
  return journal;
}

std::string note_label(const db::SaftNoteLine& r) {
  return fmt::format("nota contabilă {} ({})", r.transaction_id, r.journal_id);
}

// A note's day as doc_date reads it, with the day parsed; the label is made only for the
// refusal of a date that is no day.
std::pair<std::string, std::chrono::year_month_day> note_day(const db::SaftNoteLine& r) {
  const std::string_view t(r.transaction_date);
  if (t.size() == 10 || (t.size() > 10 && (t[10] == 'T' || t[10] == ' ')))
    if (const auto ymd = util::parse_iso_date(t.substr(0, 10)))
      return {std::string(t.substr(0, 10)), *ymd};
  const std::string date = db::doc_date(std::string(r.transaction_date), note_label(r));
  return {date, *util::parse_iso_date(date)};
}

void write_header(SaftWriter& w, const db::Company& company, const SaftPeriod& period) {
  w.start("Header");
  w.text("AuditFileVersion", kAuditFileVersion);
  w.text("AuditFileCountry", "RO");
  w.text("AuditFileDateCreated", util::today_local_iso());
  w.text("SoftwareCompanyName", kSoftwareCompany);
  w.text("SoftwareID", kSoftwareId);
  w.text("SoftwareVersion", kSoftwareVersion);
  write_saft_company(w, company);
  w.text("DefaultCurrencyCode", "RON");
  w.start("SelectionCriteria");
  w.text("SelectionStartDate", period.first);
  w.text("SelectionEndDate", period.last);
  w.end("SelectionCriteria");
  w.text("HeaderComment", saft_header_comment(period.kind));
  w.text("SegmentIndex", "1");
  w.text("TotalSegmentsInsequence", "1");
  w.text("TaxAccountingBasis", "A");
  w.end("Header");
}

// Where the document goes: its own bytes in order, and the bytes of its large sections,
// taken in at the current end from memory or from a file they overflowed into. Overflow
// files are made in `parts_dir`; errors name `named`.
struct SaftDocument {
  std::function<void(std::string_view)> write;
  std::function<void(std::string_view)> take;
  std::function<void(const SectionFile&)> append;
  std::filesystem::path parts_dir, named;
  // Told, before the sections are begun, of bytes they will write at least; may be empty.
  std::function<void(std::uint64_t)> foreseen = {};
};

// The fewest bytes a line of a ledger note takes in the file: its tags alone take more
// than twice this.
constexpr std::uint64_t kLeastLedgerLineBytes = 256;

// Thrown into a section's writer once another section has failed: its work is of no use.
struct SaftSectionStopped {};

// A connection of its own for a worker that writes sections. Each page of the period is
// read about once, so the usual page cache serves: a larger one only costs the filling.
using SaftReader = db::LentConnection;

// The connections the other workers read on: as many as there are cores to run them, up to
// one per large section; fewer when a connection cannot be opened. The pool's idle ones are
// taken first; the others are opened at once: each reads the schema first, some ten
// milliseconds.
std::vector<std::unique_ptr<SaftReader>> open_saft_readers(db::Pool& pool, unsigned wanted) {
  db::ConnectionOptions options = pool.connection_options();
  options.create_if_missing = false;
  std::vector<std::unique_ptr<SaftReader>> readers;
  while (readers.size() < wanted) {
    auto idle = pool.take_idle();
    if (!idle) break;
    readers.push_back(std::make_unique<SaftReader>(std::move(*idle), pool));
  }
  const auto open = [options] { return db::Connection::open(options); };
  std::vector<std::future<db::Connection>> opening;
  for (std::size_t k = readers.size(); k < wanted; ++k) opening.push_back(util::beside(open));
  for (auto& f : opening) {
    try {
      readers.push_back(std::make_unique<SaftReader>(f.get(), pool));
    } catch (const AppError&) {
      // The sections are shared among the workers there are.
    }
  }
  return readers;
}

// The connection the books are held still on while the readers begin: an idle one of the
// pool, at once, else one of its own (which first reads the schema).
class BooksLock {
 public:
  void take(db::Pool& pool) {
    if (auto idle = pool.try_acquire_idle()) pooled_.emplace(std::move(*idle));
    db::ConnectionOptions options = pool.connection_options();
    if (!pooled_) {
      options.create_if_missing = false;
      try {
        own_.emplace(db::Connection::open(options));
      } catch (const AppError&) {
        return;  // nor could the readers be opened
      }
    }
    if (!hold_books_still(pooled_ ? **pooled_ : *own_, options.busy_timeout_ms)) release();
  }
  explicit operator bool() const { return pooled_ || own_; }
  // Rolled back as it goes.
  void release() {
    pooled_.reset();
    own_.reset();
  }

 private:
  std::optional<db::PooledConnection> pooled_;
  std::optional<db::Connection> own_;
};

// One task of a month's or a quarter's file, run on a worker's connection: codes the tax
// table lists, what a large section states before its entries, or a piece of its entries
// (those of one day).
struct SaftTask {
  std::function<void(SaftTask&, SaftWriter&, const SectionScope&)> run;
  std::string first, last;  // the days read, both included
  int depth = 3;
  // What a piece wrote: its bytes, or all of them in a file of its own past kSaftPieceMemory.
  SaftBytes bytes;
  std::unique_ptr<SectionFile> spill;
  std::optional<SaftJournalOpening> opening;  // a journal's piece: its first line's
  SaftSectionHead head;
  SaftUsedTaxCodes codes;
  db::SaftLedgerSurvey survey;
  std::exception_ptr error;
  bool done = false;  // under the run's mutex
};

// A piece of up to this much is kept in memory; a larger one goes into a file.
constexpr std::size_t kSaftPieceMemory = std::size_t{8} << 20;

// The workers running the tasks in the document's order, each task on the connection of the
// worker that takes it. A piece is begun only within `window` tasks of the first the document
// has not taken in, so what waits in memory stays bounded whatever the period holds. The
// document's own thread runs the task it waits for when no worker has taken it. The tasks
// may come in two goes: the workers wait for more until the last are added. Every worker is
// stopped and waited for when this ends.
class SaftTaskRun {
 public:
  SaftTaskRun(std::deque<SaftTask>& tasks, std::size_t window, const db::Company& company,
              const SaftDocument& doc)
      : tasks_(tasks), window_(window), company_(company), doc_(doc) {}
  SaftTaskRun(const SaftTaskRun&) = delete;
  SaftTaskRun& operator=(const SaftTaskRun&) = delete;
  ~SaftTaskRun() { stop(); }

  // Every worker is stopped and waited for.
  void stop() {
    {
      const std::lock_guard lock(mutex_);
      stop_ = true;
    }
    moved_.notify_all();
    for (auto& t : threads_) t.join();
    threads_.clear();
  }

  // How many tasks past the last taken in may be begun.
  std::size_t window() const { return window_; }
  // The tasks before `first` state no entries: they are not held to the window.
  void set_first_piece(std::size_t first) { taken_in_ = first; }
  // The tasks that come after those given at first, the last there will be: made by `add`,
  // which appends them to the tasks, while no worker reads the list.
  template <typename Add>
  void add_last(const Add& add) {
    {
      const std::lock_guard lock(mutex_);
      add(tasks_);
      sealed_ = true;
    }
    moved_.notify_all();
  }
  // Read before any worker starts, and kept until they are stopped.
  void set_partners(const db::SaftPartnerBook* partners) { partners_ = partners; }

  // A worker of its own on `conn`; none when no thread can be had, the others then doing
  // its share. Once no task is left for it, the worker calls `done`, on its own thread.
  void start(db::Connection& conn, std::function<void()> done = {}) {
    try {
      threads_.emplace_back([this, &conn, done = std::move(done)] {
        for (;;) {
          SaftTask* task = take();
          if (!task) break;
          run(*task, conn);
        }
        if (done) done();
      });
    } catch (const std::system_error&) {
      // Fewer workers take the same tasks.
    }
  }

  // Waits for task `k`, running tasks up to it on `conn` while no worker has; its failure is
  // thrown here, the workers being stopped.
  SaftTask& wait(std::size_t k, db::Connection& conn) {
    std::unique_lock lock(mutex_);
    SaftTask& task = tasks_[k];
    while (!task.done) {
      if (next_ <= k && !stop_) {
        SaftTask& mine = tasks_[next_++];
        lock.unlock();
        run(mine, conn);
        lock.lock();
        continue;
      }
      moved_.wait(lock);
    }
    if (task.error) {
      stop_ = true;
      moved_.notify_all();
      std::rethrow_exception(task.error);
    }
    return task;
  }

  // The document has taken task `k` in: its memory serves a later piece, which may begin.
  void taken_in(std::size_t k) {
    {
      const std::lock_guard lock(mutex_);
      if (tasks_[k].bytes.data) spare_.push_back(std::exchange(tasks_[k].bytes, {}));
      tasks_[k].spill.reset();
      taken_in_ = std::max(taken_in_, k + 1);
    }
    moved_.notify_all();
  }

 private:
  // The next task for a worker, taken from the list under the lock as more may be added;
  // none once the run stops or every task, the last added, is taken.
  SaftTask* take() {
    std::unique_lock lock(mutex_);
    moved_.wait(lock, [&] {
      return stop_ || (next_ >= tasks_.size() && sealed_) ||
             (next_ < tasks_.size() && next_ < taken_in_ + window_);
    });
    if (stop_ || next_ >= tasks_.size()) return nullptr;
    return &tasks_[next_++];
  }

  void run(SaftTask& task, db::Connection& conn) {
    try {
      // The piece is written straight into the memory the document takes it from.
      SaftWriter w(
          [&](std::string_view bytes) {
            if (stop_) throw SaftSectionStopped{};
            if (!task.spill) task.spill = std::make_unique<SectionFile>(doc_.parts_dir, doc_.named);
            task.spill->write(bytes);
          },
          task.depth, kSaftPieceMemory, memory());
      task.run(task, w, {conn, company_.id, task.first, task.last, partners_});
      if (task.spill) w.flush();
      SaftBytes held = w.take();
      if (held.size > 0) {
        task.bytes = std::move(held);
      } else {
        const std::lock_guard lock(mutex_);
        spare_.push_back(std::move(held));
      }
    } catch (...) {
      task.error = std::current_exception();
    }
    {
      const std::lock_guard lock(mutex_);
      task.done = true;
    }
    moved_.notify_all();
  }

  // A piece's memory, made whole once and handed from piece to piece: growing and dropping
  // it for each took a third of the time. None when there is no spare: the writer makes it.
  SaftBytes memory() {
    const std::lock_guard lock(mutex_);
    if (spare_.empty()) return {};
    SaftBytes b = std::move(spare_.back());
    spare_.pop_back();
    return b;
  }

  std::deque<SaftTask>& tasks_;   // read and grown under the mutex; a task stays where it is
  std::vector<SaftBytes> spare_;  // under the mutex
  const std::size_t window_;
  const db::Company& company_;
  const SaftDocument& doc_;
  const db::SaftPartnerBook* partners_ = nullptr;
  std::mutex mutex_;
  std::condition_variable moved_;  // a task done, taken in, or the run stopped
  std::size_t next_ = 0, taken_in_ = 0;
  bool sealed_ = false;  // the last tasks are added
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
};

void build_year(SaftWriter& w, db::Connection& conn, const db::Company& company,
                const SaftPeriod& period, const FormVersion& version) {
  const db::Transaction snapshot(conn, db::Transaction::Mode::Deferred);
  const SectionScope s{conn, company.id, period.first, period.last};
  w.declaration();
  w.start_with_namespace(version.root, version.namespace_uri);
  write_header(w, company, period);
  write_saft_year_master_files(w, s);
  w.empty("GeneralLedgerEntries");
  w.start("SourceDocuments");
  w.empty("SalesInvoices");
  w.empty("PurchaseInvoices");
  w.empty("Payments");
  w.empty("MovementOfGoods");
  write_saft_asset_transactions(w, s);
  w.end("SourceDocuments");
  w.end(version.root);
  w.finish();
}

// The tasks of a month's or a quarter's file in the document's order: the tax codes of the
// ledger and of the issued invoices, then the pieces of each journal, of the issued and the
// received invoices and of the payments, a day each, with the headers of the three source
// sections among the journals' first pieces. The workers are begun on the readers'
// connections, the partners read on the connection given; the pieces come once the surveys
// have found the journals.
enum SaftHeadTask : std::size_t { kSalesHeadTask, kPurchasesHeadTask, kPaymentsHeadTask };
constexpr std::size_t kSaftHeadTasks = 3;

struct SaftTasks {
  std::vector<std::string> journals;  // those with lines, by id; known once the surveys are
  std::deque<SaftTask> tasks;
  // The surveys of the ledger end at `surveys`, the issued invoices' codes after them at
  // `codes`, a span of days each; the first piece follows.
  std::size_t surveys = 0, codes = 0;
  // The three headers, from `heads` on, among the journals' pieces.
  std::size_t heads = 0;
  // Where the pieces of each journal begin, then those of the three source sections, then
  // the end; the headers lie between two of them, or between two pieces of a journal.
  std::vector<std::size_t> begins;
  db::SaftPartnerBook partners;
  std::unique_ptr<SaftTaskRun> run;  // last: its workers stop before the tasks go
};

// The days of the period, both ends included.
std::vector<std::string> saft_period_days(const SaftPeriod& period) {
  std::vector<std::string> days;
  for (std::string day = period.first; day <= period.last && days.size() < 400;
       day = db::saft_day_after(day))
    days.push_back(day);
  return days;
}

using SaftTaskBody = std::function<void(SaftTask&, SaftWriter&, const SectionScope&)>;

std::unique_ptr<SaftTasks> begin_tasks(db::Connection& conn,
                                       std::vector<std::unique_ptr<SaftReader>>& readers,
                                       const SaftDocument& doc, const db::Company& company,
                                       const SaftPeriod& period) {
  auto out = std::make_unique<SaftTasks>();
  out->partners = db::saft_partner_book(conn);
  auto& tasks = out->tasks;
  // The survey and the issued invoices' codes are read in spans of days, two a reader and a
  // month at most each, so the readers end them about together: the journals and the tax
  // table wait for them whole. A month each left most of the readers waiting for the slowest.
  const std::vector<std::string> days = saft_period_days(period);
  const std::size_t spans =
      std::min(days.size(), std::max(saft_period_months(period).size(), 2 * readers.size()));
  const auto spanned = [&](const SaftTaskBody& body) {
    for (std::size_t k = 0; k < spans; ++k) {
      SaftTask& t = tasks.emplace_back();
      t.run = body;
      t.first = days[k * days.size() / spans];
      t.last = days[(k + 1) * days.size() / spans - 1];
    }
  };
  spanned([](SaftTask& t, SaftWriter&, const SectionScope& s) {
    t.survey = db::saft_ledger_survey(s.conn, s.company_id, s.first, s.last);
  });
  out->surveys = tasks.size();
  spanned(
      [](SaftTask& t, SaftWriter&, const SectionScope& s) { saft_sales_tax_codes(s, t.codes); });
  out->codes = tasks.size();
  // Four pieces a worker in memory, and the one the document takes in: with fewer, a worker
  // often waited for the document to take one in while it waited for a core.
  const std::size_t window = 4 * (readers.size() + 1) + 1;
  out->run = std::make_unique<SaftTaskRun>(tasks, window, company, doc);
  out->run->set_first_piece(out->codes);
  out->run->set_partners(&out->partners);
  // A reader's read ends once its worker has no task left, beside the others' last pieces;
  // the connection goes back after the answer (see build_period).
  for (auto& r : readers) out->run->start(r->conn, [&r] { r->snapshot.reset(); });
  return out;
}

// The pieces, a day each, of the journals the surveys found and of the issued and the received
// invoices and of the payments: the last tasks of the run. The source sections' headers come
// a window's worth of pieces into the journals, or before the issued invoices with fewer:
// read before the first piece, they held the file's bytes from the disk for a tenth of a
// second, and they are first needed once the ledger is written.
void add_saft_pieces(SaftTasks& out, std::vector<std::string> journals, const SaftPeriod& period) {
  out.journals = std::move(journals);
  const std::vector<std::string> days = saft_period_days(period);
  out.run->add_last([&](std::deque<SaftTask>& tasks) {
    const std::size_t heads_at =
        tasks.size() + std::min(out.run->window(), out.journals.size() * days.size());
    bool headed = false;
    const auto add_heads = [&] {
      if (std::exchange(headed, true)) return;
      out.heads = tasks.size();
      const SaftTaskBody bodies[kSaftHeadTasks] = {
          [](SaftTask& t, SaftWriter&, const SectionScope& s) { t.head = saft_sales_head(s); },
          [](SaftTask& t, SaftWriter&, const SectionScope& s) { t.head = saft_purchase_head(s); },
          [](SaftTask& t, SaftWriter&, const SectionScope& s) { t.head = saft_payments_head(s); }};
      for (const SaftTaskBody& body : bodies) {
        SaftTask& t = tasks.emplace_back();
        t.run = body;
        t.first = period.first;
        t.last = period.last;
      }
    };
    const auto pieces = [&](const SaftTaskBody& body, bool journal) {
      if (!journal) add_heads();
      out.begins.push_back(tasks.size());
      for (const std::string& day : days) {
        if (journal && tasks.size() == heads_at) add_heads();
        SaftTask& t = tasks.emplace_back();
        t.run = body;
        t.first = day;
        t.last = day;
      }
    };
    for (const std::string& id : out.journals)
      pieces(
          [id](SaftTask& t, SaftWriter& w, const SectionScope& s) {
            t.head.entries = write_saft_journal_notes(w, s, id, t.opening);
          },
          true);
    pieces([](SaftTask&, SaftWriter& w, const SectionScope& s) { write_saft_sales_entries(w, s); },
           false);
    pieces(
        [](SaftTask&, SaftWriter& w, const SectionScope& s) { write_saft_purchase_entries(w, s); },
        false);
    pieces(
        [](SaftTask&, SaftWriter& w, const SectionScope& s) { write_saft_payment_entries(w, s); },
        false);
    out.begins.push_back(tasks.size());
  });
}

constexpr unsigned kSaftWorkers = 8;

// A month or a quarter. The ledger's journals, the issued and received invoices and the
// payments, nearly all of the file, are written a day at a time by workers on connections of
// their own that read one snapshot of the books, and taken into the file in its order as
// they come; the codes the tax table lists and the sections' headers are read first, so
// nothing waits for a whole section. A failure is the one the sections would give written
// one after the other: the master files' first, then the ledger's, the issued invoices',
// the tax table's, and so on; a section's header's before its entries'.
void build_period(SaftDocument& doc, db::Pool& pool, const db::Company& company,
                  const SaftPeriod& period, const FormVersion& version) {
  auto conn = pool.acquire();
  // A worker on every core: the document's thread mostly waits for their pieces and hands
  // them to the disk, so a core left to it alone idles.
  const unsigned cores = util::usable_cores(kSaftWorkers);
  const unsigned wanted = cores > 1 ? cores : 0;
  // The snapshot every connection reads is begun here at once, under a write lock another
  // connection holds until the readers have begun theirs: the file's first page waits
  // neither for them to open nor for their sections. Without the lock (a long write is
  // under way) one connection reads every section, one after the other.
  BooksLock lock;
  if (wanted > 0) lock.take(pool);
  const db::Transaction snapshot(*conn, db::Transaction::Mode::Deferred);
  start_reading(*conn);
  const SectionScope s{*conn, company.id, period.first, period.last};
  // Known at once, where the bytes the sections write are known as they are taken in: a
  // reader of a large file need not wait for them to know it is large.
  if (doc.foreseen)
    doc.foreseen(static_cast<std::uint64_t>(
                     db::saft_ledger_lines(*conn, company.id, period.first, period.last)) *
                 kLeastLedgerLineBytes);

  // The readers are opened, their snapshots begun and their workers started on a thread of
  // their own while the file's beginning is written here.
  std::vector<std::unique_ptr<SaftReader>> readers;
  std::unique_ptr<SaftTasks> tasks;
  std::future<std::unique_ptr<SaftTasks>> begun;
  if (lock) {
    const auto open_and_begin = [&]() -> std::unique_ptr<SaftTasks> {
      try {
        readers = open_saft_readers(pool, wanted);
        for (auto& r : readers) {
          r->snapshot.emplace(r->conn, db::Transaction::Mode::Deferred);
          start_reading(r->conn);
        }
      } catch (...) {
        lock.release();
        throw;
      }
      lock.release();
      if (readers.empty()) return nullptr;
      return begin_tasks(readers.front()->conn, readers, doc, company, period);
    };
    try {
      begun = std::async(std::launch::async, open_and_begin);
    } catch (const std::system_error&) {
      tasks = open_and_begin();
    }
  }

  SaftWriter w(doc.write);
  w.declaration();
  w.start_with_namespace(version.root, version.namespace_uri);
  write_header(w, company, period);
  write_saft_master_files_start(w, s);
  SaftSectionHead ledger = saft_gl_head(s);
  // The file's beginning can be read while the sections are written.
  w.flush();
  // The received invoices' codes need nothing the workers read: they are read here while the
  // workers survey the ledger, and a refusal of theirs is given where the tax table is written.
  SaftUsedTaxCodes used;
  std::exception_ptr purchases_refused;
  try {
    saft_purchase_tax_codes(s, used);
  } catch (const AppError&) {
    purchases_refused = std::current_exception();
  }
  if (begun.valid()) tasks = begun.get();
  if (!tasks) tasks = begin_tasks(*conn, readers, doc, company, period);
  SaftTaskRun& run = *tasks->run;
  const std::size_t surveys = tasks->surveys, codes = tasks->codes;
  std::map<std::string, std::int64_t> notes_with_lines;
  for (std::size_t k = 0; k < surveys; ++k) {
    const db::SaftLedgerSurvey& survey = run.wait(k, *conn).survey;
    for (const auto& c : survey.codes)
      if (!c.code.empty() && c.code != "000000")
        used.ledger.emplace(c.code, c.percentage.value_or(""));
    for (const auto& [journal, notes] : survey.notes_with_lines) notes_with_lines[journal] += notes;
  }
  // The journals are those whose notes have lines: a note without any states nothing. Their
  // pieces are added while the workers read the codes and the sections' headers.
  std::vector<std::string> found;
  for (const auto& [journal, notes] : notes_with_lines) {
    found.push_back(journal);
    ledger.entries += notes;
  }
  add_saft_pieces(*tasks, std::move(found), period);
  const std::size_t heads = tasks->heads;
  const auto is_head = [&](std::size_t k) { return k >= heads && k < heads + kSaftHeadTasks; };
  const auto& begins = tasks->begins;
  const std::size_t journals = tasks->journals.size();
  const std::size_t sales_begin = begins[journals], purchases_begin = begins[journals + 1];
  for (std::size_t k = surveys; k < codes; ++k) {
    SaftUsedTaxCodes& sales = run.wait(k, *conn).codes;
    used.sales.merge(sales.sales);
    used.sales_without_lines = used.sales_without_lines || sales.sales_without_lines;
  }
  try {
    if (purchases_refused) std::rethrow_exception(purchases_refused);
    write_saft_master_files_end(w, s, used);
  } catch (const AppError&) {
    // Written one after the other, the journals and the issued invoices come before the tax
    // table: a refusal of theirs is the one to give.
    for (std::size_t k = codes; k < purchases_begin; ++k) {
      if (is_head(k)) continue;
      if (k == sales_begin) run.wait(heads + kSalesHeadTask, *conn);
      run.wait(k, *conn);
      run.taken_in(k);
    }
    throw;
  }
  const auto pour = [&](std::size_t k) {
    const SaftTask& t = run.wait(k, *conn);
    if (t.bytes.size > 0 || t.spill) {
      w.flush();
      doc.take(t.bytes.view());
      if (t.spill) doc.append(*t.spill);
    }
    run.taken_in(k);
  };
  write_saft_section_head(w, ledger);
  for (std::size_t j = 0; j < journals; ++j) {
    bool opened = false;
    for (std::size_t k = begins[j]; k < begins[j + 1]; ++k) {
      if (is_head(k)) continue;
      const SaftTask& t = run.wait(k, *conn);
      if (!opened && t.opening) {
        write_saft_journal_opening(w, *t.opening);
        opened = true;
      }
      pour(k);
    }
    if (opened) w.end("Journal");
  }
  w.end(ledger.name);
  w.start("SourceDocuments");
  for (const std::size_t h : {kSalesHeadTask, kPurchasesHeadTask, kPaymentsHeadTask}) {
    const SaftSectionHead head = run.wait(heads + h, *conn).head;
    write_saft_section_head(w, head);
    for (std::size_t k = begins[journals + h]; k < begins[journals + h + 1]; ++k) pour(k);
    w.end(head.name);
  }
  w.empty("MovementOfGoods");
  w.end("SourceDocuments");
  w.end(version.root);
  w.finish();
  // The readers and the pieces' memory are let go of once the caller has the answer: a
  // connection's mapping of the file takes some ten milliseconds to undo, and the readers'
  // were undone one after the other, which the answer waited for.
  run.stop();
  struct LeftOver {
    std::unique_ptr<SaftTasks> tasks;
    std::vector<std::unique_ptr<SaftReader>> readers;
  };
  util::after_answer(
      [left = std::make_shared<LeftOver>(LeftOver{std::move(tasks), std::move(readers)})] {
        // Their views hold most of the period's pages: they go, as they did at the workers' end.
        for (auto& r : left->readers) {
          try {
            if (r) r->conn.release_mapped_pages();
          } catch (const AppError&) {
            // The pool tries again as the connection comes back.
          }
        }
      });
}

void build(SaftDocument& doc, db::Pool& pool, const db::Company& company,
           const SaftPeriod& period) {
  // The authority reads the header's contact: a made-up number or name would be filed as the
  // firm's.
  if (!company.phone || util::trim(*company.phone).empty())
    throw AppError::validation(std::string(kSaftGeneratorNoPhone));
  if (!company.contact_person || util::trim(*company.contact_person).empty())
    throw AppError::validation(std::string(kSaftGeneratorNoContact));
  const FormVersion version = lookup_form_version(DeclKind::D406, period.first);
  if (period.kind != SaftKind::Year) return build_period(doc, pool, company, period, version);
  auto conn = pool.acquire();
  SaftWriter w(doc.write);
  build_year(w, *conn, company, period, version);
}

}  // namespace

Decimal lei_of(const Decimal& amount, std::string_view currency, const std::optional<Decimal>& rate,
               std::string_view document) {
  if (db::is_lei(currency)) return amount;
  if (!rate)
    throw AppError::validation(fmt::format(fmt::runtime(kSaftGeneratorNoRate), document, currency));
  return db::lei_value(amount, currency, rate);
}

void refuse_bad_ledger_amount(const SectionScope& s) {
  if (const auto bad = db::saft_first_bad_amount(s.conn, s.company_id, s.last))
    db::doc_money(bad->text,
                  fmt::format("nota contabilă {} ({})", bad->transaction_id, bad->journal_id));
}

// Plain numbers, nearly every stored text, are read without the trimmed copy.
Decimal money_of(const std::string& text, std::string_view document) {
  if (auto d = Decimal::parse(text)) return *d;
  return db::doc_money(text, document);
}

Decimal rate_of(const std::string& text, std::string_view document) {
  if (auto d = Decimal::parse(text)) return *d;
  if (util::trim(text).empty()) return Decimal();
  return db::doc_rate(text, document);
}

SaftPeriod saft_period_bounds(std::int64_t year, std::optional<std::int64_t> month,
                              std::optional<std::int64_t> quarter) {
  if (quarter && (*quarter < 1 || *quarter > 4))
    throw AppError::validation(std::string(kBadQuarter));
  if (!quarter && month && (*month < 1 || *month > 12))
    throw AppError::validation(std::string(kSaftGeneratorBadMonth));
  if (year < 1970 || year > 2100) throw AppError::validation(std::string(kSaftGeneratorBadYear));
  if (quarter) {
    const std::int64_t first = 3 * *quarter - 2, last = 3 * *quarter;
    return {day_text(year, first, 1), day_text(year, last, month_days(year, last)),
            SaftKind::Quarter};
  }
  if (month)
    return {day_text(year, *month, 1), day_text(year, *month, month_days(year, *month)),
            SaftKind::Month};
  return {day_text(year, 1, 1), day_text(year, 12, 31), SaftKind::Year};
}

std::vector<std::string> saft_period_months(const SaftPeriod& period) {
  std::vector<std::string> months;
  int year = std::stoi(period.first.substr(0, 4));
  int month = std::stoi(period.first.substr(5, 2));
  const std::string last = period.last.substr(0, 7);
  for (;;) {
    months.push_back(fmt::format("{:04}-{:02}", year, month));
    if (months.back() >= last || months.size() > 12) break;
    if (++month == 13) {
      month = 1;
      ++year;
    }
  }
  return months;
}

std::string_view saft_header_comment(SaftKind kind) {
  switch (kind) {
    case SaftKind::Month:
      return "L";
    case SaftKind::Quarter:
      return "T";
    case SaftKind::Year:
      break;
  }
  return "A";
}

void prepare_saft_export(db::Pool& pool, std::string_view company_id, std::string_view first,
                         std::string_view last) {
  // A month whose notes a generation may not rewrite is taken as it stands.
  const auto locked_list =
      db::list_locked_periods_in_range(pool, company_id, first, last, db::Booking::kVat);
  const std::set<std::string> locked(locked_list.begin(), locked_list.end());
  const SaftPeriod period{std::string(first), std::string(last), SaftKind::Quarter};
  for (const std::string& key : saft_period_months(period)) {
    if (locked.count(key) != 0) continue;
    // A month generated since its documents last changed would come out the same.
    if (db::gl_month_is_current(pool, company_id, key)) continue;
    const int year = std::stoi(key.substr(0, 4));
    const int month = std::stoi(key.substr(5, 2));
    db::generate_gl_journal(pool, company_id, day_text(year, month, 1),
                            day_text(year, month, month_days(year, month)));
  }
}

std::string saft_audit_text(db::Pool& pool, const db::Company& company, const SaftPeriod& period) {
  std::string out;
  SaftDocument doc{[&](std::string_view bytes) { out += bytes; },
                   [&](std::string_view bytes) { out += bytes; },
                   [&](const SectionFile& part) { part.append_to(out); },
                   std::filesystem::temp_directory_path(), std::filesystem::temp_directory_path()};
  build(doc, pool, company, period);
  return out;
}

void write_saft_audit_file(db::Pool& pool, const db::Company& company, const SaftPeriod& period,
                           const std::filesystem::path& path, const SaftGrowth& grown) {
  const auto fail = [&](std::string_view form, int err) {
    return AppError::other(fmt::format(fmt::runtime(form), util::file_error_text(path, err)));
  };
  // A file read while it grows is written through the cache, where its reader finds it.
  const bool direct = !grown;
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | (direct ? O_DIRECT : 0),
                  0666);
  if (fd < 0 && direct && errno == EINVAL)
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) throw fail(kSaftGeneratorCannotWrite, errno);
  const std::unique_ptr<int, void (*)(int*)> file(new int(fd), [](int* f) {
    if (*f >= 0) ::close(*f);
    delete f;
  });
  const int flags = ::fcntl(fd, F_GETFL);
  SaftFileOut out(fd, direct && flags >= 0 && (flags & O_DIRECT) != 0,
                  [&](int err) { throw fail(kWriteError, err); });
  // The file holds its own bytes and the sections' taken in so far; it will hold at least
  // its own and the sections' taken in, or those the sections were foreseen to write.
  std::atomic<std::uint64_t> own{0}, taken{0}, foreseen{0};
  const auto tell = [&] {
    if (grown) grown(own + taken, own + std::max(taken.load(), foreseen.load()));
  };
  SaftDocument doc{[&](std::string_view bytes) {
                     out.put(bytes);
                     own += bytes.size();
                     tell();
                   },
                   [&](std::string_view bytes) {
                     out.put(bytes);
                     taken += bytes.size();
                     tell();
                   },
                   [&](const SectionFile& part) {
                     out.end_direct();
                     part.append_to(fd);
                     out.moved(part.size());
                     taken += part.size();
                     tell();
                   },
                   path.parent_path(), path};
  if (grown) doc.foreseen = [&](std::uint64_t n) { foreseen = n; };
  build(doc, pool, company, period);
  out.end_direct();
  *file = -1;
  if (::close(fd) != 0) throw fail(kSaftGeneratorCannotWrite, errno);
}

void write_saft_company(SaftWriter& w, const db::Company& c) {
  const std::string number = registration_number(c.cui);
  w.start("Company");
  w.text("RegistrationNumber", number, 35);
  w.text("Name", c.legal_name, 256);
  w.start("Address");
  if (!c.address.empty()) w.text("StreetName", c.address, 70);
  w.text("City", c.city.empty() ? "N/A" : c.city, 35);
  if (c.postal_code && !c.postal_code->empty()) w.text("PostalCode", *c.postal_code, 18);
  const std::string country = saft_generator_country2(c.country);
  if (!c.county.empty() && util::to_upper(country) == "RO")
    w.text("Region", region_of(c.county), 35);
  w.text("Country", country);
  w.text("AddressType", "StreetAddress");
  w.end("Address");
  w.start("Contact");
  w.start("ContactPerson");
  // One name as the user typed it: the schema's form for a name not split in two.
  w.text("FirstName", "NotUsed");
  w.text("LastName", util::trim(*c.contact_person), 70);
  w.end("ContactPerson");
  w.text("Telephone", util::trim(*c.phone), 18);
  if (c.email && !util::trim(*c.email).empty()) w.text("Email", util::trim(*c.email), 70);
  w.end("Contact");
  if (c.vat_payer) {
    w.start("TaxRegistration");
    w.text("TaxRegistrationNumber", number, 35);
    w.text("TaxType", "100010");
    w.text("TaxAuthority", "ANAF");
    w.end("TaxRegistration");
  }
  w.start("BankAccount");
  if (c.iban && !util::compact_iban(*c.iban).empty())
    w.text("IBANNumber", util::compact_iban(*c.iban), 35);
  else
    w.text("BankAccountNumber", "N/A");
  w.end("BankAccount");
  w.end("Company");
}

void write_saft_section_head(SaftWriter& w, const SaftSectionHead& head) {
  w.start(head.name);
  w.text("NumberOfEntries", std::to_string(head.entries));
  w.text("TotalDebit", money_text(head.debit));
  w.text("TotalCredit", money_text(head.credit));
}

SaftSectionHead saft_gl_head(const SectionScope& s) {
  const auto sums = with_named_ledger_amounts(
      s, [&] { return db::saft_ledger_sums(s.conn, s.company_id, s.first, s.last); });
  return {"GeneralLedgerEntries", 0, sums.debit, sums.credit};
}

void write_saft_journal_opening(SaftWriter& w, const SaftJournalOpening& opening) {
  w.start("Journal");
  w.text("JournalID", opening.journal_id, 9);
  w.text("Description", journal_description(opening.journal_id), 256);
  w.text("Type", opening.journal_type.value_or(opening.journal_id), 9);
}

std::int64_t write_saft_journal_notes(SaftWriter& w, const SectionScope& s,
                                      std::string_view journal,
                                      std::optional<SaftJournalOpening>& opening) {
  std::int64_t notes = 0;
  std::string note, note_customer, note_supplier, line_description;
  bool in_note = false;
  const auto row = [&](const db::SaftNoteLine& r) {
    if (!opening) {
      opening.emplace().journal_id = r.journal_id;
      if (r.journal_type) opening->journal_type = std::string(*r.journal_type);
    }
    if (!in_note || r.note_id != note) {
      if (in_note) w.end("Transaction");
      in_note = true;
      note = r.note_id;
      ++notes;
      const auto [date, ymd] = note_day(r);
      w.start("Transaction");
      w.text("TransactionID", r.transaction_id, 70);
      w.text("Period", std::to_string(static_cast<unsigned>(ymd.month())));
      w.text("PeriodYear", std::to_string(static_cast<int>(ymd.year())));
      w.text("TransactionDate", date);
      w.text("Description", r.description, 256);
      w.text("SystemEntryDate", date);
      w.text("GLPostingDate", date);
      note_customer = r.note_customer.empty() ? "0" : r.note_customer;
      note_supplier = r.note_supplier.empty() ? "0" : r.note_supplier;
      w.text("CustomerID", note_customer, 35);
      w.text("SupplierID", note_supplier, 35);
    }
    const std::string_view customer = !r.customer_id.empty() ? r.customer_id : note_customer;
    const std::string_view supplier = !r.supplier_id.empty() ? r.supplier_id : note_supplier;
    w.start("TransactionLine");
    w.text("RecordID", std::to_string(r.record_id), 18);
    w.text("AccountID", r.account_code, 70);
    w.text("CustomerID", customer, 35);
    w.text("SupplierID", supplier, 35);
    line_description.assign("Cont ").append(r.account_code);
    w.text("Description", line_description, 256);
    const auto label = [&] { return note_label(r); };
    const bool foreign = r.currency_code && r.amount_fx && !util::trim(*r.currency_code).empty() &&
                         !db::is_lei(*r.currency_code);
    // A red storno carries a negative amount on its own side: that side is written, signed.
    if (r.debit_bani && r.credit_bani && !foreign) {
      if (*r.debit_bani != 0)
        w.amount_bani("DebitAmount", *r.debit_bani);
      else
        w.amount_bani("CreditAmount", *r.credit_bani);
    } else {
      const Decimal debit =
          r.debit_bani ? Decimal::from_scaled(*r.debit_bani, 2) : money_or_refuse(r.debit, label);
      const Decimal credit = r.credit_bani ? Decimal::from_scaled(*r.credit_bani, 2)
                                           : money_or_refuse(r.credit, label);
      std::optional<ForeignAmount> fx;
      if (foreign)
        fx = ForeignAmount{*r.currency_code, money_or_refuse(*r.amount_fx, label),
                           r.exchange_rate ? Decimal::parse(*r.exchange_rate) : std::nullopt};
      if (!debit.is_zero())
        w.amount("DebitAmount", debit, fx);
      else
        w.amount("CreditAmount", credit, fx);
    }
    w.start("TaxInformation");
    w.text("TaxType", r.tax_type ? std::string_view(*r.tax_type) : "000", 9);
    w.text("TaxCode", r.tax_code ? std::string_view(*r.tax_code) : "000000", 9);
    // A plain two-decimal text is already written as the file writes the amount.
    if (r.tax_percentage) {
      if (db::plain_bani(*r.tax_percentage))
        w.text("TaxPercentage", *r.tax_percentage);
      else
        w.text("TaxPercentage", money_text(rate_or_refuse(*r.tax_percentage, label)));
    }
    if (r.tax_base) {
      if (db::plain_bani(*r.tax_base))
        w.text("TaxBase", *r.tax_base);
      else
        w.text("TaxBase", money_text(money_or_refuse(*r.tax_base, label)));
    }
    if (!r.tax_amount)
      w.amount_bani("TaxAmount", 0);
    else if (const auto bani = db::plain_bani(*r.tax_amount))
      w.amount_bani("TaxAmount", *bani);
    else
      w.amount("TaxAmount", money_or_refuse(*r.tax_amount, label));
    w.end("TaxInformation");
    w.end("TransactionLine");
  };
  db::for_each_saft_journal_line(s.conn, s.company_id, s.first, s.last, journal, row);
  if (in_note) w.end("Transaction");
  return notes;
}

namespace {

std::string payment_mechanism_code(std::string_view method) {
  const std::string word = util::to_lower(method);
  if (word == "cash" || word == "numerar") return "01";
  if (word == "comp" || word == "compensare" || word == "offset" || word == "netting") return "02";
  for (std::string_view w :
       {"bank", "bancar", "card", "transfer", "virament", "op", "cec", "check", "cheque"})
    if (word == w) return "03";
  return "99";
}

std::string payment_label(const db::SaftPaymentRow& r) {
  return (r.supplier ? "plata furnizor " : "plata ") + (r.reference ? *r.reference : r.id);
}

const std::optional<Decimal>& payment_rate(const db::SaftPaymentRow& r) {
  return r.pay_rate ? r.pay_rate : r.inv_rate;
}

Decimal payment_lei(const db::SaftPaymentRow& r) {
  // A lei payment of a plain amount needs no label, which only a refusal states.
  if (db::is_lei(r.inv_currency))
    if (auto amount = Decimal::parse(r.amount)) return *amount;
  const std::string label = payment_label(r);
  return lei_of(money_of(r.amount, label), r.inv_currency, payment_rate(r), label);
}

// The treasury account the ledger moves the payment through.
std::string_view treasury_account(std::string_view method, bool foreign) {
  const std::string m = util::to_lower(method);
  if (m == "cash" || m == "numerar") return foreign ? "5314" : "5311";
  return foreign ? "5124" : "5121";
}

// Each payment, `count` giving its amount in lei as it adds it to the header.
template <typename Count>
void write_payment_entries(SaftWriter& w, const SectionScope& s, const Count& count) {
  // A payment line states no tax.
  const std::string none = money_text(Decimal());
  std::string method, code = payment_mechanism_code(method);
  db::for_each_saft_payment(
      s.conn, s.company_id, s.first, s.last,
      [&](const auto& r) {
        const Decimal lei = count(r);
        const bool foreign = !db::is_lei(r.inv_currency);
        std::optional<ForeignAmount> fx;
        if (foreign)
          fx = ForeignAmount{r.inv_currency, money_of(r.amount, payment_label(r)), payment_rate(r)};
        // A period's payments use a few methods, mostly in runs: the last one's code serves.
        if (r.method != method) {
          method.assign(r.method);
          code = payment_mechanism_code(method);
        }
        const std::string reference = r.reference ? *r.reference : r.id;
        const std::string partner = util::format_saft_partner_id(r.contact_id, r.contact_cui);
        const std::string_view customer = r.supplier ? std::string_view("0") : partner;
        const std::string_view supplier = r.supplier ? std::string_view(partner) : "0";
        const std::string_view treasury = treasury_account(r.method, foreign);
        // Both lines state the same amount.
        const std::string figure = money_text(lei);
        const auto line = [&](std::string_view account, std::string_view indicator) {
          w.start("PaymentLine");
          w.text("AccountID", account);
          w.text("CustomerID", customer, 35);
          w.text("SupplierID", supplier, 35);
          w.text("DebitCreditIndicator", indicator);
          w.amount_text("PaymentLineAmount", figure, fx);
          w.tax_information_text("000", "000000", none, figure, none);
          w.end("PaymentLine");
        };
        w.start("Payment");
        w.text("PaymentRefNo", reference, 35);
        w.text("TransactionDate", r.paid_at.substr(0, 10));
        w.text("PaymentMethod", code);
        w.text("Description", "Plată " + code + " " + reference, 256);
        if (r.supplier) {
          line("401", "D");
          line(treasury, "C");
        } else {
          line(treasury, "D");
          line("4111", "C");
        }
        w.end("Payment");
      },
      true, s.partners);
}

}  // namespace

namespace {

// What a payment adds to the header.
Decimal count_payment(SaftSectionHead& head, const db::SaftPaymentRow& r) {
  const Decimal lei = payment_lei(r);
  // As doc_date reads a day; the label is made only for its refusal.
  const std::string_view t(r.paid_at);
  const bool day = (t.size() == 10 || (t.size() > 10 && (t[10] == 'T' || t[10] == ' '))) &&
                   util::parse_iso_date(t.substr(0, 10));
  if (!day) db::doc_date(r.paid_at, payment_label(r));
  ++head.entries;
  head.debit += lei;
  head.credit += lei;
  return lei;
}

}  // namespace

SaftSectionHead saft_payments_head(const SectionScope& s) {
  SaftSectionHead head{"Payments", 0, {}, {}};
  try {
    db::for_each_saft_payment(
        s.conn, s.company_id, s.first, s.last, [&](const auto& r) { count_payment(head, r); },
        false);
  } catch (const AppError&) {
    // Counted unsorted: the refusal to give is the first in the file's order.
    SaftSectionHead again{"Payments", 0, {}, {}};
    db::for_each_saft_payment(s.conn, s.company_id, s.first, s.last,
                              [&](const auto& r) { count_payment(again, r); });
    throw;
  }
  return head;
}

// Each payment is stated as its ledger note reads: a receipt debits the treasury and
// credits the customer, a supplier payment debits the supplier and credits the treasury.
// The partner's own side names it; the other side is 0, as on the ledger's lines.
void write_saft_payment_entries(SaftWriter& w, const SectionScope& s) {
  SaftSectionHead head{"Payments", 0, {}, {}};
  write_payment_entries(w, s, [&](const db::SaftPaymentRow& r) { return count_payment(head, r); });
}

}  // namespace tovanel::domain
