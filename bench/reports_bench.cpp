// The sales journal and the VAT report over one company with 50,000 issued invoices in one
// year (two lines each), and the invoice register workbook of those 50,000 rows, each run
// through the gate and the dispatcher as the screen calls it (wall_ms per run).
#include <chrono>
#include <filesystem>
#include <random>
#include <string>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "bench_backend.hpp"
#include "db/pool/statistics.hpp"

namespace {

using tovanel::util::Json;

constexpr int kInvoices = 50'000;

struct Backend : tovanel::bench::BenchBackend {
  Backend() : BenchBackend("reports", fill) {}

  static void fill(tovanel::db::Pool& pool) {
    auto conn = pool.acquire();
    tovanel::db::Transaction tx(*conn);
    conn->exec(
        "INSERT INTO companies (id, cui, legal_name, address, city, county) VALUES "
        "('rep-co', 'RO11223342', 'Rapoarte SRL', 'Str. 1', 'Cluj', 'CJ');"
        "INSERT INTO contacts (id, company_id, contact_type, cui, legal_name, city) VALUES "
        "('c-1', 'rep-co', 'CUSTOMER', 'RO18547290', 'Client, Mare SRL', 'Cluj')");
    auto inv = conn->prepare(
        "INSERT INTO invoices (id, company_id, contact_id, series, number, full_number, "
        "issue_date, due_date, currency, exchange_rate, subtotal_amount, vat_amount, "
        "total_amount, status) VALUES (?1, 'rep-co', 'c-1', 'F', ?2, ?3, ?4, ?4, ?5, ?6, "
        "'300.00', '54.00', '354.00', 'VALIDATED')");
    auto line = conn->prepare(
        "INSERT INTO invoice_line_items (id, invoice_id, position, name, quantity, unit, "
        "unit_price, vat_rate, vat_category, subtotal_amount, vat_amount, total_amount) VALUES "
        "(?1, ?2, ?3, 'x', '1', 'H87', ?4, ?5, 'S', ?4, ?6, ?4)");
    for (int i = 0; i < kInvoices; ++i) {
      const std::string id = fmt::format("inv-{:06}", i);
      const bool eur = i % 10 == 0;
      inv.reset();
      inv.bind(1, id)
          .bind(2, i + 1)
          .bind(3, fmt::format("F-{:05}", i + 1))
          .bind(4, fmt::format("2026-{:02}-{:02}", i % 12 + 1, i % 28 + 1))
          .bind(5, eur ? "EUR" : "RON");
      if (eur) {
        inv.bind(6, 4.9735);
      } else {
        inv.bind_null(6);
      }
      inv.exec();
      line.reset();
      line.bind(1, id + "-1")
          .bind(2, id)
          .bind(3, 1)
          .bind(4, "200.00")
          .bind(5, "21")
          .bind(6, "42.00");
      line.exec();
      line.reset();
      line.bind(1, id + "-2")
          .bind(2, id)
          .bind(3, 2)
          .bind(4, "100.00")
          .bind(5, "11")
          .bind(6, "12.00");
      line.exec();
    }
    tx.commit();
    tovanel::db::keep_statistics(*conn);
  }
};

Backend& backend() {
  static Backend b;
  return b;
}

void run(benchmark::State& state, const char* command, const Json& args) {
  auto& b = backend();
  double total_ms = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    auto answer = b.invoker->invoke(command, args);
    total_ms +=
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (!answer.ok) {
      state.SkipWithError(answer.json.c_str());
      return;
    }
  }
  state.counters["wall_ms"] = total_ms / static_cast<double>(state.iterations());
}

void BM_SalesJournal(benchmark::State& state) {
  const auto dest = backend().dir / "jurnal.csv";
  run(state, "export_sales_journal",
      {{"companyId", "rep-co"},
       {"dateFrom", "2026-01-01"},
       {"dateTo", "2026-12-31"},
       {"destPath", dest.string()}});
}

void BM_VatReport(benchmark::State& state) {
  run(state, "generate_vat_report",
      {{"dateFrom", "2026-01-01"}, {"dateTo", "2026-12-31"}, {"companyId", "rep-co"}});
}

void BM_RegisterWorkbook(benchmark::State& state) {
  const auto dest = backend().dir / "facturi.xlsx";
  run(state, "export_invoices_xlsx",
      {{"filter", {{"companyId", "rep-co"}}}, {"outputPath", dest.string()}});
}

BENCHMARK(BM_SalesJournal)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_VatReport)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_RegisterWorkbook)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
