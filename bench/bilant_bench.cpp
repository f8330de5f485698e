// The balance-sheet declaration of a company whose year holds 500,000 ledger lines (and
// 100,000 in the year before), in the micro form and in the full form (which also reads
// the prior year's trial balance), beside the two reads it rests on. Target: each build
// within 0.3 s.
//
//   build/bench/bilant_bench

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "db/gl/closing.hpp"
#include "db/gl/reports.hpp"
#include "db/pool/migrate.hpp"
#include "db/pool/pool.hpp"
#include "domain/gl/bilant.hpp"
#include "support/day_totals.hpp"

namespace {

namespace fs = std::filesystem;
using tovanel::db::Pool;

constexpr int kYearLines = 500'000;
constexpr int kPriorLines = 100'000;

// Balance-sheet and result accounts the notes move between: debit side, credit side.
constexpr const char* kDebits =
    "('2131'),('371'),('4111'),('4426'),('5121'),('5311'),('601'),('607'),('628'),('641'),"
    "('6811'),('666'),('4093'),('2801'),('461'),('473'),('4424'),('301'),('345'),('212')";
constexpr const char* kCredits =
    "('1012'),('1061'),('117'),('1621'),('401'),('404'),('4427'),('421'),('431'),('444'),"
    "('704'),('707'),('708'),('766'),('2813'),('462'),('472'),('519'),('5186'),('151')";

void add_notes(Pool& pool, int lines, int first_note, const std::string& year) {
  auto conn = pool.acquire();
  conn->exec("BEGIN");
  const std::string notes = std::to_string(lines / 2);
  const std::string from = std::to_string(first_note);
  conn->exec("WITH RECURSIVE n(i) AS (SELECT " + from +
             " UNION ALL SELECT i + 1 FROM n WHERE i < " + from + " + " + notes +
             " - 1) INSERT INTO gl_journal (id, company_id, journal_id, journal_type, "
             "transaction_id, transaction_date, source_type, source_id) SELECT 'j' || i, 'c1', "
             "'NC', 'MANUAL', i, date('" +
             year + "-01-01', '+' || (i % 365) || ' days'), 'MANUAL', i FROM n");
  conn->exec(std::string("CREATE TEMP TABLE IF NOT EXISTS d(k INTEGER PRIMARY KEY, code TEXT);"
                         "CREATE TEMP TABLE IF NOT EXISTS c(k INTEGER PRIMARY KEY, code TEXT);"
                         "DELETE FROM d; DELETE FROM c;"
                         "INSERT INTO d(code) VALUES ") +
             kDebits + "; INSERT INTO c(code) VALUES " + kCredits + ";");
  conn->exec("WITH RECURSIVE n(i) AS (SELECT " + from +
             " UNION ALL SELECT i + 1 FROM n WHERE i < " + from + " + " + notes +
             " - 1), a(i, amount) AS (SELECT i, printf('%d.%02d', (i * 7919) % 100000, (i * 31) "
             "% 100) FROM n) INSERT INTO gl_entry (id, journal_pk, record_id, account_code, "
             "debit, credit) SELECT 'e' || i || '-' || s, 'j' || i, s, CASE s WHEN 1 THEN "
             "(SELECT code FROM d WHERE k = 1 + i % 20) ELSE (SELECT code FROM c WHERE k = 1 + "
             "(i / 20) % 20) END, CASE s WHEN 1 THEN amount ELSE '0.00' END, CASE s WHEN 1 THEN "
             "'0.00' ELSE amount END FROM a, (SELECT 1 AS s UNION ALL SELECT 2)");
  conn->exec("COMMIT");
}

const fs::path& bench_file() {
  static const fs::path file =
      fs::temp_directory_path() / ("tovanel-bilant-bench-" + std::to_string(::getpid()) + ".db");
  return file;
}

// The database is large: it goes when the program ends.
void remove_bench_file() {
  for (const char* suffix : {"", "-wal", "-shm"}) {
    std::error_code ignored;
    fs::remove(bench_file().string() + suffix, ignored);
  }
}

std::shared_ptr<Pool>& shared_pool() {
  static std::shared_ptr<Pool> pool = [] {
    const fs::path& file = bench_file();
    remove_bench_file();
    std::atexit(remove_bench_file);
    auto p = Pool::open(file);
    tovanel::db::run_migrations(*p, tovanel::db::embedded_migrations());
    p->acquire()->exec(
        "INSERT INTO companies (id, cui, legal_name, address, city, county, tax_regime) VALUES "
        "('c1', '14399840', 'Firma', 'Str', 'Cluj', 'CJ', 'profit')");
    add_notes(*p, kPriorLines, 1, "2025");
    add_notes(*p, kYearLines, 1 + kPriorLines, "2026");
    tovanel::testing::recount_day_totals(*p->acquire());
    return p;
  }();
  return pool;
}

void BM_BalanceSheet(benchmark::State& state, const char* form) {
  Pool& pool = *shared_pool();
  tovanel::domain::BilantRequest request{"c1", 2026, "6201", 0, std::string(form), std::nullopt};
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string xml = tovanel::domain::build_bilant_xml(pool, request);
    bytes = xml.size();
    benchmark::DoNotOptimize(xml.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

BENCHMARK_CAPTURE(BM_BalanceSheet, micro_500k_lines, "UU")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BalanceSheet, full_500k_lines, "BL")->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// The reads the declaration rests on, each alone.
void BM_YearTrialBalance(benchmark::State& state) {
  Pool& pool = *shared_pool();
  for (auto _ : state)
    benchmark::DoNotOptimize(
        tovanel::db::load_account_balances(pool, "c1", "2026-01-01", "2026-12-31"));
}
BENCHMARK(BM_YearTrialBalance)->Unit(benchmark::kMillisecond);

void BM_YearProfitAndLoss(benchmark::State& state) {
  Pool& pool = *shared_pool();
  for (auto _ : state)
    benchmark::DoNotOptimize(
        tovanel::db::compute_income_tax(pool, "c1", "profit", "2026-01-01", "2026-12-31"));
}
BENCHMARK(BM_YearProfitAndLoss)->Unit(benchmark::kMillisecond);

}  // namespace
