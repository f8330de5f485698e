// The informative statement D394: partner grouping and classification, the rates the form
// can carry, cash-VAT purchases, the invoice series, the warnings, the XML against the
// authority's schema, and the export with its filing and locks.

#include "domain/declarations/d394.hpp"

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include "db/declarations/d394_data.hpp"
#include "db/payments/received.hpp"
#include "declarations/support/declaration_schema.hpp"
#include "domain/declarations/duk.hpp"
#include "support/command_fixture.hpp"
#include "support/fake_kit.hpp"
#include "util/json_record.hpp"

namespace tovanel::testing {
namespace {

namespace fs = std::filesystem;
constexpr const char* kD394Xsd = "d394_20250917.xsd";

TEST(D394Partner, ClassifiesAndNormalisesCodes) {
  const struct {
    const char* cui;
    int tip;
    const char* normalised;
  } cases[] = {
      {" ro 12345678 ", 1, "12345678"},
      {"RO18547290", 1, "18547290"},
      {"1234567890123", 2, "1234567890123"},
      {"0123456", 2, "0123456"},
      {"1", 2, "1"},
      {"12a4", 2, "12a4"},
      {"RO", 3, ""},
      {"  ", 3, ""},
      {"hu12345678", 4, "hu12345678"},
      {"DE123456789", 4, "DE123456789"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cui);
    EXPECT_EQ(domain::classify_d394_partner(c.cui), c.tip);
    EXPECT_EQ(db::normalize_partner_cui(c.cui), c.normalised);
  }
  const std::pair<const char*, const char*> rates[] = {
      {"19", "19"}, {" 19.00 ", "19"}, {"0.19", "19"}, {"0.09", "9"},  {"9.5", "10"}, {"1", "1"},
      {"0", "0"},   {"", "0"},         {"abc", "0"},   {"-0.5", "-1"}, {"0.005", "1"}};
  for (const auto& [in, out] : rates) EXPECT_EQ(db::normalize_vat_rate_text(in), out) << in;
}

TEST(D394Submission, ReadsObjectAndArrayFormsAndRefusesBadValues) {
  const util::Json base = {
      {"tipD394", "L"},       {"caen", "6201"}, {"telefon", "07"},      {"denR", "Ana"},
      {"functieReprez", "D"}, {"adresaR", "A"}, {"denIntocmit", "Ana"}, {"extra", 1}};
  const auto s = util::decode_json<domain::D394Submission>(base);
  EXPECT_FALSE(s.calitate_intocmit);
  EXPECT_TRUE(s.cash_rows.empty());
  const auto arr = util::decode_json<domain::D394Submission>(
      util::Json::array({"T", true, false, "6201", "07", "Ana", "D", "A", 1, "Ana"}));
  EXPECT_EQ(arr.tip_d394, "T");
  EXPECT_TRUE(arr.sistem_tva);
  EXPECT_EQ(arr.tip_intocmit, 1);
  util::Json rows = base;
  rows["cashRows"] = util::Json::array({util::Json::array({19, 1000, 190}), {{"cota", 9}}});
  const auto cash = util::decode_json<domain::D394Submission>(rows).cash_rows;
  ASSERT_EQ(cash.size(), 2u);
  EXPECT_EQ(cash[0].baza_i1, 1000);
  EXPECT_EQ(cash[0].tva_i1, 190);
  EXPECT_EQ(cash[1].cota, 9);
  // The register's months: absent or null leaves them to the books.
  EXPECT_FALSE(s.op2);
  rows["op2"] = nullptr;
  EXPECT_FALSE(util::decode_json<domain::D394Submission>(rows).op2);
  rows["op2"] = util::Json::parse(
      R"([{"luna": 1, "registers": 1, "zReports": 1, "receipts": 3, "rates": []}])");
  EXPECT_EQ(util::decode_json<domain::D394Submission>(rows).op2->at(0).receipts, 3);

  const auto with = [&](const char* key, util::Json value) {
    util::Json j = base;
    if (value.is_discarded())
      j.erase(key);
    else
      j[key] = std::move(value);
    return j;
  };
  const util::Json refused[] = {
      with("caen", util::Json(util::Json::value_t::discarded)),
      with("cifIntocmit", "RO123"),
      with("sistemTva", "da"),
      with("cashRows", nullptr),
      with("cashRows", util::Json::array({util::Json::array()})),
      with("cashRows", util::Json::array({{{"bazaI1", 10}}})),
      with("cashRows", util::Json::array({{{"cota", 19}, {"bazaI1", 10.5}}})),
      with("op2", util::Json::array({{{"luna", 1}}})),
      with("cashRows", util::Json::array({util::Json::array(
                           {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16})})),
      util::Json::array({"L", false, false, "6201", "07", "Ana", "D", "A", 0}),
  };
  for (const auto& j : refused) {
    SCOPED_TRACE(j.dump());
    EXPECT_THROW(util::decode_json<domain::D394Submission>(j), util::JsonFieldError);
  }
}

class D394 : public CommandFixture {
 protected:
  D394() {
    login_as("u1", "ana", "contabil");
    db.exec(
        "INSERT INTO companies (id, cui, legal_name, address, city, county) VALUES "
        "('c1', ' ro14399840 ', 'Alfa & Fiii SRL', '', 'Cluj-Napoca', 'Cluj');"
        "INSERT INTO contacts (id, company_id, contact_type, cui, legal_name, vat_payer) VALUES "
        "('k1', 'c1', 'customer', 'RO18547290', 'Client SRL', 1),"
        "('k2', 'c1', 'customer', '18547290', 'Client SRL (vechi)', 1),"
        "('bad', 'c1', 'customer', 'RO12345678', 'Cifră Greșită SRL', 1),"
        "('pf', 'c1', 'customer', '', 'Ion Popescu', 0)");
  }

  int number = 0;

  void issued(
      const std::string& contact, const std::string& date,
      const std::vector<std::tuple<std::string, std::string, std::string, std::string>>& lines,
      const std::string& currency = "RON", const std::string& rate = "NULL") {
    const std::string id = "i" + std::to_string(++number);
    db.exec(
        "INSERT INTO invoices (id, company_id, contact_id, series, number, full_number, "
        "issue_date, due_date, currency, exchange_rate, subtotal_amount, vat_amount, "
        "total_amount, status) VALUES ('" +
        id + "', 'c1', '" + contact + "', 'F', " + std::to_string(number) + ", 'F-" +
        std::to_string(number) + "', '" + date + "', '" + date + "', '" + currency + "', " + rate +
        ", '0', '0', '0', 'VALIDATED')");
    int pos = 0;
    for (const auto& [category, vat_rate, base, vat] : lines) {
      ++pos;
      db.exec(
          "INSERT INTO invoice_line_items (id, invoice_id, position, name, quantity, unit, "
          "unit_price, vat_rate, vat_category, subtotal_amount, vat_amount, total_amount) "
          "VALUES ('" +
          id + "-" + std::to_string(pos) + "', '" + id + "', " + std::to_string(pos) +
          ", 'x', '1', 'buc', '" + base + "', '" + vat_rate + "', '" + category + "', '" + base +
          "', '" + vat + "', '" + base + "')");
    }
  }

  void received(const std::string& id, const std::string& date, const std::string& cui,
                const std::string& category, const std::string& rate, const std::string& base,
                const std::string& vat) {
    db.exec(
        "INSERT INTO received_invoices (id, company_id, anaf_download_id, issuer_cui, "
        "issuer_name, series, number, total_amount, net_amount, currency, issue_date, xml_path, "
        "status) VALUES ('" +
        id + "', 'c1', '" + id + "', '" + cui + "', 'Furnizor SA', 'A', '" + id + "', '0', '" +
        base + "', 'RON', '" + date +
        "', '/x', 'NEW');"
        "INSERT INTO received_invoice_vat_lines (id, received_invoice_id, vat_rate, "
        "vat_category, base_amount, vat_amount) VALUES ('" +
        id + "v', '" + id + "', '" + rate + "', '" + category + "', '" + base + "', '" + vat +
        "')");
  }

  static util::Json submission(const std::string& tip = "L") {
    return {{"tipD394", tip},
            {"caen", "6201"},
            {"telefon", "0722000000"},
            {"denR", "  "},
            {"functieReprez", "DIRECTOR"},
            {"adresaR", " "},
            {"denIntocmit", "Ana Pop"},
            {"calitateIntocmit", "Reprezentant"}};
  }

  util::Json args(const std::string& from = "2025-08-01", const std::string& to = "2025-08-31",
                  util::Json sub = submission()) {
    return {{"companyId", "c1"}, {"periodFrom", from}, {"periodTo", to}, {"submission", sub}};
  }

  util::Json preview(util::Json a) { return call("preview_d394_xml", std::move(a)); }
  std::string xml(util::Json a) { return preview(std::move(a))["xml"].get<std::string>(); }
};

TEST_F(D394, OneCustomerAtTwoRatesAndOneSupplierGiveTheFormByHand) {
  issued("k1", "2025-08-04", {{"S", "21", "1000", "210"}});
  issued("k1", "2025-08-20", {{"S", "0.11", "500.50", "55.06"}});
  received("r1", "2025-08-10", "RO16341004", "S", "21", "300", "63");

  const std::string text = xml(args());
  EXPECT_EQ(
      text,
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<declaratie394 xmlns=\"mfp:anaf:dgti:d394:declaratie:v5\" luna=\"8\" an=\"2025\" "
      "tip_D394=\"L\" sistemTVA=\"0\" op_efectuate=\"1\" cui=\"14399840\" caen=\"6201\" "
      "den=\"Alfa &amp; Fiii SRL\" adresa=\"Cluj-Napoca, Cluj\" telefon=\"0722000000\" "
      "totalPlata_A=\"1803\" denR=\"Alfa &amp; Fiii SRL\" functie_reprez=\"DIRECTOR\" "
      "adresaR=\"Cluj-Napoca, Cluj\" tip_intocmit=\"0\" den_intocmit=\"Ana Pop\" "
      "cif_intocmit=\"0\" calitate_intocmit=\"Reprezentant\" optiune=\"0\" prsAfiliat=\"0\">\n"
      "  <informatii nrCui1=\"2\" nrCui2=\"0\" nrCui3=\"0\" nrCui4=\"0\" nr_BF_i1=\"0\" "
      "incasari_i1=\"0\" incasari_i2=\"0\" nrFacturi_terti=\"0\" nrFacturi_benef=\"0\" "
      "nrFacturi=\"2\" nrFacturiL_PF=\"0\" nrFacturiLS_PF=\"0\" val_LS_PF=\"0\" solicit=\"0\" "
      "tvaDedAI24=\"0\" tvaDedAI21=\"0\" tvaDedAI11=\"0\" tvaDedAI20=\"0\" tvaDedAI19=\"0\" "
      "tvaDedAI9=\"0\" tvaDedAI5=\"0\"/>\n"
      "  <rezumat1 tip_partener=\"1\" cota=\"11\" facturiL=\"1\" bazaL=\"501\" tvaL=\"55\" "
      "facturiA=\"0\" bazaA=\"0\" tvaA=\"0\" facturiAI=\"0\" bazaAI=\"0\" tvaAI=\"0\" "
      "facturiC=\"0\" bazaC=\"0\" tvaC=\"0\"/>\n"
      "  <rezumat1 tip_partener=\"1\" cota=\"21\" facturiL=\"1\" bazaL=\"1000\" tvaL=\"210\" "
      "facturiA=\"1\" bazaA=\"300\" tvaA=\"63\" facturiAI=\"0\" bazaAI=\"0\" tvaAI=\"0\" "
      "facturiC=\"0\" bazaC=\"0\" tvaC=\"0\"/>\n"
      "  <rezumat2 cota=\"11\" bazaFSLcod=\"0\" TVAFSLcod=\"0\" bazaFSL=\"0\" TVAFSL=\"0\" "
      "bazaFSA=\"0\" TVAFSA=\"0\" bazaFSAI=\"0\" TVAFSAI=\"0\" bazaBFAI=\"0\" TVABFAI=\"0\" "
      "nrFacturiL=\"1\" bazaL=\"501\" tvaL=\"55\" nrFacturiA=\"0\" bazaA=\"0\" tvaA=\"0\" "
      "nrFacturiAI=\"0\" bazaAI=\"0\" tvaAI=\"0\" baza_incasari_i1=\"0\" tva_incasari_i1=\"0\" "
      "baza_incasari_i2=\"0\" tva_incasari_i2=\"0\" bazaL_PF=\"0\" tvaL_PF=\"0\"/>\n"
      "  <rezumat2 cota=\"21\" bazaFSLcod=\"0\" TVAFSLcod=\"0\" bazaFSL=\"0\" TVAFSL=\"0\" "
      "bazaFSA=\"0\" TVAFSA=\"0\" bazaFSAI=\"0\" TVAFSAI=\"0\" bazaBFAI=\"0\" TVABFAI=\"0\" "
      "nrFacturiL=\"1\" bazaL=\"1000\" tvaL=\"210\" nrFacturiA=\"1\" bazaA=\"300\" tvaA=\"63\" "
      "nrFacturiAI=\"0\" bazaAI=\"0\" tvaAI=\"0\" baza_incasari_i1=\"0\" tva_incasari_i1=\"0\" "
      "baza_incasari_i2=\"0\" tva_incasari_i2=\"0\" bazaL_PF=\"0\" tvaL_PF=\"0\"/>\n"
      "  <serieFacturi tip=\"1\" serieI=\"F\" nrI=\"1\" nrF=\"2\"/>\n"
      "  <op1 tip=\"L\" tip_partener=\"1\" cota=\"21\" cuiP=\"18547290\" denP=\"Client SRL\" "
      "nrFact=\"1\" baza=\"1000\" tva=\"210\"/>\n"
      "  <op1 tip=\"L\" tip_partener=\"1\" cota=\"11\" cuiP=\"18547290\" denP=\"Client SRL\" "
      "nrFact=\"1\" baza=\"501\" tva=\"55\"/>\n"
      "  <op1 tip=\"A\" tip_partener=\"1\" cota=\"21\" cuiP=\"16341004\" denP=\"Furnizor SA\" "
      "nrFact=\"1\" baza=\"300\" tva=\"63\"/>\n"
      "</declaratie394>\n");
  EXPECT_EQ(test::declaration_schema_errors(kD394Xsd, text), "");
}

TEST_F(D394, GroupsOnePartnerUnderBothCodesAndDeclaresCashVatPurchasesAsAi) {
  // The same customer stored as RO18547290 and 18547290: one operation per rate.
  issued("k1", "2025-09-02", {{"S", "21", "100", "21"}});
  issued("k2", "2025-09-03", {{"S", "21", "200", "42"}, {"Z", "0", "50", "0"}});
  // The supplier applies cash VAT: its purchase is AI, with the VAT in tvaDedAI21.
  db.exec(
      "INSERT INTO contacts (id, company_id, contact_type, cui, legal_name, cash_vat) VALUES "
      "('s1', 'c1', 'supplier', '16341004', 'Furnizor SA', 1)");
  received("r1", "2025-09-05", "RO16341004", "S", "21", "400", "84");
  // An invalid check digit demotes the partner; the Z line is left out. Both are answered.
  issued("bad", "2025-09-06", {{"S", "21", "10", "2.10"}});

  util::Json sub = submission();
  sub["sistemTva"] = true;
  const util::Json p = preview(args("2025-09-01", "2025-09-30", sub));
  const std::string text = p["xml"].get<std::string>();
  EXPECT_EQ(test::declaration_schema_errors(kD394Xsd, text), "");
  EXPECT_NE(text.find("<op1 tip=\"L\" tip_partener=\"1\" cota=\"21\" cuiP=\"18547290\" "
                      "denP=\"Client SRL\" nrFact=\"2\" baza=\"300\" tva=\"63\"/>"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("<op1 tip=\"AI\" tip_partener=\"1\" cota=\"21\" cuiP=\"16341004\" "
                      "denP=\"Furnizor SA\" nrFact=\"1\" baza=\"400\" tva=\"84\"/>"),
            std::string::npos);
  EXPECT_NE(text.find("<op1 tip=\"L\" tip_partener=\"2\" cota=\"21\" cuiP=\"12345678\""),
            std::string::npos);
  EXPECT_NE(text.find("tvaCol21=\"65\""), std::string::npos);  // 63 + the demoted sale's 2
  EXPECT_EQ(text.find("tvaDed21"), std::string::npos);
  EXPECT_NE(text.find("tvaDedAI21=\"84\""), std::string::npos);
  EXPECT_NE(text.find("facturiAI=\"1\" bazaAI=\"400\" tvaAI=\"84\""), std::string::npos);
  std::string codes;
  for (const auto& w : p["warnings"]) codes += w["code"].get<std::string>() + ";";
  EXPECT_EQ(codes, "D394_EXCLUS;D394_CUI_INVALID;");
  EXPECT_NE(p["warnings"][0]["message"].get<std::string>().find("factura F-2"), std::string::npos);
  EXPECT_NE(p["warnings"][1]["message"].get<std::string>().find("Cifră Greșită SRL"),
            std::string::npos);

  // The company's own window makes a purchase without a flagged supplier AI too.
  db.exec(
      "DELETE FROM contacts WHERE id = 's1';"
      "UPDATE companies SET cash_vat = 1, cash_vat_start = '2025-01-01' WHERE id = 'c1'");
  EXPECT_NE(xml(args("2025-09-01", "2025-09-30")).find("<op1 tip=\"AI\""), std::string::npos);
}

TEST_F(D394, RefusesWhatTheFormCannotCarryNamingTheDocument) {
  const struct {
    const char* category;
    const char* rate;
    const char* base;
    const char* currency;
    const char* fx;
    const char* expected;
  } cases[] = {
      {"S", "7", "100", "RON", "NULL",
       "factura F-1 către Client SRL (RO18547290) are cota TVA 7 %"},
      {"S", "0", "100", "RON", "NULL",
       "factura F-1 către Client SRL (RO18547290) are cota TVA 0 %"},
      {"S", "21", "zece", "RON", "NULL", "factura F-1"},
      {"S", "x%", "100", "RON", "NULL", "factura F-1"},
      {"S", "21", "100", "EUR", "NULL", "factura F-1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    db.exec("DELETE FROM invoice_line_items; DELETE FROM invoices;");
    number = 0;
    issued("k1", "2025-08-04", {{c.category, c.rate, c.base, "1"}}, c.currency, c.fx);
    const std::string r = refusal("preview_d394_xml", args());
    EXPECT_EQ(r.rfind("Validation: ", 0), 0u) << r;
    EXPECT_NE(r.find(c.expected), std::string::npos) << r;
  }
  db.exec("DELETE FROM invoice_line_items; DELETE FROM invoices;");
  received("r1", "2025-08-10", "RO16341004", "S", "7", "300", "21");
  EXPECT_NE(refusal("preview_d394_xml", args()).find("factura primită A r1 de la Furnizor SA"),
            std::string::npos);
  db.exec("DELETE FROM received_invoice_vat_lines; DELETE FROM received_invoices;");

  // Six rates cannot fit the five rate summaries of the form.
  const char* rates[] = {"5", "9", "11", "19", "20", "21"};
  for (const char* r : rates) issued("k1", "2025-08-05", {{"S", r, "100", "1"}});
  EXPECT_NE(refusal("preview_d394_xml", args())
                .find("are operațiuni la 6 cote TVA (5 %, 9 %, 11 %, 19 %, 20 %, 21 %)"),
            std::string::npos);
}

TEST_F(D394, PeriodsFollowTheFormVersionAndTheStatementType) {
  issued("k1", "2025-07-04", {{"S", "19", "100", "19"}});
  EXPECT_EQ(refusal("preview_d394_xml", args("2025-07-01", "2025-07-31")),
            "Validation: Date invalide: Nu există o versiune de schemă înregistrată pentru D394 "
            "în perioada 2025-07-01 — actualizați anaf_decl::version.");
  EXPECT_EQ(refusal("preview_d394_xml", args("2025-13-01", "2025-13-31")),
            "Validation: Date invalide: period_from '2025-13-01' nu este în formatul YYYY-MM-DD.");
  // A quarter must be sent as the quarter, not as its first month.
  EXPECT_NE(refusal("preview_d394_xml", args("2025-10-01", "2025-10-31", submission("T")))
                .find("Tipul D394 „T” nu corespunde perioadei 2025-10-01 – 2025-10-31"),
            std::string::npos);
  const struct {
    const char* tip;
    const char* from;
    const char* to;
    const char* luna;
  } ok[] = {{"L", "2025-08-01", "2025-08-31", "luna=\"8\""},
            {"T", "2025-10-01", "2025-12-31", "luna=\"12\""},
            {"S", "2026-01-01", "2026-06-30", "luna=\"6\""},
            {"A", "2026-01-01", "2026-12-31", "luna=\"12\""}};
  for (const auto& c : ok) {
    SCOPED_TRACE(c.tip);
    const std::string text = xml(args(c.from, c.to, submission(c.tip)));
    EXPECT_NE(text.find(c.luna), std::string::npos);
    EXPECT_EQ(test::declaration_schema_errors(kD394Xsd, text), "");
  }
}

TEST_F(D394, CashRowsAddTheirRateAndReceipts) {
  issued("k1", "2025-08-04", {{"S", "21", "1000", "210"}});
  util::Json sub = submission();
  sub["nrBfI1"] = 3;
  sub["cashRows"] = {
      {{"cota", 24}}, {{"cota", 9}, {"bazaI1", 10}, {"tvaI1", 1}}, {{"cota", 0}, {"bazaI1", 99}}};
  const std::string text = xml(args("2025-08-01", "2025-08-31", sub));
  EXPECT_EQ(test::declaration_schema_errors(kD394Xsd, text), "");
  EXPECT_EQ(text.find("cota=\"24\""), std::string::npos);
  EXPECT_NE(text.find("<rezumat2 cota=\"9\""), std::string::npos);
  EXPECT_NE(text.find("nr_BF_i1=\"3\" incasari_i1=\"11\" incasari_i2=\"0\""), std::string::npos);
  EXPECT_NE(text.find("baza_incasari_i1=\"10\" tva_incasari_i1=\"1\""), std::string::npos);
  sub["cashRows"] = {{{"cota", 7}, {"bazaI1", 10}}};
  EXPECT_NE(refusal("preview_d394_xml", args("2025-08-01", "2025-08-31", sub))
                .find("rândul de numerar are cota 7 %"),
            std::string::npos);
}

TEST_F(D394, ExportWritesFilesAndLocksTheDeclaredQuarter) {
  issued("k1", "2025-11-04", {{"S", "21", "1000", "210"}});
  TempDir out;
  const fs::path dest = out.path() / "d394.xml";
  util::Json a = args("2025-10-01", "2025-12-31", submission("T"));
  a["destPath"] = dest.string();
  a["skipDukOverride"] = false;

  FakeKit refuse("printf 'E: cota invalida\\n' > \"$7\"; echo Erori", "D394");
  {
    ScopedEnv env(std::string(domain::kDukKitVariable), refuse.root().string());
    const util::Json r = call("export_d394_official", a);
    EXPECT_FALSE(r["written"].get<bool>());
    EXPECT_FALSE(fs::exists(dest));
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM period_locks"), 0);
  }
  FakeKit pass("echo ok > \"$7\"; echo 'Validare fara erori'", "D394");
  ScopedEnv env(std::string(domain::kDukKitVariable), pass.root().string());
  const util::Json r = call("export_d394_official", a);
  EXPECT_TRUE(r["written"].get<bool>()) << r.dump();
  EXPECT_TRUE(r["dukPassed"].get<bool>());
  std::stringstream text;
  text << std::ifstream(dest).rdbuf();
  EXPECT_EQ(text.str(), xml(args("2025-10-01", "2025-12-31", submission("T"))));
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM declaration_filings WHERE kind = 'D394' AND period = "
                      "'2025-10'"),
            1);
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM period_locks WHERE source = 'declaration:D394' AND "
                      "period IN ('2025-10', '2025-11', '2025-12')"),
            3);

  // The working extract lists the figures, partners by base.
  a["destPath"] = (out.path() / "extract.xml").string();
  EXPECT_EQ(call("export_d394", a), a["destPath"]);
  std::stringstream extract;
  extract << std::ifstream(out.path() / "extract.xml").rdbuf();
  EXPECT_NE(extract.str().find("<CUI>RO18547290</CUI>"), std::string::npos);
  EXPECT_NE(extract.str().find("<TotalBazaImpozabila>1000</TotalBazaImpozabila>"),
            std::string::npos);
}

TEST_F(D394, AMonthByHandRegistrationReverseChargeAdvanceAndZReport) {
  // A customer with a valid Romanian code but not registered for VAT (type 2); an advance
  // of 5,000 + 1,050 cashed in February and settled by the March invoice of 8,000 + 1,680
  // (3,000 + 630 left to declare); a domestic reverse-charge purchase of 3,000 at 0 %
  // (630 self-assessed at 21 %); one posted Z report.
  db.exec(
      "INSERT INTO contacts (id, company_id, contact_type, cui, legal_name, vat_payer) VALUES "
      "('nr', 'c1', 'customer', '24000008', 'Asociația Nouă', 0)");
  issued("k1", "2026-02-10", {{"S", "21", "5000", "1050"}});
  issued("k1", "2026-03-05", {{"S", "21", "8000", "1680"}});
  issued("nr", "2026-03-06", {{"S", "21", "100", "21"}});
  db.exec(
      "UPDATE invoices SET invoice_kind = 'advance' WHERE id = 'i1';"
      "INSERT INTO advance_invoice_settlements (id, company_id, final_invoice_id, "
      "advance_invoice_id, advance_base, advance_vat, advance_vat_rate) VALUES "
      "('s1', 'c1', 'i2', 'i1', '5000', '1050', '21')");
  received("r1", "2026-03-10", "RO16341004", "AE", "0", "3000", "0");
  // Scrap, the category the accountant gave the purchase.
  db.exec(
      "UPDATE received_invoice_vat_lines SET art331_code = '22' WHERE received_invoice_id = 'r1'");
  // A service bought from an Irish supplier under reverse charge belongs to the D390.
  received("r2", "2026-03-11", "IE6388047V", "AE", "0", "2000", "0");
  db.exec(
      "INSERT INTO fiscal_receipts (id, company_id, serie_casa, nr_z, report_date, nr_bonuri, "
      "total, status) VALUES ('z1', 'c1', 'AB123', 7, '2026-03-31', 42, '1210.00', 'POSTED'),"
      "('z2', 'c1', 'AB123', 8, '2026-03-30', 5, '121.00', 'DRAFT');"
      "INSERT INTO fiscal_receipt_vat_lines (id, receipt_id, vat_category, rate, baza, tva) "
      "VALUES ('z1a', 'z1', 'S', '21', '1000.40', '210.08'), ('z2a', 'z2', 'S', '21', '100', "
      "'21')");

  const util::Json d =
      call("compute_d394",
           {{"companyId", "c1"}, {"periodFrom", "2026-03-01"}, {"periodTo", "2026-03-31"}});
  EXPECT_EQ(d["cashRegister"], util::Json::parse(R"({"zReports": 1, "receipts": 42,
            "rates": [{"cota": 21, "baza": 1000, "tva": 210}], "months": [{"luna": 3,
            "registers": 1, "zReports": 1, "receipts": 42, "rates": [{"cota": 21, "baza": 1000,
            "tva": 210}]}]})"));
  ASSERT_EQ(d["purchasePartners"].size(), 2u);
  EXPECT_EQ(d["purchasePartners"][0]["partnerCui"], "RO16341004");
  EXPECT_EQ(d["purchasePartners"][0]["vatRate"], "21");
  EXPECT_EQ(d["purchasePartners"][0]["vat"], "630");

  const std::string text = xml(args("2026-03-01", "2026-03-31"));
  EXPECT_EQ(test::declaration_schema_errors(kD394Xsd, text), "");
  const std::string expected[] = {
      "<op1 tip=\"L\" tip_partener=\"1\" cota=\"21\" cuiP=\"18547290\" denP=\"Client SRL\" "
      "nrFact=\"1\" baza=\"3000\" tva=\"630\"/>",
      "<op1 tip=\"L\" tip_partener=\"2\" cota=\"21\" cuiP=\"24000008\"",
      "<op1 tip=\"C\" tip_partener=\"1\" cota=\"21\" cuiP=\"16341004\" denP=\"Furnizor SA\" "
      "nrFact=\"1\" baza=\"3000\" tva=\"630\">",
      "<op11 nrFactPR=\"1\" codPR=\"22\" bazaPR=\"3000\" tvaPR=\"630\"/>",
      "nrCui1=\"2\" nrCui2=\"1\"",
  };
  for (const auto& e : expected) EXPECT_NE(text.find(e), std::string::npos) << e << "\n" << text;

  // A reverse charge invoiced to a customer not registered for VAT cannot be declared as
  // such: it goes out without VAT and the user is told.
  issued("nr", "2026-03-07", {{"AE", "0", "400", "0"}});
  const util::Json p = preview(args("2026-03-01", "2026-03-31"));
  EXPECT_EQ(test::declaration_schema_errors(kD394Xsd, p["xml"].get<std::string>()), "");
  EXPECT_NE(p["xml"].get<std::string>().find("<op1 tip=\"LS\" tip_partener=\"2\""),
            std::string::npos);
  EXPECT_NE(p["warnings"].dump().find("D394_AE_NEINREGISTRAT"), std::string::npos);
  EXPECT_EQ(p["xml"].get<std::string>().find("6388047V"), std::string::npos);
  EXPECT_EQ(p["warnings"].dump().find("6388047V"), std::string::npos);
}

