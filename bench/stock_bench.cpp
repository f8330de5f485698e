// Stock movements in a company of 2,000 products: an issue appended to a 5,000-row card, a
// receipt back-dated to the start of such a card (every later issue changes value, all
// re-valued and re-posted), and a goods-received note of 200 lines on 1,000-row cards.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "bench_backend.hpp"
#include "db/sqlite.hpp"
#include "db/stock/nir.hpp"
#include "db/stock/stock_valuation.hpp"
#include "util/uuid.hpp"

namespace {

using namespace tovanel;

constexpr const char* kCompany = "co-bench";

// Row i of a card: a receipt of 10 at 2.00 on even rows, an issue of 5 on odd ones, dated
// in order over 20 months from January 2024.
std::string card_date(int i, int rows) {
  const int per_month = (rows + 19) / 20;
  const int month = i / per_month;
  const int day = (i % per_month) * 27 / per_month + 1;
  return fmt::format("{}-{:02}-{:02}", 2024 + month / 12, month % 12 + 1, day);
}

void fill_card(db::Connection& conn, const std::string& product, int rows) {
  auto st = conn.prepare(
      "INSERT INTO stock_ledger (id, company_id, product_id, entry_date, direction, qty, "
      "unit_cost, value, run_qty, run_value, doc_type, source_type, gestiune_id) VALUES "
      "(?1, ?2, ?3, ?4, ?5, ?6, '2.00', ?7, ?8, ?9, 'BENCH', 'MANUAL', ?10)");
  for (int i = 0; i < rows; ++i) {
    const bool receipt = i % 2 == 0;
    const int pairs = i / 2;
    const int run_qty = receipt ? 5 * pairs + 10 : 5 * (pairs + 1);
    st.bind(1, util::uuid_v7())
        .bind(2, kCompany)
        .bind(3, product)
        .bind(4, card_date(i, rows))
        .bind(5, receipt ? "IN" : "OUT")
        .bind(6, receipt ? "10.000000" : "5.000000")
        .bind(7, receipt ? "20.00" : "10.00")
        .bind(8, fmt::format("{}.000000", run_qty))
        .bind(9, fmt::format("{}.00", run_qty * 2))
        .bind(10, std::string("gest-default-") + kCompany);
    st.exec();
    st.reset();
  }
}

void fill(db::Pool& pool) {
  auto conn = pool.acquire();
  db::Transaction tx(*conn);
  conn->exec(
      "INSERT INTO companies (id, cui, legal_name, address, city, county) VALUES "
      "('co-bench', 'RO11223342', 'Bench SRL', 'Str. 1', 'Cluj', 'CJ')");
  conn->exec(
      "INSERT INTO gestiune (id, company_id, cod, denumire, is_default) VALUES "
      "('gest-default-co-bench', 'co-bench', 'PRINCIPALA', 'Gestiune principala', 1)");
  auto product =
      conn->prepare("INSERT INTO products (id, company_id, name) VALUES (?1, 'co-bench', ?2)");
  for (int i = 0; i < 2000; ++i) {
    product.bind(1, fmt::format("p{}", i)).bind(2, fmt::format("Produs {}", i)).exec();
    product.reset();
  }
  fill_card(*conn, "p0", 5000);
  fill_card(*conn, "p1", 5000);
  for (int i = 100; i < 300; ++i) fill_card(*conn, fmt::format("p{}", i), 1000);
  tx.commit();
}

bench::BenchBackend& backend() {
  static bench::BenchBackend b("stock", fill);
  return b;
}

void BM_IssueAppendedTo5000RowCard(benchmark::State& state) {
  auto& pool = *backend().pool;
  for (auto _ : state) {
    db::record_movement(pool, {kCompany, "p0", "2025-09-01", "0.001"}, db::Dir::Out);
  }
}
BENCHMARK(BM_IssueAppendedTo5000RowCard)->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_ReceiptBackDatedToTheStartOf5000RowCard(benchmark::State& state) {
  auto& pool = *backend().pool;
  int k = 0;
  for (auto _ : state) {
    // A different cost each time, so every later issue changes value again.
    db::record_movement(
        pool, {kCompany, "p1", "2024-01-01", "7", fmt::format("{}.{:02}", 3 + k, k % 100)},
        db::Dir::In);
    ++k;
  }
}
BENCHMARK(BM_ReceiptBackDatedToTheStartOf5000RowCard)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

void BM_FinalizeNirOf200LinesOn1000RowCards(benchmark::State& state) {
  auto& pool = *backend().pool;
  for (auto _ : state) {
    state.PauseTiming();
    db::NirInput in;
    in.gestiune_id = std::string("gest-default-") + kCompany;
    in.nir_date = "2025-10-01";
    for (int i = 0; i < 200; ++i) {
      in.lines.push_back(
          {fmt::format("p{}", 100 + i), "Marfa", "buc", "3", "2.5", "21", std::nullopt, i + 1});
    }
    const std::string id = db::create_nir(pool, kCompany, in).id;
    state.ResumeTiming();
    db::finalize_nir(pool, kCompany, id);
  }
}
BENCHMARK(BM_FinalizeNirOf200LinesOn1000RowCards)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
