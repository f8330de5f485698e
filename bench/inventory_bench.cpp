// Posting a stock count of 2,000 lines with 300 differences whose reference date lies a
// month before the cards' last movements: each difference is a back-dated row of a
// 1,000-row card, so the month after it is re-valued and re-posted.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "bench_backend.hpp"
#include "db/sqlite.hpp"
#include "db/stock/inventory.hpp"
#include "util/uuid.hpp"

namespace {

using namespace tovanel;

constexpr const char* kCompany = "co-bench";
constexpr const char* kGestiune = "gest-default-co-bench";
constexpr int kProducts = 2000;
constexpr int kCounted = 300;  // the products with differences, cards of 1,000 rows

// Row i of a card: a receipt of 10 at 2.00 on even rows, an issue of 5 on odd ones, dated
// in order over 20 months from January 2024 (the last month is August 2025).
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
  auto product =
      conn->prepare("INSERT INTO products (id, company_id, name) VALUES (?1, 'co-bench', ?2)");
  for (int i = 0; i < kProducts; ++i) {
    product.bind(1, fmt::format("p{}", i)).bind(2, fmt::format("Produs {:04}", i)).exec();
    product.reset();
    fill_card(*conn, fmt::format("p{}", i), i < kCounted ? 1000 : 2);
  }
  tx.commit();
}

bench::BenchBackend& backend() {
  static bench::BenchBackend b("inventory", fill);
  return b;
}

// A finalized count of every card at mid-July 2025, 300 lines counted short or over.
std::string counted_session(db::Pool& pool) {
  db::CreateSessionInput in;
  in.company_id = kCompany;
  in.reference_date = "2025-07-15";
  in.fiscal_year = 2025;
  in.gestiune_id = kGestiune;
  const std::string id = db::create_inventory_session(pool, in).id;
  const auto lines = db::prefill_inventory_session(pool, id, kCompany);
  int counted = 0;
  for (const auto& l : lines) {
    if (counted == kCounted) break;
    const auto p = l.product_id.value_or("");
    if (std::stoi(p.substr(1)) >= kCounted) continue;
    // Half the lines 3 over the book quantity, half 1 short of it.
    const long long book = std::stoll(l.qty_scriptic);
    db::update_inventory_line_faptic(
        pool, {l.id, id, kCompany, std::to_string(counted % 2 ? book - 1 : book + 3), std::nullopt,
               false});
    ++counted;
  }
  db::finalize_inventory_session(pool, id, kCompany);
  return id;
}

void BM_PostCountOf2000LinesWith300BackDatedDifferences(benchmark::State& state) {
  auto& pool = *backend().pool;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string id = counted_session(pool);
    state.ResumeTiming();
    db::post_inventory_diffs(pool, id, kCompany);
    state.PauseTiming();
    auto conn = pool.acquire();
    auto st = conn->prepare(
        "SELECT COUNT(*) FROM stock_ledger WHERE doc_type = 'INVENTAR' AND doc_ref = ?1");
    st.bind(1, id);
    if (!st.step() || st.int64(0) != kCounted) {
      state.SkipWithError(fmt::format("{} rows", st.int64(0)).c_str());
      break;
    }
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PostCountOf2000LinesWith300BackDatedDifferences)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
