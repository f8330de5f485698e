// The monthly depreciation run over 5,000 assets with five years of register history, and
// the month-end revaluation of 2,000 open foreign-currency invoices and 3 bank accounts with
// the rates served by a loopback fake of the national bank.
//
//   build/bench/assets_bench

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "db/adjustments/fx_revaluation.hpp"
#include "db/assets/postings.hpp"
#include "db/pool/migrate.hpp"
#include "db/pool/pool.hpp"
#include "net/bnr_rates.hpp"
#include "support/day_totals.hpp"
#include "support/rates_fake.hpp"

namespace {

namespace fs = std::filesystem;
using tovanel::db::Pool;

constexpr int kAssets = 5'000;
constexpr int kHistoryMonths = 60;
constexpr int kInvoices = 2'000;

std::shared_ptr<Pool> fresh_pool(const std::string& name) {
  // The run's working folder, removed with everything in it when the program ends.
  struct ScratchDir {
    fs::path path;
    ScratchDir()
        : path(fs::temp_directory_path() / ("tovanel-assets-bench-" + std::to_string(::getpid()))) {
      fs::create_directories(path);
    }
    ~ScratchDir() {
      std::error_code ec;
      fs::remove_all(path, ec);
    }
  };
  static const ScratchDir dir;
  auto file = dir.path / name;
  fs::remove(file);
  auto pool = Pool::open(file);
  tovanel::db::run_migrations(*pool, tovanel::db::embedded_migrations());
  auto conn = pool->acquire();
  conn->exec(
      "INSERT INTO companies (id, cui, legal_name, address, city, county) VALUES "
      "('c1', '10000001', 'Firma', 'Str', 'Cluj', 'CJ')");
  return pool;
}

// 5,000 assets started in January 2020 on 2131/2141, straight-line and degressive, with a
// register row for every month of 2020 to 2024.
std::shared_ptr<Pool> asset_register() {
  auto pool = fresh_pool("assets.db");
  auto conn = pool->acquire();
  conn->exec("BEGIN");
  conn->exec(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
      std::to_string(kAssets) +
      ") INSERT INTO fixed_assets (id, company_id, asset_code, account_id, description, "
      "date_of_acquisition, start_up_date, acquisition_cost, life_months, depreciation_method) "
      "SELECT 'a' || i, 'c1', printf('MF%05d', i), CASE i % 2 WHEN 0 THEN '2131' ELSE '2141' END, "
      "'Mijloc ' || i, '2019-12-10', '2019-12-10', printf('%d.00', 10000 + i), 120, "
      "CASE i % 3 WHEN 0 THEN 'degresiva' ELSE 'liniara' END FROM n");
  conn->exec(
      "WITH RECURSIVE m(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM m WHERE k < " +
      std::to_string(kHistoryMonths - 1) +
      ") INSERT INTO asset_depreciation (id, company_id, asset_id, period, amount, accumulated, "
      "book_value, expense_acct, amort_acct) SELECT a.id || '-' || k, 'c1', a.id, "
      "printf('%04d-%02d', 2020 + k / 12, k % 12 + 1), '83.33', '0.00', '0.00', '6811', '2813' "
      "FROM fixed_assets a, m");
  conn->exec("COMMIT");
  return pool;
}

void BM_MonthlyDepreciationRun(benchmark::State& state) {
  auto pool = asset_register();
  for (auto _ : state) {
    auto r = tovanel::db::run_depreciation(*pool, "c1", "2025-01-01", "2025-01-31");
    benchmark::DoNotOptimize(r);
  }
  state.counters["assets"] = kAssets;
}
BENCHMARK(BM_MonthlyDepreciationRun)->Unit(benchmark::kMillisecond)->Iterations(10);

// Each iteration a month not run before (2025-01 to 2025-10): the register grows by a row
// per asset.
void BM_NewMonthDepreciationRun(benchmark::State& state) {
  auto pool = asset_register();
  int month = 0;
  for (auto _ : state) {
    ++month;
    const std::string from = fmt::format("2025-{:02}-01", month);
    const std::string to = fmt::format("2025-{:02}-28", month);
    auto r = tovanel::db::run_depreciation(*pool, "c1", from, to);
    benchmark::DoNotOptimize(r);
  }
  state.counters["assets"] = kAssets;
}
BENCHMARK(BM_NewMonthDepreciationRun)->Unit(benchmark::kMillisecond)->Iterations(10);

std::shared_ptr<Pool> open_invoices() {
  auto pool = fresh_pool("fx.db");
  auto conn = pool->acquire();
  conn->exec("BEGIN");
  conn->exec(
      "INSERT INTO contacts (id, company_id, contact_type, cui, legal_name) VALUES "
      "('k1', 'c1', 'CUSTOMER', 'RO1', 'Client')");
  conn->exec(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
      std::to_string(kInvoices) +
      ") INSERT INTO invoices (id, company_id, contact_id, series, number, full_number, "
      "issue_date, due_date, currency, exchange_rate, subtotal_amount, vat_amount, total_amount, "
      "status) SELECT 'i' || i, 'c1', 'k1', 'F', i, 'F' || i, "
      "printf('2025-03-%02d', 1 + i % 28), '2025-04-30', CASE i % 2 WHEN 0 THEN 'EUR' ELSE 'USD' "
      "END, 4.9, 100 + i, 0, 100 + i, 'VALIDATED' FROM n");
  conn->exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
             std::to_string(kInvoices / 2) +
             ") INSERT INTO payments (id, invoice_id, company_id, amount, currency, paid_at) "
             "SELECT 'p' || i, 'i' || (i * 2), 'c1', '50', 'EUR', '2025-03-20' FROM n");
  conn->exec(
      "INSERT INTO bank_accounts (id, company_id, iban, currency, gl_account) VALUES "
      "('b1', 'c1', 'RO01', 'EUR', '5124'), ('b2', 'c1', 'RO02', 'USD', '5124'), "
      "('b3', 'c1', 'RO03', 'GBP', '5124')");
  conn->exec(
      "INSERT INTO gl_journal (id, company_id, journal_id, journal_type, transaction_id, "
      "transaction_date, source_type, source_id) VALUES "
      "('j1', 'c1', 'BANCA', 'TEST', 'j1', '2025-03-10', 'TEST', 'j1')");
  conn->exec(
      "INSERT INTO gl_entry (id, journal_pk, record_id, account_code, debit, credit, "
      "currency_code, amount_fx_foreign) VALUES "
      "('e1', 'j1', 1, '5124', '49000.00', '0.00', 'EUR', '10000.00'), "
      "('e2', 'j1', 2, '5124', '45000.00', '0.00', 'USD', '10000.00'), "
      "('e3', 'j1', 3, '5124', '58000.00', '0.00', 'GBP', '10000.00'), "
      "('e4', 'j1', 4, '1012', '0.00', '152000.00', NULL, NULL)");
  conn->exec("COMMIT");
  tovanel::testing::recount_day_totals(*conn);
  return pool;
}

void BM_MonthEndFxRevaluation(benchmark::State& state) {
  tovanel::testing::BnrRatesFake rates;
  const std::string cube =
      R"(<Cube date="2025-03-31"><Rate currency="EUR">4.9770</Rate><Rate currency="USD">4.6000</Rate>)"
      R"(<Rate currency="GBP">5.9500</Rate></Cube>)";
  rates.serve("/nbrfxrates.xml", tovanel::testing::BnrRatesFake::file(cube));
  rates.serve("/files/xml/years/nbrfx2025.xml", tovanel::testing::BnrRatesFake::file(cube));
  auto pool = open_invoices();
  for (auto _ : state) {
    auto r = tovanel::db::compute_fx_revaluation(*pool, "c1", "2025-03",
                                                 tovanel::net::fetch_month_end_rate);
    benchmark::DoNotOptimize(r);
  }
  state.counters["invoices"] = kInvoices;
}
BENCHMARK(BM_MonthEndFxRevaluation)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
