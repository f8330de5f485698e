// The quarterly obligations of a micro-enterprise over 200,000 ledger lines of 2025 (50,000
// notes of four lines, revenue on 704) and 200 dividends: compute_d100 for the second
// quarter, which also sums the year to date for the 3 % ceiling (p50_ms, p99_ms).
#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "bench_backend.hpp"
#include "db/companies/companies.hpp"
#include "db/gl/closing.hpp"
#include "db/gl/revenue_base.hpp"
#include "db/pool/statistics.hpp"
#include "support/day_totals.hpp"

namespace {

constexpr int kLedgerLines = 200'000;
constexpr int kDividends = 200;

struct Backend : tovanel::bench::BenchBackend {
  Backend() : BenchBackend("d100", fill) {}

  static void fill(tovanel::db::Pool& pool) {
    auto conn = pool.acquire();
    tovanel::db::Transaction tx(*conn);
    conn->exec(
        "INSERT INTO companies (id, cui, legal_name, address, city, county, tax_regime) VALUES "
        "('m-co', '14399840', 'Micro SRL', 'Str. 1', 'Cluj', 'CJ', 'micro')");
    auto journal = conn->prepare(
        "INSERT INTO gl_journal (id, company_id, journal_id, journal_type, transaction_id, "
        "transaction_date, source_type, source_id) VALUES (?1, 'm-co', ?1, 'SALES', ?1, ?2, "
        "'INVOICE', ?1)");
    auto entry = conn->prepare(
        "INSERT INTO gl_entry (id, journal_pk, record_id, account_code, debit, credit) VALUES "
        "(?1, ?2, ?3, ?4, ?5, ?6)");
    static const char* kAccounts[] = {"4111", "704", "4427", "607"};
    for (int n = 0; n < kLedgerLines / 4; ++n) {
      const std::string pk = fmt::format("N{}", n);
      journal.reset();
      journal.bind(1, pk).bind(2, fmt::format("2025-{:02}-{:02}", 1 + n % 12, n % 28 + 1)).exec();
      for (int k = 0; k < 4; ++k) {
        entry.reset();
        entry.bind(1, fmt::format("e{}-{}", n, k))
            .bind(2, pk)
            .bind(3, k + 1)
            .bind(4, kAccounts[k])
            .bind(5, k == 0 ? "121.00" : (k == 3 ? "30.00" : "0.00"))
            .bind(6, k == 1 ? "100.00" : (k == 2 ? "21.00" : "0.00"))
            .exec();
      }
    }
    auto dividend = conn->prepare(
        "INSERT INTO dividends (id, company_id, distribution_date, payment_date, gross_amount, "
        "tax_rate, tax_amount, net_amount, shareholder, beneficiary_resident, beneficiary_type, "
        "created_at) VALUES (?1, 'm-co', '2025-03-01', ?2, '1000', 10, '100.00', '900', ?1, ?3, "
        "?4, 1)");
    for (int d = 0; d < kDividends; ++d) {
      dividend.reset();
      dividend.bind(1, fmt::format("d{}", d))
          .bind(2, fmt::format("2025-{:02}-10", 3 + d % 4))
          .bind(3, d % 5 != 0)
          .bind(4, d % 3 == 0 ? "PJ" : "PF")
          .exec();
    }
    tx.commit();
    tovanel::testing::recount_day_totals(*conn);
    tovanel::db::keep_statistics(*conn);
  }
};

Backend& backend_of() {
  static Backend b;
  return b;
}

// The two ledger reads the command makes, on their own.
void BM_IncomeTaxQuarter(benchmark::State& state) {
  auto& pool = *backend_of().pool;
  for (auto _ : state)
    benchmark::DoNotOptimize(
        tovanel::db::compute_income_tax(pool, "m-co", "micro", "2025-04-01", "2025-06-30"));
}
BENCHMARK(BM_IncomeTaxQuarter)->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_RevenueYearToDate(benchmark::State& state) {
  auto& pool = *backend_of().pool;
  for (auto _ : state)
    benchmark::DoNotOptimize(
        tovanel::db::sum_revenue_by_account(pool, "m-co", "2025-01-01", "2025-06-30"));
}
BENCHMARK(BM_RevenueYearToDate)->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_ComputeD100(benchmark::State& state) {
  auto& backend = backend_of();
  const tovanel::util::Json args = {{"companyId", "m-co"},
                                    {"periodFrom", "2025-04-01"},
                                    {"periodTo", "2025-06-30"},
                                    {"quarter", 2},
                                    {"year", 2025},
                                    {"priorPayments", "0"}};
  std::vector<double> millis;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    auto answer = backend.invoker->invoke("compute_d100", args);
    millis.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
    if (!answer.ok) {
      state.SkipWithError(answer.json.c_str());
      return;
    }
    benchmark::DoNotOptimize(answer);
  }
  std::sort(millis.begin(), millis.end());
  state.counters["p50_ms"] = millis[millis.size() / 2];
  state.counters["p99_ms"] = millis[std::min(millis.size() - 1, millis.size() * 99 / 100)];
}
BENCHMARK(BM_ComputeD100)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace
