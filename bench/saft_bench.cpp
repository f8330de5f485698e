// The audit file (D406) of one quarter of a company issuing 50,000 invoices a year: 12,500
// issued invoices of three lines, 5,000 received invoices, 10,000 payments, 100,000 ledger
// lines and 2,000 partners. The file is built and written (seconds), with the resident
// memory it added at its peak (peak_above_idle_MB), beside xmllint --stream --noout
// reading the same file (xmllint_s).
#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "bench_backend.hpp"
#include "db/companies/companies.hpp"
#include "domain/declarations/saft/saft.hpp"
#include "support/day_totals.hpp"

namespace {

constexpr int kPartners = 2'000;
constexpr int kIssued = 12'500;
constexpr int kReceived = 5'000;
constexpr int kPayments = 10'000;
constexpr int kLedgerLines = 100'000;

std::string day_of(int i) { return fmt::format("2026-{:02}-{:02}", 1 + i % 3, 1 + i % 28); }

struct Backend : tovanel::bench::BenchBackend {
  Backend() : BenchBackend("saft", fill) {}

  static void fill(tovanel::db::Pool& pool) {
    auto conn = pool.acquire();
    tovanel::db::Transaction tx(*conn);
    conn->exec(
        "INSERT INTO companies (id, cui, legal_name, address, city, county, phone, "
        "contact_person, iban) VALUES ('s-co', 'RO14399840', 'Audit SRL', 'Str. 1', "
        "'Cluj-Napoca', 'CJ', '0264 123 456', 'Ana Pop', 'RO49AAAA1B31007593840000')");
    auto contact = conn->prepare(
        "INSERT INTO contacts (id, company_id, contact_type, cui, legal_name, city, county, "
        "country, iban) VALUES (?1, 's-co', ?2, ?3, ?4, 'Cluj-Napoca', 'CJ', 'RO', "
        "'RO49AAAA1B31007593840000')");
    for (int k = 0; k < kPartners; ++k) {
      contact.reset();
      contact.bind(1, fmt::format("k{}", k))
          .bind(2, k % 4 == 0 ? "SUPPLIER" : "CUSTOMER")
          .bind(3, fmt::format("RO{}", 10'000'000 + k))
          .bind(4, fmt::format("Partener {} SRL", k))
          .exec();
    }
    auto inv = conn->prepare(
        "INSERT INTO invoices (id, company_id, contact_id, series, number, full_number, "
        "issue_date, due_date, currency, exchange_rate, subtotal_amount, vat_amount, "
        "total_amount, status) VALUES (?1, 's-co', ?2, 'F', ?3, ?3, ?4, ?4, ?5, ?6, '3000.00', "
        "'530.00', '3530.00', 'VALIDATED')");
    auto line = conn->prepare(
        "INSERT INTO invoice_line_items (id, invoice_id, position, name, description, quantity, "
        "unit, unit_price, vat_rate, vat_category, subtotal_amount, vat_amount, total_amount, "
        "revenue_kind) VALUES (?1, ?2, ?3, 'Articol', 'Articol vândut', '2', 'buc', '500.00', "
        "?4, 'S', '1000.00', ?5, ?6, 'product')");
    for (int i = 0; i < kIssued; ++i) {
      const std::string id = fmt::format("i{}", i);
      const bool eur = i % 10 == 0;
      inv.reset();
      inv.bind(1, id)
          .bind(2, fmt::format("k{}", i % kPartners))
          .bind(3, i + 1)
          .bind(4, day_of(i))
          .bind(5, eur ? "EUR" : "RON")
          .bind(6, eur ? std::optional<double>(4.9764) : std::nullopt)
          .exec();
      for (int k = 0; k < 3; ++k) {
        line.reset();
        line.bind(1, fmt::format("{}-{}", id, k))
            .bind(2, id)
            .bind(3, k + 1)
            .bind(4, k == 2 ? "11" : "21")
            .bind(5, k == 2 ? "110.00" : "210.00")
            .bind(6, k == 2 ? "1110.00" : "1210.00")
            .exec();
      }
    }
    auto rcv = conn->prepare(
        "INSERT INTO received_invoices (id, company_id, anaf_download_id, issuer_cui, "
        "issuer_name, series, number, total_amount, net_amount, vat_amount, currency, "
        "issue_date, xml_path, status) VALUES (?1, 's-co', ?1, ?2, 'Furnizor', 'A', ?3, "
        "'1210.00', '1000.00', '210.00', 'RON', ?4, '/x.xml', 'NEW')");
    auto vl = conn->prepare(
        "INSERT INTO received_invoice_vat_lines (id, received_invoice_id, vat_rate, "
        "vat_category, base_amount, vat_amount) VALUES (?1, ?1, '21', 'S', '1000.00', "
        "'210.00')");
    for (int r = 0; r < kReceived; ++r) {
      const std::string id = fmt::format("r{}", r);
      rcv.reset();
      rcv.bind(1, id)
          .bind(2, fmt::format("RO{}", 10'000'000 + (r * 4) % kPartners))
          .bind(3, std::to_string(r))
          .bind(4, day_of(r))
          .exec();
      vl.reset();
      vl.bind(1, id).exec();
    }
    auto pay = conn->prepare(
        "INSERT INTO payments (id, invoice_id, company_id, amount, paid_at, method, reference) "
        "VALUES (?1, ?2, 's-co', '1765.00', ?3, 'transfer', ?4)");
    for (int p = 0; p < kPayments; ++p) {
      pay.reset();
      pay.bind(1, fmt::format("p{}", p))
          .bind(2, fmt::format("i{}", p % kIssued))
          .bind(3, day_of(p) + "T10:00:00")
          .bind(4, fmt::format("OP {}", p))
          .exec();
    }
    auto journal = conn->prepare(
        "INSERT INTO gl_journal (id, company_id, journal_id, journal_type, transaction_id, "
        "transaction_date, description, source_type, source_id, customer_id) VALUES (?1, 's-co', "
        "?2, ?2, ?1, ?3, 'Nota', 'MANUAL', ?1, ?4)");
    auto entry = conn->prepare(
        "INSERT INTO gl_entry (id, journal_pk, record_id, account_code, debit, credit, "
        "customer_id, tax_type, tax_code, tax_percentage, tax_base, tax_amount) VALUES (?1, ?2, "
        "?3, ?4, ?5, ?6, ?7, '300', '310344', '21.00', '1000.00', '210.00')");
    static const char* kJournals[] = {"VANZARI", "CUMPARARI", "BANCA", "DIVERSE"};
    static const char* kAccounts[] = {"4111", "707", "4427", "704"};
    for (int n = 0; n < kLedgerLines / 4; ++n) {
      const std::string pk = fmt::format("N{:06}", n);
      const std::string partner = fmt::format("00{}", 10'000'000 + n % kPartners);
      journal.reset();
      journal.bind(1, pk).bind(2, kJournals[n % 4]).bind(3, day_of(n)).bind(4, partner).exec();
      for (int k = 0; k < 4; ++k) {
        entry.reset();
        entry.bind(1, fmt::format("{}-{}", pk, k))
            .bind(2, pk)
            .bind(3, k + 1)
            .bind(4, kAccounts[k])
            .bind(5, k == 0 ? "1420.00" : "0")
            .bind(6, k == 0 ? "0" : (k == 2 ? "420.00" : "500.00"))
            .bind(7, k == 0 ? std::optional<std::string>(partner) : std::nullopt)
            .exec();
      }
    }
    tx.commit();
    tovanel::testing::recount_day_totals(*conn);
  }
};

Backend& backend() {
  static Backend b;
  return b;
}

double resident_mb() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / 1e6;
}

void BM_QuarterFile(benchmark::State& state) {
  auto& b = backend();
  const auto company = tovanel::db::fetch_company(*b.pool, "s-co");
  const auto period = tovanel::domain::saft_period_bounds(2026, std::nullopt, 1);
  const std::filesystem::path file = b.dir / "d406.xml";
  ::malloc_trim(0);
  const double idle = resident_mb();
  std::atomic<double> peak{idle};
  std::atomic<bool> sampling{true};
  std::thread sampler([&] {
    while (sampling) {
      const double now = resident_mb();
      if (now > peak) peak = now;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  for (auto _ : state) tovanel::domain::write_saft_audit_file(*b.pool, company, period, file);
  sampling = false;
  sampler.join();
  const auto start = std::chrono::steady_clock::now();
  const int rc = std::system(fmt::format("xmllint --stream --noout '{}'", file.string()).c_str());
  const double xmllint =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (rc != 0) state.SkipWithError("xmllint could not read the file");
  state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(file)) / 1e6;
  state.counters["peak_above_idle_MB"] = peak - idle;
  state.counters["xmllint_s"] = xmllint;
}
BENCHMARK(BM_QuarterFile)->Unit(benchmark::kSecond)->Iterations(3);

}  // namespace
