// The staged import of a company moving in: a SAGA XML export of 20,000 invoices of three
// lines for 5,000 customers, staged into a company that already has those 5,000 contacts,
// then committed, then committed again (everything found); the same into a company without
// those contacts; a SAGA partner table of 50,000 rows; and the other way, 50,000 validated
// invoices handed over as a SAGA CSV. Each phase reports its wall time and the process's CPU
// time beside it (a loaded machine inflates the first, not the second).

#include <time.h>

#include <cstring>
#include <fstream>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "bench_backend.hpp"
#include "commands/import/import_wave_c/adapters.hpp"
#include "commands/import/import_wave_c/saga_dbf.hpp"
#include "commands/import/import_wave_c/staging.hpp"

namespace {

double import_bench_cpu_ms() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// Wall and CPU milliseconds since the last mark.
struct ImportBenchClock {
  std::chrono::steady_clock::time_point wall = std::chrono::steady_clock::now();
  double cpu = import_bench_cpu_ms();
  void lap(benchmark::State& state, const std::string& name) {
    const auto now = std::chrono::steady_clock::now();
    const double cpu_now = import_bench_cpu_ms();
    state.counters[name + "_ms"] = std::chrono::duration<double, std::milli>(now - wall).count();
    state.counters[name + "_cpu_ms"] = cpu_now - cpu;
    wall = now;
    cpu = cpu_now;
  }
};

constexpr int kInvoices = 20'000;
constexpr int kPartners = 5'000;

// A fiscal code with a valid check digit, one per partner.
std::string cui(int i) {
  const std::string body = fmt::format("{}", 1'000'000 + i);
  static constexpr int kWeights[] = {7, 5, 3, 2, 1, 7, 5, 3, 2};
  int sum = 0;
  const int offset = 9 - static_cast<int>(body.size());
  for (std::size_t k = 0; k < body.size(); ++k) sum += (body[k] - '0') * kWeights[offset + k];
  return body + std::to_string(sum * 10 % 11 % 10);
}

std::string export_file() {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Facturi>";
  for (int i = 0; i < kInvoices; ++i) {
    const int p = i % kPartners;
    xml += fmt::format(
        "<Factura><Antet><FurnizorCIF>RO11223342</FurnizorCIF><ClientCIF>RO{}</ClientCIF>"
        "<ClientNume>Client {} SRL</ClientNume><FacturaSerie>IMP</FacturaSerie>"
        "<FacturaNumar>{}</FacturaNumar><FacturaData>15.03.2025</FacturaData></Antet><Detalii>",
        cui(p), p, i + 1);
    for (int l = 0; l < 3; ++l) {
      xml += fmt::format(
          "<Linie><Descriere>Articol {}</Descriere><UM>buc</UM><Cantitate>{}</Cantitate>"
          "<Pret>12,50</Pret><ProcTVA>19</ProcTVA></Linie>",
          l, l + 1);
    }
    xml += "</Detalii></Factura>";
  }
  return xml + "</Facturi>";
}

// The argument is how many of the 5,000 customers the company already has: all of them, or
// none (a company moving in, every partner created by the commit).
void BM_SagaXmlBatch(benchmark::State& state) {
  const std::string xml = export_file();
  const int known = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    tovanel::bench::BenchBackend backend("import", [known](tovanel::db::Pool& pool) {
      auto conn = pool.acquire();
      conn->exec(
          "INSERT INTO companies (id, cui, legal_name, address, city, county) VALUES "
          "('co-a', 'RO11223342', 'Alfa SRL', 'Str. 1', 'Cluj', 'CJ')");
      tovanel::db::Transaction tx(*conn);
      auto st = conn->prepare(
          "INSERT INTO contacts (id, company_id, contact_type, cui, legal_name, created_at, "
          "updated_at) VALUES (?1, 'co-a', 'CUSTOMER', ?2, ?3, 0, 0)");
      for (int p = 0; p < known; ++p) {
        st.reset();
        st.bind(1, fmt::format("ct-{}", p)).bind(2, cui(p)).bind(3, fmt::format("Client {}", p));
        st.exec();
      }
      tx.commit();
    });
    auto& pool = *backend.pool;
    state.ResumeTiming();

    ImportBenchClock clock;
    tovanel::ParsedImport parsed;
    tovanel::parse_saga_xml(xml, "11223342", parsed);
    clock.lap(state, "parse");
    const std::string batch =
        tovanel::stage_parsed_import(pool, "co-a", "SAGA_XML", parsed, std::nullopt);
    clock.lap(state, "stage");
    const auto first = tovanel::commit_import_batch(pool, batch);
    clock.lap(state, "commit");
    const auto again = tovanel::commit_import_batch(pool, batch);
    clock.lap(state, "again");
    state.counters["created"] = first.invoices.created;
    state.counters["matched_again"] = again.invoices.matched;
  }
}
BENCHMARK(BM_SagaXmlBatch)->Arg(kPartners)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1);

constexpr int kDbfPartners = 50'000;

// A SAGA partner table in Windows-1250: code, name, fiscal code, city, address.
std::string partner_table() {
  struct Column {
    const char* name;
    int length;
  };
  const Column columns[] = {
      {"COD", 8}, {"DENUMIRE", 48}, {"COD_FISCAL", 14}, {"LOCALITATE", 24}, {"ADRESA", 48}};
  std::size_t record_length = 1;
  for (const auto& c : columns) record_length += static_cast<std::size_t>(c.length);
  const std::size_t header_length = 32 + 32 * std::size(columns) + 1;
  std::string b(32, '\0');
  b[0] = 0x03;
  for (int i = 0; i < 4; ++i) b[4 + i] = static_cast<char>((kDbfPartners >> (8 * i)) & 0xFF);
  b[8] = static_cast<char>(header_length & 0xFF);
  b[9] = static_cast<char>(header_length >> 8);
  b[10] = static_cast<char>(record_length & 0xFF);
  b[11] = static_cast<char>(record_length >> 8);
  b[29] = static_cast<char>(0xC8);
  for (const auto& c : columns) {
    std::string d(32, '\0');
    d.replace(0, std::strlen(c.name), c.name);
    d[11] = 'C';
    d[16] = static_cast<char>(c.length);
    b += d;
  }
  b += '\r';
  for (int p = 0; p < kDbfPartners; ++p) {
    b += ' ';
    const std::string values[] = {fmt::format("P{}", p),
                                  fmt::format("Societatea \xBAi \xFE"
                                              "es\xE3tura {} SRL",
                                              p),
                                  "RO" + cui(p), "Bra\xBAov",
                                  fmt::format("Str. \xCEnv\xE3\xFE\xE3torilor {}", p)};
    for (std::size_t i = 0; i < std::size(columns); ++i) {
      std::string v = values[i];
      v.resize(static_cast<std::size_t>(columns[i].length), ' ');
      b += v;
    }
  }
  return b + '\x1A';
}

void BM_SagaDbfPartners(benchmark::State& state) {
  const std::string table = partner_table();
  for (auto _ : state) {
    state.PauseTiming();
    tovanel::bench::BenchBackend backend("import_dbf", [](tovanel::db::Pool& pool) {
      auto conn = pool.acquire();
      conn->exec(
          "INSERT INTO companies (id, cui, legal_name, address, city, county) VALUES "
          "('co-a', 'RO11223342', 'Alfa SRL', 'Str. 1', 'Cluj', 'CJ')");
    });
    auto& pool = *backend.pool;
    state.ResumeTiming();

    ImportBenchClock clock;
    ImportBenchClock whole = clock;
    const auto parsed = tovanel::import_saga_dbf(table, std::nullopt);
    clock.lap(state, "read");
    tovanel::stage_parsed_import(pool, "co-a", "SAGA_DBF", parsed, std::nullopt);
    clock.lap(state, "stage");
    whole.lap(state, "total");
    state.counters["partners"] = static_cast<double>(parsed.contacts.size());
  }
}
BENCHMARK(BM_SagaDbfPartners)->Unit(benchmark::kMillisecond)->Iterations(1);

constexpr int kExportedInvoices = 50'000;

// 50,000 validated invoices of one month for 5,000 customers, exported through the command.
void BM_SagaCsvExport(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    tovanel::bench::BenchBackend backend("import_csv", [](tovanel::db::Pool& pool) {
      auto conn = pool.acquire();
      conn->exec(
          "INSERT INTO companies (id, cui, legal_name, address, city, county) VALUES "
          "('co-a', 'RO11223342', 'Alfa SRL', 'Str. 1', 'Cluj', 'CJ')");
      tovanel::db::Transaction tx(*conn);
      auto contact = conn->prepare(
          "INSERT INTO contacts (id, company_id, contact_type, cui, legal_name, address, city, "
          "county, created_at, updated_at) VALUES (?1, 'co-a', 'CUSTOMER', ?2, ?3, 'Str. 2', "
          "'Cluj-Napoca', 'CJ', 0, 0)");
      for (int p = 0; p < kPartners; ++p) {
        contact.reset();
        contact.bind(1, fmt::format("ct-{}", p))
            .bind(2, "RO" + cui(p))
            .bind(3, fmt::format("Client {}; \"Sud\" SRL", p));
        contact.exec();
      }
      auto invoice = conn->prepare(
          "INSERT INTO invoices (id, company_id, contact_id, series, number, full_number, "
          "issue_date, due_date, currency, subtotal_amount, vat_amount, total_amount, status) "
          "VALUES (?1, 'co-a', ?2, 'F', ?3, ?4, ?5, '2025-04-30', 'RON', '100.00', '21.00', "
          "'121.00', 'VALIDATED')");
      for (int i = 1; i <= kExportedInvoices; ++i) {
        invoice.reset();
        invoice.bind(1, fmt::format("inv-{}", i))
            .bind(2, fmt::format("ct-{}", i % kPartners))
            .bind(3, static_cast<std::int64_t>(i))
            .bind(4, fmt::format("F-{}", i))
            .bind(5, fmt::format("2025-03-{:02}", 1 + i % 28));
        invoice.exec();
      }
      tx.commit();
    });
    const std::string out = (backend.dir / "saga.csv").string();
    const tovanel::util::Json args = {{"companyId", "co-a"},
                                      {"dateFrom", "2025-03-01"},
                                      {"dateTo", "2025-03-31"},
                                      {"outputPath", out}};
    state.ResumeTiming();

    ImportBenchClock clock;
    const auto answer = backend.invoker->invoke("export_saga_csv", args);
    clock.lap(state, "export");
    if (!answer.ok) state.SkipWithError(answer.value().dump().c_str());
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(out));
  }
}
BENCHMARK(BM_SagaCsvExport)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
