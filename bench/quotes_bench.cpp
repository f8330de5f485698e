// Cash receipts and quotes through the gate and the dispatcher:
// - create_receipt, 10,000 in a row in one series (receipts_per_s), and 8 concurrent
//   creators (receipts_per_s; dup = numbers given twice, which must stay 0);
// - list_quotes over 100,000 quotes of one company: the one answer the screen then draws
//   page by page (p50_ms, p99_ms; the command takes only the company, so it answers every
//   row and the tabs and search of the screen see them all).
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

constexpr int kQuotes = 100'000;
constexpr int kReceipts = 10'000;

struct Backend : tovanel::bench::BenchBackend {
  Backend() : BenchBackend("quotes", fill) {}

  // "list-co" holds 100,000 quotes over three years; "cash-co" starts without receipts.
  static void fill(tovanel::db::Pool& pool) {
    auto conn = pool.acquire();
    tovanel::db::Transaction tx(*conn);
    conn->exec(
        "INSERT INTO companies (id, cui, legal_name, address, city, county) VALUES "
        "('list-co', 'RO11223342', 'Lista SRL', 'Str. 1', 'Cluj', 'CJ'), "
        "('cash-co', 'RO76543210', 'Casa SRL', 'Str. 2', 'Iasi', 'IS');"
        "INSERT INTO contacts (id, company_id, contact_type, cui, legal_name) VALUES "
        "('c-list', 'list-co', 'CUSTOMER', 'RO12345674', 'Client Lista SRL')");
    static const char* kStatuses[] = {"draft", "sent", "accepted", "invoiced", "cancelled"};
    auto st = conn->prepare(
        "INSERT INTO quotes (id, company_id, contact_id, kind, series, number, full_number, "
        "issue_date, currency, subtotal_amount, vat_amount, total_amount, status, notes) "
        "VALUES (?1, 'list-co', 'c-list', 'quote', 'OFR', ?2, ?3, ?4, 'RON', '100.00', "
        "'21.00', '121.00', ?5, 'Ofertă de probă')");
    for (int i = 1; i <= kQuotes; ++i) {
      const int day = i * 1095 / kQuotes;
      st.reset();
      st.bind(1, fmt::format("q-{:06}", i))
          .bind(2, i)
          .bind(3, fmt::format("OFR-{:04}", i))
          .bind(4, fmt::format("{}-{:02}-{:02}", 2023 + day / 365, (day % 365) / 31 % 12 + 1,
                               (day % 31) % 28 + 1))
          .bind(5, kStatuses[i % 5])
          .exec();
    }
    conn->exec("UPDATE companies SET last_quote_number = 100000 WHERE id = 'list-co'");
    tx.commit();
  }
};

Backend& backend() {
  static Backend b;
  return b;
}

Json receipt_args(const std::string& series) {
  return {{"companyId", "cash-co"},
          {"input",
           {{"series", series},
            {"amount", "150.50"},
            {"issueDate", "2026-03-01"},
            {"payerName", "Ion Popescu"}}}};
}

void BM_CreateTenThousandReceipts(benchmark::State& state) {
  auto& invoker = *backend().invoker;
  int round = 0;
  double made = 0;
  double seconds = 0;
  for (auto _ : state) {
    const Json args = receipt_args(fmt::format("S{}", round++));
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kReceipts; ++i) {
      tovanel::Answer a = invoker.invoke("create_receipt", args);
      if (!a.ok) {
        state.SkipWithError(a.json.c_str());
        return;
      }
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    made += kReceipts;
  }
  state.counters["receipts_per_s"] = made / seconds;
}

void BM_ConcurrentReceiptCreators(benchmark::State& state) {
  auto& invoker = *backend().invoker;
  constexpr int kThreads = 8;
  constexpr int kEach = 125;
  int round = 0;
  double made = 0;
  double seconds = 0;
  std::int64_t duplicates = 0;
  for (auto _ : state) {
    const Json args = receipt_args(fmt::format("C{}", round++));
    auto run =
        tovanel::bench::create_concurrently(invoker, "create_receipt", args, kThreads, kEach);
    if (!run) {
      state.SkipWithError("a creation failed");
      return;
    }
    seconds += run->seconds;
    const std::vector<std::int64_t>& numbers = run->numbers;
    const std::set<std::int64_t> distinct(numbers.begin(), numbers.end());
    duplicates += static_cast<std::int64_t>(numbers.size() - distinct.size());
    made += static_cast<double>(numbers.size());
  }
  state.counters["receipts_per_s"] = made / seconds;
  state.counters["dup"] = static_cast<double>(duplicates);
}

void BM_ListHundredThousandQuotes(benchmark::State& state) {
  auto& invoker = *backend().invoker;
  const Json args = {{"companyId", "list-co"}};
  std::vector<double> millis;
  std::size_t items = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    tovanel::Answer a = invoker.invoke("list_quotes", args);
    const auto end = std::chrono::steady_clock::now();
    if (!a.ok) {
      state.SkipWithError(a.json.c_str());
      return;
    }
    items = a.value().size();
    millis.push_back(std::chrono::duration<double, std::milli>(end - start).count());
  }
  std::sort(millis.begin(), millis.end());
  auto at = [&](double q) {
    return millis[std::min(millis.size() - 1, std::size_t(q * millis.size()))];
  };
  state.counters["p50_ms"] = at(0.50);
  state.counters["p99_ms"] = at(0.99);
  state.counters["items"] = static_cast<double>(items);
}

BENCHMARK(BM_CreateTenThousandReceipts)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConcurrentReceiptCreators)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListHundredThousandQuotes)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace
