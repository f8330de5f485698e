// Sending an invoice to e-Factura against the loopback fake of the authority, and the
// invoice's state after every kind of answer.
// g++ 12 reports members left to their defaults in designated initializers.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <fmt/chrono.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include "anaf/clock.hpp"
#include "anaf/oauth.hpp"
#include "anaf/token_store.hpp"
#include "background/reconcile.hpp"
#include "commands/anaf/efactura.hpp"
#include "core/clock.hpp"
#include "core/kept_file.hpp"
#include "state/uploads.hpp"
#include "support/anaf_fake.hpp"
#include "support/invoice_backend.hpp"
#include "support/test_env.hpp"
#include "support/zip_fixture.hpp"

namespace tovanel::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kUpload = "/test/FCTEL/rest/upload";
constexpr const char* kSubmissionStatus = "/test/FCTEL/rest/stareMesaj";
constexpr const char* kSubmissionDownload = "/test/FCTEL/rest/descarcare";
constexpr const char* kAmbiguousError =
    "Nu s-a putut confirma dacă ANAF a primit factura (întrerupere de rețea în timpul "
    "răspunsului). Factura rămâne «În curs» — NU o retrimiteți înainte să verificați în SPV "
    "dacă a fost deja înregistrată; starea se va reconcilia la următoarea verificare.";
constexpr const char* kNotDraft =
    "Factura nu mai este în stadiu de ciornă (este posibil să fi fost deja trimisă).";
constexpr const char* kStillInDoubt =
    "O trimitere anterioară a acestei facturi poate să fi ajuns la ANAF, iar ANAF nu o arată "
    "încă în SPV. Factura nu a fost retrimisă și rămâne «În curs»; starea se va reconcilia "
    "automat (după 24 de ore fără urmă în SPV, factura va putea fi retrimisă).";

std::string submission_read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::string upload_refused(const std::string& message) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<header "
         "xmlns=\"mfp:anaf:dgti:spv:respUploadFisier:v1\" dateResponse=\"202210121019\" "
         "ExecutionStatus=\"1\">\r\n    <Errors errorMessage=\"" +
         message + "\"/>\r\n</header>";
}

class Submission : public InvoiceBackend {
 protected:
  Submission() {
    db.exec("UPDATE companies SET iban = 'RO49AAAA1B31007593840000' WHERE id = 'co-a'");
    db.exec(
        "UPDATE contacts SET address = 'Str. Lungă 3', city = 'Brașov', county = 'Brașov', "
        "country = 'RO', vat_payer = 1 WHERE id = 'ct-a'");
    events = std::make_shared<MemoryEventSink>();
    backend.app().set_events(events);
    notices = std::make_shared<RecordingOsNotifier>();
    backend.app().set_notifier(notices);
    fake.use(clock);
    fake.set_oauth_client("zelvoran-desktop", "s3cret");
    anaf::set_oauth_client_secret(store(), "s3cret");
    seed_token("tok-1", "rt-1", clock->now_unix() + 3600);
    id = create_simple()["id"].get<std::string>();
  }
  ~Submission() override { anaf::set_endpoints({}); }

  CredentialStore& store() { return backend.app().credentials(); }
  void seed_token(const std::string& access, const std::string& refresh, std::int64_t expires) {
    ASSERT_TRUE(anaf::save_company_token(store(), kA, {access, refresh, expires}).ok());
    fake.add_access_token(access);
    fake.add_refresh_token(refresh);
  }

  Answer submit(const std::string& invoice) {
    return call("anaf_submit_invoice",
                {{"companyId", kA}, {"invoiceId", invoice}, {"testMode", true}});
  }
  Answer submit() { return submit(id); }
  Answer check() {
    return call("anaf_check_invoice_status",
                {{"companyId", kA}, {"invoiceId", id}, {"testMode", true}});
  }

  std::string column(const char* name) {
    return text(std::string("SELECT ") + name + " FROM invoices WHERE id = '" + id + "'");
  }
  std::int64_t events_of(const char* type) {
    return count("SELECT COUNT(*) FROM invoice_events WHERE invoice_id = '" + id +
                 "' AND event_type = '" + type + "'");
  }

  std::shared_ptr<anaf::ManualClock> clock = std::make_shared<anaf::ManualClock>();
  std::shared_ptr<MemoryEventSink> events;
  std::shared_ptr<RecordingOsNotifier> notices;
  AnafFake fake;
  std::string id;
};

TEST_F(Submission, AcceptedUploadSettlesTheInvoice) {
  const Answer answer = submit();
  ASSERT_TRUE(answer.ok) << answer.json;
  const std::string index = answer.value().get<std::string>();
  EXPECT_FALSE(index.empty());

  EXPECT_EQ(column("status"), "SUBMITTED");
  EXPECT_EQ(column("anaf_upload_id"), index);
  EXPECT_EQ(events_of("SUBMITTED_TO_ANAF"), 1);
  EXPECT_EQ(text("SELECT message FROM invoice_events WHERE invoice_id = '" + id +
                 "' AND event_type = 'SUBMITTED_TO_ANAF'"),
            "Factură trimisă la ANAF. Upload ID: " + index);
  EXPECT_EQ(text("SELECT metadata FROM audit_log WHERE action = 'invoice_submitted_anaf' AND "
                 "entity_id = '" +
                 id + "'"),
            index);
  ASSERT_EQ(events->events().size(), 1u);
  EXPECT_EQ(events->events()[0].name, "invoice_status_changed");
  EXPECT_EQ(util::parse_json(events->events()[0].payload_json),
            (util::Json{{"invoiceId", id}, {"newStatus", "SUBMITTED"}}));
  const auto shown = notices->shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].title, "✓ Factură trimisă");
  EXPECT_EQ(shown[0].body,
            "Factura " + column("full_number") + " a fost trimisă la ANAF. ID: " + index);

  // What the authority received: the archived file, the CUI as digits, the bearer token.
  const auto seen = fake.requests_to(kUpload);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].param("standard"), "UBL");
  EXPECT_EQ(seen[0].param("cif"), kOwnCui);
  EXPECT_EQ(seen[0].authorization(), "Bearer tok-1");
  EXPECT_EQ(seen[0].file_name, "factura.xml");
  EXPECT_EQ(seen[0].file_content_type, "text/xml");
  const fs::path xml = resolve_kept_path(column("xml_path"));
  EXPECT_EQ(xml.filename(), "invoice.xml");
  EXPECT_NE(xml.string().find("/archive/sent/RO11223342/2026/"), std::string::npos) << xml;
  EXPECT_EQ(submission_read(xml), seen[0].file_content);

  // Submitted once: a second call is refused and sends nothing.
  EXPECT_EQ(submit().value(), validation(kNotDraft));
  EXPECT_EQ(fake.requests_to(kUpload).size(), 1u);
}

TEST_F(Submission, OutcomesOfAFailedUpload) {
  struct Case {
    const char* name;
    std::vector<FakeReply> replies;
    const char* status_after;
    const char* message_prefix;
    std::int64_t ambiguous_events;
  };
  const Case cases[] = {
      {"dropped after the request was read", {{.drop = true}}, "QUEUED", "", 1},
      {"200 with the authority's refusal",
       {{.status = 200,
         .body = upload_refused("Nu aveti drept in SPV pentru CIF=1234"),
         .content_type = "application/xml"}},
       "DRAFT",
       "ANAF a respins factura: Nu aveti drept in SPV pentru CIF=1234",
       0},
      {"200 that cannot be read",
       {{.status = 200, .body = "<html>proxy</html>", .content_type = "text/html"}},
       "QUEUED",
       "",
       1},
      {"400",
       {{.status = 400, .body = "{}"}},
       "DRAFT",
       "Eroare comunicare ANAF (400 Bad Request). Reîncercați sau contactați suportul.",
       0},
      {"503 four times",
       {{.status = 503}, {.status = 503}, {.status = 503}, {.status = 503}},
       "DRAFT",
       "Eroare server ANAF (503 Service Unavailable). Serviciul poate fi temporar indisponibil.",
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    id = create_simple()["id"].get<std::string>();
    fake.script("POST", kUpload, c.replies);
    const util::Json reply = submit().value();
    EXPECT_EQ(column("status"), c.status_after);
    EXPECT_EQ(column("anaf_upload_id"), "<null>");
    EXPECT_EQ(events_of("UPLOAD_AMBIGUOUS"), c.ambiguous_events);
    EXPECT_EQ(events_of("SUBMITTED_TO_ANAF"), 0);
    if (c.ambiguous_events > 0) {
      EXPECT_EQ(reply, validation(kAmbiguousError));
      // Left for the reconciliation: never sent a second time.
      const auto sent = fake.requests_to(kUpload).size();
      EXPECT_EQ(submit().value(), validation(kStillInDoubt));
      EXPECT_EQ(fake.requests_to(kUpload).size(), sent);
    } else {
      EXPECT_EQ(reply["kind"], "Other");
      EXPECT_EQ(reply["message"], c.message_prefix);
    }
    fake.clear_scripts();
  }
  // The waits of the four 503 answers ran on the virtual clock.
  const auto sleeps = clock->sleeps();
  ASSERT_GE(sleeps.size(), 3u);
  EXPECT_EQ(std::vector(sleeps.end() - 3, sleeps.end()),
            (std::vector<std::chrono::milliseconds>{
                std::chrono::seconds(2), std::chrono::seconds(8), std::chrono::seconds(30)}));
}

TEST_F(Submission, AnUploadCutOffByAKillIsNeverFiledTwice) {
  install_upload_recheck(background::settle_uncertain_upload);
  // The upload runs in a child process, killed once its request is at the authority.
  fake.script("POST", kUpload, {{.delay = std::chrono::milliseconds(1500)}});
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Straight to the submission: the invoker's worker threads do not survive the fork.
    try {
      submit_invoice_to_anaf(backend.app(), backend.state(), kA, id, true);
    } catch (...) {
    }
    _exit(0);
  }
  for (int i = 0; i < 1000 && fake.requests_to(kUpload).empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  kill(child, SIGKILL);
  int wstatus = 0;
  waitpid(child, &wstatus, 0);
  ASSERT_TRUE(WIFSIGNALED(wstatus));
  ASSERT_EQ(fake.requests_to(kUpload).size(), 1u);
  EXPECT_EQ(column("status"), "QUEUED");
  EXPECT_EQ(events_of("UPLOAD_AMBIGUOUS"), 1);

  // The next run, past the quiet time: the authority lists nothing yet.
  backend.app().set_time(std::make_shared<VirtualTimekeeper>(std::chrono::system_clock::now() +
                                                             std::chrono::minutes(15)));
  background::recover_ambiguous_uploads(backend.app(), false);
  EXPECT_EQ(column("status"), "QUEUED");
  EXPECT_EQ(events_of("UPLOAD_AMBIGUOUS"), 1);
  EXPECT_EQ(text("SELECT title FROM notifications"), "Trimitere la ANAF neconfirmată");

  // A resend asks the list again and sends nothing while there is no trace.
  EXPECT_EQ(submit().value(), validation(kStillInDoubt));
  EXPECT_EQ(fake.requests_to(kUpload).size(), 1u);
  EXPECT_EQ(count("SELECT COUNT(*) FROM notifications"), 1);

  // Once the list shows the upload, a resend takes its index instead of uploading.
  const std::string xml = fake.requests_to(kUpload)[0].file_content;
  fake.add_message(
      {.id = "3100",
       .tip = "FACTURA TRIMISA",
       .data_creare = fmt::format(
           "{:%Y%m%d%H%M}", std::chrono::sys_seconds(std::chrono::seconds(clock->now_unix()))),
       .cif = kOwnCui,
       .id_solicitare = "5777",
       .zip = message_zip(xml)});
  const Answer adopted = submit();
  ASSERT_TRUE(adopted.ok) << adopted.json;
  EXPECT_EQ(adopted.value(), "5777");
  EXPECT_EQ(column("status"), "SUBMITTED");
  EXPECT_EQ(column("anaf_upload_id"), "5777");
  EXPECT_EQ(events_of("UPLOAD_AMBIGUOUS"), 0);
  EXPECT_EQ(events_of("UPLOAD_RECONCILED"), 1);
  EXPECT_EQ(fake.requests_to(kUpload).size(), 1u);
  EXPECT_EQ(submit().value(), validation(kNotDraft));
  EXPECT_EQ(fake.requests_to(kUpload).size(), 1u);
  install_upload_recheck({});
}

// The recovery asks the authority before it puts a stuck invoice back to DRAFT: a change
// answered while it asked (the invoice queued again by hand) is not undone.
TEST_F(Submission, RecoveryKeepsAChangeAnsweredWhileItAskedTheAuthority) {
  auto queue = [&] {
    return call("set_invoice_status", {{"id", id}, {"companyId", kA}, {"status", "QUEUED"}});
  };
  ASSERT_TRUE(queue().ok);
  db.exec("UPDATE invoices SET updated_at = unixepoch() - 3600 WHERE id = '" + id + "'");
  const FakeReply slow{
      .body = R"({"eroare":"Nu exista mesaje in intervalul selectat","titlu":"Lista Mesaje"})",
      .delay = std::chrono::milliseconds(1000)};
  std::vector<std::string> lists;
  for (const char* env : {"/test", "/prod"})
    for (const char* route : {"listaMesajePaginatieFactura", "listaMesajeFactura"})
      lists.push_back(std::string(env) + "/FCTEL/rest/" + route);
  for (const auto& path : lists) fake.always("GET", path, slow);
  std::thread recovery([&] { background::recover_ambiguous_uploads(backend.app(), false); });
  auto asked = [&] {
    for (const auto& path : lists)
      if (!fake.requests_to(path).empty()) return true;
    return false;
  };
  for (int i = 0; i < 1000 && !asked(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(asked());
  const Answer again = queue();
  recovery.join();
  ASSERT_TRUE(again.ok) << again.json;
  EXPECT_EQ(column("status"), "QUEUED");
  EXPECT_EQ(events_of("RECOVERED_FROM_QUEUED"), 0);
}

TEST_F(Submission, NothingReachesTheAuthority) {
  // Nothing listens on the port.
  anaf::set_endpoints({"https://127.0.0.1:" + std::to_string(testing::unused_loopback_port()),
                       fake.base_url(), fake.ca_file(), clock});
  util::Json reply = submit().value();
  EXPECT_EQ(reply["kind"], "Other");
  EXPECT_TRUE(reply["message"].get<std::string>().starts_with(
      "Conectare la ANAF eșuată (factura NU a fost trimisă): "))
      << reply;
  EXPECT_EQ(column("status"), "DRAFT");

  // A server of another authority: refused at the handshake whatever the pin mode.
  AnafFake foreign;
  anaf::set_endpoints({foreign.base_url(), fake.base_url(), fake.ca_file(), clock});
  for (const char* mode : {"off", "report", "enforce"}) {
    SCOPED_TRACE(mode);
    ScopedEnv pin_mode("ANAF_PIN_MODE", mode);
    ScopedEnv pins("ANAF_CERT_PINS", foreign.leaf_pin() + "," + foreign.root_pin());
    reply = submit().value();
    EXPECT_TRUE(reply["message"].get<std::string>().starts_with(
        "Conectare la ANAF eșuată (factura NU a fost trimisă): "))
        << reply;
    EXPECT_EQ(column("status"), "DRAFT");
  }
  EXPECT_TRUE(foreign.requests().empty());
}

TEST_F(Submission, RefusedTokenIsRenewedOnceAndTheUploadRepeatedOnce) {
  // Valid at the first look, expiring by the time the refusal comes (the 429 waits 1 s).
  seed_token("tok-2", "rt-2", clock->now_unix() + 61);
  fake.script("POST", kUpload,
              {{.status = 429, .headers = {{"Retry-After", "1"}}}, {.status = 401}});
  const Answer answer = submit();
  ASSERT_TRUE(answer.ok) << answer.json;
  EXPECT_EQ(fake.grants("refresh_token"), 1);
  const auto seen = fake.requests_to(kUpload);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[1].authorization(), "Bearer tok-2");
  EXPECT_EQ(seen[2].authorization(), "Bearer " + fake.issued_access_tokens().back());
  EXPECT_EQ(column("status"), "SUBMITTED");
  EXPECT_EQ(anaf::load_company_token(store(), kA)->access_token,
            fake.issued_access_tokens().back());
}

TEST_F(Submission, SecondRefusalEndsInDraftWithoutASecondRefresh) {
  // The stored token is far from its expiry: sent once more unchanged, no refresh grant.
  fake.script("POST", kUpload, {{.status = 401}, {.status = 401}});
  const util::Json reply = submit().value();
  EXPECT_EQ(reply, error("Other", "ANAF_UNAUTHORIZED"));
  EXPECT_EQ(fake.grants("refresh_token"), 0);
  EXPECT_EQ(fake.requests_to(kUpload).size(), 2u);
  EXPECT_EQ(column("status"), "DRAFT");
}

TEST_F(Submission, TheRefreshLockIsFreeWhileTheRepeatedUploadRuns) {
  fake.script("POST", kUpload,
              {{.status = 401}, {.status = 200, .delay = std::chrono::milliseconds(1500)}});
  std::thread sender([&] { submit(); });
  // Wait until the repeated upload is at the authority, then take the lock.
  for (int i = 0; i < 400 && fake.requests_to(kUpload).size() < 2; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  bool taken = backend.state().token_refresh_lock().try_lock();
  if (taken) backend.state().token_refresh_lock().unlock();
  sender.join();
  EXPECT_TRUE(taken);
  EXPECT_EQ(fake.requests_to(kUpload).size(), 2u);
}

TEST_F(Submission, RefusedBeforeTheUpload) {
  // Not a draft of this company.
  for (const char* status : {"QUEUED", "SUBMITTED", "VALIDATED"}) {
    SCOPED_TRACE(status);
    set_status(id, status);
    EXPECT_EQ(submit().value(), validation(kNotDraft));
    EXPECT_EQ(column("status"), status);
  }
  set_status(id, "DRAFT");
  EXPECT_EQ(call("anaf_submit_invoice", {{"companyId", kB}, {"invoiceId", id}, {"testMode", true}})
                .value(),
            validation(kNotDraft));
  // A draft that already carries an upload id may be filed at the authority.
  db.exec("UPDATE invoices SET anaf_upload_id = '77' WHERE id = '" + id + "'");
  EXPECT_EQ(submit().value(), validation(kNotDraft));
  db.exec("UPDATE invoices SET anaf_upload_id = NULL WHERE id = '" + id + "'");

  // National rules broken: back to DRAFT, no file, no upload.
  db.exec("UPDATE companies SET iban = NULL WHERE id = 'co-a'");
  const util::Json reply = submit().value();
  EXPECT_EQ(reply["kind"], "Validation");
  EXPECT_NE(reply["message"].get<std::string>().find("[BR-"), std::string::npos) << reply;
  EXPECT_EQ(column("status"), "DRAFT");
  EXPECT_EQ(column("xml_path"), "<null>");

  // No stored token: the guard's text, back to DRAFT.
  db.exec("UPDATE companies SET iban = 'RO49AAAA1B31007593840000' WHERE id = 'co-a'");
  anaf::delete_company_token(store(), kA);
  EXPECT_EQ(submit().value(), error("Other", "Autentificați-vă la ANAF mai întâi."));
  EXPECT_EQ(column("status"), "DRAFT");
  EXPECT_TRUE(fake.requests_to(kUpload).empty());

  // The command needs its test flag.
  EXPECT_FALSE(call("anaf_submit_invoice", {{"companyId", kA}, {"invoiceId", id}}).ok);
}

TEST_F(Submission, StatusCheckAppliesTheVerdict) {
  const std::string zip("PK\x03\x04signed", 10);
  fake.always("GET", kSubmissionDownload, {.body = zip, .content_type = "application/zip"});
  struct Case {
    const char* state;
    const char* status_after;
  };
  const Case cases[] = {
      {"ok", "VALIDATED"},
      {"nok", "REJECTED"},
      {"in prelucrare", "SUBMITTED"},
      {"XML cu erori nepreluat de sistem", "REJECTED"},
      {"OK", "SUBMITTED"},
  };
  std::string validated;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    id = create_simple()["id"].get<std::string>();
    const std::string index = submit().value().get<std::string>();
    fake.set_upload_state(index, c.state);
    const Answer answer = check();
    ASSERT_TRUE(answer.ok) << answer.json;
    EXPECT_EQ(answer.value(), c.state);
    EXPECT_EQ(column("status"), c.status_after);
    EXPECT_EQ(fake.requests_to(kSubmissionStatus).back().param("id_incarcare"), index);
    const fs::path signed_zip =
        resolve_kept_path(column("xml_path")).parent_path() / "invoice_semnat.zip";
    if (std::string(c.status_after) == "VALIDATED") {
      validated = id;
      EXPECT_EQ(column("anaf_index"), index + "9");
      EXPECT_EQ(fake.requests_to(kSubmissionDownload).back().param("id"), index + "9");
      EXPECT_EQ(submission_read(signed_zip), zip);
    } else {
      EXPECT_FALSE(fs::exists(signed_zip));
    }
  }
  EXPECT_EQ(fake.requests_to(kSubmissionDownload).size(), 1u);

  // A late answer for a settled invoice is reported and changes nothing.
  id = validated;
  fake.set_upload_state(column("anaf_upload_id"), "nok");
  EXPECT_EQ(check().value(), "nok");
  EXPECT_EQ(column("status"), "VALIDATED");

  // The archive cannot be fetched: the verdict stands, nothing half written.
  fake.always("GET", kSubmissionDownload, {.status = 404, .body = "{}"});
  id = create_simple()["id"].get<std::string>();
  submit();
  EXPECT_EQ(check().value(), "ok");
  EXPECT_EQ(column("status"), "VALIDATED");
  EXPECT_FALSE(fs::exists(fs::path(column("xml_path")).parent_path() / "invoice_semnat.zip"));
}

TEST_F(Submission, StatusCheckRefusals) {
  EXPECT_EQ(check().value(), validation("Factura nu are un upload ID ANAF."));
  EXPECT_EQ(
      call("anaf_check_invoice_status", {{"companyId", kB}, {"invoiceId", id}, {"testMode", true}})
          .value(),
      validation("Factura nu aparține companiei selectate."));
  EXPECT_EQ(call("anaf_check_invoice_status",
                 {{"companyId", kA}, {"invoiceId", "nope"}, {"testMode", true}})
                .value(),
            not_found());
  const std::string index = submit().value().get<std::string>();
  // A refused token is renewed once; a second refusal is the answer.
  fake.script("GET", kSubmissionStatus, {{.status = 401}, {.status = 401}});
  EXPECT_EQ(check().value(), error("Other", "ANAF_UNAUTHORIZED"));
  EXPECT_EQ(fake.grants("refresh_token"), 1);
  EXPECT_EQ(column("status"), "SUBMITTED");
  fake.script("GET", kSubmissionStatus, {{.status = 200, .body = "{\"descriere\":\"x\"}"}});
  const util::Json reply = check().value();
  EXPECT_TRUE(reply["message"].get<std::string>().starts_with("JSON status invalid: ")) << reply;
  (void)index;
}

}  // namespace
}  // namespace tovanel::testing