// A consultancy of 1,000 EUR at 5.0000 invoiced under AE to a French company is supplied in
// France: the D390 carries it, this statement has no row for it, as under K. A domestic
// reverse charge of 400 to a Romanian customer stays a row of type V.
TEST_F(D394, AServiceCodedAeToABusinessOfAnotherStateHasNoRow) {
  db.exec(
      "INSERT INTO contacts (id, company_id, contact_type, cui, legal_name, vat_payer, country) "
      "VALUES ('fr', 'c1', 'customer', 'FR40303265045', 'Conseil SAS', 1, 'FR')");
  issued("fr", "2026-03-03", {{"AE", "0", "1000", "0"}}, "EUR", "5.0000");
  issued("k1", "2026-03-04", {{"AE", "0", "400", "0"}});
  const util::Json d =
      call("compute_d394",
           {{"companyId", "c1"}, {"periodFrom", "2026-03-01"}, {"periodTo", "2026-03-31"}});
  std::string categories;
  for (const auto& p : d["partners"])
    categories += p["partnerCui"].get<std::string>() + ":" + p["vatCategory"].get<std::string>() +
                  " " + p["base"].get<std::string>() + "\n";
  EXPECT_EQ(categories, "FR40303265045:K 5000\nRO18547290:AE 400\n");
  const std::string text = xml(args("2026-03-01", "2026-03-31"));
  EXPECT_EQ(test::declaration_schema_errors(kD394Xsd, text), "");
  EXPECT_NE(text.find("<op1 tip=\"V\" tip_partener=\"1\" cota=\"0\" cuiP=\"18547290\""),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("40303265045"), std::string::npos) << text;
}

// One domestic reverse-charge sale of 100 lei for every goods code offered. Each code is its
// own detail; the summary groups the eleven cereals and technical plants under 21 (11
// invoices, 1,100 lei) and keeps 22 to 31 as they are. Natural gas has no code the form's
// list accepts: a month holding it is refused rather than written.
TEST_F(D394, EveryOfferedGoodsCodePassesTheSchemaAndCerealsAreSummedUnder21) {
  const std::vector<std::string> codes = {"22",     "23",       "24",    "25",   "26",   "27",
                                          "28",     "29",       "30",    "31",   "1001", "1002",
                                          "1003",   "1004",     "1005",  "1201", "1205", "120600",
                                          "121291", "10086000", "120400"};
  for (const auto& code : codes) {
    issued("k1", "2026-03-05", {{"AE", "0", "100", "0"}});
    db.exec("UPDATE invoice_line_items SET art331_code = '" + code + "' WHERE invoice_id = 'i" +
            std::to_string(number) + "'");
  }
  const std::string text = xml(args("2026-03-01", "2026-03-31"));
  EXPECT_EQ(test::declaration_schema_errors(kD394Xsd, text), "");
  for (const auto& code : codes)
    EXPECT_NE(text.find("codPR=\"" + code + "\" bazaPR=\"100\""), std::string::npos) << code;
  EXPECT_NE(text.find("<detaliu bun=\"21\" nrLivV=\"11\" bazaLivV=\"1100\""), std::string::npos)
      << text;
  EXPECT_NE(text.find("<detaliu bun=\"31\" nrLivV=\"1\" bazaLivV=\"100\""), std::string::npos);

  issued("k1", "2026-03-06", {{"AE", "0", "100", "0"}});
  db.exec("UPDATE invoice_line_items SET art331_code = '36' WHERE invoice_id = 'i" +
          std::to_string(number) + "'");
  const std::string r = refusal("preview_d394_xml", args("2026-03-01", "2026-03-31"));
  EXPECT_NE(r.find("F-22 cu Client SRL: codul art. 331 36"), std::string::npos) << r;
}

// Wood (23) and construction works (27) bought by reverse charge from one Romanian supplier:
// 3,000 and 5,000 at 0 %, 630 and 1,050 self-assessed at 21 %. Without their categories the
// preflight names both invoices; given, each is declared under its own code, a reading of
// the XML again keeps them, and a code outside the list or a line that takes none is refused.
TEST_F(D394, AReverseChargePurchaseIsDeclaredUnderTheCategoryGivenIt) {
  received("r1", "2026-03-10", "RO16341004", "AE", "0", "3000", "0");
  received("r2", "2026-03-12", "RO16341004", "AE", "0", "5000", "0");
  received("r3", "2026-03-13", "IE6388047V", "AE", "0", "2000", "0");
  const util::Json period = {{"companyId", "c1"},
                             {"kind", "D394"},
                             {"periodFrom", "2026-03-01"},
                             {"periodTo", "2026-03-31"}};
  const auto missing = [&] {
    std::vector<std::string> out;
    for (const auto& i : call("preflight_declaration", period))
      if (i["code"] == "D394_ART331_LIPSA") {
        EXPECT_EQ(i["severity"], "error");
        out.push_back(i["message"].get<std::string>());
      }
    return out;
  };
  const auto named = missing();
  ASSERT_EQ(named.size(), 2u);
  EXPECT_NE(named[0].find("A r1 de la Furnizor SA"), std::string::npos) << named[0];
  EXPECT_NE(named[1].find("A r2 de la Furnizor SA"), std::string::npos) << named[1];
  // Nor is the statement written with the purchases under a guessed category.
  EXPECT_NE(refusal("preview_d394_xml", args("2026-03-01", "2026-03-31"))
                .find("A r1 de la Furnizor SA: achiziția cu taxare inversă nu are categoria"),
            std::string::npos);

  const auto give = [&](const char* invoice, const char* line, util::Json code) {
    util::Json a = {{"receivedInvoiceId", invoice}, {"companyId", "c1"}, {"lineId", line}};
    if (!code.is_null()) a["code"] = std::move(code);
    return a;
  };
  EXPECT_NE(refusal("set_received_art331_code", give("r1", "r1v", "99")).find("99"),
            std::string::npos);
  EXPECT_NE(refusal("set_received_art331_code", give("r3", "r3v", "23")).find("România"),
            std::string::npos);
  EXPECT_NE(
      refusal("set_received_art331_code",
              {{"receivedInvoiceId", "r1"}, {"companyId", "c2"}, {"lineId", "r1v"}, {"code", "23"}})
          .find("NotFound"),
      std::string::npos);
  call("set_received_art331_code", give("r1", "r1v", "23"));
  call("set_received_art331_code", give("r2", "r2v", "27"));
  EXPECT_TRUE(missing().empty());

  // Read again from its XML, the invoice's reverse-charge line keeps its category.
  db::ReceivedVatLine again;
  again.vat_rate = "0", again.vat_category = "AE", again.base_amount = "3000";
  again.vat_amount = "0";
  db::replace_received_vat(*db.pool, "r1", {}, {again}, std::nullopt, std::nullopt);
  EXPECT_EQ(db::list_received_vat_lines(*db.pool, "r1").at(0).art331_code, "23");

  const std::string text = xml(args("2026-03-01", "2026-03-31"));
  EXPECT_EQ(test::declaration_schema_errors(kD394Xsd, text), "");
  for (const char* e : {"<op11 nrFactPR=\"1\" codPR=\"23\" bazaPR=\"3000\" tvaPR=\"630\"/>",
                        "<op11 nrFactPR=\"1\" codPR=\"27\" bazaPR=\"5000\" tvaPR=\"1050\"/>"})
    EXPECT_NE(text.find(e), std::string::npos) << e << "\n" << text;
  EXPECT_EQ(text.find("codPR=\"22\""), std::string::npos) << text;

  // Cleared, the purchase is named again.
  call("set_received_art331_code", give("r2", "r2v", nullptr));
  EXPECT_EQ(missing().size(), 1u);
}

