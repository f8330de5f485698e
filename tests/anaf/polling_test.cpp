// The background follow-up of uploaded invoices against the loopback fake of the
// authority: the status pass over the companies, and the daily renewal of tokens.

// g++ 12 reports members left to their defaults in designated initializers.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include "background/polling.hpp"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "anaf/clock.hpp"
#include "anaf/errors.hpp"
#include "anaf/oauth.hpp"
#include "anaf/token_store.hpp"
#include "commands/anaf/polling.hpp"
#include "support/anaf_fake.hpp"
#include "support/invoice_backend.hpp"
#include "util/text.hpp"

namespace tovanel::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPollingStatus = "/prod/FCTEL/rest/stareMesaj";
constexpr const char* kPollingDownload = "/prod/FCTEL/rest/descarcare";

std::string polling_read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

class Polling : public InvoiceBackend {
 protected:
  Polling() {
    events = std::make_shared<MemoryEventSink>();
    backend.app().set_events(events);
    notices = std::make_shared<RecordingOsNotifier>();
    backend.app().set_notifier(notices);
    install_anaf_services(backend.app());
    fake.use(clock);
    fake.set_oauth_client("zelvoran-desktop", "s3cret");
    anaf::set_oauth_client_secret(store(), "s3cret");
  }
  ~Polling() override { anaf::set_endpoints({}); }

  CredentialStore& store() { return backend.app().credentials(); }
  void seed_token(const char* company, const std::string& access, const std::string& refresh,
                  std::int64_t expires, bool known_refresh = true) {
    ASSERT_TRUE(anaf::save_company_token(store(), company, {access, refresh, expires}).ok());
    fake.add_access_token(access);
    if (known_refresh) fake.add_refresh_token(refresh);
  }

  // An invoice as the submission leaves it, with its archived XML in `archive`.
  std::string uploaded(const char* status, std::optional<std::string> upload_id,
                       std::int64_t submitted_at, const char* company = kA) {
    const char* contact = std::string(company) == kA ? kCustomerA : kCustomerB;
    const std::string invoice = create(input(util::Json::array({line("Servicii", 1, 100, 21)}),
                                             "2026-01-15", company, contact))["id"]
                                    .get<std::string>();
    const fs::path folder = archive.path() / invoice;
    fs::create_directories(folder);
    std::ofstream(folder / "invoice.xml") << "<Invoice/>";
    db.exec("UPDATE invoices SET status = '" + std::string(status) +
            "', anaf_upload_id = " + (upload_id ? "'" + *upload_id + "'" : std::string("NULL")) +
            ", anaf_submitted_at = " + std::to_string(submitted_at) + ", xml_path = '" +
            (folder / "invoice.xml").string() + "' WHERE id = '" + invoice + "'");
    return invoice;
  }
  std::string column(const std::string& invoice, const char* name) {
    return text(std::string("SELECT ") + name + " FROM invoices WHERE id = '" + invoice + "'");
  }
  static FakeReply status(const util::Json& body) { return {.status = 200, .body = body.dump()}; }

  std::shared_ptr<anaf::ManualClock> clock = std::make_shared<anaf::ManualClock>();
  std::shared_ptr<MemoryEventSink> events;
  std::shared_ptr<RecordingOsNotifier> notices;
  TempDir archive;
  AnafFake fake;
};

