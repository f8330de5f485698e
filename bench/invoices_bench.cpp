// Invoice drafting and listing through the gate and the dispatcher:
// - create_invoice_draft with 10 lines, single calls (p50_us, p99_us);
// - 8 concurrent creators in one company (invoices_per_s; gaps = numbers missing between
//   the lowest and the highest, which must stay 0);
// - list_invoices pages of 50 over 100,000 invoices of one company (p50_us, p99_us).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "app/catalogue.hpp"
#include "bench_backend.hpp"
#include "db/pool/migrate.hpp"
#include "ipc/invoke.hpp"

namespace {

using tovanel::util::Json;

constexpr int kListed = 100'000;

struct Backend : tovanel::bench::BenchBackend {
  Backend() : BenchBackend("invoices", fill) {}

  // "list-co" holds 100,000 invoices over three years; "draft-co" starts empty.
  static void fill(tovanel::db::Pool& pool) {
    auto conn = pool.acquire();
    tovanel::db::Transaction tx(*conn);
    conn->exec(
        "INSERT INTO companies (id, cui, legal_name, address, city, county) VALUES "
        "('list-co', 'RO11223342', 'Lista SRL', 'Str. 1', 'Cluj', 'CJ'), "
        "('draft-co', 'RO76543210', 'Ciorne SRL', 'Str. 2', 'Iasi', 'IS');"
        "INSERT INTO contacts (id, company_id, contact_type, cui, legal_name) VALUES "
        "('c-list', 'list-co', 'CUSTOMER', 'RO12345674', 'Client Lista SRL'), "
        "('c-draft', 'draft-co', 'CUSTOMER', 'RO12345674', 'Client Ciorne SRL')");
    static const char* kStatuses[] = {"DRAFT", "VALIDATED", "VALIDATED", "SUBMITTED", "STORNED"};
    auto st = conn->prepare(
        "INSERT INTO invoices (id, company_id, contact_id, series, number, full_number, "
        "issue_date, due_date, subtotal_amount, vat_amount, total_amount, status) "
        "VALUES (?1, 'list-co', 'c-list', 'FACT', ?2, ?3, ?4, ?4, '100.00', '21.00', '121.00', "
        "?5)");
    for (int i = 1; i <= kListed; ++i) {
      const int day = i * 1095 / kListed;  // about 91 invoices a day
      st.reset();
      st.bind(1, fmt::format("inv-{:06}", i))
          .bind(2, i)
          .bind(3, fmt::format("FACT-{:04}", i))
          .bind(4, fmt::format("{}-{:02}-{:02}", 2023 + day / 365, (day % 365) / 31 % 12 + 1,
                               (day % 31) % 28 + 1))
          .bind(5, kStatuses[i % 5])
          .exec();
    }
    conn->exec("UPDATE companies SET last_invoice_number = 100000 WHERE id = 'list-co'");
    tx.commit();
  }
};

Backend& backend() {
  static Backend b;
  return b;
}

Json draft_input() {
  Json lines = Json::array();
  for (int i = 0; i < 10; ++i) {
    lines.push_back({{"name", fmt::format("Articol {}", i)},
                     {"quantity", 1 + i},
                     {"unit", "buc"},
                     {"unitPrice", 19.99 + i},
                     {"vatRate", i % 2 ? 21 : 11},
                     {"vatCategory", "S"}});
  }
  return {{"input",
           {{"companyId", "draft-co"},
            {"contactId", "c-draft"},
            {"series", "FACT"},
            {"issueDate", "2026-01-15"},
            {"dueDate", "2026-02-15"},
            {"lines", lines}}}};
}

void percentiles(benchmark::State& state, std::vector<double>& micros) {
  std::sort(micros.begin(), micros.end());
  auto at = [&](double q) {
    return micros[std::min(micros.size() - 1, std::size_t(q * micros.size()))];
  };
  state.counters["p50_us"] = at(0.50);
  state.counters["p99_us"] = at(0.99);
}

void BM_CreateDraftTenLines(benchmark::State& state) {
  auto& invoker = *backend().invoker;
  const Json args = draft_input();
  std::vector<double> micros;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    tovanel::Answer a = invoker.invoke("create_invoice_draft", args);
    const auto end = std::chrono::steady_clock::now();
    if (!a.ok) {
      state.SkipWithError(a.json.c_str());
      return;
    }
    micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
  }
  percentiles(state, micros);
}

void BM_ConcurrentCreators(benchmark::State& state) {
  auto& invoker = *backend().invoker;
  const Json args = draft_input();
  constexpr int kThreads = 8;
  constexpr int kEach = 25;
  double made = 0;
  double seconds = 0;
  std::int64_t gaps = 0;
  for (auto _ : state) {
    auto run =
        tovanel::bench::create_concurrently(invoker, "create_invoice_draft", args, kThreads, kEach);
    if (!run) {
      state.SkipWithError("a creation failed");
      return;
    }
    seconds += run->seconds;
    const std::vector<std::int64_t>& numbers = run->numbers;
    const std::set<std::int64_t> distinct(numbers.begin(), numbers.end());
    gaps +=
        (*distinct.rbegin() - *distinct.begin() + 1) - static_cast<std::int64_t>(numbers.size());
    gaps += static_cast<std::int64_t>(numbers.size() - distinct.size());
    made += static_cast<double>(numbers.size());
  }
  state.counters["invoices_per_s"] = made / seconds;
  state.counters["gaps"] = static_cast<double>(gaps);
}

void list_pages(benchmark::State& state, Json filter) {
  auto& invoker = *backend().invoker;
  std::vector<double> micros;
  std::mt19937 rng(7);
  std::size_t items = 0;
  for (auto _ : state) {
    Json f = filter;
    f["companyId"] = "list-co";
    f["page"] = {{"limit", 50}, {"offset", 50 * static_cast<int>(rng() % 20)}};
    const auto start = std::chrono::steady_clock::now();
    tovanel::Answer a = invoker.invoke("list_invoices", Json{{"filter", f}});
    const auto end = std::chrono::steady_clock::now();
    if (!a.ok) {
      state.SkipWithError(a.json.c_str());
      return;
    }
    items = a.value()["items"].size();
    micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
  }
  percentiles(state, micros);
  state.counters["items"] = static_cast<double>(items);
}

void BM_ListPageOf50(benchmark::State& state) { list_pages(state, Json::object()); }
void BM_ListPageOf50OneStatus(benchmark::State& state) {
  list_pages(state, {{"statuses", {"VALIDATED"}}});
}
void BM_ListPageOf50OneYear(benchmark::State& state) {
  list_pages(state, {{"dateFrom", "2024-01-01"}, {"dateTo", "2024-12-31"}});
}

BENCHMARK(BM_CreateDraftTenLines)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ConcurrentCreators)->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();
BENCHMARK(BM_ListPageOf50)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ListPageOf50OneStatus)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ListPageOf50OneYear)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
