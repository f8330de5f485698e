// The synchronisation of received invoices against the loopback fake of the authority:
// one run over 500 new messages (listing, 500 downloads, 500 imports), reported in seconds.

// g++ 12 reports members left to their defaults in designated initializers.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <chrono>

#include <benchmark/benchmark.h>
#include <fmt/chrono.h>

#include "anaf/token_store.hpp"
#include "bench_backend.hpp"
#include "commands/anaf/spv.hpp"
#include "db/companies/companies.hpp"
#include "db/settings.hpp"
#include "support/anaf_fake.hpp"
#include "support/zip_fixture.hpp"

namespace {

using namespace tovanel;

constexpr int kMessages = 500;

void BM_SyncOf500Messages(benchmark::State& state) {
  testing::AnafFake fake;
  fake.use();
  const std::string zip = testing::message_zip(
      "<?xml version=\"1.0\"?><Invoice xmlns=\"urn:oasis:names:specification:ubl:schema:xsd:"
      "Invoice-2\" xmlns:cac=\"urn:cac\" xmlns:cbc=\"urn:cbc\"><cbc:ID>F-1</cbc:ID>"
      "<cbc:IssueDate>2026-07-01</cbc:IssueDate><cbc:DocumentCurrencyCode>RON"
      "</cbc:DocumentCurrencyCode><cac:AccountingSupplierParty><cac:Party><cac:PartyTaxScheme>"
      "<cbc:CompanyID>RO123</cbc:CompanyID></cac:PartyTaxScheme></cac:Party>"
      "</cac:AccountingSupplierParty><cac:TaxTotal><cbc:TaxAmount currencyID=\"RON\">21.00"
      "</cbc:TaxAmount><cac:TaxSubtotal><cbc:TaxableAmount currencyID=\"RON\">100.00"
      "</cbc:TaxableAmount><cbc:TaxAmount currencyID=\"RON\">21.00</cbc:TaxAmount>"
      "<cac:TaxCategory><cbc:ID>S</cbc:ID><cbc:Percent>21</cbc:Percent></cac:TaxCategory>"
      "</cac:TaxSubtotal></cac:TaxTotal><cac:LegalMonetaryTotal><cbc:PayableAmount "
      "currencyID=\"RON\">121.00</cbc:PayableAmount></cac:LegalMonetaryTotal></Invoice>");
  // Listed and served by the fake as the authority's interface describes them.
  const std::string today = fmt::format(
      "{:%Y%m%d%H%M}", std::chrono::floor<std::chrono::minutes>(std::chrono::system_clock::now()));
  for (int i = 0; i < kMessages; ++i) {
    const std::string id = std::to_string(100000 + i);
    fake.add_message({.id = id,
                      .tip = "FACTURA PRIMITA",
                      .data_creare = today,
                      .cif = "12345674",
                      .id_solicitare = "5" + id,
                      .zip = zip});
  }
  for (auto _ : state) {
    state.PauseTiming();
    bench::BenchBackend backend("spv-sync", [](db::Pool& pool) {
      db::CompanyFields f;
      f.legal_name = "Exemplu SRL";
      db::insert_company(pool, "c1", "RO12345674", f, 100);
    });
    App& app = backend.invoker->app();
    db::upsert_setting(*backend.pool, "archive_path_override", (backend.dir / "arch").string());
    (void)anaf::save_company_token(app.credentials(), "c1", {"tok", "rt", 4'000'000'000});
    fake.accept_any_token(true);
    state.ResumeTiming();
    const auto result = sync_spv_for_company(app, *app.state(), "c1", true);
    if (result.imported != kMessages) state.SkipWithError("not every message was imported");
  }
  anaf::set_endpoints({});
}
BENCHMARK(BM_SyncOf500Messages)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
