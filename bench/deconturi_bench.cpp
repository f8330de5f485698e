// A company of 5,000 expense reports: approve_expense_report of a two-month delegation with
// 10 lines (a fresh draft each time); and preview_d205_xml over 5,000 dividends of 1,000
// beneficiaries (p50_ms, p99_ms; cpu_ms the whole process's CPU time a call, since the
// command runs on the invoker's threads, not on the benchmark's).
#include <algorithm>
#include <chrono>
#include <ctime>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "bench_backend.hpp"
#include "db/pool/statistics.hpp"

namespace {

using tovanel::util::Json;

constexpr int kReports = 5'000;
constexpr int kDividends = 5'000;
constexpr int kBeneficiaries = 1'000;
constexpr int kApprovals = 30;

// A valid personal numeric code from a serial number.
std::string cnp_of(int n) {
  std::string base = fmt::format("1800101{:05}", n);
  static constexpr int kWeights[] = {2, 7, 9, 1, 4, 6, 3, 5, 8, 2, 7, 9};
  int sum = 0;
  for (int i = 0; i < 12; ++i) sum += (base[static_cast<std::size_t>(i)] - '0') * kWeights[i];
  const int check = sum % 11 == 10 ? 1 : sum % 11;
  return base + std::to_string(check);
}

struct Backend : tovanel::bench::BenchBackend {
  Backend() : BenchBackend("deconturi", fill) {}

  static void fill(tovanel::db::Pool& pool) {
    auto conn = pool.acquire();
    tovanel::db::Transaction tx(*conn);
    conn->exec(
        "INSERT INTO companies (id, cui, legal_name, address, city, county) VALUES "
        "('d-co', '14399840', 'Deplasari SRL', 'Str. 1', 'Cluj', 'CJ')");
    auto emp = conn->prepare(
        "INSERT INTO employees (id, company_id, cnp, full_name, gross_salary, employment_date, "
        "created_at, updated_at) VALUES (?1, 'd-co', ?2, ?3, '6000', '2024-01-15', 0, 0)");
    for (int i = 0; i < 100; ++i) {
      emp.reset();
      emp.bind(1, fmt::format("e{:03}", i))
          .bind(2, cnp_of(i))
          .bind(3, fmt::format("Angajat{:03} Ion", i))
          .exec();
    }
    // The company's history: approved one-month reports of three lines each.
    auto report = conn->prepare(
        "INSERT INTO expense_reports (id, company_id, employee_id, delegation_from, "
        "delegation_to, destination, days, diurna_acordata, diurna_neimpozabila, "
        "diurna_impozabila, salariu_baza, report_date, status, created_at, updated_at) VALUES "
        "(?1, 'd-co', ?2, ?3, ?3, 'Cluj', 1, '50.00', '50.00', '0.00', '6000', ?3, 'approved', "
        "0, 0)");
    auto line = conn->prepare(
        "INSERT INTO expense_lines (id, report_id, category, description, amount, account_code) "
        "VALUES (?1, ?2, 'transport', 'tren', '120.00', '624')");
    for (int i = 0; i < kReports - kApprovals; ++i) {
      const std::string id = fmt::format("r{:05}", i);
      const std::string day = fmt::format("2025-{:02}-{:02}", 1 + i % 12, 1 + i % 28);
      report.reset();
      report.bind(1, id).bind(2, fmt::format("e{:03}", i % 100)).bind(3, day).exec();
      for (int k = 0; k < 3; ++k) {
        line.reset();
        line.bind(1, fmt::format("{}-{}", id, k)).bind(2, id).exec();
      }
    }
    auto dividend = conn->prepare(
        "INSERT INTO dividends (id, company_id, distribution_date, payment_date, gross_amount, "
        "tax_rate, tax_amount, net_amount, shareholder, beneficiary_cnp, created_at) VALUES "
        "(?1, 'd-co', ?2, ?2, '1000.00', 16, '160.00', '840.00', ?3, ?4, 0)");
    for (int i = 0; i < kDividends; ++i) {
      const int b = i % kBeneficiaries;
      dividend.reset();
      dividend.bind(1, fmt::format("dv{:05}", i))
          .bind(2, fmt::format("2026-{:02}-15", 1 + i % 12))
          .bind(3, fmt::format("Asociat{:04} Pop", b))
          .bind(4, cnp_of(50'000 + b))
          .exec();
    }
    tx.commit();
    tovanel::db::keep_statistics(*conn);
  }
};

Backend& backend() {
  static Backend b;
  return b;
}

double process_cpu_ms() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

void record(benchmark::State& state, std::vector<double>& millis, double cpu_ms) {
  state.counters["cpu_ms"] = cpu_ms / static_cast<double>(millis.size());
  std::sort(millis.begin(), millis.end());
  state.counters["p50_ms"] = millis[millis.size() / 2];
  state.counters["p99_ms"] = millis[std::min(millis.size() - 1, millis.size() * 99 / 100)];
}

// Ten lines of a 30 March – 2 April delegation: per diem, transport, lodging and fuel.
Json delegation(int n) {
  Json lines = Json::array();
  static constexpr const char* kCategories[] = {"diurna", "transport", "cazare", "combustibil",
                                                "alte"};
  for (int k = 0; k < 10; ++k) {
    lines.push_back({{"category", kCategories[k % 5]},
                     {"description", fmt::format("cheltuiala {}", k)},
                     {"amount", fmt::format("{}.50", 40 + k * 10)},
                     {"vatAmount", k % 5 == 1 ? Json("7.60") : Json(nullptr)}});
  }
  return {{"input",
           {{"companyId", "d-co"},
            {"employeeId", fmt::format("e{:03}", n % 100)},
            {"delegationFrom", "2026-03-30"},
            {"delegationTo", "2026-04-02"},
            {"destination", "Iasi"},
            {"days", 4},
            {"diurnaAcordata", "400"},
            {"salariuBaza", "6000"},
            {"reportDate", "2026-04-03"},
            {"lines", lines}}}};
}

void BM_ApproveExpenseReport(benchmark::State& state) {
  auto& invoker = *backend().invoker;
  std::vector<std::string> drafts;
  for (int i = 0; i < kApprovals; ++i) {
    tovanel::Answer a = invoker.invoke("create_expense_report", delegation(i));
    if (!a.ok) {
      state.SkipWithError(a.json.c_str());
      return;
    }
    drafts.push_back(a.value()["report"]["id"]);
  }
  std::vector<double> millis;
  std::size_t next = 0;
  const double cpu_start = process_cpu_ms();
  for (auto _ : state) {
    const Json args = {
        {"id", drafts.at(next++)}, {"companyId", "d-co"}, {"approveDate", "2026-04-03"}};
    const auto start = std::chrono::steady_clock::now();
    tovanel::Answer a = invoker.invoke("approve_expense_report", args);
    millis.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
    if (!a.ok) {
      state.SkipWithError(a.json.c_str());
      return;
    }
    benchmark::DoNotOptimize(a);
  }
  record(state, millis, process_cpu_ms() - cpu_start);
}
BENCHMARK(BM_ApproveExpenseReport)->Iterations(kApprovals)->Unit(benchmark::kMillisecond);

void BM_PreviewD205(benchmark::State& state) {
  auto& invoker = *backend().invoker;
  const Json args = {{"companyId", "d-co"}, {"year", 2026}, {"isRectificative", false}};
  std::vector<double> millis;
  const double cpu_start = process_cpu_ms();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    tovanel::Answer a = invoker.invoke("preview_d205_xml", args);
    millis.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
    if (!a.ok) {
      state.SkipWithError(a.json.c_str());
      return;
    }
    benchmark::DoNotOptimize(a);
  }
  record(state, millis, process_cpu_ms() - cpu_start);
}
BENCHMARK(BM_PreviewD205)->Iterations(30)->Unit(benchmark::kMillisecond);

}  // namespace