TEST_F(D394, AQuarterWithZReportsAndEveryPartnerTypeByHand) {
  db.exec(
      "INSERT INTO contacts (id, company_id, contact_type, cui, legal_name, vat_payer) VALUES "
      "('nr', 'c1', 'customer', '24000008', 'Asociația Nouă', 0),"
      "('pf2', 'c1', 'customer', NULL, 'Maria Ionescu', 0),"
      "('de', 'c1', 'customer', 'DE811128135', 'Kunde GmbH', 0)");
  issued("k1", "2026-01-15", {{"S", "21", "1000", "210"}});
  issued("nr", "2026-02-03", {{"S", "21", "200", "42"}});
  issued("pf", "2026-02-10", {{"S", "21", "100", "21"}});  // collected through the register
  issued("pf2", "2026-03-05", {{"S", "11", "300", "33"}});
  issued("de", "2026-03-06", {{"S", "21", "100", "21"}});
  received("r1", "2026-01-20", "RO16341004", "S", "21", "400", "84");
  // Two registers in January, one in February and March; February's Z report collected
  // invoice F-3 (121), which the statement declares as an invoice; a draft counts nowhere.
  db.exec(
      "INSERT INTO fiscal_receipts (id, company_id, serie_casa, nr_z, report_date, nr_bonuri, "
      "total, numerar, status) VALUES "
      "('z1', 'c1', 'AB1', 1, '2026-01-31', 30, '1210.00', '1210.00', 'POSTED'),"
      "('z2', 'c1', 'AB2', 1, '2026-01-31', 10, '222.00', '222.00', 'POSTED'),"
      "('z3', 'c1', 'AB1', 2, '2026-02-28', 25, '726.00', '726.00', 'POSTED'),"
      "('z4', 'c1', 'AB1', 3, '2026-03-31', 12, '474.00', '474.00', 'POSTED'),"
      "('z5', 'c1', 'AB1', 4, '2026-03-30', 9, '121.00', '121.00', 'DRAFT');"
      "INSERT INTO fiscal_receipt_vat_lines (id, receipt_id, vat_category, rate, baza, tva) "
      "VALUES ('l1', 'z1', 'S', '21', '1000.00', '210.00'), ('l2', 'z2', 'S', '11', '200.00', "
      "'22.00'), ('l3', 'z3', 'S', '21', '600.00', '126.00'), ('l4', 'z4', 'S', '21', '300.00', "
      "'63.00'), ('l5', 'z4', 'S', '11', '100.00', '11.00'), ('l6', 'z5', 'S', '21', '100.00', "
      "'21.00');"
      "INSERT INTO fiscal_receipt_invoice_links (id, receipt_id, invoice_id, amount, pay_means) "
      "VALUES ('k', 'z3', 'i3', '121.00', 'CASH')");

  const util::Json a = args("2026-01-01", "2026-03-31", submission("T"));
  const util::Json p = preview(a);
  const std::string text = p["xml"].get<std::string>();
  EXPECT_EQ(test::declaration_schema_errors(kD394Xsd, text), "");
  // By hand: January 1,000 + 210 and 200 + 22 on two registers; February 600 + 126 less the
  // invoice's 100 + 21; March 300 + 63 and 100 + 11.
  const std::string expected[] = {
      "<informatii nrCui1=\"2\" nrCui2=\"1\" nrCui3=\"2\" nrCui4=\"1\" nr_BF_i1=\"77\" "
      "incasari_i1=\"2511\" incasari_i2=\"0\" nrFacturi_terti=\"0\" nrFacturi_benef=\"0\" "
      "nrFacturi=\"5\"",
      "totalPlata_A=\"2106\"",
      "<rezumat2 cota=\"11\" bazaFSLcod=\"0\" TVAFSLcod=\"0\" bazaFSL=\"0\" TVAFSL=\"0\" "
      "bazaFSA=\"0\" TVAFSA=\"0\" bazaFSAI=\"0\" TVAFSAI=\"0\" bazaBFAI=\"0\" TVABFAI=\"0\" "
      "nrFacturiL=\"1\" bazaL=\"300\" tvaL=\"33\" nrFacturiA=\"0\" bazaA=\"0\" tvaA=\"0\" "
      "nrFacturiAI=\"0\" bazaAI=\"0\" tvaAI=\"0\" baza_incasari_i1=\"300\" "
      "tva_incasari_i1=\"33\"",
      "nrFacturiL=\"4\" bazaL=\"1400\" tvaL=\"294\" nrFacturiA=\"1\" bazaA=\"400\" "
      "tvaA=\"84\" nrFacturiAI=\"0\" bazaAI=\"0\" tvaAI=\"0\" baza_incasari_i1=\"1800\" "
      "tva_incasari_i1=\"378\"",
      "<op1 tip=\"L\" tip_partener=\"3\" cota=\"21\" denP=\"Ion Popescu\" nrFact=\"1\" "
      "baza=\"100\" tva=\"21\"/>",
      "<op1 tip=\"L\" tip_partener=\"3\" cota=\"11\" denP=\"Maria Ionescu\" nrFact=\"1\" "
      "baza=\"300\" tva=\"33\"/>",
      "<op1 tip=\"L\" tip_partener=\"4\" cota=\"21\" cuiP=\"DE811128135\"",
      "<op1 tip=\"L\" tip_partener=\"2\" cota=\"21\" cuiP=\"24000008\"",
      "  <op2 tip_op2=\"I1\" luna=\"1\" nrAMEF=\"2\" nrBF=\"40\" total=\"1432\" baza20=\"0\" "
      "baza9=\"0\" baza5=\"0\" TVA20=\"0\" TVA9=\"0\" TVA5=\"0\" baza19=\"0\" TVA19=\"0\" "
      "baza21=\"1000\" TVA21=\"210\" baza11=\"200\" TVA11=\"22\"/>\n"
      "  <op2 tip_op2=\"I1\" luna=\"2\" nrAMEF=\"1\" nrBF=\"25\" total=\"605\" baza20=\"0\" "
      "baza9=\"0\" baza5=\"0\" TVA20=\"0\" TVA9=\"0\" TVA5=\"0\" baza19=\"0\" TVA19=\"0\" "
      "baza21=\"500\" TVA21=\"105\" baza11=\"0\" TVA11=\"0\"/>\n"
      "  <op2 tip_op2=\"I1\" luna=\"3\" nrAMEF=\"1\" nrBF=\"12\" total=\"474\" baza20=\"0\" "
      "baza9=\"0\" baza5=\"0\" TVA20=\"0\" TVA9=\"0\" TVA5=\"0\" baza19=\"0\" TVA19=\"0\" "
      "baza21=\"300\" TVA21=\"63\" baza11=\"100\" TVA11=\"11\"/>\n"
      "</declaratie394>\n",
  };
  for (const auto& e : expected) EXPECT_NE(text.find(e), std::string::npos) << e << "\n" << text;
  std::size_t op1_rows = 0, tp3_rows = 0;
  const std::string individual = "<op1 tip=\"L\" tip_partener=\"3\"";
  for (auto at = text.find("<op1 "); at != std::string::npos; at = text.find("<op1 ", at + 1)) {
    ++op1_rows;
    if (text.compare(at, individual.size(), individual) == 0) ++tp3_rows;
  }
  EXPECT_EQ(op1_rows, 6u);
  EXPECT_EQ(tp3_rows, 2u);

  // The quarter's D300 declares the same sales in rows 9 (21 %) and 10 (11 %).
  util::Json d300_args = {
      {"companyId", "c1"}, {"periodFrom", "2026-01-01"}, {"periodTo", "2026-03-31"}};
  const util::Json d300 = call("compute_d300", d300_args);
  std::map<std::string, std::int64_t> rows;
  for (const auto& r : d300["rows"])
    rows[r["name"].get<std::string>()] = r["value"].get<std::int64_t>();
  EXPECT_EQ(rows["R9_1"], 1400 + 1800);
  EXPECT_EQ(rows["R9_2"], 294 + 378);
  EXPECT_EQ(rows["R10_1"], 300 + 300);
  EXPECT_EQ(rows["R10_2"], 33 + 33);

  // The dialog's figures are the user's to change: February typed again replaces the books,
  // a month outside the quarter or a negative figure is refused.
  util::Json typed = a;
  typed["submission"]["op2"] = util::Json::parse(R"([{"luna": 2, "registers": 3,
      "zReports": 1, "receipts": 20, "rates": [{"cota": 21, "baza": 400, "tva": 84}]}])");
  const std::string edited = xml(typed);
  EXPECT_EQ(test::declaration_schema_errors(kD394Xsd, edited), "");
  EXPECT_NE(edited.find("nr_BF_i1=\"20\" incasari_i1=\"484\""), std::string::npos) << edited;
  EXPECT_NE(edited.find("<op2 tip_op2=\"I1\" luna=\"2\" nrAMEF=\"3\" nrBF=\"20\" total=\"484\""),
            std::string::npos);
  EXPECT_EQ(edited.find("luna=\"1\" nrAMEF"), std::string::npos);
  typed["submission"]["op2"][0]["luna"] = 4;
  EXPECT_NE(refusal("preview_d394_xml", typed).find("ale lunii 4 nu sunt în perioada declarată"),
            std::string::npos);
  typed["submission"]["op2"][0]["luna"] = 2;
  typed["submission"]["op2"][0]["rates"][0]["tva"] = -1;
  EXPECT_NE(refusal("preview_d394_xml", typed).find("ale lunii 2 au o valoare negativă"),
            std::string::npos);
}

// A month read in parts (its thirds, where cores allow): an invoice is counted once, and so
// is a final invoice that a settled advance names beside its own lines. The advance's
// group counts the invoice once too, whether the invoice has a line there or not.
TEST_F(D394, InvoicesAcrossTheMonthAndSettledAdvancesCountOnce) {
  db.exec(
      "INSERT INTO contacts (id, company_id, contact_type, cui, legal_name, vat_payer) VALUES "
      "('u1', 'c1', 'customer', 'RO11111110', 'Client Unu SRL', 1),"
      "('u2', 'c1', 'customer', 'RO22222220', 'Client Doi SRL', 1)");
  issued("u1", "2025-08-20", {{"S", "19", "1000", "190"}});  // i1, settled by i5
  issued("u2", "2025-08-21", {{"S", "19", "500", "95"}});    // i2, settled by i6
  issued("u1", "2025-09-02", {{"S", "19", "100", "19"}});
  issued("u1", "2025-09-14", {{"S", "19", "200", "38"}, {"S", "19", "50", "9.50"}});
  issued("u1", "2025-09-27", {{"S", "19", "3000", "570"}});
  issued("u2", "2025-09-20", {{"Z", "0", "800", "0"}});
  db.exec(
      "UPDATE invoices SET invoice_kind = 'advance' WHERE id IN ('i1', 'i2');"
      "INSERT INTO advance_invoice_settlements (id, company_id, final_invoice_id, "
      "advance_invoice_id, advance_base, advance_vat, advance_vat_rate) VALUES "
      "('s1', 'c1', 'i5', 'i1', '1000', '190', '19'), "
      "('s2', 'c1', 'i6', 'i2', '500', '95', '19')");
  {
    // Idle connections, each of which can read a part.
    auto a = state().pool().acquire();
    auto b = state().pool().acquire();
    auto c = state().pool().acquire();
  }
  const util::Json d =
      call("compute_d394",
           {{"companyId", "c1"}, {"periodFrom", "2025-09-01"}, {"periodTo", "2025-09-30"}});
  std::map<std::string, std::int64_t> groups;
  for (const auto& p : d["partners"])
    groups[p["partnerName"].get<std::string>() + " " + p["vatCategory"].get<std::string>()] =
        p["invoiceCount"].get<std::int64_t>();
  EXPECT_EQ(groups, (std::map<std::string, std::int64_t>{
                        {"Client Unu SRL S", 3}, {"Client Doi SRL Z", 1}, {"Client Doi SRL S", 1}}))
      << d["partners"].dump();
  EXPECT_EQ(d["invoiceCount"], 4);
  EXPECT_EQ(d["declaredSalesInvoiceCount"], 4);
  EXPECT_EQ(d["totalBase"], "2650");
}

TEST_F(D394, FiguresGroupAndCountAsTheScreenShowsThem) {
  issued("k1", "2025-08-04", {{"S", "19.00", "10.005", "1"}, {"Z", "0", "5", "0"}});
  issued("k2", "2025-08-05", {{"S", "0.19", "10.005", "1"}});
  issued("pf", "2025-08-06", {{"Z", "0", "7", "0"}});
  received("r1", "2025-08-10", "RO16341004", "S", "21", "100", "21");
  db.exec(
      "INSERT INTO received_invoices (id, company_id, anaf_download_id, issuer_cui, "
      "issuer_name, total_amount, currency, issue_date, xml_path, status) VALUES "
      "('r2', 'c1', 'r2', '1', 'X', '0', 'RON', '2025-08-11', '/x', 'NEW')");
  const util::Json d =
      call("compute_d394",
           {{"companyId", "c1"}, {"periodFrom", "2025-08-01"}, {"periodTo", "2025-08-31"}});
  ASSERT_EQ(d["partners"].size(), 3u);
  EXPECT_EQ(d["partners"][0]["vatRate"], "19");
  EXPECT_EQ(d["partners"][0]["invoiceCount"], 2);
  EXPECT_EQ(d["partners"][0]["base"], "20.01");
  EXPECT_EQ(d["totalBase"], "32.01");
  EXPECT_EQ(d["invoiceCount"], 3);
  EXPECT_EQ(d["declaredSalesInvoiceCount"], 2);
  EXPECT_EQ(d["purchaseInvoiceCount"], 2);
  EXPECT_EQ(d["purchaseUnparsedCount"], 1);
  EXPECT_EQ(d["purchasePartners"][0]["cashVat"], false);
}

}  // namespace
}  // namespace tovanel::testing
