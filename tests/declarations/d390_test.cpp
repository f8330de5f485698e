// The recapitulative statement of intra-EU operations: grouping, what is left out and
// named, the period checks, the XML against the authority's schema, and the export.

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "declarations/support/declaration_schema.hpp"
#include "support/command_fixture.hpp"

namespace tovanel::testing {
namespace {

namespace fs = std::filesystem;

class D390 : public CommandFixture {
 protected:
  D390() {
    login_as("u1", "ana", "contabil");
    db.exec(
        "INSERT INTO companies (id, cui, legal_name, address, city, county, phone, email) VALUES "
        "('c1', ' ro14399840 ', 'Alfa & Fiii SRL', 'Str. A 1', '', '', NULL, 'a@alfa.ro');"
        "INSERT INTO contacts (id, company_id, contact_type, cui, legal_name, country) VALUES "
        "('de', 'c1', 'customer', 'DE811128135', 'Kunde GmbH', 'DE'),"
        "('fr', 'c1', 'customer', 'FR40303265045', 'Client d''Or', 'FR'),"
        "('ro', 'c1', 'customer', 'RO12345678', 'Client SRL', 'RO'),"
        "('nc', 'c1', 'customer', '', 'Fără cod', 'DE')");
  }

  void received(const std::string& id, const std::string& date, const std::string& cui,
                const std::string& name, const std::string& kind,
                const std::vector<std::string>& bases, const std::string& currency = "RON",
                const std::string& rate = "NULL") {
    db.exec(
        "INSERT INTO received_invoices (id, company_id, anaf_download_id, issuer_cui, "
        "issuer_name, series, number, total_amount, currency, issue_date, xml_path, status, "
        "intra_eu_kind, exchange_rate) VALUES ('" +
        id + "', 'c1', '" + id + "', '" + cui + "', '" + name + "', 'A', '" + id + "', '0', '" +
        currency + "', '" + date + "', '/x', 'NEW', '" + kind + "', " + rate + ")");
    for (std::size_t i = 0; i < bases.size(); ++i)
      db.exec(
          "INSERT INTO received_invoice_vat_lines (id, received_invoice_id, vat_rate, "
          "vat_category, base_amount, vat_amount) VALUES ('" +
          id + std::to_string(i) + "', '" + id + "', '0', 'K', '" + bases[i] + "', '0')");
  }

  void issued(const std::string& id, const std::string& date, const std::string& contact,
              const std::string& kind, const std::string& base,
              const std::string& status = "VALIDATED") {
    db.exec(
        "INSERT INTO invoices (id, company_id, contact_id, series, number, full_number, "
        "issue_date, due_date, currency, subtotal_amount, vat_amount, total_amount, status) "
        "VALUES ('" +
        id + "', 'c1', " + (contact.empty() ? "NULL" : "'" + contact + "'") + ", 'F', " +
        std::to_string(++number) + ", 'F-" + id + "', '" + date + "', '" + date + "', 'RON', '" +
        base + "', '0', '" + base + "', '" + status +
        "');"
        "INSERT INTO invoice_line_items (id, invoice_id, position, name, quantity, unit, "
        "unit_price, vat_rate, vat_category, subtotal_amount, vat_amount, total_amount, "
        "revenue_kind) VALUES ('l" +
        id + "', '" + id + "', 1, 'x', '1', 'buc', '" + base + "', '0', 'K', '" + base +
        "', '0', '" + base + "', '" + kind + "')");
  }

  int number = 0;

  util::Json period(const std::string& from = "2026-05-01", const std::string& to = "2026-05-31") {
    return {{"companyId", "c1"}, {"periodFrom", from}, {"periodTo", to}};
  }

  // Every statement goes through the authority's schema. The schema demands a call-off
  // stock line, which only a month with such stock has: without one its complaint about
  // the missing `cos` is the only one allowed.
  static void expect_schema(const std::string& xml, bool call_off) {
    const std::string errors = test::declaration_schema_errors("d390_12022021.xsd", xml);
    if (call_off) {
      EXPECT_EQ(errors, "") << xml;
      return;
    }
    std::istringstream lines(errors);
    std::string line;
    int complaints = 0;
    while (std::getline(lines, line)) {
      if (line.find("fails to validate") != std::string::npos || line.empty()) continue;
      ++complaints;
      EXPECT_NE(line.find("Expected is ( {mfp:anaf:dgti:d390:declaratie:v3}cos )"),
                std::string::npos)
          << line;
    }
    EXPECT_EQ(complaints, 1) << errors;
  }

  std::string preview(util::Json args) {
    const bool call_off = args.contains("submission") && args["submission"].is_object() &&
                          args["submission"].contains("cos") && !args["submission"]["cos"].empty();
    const std::string xml = call("preview_d390_xml", std::move(args)).get<std::string>();
    expect_schema(xml, call_off);
    return xml;
  }
};

TEST_F(D390, GroupsByTypeCountryAndNumberAndNamesWhatItLeavesOut) {
  received("r1", "2026-05-03", "de 123.456-789", "", "goods", {"600.4"});
  received("r2", "2026-05-04", "DE123456789", "Lieferant AG", "goods", {"400.4"});
  received("r3", "2026-05-05", "RO12345678", "Furnizor RO", "goods", {"10", "20"});
  received("r4", "2026-05-06", "GR094259216", "Greek AE", "services", {"50"});
  received("r5", "2026-05-07", "EL094259216", "Greek AE", "services", {"0.4", "0.4"});
  received("r6", "2026-05-08", "DE1", "Eins", "services", {"0.49"});
  issued("i1", "2026-05-10", "de", "goods", "900");
  issued("i2", "2026-05-11", "de", "service", "100");
  issued("i3", "2026-05-12", "fr", "product", "500");
  issued("i4", "2026-05-13", "nc", "goods", "70");
  issued("i5", "2026-05-14", "ro", "goods", "80");

  const util::Json d = call("compute_d390", period());
  EXPECT_EQ(d["luna"], 5);
  EXPECT_EQ(d["an"], 2026);
  std::string ops;
  for (const auto& o : d["operations"])
    ops += o["tip"].get<std::string>() + " " + o["tara"].get<std::string>() + " " +
           o["codO"].get<std::string>() + " " + o["denO"].get<std::string>() + " " +
           std::to_string(o["baza"].get<std::int64_t>()) + "\n";
  EXPECT_EQ(ops,
            "A DE 123456789 Lieferant AG 1001\n"
            "L DE 811128135 Kunde GmbH 900\n"
            "L FR 40303265045 Client d'Or 500\n"
            "P DE 811128135 Kunde GmbH 100\n"
            "S EL 094259216 Greek AE 1\n");  // the DE1 group of 0.49 lei rounds away silently
  EXPECT_EQ(d["dropped"], 4);                // r3 once for two lines, r4, i4, i5
  std::string excluded;
  for (const auto& e : d["excluded"])
    excluded += e["reason"].get<std::string>() + " " + e["document"].get<std::string>() + " " +
                e["partnerCode"].get<std::string>() + "\n";
  EXPECT_EQ(excluded,
            "partener factura primită A r3 RO12345678\n"
            "partener factura primită A r4 GR094259216\n"
            "partener factura F-i4 \n"
            "partener factura F-i5 RO12345678\n");
}

TEST_F(D390, ForeignAmountsNeedTheirRateAndReversalsBeyondTheMonthAreNamed) {
  received("r1", "2026-05-03", "DE123456789", "Lieferant AG", "goods", {"100.555"}, "EUR",
           "4.9735");
  received("r2", "2026-05-04", "DE123456789", "Lieferant AG", "goods", {"1"}, "ron", "0");
  EXPECT_EQ(call("compute_d390", period())["operations"][0]["baza"], 501);  // 500.11 + 1

  received("r3", "2026-05-05", "FR40303265045", "Fournisseur", "goods", {"10"}, "EUR", "NULL");
  EXPECT_NE(refusal("compute_d390", period()).find("A r3"), std::string::npos);
  db.exec("DELETE FROM received_invoice_vat_lines WHERE received_invoice_id = 'r3'");
  received("r4", "2026-05-06", "FR40303265045", "Fournisseur", "goods", {"zece"});
  EXPECT_NE(refusal("compute_d390", period()).find("A r4"), std::string::npos);
  db.exec("DELETE FROM received_invoice_vat_lines WHERE received_invoice_id = 'r4'");

  // A June reversal of a May supply outweighs June: left out, counted and named.
  issued("s1", "2026-06-02", "de", "goods", "-300", "VALIDATED");
  const util::Json june = call("compute_d390", period("2026-06-01", "2026-06-30"));
  EXPECT_TRUE(june["operations"].empty());
  EXPECT_EQ(june["dropped"], 1);
  ASSERT_EQ(june["excluded"].size(), 1u);
  EXPECT_EQ(june["excluded"][0]["reason"], "baza_negativa");
  EXPECT_EQ(june["excluded"][0]["partnerName"], "Kunde GmbH");
  EXPECT_EQ(june["excluded"][0]["baza"], -300);
  EXPECT_EQ(refusal("preview_d390_xml", period("2026-06-01", "2026-06-30")),
            "Validation: Date invalide: Nu există operațiuni intra-UE de raportat în perioada "
            "selectată.");
}

TEST_F(D390, ReverseChargeWithAnEuPartnerIsAServiceAndADomesticOneIsNotReported) {
  // A cloud service bought from an Irish supplier invoiced as reverse charge (AE), a
  // domestic reverse charge from a Romanian supplier, a consultancy service sold to a
  // French customer as AE and a domestic AE sale.
  received("r1", "2026-05-03", "IE6388047V", "Cloud Ltd", "services", {});
  db.exec(
      "INSERT INTO received_invoice_vat_lines (id, received_invoice_id, vat_rate, vat_category, "
      "base_amount, vat_amount) VALUES ('r1a', 'r1', '0', 'AE', '2000', '0')");
  received("r2", "2026-05-04", "RO16341004", "Furnizor SA", "goods", {});
  db.exec(
      "INSERT INTO received_invoice_vat_lines (id, received_invoice_id, vat_rate, vat_category, "
      "base_amount, vat_amount) VALUES ('r2a', 'r2', '0', 'AE', '3000', '0')");
  issued("i1", "2026-05-10", "fr", "service", "700");
  issued("i2", "2026-05-11", "ro", "goods", "900");
  db.exec("UPDATE invoice_line_items SET vat_category = 'AE'");

  const util::Json d = call("compute_d390", period());
  std::string ops;
  for (const auto& o : d["operations"])
    ops += o["tip"].get<std::string>() + " " + o["tara"].get<std::string>() + " " +
           o["codO"].get<std::string>() + " " + std::to_string(o["baza"].get<std::int64_t>()) +
           "\n";
  EXPECT_EQ(ops, "P FR 40303265045 700\nS IE 6388047V 2000\n");
  EXPECT_EQ(d["dropped"], 0);  // the domestic reverse charges are no one's fault
  const std::string xml = preview(period());
  EXPECT_NE(xml.find("bazaP=\"700\" bazaS=\"2000\""), std::string::npos) << xml;
}

TEST_F(D390, RefusesPeriodsThatAreNoMonthOfTheForm) {
  const struct {
    const char* from;
    const char* to;
    const char* expected;
  } cases[] = {
      {"2019-12-01", "2019-12-31", "Perioadă D390 invalidă: '2019-12-01' (aștept YYYY-MM-DD)"},
      {"2025-13-01", "2025-13-31", "Perioadă D390 invalidă: '2025-13-01' (aștept YYYY-MM-DD)"},
      {"2025-1-01", "2025-01-31", "Perioadă D390 invalidă: '2025-1-01' (aștept YYYY-MM-DD)"},
      {"25-01-01", "2025-01-31", "Perioadă D390 invalidă: '25-01-01' (aștept YYYY-MM-DD)"},
      {"2025-05-01", "2025-05-32", "Perioadă D390 invalidă: '2025-05-32' (aștept YYYY-MM-DD)"},
      {"2025-05-15", "2025-04-30",
       "Perioadă D390 invalidă: sfârșitul '2025-04-30' este înaintea începutului '2025-05-15'."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from);
    EXPECT_EQ(refusal("compute_d390", period(c.from, c.to)),
              std::string("Validation: Date invalide: ") + c.expected);
  }
  // The statement is monthly: a quarter, or part of a month, is refused.
  for (const auto& [from, to] :
       {std::pair{"2025-10-01", "2025-12-31"}, std::pair{"2025-05-15", "2025-05-31"},
        std::pair{"2025-05-01", "2025-05-30"}})
    EXPECT_EQ(refusal("compute_d390", period(from, to)),
              std::string("Validation: Date invalide: D390 este o declarație lunară (art. 325 "
                          "Cod fiscal): perioada ") +
                  from + " – " + to +
                  " nu este o lună calendaristică. Alegeți prima și ultima zi a aceleiași luni.")
        << from;
  EXPECT_EQ(call("compute_d390", period("2024-02-01", "2024-02-29"))["luna"], 2);
}

TEST_F(D390, TheStatementFollowsTheSchemaWithTheCallOffStockTheUserGives) {
  received("r1", "2026-05-03", "DE123456789", "Lieferant <AG>", "goods", {"1000"});
  issued("i1", "2026-05-10", "fr", "goods", "500");
  const std::string xml = preview(period());
  EXPECT_EQ(xml,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<declaratie390 xmlns=\"mfp:anaf:dgti:d390:declaratie:v3\" luna=\"5\" an=\"2026\" "
            "d_rec=\"0\" nume_declar=\"Alfa &amp; Fiii SRL\" prenume_declar=\"-\" "
            "functie_declar=\"Administrator\" cui=\"14399840\" den=\"Alfa &amp; Fiii SRL\" "
            "adresa=\"Str. A 1\" mail=\"a@alfa.ro\" totalPlata_A=\"1502\">\n"
            "  <rezumat nr_pag=\"1\" nrOPI=\"2\" bazaL=\"500\" bazaT=\"0\" bazaA=\"1000\" "
            "bazaP=\"0\" bazaS=\"0\" bazaR=\"0\" total_baza=\"1500\"/>\n"
            "  <operatie tip=\"A\" tara=\"DE\" codO=\"123456789\" denO=\"Lieferant &lt;AG&gt;\" "
            "baza=\"1000\"/>\n"
            "  <operatie tip=\"L\" tara=\"FR\" codO=\"40303265045\" denO=\"Client d&apos;Or\" "
            "baza=\"500\"/>\n"
            "</declaratie390>");

  expect_schema(xml, false);

  // The month's call-off stock, typed by the user, goes before the operations.
  util::Json with_cos = period();
  with_cos["submission"] = {{"cos",
                             {{{"tip", "A"}, {"taraM1", "DE"}, {"codM1", "811128135"}},
                              {{"tip", "B"},
                               {"taraM1", "DE"},
                               {"codM1", "811128135"},
                               {"motiv", 2},
                               {"taraM2", "AT"},
                               {"codM2", "U12345678"}}}}};
  const std::string cos = preview(with_cos);
  EXPECT_NE(cos.find("total_baza=\"1500\"/>\n"
                     "  <cos tip=\"A\" tara_m1=\"DE\" cod_m1=\"811128135\"/>\n"
                     "  <cos tip=\"B\" tara_m1=\"DE\" cod_m1=\"811128135\" motiv=\"2\" "
                     "tara_m2=\"AT\" cod_m2=\"U12345678\"/>\n"
                     "  <operatie tip=\"A\""),
            std::string::npos)
      << cos;
  const struct {
    util::Json line;
    const char* expected;
  } bad[] = {
      {{{"tip", "C"}, {"taraM1", "DE"}, {"codM1", "1"}}, "rândul 1: tipul trebuie să fie A"},
      {{{"tip", "A"}, {"taraM1", "RO"}, {"codM1", "1"}}, "„RO” nu este un cod de țară UE"},
      {{{"tip", "A"}, {"taraM1", "DE"}, {"codM1", "DE-811128135"}}, "codul de TVA al clientului"},
      {{{"tip", "B"}, {"taraM1", "DE"}, {"codM1", "1"}}, "înlocuirea clientului (tip B) cere"},
      {{{"tip", "B"},
        {"taraM1", "DE"},
        {"codM1", "1"},
        {"motiv", 4},
        {"taraM2", "AT"},
        {"codM2", "2"}},
       "motivul înlocuirii trebuie să fie 1, 2 sau 3"},
  };
  for (const auto& b : bad) {
    SCOPED_TRACE(b.expected);
    util::Json args = period();
    args["submission"] = {{"cos", util::Json::array({b.line})}};
    const std::string r = refusal("preview_d390_xml", args);
    EXPECT_EQ(r.rfind("Validation: ", 0), 0u) << r;
    EXPECT_NE(r.find(b.expected), std::string::npos) << r;
  }

  const util::Json typed = {{"numeDeclar", "   "}, {"prenumeDeclar", " Ana "}, {"dRec", true}};
  util::Json args = period();
  args["submission"] = typed;
  const std::string rec = preview(args);
  EXPECT_NE(rec.find("d_rec=\"1\" nume_declar=\"Alfa &amp; Fiii SRL\" prenume_declar=\" Ana \""),
            std::string::npos);
  args["submission"] = {{"dRec", nullptr}};
  EXPECT_NE(refusal("preview_d390_xml", args), "");
}

TEST_F(D390, ExportWritesTheFileRecordsTheFilingAndLocksTheMonth) {
  TempDir out;
  const fs::path dest = out.path() / "d390.xml";
  util::Json args = period();
  args["destPath"] = "relative.xml";
  EXPECT_EQ(refusal("export_d390", args),
            "Validation: Date invalide: Calea trebuie să fie absolută.");
  args["destPath"] = dest.string();
  EXPECT_EQ(refusal("export_d390", args),
            "Validation: Date invalide: Nu există operațiuni intra-UE de raportat în perioada "
            "selectată.");
  EXPECT_FALSE(fs::exists(dest));
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM period_locks"), 0);

  issued("i1", "2026-05-10", "de", "goods", "900");
  args["submission"] = {{"dRec", true}};
  EXPECT_EQ(call("export_d390", args), dest.string());
  std::ifstream in(dest);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), preview(args));
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM declaration_filings WHERE kind = 'D390' AND period = "
                      "'2026-05' AND is_rectificative = 1"),
            1);
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM period_locks WHERE source = 'declaration:D390'"), 1);
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM period_locks WHERE period = '2026-05'"), 1);

  // A file the system cannot create: the name with the staging suffix is too long.
  const fs::path unwritable = out.path() / (std::string(240, 'd') + ".xml");
  args["destPath"] = unwritable.string();
  const std::string failed = refusal("export_d390", args);
  EXPECT_EQ(failed.rfind("Other: write D390: ", 0), 0u) << failed;
  EXPECT_FALSE(fs::exists(unwritable));
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM declaration_filings WHERE kind = 'D390'"), 1);
}

}  // namespace
}  // namespace tovanel::testing
