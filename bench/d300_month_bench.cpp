// The VAT return of one month through the preview command: 5,000 issued invoices (at 21,
// 11 and 9 %, intra-EU and domestic reverse-charge supplies, a tenth in euro, fifty final
// invoices settling an advance), 1,000 received (standard, domestic reverse charge and
// intra-EU services, a tenth in euro) and a posted Z report a day (p50_ms, p99_ms).
#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "bench_backend.hpp"
#include "db/pool/statistics.hpp"

namespace {

constexpr int kIssued = 5'000;
constexpr int kReceived = 1'000;
constexpr int kZReports = 28;  // one a day: a register reports once a day
constexpr int kSettled = 50;

struct Backend : tovanel::bench::BenchBackend {
  Backend() : BenchBackend("d300_month", fill) {}

  static void fill(tovanel::db::Pool& pool) {
    auto conn = pool.acquire();
    tovanel::db::Transaction tx(*conn);
    conn->exec(
        "INSERT INTO companies (id, cui, legal_name, address, city, county) VALUES ('m-co', "
        "'14399840', 'Decont SRL', 'Str. 1', 'Cluj', 'CJ');"
        "INSERT INTO contacts (id, company_id, contact_type, cui, legal_name) VALUES "
        "('k1', 'm-co', 'customer', 'RO12345678', 'Client SRL')");
    auto inv = conn->prepare(
        "INSERT INTO invoices (id, company_id, contact_id, series, number, full_number, "
        "issue_date, due_date, currency, exchange_rate, subtotal_amount, vat_amount, "
        "total_amount, status, invoice_kind) VALUES (?1, 'm-co', 'k1', 'F', ?2, ?3, ?4, ?4, ?5, "
        "?6, '0', '0', '1', 'VALIDATED', ?7)");
    auto line = conn->prepare(
        "INSERT INTO invoice_line_items (id, invoice_id, position, name, quantity, unit, "
        "unit_price, vat_rate, vat_category, subtotal_amount, vat_amount, total_amount) VALUES "
        "(?1, ?2, ?3, 'x', '1', 'buc', ?4, ?5, ?6, ?4, ?7, '0')");
    static const char* kRates[] = {"21", "11", "9", "0", "0"};
    static const char* kCats[] = {"S", "S", "S", "K", "AE"};
    for (int i = 0; i < kIssued; ++i) {
      const std::string id = fmt::format("i{}", i);
      const bool eur = i % 10 == 0;
      inv.reset();
      inv.bind(1, id)
          .bind(2, i + 1)
          .bind(3, fmt::format("F{}", i + 1))
          .bind(4, fmt::format("2026-03-{:02}", i % 28 + 1))
          .bind(5, eur ? "EUR" : "RON")
          .bind(6, eur ? std::optional<double>(4.9764) : std::nullopt)
          .bind(7, i < kSettled ? "advance" : "standard")
          .exec();
      for (int k = 0; k < 3; ++k) {
        const int which = (i + k) % 5;
        const int base = 100 + (i * 37 + k * 11) % 9000;
        line.reset();
        line.bind(1, fmt::format("{}-{}", id, k))
            .bind(2, id)
            .bind(3, k)
            .bind(4, fmt::format("{}.00", base))
            .bind(5, kRates[which])
            .bind(6, kCats[which])
            .bind(7, fmt::format("{}.{:02}", base * std::atoi(kRates[which]) / 100, i % 100))
            .exec();
      }
    }
    auto settle = conn->prepare(
        "INSERT INTO advance_invoice_settlements (id, company_id, final_invoice_id, "
        "advance_invoice_id, advance_base, advance_vat, advance_vat_rate) VALUES (?1, 'm-co', ?2, "
        "?3, '100.00', '21.00', '21')");
    for (int s = 0; s < kSettled; ++s) {
      settle.reset();
      settle.bind(1, fmt::format("s{}", s))
          .bind(2, fmt::format("i{}", kIssued - 1 - s))
          .bind(3, fmt::format("i{}", s))
          .exec();
    }
    auto rcv = conn->prepare(
        "INSERT INTO received_invoices (id, company_id, anaf_download_id, issuer_cui, "
        "issuer_name, series, number, total_amount, currency, exchange_rate, issue_date, "
        "xml_path, status, net_amount, intra_eu_kind) VALUES (?1, 'm-co', ?1, ?2, 'Furnizor', "
        "'A', ?3, '0', ?4, ?5, ?6, '/x.xml', 'NEW', '0', ?7)");
    auto vl = conn->prepare(
        "INSERT INTO received_invoice_vat_lines (id, received_invoice_id, vat_rate, "
        "vat_category, base_amount, vat_amount) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    for (int r = 0; r < kReceived; ++r) {
      const std::string id = fmt::format("r{}", r);
      const bool eu = r % 10 == 0;
      rcv.reset();
      rcv.bind(1, id)
          .bind(2, eu ? "DE123456789" : "RO9000001")
          .bind(3, std::to_string(r))
          .bind(4, eu ? "EUR" : "RON")
          .bind(5, eu ? std::optional<double>(5.0851) : std::nullopt)
          .bind(6, fmt::format("2026-03-{:02}", r % 28 + 1))
          .bind(7, eu ? "services" : "goods")
          .exec();
      for (int k = 0; k < 2; ++k) {
        const bool reverse = eu || (k == 1 && r % 3 == 0);
        vl.reset();
        vl.bind(1, fmt::format("{}-{}", id, k))
            .bind(2, id)
            .bind(3, reverse ? "0" : "21")
            .bind(4, eu ? "K" : (reverse ? "AE" : "S"))
            .bind(5, "500.00")
            .bind(6, reverse ? "0.00" : "105.00")
            .exec();
      }
    }
    auto z = conn->prepare(
        "INSERT INTO fiscal_receipts (id, company_id, serie_casa, nr_z, report_date, total, "
        "numerar, status) VALUES (?1, 'm-co', 'AB1', ?2, ?3, '1765.00', '1765.00', 'POSTED')");
    auto zl = conn->prepare(
        "INSERT INTO fiscal_receipt_vat_lines (id, receipt_id, vat_category, rate, baza, tva) "
        "VALUES (?1, ?2, 'S', ?3, ?4, ?5)");
    for (int n = 0; n < kZReports; ++n) {
      const std::string id = fmt::format("z{}", n);
      z.reset();
      z.bind(1, id).bind(2, n + 1).bind(3, fmt::format("2026-03-{:02}", n % 28 + 1)).exec();
      zl.reset();
      zl.bind(1, id + "a").bind(2, id).bind(3, "21").bind(4, "1000.00").bind(5, "210.00").exec();
      zl.reset();
      zl.bind(1, id + "b").bind(2, id).bind(3, "11").bind(4, "500.00").bind(5, "55.00").exec();
    }
    tx.commit();
    tovanel::db::keep_statistics(*conn);
  }
};

Backend& backend() {
  static Backend b;
  return b;
}

void BM_PreviewD300Month(benchmark::State& state) {
  auto& invoker = *backend().invoker;
  const tovanel::util::Json args = {{"companyId", "m-co"},
                                    {"periodFrom", "2026-03-01"},
                                    {"periodTo", "2026-03-31"},
                                    {"submission",
                                     {{"numeDeclar", "Pop"},
                                      {"prenumeDeclar", "Ana"},
                                      {"functieDeclar", "Administrator"},
                                      {"caen", "6201"},
                                      {"banca", "BT"},
                                      {"cont", "RO49AAAA1B31007593840000"},
                                      {"tipDecont", "L"}}}};
  std::vector<double> millis;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    tovanel::Answer a = invoker.invoke("preview_d300_xml", args);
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
BENCHMARK(BM_PreviewD300Month)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace
