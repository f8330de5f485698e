// A company of 1,000 employees in March 2026 (100 with a medical-leave certificate, 300 with
// an addition, 100 with a net deduction, all with a timesheet): run_payroll and
// preview_d112_xml through the invoker, and simulate_salary_from_net (p50_ms, p99_ms).
#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "bench_backend.hpp"
#include "db/pool/statistics.hpp"

namespace {

constexpr int kEmployees = 1'000;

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
  Backend() : BenchBackend("payroll", fill) {}

  static void fill(tovanel::db::Pool& pool) {
    auto conn = pool.acquire();
    tovanel::db::Transaction tx(*conn);
    conn->exec(
        "INSERT INTO companies (id, cui, legal_name, address, city, county) VALUES "
        "('p-co', '14399840', 'Salarii SRL', 'Str. 1', 'Cluj', 'CJ')");
    auto emp = conn->prepare(
        "INSERT INTO employees (id, company_id, cnp, full_name, gross_salary, employment_date, "
        "tip_contract, beneficiar_suma_netaxabila, persoane_intretinere, sediu_cif) VALUES "
        "(?1, 'p-co', ?2, ?3, ?4, '2024-01-15', ?5, ?6, ?7, ?8)");
    auto pontaj = conn->prepare(
        "INSERT INTO pontaje (id, company_id, employee_id, period, worked_days, created_at, "
        "updated_at) VALUES (?1, 'p-co', ?2, '2026-03', ?3, 0, 0)");
    auto spor = conn->prepare(
        "INSERT INTO payroll_sporuri (id, company_id, employee_id, period, amount, kind, "
        "created_at, updated_at) VALUES (?1, 'p-co', ?2, '2026-03', '350.00', 'vechime', 0, 0)");
    auto ret = conn->prepare(
        "INSERT INTO payroll_retineri (id, company_id, employee_id, period, amount, kind, "
        "created_at, updated_at) VALUES (?1, 'p-co', ?2, '2026-03', '400', 'poprire', 0, 0)");
    auto leave = conn->prepare(
        "INSERT INTO medical_leaves (id, company_id, employee_id, period_ym, serie, numar, "
        "data_acordare, data_inceput, data_sfarsit, zile_angajator, baza_calcul, zile_baza, "
        "suma_angajator) VALUES (?1, 'p-co', ?2, '2026-03', 'CCMAA', ?3, '2026-03-09', "
        "'2026-03-09', '2026-03-13', 5, '30000', 180, '625.00')");
    for (int i = 0; i < kEmployees; ++i) {
      const std::string id = fmt::format("e{:04}", i);
      emp.reset();
      emp.bind(1, id)
          .bind(2, cnp_of(i))
          .bind(3, fmt::format("Angajat{:04} Ion", i))
          .bind(4, i % 5 == 0 ? "4050" : fmt::format("{}.50", 4500 + i * 7))
          .bind(5, i % 10 == 3 ? "P4" : "N")
          .bind(6, i % 5 == 0)
          .bind(7, i % 4)
          .bind(8, i % 50 == 7 ? "RO19" : "")
          .exec();
      pontaj.reset();
      pontaj.bind(1, "t" + id).bind(2, id).bind(3, i % 7 == 0 ? 20 : 22).exec();
      if (i % 10 < 3) spor.reset(), spor.bind(1, "s" + id).bind(2, id).exec();
      if (i % 10 == 5) ret.reset(), ret.bind(1, "r" + id).bind(2, id).exec();
      if (i % 10 == 9) leave.reset(), leave.bind(1, "m" + id).bind(2, id).bind(3, id).exec();
    }
    tx.commit();
    tovanel::db::keep_statistics(*conn);
  }
};

Backend& backend() {
  static Backend b;
  return b;
}

void measure(benchmark::State& state, const std::string& command, const tovanel::util::Json& args) {
  auto& invoker = *backend().invoker;
  std::vector<double> millis;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    tovanel::Answer a = invoker.invoke(command, args);
    millis.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
    if (!a.ok) {
      state.SkipWithError(a.json.c_str());
      return;
    }
    benchmark::DoNotOptimize(a);
  }
  std::sort(millis.begin(), millis.end());
  state.counters["p50_ms"] = millis[millis.size() / 2];
  state.counters["p99_ms"] = millis[std::min(millis.size() - 1, millis.size() * 99 / 100)];
}

void BM_RunPayroll(benchmark::State& state) {
  measure(state, "run_payroll",
          {{"companyId", "p-co"}, {"periodFrom", "2026-03-01"}, {"periodTo", "2026-03-31"}});
}
BENCHMARK(BM_RunPayroll)->Iterations(30)->Unit(benchmark::kMillisecond);

void BM_PreviewD112(benchmark::State& state) {
  measure(state, "preview_d112_xml",
          {{"companyId", "p-co"},
           {"year", 2026},
           {"month", 3},
           {"caen", "6201"},
           {"isRectificative", false}});
}
BENCHMARK(BM_PreviewD112)->Iterations(30)->Unit(benchmark::kMillisecond);

void BM_SimulateFromNet(benchmark::State& state) {
  measure(state, "simulate_salary_from_net",
          {{"targetNetStr", "3500"}, {"opts", {{"dependents", 2}, {"month", 3}, {"year", 2026}}}});
}
BENCHMARK(BM_SimulateFromNet)->Iterations(200)->Unit(benchmark::kMillisecond);

}  // namespace