TEST_F(Polling, PassAppliesEachVerdictAndTellsTheUser) {
  seed_token(kA, "tok-a", "rt-a", clock->now_unix() + 3600);
  const std::string no_index = uploaded("SUBMITTED", std::nullopt, 0);
  const std::string validated = uploaded("SUBMITTED", "101", 1);
  const std::string rejected = uploaded("SUBMITTED", "102", 2);
  const std::string processing = uploaded("QUEUED", "103", 3);
  const std::string never_uploaded = uploaded("QUEUED", std::nullopt, 4);
  const std::string other_company = uploaded("SUBMITTED", "201", 5, kB);  // B has no token

  const std::string reason(120, 'x');
  fake.script("GET", kPollingStatus,
              {status({{"stare", "ok"}, {"index_incarcare", "9101"}}),
               status({{"stare", "nok"}, {"descriere", reason}, {"erori", "ignored"}}),
               status({{"stare", "in prelucrare"}})});
  const std::string zip("PK\x03\x04z", 5);
  fake.always("GET", kPollingDownload, {.body = zip, .content_type = "application/zip"});

  background::run_status_poll_pass(backend.app());

  // Asked in submission order, only what carries an upload id, only where a token is.
  const auto asked = fake.requests_to(kPollingStatus);
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_EQ(asked[0].param("id_incarcare"), "101");
  EXPECT_EQ(asked[1].param("id_incarcare"), "102");
  EXPECT_EQ(asked[2].param("id_incarcare"), "103");
  EXPECT_EQ(asked[0].authorization(), "Bearer tok-a");

  EXPECT_EQ(column(validated, "status"), "VALIDATED");
  EXPECT_EQ(column(validated, "anaf_index"), "9101");
  EXPECT_EQ(fake.requests_to(kPollingDownload).at(0).param("id"), "9101");
  EXPECT_EQ(
      polling_read(fs::path(column(validated, "xml_path")).parent_path() / "invoice_semnat.zip"),
      zip);
  const std::string described = anaf::describe_anaf_errors(reason);
  EXPECT_EQ(column(rejected, "status"), "REJECTED");
  EXPECT_EQ(column(rejected, "rejection_reason"), described);
  EXPECT_EQ(column(rejected, "rejection_code"), "<null>");
  EXPECT_EQ(column(processing, "status"), "QUEUED");
  EXPECT_EQ(column(no_index, "status"), "SUBMITTED");
  EXPECT_EQ(column(never_uploaded, "status"), "QUEUED");
  EXPECT_EQ(column(other_company, "status"), "SUBMITTED");

  const auto shown = notices->shown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].title, "✓ Factură validată");
  EXPECT_EQ(shown[0].body,
            "Factura " + column(validated, "full_number") + " a fost validată de ANAF.");
  EXPECT_EQ(shown[1].title, "✗ Factură respinsă");
  EXPECT_EQ(shown[1].body, "Factura " + column(rejected, "full_number") +
                               " a fost respinsă: " + util::truncate_code_points(described, 80));
  const auto sent = events->events();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(util::parse_json(sent[0].payload_json),
            (util::Json{{"invoiceId", validated}, {"newStatus", "VALIDATED"}}));
  EXPECT_EQ(util::parse_json(sent[1].payload_json),
            (util::Json{{"invoiceId", rejected}, {"newStatus", "REJECTED"}}));
  // The rejection stays in the notification list, once per upload.
  EXPECT_EQ(sent[2].name, "new_notification");
  EXPECT_EQ(count("SELECT COUNT(*) FROM notifications WHERE notification_type = "
                  "'invoice_rejected' AND title = 'Factură respinsă de ANAF' AND body = 'Factura " +
                  column(rejected, "full_number") + " a fost respinsă de ANAF: " + described + "'"),
            1);

  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_log WHERE action = 'background_task_run' AND "
                  "entity_type = 'background' AND entity_id = 'poll_status' AND "
                  "metadata = '{\"result\":\"ok\"}' AND company_id IS NULL"),
            1);

  // The manual synchronisation polls the same way without telling the desktop.
  fake.script("GET", kPollingStatus, {status({{"stare", "ok"}})});
  const Answer manual = call("manual_sync", util::Json::object());
  ASSERT_TRUE(manual.ok) << manual.json;
  EXPECT_EQ(manual.value()["statusPolls"], 1);
  EXPECT_EQ(column(processing, "status"), "VALIDATED");
  EXPECT_EQ(notices->shown().size(), 2u);
}

TEST_F(Polling, RefusedTokenIsRenewedOncePerPass) {
  seed_token(kA, "tok-a", "rt-a", clock->now_unix() + 3600);
  const std::string first = uploaded("SUBMITTED", "101", 1);
  const std::string second = uploaded("SUBMITTED", "102", 2);
  fake.script("GET", kPollingStatus, {{.status = 401}});

  background::run_status_poll_pass(backend.app());

  EXPECT_EQ(fake.grants("refresh_token"), 1);
  const auto asked = fake.requests_to(kPollingStatus);
  ASSERT_EQ(asked.size(), 3u);
  const std::string renewed = "Bearer " + fake.issued_access_tokens().back();
  EXPECT_EQ(asked[1].authorization(), renewed);
  EXPECT_EQ(asked[2].authorization(), renewed);
  EXPECT_EQ(column(first, "status"), "VALIDATED");
  EXPECT_EQ(column(second, "status"), "VALIDATED");
  EXPECT_EQ(anaf::load_company_token(store(), kA)->access_token,
            fake.issued_access_tokens().back());
}

TEST_F(Polling, OneCompanysFailureLeavesTheOthersPolled) {
  // A's token is expired and its refresh token unknown to the authority.
  seed_token(kA, "tok-a", "rt-a", clock->now_unix() - 10, false);
  seed_token(kB, "tok-b", "rt-b", clock->now_unix() + 3600);
  const std::string of_a = uploaded("SUBMITTED", "101", 1, kA);
  const std::string of_b = uploaded("SUBMITTED", "201", 2, kB);
  // A request error leaves the invoice for the next pass.
  const std::string unanswered = uploaded("SUBMITTED", "202", 3, kB);
  fake.script("GET", kPollingStatus, {status({{"stare", "ok"}}), {.drop = true}});

  background::run_status_poll_pass(backend.app());

  EXPECT_EQ(column(of_a, "status"), "SUBMITTED");
  EXPECT_EQ(column(of_b, "status"), "VALIDATED");
  EXPECT_EQ(column(unanswered, "status"), "SUBMITTED");
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_log WHERE action = 'background_task_run'"), 1);
  EXPECT_THROW(poll_submitted_for_company(backend.app(), backend.state(), kA, false), AppError);
}

TEST_F(Polling, DailyRenewalCoversTokensExpiringWithinADay) {
  struct Case {
    const char* name;
    std::int64_t expires_in;
    bool known_refresh;
    bool renewed;
    std::size_t notices;
  };
  const Case cases[] = {
      {"a day and a second left", 86'401, true, false, 0},
      {"exactly a day left", 86'400, true, true, 0},
      {"a minute left", 60, true, true, 0},
      {"already expired", -5, true, true, 0},
      {"refused by the authority", 30, false, false, 1},
  };
  int serial = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string access = "tok-" + std::to_string(++serial);
    const std::int64_t expires = clock->now_unix() + c.expires_in;
    seed_token(kA, access, "rt-" + std::to_string(serial), expires, c.known_refresh);
    const int grants_before = fake.grants("refresh_token");
    const std::size_t notices_before = notices->shown().size();
    const std::int64_t audit_before =
        count("SELECT COUNT(*) FROM audit_log WHERE action = 'token_refreshed'");

    background::run_token_renewal(backend.app());

    const auto stored = anaf::load_company_token(store(), kA);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->access_token != access, c.renewed);
    EXPECT_EQ(fake.grants("refresh_token") - grants_before, c.renewed || !c.known_refresh ? 1 : 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM audit_log WHERE action = 'token_refreshed' AND "
                    "entity_type = 'company' AND entity_id = 'co-a' AND "
                    "metadata = '{\"source\":\"background\"}'") -
                  audit_before,
              c.renewed ? 1 : 0);
    ASSERT_EQ(notices->shown().size() - notices_before, c.notices);
    if (c.notices > 0) {
      EXPECT_EQ(notices->shown().back().title.rfind("Re-autorizare necesară: ", 0), 0u);
      EXPECT_EQ(stored->expires_at, expires);  // the failed bundle is kept
    }
  }
  // B never had a token: never asked for.
  EXPECT_FALSE(anaf::load_company_token(store(), kB));
}

}  // namespace
}  // namespace tovanel::testing
