// The VAT return of one month over a company with 8,000 issued invoices (24,000 lines),
// 3,000 received invoices (9,000 VAT lines), 1,500 cash-VAT invoices paid in three parts
// and 200,000 ledger lines: compute_d300_return and collect_d390_data (p50_ms, p99_ms).
#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "bench_backend.hpp"
#include "db/declarations/d300_data.hpp"
#include "db/declarations/d390_data.hpp"
#include "db/pool/statistics.hpp"
#include "support/day_totals.hpp"

namespace {

constexpr int kIssued = 8'000;
constexpr int kReceived = 3'000;
constexpr int kCashVat = 1'500;
constexpr int kLedgerLines = 200'000;

struct Backend : tovanel::bench::BenchBackend {
  Backend() : BenchBackend("declarations", fill) {}

  static void fill(tovanel::db::Pool& pool) {
    auto conn = pool.acquire();
    tovanel::db::Transaction tx(*conn);
    conn->exec(
        "INSERT INTO companies (id, cui, legal_name, address, city, county, cash_vat, "
        "cash_vat_start) VALUES ('d-co', '14399840', 'Decont SRL', 'Str. 1', 'Cluj', 'CJ', 1, "
        "'2026-01-01');"
        "INSERT INTO contacts (id, company_id, contact_type, cui, legal_name) VALUES "
        "('k1', 'd-co', 'customer', 'RO12345678', 'Client SRL')");
    auto inv = conn->prepare(
        "INSERT INTO invoices (id, company_id, contact_id, series, number, full_number, "
        "issue_date, due_date, currency, exchange_rate, subtotal_amount, vat_amount, "
        "total_amount, status) VALUES (?1, 'd-co', 'k1', 'F', ?2, ?3, ?4, ?4, ?5, ?6, '0', '0', "
        "?7, 'VALIDATED')");
    auto line = conn->prepare(
        "INSERT INTO invoice_line_items (id, invoice_id, position, name, quantity, unit, "
        "unit_price, vat_rate, vat_category, subtotal_amount, vat_amount, total_amount) VALUES "
        "(?1, ?2, ?3, 'x', '1', 'buc', ?4, ?5, ?6, ?4, ?7, '0')");
    auto pay = conn->prepare(
        "INSERT INTO payments (id, invoice_id, company_id, amount, paid_at) VALUES (?1, ?2, "
        "'d-co', ?3, ?4)");
    std::mt19937 rng(7);
    static const char* kRates[] = {"21", "11", "21"};
    static const char* kCats[] = {"S", "S", "K"};
    // The cash-VAT invoices were issued the month before and are paid in March.
    for (int i = 0; i < kIssued + kCashVat; ++i) {
      const bool cash = i >= kIssued;
      const std::string id = fmt::format("i{}", i);
      const bool eur = i % 10 == 0;
      inv.reset();
      inv.bind(1, id)
          .bind(2, i + 1)
          .bind(3, fmt::format("F{}", i + 1))
          .bind(4, fmt::format("2026-{:02}-{:02}", cash ? 2 : 3, i % 28 + 1))
          .bind(5, eur ? "EUR" : "RON")
          .bind(6, eur ? std::optional<double>(4.9764) : std::nullopt)
          .bind(7, cash ? "1210.00" : "0")
          .exec();
      for (int k = 0; k < (cash ? 1 : 3); ++k) {
        const int base = 100 + static_cast<int>(rng() % 9000);
        const char* rate = cash ? "21" : kRates[k];
        line.reset();
        line.bind(1, fmt::format("{}-{}", id, k))
            .bind(2, id)
            .bind(3, k)
            .bind(4, cash ? std::string("1000.00") : fmt::format("{}.00", base))
            .bind(5, rate)
            .bind(6, cash ? "S" : kCats[k])
            .bind(7, cash ? std::string("210.00")
                          : fmt::format("{}.{:02}", base * std::atoi(rate) / 100, rng() % 100))
            .exec();
      }
      if (cash)
        for (int k = 0; k < 3; ++k) {
          pay.reset();
          pay.bind(1, fmt::format("p{}-{}", i, k))
              .bind(2, id)
              .bind(3, k == 2 ? "403.32" : "403.34")
              .bind(4, fmt::format("2026-03-{:02}", 5 + 10 * k))
              .exec();
        }
    }
    auto rcv = conn->prepare(
        "INSERT INTO received_invoices (id, company_id, anaf_download_id, issuer_cui, "
        "issuer_name, series, number, total_amount, currency, issue_date, xml_path, status, "
        "net_amount) VALUES (?1, 'd-co', ?1, 'RO9000001', 'Furnizor', 'A', ?2, '0', 'RON', ?3, "
        "'/x.xml', 'NEW', '0')");
    auto vl = conn->prepare(
        "INSERT INTO received_invoice_vat_lines (id, received_invoice_id, vat_rate, "
        "vat_category, base_amount, vat_amount) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    static const char* kBuyCats[] = {"S", "S", "AE"};
    for (int r = 0; r < kReceived; ++r) {
      const std::string id = fmt::format("r{}", r);
      rcv.reset();
      rcv.bind(1, id).bind(2, std::to_string(r)).bind(3, fmt::format("2026-03-{:02}", r % 28 + 1));
      rcv.exec();
      for (int k = 0; k < 3; ++k) {
        vl.reset();
        vl.bind(1, fmt::format("{}-{}", id, k))
            .bind(2, id)
            .bind(3, kRates[k])
            .bind(4, kBuyCats[k])
            .bind(5, "500.00")
            .bind(6, k == 1 ? "55.00" : "105.00")
            .exec();
      }
    }
    auto journal = conn->prepare(
        "INSERT INTO gl_journal (id, company_id, journal_id, journal_type, transaction_id, "
        "transaction_date, source_type, source_id) VALUES (?1, 'd-co', ?1, 'SALES', ?1, ?2, ?3, "
        "?4)");
    auto entry = conn->prepare(
        "INSERT INTO gl_entry (id, journal_pk, record_id, account_code, debit, credit, "
        "tax_percentage) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    // Four lines a note, one of them on 4428 for the cash-VAT invoices.
    for (int n = 0; n < kLedgerLines / 4; ++n) {
      // The invoices' own notes first, then older manual notes.
      const bool own = n < kIssued + kCashVat;
      const std::string pk = fmt::format("N{}", n);
      journal.reset();
      journal.bind(1, pk)
          .bind(2, fmt::format("2026-{:02}-{:02}", 1 + n % 3, n % 28 + 1))
          .bind(3, own ? "INVOICE" : "MANUAL")
          .bind(4, own ? fmt::format("i{}", n) : pk)
          .exec();
      static const char* kAccounts[] = {"4111", "707", "4427", "4428"};
      for (int k = 0; k < 4; ++k) {
        entry.reset();
        entry.bind(1, fmt::format("e{}-{}", n, k))
            .bind(2, pk)
            .bind(3, k + 1)
            .bind(4, kAccounts[k])
            .bind(5, k == 0 ? "1210.00" : "0")
            .bind(6, k == 0 ? "0" : (k == 1 ? "1000.00" : "105.00"))
            .bind(7, k == 3 ? std::optional<std::string>("21") : std::nullopt)
            .exec();
      }
    }
    tx.commit();
    tovanel::testing::recount_day_totals(*conn);
    tovanel::db::keep_statistics(*conn);
  }
};

Backend& backend() {
  static Backend b;
  return b;
}

template <class F>
void measure(benchmark::State& state, F&& run) {
  std::vector<double> millis;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    auto data = run();
    millis.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
    benchmark::DoNotOptimize(data);
  }
  std::sort(millis.begin(), millis.end());
  state.counters["p50_ms"] = millis[millis.size() / 2];
  state.counters["p99_ms"] = millis[std::min(millis.size() - 1, millis.size() * 99 / 100)];
}

// The intra-EU statement of the same month: the K lines of the sales and the purchases.
void BM_ComputeD390(benchmark::State& state) {
  auto& pool = *backend().pool;
  measure(state,
          [&] { return tovanel::db::collect_d390_data(pool, "d-co", "2026-03-01", "2026-03-31"); });
}
BENCHMARK(BM_ComputeD390)->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_ComputeD300(benchmark::State& state) {
  auto& pool = *backend().pool;
  std::vector<double> millis;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    auto data = tovanel::db::compute_d300_return(pool, "d-co", "2026-03-01", "2026-03-31");
    millis.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
    benchmark::DoNotOptimize(data);
  }
  std::sort(millis.begin(), millis.end());
  state.counters["p50_ms"] = millis[millis.size() / 2];
  state.counters["p99_ms"] = millis[std::min(millis.size() - 1, millis.size() * 99 / 100)];
}
BENCHMARK(BM_ComputeD300)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace
