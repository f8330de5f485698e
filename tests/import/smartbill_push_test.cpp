#include "commands/import/integrations/smartbill_push.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "core/log.hpp"
#include "core/platform.hpp"
#include "support/backend.hpp"
#include "support/https_fake.hpp"
#include "util/hash.hpp"

namespace tovanel {
namespace {

using util::Json;

constexpr const char* kToken = "tok-SECRET-7781";

class SmartbillPush : public ::testing::Test {
 protected:
  SmartbillPush() {
    set_smartbill_settings({fake.base_url(), fake.ca_file(), std::chrono::milliseconds(2000)});
    log::install(log::Filter::parse(std::string_view("trace")), {sink});
    db.exec(
        "INSERT INTO companies (id, cui, legal_name, address, city, county) VALUES "
        "('co-a', 'RO12345674', 'Alfa SRL', 'Str. 1', 'Cluj', 'CJ'), "
        "('co-b', '87654329', 'Beta SRL', 'Str. 2', 'Iasi', 'IS');"
        "INSERT INTO contacts (id, company_id, contact_type, cui, legal_name, vat_payer, "
        "address, city, county, country, email, created_at, updated_at) VALUES "
        "('k1', 'co-a', 'CUSTOMER', NULL, 'Client SRL', 1, 'Str. 3', 'Cluj-Napoca', 'CJ', 'RO', "
        "NULL, 1, 1), ('k2', 'co-b', 'CUSTOMER', NULL, 'Altul', 0, NULL, NULL, NULL, 'RO', NULL, "
        "1, 1);");
    for (const char* id : {"i1", "i2", "i3"}) {
      db.exec(std::string("INSERT INTO invoices (id, company_id, contact_id, series, number, "
                          "full_number, issue_date, due_date, currency, subtotal_amount, "
                          "vat_amount, total_amount, status, created_at, updated_at) VALUES ('") +
              id + "', 'co-a', 'k1', 'A', " + std::to_string(id[1] - '0') + ", 'A-000" + id[1] +
              "', '2026-01-15', '2026-02-14', 'RON', '100', '21', '121', 'VALIDATED', 1, 1)");
    }
    db.exec(
        "INSERT INTO invoices (id, company_id, contact_id, series, number, full_number, "
        "issue_date, due_date, currency, subtotal_amount, vat_amount, total_amount, status, "
        "created_at, updated_at) VALUES ('ib', 'co-b', 'k2', 'B', 1, 'B-0001', '2026-01-15', "
        "'2026-02-14', 'RON', '1', '0', '1', 'DRAFT', 1, 1);"
        "INSERT INTO invoice_line_items (id, invoice_id, position, name, description, quantity, "
        "unit, unit_price, vat_rate, vat_category, subtotal_amount, vat_amount, total_amount) "
        "VALUES ('l1', 'i1', 1, 'Consultanta', 'ore', '2', 'ora', '50.00', '21', 'S', '100', "
        "'21', '121')");
  }
  ~SmartbillPush() override {
    log::install(log::Filter::default_filter(), {});
    set_smartbill_settings({});
  }
  Answer push(const char* invoice, const char* company = "co-a") {
    return backend.call("smartbill_push_invoice", {{"companyId", company}, {"invoiceId", invoice}});
  }
  void configure() {
    ASSERT_TRUE(backend
                    .call("set_smartbill_credentials",
                          {{"companyId", "co-a"}, {"user", "  ana@alfa.ro "}, {"token", kToken}})
                    .ok);
  }
  testing::HttpsFake fake;
  std::shared_ptr<log::MemorySink> sink = std::make_shared<log::MemorySink>();
  testing::Backend backend;
  testing::MigratedDb& db = backend.db;
};

TEST_F(SmartbillPush, CredentialsKeepTheTokenInTheStoreOnly) {
  const auto creds = [&] {
    return backend.call("get_smartbill_credentials", {{"companyId", "co-a"}}).value();
  };
  EXPECT_EQ(creds(), Json({{"user", nullptr}, {"configured", false}}));
  ASSERT_TRUE(
      backend.call("set_smartbill_credentials", {{"companyId", "co-a"}, {"user", " ana "}}).ok);
  EXPECT_EQ(creds(), Json({{"user", "ana"}, {"configured", false}}));
  configure();
  // A blank token keeps the stored one.
  ASSERT_TRUE(backend
                  .call("set_smartbill_credentials",
                        {{"companyId", "co-a"}, {"user", "ana@alfa.ro"}, {"token", "   "}})
                  .ok);
  EXPECT_EQ(creds(), Json({{"user", "ana@alfa.ro"}, {"configured", true}}));
  auto& store = dynamic_cast<MemoryCredentialStore&>(backend.app().credentials());
  EXPECT_EQ(store.get("com.vardoni.zelvoran.smartbill", "co-a"), kToken);
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM settings WHERE value LIKE '%tok-SECRET%'"), 0);
  const Answer blank =
      backend.call("set_smartbill_credentials", {{"companyId", "  "}, {"user", "x"}});
  EXPECT_EQ(blank.value()["message"], "Date invalide: ID-ul companiei este obligatoriu.");
}

TEST_F(SmartbillPush, SendsTheDocumentOnceWithBasicAuth) {
  EXPECT_EQ(push("i1").value()["message"],
            "Date invalide: Credențialele SmartBill nu sunt configurate.");
  ASSERT_TRUE(
      backend.call("set_smartbill_credentials", {{"companyId", "co-a"}, {"user", "ana"}}).ok);
  EXPECT_EQ(push("i1").value()["message"],
            "Date invalide: SmartBill nu este configurat pentru această companie.");
  configure();
  EXPECT_EQ(push("ib").value()["kind"], "NotFound");  // another company's invoice
  EXPECT_TRUE(fake.requests().empty());

  fake.reply_json(R"({"number":"0042","series":"A","url":"https://sb.example/f/42"})");
  const Answer a = push("i1");
  ASSERT_TRUE(a.ok) << a.json;
  EXPECT_EQ(a.value(), "https://sb.example/f/42");
  const auto req = fake.last_request();
  EXPECT_EQ(req.method, "POST");
  EXPECT_EQ(req.path, "/SBORO/api/invoice");
  EXPECT_EQ(req.content_type, "application/json");
  EXPECT_EQ(req.authorization,
            "Basic " + util::base64_encode(std::string("ana@alfa.ro:") + kToken));
  EXPECT_EQ(
      req.body,
      R"({"aviz":false,"client":{"address":"Str. 3","city":"Cluj-Napoca","country":"RO",)"
      R"("county":"CJ","email":"","isTaxPayer":true,"name":"Client SRL","saveToDb":true,)"
      R"("vatCode":""},"companyVatCode":"RO12345674","currency":"RON","deliveryDate":null,)"
      R"("dueDate":"2026-02-14","exchangeRate":1.0,"isDraft":false,"issueDate":"2026-01-15",)"
      R"("language":"RO","mentions":"","observations":"","precision":2,"products":[{"code":"",)"
      R"("currency":"RON","description":"ore","isService":true,"isTaxIncluded":false,)"
      R"("measuringUnitName":"ora","name":"Consultanta","price":"50.00","quantity":"2",)"
      R"("saveToDb":false,"taxName":"Normala","taxPercentage":"21"}],"seriesName":"A",)"
      R"("type":"Invoice","useStock":false})");

  // Again: refused before any request.
  EXPECT_EQ(push("i1").value()["message"],
            "Date invalide: Factura A-0001 a fost deja trimisă în SmartBill "
            "(https://sb.example/f/42).");
  EXPECT_EQ(fake.requests().size(), 1u);
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM invoice_events WHERE invoice_id = 'i1' AND "
                      "event_type = 'SMARTBILL_PUSHED'"),
            1);
}

TEST_F(SmartbillPush, AnswersAndFailures) {
  configure();
  struct Case {
    int status;
    std::string body;
    bool ok;
    std::string out;  // the answer, or the error message
  };
  const std::vector<Case> cases = {
      {400, "Serie inexistenta", false, "SmartBill API error: Serie inexistenta"},
      {200, "not json", false, ""},
      {200, R"({"number":42,"series":"A"})", true, R"({"number":42,"series":"A"})"},
      {201, R"({"number":"0043"})", true, "0043"},
  };
  // A failed push leaves no mark: the same invoice goes again until one succeeds.
  for (const auto& c : cases) {
    fake.reply({c.status, c.body});
    const Answer a = push("i2");
    ASSERT_EQ(a.ok, c.ok) << c.body << " " << a.json;
    if (c.ok) {
      EXPECT_EQ(a.value(), c.out);
      db.exec("DELETE FROM invoice_events");
    } else {
      EXPECT_EQ(a.value()["kind"], "Other");
      if (!c.out.empty()) {
        EXPECT_EQ(a.value()["message"], c.out);
      }
    }
  }
  fake.reply_json("{}");
  EXPECT_EQ(push("i2").value(), "{}");

  // A server that never answers: the time limit ends the push, which may be retried.
  set_smartbill_settings({fake.base_url(), fake.ca_file(), std::chrono::milliseconds(300)});
  fake.reply({200, "{}", "application/json", std::chrono::milliseconds(1500)});
  const Answer hung = push("i3");
  EXPECT_FALSE(hung.ok);
  EXPECT_EQ(hung.value()["kind"], "Other");
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM invoice_events WHERE invoice_id = 'i3'"), 0);

  for (const auto& r : sink->records()) {
    EXPECT_EQ(r.message.find(kToken), std::string::npos) << r.message;
    for (const auto& [k, v] : r.fields) EXPECT_EQ(v.find(kToken), std::string::npos) << k;
  }
  std::ifstream file(db.dir.path() / "data.db", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes.find(kToken), std::string::npos);
}

TEST_F(SmartbillPush, TwoPushesAtOnceReachTheServiceOnce) {
  configure();
  fake.reply({200, R"({"number":"0001"})", "application/json", std::chrono::milliseconds(400)});
  std::string outcome[2];
  const auto run = [&](int i) {
    try {
      outcome[i] = push_invoice_to_smartbill(*db.pool, backend.app().credentials(), "co-a", "i3");
    } catch (const AppError& e) {
      outcome[i] = "refused: " + e.text();
    }
  };
  std::thread t(run, 0);
  run(1);
  t.join();
  std::sort(std::begin(outcome), std::end(outcome));
  EXPECT_EQ(outcome[0], "0001");
  EXPECT_TRUE(outcome[1].starts_with("refused: Factura A-0003 ")) << outcome[1];
  EXPECT_EQ(fake.requests().size(), 1u);
}

TEST(SmartbillTaxName, FromTheRatesIntegerPart) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"21", "Normala"}, {"19.00", "Normala"}, {"9", "Redusa"},     {"5.00", "Redusa"},
      {"11", "Redusa"},  {"0", "Scutita"},     {"0.00", "Scutita"}, {"10", "Normala"},
      {"5.5", "Redusa"}, {"abc", "Scutita"},   {"-5", "Scutita"},   {"4294967296", "Scutita"},
  };
  for (const auto& [rate, name] : cases) EXPECT_EQ(smartbill_tax_name(rate), name) << rate;
}

}  // namespace
}  // namespace tovanel
