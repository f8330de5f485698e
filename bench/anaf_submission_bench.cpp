// One invoice sent to e-Factura end to end against the loopback fake of the authority: the
// claim, the UBL XML and the national rules, the archived file, the upload over TLS and the
// status check with its signed archive. One submission per repetition, so the median of
// the repetitions is the p50 of a submission.

#include <benchmark/benchmark.h>

#include "anaf/token_store.hpp"
#include "support/anaf_fake.hpp"
#include "support/backend.hpp"

namespace {

using tovanel::util::Json;

void BM_SubmitAndCheckStatus(benchmark::State& state) {
  tovanel::testing::Backend backend;
  tovanel::testing::AnafFake fake;
  fake.use();
  fake.accept_any_token(true);
  fake.always("GET", "/test/FCTEL/rest/descarcare",
              {.body = std::string(40'000, 'z'), .content_type = "application/zip"});
  backend.db.exec(
      "INSERT INTO companies (id, cui, legal_name, address, city, county, iban) VALUES "
      "('co-a', 'RO11223342', 'Alfa SRL', 'Str. 1', 'Cluj', 'CJ', 'RO49AAAA1B31007593840000')");
  backend.db.exec(
      "INSERT INTO contacts (id, company_id, contact_type, cui, legal_name, address, city, "
      "county, country, vat_payer) VALUES ('ct-a', 'co-a', 'CUSTOMER', 'RO12345674', "
      "'CLIENT MARE SRL', 'Str. Lungă 3', 'Brașov', 'Brașov', 'RO', 1)");
  (void)tovanel::anaf::save_company_token(backend.app().credentials(), "co-a",
                                          {"tok", "rt", 4'000'000'000});
  const Json lines = Json::array({{{"name", "Servicii"},
                                   {"quantity", 3},
                                   {"unit", "buc"},
                                   {"unitPrice", 100},
                                   {"vatRate", 21},
                                   {"vatCategory", "S"}},
                                  {{"name", "Transport"},
                                   {"quantity", 1},
                                   {"unit", "buc"},
                                   {"unitPrice", 45.5},
                                   {"vatRate", 21},
                                   {"vatCategory", "S"}}});
  const Json input = {{"companyId", "co-a"},       {"contactId", "ct-a"},     {"series", "FACT"},
                      {"issueDate", "2026-01-15"}, {"dueDate", "2026-02-15"}, {"lines", lines}};
  for (auto _ : state) {
    state.PauseTiming();
    const auto draft = backend.call("create_invoice_draft", {{"input", input}});
    const std::string id = draft.value()["id"].get<std::string>();
    state.ResumeTiming();
    const auto sent = backend.call("anaf_submit_invoice",
                                   {{"companyId", "co-a"}, {"invoiceId", id}, {"testMode", true}});
    const auto status =
        backend.call("anaf_check_invoice_status",
                     {{"companyId", "co-a"}, {"invoiceId", id}, {"testMode", true}});
    if (!sent.ok || !status.ok) {
      state.SkipWithError((sent.json + " " + status.json).c_str());
      break;
    }
  }
  tovanel::anaf::set_endpoints({});
}
BENCHMARK(BM_SubmitAndCheckStatus)
    ->Iterations(1)
    ->Repetitions(50)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
