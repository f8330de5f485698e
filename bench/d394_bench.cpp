// The D394 statement of a quarter over 3,000 customers and 800 suppliers: 20,000 issued
// invoices (60,000 lines at 21 %, 11 % and reverse charge) and 5,000 received invoices
// (15,000 VAT lines). Measures the preview's work: collect_d394_data, the sections and the
// XML (p50_ms, p99_ms).
#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "bench_backend.hpp"
#include "db/declarations/d394_data.hpp"
#include "db/pool/statistics.hpp"
#include "domain/declarations/d394.hpp"
#include "domain/declarations/form_versions.hpp"

namespace {

constexpr int kCustomers = 3'000;
constexpr int kSuppliers = 800;
constexpr int kIssued = 20'000;
constexpr int kReceived = 5'000;

// A fiscal code whose check digit holds, from an 8-digit body.
std::string cui_of(int body) {
  const std::string b = std::to_string(10'000'000 + body);
  constexpr int kWeights[] = {7, 5, 3, 2, 1, 7, 5, 3, 2};
  int sum = 0;
  for (std::size_t i = 0; i < b.size(); ++i) sum += kWeights[i + 1] * (b[i] - '0');
  int r = sum * 10 % 11;
  if (r == 10) r = 0;
  return b + std::to_string(r);
}

struct Backend : tovanel::bench::BenchBackend {
  Backend() : BenchBackend("d394", fill) {}

  static void fill(tovanel::db::Pool& pool) {
    auto conn = pool.acquire();
    tovanel::db::Transaction tx(*conn);
    conn->exec(
        "INSERT INTO companies (id, cui, legal_name, address, city, county) VALUES ('d-co', "
        "'14399840', 'Declarant SRL', 'Str. 1', 'Cluj', 'CJ')");
    auto contact = conn->prepare(
        "INSERT INTO contacts (id, company_id, contact_type, cui, legal_name) VALUES (?1, "
        "'d-co', 'customer', ?2, ?3)");
    for (int c = 0; c < kCustomers; ++c) {
      contact.reset();
      contact.bind(1, fmt::format("k{}", c))
          .bind(2, (c % 2 ? "RO" : "") + cui_of(c))
          .bind(3, fmt::format("Client {} SRL", c))
          .exec();
    }
    auto inv = conn->prepare(
        "INSERT INTO invoices (id, company_id, contact_id, series, number, full_number, "
        "issue_date, due_date, currency, subtotal_amount, vat_amount, total_amount, status) "
        "VALUES (?1, 'd-co', ?2, 'F', ?3, ?4, ?5, ?5, 'RON', '0', '0', '0', 'VALIDATED')");
    auto line = conn->prepare(
        "INSERT INTO invoice_line_items (id, invoice_id, position, name, quantity, unit, "
        "unit_price, vat_rate, vat_category, subtotal_amount, vat_amount, total_amount) VALUES "
        "(?1, ?2, ?3, 'x', '1', 'buc', ?4, ?5, ?6, ?4, ?7, '0')");
    std::mt19937 rng(11);
    static const char* kRates[] = {"21", "11", "0"};
    static const char* kCats[] = {"S", "S", "AE"};
    for (int i = 0; i < kIssued; ++i) {
      const std::string id = fmt::format("i{}", i);
      inv.reset();
      inv.bind(1, id)
          .bind(2, fmt::format("k{}", i % kCustomers))
          .bind(3, i + 1)
          .bind(4, fmt::format("F{}", i + 1))
          .bind(5, fmt::format("2026-{:02}-{:02}", 10 + i % 3, i % 28 + 1))
          .exec();
      for (int k = 0; k < 3; ++k) {
        const int base = 100 + static_cast<int>(rng() % 9000);
        line.reset();
        line.bind(1, fmt::format("{}-{}", id, k))
            .bind(2, id)
            .bind(3, k)
            .bind(4, fmt::format("{}.{:02}", base, rng() % 100))
            .bind(5, kRates[k])
            .bind(6, kCats[k])
            .bind(7, fmt::format("{}.{:02}", base * std::atoi(kRates[k]) / 100, rng() % 100))
            .exec();
      }
    }
    auto rcv = conn->prepare(
        "INSERT INTO received_invoices (id, company_id, anaf_download_id, issuer_cui, "
        "issuer_name, series, number, total_amount, currency, issue_date, xml_path, status, "
        "net_amount) VALUES (?1, 'd-co', ?1, ?2, ?3, 'A', ?4, '0', 'RON', ?5, '/x.xml', 'NEW', "
        "'0')");
    auto vl = conn->prepare(
        "INSERT INTO received_invoice_vat_lines (id, received_invoice_id, vat_rate, "
        "vat_category, base_amount, vat_amount) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    for (int r = 0; r < kReceived; ++r) {
      const std::string id = fmt::format("r{}", r);
      const int s = r % kSuppliers;
      rcv.reset();
      rcv.bind(1, id)
          .bind(2, "RO" + cui_of(50'000 + s))
          .bind(3, fmt::format("Furnizor {} SA", s))
          .bind(4, std::to_string(r))
          .bind(5, fmt::format("2026-{:02}-{:02}", 10 + r % 3, r % 28 + 1))
          .exec();
      for (int k = 0; k < 3; ++k) {
        vl.reset();
        vl.bind(1, fmt::format("{}-{}", id, k))
            .bind(2, id)
            .bind(3, kRates[k])
            .bind(4, kCats[k])
            .bind(5, "500.00")
            .bind(6, k == 0 ? "105.00" : (k == 1 ? "55.00" : "0"))
            .exec();
      }
    }
    tx.commit();
    tovanel::db::keep_statistics(*conn);
  }
};

Backend& backend() {
  static Backend b;
  return b;
}

void BM_PreviewD394Quarter(benchmark::State& state) {
  auto& pool = *backend().pool;
  tovanel::domain::D394Submission submission;
  submission.tip_d394 = "T";
  submission.caen = "6201";
  submission.den_r = "Ana Pop";
  submission.den_intocmit = "Ana Pop";
  const tovanel::domain::D394Company company{"14399840", "Declarant SRL", "Str. 1", "Cluj", "CJ"};
  std::vector<double> millis;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const auto version =
        tovanel::domain::lookup_form_version(tovanel::domain::DeclKind::D394, "2026-10-01");
    const auto data = tovanel::db::collect_d394_data(pool, "d-co", "2026-10-01", "2026-12-31");
    std::vector<tovanel::domain::ValidationIssue> warnings;
    const auto sections =
        tovanel::domain::build_d394_sections(data, submission, "2026-10-01", warnings);
    auto xml = tovanel::domain::write_d394_xml(sections, submission, company, version);
    millis.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
    benchmark::DoNotOptimize(xml);
  }
  std::sort(millis.begin(), millis.end());
  state.counters["p50_ms"] = millis[millis.size() / 2];
  state.counters["p99_ms"] = millis[std::min(millis.size() - 1, millis.size() * 99 / 100)];
}
BENCHMARK(BM_PreviewD394Quarter)->Iterations(20)->Unit(benchmark::kMillisecond);

// The data query alone, to tell the database's share from the sections' and the writer's.
void BM_CollectD394Quarter(benchmark::State& state) {
  auto& pool = *backend().pool;
  std::vector<double> millis;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    auto data = tovanel::db::collect_d394_data(pool, "d-co", "2026-10-01", "2026-12-31");
    millis.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
    benchmark::DoNotOptimize(data);
  }
  std::sort(millis.begin(), millis.end());
  state.counters["p50_ms"] = millis[millis.size() / 2];
}
BENCHMARK(BM_CollectD394Quarter)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace
