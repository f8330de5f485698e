// The daily SPV synchronisation pass and the settling of uncertain uploads, on a migrated
// database, the latter against the loopback fake.

// g++ 12 reports members left to their defaults in designated initializers.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <chrono>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "anaf/token_store.hpp"
#include "background/reconcile.hpp"
#include "background/spv_sync.hpp"
#include "core/clock.hpp"
#include "db/settings.hpp"
#include "error/app_error.hpp"
#include "state/uploads.hpp"
#include "support/anaf_fake.hpp"
#include "support/invoice_backend.hpp"
#include "support/zip_fixture.hpp"

namespace tovanel::background {
namespace {

using namespace std::chrono;
using testing::AnafFake;
using testing::FakeReply;

constexpr std::int64_t kNow = 1'800'000'000;  // 2027-01-15 08:00 UTC
constexpr std::int64_t kDay = 86'400;

class Background : public testing::InvoiceBackend {
 protected:
  Background() {
    backend.app().set_time(time);
    backend.app().set_notifier(notifier);
  }
  std::int64_t scalar(const std::string& sql) { return db.scalar(sql); }

  std::shared_ptr<VirtualTimekeeper> time =
      std::make_shared<VirtualTimekeeper>(system_clock::time_point(seconds(kNow)));
  std::shared_ptr<RecordingOsNotifier> notifier = std::make_shared<RecordingOsNotifier>();
};

// ---- the daily pass ---------------------------------------------------------------------

class DailySync : public Background {
 protected:
  DailySync() {
    auto& s = backend.app().sync_services();
    s.has_company_token = [](const AppState&, const std::string&) { return true; };
    s.sync_spv_for_company = [this](const AppState&, const std::string& id, bool) -> std::uint32_t {
      if (failing) throw AppError::other("ANAF indisponibil");
      return id == kA ? 4 : 0;
    };
  }
  void last_sync(const std::string& value) { db::upsert_setting(*db.pool, "last_sync_at", value); }
  std::int64_t stale_notices() {
    return scalar("SELECT COUNT(*) FROM notifications WHERE notification_type = 'spv_sync_stale'");
  }
  bool failing = false;
};

TEST_F(DailySync, FailedPassesNeitherMoveTheLastSyncNorSilenceTheStalenessNotice) {
  failing = true;
  last_sync(std::to_string(kNow - 46 * kDay));
  run_spv_sync(backend.app());
  EXPECT_EQ(db::get_setting_value(*db.pool, "last_sync_at"), std::to_string(kNow - 46 * kDay));
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM audit_log WHERE entity_id = 'sync_spv_messages'"), 0);
  ASSERT_EQ(stale_notices(), 1);
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM notifications WHERE body LIKE "
                      "'Ultima sincronizare SPV reușită a fost acum 46 zile.%'"),
            1);

  // Every later failed day still finds it stale; one unread notice is enough.
  time->advance(hours(24));
  run_spv_sync(backend.app());
  EXPECT_EQ(stale_notices(), 1);
  db.exec("UPDATE notifications SET is_read = 1");
  time->advance(hours(24));
  run_spv_sync(backend.app());
  EXPECT_EQ(stale_notices(), 2);

  // A successful pass records itself and tells of the new invoices.
  failing = false;
  db.exec("UPDATE notifications SET is_read = 1");
  run_spv_sync(backend.app());
  EXPECT_EQ(stale_notices(), 3);  // judged on the previous success, before it is rewritten
  EXPECT_EQ(db::get_setting_value(*db.pool, "last_sync_at"), std::to_string(kNow + 2 * kDay));
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM audit_log WHERE entity_id = 'sync_spv_messages' AND "
                   "metadata = '{\"result\":\"ok\"}'"),
            1);
  ASSERT_EQ(notifier->shown().size(), 1u);
  EXPECT_EQ(notifier->shown()[0].body, "4 facturi noi descărcate din SPV.");
  auto& events = dynamic_cast<MemoryEventSink&>(backend.app().events());
  ASSERT_FALSE(events.events().empty());
  EXPECT_EQ(events.events().back().name, "spv://new-messages");
  EXPECT_EQ(events.events().back().payload_json, "4");
  run_spv_sync(backend.app());
  EXPECT_EQ(stale_notices(), 3);
}

// After a successful pass the tray tells how many uploads of every company, the inactive
// ones too, still wait for a verdict; a failed pass and a program without the tray icon
// leave it alone.
TEST_F(DailySync, TheTrayCountsTheInvoicesWaitingForTheirVerdict) {
  const auto submitted = [this](const char* company, const char* contact) {
    const std::string id = create(input(util::Json::array({line("Servicii", 1, 100, 21)}),
                                        "2026-01-15", company, contact))["id"];
    set_status(id, "SUBMITTED");
  };
  submitted(kA, kCustomerA);
  submitted(kA, kCustomerA);
  submitted(kB, kCustomerB);
  create_simple();  // a draft waits for nothing
  db.exec("UPDATE companies SET is_active = 0 WHERE id = 'co-b'");

  auto tray = std::make_shared<RecordingTrayIcons>(std::vector<std::string>{"main"});
  backend.app().set_tray(tray);
  failing = true;
  run_spv_sync(backend.app());
  EXPECT_TRUE(tray->tooltips().empty());

  failing = false;
  run_spv_sync(backend.app());
  ASSERT_EQ(tray->tooltips().size(), 1u);
  EXPECT_EQ(tray->tooltips()[0].id, "main");
  EXPECT_EQ(tray->tooltips()[0].text, "Tovanel — 3 în așteptare");

  // A tooltip the tray refuses does not undo the run.
  tray->fail_with("tray gone");
  run_spv_sync(backend.app());
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM audit_log WHERE entity_id = 'sync_spv_messages'"), 2);

  auto other = std::make_shared<RecordingTrayIcons>(std::vector<std::string>{"secondary"});
  backend.app().set_tray(other);
  run_spv_sync(backend.app());
  EXPECT_TRUE(other->tooltips().empty());
}

TEST_F(DailySync, StalenessStartsAtFortyFiveDaysAndIgnoresUnreadableTimes) {
  const std::pair<std::string, int> cases[] = {
      {std::to_string(kNow - 45 * kDay), 1},
      {std::to_string(kNow - 45 * kDay + 1), 0},
      {"abc", 0},
      {"", 0},
      {"+", 0},
      {std::to_string(kNow + kDay), 0},
  };
  for (const auto& [value, expected] : cases) {
    SCOPED_TRACE(value);
    db.exec("DELETE FROM notifications");
    last_sync(value);
    check_spv_staleness(*db.pool, kNow);
    EXPECT_EQ(stale_notices(), expected);
  }
}

// ---- settling uncertain uploads -----------------------------------------------------------

struct Msg {
  std::string id;
  std::optional<std::string> index;  // id_solicitare
  std::string xml;                   // the archive's XML
};

std::string invoice_xml(const std::string& number) {
  return "<?xml version=\"1.0\"?><Invoice "
         "xmlns=\"urn:oasis:names:specification:ubl:schema:xsd:Invoice-2\" "
         "xmlns:cbc=\"urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2\" "
         "xmlns:cac=\"urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2\">"
         "<cbc:UBLVersionID>2.1</cbc:UBLVersionID><cac:AccountingSupplierParty><cac:Party>"
         "<cbc:ID>other</cbc:ID></cac:Party></cac:AccountingSupplierParty><cbc:ID>" +
         number + "</cbc:ID></Invoice>";
}

const std::string kErrorXml =
    "<header xmlns=\"mfp:anaf:dgti:efactura:mesajEroriFactuta:v1\" Index_incarcare=\"7001\">"
    "<Error errorMessage=\"E: schema\"/></header>";

class Reconcile : public Background {
 protected:
  Reconcile() {
    fake.use(clock);
    db::upsert_setting(*db.pool, "use_anaf_test_env", "1");
    invoice = create_simple()["id"];
    number = text("SELECT full_number FROM invoices WHERE id = '" + invoice + "'");
    save_token();
  }
  ~Reconcile() override { anaf::set_endpoints({}); }

  void save_token() {
    EXPECT_TRUE(
        anaf::save_company_token(backend.app().credentials(), kA, {"tok", "rt-0", kNow + 3600}));
  }
  // QUEUED without an index for two hours, with a marker `marker_age` seconds old.
  void queue(std::optional<std::int64_t> marker_age) {
    db.exec("UPDATE invoices SET status = 'QUEUED', anaf_upload_id = NULL, updated_at = " +
            std::to_string(kNow - 7200) + " WHERE id = '" + invoice + "'");
    if (marker_age)
      db.exec(
          "INSERT INTO invoice_events (id, invoice_id, event_type, message, created_at) "
          "VALUES ('ev-m', '" +
          invoice + "', 'UPLOAD_AMBIGUOUS', 'm', " + std::to_string(kNow - *marker_age) + ")");
  }
  std::string listing(const std::vector<Msg>& messages, const std::string& tip) {
    std::string out = R"({"mesaje":[)";
    for (std::size_t i = 0; i < messages.size(); ++i) {
      const auto& m = messages[i];
      out += (i ? "," : "");
      out += R"({"data_creare":"2027011507)" + std::to_string(10 + i % 50) + R"(","cif":")" +
             kOwnCui + R"(","tip":")" + tip + R"(","id":")" + m.id + "\"";
      if (m.index) out += R"(,"id_solicitare":")" + *m.index + "\"";
      out += "}";
      fake.always("GET", "/test/FCTEL/rest/descarcare?id=" + m.id,
                  {.body = testing::message_zip(m.xml), .content_type = "application/zip"});
    }
    return out + "]}";
  }
  void serve(const std::vector<Msg>& sent, const std::vector<Msg>& errors, bool errors_fail) {
    fake.script("GET", kList, {{.body = listing(sent, "T")}, {.body = "{}"}});
    if (errors_fail) {
      fake.script("GET", kList, {{.status = 404}});
    } else {
      fake.script("GET", kList, {{.body = listing(errors, "E")}, {.body = "{}"}});
    }
  }
  std::string status() { return text("SELECT status FROM invoices WHERE id = '" + invoice + "'"); }
  // The newest event the settling wrote ("" for none).
  std::string newest_event() {
    return text("SELECT COALESCE((SELECT event_type FROM invoice_events WHERE invoice_id = '" +
                invoice +
                "' AND id <> 'ev-m' AND event_type <> 'CREATED' ORDER BY created_at DESC, id DESC "
                "LIMIT 1), '')");
  }
  std::string notice() { return text("SELECT COALESCE(MAX(title), '') FROM notifications"); }

  static constexpr const char* kList = "/test/FCTEL/rest/listaMesajePaginatieFactura";
  std::shared_ptr<anaf::ManualClock> clock = std::make_shared<anaf::ManualClock>(kNow);
  AnafFake fake;
  std::string invoice, number;
};

TEST_F(Reconcile, DecisionTable) {
  struct Case {
    const char* name;
    std::vector<Msg> sent, errors;
    bool errors_fail;
    std::optional<std::int64_t> marker_age;
    const char* status;
    const char* upload_id;  // "" for none
    const char* event;      // "" for none
    const char* notice;     // "" for none
  };
  const std::string own = "__own__";
  const std::vector<Case> cases = {
      {"found with index",
       {{"t1", "5001", own}},
       {},
       false,
       600,
       "SUBMITTED",
       "5001",
       "UPLOAD_RECONCILED",
       "Stare factură recuperată automat"},
      {"found without index",
       {{"t1", std::nullopt, own}},
       {},
       false,
       2 * kDay,
       "QUEUED",
       "",
       "",
       ""},
      {"a later candidate with the index wins",
       {{"t1", std::nullopt, own}, {"t2", "5002", own}},
       {},
       false,
       600,
       "SUBMITTED",
       "5002",
       "UPLOAD_RECONCILED",
       "Stare factură recuperată automat"},
      {"complete search, no trace, marker recent",
       {{"t1", "5001", "ALTA-1"}},
       {},
       false,
       600,
       "QUEUED",
       "",
       "",
       "Trimitere la ANAF neconfirmată"},
      {"complete search, no trace, marker 86399 s old",
       {{"t1", "5001", "ALTA-1"}},
       {},
       false,
       kDay - 1,
       "QUEUED",
       "",
       "",
       "Trimitere la ANAF neconfirmată"},
      {"complete search, no trace, marker 86400 s old",
       {{"t1", "5001", "ALTA-1"}},
       {},
       false,
       kDay,
       "DRAFT",
       "",
       "RECOVERED_FROM_AMBIGUOUS",
       "Factură resetată — retransmitere sigură"},
      {"error messages carry no invoice",
       {},
       {{"e1", "7001", kErrorXml}},
       false,
       kDay,
       "DRAFT",
       "",
       "RECOVERED_FROM_AMBIGUOUS",
       "Factură resetată — retransmitere sigură"},
      {"incomplete, marker 86399 s old",
       {{"t1", "5001", "ALTA-1"}},
       {},
       true,
       kDay - 1,
       "QUEUED",
       "",
       "",
       "Trimitere la ANAF neconfirmată"},
      {"incomplete, marker 86400 s old",
       {{"t1", "5001", "ALTA-1"}},
       {},
       true,
       kDay,
       "DRAFT",
       "",
       "RECOVERED_FROM_AMBIGUOUS",
       "Verificați SPV înainte de a retrimite"},
      {"an unreadable sent archive is incomplete",
       {{"t1", "5001", "<Invoice><x/></Invoice>"}},
       {},
       false,
       kDay - 1,
       "QUEUED",
       "",
       "",
       "Trimitere la ANAF neconfirmată"},
      {"no marker, no trace",
       {},
       {},
       false,
       std::nullopt,
       "DRAFT",
       "",
       "RECOVERED_FROM_QUEUED",
       ""},
      {"no marker, yet found",
       {{"t1", "5003", own}},
       {},
       false,
       std::nullopt,
       "SUBMITTED",
       "5003",
       "UPLOAD_RECONCILED",
       "Stare factură recuperată automat"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    db.exec("DELETE FROM invoice_events");
    db.exec("DELETE FROM notifications");
    db.exec("UPDATE invoices SET anaf_upload_id = NULL");
    fake.clear_scripts();
    auto with_number = [&](std::vector<Msg> list) {
      for (auto& m : list)
        m.xml = m.xml == own               ? invoice_xml(number)
                : m.xml.rfind("<", 0) == 0 ? m.xml
                                           : invoice_xml(m.xml);
      return list;
    };
    queue(c.marker_age);
    serve(with_number(c.sent), with_number(c.errors), c.errors_fail);
    recover_ambiguous_uploads(backend.app(), false);
    EXPECT_EQ(status(), c.status);
    if (std::string(c.status) == "QUEUED") {
      // A second pass tells nothing new.
      fake.clear_scripts();
      serve(with_number(c.sent), with_number(c.errors), c.errors_fail);
      recover_ambiguous_uploads(backend.app(), false);
      EXPECT_EQ(scalar("SELECT COUNT(*) FROM notifications"), *c.notice ? 1 : 0);
    }
    EXPECT_EQ(
        text("SELECT COALESCE(anaf_upload_id, '') FROM invoices WHERE id = '" + invoice + "'"),
        c.upload_id);
    EXPECT_EQ(newest_event(), c.event);
    EXPECT_EQ(notice(), c.notice);
    if (std::string(c.status) != "QUEUED" && c.marker_age) {
      EXPECT_EQ(scalar("SELECT COUNT(*) FROM invoice_events WHERE event_type = 'UPLOAD_AMBIGUOUS'"),
                0);
    }
  }
}

TEST_F(Reconcile, InvoicesBeingUploadedOrWithoutTokenOrRecentAreLeftAlone) {
  queue(2 * kDay);
  {
    auto hold = UploadHold::take(invoice);
    ASSERT_TRUE(hold);
    recover_ambiguous_uploads(backend.app(), false);
    EXPECT_EQ(status(), "QUEUED");
    EXPECT_TRUE(fake.requests().empty());
  }
  anaf::delete_company_token(backend.app().credentials(), kA);
  recover_ambiguous_uploads(backend.app(), false);
  EXPECT_EQ(status(), "QUEUED");
  EXPECT_TRUE(fake.requests().empty());

  save_token();
  db.exec("UPDATE invoices SET updated_at = " + std::to_string(kNow - 600) + " WHERE id = '" +
          invoice + "'");
  recover_ambiguous_uploads(backend.app(), false);
  EXPECT_EQ(status(), "QUEUED");
  EXPECT_TRUE(fake.requests().empty());

  // An upload index that arrives while the search runs keeps the invoice from the reset.
  db.exec("UPDATE invoices SET updated_at = " + std::to_string(kNow - 7200) + " WHERE id = '" +
          invoice + "'");
  // The second listing answers late, after the index has landed.
  fake.script("GET", kList, {{.body = "{}"}, {.body = "{}", .delay = milliseconds(200)}});
  std::thread upload([&] {
    std::this_thread::sleep_for(milliseconds(100));
    db.exec("UPDATE invoices SET anaf_upload_id = '9001' WHERE id = '" + invoice + "'");
  });
  recover_ambiguous_uploads(backend.app(), false);
  upload.join();
  EXPECT_EQ(status(), "QUEUED");
  EXPECT_EQ(newest_event(), "");
}

TEST_F(Reconcile, SixtyCandidatesAreReadAndMoreMakeTheSearchIncomplete) {
  for (const std::size_t n : {std::size_t{61}, std::size_t{60}}) {
    SCOPED_TRACE(n);
    fake.clear_scripts();
    db.exec("DELETE FROM invoice_events");
    db.exec("DELETE FROM notifications");
    queue(kDay);
    std::vector<Msg> sent;
    for (std::size_t i = 0; i < n; ++i)
      sent.push_back({"c" + std::to_string(i), "1", invoice_xml("ALTA-" + std::to_string(i))});
    serve(sent, {}, false);
    recover_ambiguous_uploads(backend.app(), false);
    EXPECT_EQ(status(), "DRAFT");
    EXPECT_EQ(notice(), n == 61 ? "Verificați SPV înainte de a retrimite"
                                : "Factură resetată — retransmitere sigură");
  }
}

TEST(SpvLookupParts, TimestampsFiscalCodesAndDocumentNumbers) {
  EXPECT_EQ(parse_spv_timestamp("202701150800"), kNow);
  EXPECT_EQ(parse_spv_timestamp("2027-01-15 08:00:59"), kNow);
  EXPECT_EQ(parse_spv_timestamp("20270115080059"), kNow);
  EXPECT_EQ(parse_spv_timestamp("20270115"), kNow - 8 * 3600);
  for (const char* none : {"", "abc", "202701150", "2027011508", "20270115080", "202713150800",
                           "202701150861", "20270230"})
    EXPECT_FALSE(parse_spv_timestamp(none)) << none;
  EXPECT_EQ(extract_cif_digits("RO 123-45"), extract_cif_digits("12345"));
  EXPECT_NE(extract_cif_digits("RO12345"), extract_cif_digits("123456"));

  EXPECT_EQ(document_number("\xEF\xBB\xBF" + invoice_xml(" FA 12 ")), "FA 12");
  EXPECT_EQ(document_number("<CreditNote><ID><![CDATA[CN-1]]></ID></CreditNote>"), "CN-1");
  EXPECT_FALSE(document_number("<Invoice><a><ID>deep</ID></a></Invoice>"));
  EXPECT_FALSE(document_number("<Invoice><a></b><ID>x</ID></Invoice>"));
  EXPECT_FALSE(document_number(kErrorXml));
}

}  // namespace
}  // namespace tovanel::background
