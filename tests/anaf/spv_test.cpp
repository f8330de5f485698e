// The SPV inbox and the synchronisation of received invoices, through the invoker on a
// migrated database, against the loopback fake.

// g++ 12 reports members left to their defaults in designated initializers.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include "commands/anaf/spv.hpp"

#include <future>

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/xpath.h>

#include "anaf/client.hpp"
#include "anaf/token_store.hpp"
#include "db/bank/bnr_rates.hpp"
#include "db/companies/companies.hpp"
#include "db/settings.hpp"
#include "support/anaf_fake.hpp"
#include "support/command_fixture.hpp"
#include "support/zip_fixture.hpp"
#include "util/decimal.hpp"
#include "util/text.hpp"

namespace tovanel {
namespace {

using testing::AnafFake;
using testing::FakeReply;

constexpr const char* kList = "/test/FCTEL/rest/listaMesajePaginatieFactura";
constexpr const char* kInbox = "/SPVWS2/rest/listaMesaje";

std::string message_json(const std::string& id, const std::string& tip = "FACTURA PRIMITA") {
  return R"({"data_creare":"202501151030","cif":"12345674","id_solicitare":"idx-)" + id +
         R"(","tip":")" + tip + R"(","id":")" + id + "\"}";
}

std::string page(const std::vector<std::string>& ids) {
  std::string out = R"({"mesaje":[)";
  for (std::size_t i = 0; i < ids.size(); ++i) out += (i ? "," : "") + message_json(ids[i]);
  return out + "]}";
}

class Spv : public testing::CommandFixture {
 protected:
  Spv() {
    backend.login("admin");
    fake.use(clock);
    fake.set_oauth_client("my-client", "my-secret");
    fake.add_access_token("tok");
    fake.add_refresh_token("rt-0");
    db::CompanyFields f;
    f.legal_name = "Exemplu SRL";
    db::insert_company(*db.pool, "c1", "RO12345674", f, 100);
    db::upsert_setting(*db.pool, "anaf_oauth_client_id", "my-client");
    db::upsert_setting(*db.pool, "archive_path_override", (db.dir.path() / "arch").string());
    call("anaf_set_oauth_client_secret", {{"secret", "my-secret"}});
    EXPECT_TRUE(anaf::save_company_token(backend.app().credentials(), "c1",
                                         {"tok", "rt-0", clock->now_unix() + 3600}));
    install_spv_services(backend.app());
  }
  ~Spv() override { anaf::set_endpoints({}); }

  void serve_download(const std::string& id, std::vector<FakeReply> replies = {}) {
    if (replies.empty()) replies = {{.body = zip, .content_type = "application/zip"}};
    fake.script("GET", "/test/FCTEL/rest/descarcare?id=" + id, std::move(replies));
  }
  std::uint32_t sync() { return sync_spv_for_company(backend.app(), state(), "c1", true).imported; }
  std::int64_t received() { return db.scalar("SELECT COUNT(*) FROM received_invoices"); }
  std::string text(const std::string& sql) {
    auto conn = db.pool->acquire();
    auto st = conn->prepare(sql);
    return st.step() && !st.is_null(0) ? st.text(0) : "<none>";
  }

  std::shared_ptr<anaf::ManualClock> clock = std::make_shared<anaf::ManualClock>();
  AnafFake fake;
  testing::ScopedEnv spv_url{"TOVANEL_ANAF_SPV_URL", fake.base_url()};
  const std::string zip = testing::message_zip(
      testing::addressed_to(testing::read_sample("ubl_b2g_example1.xml"), "RO12345674"));
};

TEST_F(Spv, InboxListsEveryMessageWithItsCategory) {
  fake.always(
      "GET", kInbox,
      {.body = R"({"mesaje":[)" + message_json("1", "Somatie") + "," +
               R"({"data_creare":"202501151030","cif":"12345674","tip":"Erori factura","id":"2"})" +
               "]}"});
  const util::Json items =
      call("anaf_list_spv_inbox", {{"companyId", "c1"}, {"days", 7}, {"testMode", true}});
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0]["category"], "somatie");
  EXPECT_EQ(items[0]["idSolicitare"], "idx-1");
  EXPECT_EQ(items[0]["dataCreare"], "202501151030");
  EXPECT_EQ(items[1]["category"], "factura");
  EXPECT_TRUE(items[1]["idSolicitare"].is_null());
  EXPECT_TRUE(items[1]["detalii"].is_null());

  // Days are clamped to 1..60; test and production ask the same service.
  for (auto [days, sent, test] : {std::tuple{0, "1", false}, {365, "60", true}}) {
    call("anaf_list_spv_inbox", {{"companyId", "c1"}, {"days", days}, {"testMode", test}});
    const auto last = fake.requests_to(kInbox).back();
    EXPECT_EQ(last.param("zile"), sent);
    EXPECT_EQ(last.param("cif"), "RO12345674");
    EXPECT_EQ(last.authorization(), "Bearer tok");
  }
}

TEST_F(Spv, InboxRenewsARefusedTokenOnceAndFailsAtOnceOnOtherStatuses) {
  fake.script("GET", kInbox,
              {{.status = 401}, {.body = R"({"eroare":"Nu exista mesaje in ultimele 7 zile"})"}});
  EXPECT_EQ(call("anaf_list_spv_inbox", {{"companyId", "c1"}, {"days", 7}, {"testMode", true}}),
            util::Json::array());
  EXPECT_EQ(fake.grants("refresh_token"), 1);

  fake.script("GET", kInbox, {{.status = 401}, {.status = 401}});
  EXPECT_EQ(refusal("anaf_list_spv_inbox", {{"companyId", "c1"}, {"days", 7}, {"testMode", true}}),
            "Other: ANAF_UNAUTHORIZED");

  fake.script("GET", kInbox, {{.status = 503}});
  EXPECT_EQ(refusal("anaf_list_spv_inbox", {{"companyId", "c1"}, {"days", 7}, {"testMode", true}}),
            "Other: Eroare comunicare ANAF SPV (503 Service Unavailable). Reîncercați sau "
            "contactați suportul.");
  EXPECT_TRUE(clock->sleeps().empty());
}

TEST_F(Spv, AFailedImportIsRetriedByTheNextSyncAndNothingIsLost) {
  fake.always("GET", kList, {.body = "{}"});
  fake.script("GET", kList, {{.body = page({"m1", "m2", "m3"})}, {.body = "{}"}});
  serve_download("m1");
  serve_download("m2", {{.status = 503}, {.status = 503}, {.status = 503}, {.status = 503}});
  serve_download("m3");
  EXPECT_EQ(sync(), 2u);
  EXPECT_EQ(received(), 2);
  EXPECT_EQ(db.scalar("SELECT failures FROM spv_import_failures WHERE message_id = 'm2'"), 1);

  // The listing still shows all three; only the failed one is downloaded again.
  fake.script("GET", kList, {{.body = page({"m1", "m2", "m3"})}, {.body = "{}"}});
  serve_download("m2");
  EXPECT_EQ(sync(), 1u);
  EXPECT_EQ(received(), 3);
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM received_invoices WHERE anaf_download_id = 'm2' AND "
                      "anaf_index = 'idx-m2' AND status = 'NEW'"),
            1);
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM received_invoice_vat_lines v JOIN received_invoices r "
                      "ON r.id = v.received_invoice_id WHERE r.anaf_download_id = 'm2'"),
            db.scalar("SELECT COUNT(*) FROM received_invoice_vat_lines v JOIN received_invoices r "
                      "ON r.id = v.received_invoice_id WHERE r.anaf_download_id = 'm1'"));
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM spv_import_failures"), 0);
  EXPECT_EQ(fake.requests_to("/test/FCTEL/rest/descarcare?id=m1").size(), 1u);

  // One notification per imported message, with the invoice's texts.
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM notifications WHERE notification_type = "
                      "'SPV_MESSAGE' AND title LIKE 'Factură primită de la %'"),
            3);

  fake.script("GET", kList, {{.body = page({"m1", "m2", "m3"})}, {.body = "{}"}});
  EXPECT_EQ(sync(), 0u);
  EXPECT_EQ(received(), 3);
}

TEST_F(Spv, UnreadableArchivesAreFailedImportsAndALargeAttachmentIsRead) {
  const std::string sample =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<Invoice xmlns=\"urn:oasis:names:specification:ubl:schema:xsd:Invoice-2\"\n"
      " xmlns:cac=\"urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2\"\n"
      " xmlns:cbc=\"urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2\">\n"
      "<cbc:ID>F-77</cbc:ID><cbc:IssueDate>2027-01-09</cbc:IssueDate>\n"
      "<cbc:DocumentCurrencyCode>RON</cbc:DocumentCurrencyCode>\n"
      "<cac:AccountingSupplierParty><cac:Party><cac:PartyTaxScheme><cbc:CompanyID>RO1234567"
      "</cbc:CompanyID></cac:PartyTaxScheme><cac:PartyLegalEntity><cbc:RegistrationName>Furnizor "
      "SRL</cbc:RegistrationName></cac:PartyLegalEntity></cac:Party></"
      "cac:AccountingSupplierParty>\n"
      "<cac:TaxTotal><cbc:TaxAmount currencyID=\"RON\">43.45</cbc:TaxAmount><cac:TaxSubtotal>"
      "<cbc:TaxableAmount currencyID=\"RON\">206.88</cbc:TaxableAmount><cbc:TaxAmount "
      "currencyID=\"RON\">43.45</cbc:TaxAmount><cac:TaxCategory><cbc:ID>S</cbc:ID><cbc:Percent>21"
      "</cbc:Percent></cac:TaxCategory></cac:TaxSubtotal></cac:TaxTotal>\n"
      "<cac:LegalMonetaryTotal><cbc:TaxExclusiveAmount currencyID=\"RON\">206.88"
      "</cbc:TaxExclusiveAmount>\n<cbc:PayableAmount currencyID=\"RON\">250.33</cbc:PayableAmount>"
      "\n</cac:LegalMonetaryTotal>\n</Invoice>\n";
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string out = sample;
    out.replace(out.find(from), from.size(), to);
    return out;
  };
  std::string utf16 = "\xFF\xFE";
  for (char c : sample) utf16 += std::string{c, '\0'};
  std::string noise;
  for (int i = 0; i < 4096; ++i) noise += static_cast<char>((i * 7919 + 13) % 256);
  // A 12 MB PDF in base64, over libxml2's default text-node limit of 10 MB.
  const std::string attachment =
      "<cac:AdditionalDocumentReference><cbc:ID>anexa</cbc:ID><cac:Attachment>"
      "<cbc:EmbeddedDocumentBinaryObject mimeCode=\"application/pdf\" filename=\"a.pdf\">" +
      std::string(12'000'000, 'Q') +
      "</cbc:EmbeddedDocumentBinaryObject></cac:Attachment></cac:AdditionalDocumentReference>";
  struct Case {
    const char* id;
    std::string xml;
    const char* reason;  // "" when it is imported
  };
  const Case cases[] = {
      {"4001", "<?xml version=\"1.0\"?><Order xmlns=\"urn:x\"><ID>1</ID></Order>",
       "documentul nu este o factură (elementul rădăcină este «Order»)"},
      {"4002", noise, "XML-ul facturii nu poate fi citit (linia 1)"},
      {"4003", replaced("<Invoice", "<!DOCTYPE Invoice [<!ENTITY e \"x\">]>\n<Invoice"),
       "documentul conține o declarație DOCTYPE, nepermisă într-o factură"},
      {"4004", utf16, "fișierul nu este text UTF-8 (pare UTF-16)"},
      {"4005", replaced(">250.33<", ">250,33 lei<"),
       "suma de plată (PayableAmount) nu este un număr"},
      {"4006", sample.substr(0, sample.find("<cac:LegalMonetaryTotal>")),
       "XML-ul facturii nu poate fi citit (linia 4)"},
      {"4007",
       replaced("<cac:AccountingSupplierParty>", attachment + "<cac:AccountingSupplierParty>"), ""},
      // Dates outside the calendar would put the invoice outside every period.
      {"4008", replaced(">2027-01-09<", ">2026-13-45<"),
       "data emiterii '2026-13-45' nu este o dată calendaristică validă (AAAA-LL-ZZ)"},
      {"4009", replaced(">2027-01-09<", ">2027-02-29<"),
       "data emiterii '2027-02-29' nu este o dată calendaristică validă (AAAA-LL-ZZ)"},
  };
  for (const auto& c : cases)
    fake.add_message({.id = c.id,
                      .tip = "FACTURA PRIMITA",
                      .data_creare = "202701100800",
                      .cif = "12345674",
                      .zip = testing::message_zip(testing::addressed_to(c.xml, "RO12345674"))});
  const auto result = sync_spv_for_company(backend.app(), state(), "c1", true);
  EXPECT_EQ(result.imported, 1u);
  EXPECT_EQ(result.failed, 8u);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const std::string id = c.id;
    if (*c.reason) {
      EXPECT_EQ(text("SELECT last_error FROM spv_import_failures WHERE message_id = '" + id + "'"),
                c.reason);
    } else {
      EXPECT_EQ(
          text("SELECT total_amount FROM received_invoices WHERE anaf_download_id = '" + id + "'"),
          "250.33");
      EXPECT_GT(db.scalar("SELECT COUNT(*) FROM received_invoice_vat_lines"), 0);
    }
  }
  EXPECT_EQ(received(), 1);
  EXPECT_NE(text("SELECT issuer_cui FROM received_invoices"), "NECUNOSCUT");
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM notifications WHERE notification_type = "
                      "'SPV_MESSAGE'"),
            1);
  // The next sync tries the unreadable ones again and counts them.
  sync_spv_for_company(backend.app(), state(), "c1", true);
  EXPECT_EQ(db.scalar("SELECT SUM(failures) FROM spv_import_failures"), 16);
  EXPECT_EQ(received(), 1);
}

TEST_F(Spv, RepeatedFailuresTellTheUserOnce) {
  for (int run = 1; run <= 4; ++run) {
    fake.script("GET", kList, {{.body = page({"bad"})}, {.body = "{}"}});
    serve_download("bad", {{.body = "not a zip", .content_type = "application/zip"}});
    EXPECT_EQ(sync(), 0u);
    EXPECT_EQ(db.scalar("SELECT failures FROM spv_import_failures WHERE message_id = 'bad'"), run);
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM notifications WHERE notification_type = "
                        "'spv_import_failed'"),
              run >= kSpvFailureNotice ? 1 : 0);
  }
  EXPECT_EQ(received(), 0);
}

TEST_F(Spv, TwoSyncsAtOnceImportEachMessageOnce) {
  fake.always("GET", kList, {.body = "{}"});
  fake.script("GET", kList, {{.body = page({"a", "b", "c"})}, {.body = page({"a", "b", "c"})}});
  for (const char* id : {"a", "b", "c"}) {
    serve_download(
        id,
        {{.body = zip, .content_type = "application/zip", .delay = std::chrono::milliseconds(30)},
         {.body = zip, .content_type = "application/zip"}});
  }
  auto first = std::async(std::launch::async, [this] { return sync(); });
  auto second = std::async(std::launch::async, [this] { return sync(); });
  EXPECT_EQ(first.get() + second.get(), 3u);
  EXPECT_EQ(received(), 3);
  EXPECT_EQ(db.scalar("SELECT COUNT(DISTINCT anaf_download_id) FROM received_invoices"), 3);
}

TEST_F(Spv, SyncCommandRenewsARefusedListingOnceThenGivesUp) {
  fake.script("GET", kList, {{.status = 401}, {.body = "{}"}});
  EXPECT_EQ(call("anaf_sync_spv", {{"companyId", "c1"}, {"testMode", true}}), 0);
  EXPECT_EQ(fake.grants("refresh_token"), 1);
  fake.script("GET", kList, {{.status = 401}, {.status = 401}});
  EXPECT_EQ(refusal("anaf_sync_spv", {{"companyId", "c1"}, {"testMode", true}}),
            "Other: ANAF_UNAUTHORIZED");
  anaf::delete_company_token(backend.app().credentials(), "c1");
  EXPECT_EQ(refusal("anaf_sync_spv", {{"companyId", "c1"}, {"testMode", true}}),
            "Other: Autentificați-vă la ANAF mai întâi.");
}

TEST_F(Spv, ManualSyncCountsTheCompanysNewInvoices) {
  db::upsert_setting(*db.pool, "use_anaf_test_env", "1");
  fake.always("GET", kList, {.body = "{}"});
  fake.script("GET", kList, {{.body = page({"n1"})}, {.body = "{}"}});
  serve_download("n1");
  const util::Json summary = call("manual_sync");
  EXPECT_EQ(summary["newReceived"], 1) << summary;
  EXPECT_EQ(received(), 1);
}

using util::Decimal;
using util::Json;

// What a sample states, read with XPath over the whole tree (not the program's reader).
struct Stated {
  std::optional<std::string> buyer_vat, buyer_legal;
  std::string currency;
  Decimal net, vat, payable;
  std::optional<Decimal> vat_lei;  // the TaxTotal in RON of a foreign-currency document
};

std::optional<std::string> xpath_text(xmlXPathContextPtr ctx, const std::string& path) {
  xmlXPathObjectPtr o = xmlXPathEvalExpression(BAD_CAST path.c_str(), ctx);
  std::optional<std::string> out;
  if (o && o->nodesetval && o->nodesetval->nodeNr > 0) {
    xmlChar* t = xmlNodeGetContent(o->nodesetval->nodeTab[0]);
    out = std::string(reinterpret_cast<const char*>(t));
    xmlFree(t);
  }
  xmlXPathFreeObject(o);
  return out;
}

Stated stated(const std::string& xml) {
  xmlDocPtr doc =
      xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr, XML_PARSE_NONET);
  xmlXPathContextPtr ctx = xmlXPathNewContext(doc);
  const auto el = [](const char* name) { return std::string("/*[local-name()='") + name + "']"; };
  const auto at = [&](const std::string& p) { return xpath_text(ctx, p); };
  const std::string root = "/*";
  const std::string buyer = root + el("AccountingCustomerParty") + el("Party");
  const auto money = [&](const std::string& p) {
    return Decimal::parse_with_exponent(util::trim(at(p).value_or("0"))).value_or(Decimal());
  };
  Stated s;
  s.buyer_vat = at(buyer + el("PartyTaxScheme") + el("CompanyID"));
  s.buyer_legal = at(buyer + el("PartyLegalEntity") + el("CompanyID"));
  s.currency = util::trim(at(root + el("DocumentCurrencyCode")).value_or("RON"));
  const std::string totals = root + el("LegalMonetaryTotal");
  s.net = money(totals + el("TaxExclusiveAmount"));
  s.payable = money(totals + el("PayableAmount"));
  const std::string tax = root + el("TaxTotal") + "/*[local-name()='TaxAmount'][@currencyID='";
  s.vat = money(tax + s.currency + "']");
  if (s.currency != "RON")
    if (const auto lei = at(tax + "RON']")) s.vat_lei = Decimal::parse(util::trim(*lei));
  const xmlNodePtr top = xmlDocGetRootElement(doc);
  const bool credit = std::string(reinterpret_cast<const char*>(top->name)) == "CreditNote" ||
                      at(root + el("InvoiceTypeCode")).value_or("") == "381";
  xmlXPathFreeContext(ctx);
  xmlFreeDoc(doc);
  if (credit) {
    for (Decimal* d : {&s.net, &s.vat, &s.payable}) *d = -*d;
    if (s.vat_lei) s.vat_lei = -*s.vat_lei;
  }
  return s;
}

std::string cents(const Decimal& d) {
  return d.to_string_fixed(2, util::RoundingMode::HalfAwayFromZero);
}

class Samples : public Spv {
 protected:
  Samples() { fake.always("GET", kList, {.body = "{}"}); }

  // The six figures of the row of a download id as cents ("-" when absent).
  std::vector<std::string> figures(const std::string& download_id) {
    auto conn = db.pool->acquire();
    auto st = conn->prepare(
        "SELECT net_amount, vat_amount, total_amount, net_amount_ron, vat_amount_ron, "
        "total_amount_ron FROM received_invoices WHERE anaf_download_id LIKE ?1 AND company_id "
        "= 'c1'");
    st.bind(1, download_id);
    std::vector<std::string> out;
    if (!st.step()) return out;
    for (int c = 0; c < 6; ++c)
      out.push_back(st.is_null(c) ? "-" : cents(*Decimal::parse(st.text(c))));
    return out;
  }
};

// Each sample is filed to the company it names or refused naming the code found, by hand
// and from the SPV; filed, its figures are what it states, in its currency and in lei.
TEST_F(Samples, EverySampleIsFiledToItsBuyerWithWhatItStates) {
  struct Case {
    const char* file;
    const char* company;  // the company's code: the buyer's when it is Romanian
    const char* refusal;  // "" when filed
  };
  const char* no_buyer =
      "Factura XML nu are CUI-ul cumpărătorului — nu poate fi atribuită companiei active "
      "(RO12345674).";
  const Case cases[] = {
      {"exemple_Invoice_CreditNote/creditNote_ex.xml", "RO12345674", no_buyer},
      {"exemple_Invoice_CreditNote/eInvoice_ex.xml", "RO987456123", ""},
      {"oasis-UBL-Invoice-2.1-Example.xml", "RO12345674",
       "Factura XML este adresată companiei cu CUI BE54321 — nu companiei active (RO12345674)."},
      {"ubl-tc434-creditnote1.xml", "RO12345674",
       "Factura XML este adresată companiei cu CUI BE0000000295 — nu companiei active "
       "(RO12345674)."},
      {"ubl-tc434-example1.xml", "RO12345674", no_buyer},
      {"ubl-tc434-example5.xml", "RO12345674",
       "Factura XML este adresată companiei cu CUI DK16356607 — nu companiei active "
       "(RO12345674)."},
      {"ubl_b2g_example0.xml", "8609468", ""},
      {"ubl_b2g_example1.xml", "RO8609468", ""},
      {"ubl_b2g_example10.xml", "9435289", ""},
      {"ubl_b2g_example2.xml", "RO8609468", ""},
      {"ubl_b2g_example3.xml", "RO8609468", ""},
      {"ubl_b2g_example4.xml", "8609468", ""},
      {"ubl_b2g_example5.xml", "RO8609468", ""},
      {"ubl_b2g_example7.xml", "RO31717537", ""},
      {"ubl_b2g_example8.xml", "RO4192537", ""},
      {"ubl_b2g_example9.xml", "RO12345674",
       "Factura XML este adresată companiei cu CUI IT4283414 — nu companiei active "
       "(RO12345674)."},
  };
  // The bank's rates kept for the foreign documents that state none.
  const std::pair<const char*, const char*> kept[] = {
      {"EUR", "2009-12-15"}, {"EUR", "2019-09-23"}, {"EUR", "2015-01-09"}, {"DKK", "2013-04-10"}};
  for (const auto& [currency, date] : kept)
    db::store_bnr_rate(*db.pool, currency, date, *Decimal::parse("4.9750"));
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // Samples copy one another: the hand road would take a copy for one already filed.
    db.exec("DELETE FROM received_invoice_vat_lines; DELETE FROM received_invoices");
    const std::string original = testing::read_sample(c.file);
    db.exec(std::string("UPDATE companies SET cui = '") + c.company + "'");
    // A refused document is then filed as addressed to the company, to read its figures.
    std::vector<std::string> texts = {original};
    if (*c.refusal) texts.push_back(testing::addressed_to(original, c.company));
    for (const std::string& xml : texts) {
      const bool refused = *c.refusal && &xml == &texts.front();
      const Json hand = call("import_invoice_xml", {{"xmlContent", xml}, {"companyId", "c1"}});
      const std::string id = "s" + std::to_string(++n);
      fake.script("GET", kList, {{.body = page({id})}, {.body = "{}"}});
      serve_download(id, {{.body = testing::message_zip(xml), .content_type = "application/zip"}});
      sync();
      if (refused) {
        EXPECT_EQ(hand["errors"], Json::array({c.refusal}));
        EXPECT_EQ(
            text("SELECT last_error FROM spv_import_failures WHERE message_id = '" + id + "'"),
            c.refusal);
        continue;
      }
      EXPECT_EQ(hand["imported"], true) << hand;
      const Stated s = stated(xml);
      // The rate: the quotient of the two VAT totals, else the bank's kept one.
      const Decimal rate = s.currency == "RON" ? Decimal(1)
                           : s.vat_lei         ? s.vat_lei->checked_div(s.vat)->round_dp(
                                                     4, util::RoundingMode::HalfAwayFromZero)
                                       : *Decimal::parse("4.975");
      const std::vector<std::string> expected = {cents(s.net),
                                                 cents(s.vat),
                                                 cents(s.payable),
                                                 cents(s.net * rate),
                                                 cents(s.vat_lei.value_or(s.vat * rate)),
                                                 cents(s.payable * rate)};
      EXPECT_EQ(figures(id), expected) << "SPV";
      EXPECT_EQ(figures("manual-%"), expected) << "by hand";
    }
  }
}

}  // namespace
}  // namespace tovanel
