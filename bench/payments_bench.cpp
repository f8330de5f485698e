// Payment summaries and ageing over one company with 50,000 issued invoices and 80,000
// payments (and as many received invoices and supplier payments):
// - list_payment_summaries through the gate and the dispatcher (p50_ms, p99_ms);
// - the ageing of receivables and of payables on one as-of date (p50_ms, p99_ms).
// BM_AgeingOfFile ages the receivables and the payables of a file a program has made
// (TOVANEL_AGING_DB names a copy of its data.db, migrated here first; TOVANEL_AGING_COMPANY
// and TOVANEL_AGING_AS_OF default to "c-co" and "2026-12-31", the close benchmark's year);
// without the variable it is skipped.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "app/catalogue.hpp"
#include "bench_backend.hpp"
#include "db/payments/aging.hpp"
#include "db/payments/summaries.hpp"
#include "db/pool/migrate.hpp"
#include "db/pool/statistics.hpp"
#include "ipc/invoke.hpp"

namespace {

using tovanel::util::Json;

constexpr int kInvoices = 50'000;
constexpr int kPayments = 80'000;
constexpr int kPartners = 500;

struct Backend : tovanel::bench::BenchBackend {
  Backend() : BenchBackend("payments", fill) {}

  static std::string date(int day) {
    return fmt::format("{}-{:02}-{:02}", 2024 + day / 336, (day % 336) / 28 + 1, day % 28 + 1);
  }

  static void fill(tovanel::db::Pool& pool) {
    fill_rows(pool);
    tovanel::db::keep_statistics(*pool.acquire());
  }

  // Two years of invoices over 500 partners; most are paid in one or two parts, some not.
  static void fill_rows(tovanel::db::Pool& pool) {
    auto conn = pool.acquire();
    tovanel::db::Transaction tx(*conn);
    conn->exec(
        "INSERT INTO companies (id, cui, legal_name, address, city, county) VALUES "
        "('pay-co', 'RO11223342', 'Plăți SRL', 'Str. 1', 'Cluj', 'CJ')");
    {
      auto st = conn->prepare(
          "INSERT INTO contacts (id, company_id, contact_type, cui, legal_name, "
          "payment_term_days) VALUES (?1, 'pay-co', 'CUSTOMER', ?2, ?3, 30)");
      for (int p = 0; p < kPartners; ++p) {
        st.reset();
        st.bind(1, fmt::format("c-{}", p))
            .bind(2, fmt::format("RO{}", 1000000 + p))
            .bind(3, fmt::format("Partener {} SRL", p))
            .exec();
      }
    }
    static const char* kStatuses[] = {"VALIDATED", "VALIDATED", "VALIDATED", "SUBMITTED", "DRAFT"};
    auto inv = conn->prepare(
        "INSERT INTO invoices (id, company_id, contact_id, series, number, full_number, "
        "issue_date, due_date, subtotal_amount, vat_amount, total_amount, status) "
        "VALUES (?1, 'pay-co', ?2, 'FACT', ?3, ?4, ?5, ?6, ?7, '0', ?7, ?8)");
    auto rcv = conn->prepare(
        "INSERT INTO received_invoices (id, company_id, anaf_download_id, issuer_cui, "
        "issuer_name, total_amount, currency, issue_date, xml_path, status) "
        "VALUES (?1, 'pay-co', ?1, ?2, ?3, ?4, 'RON', ?5, '/x.xml', 'APPROVED')");
    auto pay = conn->prepare(
        "INSERT INTO payments (id, invoice_id, company_id, amount, paid_at) "
        "VALUES (?1, ?2, 'pay-co', ?3, ?4)");
    auto rpay = conn->prepare(
        "INSERT INTO received_invoice_payments (id, received_invoice_id, company_id, amount, "
        "paid_at) VALUES (?1, ?2, 'pay-co', ?3, ?4)");
    std::mt19937 rng(11);
    int payments = 0;
    for (int i = 0; i < kInvoices; ++i) {
      const int day = i * 672 / kInvoices;
      const int partner = static_cast<int>(rng() % kPartners);
      const std::string total = fmt::format("{}.{:02}", 100 + rng() % 9000, rng() % 100);
      const std::string id = fmt::format("inv-{:06}", i);
      inv.reset();
      inv.bind(1, id)
          .bind(2, fmt::format("c-{}", partner))
          .bind(3, i + 1)
          .bind(4, fmt::format("FACT-{:05}", i + 1))
          .bind(5, date(day))
          .bind(6, date(std::min(day + 30, 671)))
          .bind(7, total)
          .bind(8, kStatuses[i % 5])
          .exec();
      const std::string rid = fmt::format("rcv-{:06}", i);
      rcv.reset();
      rcv.bind(1, rid)
          .bind(2, fmt::format("RO{}", 1000000 + partner))
          .bind(3, fmt::format("Furnizor {} SRL", partner))
          .bind(4, total)
          .bind(5, date(day))
          .exec();
      // 80,000 payments over 50,000 invoices: seven in ten get two parts, two one, one none.
      const int parts = i % 10 == 0 ? 0 : (i % 10 < 8 ? 2 : 1);
      for (int k = 0; k < parts && payments < kPayments; ++k, ++payments) {
        const std::string amount = fmt::format("{}.00", 10 + rng() % 3000);
        const std::string paid_at = date(std::min(day + 10 + 20 * k, 671));
        pay.reset();
        pay.bind(1, fmt::format("p-{}", payments)).bind(2, id).bind(3, amount).bind(4, paid_at);
        pay.exec();
        rpay.reset();
        rpay.bind(1, fmt::format("rp-{}", payments))
            .bind(2, rid)
            .bind(3, amount)
            .bind(4, paid_at)
            .exec();
      }
    }
    tx.commit();
  }
};

Backend& backend() {
  static Backend b;
  return b;
}

// The same rows without the planner's statistics, as the program's own files have them: the
// writes are timed with the plans a user's file gets.
struct WritesBackend : tovanel::bench::BenchBackend {
  WritesBackend() : BenchBackend("payment-writes", Backend::fill_rows) {}
};

void percentiles(benchmark::State& state, std::vector<double>& millis, const char* prefix = "") {
  std::sort(millis.begin(), millis.end());
  auto at = [&](double q) {
    return millis[std::min(millis.size() - 1, std::size_t(q * millis.size()))];
  };
  state.counters[std::string(prefix) + "p50_ms"] = at(0.50);
  state.counters[std::string(prefix) + "p99_ms"] = at(0.99);
}

// Processor time of the whole process (the command runs on a dispatcher worker), in ms:
// on a shared, loaded machine it shows the work done where wall time shows the waiting.
double process_cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

void BM_ListPaymentSummaries(benchmark::State& state) {
  auto& invoker = *backend().invoker;
  const Json args = {{"companyId", "pay-co"}};
  std::vector<double> millis, cpu;
  std::size_t items = 0;
  for (auto _ : state) {
    const double cpu_start = process_cpu_ms();
    const auto start = std::chrono::steady_clock::now();
    tovanel::Answer a = invoker.invoke("list_payment_summaries", args);
    const auto end = std::chrono::steady_clock::now();
    cpu.push_back(process_cpu_ms() - cpu_start);
    if (!a.ok) {
      state.SkipWithError(a.json.c_str());
      return;
    }
    items = a.json.size();
    millis.push_back(std::chrono::duration<double, std::milli>(end - start).count());
  }
  percentiles(state, millis);
  percentiles(state, cpu, "cpu_");
  state.counters["answer_bytes"] = static_cast<double>(items);
}

// The same without the JSON answer: the query and the sums, each row seen once.
void BM_PaymentSummariesQueries(benchmark::State& state) {
  auto& b = backend();
  std::vector<double> millis;
  for (auto _ : state) {
    std::size_t seen = 0;
    const auto start = std::chrono::steady_clock::now();
    tovanel::db::for_each_payment_summary(
        *b.pool, "pay-co", [&](const tovanel::db::PaymentView& p) { seen += p.id.size(); },
        [&](const tovanel::db::PaymentSummaryHead& s) { seen += s.paid_amount.size(); });
    const auto end = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(seen);
    millis.push_back(std::chrono::duration<double, std::milli>(end - start).count());
  }
  percentiles(state, millis);
}

void ageing(benchmark::State& state, tovanel::db::AgingDirection direction) {
  auto& b = backend();
  std::vector<double> millis, cpu;
  std::size_t rows = 0;
  for (auto _ : state) {
    const double cpu_start = process_cpu_ms();
    const auto start = std::chrono::steady_clock::now();
    const auto report =
        tovanel::db::compute_aging_buckets(*b.pool, "pay-co", "2025-12-31", direction);
    const auto end = std::chrono::steady_clock::now();
    cpu.push_back(process_cpu_ms() - cpu_start);
    rows = report.rows.size();
    millis.push_back(std::chrono::duration<double, std::milli>(end - start).count());
  }
  percentiles(state, millis);
  percentiles(state, cpu, "cpu_");
  state.counters["rows"] = static_cast<double>(rows);
}

void BM_AgeingReceivables(benchmark::State& state) {
  ageing(state, tovanel::db::AgingDirection::Receivable);
}
void BM_AgeingPayables(benchmark::State& state) {
  ageing(state, tovanel::db::AgingDirection::Payable);
}

void BM_AgeingOfFile(benchmark::State& state, tovanel::db::AgingDirection direction) {
  const char* file = std::getenv("TOVANEL_AGING_DB");
  if (file == nullptr || !std::filesystem::exists(file)) {
    state.SkipWithError("TOVANEL_AGING_DB names no database");
    return;
  }
  const auto env = [](const char* name, const char* otherwise) {
    const char* value = std::getenv(name);
    return std::string(value != nullptr ? value : otherwise);
  };
  const std::string company = env("TOVANEL_AGING_COMPANY", "c-co");
  const std::string as_of = env("TOVANEL_AGING_AS_OF", "2026-12-31");
  static const auto pool = [&] {
    auto opened = tovanel::db::Pool::open(file);
    tovanel::db::run_migrations(*opened, tovanel::db::embedded_migrations());
    return opened;
  }();
  std::vector<double> millis, cpu;
  std::size_t rows = 0;
  for (auto _ : state) {
    const double cpu_start = process_cpu_ms();
    const auto start = std::chrono::steady_clock::now();
    const auto report = tovanel::db::compute_aging_buckets(*pool, company, as_of, direction);
    const auto end = std::chrono::steady_clock::now();
    cpu.push_back(process_cpu_ms() - cpu_start);
    rows = report.rows.size();
    millis.push_back(std::chrono::duration<double, std::milli>(end - start).count());
  }
  // On a loaded machine the least processor time is the steadiest figure of the work.
  state.counters["cpu_min_ms"] = *std::min_element(cpu.begin(), cpu.end());
  percentiles(state, millis);
  percentiles(state, cpu, "cpu_");
  state.counters["rows"] = static_cast<double>(rows);
}

// What the receivables' ageing rows cost the writes they follow: 2,000 payments written and
// deleted again in a transaction that is rolled back, with the triggers that keep those rows
// and, for the pairing, with the triggers dropped inside the same transaction.
constexpr int kBenchPayments = 2000;

void BM_PaymentWrites(benchmark::State& state, bool kept) {
  static WritesBackend writes;
  auto conn = writes.pool->acquire();
  std::vector<double> micros;
  for (auto _ : state) {
    conn->exec("BEGIN");
    if (!kept) {
      std::vector<std::string> names;
      auto st = conn->prepare(
          "SELECT name FROM sqlite_schema WHERE type = 'trigger' AND name LIKE 'aging\\_%' "
          "ESCAPE '\\'");
      while (st.step()) names.push_back(st.text(0));
      for (const auto& name : names) conn->exec("DROP TRIGGER \"" + name + "\"");
    }
    auto pay = conn->prepare(
        "INSERT INTO payments (id, invoice_id, company_id, amount, paid_at) "
        "VALUES (?1, ?2, 'pay-co', '25.00', '2025-12-30')");
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kBenchPayments; ++i) {
      pay.reset();
      pay.bind(1, fmt::format("bench-{}", i)).bind(2, fmt::format("inv-{:06}", i * 25)).exec();
    }
    conn->exec("DELETE FROM payments WHERE id LIKE 'bench-%'");
    const auto end = std::chrono::steady_clock::now();

    conn->exec("ROLLBACK");
    micros.push_back(std::chrono::duration<double, std::micro>(end - start).count() /
                     kBenchPayments);
  }
  std::sort(micros.begin(), micros.end());
  state.counters["us_per_payment"] = micros[micros.size() / 2];
}

}  // namespace

BENCHMARK_CAPTURE(BM_AgeingOfFile, receivables, tovanel::db::AgingDirection::Receivable)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK_CAPTURE(BM_AgeingOfFile, payables, tovanel::db::AgingDirection::Payable)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK_CAPTURE(BM_PaymentWrites, with_ageing_rows, true)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK_CAPTURE(BM_PaymentWrites, without_them, false)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK(BM_ListPaymentSummaries)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_PaymentSummariesQueries)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_AgeingReceivables)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_AgeingPayables)->Unit(benchmark::kMillisecond)->Iterations(30);
