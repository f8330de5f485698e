// The intra-EU statement D390 and the informative statement D394 over three months, each
// of 5,000 issued invoices (15,000 lines: 21 %, 11 % and an intra-EU supply or a domestic
// reverse charge) and 1,000 received invoices (3,000 VAT lines: 21 %, an EU service and a
// domestic reverse charge), with settled advances and a Z report a day. Measures what the
// preview does: the D390 of a month (data and XML), the D394 of a month and of the quarter
// (data, sections and XML); p50_ms and p99_ms.
#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "bench_backend.hpp"
#include "db/declarations/d390_data.hpp"
#include "db/declarations/d394_data.hpp"
#include "db/pool/statistics.hpp"
#include "domain/declarations/d390.hpp"
#include "domain/declarations/d394.hpp"
#include "domain/declarations/form_versions.hpp"

namespace {

constexpr int kMonths = 3;
constexpr int kIssuedPerMonth = 5'000;
constexpr int kReceivedPerMonth = 1'000;
constexpr int kCustomers = 1'200;
constexpr int kEuCustomers = 150;
constexpr int kSuppliers = 300;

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
  Backend() : BenchBackend("intra_eu_domestic", fill) {}

  static void fill(tovanel::db::Pool& pool) {
    auto conn = pool.acquire();
    tovanel::db::Transaction tx(*conn);
    conn->exec(
        "INSERT INTO companies (id, cui, legal_name, address, city, county) VALUES ('d-co', "
        "'14399840', 'Declarant SRL', 'Str. 1', 'Cluj', 'CJ')");
    auto contact = conn->prepare(
        "INSERT INTO contacts (id, company_id, contact_type, cui, legal_name, vat_payer) VALUES "
        "(?1, 'd-co', 'customer', ?2, ?3, ?4)");
    for (int c = 0; c < kCustomers; ++c) {
      contact.reset();
      contact.bind(1, fmt::format("k{}", c))
          .bind(2, "RO" + cui_of(c))
          .bind(3, fmt::format("Client {} SRL", c))
          .bind(4, c % 10 == 0 ? 0 : 1)
          .exec();
    }
    for (int c = 0; c < kEuCustomers; ++c) {
      contact.reset();
      contact.bind(1, fmt::format("eu{}", c))
          .bind(2, fmt::format("DE{}", 811'000'000 + c))
          .bind(3, fmt::format("Kunde {} GmbH", c))
          .bind(4, 1)
          .exec();
    }
    auto inv = conn->prepare(
        "INSERT INTO invoices (id, company_id, contact_id, series, number, full_number, "
        "issue_date, due_date, currency, subtotal_amount, vat_amount, total_amount, status, "
        "invoice_kind) VALUES (?1, 'd-co', ?2, 'F', ?3, ?4, ?5, ?5, 'RON', '0', '0', '0', "
        "'VALIDATED', ?6)");
    auto line = conn->prepare(
        "INSERT INTO invoice_line_items (id, invoice_id, position, name, quantity, unit, "
        "unit_price, vat_rate, vat_category, subtotal_amount, vat_amount, total_amount, "
        "revenue_kind) VALUES (?1, ?2, ?3, 'x', '1', 'buc', ?4, ?5, ?6, ?4, ?7, '0', ?8)");
    auto settle = conn->prepare(
        "INSERT INTO advance_invoice_settlements (id, company_id, final_invoice_id, "
        "advance_invoice_id, advance_base, advance_vat, advance_vat_rate) VALUES (?1, 'd-co', "
        "?2, ?3, '1000.00', '210.00', '21')");
    std::mt19937 rng(7);
    int number = 0;
    for (int m = 0; m < kMonths; ++m) {
      for (int i = 0; i < kIssuedPerMonth; ++i) {
        const std::string id = fmt::format("i{}-{}", m, i);
        const bool eu = i % 10 == 3;
        const bool advance = i % 50 == 0;
        inv.reset();
        inv.bind(1, id)
            .bind(2,
                  eu ? fmt::format("eu{}", i % kEuCustomers) : fmt::format("k{}", i % kCustomers))
            .bind(3, ++number)
            .bind(4, fmt::format("F{}", number))
            .bind(5, fmt::format("2026-{:02}-{:02}", 4 + m, i % 28 + 1))
            .bind(6, advance ? "advance" : "standard")
            .exec();
        for (int k = 0; k < 3; ++k) {
          const int base = 100 + static_cast<int>(rng() % 9000);
          const char* rate = k == 0 ? "21" : (k == 1 ? "11" : "0");
          const char* category = k < 2 ? "S" : (eu ? "K" : "AE");
          line.reset();
          line.bind(1, fmt::format("{}-{}", id, k))
              .bind(2, id)
              .bind(3, k)
              .bind(4, fmt::format("{}.{:02}", base, rng() % 100))
              .bind(5, rate)
              .bind(6, category)
              .bind(7, fmt::format("{}.{:02}", base * std::atoi(rate) / 100, rng() % 100))
              .bind(8, k == 2 && i % 3 == 0 ? "service" : "goods")
              .exec();
        }
      }
    }
    // Every advance is settled by the same customer's invoice a round later.
    for (int m = 0; m < kMonths; ++m)
      for (int i = 0; i + kCustomers < kIssuedPerMonth; i += 50) {
        settle.reset();
        settle.bind(1, fmt::format("s{}-{}", m, i))
            .bind(2, fmt::format("i{}-{}", m, i + kCustomers))
            .bind(3, fmt::format("i{}-{}", m, i))
            .exec();
      }
    auto rcv = conn->prepare(
        "INSERT INTO received_invoices (id, company_id, anaf_download_id, issuer_cui, "
        "issuer_name, series, number, total_amount, currency, issue_date, xml_path, status, "
        "net_amount, intra_eu_kind) VALUES (?1, 'd-co', ?1, ?2, ?3, 'A', ?4, '0', 'RON', ?5, "
        "'/x.xml', 'NEW', '0', ?6)");
    auto vl = conn->prepare(
        "INSERT INTO received_invoice_vat_lines (id, received_invoice_id, vat_rate, "
        "vat_category, base_amount, vat_amount) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    for (int m = 0; m < kMonths; ++m) {
      for (int r = 0; r < kReceivedPerMonth; ++r) {
        const std::string id = fmt::format("r{}-{}", m, r);
        const bool eu = r % 8 == 0;
        const int s = r % kSuppliers;
        rcv.reset();
        rcv.bind(1, id)
            .bind(2, eu ? fmt::format("IE{}", 6'388'000 + s) : "RO" + cui_of(50'000 + s))
            .bind(3, fmt::format("Furnizor {} SA", s))
            .bind(4, std::to_string(r))
            .bind(5, fmt::format("2026-{:02}-{:02}", 4 + m, r % 28 + 1))
            .bind(6, eu ? "services" : "goods")
            .exec();
        for (int k = 0; k < 3; ++k) {
          vl.reset();
          vl.bind(1, fmt::format("{}-{}", id, k))
              .bind(2, id)
              .bind(3, k == 0 ? "21" : "0")
              .bind(4, k == 0 ? "S" : "AE")
              .bind(5, "500.00")
              .bind(6, k == 0 ? "105.00" : "0")
              .exec();
        }
      }
    }
    auto z = conn->prepare(
        "INSERT INTO fiscal_receipts (id, company_id, serie_casa, nr_z, report_date, "
        "nr_bonuri, total, status) VALUES (?1, 'd-co', 'AB1', ?2, ?3, 40, '1210.00', 'POSTED')");
    auto zl = conn->prepare(
        "INSERT INTO fiscal_receipt_vat_lines (id, receipt_id, vat_category, rate, baza, tva) "
        "VALUES (?1, ?1, 'S', '21', '1000.00', '210.00')");
    for (int m = 0; m < kMonths; ++m)
      for (int d = 1; d <= 28; ++d) {
        const std::string id = fmt::format("z{}-{}", m, d);
        z.reset();
        z.bind(1, id).bind(2, m * 31 + d).bind(3, fmt::format("2026-{:02}-{:02}", 4 + m, d)).exec();
        zl.reset();
        zl.bind(1, id).exec();
      }
    tx.commit();
    tovanel::db::keep_statistics(*conn);
  }
};

Backend& backend() {
  static Backend b;
  return b;
}

template <class F>
void measure(benchmark::State& state, F&& run) {
  std::vector<double> millis;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    auto out = run();
    millis.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
    benchmark::DoNotOptimize(out);
  }
  std::sort(millis.begin(), millis.end());
  state.counters["p50_ms"] = millis[millis.size() / 2];
  state.counters["p99_ms"] = millis[std::min(millis.size() - 1, millis.size() * 99 / 100)];
}

void BM_PreviewD390Month(benchmark::State& state) {
  auto& pool = *backend().pool;
  const tovanel::domain::D390Company company{"14399840", "Declarant SRL", "Str. 1",    "Cluj",
                                             "CJ",       std::nullopt,    std::nullopt};
  const auto version =
      tovanel::domain::lookup_form_version(tovanel::domain::DeclKind::D390, "2026-05-01");
  measure(state, [&] {
    const auto data = tovanel::db::collect_d390_data(pool, "d-co", "2026-05-01", "2026-05-31");
    return tovanel::domain::write_d390_xml(data, {}, company, version);
  });
}
BENCHMARK(BM_PreviewD390Month)->Iterations(20)->Unit(benchmark::kMillisecond);

void preview_d394(benchmark::State& state, const char* tip, const char* from, const char* to) {
  auto& pool = *backend().pool;
  tovanel::domain::D394Submission submission;
  submission.tip_d394 = tip;
  submission.caen = "6201";
  submission.den_r = "Ana Pop";
  submission.den_intocmit = "Ana Pop";
  const tovanel::domain::D394Company company{"14399840", "Declarant SRL", "Str. 1", "Cluj", "CJ"};
  const auto version = tovanel::domain::lookup_form_version(tovanel::domain::DeclKind::D394, from);
  measure(state, [&] {
    const auto data = tovanel::db::collect_d394_data(pool, "d-co", from, to);
    std::vector<tovanel::domain::ValidationIssue> warnings;
    const auto sections = tovanel::domain::build_d394_sections(data, submission, from, warnings);
    return tovanel::domain::write_d394_xml(sections, submission, company, version);
  });
}

void BM_PreviewD394Month(benchmark::State& state) {
  preview_d394(state, "L", "2026-05-01", "2026-05-31");
}
BENCHMARK(BM_PreviewD394Month)->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_PreviewD394Quarter(benchmark::State& state) {
  preview_d394(state, "T", "2026-04-01", "2026-06-30");
}
BENCHMARK(BM_PreviewD394Quarter)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace
