// Latency of the partner and product lookups through the gate and the dispatcher, with
// 20,000 contacts and 20,000 products in one company. Each benchmark reports the median
// and the 99th percentile of single calls (p50_us, p99_us).
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "app/catalogue.hpp"
#include "bench_backend.hpp"
#include "db/pool/migrate.hpp"
#include "ipc/invoke.hpp"

namespace {

using tovanel::util::Json;

constexpr int kRows = 20'000;

struct Backend : tovanel::bench::BenchBackend {
  Backend() : BenchBackend("partners", fill) {}

  static void fill(tovanel::db::Pool& pool) {
    static const char* kCities[] = {"București", "Cluj-Napoca", "Iași",   "Timișoara",
                                    "Brașov",    "Constanța",   "Oradea", "Sibiu"};
    static const char* kWords[] = {"Ion",     "Alfa",    "Delta", "Nord",  "Sud",
                                   "Carpați", "Dunărea", "Impex", "Trans", "Agro"};
    auto conn = pool.acquire();
    tovanel::db::Transaction tx(*conn);
    conn->exec(
        "INSERT INTO companies (id, cui, legal_name, address, city, county) "
        "VALUES ('bench-co', 'RO11223342', 'Bench SRL', 'Str. 1', 'Cluj', 'CJ')");
    auto contact = conn->prepare(
        "INSERT INTO contacts (id, company_id, contact_type, cui, legal_name, city) "
        "VALUES (?1, 'bench-co', 'CUSTOMER', ?2, ?3, ?4)");
    auto product = conn->prepare(
        "INSERT INTO products (id, company_id, name, code, unit_price, vat_rate) "
        "VALUES (?1, 'bench-co', ?2, ?3, ?4, '21')");
    for (int i = 0; i < kRows; ++i) {
      contact.reset();
      contact.bind(1, fmt::format("c{:05}", i))
          .bind(2, fmt::format("RO{}", 10'000'000 + i * 7))
          .bind(3, fmt::format("{} {} {} SRL", kWords[i % 10], kWords[(i / 10) % 10], i))
          .bind(4, kCities[i % 8])
          .exec();
      product.reset();
      product.bind(1, fmt::format("p{:05}", i))
          .bind(2, fmt::format("{} {} model {}", kWords[(i / 3) % 10], kWords[i % 10], i))
          .bind(3, fmt::format("ART-{:05}", i))
          .bind(4, fmt::format("{}.{:02}", i % 500, i % 100))
          .exec();
    }
    tx.commit();
  }
};

Backend& backend() {
  static Backend b;
  return b;
}

void run(benchmark::State& state, const char* cmd, const Json& args) {
  auto& invoker = *backend().invoker;
  std::vector<double> micros;
  std::size_t rows = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    tovanel::Answer a = invoker.invoke(cmd, args);
    const auto end = std::chrono::steady_clock::now();
    if (!a.ok) {
      state.SkipWithError(a.json.c_str());
      return;
    }
    rows = a.value().size();
    micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
  }
  std::sort(micros.begin(), micros.end());
  auto at = [&](double q) {
    return micros[std::min(micros.size() - 1, std::size_t(q * micros.size()))];
  };
  state.counters["p50_us"] = at(0.50);
  state.counters["p99_us"] = at(0.99);
  state.counters["rows"] = static_cast<double>(rows);
}

void BM_SearchContactsTypedText(benchmark::State& state) {
  run(state, "search_contacts", Json{{"query", "carpați 12"}, {"companyId", "bench-co"}});
}
void BM_SearchContactsCommonWord(benchmark::State& state) {
  run(state, "search_contacts", Json{{"query", "ion"}, {"companyId", "bench-co"}});
}
void BM_SearchContactsWholeCompany(benchmark::State& state) {
  run(state, "search_contacts", Json{{"query", ""}, {"companyId", "bench-co"}});
}
void BM_ListProductsFirstPage(benchmark::State& state) {
  run(state, "list_products", Json{{"companyId", "bench-co"}, {"limit", 50}, {"offset", 0}});
}
void BM_ListProductsQueryPage(benchmark::State& state) {
  run(state, "list_products",
      Json{{"companyId", "bench-co"}, {"query", "art-123"}, {"limit", 50}, {"offset", 0}});
}
void BM_ListProductsWholeCatalogue(benchmark::State& state) {
  run(state, "list_products", Json{{"companyId", "bench-co"}});
}

BENCHMARK(BM_SearchContactsTypedText)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SearchContactsCommonWord)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SearchContactsWholeCompany)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ListProductsFirstPage)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ListProductsQueryPage)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ListProductsWholeCatalogue)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
