// The trial balance over 500,000 ledger lines of one company (two years, among five
// companies in one file) side by side with Debian's `ledger` reading the same postings;
// the journal generator over a year of 50,000 issued invoices, first and again; a month's
// account cards, journal register and manual notes through the commands; resident memory
// after 30 cards of a whole year, and at its peak while eight callers ask for one at once.
//
//   build/bench/ledger_bench                 (needs /usr/bin/ledger for the comparison)

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_backend.hpp"
#include "db/gl/generator.hpp"
#include "db/gl/reports.hpp"
#include "db/pool/migrate.hpp"
#include "db/pool/pool.hpp"
#include "db/pool/statistics.hpp"
#include "support/day_totals.hpp"
#include "util/after_answer.hpp"

namespace {

namespace fs = std::filesystem;
using tovanel::db::Pool;

constexpr int kLines = 500'000;       // of the measured company
constexpr int kOtherLines = 100'000;  // of each of the other four
constexpr int kInvoices = 50'000;

// The run's working folder, removed with everything in it when the program ends.
struct ScratchDir {
  fs::path path;
  ScratchDir()
      : path(fs::temp_directory_path() / ("tovanel-ledger-bench-" + std::to_string(::getpid()))) {
    fs::create_directories(path);
  }
  ~ScratchDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

fs::path scratch_dir() {
  static const ScratchDir dir;
  return dir.path;
}

std::shared_ptr<Pool> fresh_pool(const std::string& name) {
  auto file = scratch_dir() / name;
  fs::remove(file);
  auto pool = Pool::open(file);
  tovanel::db::run_migrations(*pool, tovanel::db::embedded_migrations());
  auto conn = pool->acquire();
  for (int c = 0; c < 5; ++c)
    conn->exec("INSERT INTO companies (id, cui, legal_name, address, city, county) VALUES ('c" +
               std::to_string(c) + "', '1000000" + std::to_string(c) +
               "', 'Firma', 'Str', 'Cluj', 'CJ')");
  return pool;
}

// Notes of two lines each, spread over 2024 and 2025, on 60 accounts.
void add_notes(Pool& pool, const std::string& company, int lines) {
  auto conn = pool.acquire();
  conn->exec("BEGIN");
  conn->exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
             std::to_string(lines / 2) +
             ") INSERT INTO gl_journal (id, company_id, journal_id, journal_type, transaction_id, "
             "transaction_date, source_type, source_id) SELECT '" +
             company + "-' || printf('%08d', i), '" + company +
             "', 'NC', 'MANUAL', i, date('2024-01-01', '+' || (i % 731) || ' days'), 'MANUAL', i "
             "FROM n");
  conn->exec(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
      std::to_string(lines / 2) +
      "), a(i, amount) AS (SELECT i, printf('%d.%02d', (i * 7919) % 100000, (i * 31) % 100) "
      "FROM n) INSERT INTO gl_entry (id, journal_pk, record_id, account_code, debit, credit) "
      "SELECT '" +
      company + "-' || printf('%08d', i) || '-' || s, '" + company +
      "-' || printf('%08d', i), s, CASE s WHEN 1 THEN (300 + i % 30) ELSE (600 + i % 30) END, "
      "CASE s WHEN 1 THEN amount ELSE '0.00' END, CASE s WHEN 1 THEN '0.00' ELSE amount END "
      "FROM a, (SELECT 1 AS s UNION ALL SELECT 2)");
  conn->exec("COMMIT");
}

struct Books {
  std::shared_ptr<Pool> pool;
  fs::path journal;
};

Books& books() {
  static Books b = [] {
    Books out{fresh_pool("books.db"), scratch_dir() / "books.journal"};
    add_notes(*out.pool, "c0", kLines);
    for (int c = 1; c < 5; ++c) add_notes(*out.pool, "c" + std::to_string(c), kOtherLines);
    tovanel::testing::recount_day_totals(*out.pool->acquire());
    tovanel::db::keep_statistics(*out.pool->acquire());
    std::ofstream f(out.journal);
    auto conn = out.pool->acquire();
    auto st = conn->prepare(
        "SELECT j.id, j.transaction_date, e.account_code, e.debit, e.credit FROM gl_journal j "
        "JOIN gl_entry e ON e.journal_pk = j.id WHERE j.company_id = 'c0' ORDER BY j.id, "
        "e.record_id");
    std::string current;
    while (st.step()) {
      if (st.text(0) != current) {
        current = st.text(0);
        f << "\n" << st.text(1) << " " << current << "\n";
      }
      f << "    A" << st.text(2) << "    " << st.text(3) << "\n";
      f << "    A" << st.text(2) << "    -" << st.text(4) << "\n";
    }
    return out;
  }();
  return b;
}

void BM_TrialBalance(benchmark::State& state) {
  auto& b = books();
  std::size_t rows = 0;
  for (auto _ : state) {
    auto tb = tovanel::db::load_account_balances(*b.pool, "c0", "2025-01-01", "2025-12-31");
    rows = tb.rows.size();
    benchmark::DoNotOptimize(tb);
  }
  state.counters["accounts"] = static_cast<double>(rows);
}
BENCHMARK(BM_TrialBalance)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_LedgerProgramBalance(benchmark::State& state) {
  auto& b = books();
  if (!fs::exists("/usr/bin/ledger")) {
    state.SkipWithError("ledger is not installed");
    return;
  }
  const std::string cmd =
      "ledger -f " + b.journal.string() + " -e 2026-01-01 --flat bal > /dev/null";
  for (auto _ : state) {
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("ledger failed");
  }
}
BENCHMARK(BM_LedgerProgramBalance)->Unit(benchmark::kMillisecond)->Iterations(3);

void add_invoices(Pool& pool) {
  auto conn = pool.acquire();
  conn->exec("BEGIN");
  conn->exec(
      "INSERT INTO contacts (id, company_id, contact_type, cui, legal_name) VALUES "
      "('k1', 'c0', 'customer', 'RO12345678', 'Client')");
  conn->exec(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
      std::to_string(kInvoices) +
      ") INSERT INTO invoices (id, company_id, contact_id, series, number, full_number, "
      "issue_date, due_date, subtotal_amount, vat_amount, total_amount, status) SELECT "
      "'i' || i, 'c0', 'k1', 'F', i, 'F' || i, date('2025-01-01', '+' || (i % 365) || ' days'), "
      "'2025-12-31', '0', '0', '0', 'VALIDATED' FROM n");
  conn->exec(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
      std::to_string(kInvoices) +
      ") INSERT INTO invoice_line_items (id, invoice_id, position, name, quantity, unit, "
      "unit_price, vat_rate, vat_category, subtotal_amount, vat_amount, total_amount, "
      "revenue_kind) SELECT 'l' || i || '-' || p, 'i' || i, p, 'x', '1', 'buc', '100.00', '21', "
      "'S', '100.00', '21.00', '121.00', CASE p WHEN 1 THEN 'goods' ELSE 'service' END "
      "FROM n, (SELECT 1 AS p UNION ALL SELECT 2)");
  conn->exec("COMMIT");
}

// A generation as the dispatcher runs it: the clock stops at the answer, and what the
// generation left for after it (copying the log into the file, giving memory back) is
// timed apart.
template <class Generate>
auto until_the_answer(benchmark::State& state, double& after_s, Generate generate) {
  auto scope = std::make_unique<tovanel::util::AnswerScope>();
  auto answer = generate();
  state.PauseTiming();
  const auto start = std::chrono::steady_clock::now();
  scope.reset();
  after_s += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  state.ResumeTiming();
  return answer;
}

void BM_GenerateYearOfInvoices(benchmark::State& state) {
  auto pool = fresh_pool("invoices.db");
  add_invoices(*pool);
  std::uint64_t notes = 0;
  double after_s = 0;
  for (auto _ : state) {
    auto r = until_the_answer(state, after_s, [&] {
      return tovanel::db::generate_gl_journal(*pool, "c0", "2025-01-01", "2025-12-31");
    });
    notes = r.journals_inserted;
  }
  state.counters["notes"] = static_cast<double>(notes);
  state.counters["after_answer_s"] = after_s / static_cast<double>(state.iterations());
}
BENCHMARK(BM_GenerateYearOfInvoices)->Unit(benchmark::kSecond)->Iterations(1);

// The same year generated again: every note replaces the one before.
void BM_RegenerateYearOfInvoices(benchmark::State& state) {
  auto pool = fresh_pool("invoices-again.db");
  add_invoices(*pool);
  tovanel::db::generate_gl_journal(*pool, "c0", "2025-01-01", "2025-12-31");
  std::uint64_t replaced = 0;
  double after_s = 0;
  for (auto _ : state) {
    auto r = until_the_answer(state, after_s, [&] {
      return tovanel::db::generate_gl_journal(*pool, "c0", "2025-01-01", "2025-12-31");
    });
    replaced = r.journals_replaced;
  }
  state.counters["replaced"] = static_cast<double>(replaced);
  state.counters["after_answer_s"] = after_s / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RegenerateYearOfInvoices)->Unit(benchmark::kSecond)->Iterations(2);

// December again, once the year is there.
void BM_RegenerateMonth(benchmark::State& state) {
  auto pool = fresh_pool("invoices-month.db");
  add_invoices(*pool);
  tovanel::db::generate_gl_journal(*pool, "c0", "2025-01-01", "2025-12-31");
  double after_s = 0;
  for (auto _ : state)
    until_the_answer(state, after_s, [&] {
      return tovanel::db::generate_gl_journal(*pool, "c0", "2025-12-01", "2025-12-31");
    });
  state.counters["after_answer_ms"] = 1e3 * after_s / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RegenerateMonth)->Unit(benchmark::kMillisecond)->Iterations(5);

// The books above behind the commands, as the screens ask for them.
tovanel::bench::BenchBackend& backend() {
  static tovanel::bench::BenchBackend b("ledger", [](Pool& pool) {
    auto conn = pool.acquire();
    for (int c = 0; c < 5; ++c)
      conn->exec("INSERT INTO companies (id, cui, legal_name, address, city, county) VALUES ('c" +
                 std::to_string(c) + "', '1000000" + std::to_string(c) +
                 "', 'Firma', 'Str', 'Cluj', 'CJ')");
    add_notes(pool, "c0", kLines);
    for (int c = 1; c < 5; ++c) add_notes(pool, "c" + std::to_string(c), kOtherLines);
    tovanel::testing::recount_day_totals(*conn);
    tovanel::db::keep_statistics(*conn);
    // The books as a running program holds them: its log copied into the file, as the
    // periodic checkpoints leave it, not every page read from a log of the whole fill.
    conn->exec("PRAGMA wal_checkpoint(TRUNCATE)");
  });
  return b;
}

void command(benchmark::State& state, const char* name, const char* from, const char* to) {
  auto& b = backend();
  const tovanel::util::Json args = {{"companyId", "c0"}, {"periodFrom", from}, {"periodTo", to}};
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto a = b.invoker->invoke(name, args);
    if (!a.ok) state.SkipWithError(a.json.c_str());
    bytes = a.json.size();
  }
  state.counters["answer_MB"] = static_cast<double>(bytes) / 1e6;
}

// The commands run on the invoker's workers: CPU is the whole process's, time the wall's.
void BM_AccountCardsOfMonth(benchmark::State& state) {
  command(state, "general_ledger", "2025-12-01", "2025-12-31");
}
BENCHMARK(BM_AccountCardsOfMonth)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

void BM_JournalRegisterOfMonth(benchmark::State& state) {
  command(state, "journal_register", "2025-12-01", "2025-12-31");
}
BENCHMARK(BM_JournalRegisterOfMonth)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

void BM_ManualNotesOfMonth(benchmark::State& state) {
  command(state, "list_manual_journals", "2025-12-01", "2025-12-31");
}
BENCHMARK(BM_ManualNotesOfMonth)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

double resident_mb() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / 1e6;
}

// Resident memory after 30 cards of a year, above what the process held before them.
void BM_ResidentAfterYearCards(benchmark::State& state) {
  auto& b = backend();
  const tovanel::util::Json args = {
      {"companyId", "c0"}, {"periodFrom", "2025-01-01"}, {"periodTo", "2025-12-31"}};
  ::malloc_trim(0);
  const double idle = resident_mb();
  double after = idle;
  std::size_t bytes = 0;
  for (auto _ : state) {
    for (int i = 0; i < 30; ++i) {
      auto a = b.invoker->invoke("general_ledger", args);
      if (!a.ok) state.SkipWithError("general_ledger failed");
      bytes = a.json.size();
    }
    after = resident_mb();
  }
  state.counters["idle_MB"] = idle;
  state.counters["above_idle_MB"] = after - idle;
  state.counters["answer_MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_ResidentAfterYearCards)->Unit(benchmark::kSecond)->Iterations(1);

double anonymous_mb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("RssAnon:", 0) == 0) return std::stod(line.substr(8)) / 1024.0;
  return 0;
}

// Eight callers asking for a year's cards at once, each answer held until all eight have
// theirs (as answers wait for a slow reader): the peak resident and anonymous memory above
// the idle figure, sampled every 10 ms, and the time until the last answer.
void BM_EightYearCardsAtOnce(benchmark::State& state) {
  auto& b = backend();
  const tovanel::util::Json args = {
      {"companyId", "c0"}, {"periodFrom", "2025-01-01"}, {"periodTo", "2025-12-31"}};
  ::malloc_trim(0);
  const double idle = resident_mb(), idle_anon = anonymous_mb();
  double peak = idle, peak_anon = idle_anon;
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::atomic<bool> done = false;
    std::thread sampler([&] {
      while (!done) {
        peak = std::max(peak, resident_mb());
        peak_anon = std::max(peak_anon, anonymous_mb());
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    });
    std::vector<tovanel::Answer> answers(8);
    std::vector<std::thread> callers;
    for (auto& a : answers)
      callers.emplace_back([&b, &args, &a] { a = b.invoker->invoke("general_ledger", args); });
    for (auto& c : callers) c.join();
    done = true;
    sampler.join();
    for (const auto& a : answers)
      if (!a.ok) state.SkipWithError("general_ledger failed");
    bytes = answers[0].json.size();
  }
  state.counters["idle_MB"] = idle;
  state.counters["peak_above_idle_MB"] = peak - idle;
  state.counters["peak_anon_above_idle_MB"] = peak_anon - idle_anon;
  state.counters["answer_MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_EightYearCardsAtOnce)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace
