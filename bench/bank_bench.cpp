// Statement reading and import: an MT940 file of 100,000 lines parsed in memory, a
// 10,000-line statement imported through the command (argument decoding, parsing, one
// transaction of inserts), and a 1,000-line statement imported into a large booked year.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "bank/statement.hpp"
#include "bench_backend.hpp"
#include "db/bank/bank_statements.hpp"
#include "util/hash.hpp"

namespace {

using tovanel::util::Json;

std::string mt940_file(int lines, const std::string& reference) {
  std::string text = ":20:" + reference + "\n:25:RO49AAAA1B31007593840000\n:60F:C240101RON0,00\n";
  text.reserve(static_cast<std::size_t>(lines) * 110);
  for (int i = 0; i < lines; ++i) {
    const int day = i % 28 + 1;
    text += fmt::format(":61:2401{0:02}01{0:02}{1}{2},{3:02}NTRFNONREF\n", day,
                        i % 3 == 0 ? "D" : "C", 100 + i % 9000, i % 100);
    text += fmt::format(":86:/NAME/PARTENER {} SRL/ CUI:{} PLATA FACTURA FACT-{:04}\n", i % 500,
                        1000000 + i % 500, i);
  }
  text += ":62F:C240128RON0,00\n";
  return text;
}

void BM_ParseMt940(benchmark::State& state) {
  const std::string file = mt940_file(static_cast<int>(state.range(0)), "BENCH");
  for (auto _ : state) {
    auto parsed = tovanel::bank::parse_mt940(file);
    benchmark::DoNotOptimize(parsed);
    if (parsed.transactions.size() != static_cast<std::size_t>(state.range(0))) {
      state.SkipWithError("lines lost");
    }
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ParseMt940)->Arg(100'000)->Unit(benchmark::kMillisecond);

// The worst a crafted statement can do to the name reader: every route to a name ("/NAME/",
// "Platitor", "Beneficiar", subfield 32, the statement line's second line) followed by one
// run of separators, together filling a file of the given MiB. The time grows with the
// file's size, not with its square.
std::string crafted_names_file(std::size_t mib) {
  const std::size_t run = (mib << 20) / 5;
  const std::string dashes(run, '-');
  const std::string slashes(run, '/');
  std::string text = ":20:CRAFTED\n:25:RO49AAAA1B31007593840000\n:60F:C240101RON0,00\n";
  text += ":61:2401020102C100,00NTRFNONREF\n:86:/NAME/ALFA SRL" + dashes + "\n";
  text += ":61:2401030103C100,00NTRFNONREF\n:86:Platitor ALFA SRL " + dashes + "\n";
  text += ":61:2401040104D100,00NTRFNONREF\n:86:Beneficiar BETA SRL " + dashes + "\n";
  text += ":61:2401050105C100,00NTRFNONREF\n:86:166?20PLATA?32GAMA SRL" + slashes + "\n";
  text += ":61:2401060106C100,00NTRFNONREF\nDELTA SRL" + dashes + "\n:86:\n";
  text += ":62F:C240128RON0,00\n";
  return text;
}

void BM_ParseMt940CraftedNames(benchmark::State& state) {
  const std::string file = crafted_names_file(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    auto parsed = tovanel::bank::parse_mt940(file);
    benchmark::DoNotOptimize(parsed);
    if (parsed.transactions.size() != 5) state.SkipWithError("lines lost");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(file.size()));
}
BENCHMARK(BM_ParseMt940CraftedNames)->Arg(1)->Arg(5)->Arg(20)->Unit(benchmark::kMillisecond);

std::string camt_file(int entries) {
  std::string text =
      "<?xml version=\"1.0\"?><Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:camt.053.001.02\">"
      "<BkToCstmrStmt><Stmt><Id>BENCH</Id><CreDtTm>2024-01-31T10:00:00</CreDtTm>";
  for (int i = 0; i < entries; ++i) {
    text += fmt::format(
        "<Ntry><Amt Ccy=\"RON\">{}.{:02}</Amt><CdtDbtInd>{}</CdtDbtInd><BookgDt><Dt>2024-01-{:02}"
        "</Dt></BookgDt><NtryDtls><TxDtls><RltdPties><Dbtr><Nm>PARTENER {} SRL</Nm></Dbtr>"
        "</RltdPties><RmtInf><Ustrd>PLATA FACTURA FACT-{:04}</Ustrd></RmtInf></TxDtls></NtryDtls>"
        "</Ntry>",
        100 + i % 9000, i % 100, i % 3 == 0 ? "DBIT" : "CRDT", i % 28 + 1, i % 500, i);
  }
  return text + "</Stmt></BkToCstmrStmt></Document>";
}

void BM_ParseCamt053(benchmark::State& state) {
  const std::string file = camt_file(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto parsed = tovanel::bank::parse_camt053(file);
    benchmark::DoNotOptimize(parsed);
    if (parsed.transactions.size() != static_cast<std::size_t>(state.range(0))) {
      state.SkipWithError("entries lost");
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(file.size()));
}
BENCHMARK(BM_ParseCamt053)->Arg(50'000)->Unit(benchmark::kMillisecond);

struct Backend : tovanel::bench::BenchBackend {
  Backend() : BenchBackend("bank", fill) {}
  static void fill(tovanel::db::Pool& pool) {
    auto conn = pool.acquire();
    conn->exec(
        "INSERT INTO companies (id, cui, legal_name, address, city, county) VALUES "
        "('bank-co', 'RO11223342', 'Bancar SRL', 'Str. 1', 'Cluj', 'CJ')");
    conn->exec(
        "INSERT INTO bank_accounts (id, company_id, iban) VALUES "
        "('bank-acc', 'bank-co', 'RO49AAAA1B31007593840000')");
  }
};

constexpr int kImportRuns = 5;

// Imports kImportRuns files through the command as the front end calls it: the file arrives
// as base64 text. The arguments are built (and freed) outside the timed part; `file(n)` makes
// the n-th file, each of new bytes so no run is a duplicate.
template <typename File>
void time_imports(benchmark::State& state, tovanel::Invoker& invoker, File file,
                  const char* account = nullptr) {
  static int serial = 0;
  std::vector<Json> runs;
  for (int i = 0; i < kImportRuns; ++i) {
    Json args = {{"companyId", "bank-co"},
                 {"sourceFormat", "MT940"},
                 {"fileBase64", tovanel::util::base64_encode(file(++serial))}};
    if (account != nullptr) args["bankAccountId"] = account;
    runs.push_back(std::move(args));
  }
  std::size_t next = 0;
  for (auto _ : state) {
    tovanel::Answer a = invoker.invoke("import_bank_statement", std::move(runs[next++]));
    if (!a.ok) state.SkipWithError(a.json.c_str());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ImportStatement(benchmark::State& state) {
  static Backend backend;
  time_imports(state, *backend.invoker, [&](int n) {
    return mt940_file(static_cast<int>(state.range(0)), fmt::format("RUN{}", n));
  });
}
BENCHMARK(BM_ImportStatement)
    ->Arg(10'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kImportRuns)
    ->UseRealTime();

// The same import below the command layer: reading the file and storing it.
void BM_ParseAndStoreStatement(benchmark::State& state) {
  static Backend backend;
  static int serial = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string file =
        mt940_file(static_cast<int>(state.range(0)), fmt::format("STORE{}", ++serial));
    state.ResumeTiming();
    const auto parsed = tovanel::bank::parse_mt940(file);
    tovanel::db::NewBankStatement in;
    in.company_id = "bank-co";
    in.source_format = "MT940";
    in.content_hash = tovanel::bank::content_hash(file);
    for (const auto& t : parsed.transactions) {
      in.lines.push_back({t.booking_date, t.value_date, t.amount.to_string(), t.currency,
                          t.counterparty_name, t.counterparty_iban, t.counterparty_cui, t.reference,
                          t.txn_hash});
    }
    benchmark::DoNotOptimize(tovanel::db::store_bank_statement(*backend.pool, in));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ParseAndStoreStatement)
    ->Arg(10'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kImportRuns)
    ->UseRealTime();

// A year of 200,000 issued invoices (70 % paid by transfer) with its journal generated by
// the program, and a 1,000-line December statement of the company's lei account imported
// into it: the opening balance is checked against that account's ledger balance, which
// then holds some 140,000 lines. TOVANEL_BANK_YEAR_FOLDER keeps the year there for the
// next run (a later build reads it as it is); TOVANEL_BANK_YEAR_INVOICES changes its size.
struct BookedYear : tovanel::bench::BenchBackend {
  static int invoices() {
    const char* v = std::getenv("TOVANEL_BANK_YEAR_INVOICES");
    return v != nullptr ? std::atoi(v) : 200'000;
  }
  static std::filesystem::path folder() {
    const char* v = std::getenv("TOVANEL_BANK_YEAR_FOLDER");
    return v != nullptr ? std::filesystem::path(v) : std::filesystem::path();
  }
  BookedYear() : BenchBackend("bank-year", fill, folder()) {
    if (reused) return;
    const Json range = {
        {"companyId", "bank-co"}, {"periodFrom", "2026-01-01"}, {"periodTo", "2026-12-31"}};
    const tovanel::Answer a = invoker->invoke("generate_gl_entries", range);
    if (!a.ok) throw std::runtime_error(a.json);
    if (kept) std::ofstream(dir / "ready") << "";
  }
  static void fill(tovanel::db::Pool& pool) {
    Backend::fill(pool);
    auto conn = pool.acquire();
    tovanel::db::Transaction tx(*conn);
    conn->exec(
        "INSERT INTO contacts (id, company_id, contact_type, cui, legal_name, city, county, "
        "country) VALUES ('bank-client', 'bank-co', 'CUSTOMER', 'RO10000008', 'Client SRL', "
        "'Cluj', 'CJ', 'RO')");
    auto inv = conn->prepare(
        "INSERT INTO invoices (id, company_id, contact_id, series, number, full_number, "
        "issue_date, due_date, currency, subtotal_amount, vat_amount, total_amount, status) "
        "VALUES (?1, 'bank-co', 'bank-client', 'B', ?2, ?2, ?3, ?3, 'RON', '1000.00', "
        "'210.00', '1210.00', 'VALIDATED')");
    auto line = conn->prepare(
        "INSERT INTO invoice_line_items (id, invoice_id, position, name, description, "
        "quantity, unit, unit_price, vat_rate, vat_category, subtotal_amount, vat_amount, "
        "total_amount, revenue_kind) VALUES (?1, ?1, 1, 'Serviciu', 'Serviciu prestat', '1', "
        "'buc', '1000.00', '21', 'S', '1000.00', '210.00', '1210.00', 'service')");
    auto pay = conn->prepare(
        "INSERT INTO payments (id, invoice_id, company_id, amount, paid_at, method) VALUES "
        "('p' || ?1, ?1, 'bank-co', '1210.00', ?2, 'transfer')");
    const int count = invoices();
    for (int i = 0; i < count; ++i) {
      const std::string id = fmt::format("i{}", i);
      const std::string day = fmt::format("2026-{:02}-{:02}", 1 + i * 12 / count, 1 + i % 28);
      inv.reset();
      inv.bind(1, id).bind(2, i + 1).bind(3, day).exec();
      line.reset();
      line.bind(1, id).exec();
      if (i % 10 < 7) {
        pay.reset();
        pay.bind(1, id).bind(2, day).exec();
      }
    }
    tx.commit();
    conn->exec("ANALYZE");
  }
};

std::string december_statement(int lines, const std::string& reference) {
  std::string text = ":20:" + reference + "\n:25:RO49AAAA1B31007593840000\n:60F:C261130RON0,00\n";
  for (int i = 0; i < lines; ++i) {
    text += fmt::format(":61:2612{0:02}12{0:02}C{1},00NTRFNONREF\n:86:INCASARE FACTURA B{2}\n",
                        1 + i % 28, 100 + i % 900, i);
  }
  return text + ":62F:C261231RON0,00\n";
}

void BM_ImportIntoABookedYear(benchmark::State& state) {
  static BookedYear year;
  // A kept year already holds the statements of earlier runs.
  const unsigned salt = std::random_device()();
  time_imports(
      state, *year.invoker,
      [&](int n) {
        return december_statement(static_cast<int>(state.range(0)),
                                  fmt::format("YEAR{}-{}", salt, n));
      },
      "bank-acc");
}
BENCHMARK(BM_ImportIntoABookedYear)
    ->Arg(1'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kImportRuns)
    ->UseRealTime();

}  // namespace
