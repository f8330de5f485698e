// One pass of the status-polling task over 1,000 submitted invoices in 10 companies
// against the loopback fake of the authority. Argument 0: every invoice still in
// processing (one status request each); 1: every invoice validated (status request,
// VALIDATED mark, signed archive downloaded and written, desktop notice, window event).

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "anaf/token_store.hpp"
#include "background/polling.hpp"
#include "commands/anaf/polling.hpp"
#include "support/anaf_fake.hpp"
#include "support/backend.hpp"

namespace {

using tovanel::util::Json;

constexpr int kCompanies = 10;
constexpr int kPerCompany = 100;

void BM_StatusPollPass(benchmark::State& state) {
  const bool verdicts = state.range(0) == 1;
  tovanel::testing::Backend backend;
  tovanel::testing::TempDir archive;
  tovanel::testing::AnafFake fake;
  fake.use();
  fake.accept_any_token(true);
  fake.always("GET", "/prod/FCTEL/rest/descarcare",
              {.body = std::string(40'000, 'z'), .content_type = "application/zip"});
  tovanel::install_anaf_services(backend.app());
  for (int c = 0; c < kCompanies; ++c) {
    backend.db.exec(
        fmt::format("INSERT INTO companies (id, cui, legal_name, address, city, county) VALUES "
                    "('co-{0}', 'RO1000{0}', 'Firma {0} SRL', 'Str. 1', 'Cluj', 'CJ'); "
                    "INSERT INTO contacts (id, company_id, contact_type, cui, legal_name) VALUES "
                    "('ct-{0}', 'co-{0}', 'CUSTOMER', 'RO12345674', 'Client {0} SRL')",
                    c));
    (void)tovanel::anaf::save_company_token(backend.app().credentials(), fmt::format("co-{}", c),
                                            {"tok", "rt", 4'000'000'000});
    for (int i = 0; i < kPerCompany; ++i) {
      const Json line = {{"name", "Servicii"}, {"quantity", 1}, {"unit", "buc"},
                         {"unitPrice", 100},   {"vatRate", 21}, {"vatCategory", "S"}};
      const auto draft =
          backend.call("create_invoice_draft", {{"input",
                                                 {{"companyId", fmt::format("co-{}", c)},
                                                  {"contactId", fmt::format("ct-{}", c)},
                                                  {"series", "FACT"},
                                                  {"issueDate", "2026-01-15"},
                                                  {"dueDate", "2026-02-15"},
                                                  {"lines", Json::array({line})}}}});
      if (!draft.ok) {
        state.SkipWithError(draft.json.c_str());
        return;
      }
    }
  }
  const std::string folder = (archive.path() / "sent").string();
  for (auto _ : state) {
    state.PauseTiming();
    // Every invoice back to SUBMITTED with an upload id and an archived XML path.
    backend.db.exec(fmt::format(
        "UPDATE invoices SET status = 'SUBMITTED', anaf_upload_id = CAST(rowid AS TEXT), "
        "anaf_index = NULL, anaf_submitted_at = rowid, xml_path = '{}/' || rowid || "
        "'/invoice.xml'",
        folder));
    for (int n = 1; n <= kCompanies * kPerCompany; ++n) {
      fake.set_upload_state(std::to_string(n), verdicts ? "ok" : "in prelucrare");
    }
    state.ResumeTiming();
    tovanel::background::run_status_poll_pass(backend.app());
  }
  const auto left = backend.db.scalar("SELECT COUNT(*) FROM invoices WHERE status = 'SUBMITTED'");
  if (left != (verdicts ? 0 : kCompanies * kPerCompany)) {
    state.SkipWithError("the pass did not reach every invoice");
  }
  tovanel::anaf::set_endpoints({});
}
BENCHMARK(BM_StatusPollPass)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
