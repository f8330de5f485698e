// A production run of a bill of 50 components whose cards hold 5,000 rows each: 50 issues
// appended to long cards, the finished good received at full cost, the order written, all
// in one transaction.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "bench_backend.hpp"
#include "db/production/manufacturing/bom.hpp"
#include "db/production/manufacturing/orders.hpp"
#include "db/sqlite.hpp"
#include "util/uuid.hpp"

namespace {

using namespace tovanel;

constexpr const char* kCompany = "co-bench";
constexpr const char* kGestiune = "gest-default-co-bench";
constexpr int kComponents = 50;
constexpr int kRows = 5000;

// Row i: a receipt of 10 at 2.00 on even rows, an issue of 5 on odd ones, over 20 months.
std::string card_date(int i) {
  const int per_month = (kRows + 19) / 20;
  const int month = i / per_month;
  const int day = (i % per_month) * 27 / per_month + 1;
  return fmt::format("{}-{:02}-{:02}", 2024 + month / 12, month % 12 + 1, day);
}

void fill_card(db::Connection& conn, const std::string& product) {
  auto st = conn.prepare(
      "INSERT INTO stock_ledger (id, company_id, product_id, entry_date, direction, qty, "
      "unit_cost, value, run_qty, run_value, doc_type, source_type, gestiune_id) VALUES "
      "(?1, ?2, ?3, ?4, ?5, ?6, '2.00', ?7, ?8, ?9, 'BENCH', 'MANUAL', ?10)");
  for (int i = 0; i < kRows; ++i) {
    const bool receipt = i % 2 == 0;
    const int pairs = i / 2;
    const int run_qty = receipt ? 5 * pairs + 10 : 5 * (pairs + 1);
    st.bind(1, util::uuid_v7())
        .bind(2, kCompany)
        .bind(3, product)
        .bind(4, card_date(i))
        .bind(5, receipt ? "IN" : "OUT")
        .bind(6, receipt ? "10.000000" : "5.000000")
        .bind(7, receipt ? "20.00" : "10.00")
        .bind(8, fmt::format("{}.000000", run_qty))
        .bind(9, fmt::format("{}.00", run_qty * 2))
        .bind(10, kGestiune);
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
  auto product = conn->prepare(
      "INSERT INTO products (id, company_id, name, stock_account) VALUES (?1, 'co-bench', ?2, ?3)");
  product.bind(1, "fg").bind(2, "Produs finit").bind(3, "345").exec();
  product.reset();
  for (int i = 0; i < kComponents; ++i) {
    product.bind(1, fmt::format("m{}", i)).bind(2, fmt::format("Materie {}", i)).bind(3, "301");
    product.exec();
    product.reset();
    fill_card(*conn, fmt::format("m{}", i));
  }
  tx.commit();
}

bench::BenchBackend& backend() {
  static bench::BenchBackend b("production", fill);
  return b;
}

const std::string& bill_id() {
  static const std::string id = [] {
    db::BomInput in{"fg", "Reteta bench", "1", {}};
    for (int i = 0; i < kComponents; ++i)
      in.lines.push_back({fmt::format("m{}", i), "0.01", "buc", i + 1});
    return db::create_bom(*backend().pool, kCompany, in).id;
  }();
  return id;
}

void BM_RunOf50ComponentsOn5000RowCards(benchmark::State& state) {
  auto& pool = *backend().pool;
  db::ProduceInput in;
  in.bom_id = bill_id();
  in.gestiune_id = kGestiune;
  in.qty_produced = "1";
  in.production_date = "2025-09-01";
  in.labour_cost = "10";
  in.overhead_fixed = "100";
  in.normal_capacity_qty = "1000";
  for (auto _ : state) db::produce(pool, kCompany, in);
}
BENCHMARK(BM_RunOf50ComponentsOn5000RowCards)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
