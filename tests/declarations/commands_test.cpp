#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "declarations/support/declaration_schema.hpp"
#include "domain/declarations/duk.hpp"
#include "support/command_fixture.hpp"
#include "support/fake_kit.hpp"

namespace tovanel::testing {
namespace {

namespace fs = std::filesystem;

class DeclarationCommands : public CommandFixture {
 protected:
  DeclarationCommands() {
    login_as("u1", "ana", "contabil");
    db.exec(
        "INSERT INTO companies (id, cui, legal_name, address, city, county) VALUES "
        "('c1', '14399840', 'Alfa SRL', 'Str. A 1', 'Cluj-Napoca', 'CJ');"
        "INSERT INTO contacts (id, company_id, contact_type, cui, legal_name, country) VALUES "
        "('k1', 'c1', 'customer', 'RO12345678', 'Client SRL', 'RO');"
        "INSERT INTO invoices (id, company_id, contact_id, series, number, full_number, "
        "issue_date, due_date, currency, subtotal_amount, vat_amount, total_amount, status) "
        "VALUES ('i1', 'c1', 'k1', 'F', 1, 'F1', '2026-03-05', '2026-03-05', 'RON', '1000', "
        "'210', '1210', 'VALIDATED');"
        "INSERT INTO invoice_line_items (id, invoice_id, position, name, quantity, unit, "
        "unit_price, vat_rate, vat_category, subtotal_amount, vat_amount, total_amount) VALUES "
        "('l1', 'i1', 1, 'x', '1', 'buc', '1000', '21', 'S', '1000.00', '210.00', '1210.00')");
  }

  util::Json submission(const std::string& tip = "L") {
    return {{"numeDeclar", "Pop"}, {"prenumeDeclar", "Ana"}, {"functieDeclar", "Administrator"},
            {"caen", "6201"},      {"banca", "BT"},          {"cont", "RO49AAAA1B31007593840000"},
            {"tipDecont", tip}};
  }

  util::Json export_args(bool override) {
    return {{"companyId", "c1"},         {"periodFrom", "2026-03-01"},
            {"periodTo", "2026-03-31"},  {"submission", submission()},
            {"destPath", dest.string()}, {"skipDukOverride", override}};
  }

  TempDir out;
  fs::path dest = out.path() / "d300_2026_03.xml";
};

TEST_F(DeclarationCommands, ARefusedExportThenExportAnyway) {
  FakeKit kit("printf 'E: Suma de control invalidă\\n' > \"$7\"; echo Erori");
  ScopedEnv env(std::string(domain::kDukKitVariable), kit.root().string());
  const util::Json refused = call("export_d300_official", export_args(false));
  EXPECT_EQ(refused.dump().substr(0, 60),
            R"({"path":"","written":false,"dukAvailable":true,"dukPassed":f)");
  EXPECT_FALSE(fs::exists(dest));
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM period_locks"), 0);

  const util::Json written = call("export_d300_official", export_args(true));
  EXPECT_TRUE(written["written"].get<bool>());
  EXPECT_FALSE(written["dukPassed"].get<bool>());
  EXPECT_EQ(written["issues"][0]["code"], "DUK");
  ASSERT_TRUE(fs::exists(dest));
  std::ifstream in(dest);
  EXPECT_EQ(test::declaration_schema_errors("d300_v12_11022026.xsd",
                                            std::string(std::istreambuf_iterator<char>(in), {})),
            "");
  const util::Json filings = call("list_declaration_filings", {{"companyId", "c1"}});
  ASSERT_EQ(filings.size(), 1u);
  EXPECT_EQ(filings[0]["kind"], "D300");
  EXPECT_EQ(filings[0]["period"], "2026-03");
  EXPECT_EQ(filings[0]["anafStatus"], "EXPORTED");
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM period_locks WHERE period = '2026-03' AND source = "
                      "'declaration:D300'"),
            1);

  const std::string id = filings[0]["id"];
  EXPECT_EQ(refusal("set_declaration_filing_status",
                    {{"id", id}, {"companyId", "c1"}, {"newStatus", "submitted"}}),
            "Validation: Date invalide: Stare ANAF invalidă: 'submitted'. Valori permise: "
            "EXPORTED, SUBMITTED, "
            "ACCEPTED, REJECTED.");
  call("set_declaration_filing_status",
       {{"id", id}, {"companyId", "c1"}, {"newStatus", "REJECTED"}});
  EXPECT_EQ(refusal("set_declaration_filing_status",
                    {{"id", id}, {"companyId", "c2"}, {"newStatus", "REJECTED"}})
                .rfind("NotFound", 0),
            0u);
  call("delete_declaration_filing", {{"id", "nobody"}, {"companyId", "c1"}});
  EXPECT_EQ(call("list_declaration_filings", {{"companyId", "c1"}})[0]["anafStatus"], "REJECTED");
}

// A second export of a filed month is written and recorded, and says that a filing exists.
TEST_F(DeclarationCommands, ExportingAFiledMonthAgainSaysSo) {
  ScopedEnv env(std::string(domain::kDukKitVariable), out.path().string());
  const auto has_notice = [](const util::Json& r) {
    for (const auto& i : r["issues"])
      if (i["code"] == "D300_DEPUNERE_EXISTENTA") return i["message"].get<std::string>();
    return std::string();
  };
  EXPECT_EQ(has_notice(call("export_d300_official", export_args(true))), "");
  const util::Json again = call("export_d300_official", export_args(true));
  EXPECT_TRUE(again["written"].get<bool>());
  EXPECT_NE(has_notice(again).find("Există deja o depunere D300 pentru perioada 2026-03"),
            std::string::npos)
      << again;
  EXPECT_EQ(call("list_declaration_filings", {{"companyId", "c1"}}).size(), 2u);
}

TEST_F(DeclarationCommands, APeriodTypeThatDoesNotFitIsRefusedBeforeAnything) {
  ScopedEnv env(std::string(domain::kDukKitVariable), out.path().string());
  util::Json args = export_args(true);
  args["periodTo"] = "2026-05-31";
  EXPECT_NE(refusal("export_d300_official", args).find("nu corespunde perioadei"),
            std::string::npos);
  args["submission"]["tipDecont"] = "T";
  EXPECT_NE(refusal("export_d300_official", args).find("nu corespunde perioadei"),
            std::string::npos);
  args["periodFrom"] = "2026-04-01";
  args["periodTo"] = "2026-06-30";
  const util::Json r = call("export_d300_official", args);
  EXPECT_FALSE(r["dukAvailable"].get<bool>());
  EXPECT_EQ(r["issues"][0]["severity"], "warning");
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM period_locks"), 3);
  EXPECT_EQ(call("list_declaration_filings", {{"companyId", "c1"}})[0]["period"], "2026-04");
}

TEST_F(DeclarationCommands, FiguresAndPreviewReadOnly) {
  const util::Json d =
      call("compute_d300",
           {{"companyId", "c1"}, {"periodFrom", "2026-03-01"}, {"periodTo", "2026-03-31"}});
  EXPECT_EQ(
      d["groups"].dump(),
      R"([{"vatRate":"21","vatCategory":"S","base":"1000.00","vat":"210.00","intraEuKind":null}])");
  EXPECT_EQ(d["cashVatMemo"]["a1Base"], 0);
  const util::Json xml = call("preview_d300_xml", {{"companyId", "c1"},
                                                   {"periodFrom", "2026-03-01"},
                                                   {"periodTo", "2026-03-31"},
                                                   {"submission", submission()}});
  EXPECT_NE(xml.get<std::string>().find("R9_2=\"210\""), std::string::npos);
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM period_locks"), 0);

  // The rows the screen shows by number are the preview's, control sum included; a month
  // without operations still has them, all zero (a nil return).
  const auto value = [](const util::Json& figures, std::string_view name) {
    for (const auto& r : figures["rows"])
      if (r["name"] == name) return r["value"].get<std::int64_t>();
    return std::int64_t{-1};
  };
  EXPECT_EQ(value(d, "R9_1"), 1000);
  EXPECT_EQ(value(d, "R9_2"), 210);
  EXPECT_EQ(value(d, "R17_2"), 210);
  const std::string text = xml.get<std::string>();
  const auto at = text.find("totalPlata_A=\"") + 14;
  EXPECT_EQ(std::to_string(d["totalPlataA"].get<std::int64_t>()),
            text.substr(at, text.find('"', at) - at));
  const util::Json nil =
      call("compute_d300",
           {{"companyId", "c1"}, {"periodFrom", "2026-05-01"}, {"periodTo", "2026-05-31"}});
  ASSERT_TRUE(nil["rows"].is_array());
  for (const auto& r : nil["rows"]) EXPECT_EQ(r["value"], 0) << r.dump();
  EXPECT_EQ(nil["totalPlataA"], 0);
  // A period no form serves has no rows, and its figures still come.
  EXPECT_TRUE(
      call("compute_d300",
           {{"companyId", "c1"}, {"periodFrom", "2026-03-01"}, {"periodTo", "2026-03-17"}})["rows"]
          .is_null());
  EXPECT_EQ(refusal("preview_d300_xml", {{"companyId", "c1"},
                                         {"periodFrom", "01.03.2026"},
                                         {"periodTo", "2026-03-31"},
                                         {"submission", submission()}}),
            "Validation: Date invalide: period_from '01.03.2026' nu este în formatul YYYY-MM-DD.");

  // Read again the same; after a change of the books, the new figures.
  const util::Json march = {
      {"companyId", "c1"}, {"periodFrom", "2026-03-01"}, {"periodTo", "2026-03-31"}};
  EXPECT_EQ(call("compute_d300", march), d);
  db.exec(
      "UPDATE invoice_line_items SET subtotal_amount = '2000.00', vat_amount = '420.00', "
      "total_amount = '2420.00'; UPDATE invoices SET subtotal_amount = '2000.00', "
      "vat_amount = '420.00', total_amount = '2420.00'");
  EXPECT_EQ(call("compute_d300", march)["groups"][0]["vat"], "420.00");
}

// R31_2 is the capital-goods module's sum; an amount it cannot read refuses the return.
TEST_F(DeclarationCommands, CapitalGoodAdjustmentsReachRow31) {
  const std::string good = call("create_capital_good", {{"input",
                                                         {{"companyId", "c1"},
                                                          {"description", "Hală"},
                                                          {"kind", "immovable"},
                                                          {"acquisitionDate", "2024-06-10"},
                                                          {"baseValue", "10000"},
                                                          {"vatDeducted", "2000"},
                                                          {"initialDeductionPct", 100}}}})["id"];
  const std::string id =
      call("record_capital_good_adjustment", {{"input",
                                               {{"companyId", "c1"},
                                                {"capitalGoodId", good},
                                                {"year", 2},
                                                {"newDeductionPct", 50},
                                                {"period", "2026-03"}}}})["id"];  // -50.00
  const util::Json args = {{"companyId", "c1"},
                           {"periodFrom", "2026-03-01"},
                           {"periodTo", "2026-03-31"},
                           {"submission", submission()}};
  EXPECT_NE(call("preview_d300_xml", args).get<std::string>().find("R31_2=\"-50\""),
            std::string::npos);
  db.exec("UPDATE capital_good_adjustments SET adjustment_amount = '12,5'");
  const std::string refused = "Validation: Date invalide: Ajustarea de bun de capital " + id +
                              " are suma „12,5”, care nu poate fi citită — corectați-o.";
  EXPECT_EQ(refusal("preview_d300_xml", args), refused);
  EXPECT_EQ(refusal("capital_good_period_adjustment", {{"companyId", "c1"}, {"period", "2026-03"}}),
            refused);
}

TEST_F(DeclarationCommands, ValidationCommandAndPreflight) {
  ScopedEnv env(std::string(domain::kDukKitVariable), out.path().string());
  EXPECT_EQ(refusal("validate_declaration_xml", {{"declKind", "d300"}, {"xml", "<x/>"}}),
            "Validation: Date invalide: Tip de declarație necunoscut pentru validare DUK: d300");
  EXPECT_EQ(call("validate_declaration_xml", {{"declKind", "D300"}, {"xml", ""}}).dump(),
            R"({"available":false,"passed":false,"issues":[]})");

  const auto codes = [&](const std::string& company, const std::string& kind) {
    std::string out;
    for (const auto& i : call("preflight_declaration", {{"companyId", company},
                                                        {"kind", kind},
                                                        {"periodFrom", "2026-03-01"},
                                                        {"periodTo", "2026-03-31"}}))
      out += i["code"].get<std::string>() + " ";
    return out;
  };
  EXPECT_EQ(codes("nobody", "D300"), "FIRMA_LIPSA ");
  EXPECT_EQ(codes("c1", "D300"), "CUI_CLIENTI ");
  db.exec(
      "UPDATE companies SET vat_payer = 0, cui = '14399841' WHERE id = 'c1';"
      "INSERT INTO received_invoices (id, company_id, anaf_download_id, issuer_cui, issuer_name, "
      "series, number, total_amount, currency, issue_date, xml_path, status, net_amount) VALUES "
      "('r1', 'c1', 'd1', 'DE123456789', 'F', 'A', '1', '0', 'RON', '2026-03-02', '/x', 'NEW', "
      "NULL), ('r2', 'c1', 'd2', 'RO18', 'F', 'A', '2', '0', 'RON', '2026-03-03', '/x', 'NEW', "
      "'0')");
  EXPECT_EQ(codes("c1", "D300"),
            "CUI_FIRMA NEPLATITOR_TVA CUI_CLIENTI CUI_FURNIZORI TVA_NEPARSAT ");
  // The audit file also needs the firm's telephone and contact person, which it lacks.
  EXPECT_EQ(codes("c1", "saft"),
            "CUI_FIRMA TELEFON_FIRMA PERSOANA_CONTACT CUI_CLIENTI CUI_FURNIZORI ");
}

// Returns the company should not file are named with the law's article; nothing is refused.
TEST_F(DeclarationCommands, PreflightNamesTheReturnsTheCompanyFilesInstead) {
  const auto issues = [&](const std::string& kind, const std::string& from, const std::string& to) {
    std::string out;
    for (const auto& i :
         call("preflight_declaration",
              {{"companyId", "c1"}, {"kind", kind}, {"periodFrom", from}, {"periodTo", to}}))
      if (i["code"] != "CUI_CLIENTI" && i["code"] != "FARA_OPERATIUNI")
        out += i["severity"].get<std::string>() + " " + i["code"].get<std::string>() + ": " +
               i["message"].get<std::string>() + "\n";
    return out;
  };
  const auto acquisition = [&](const std::string& id, const std::string& date,
                               const std::string& kind) {
    db.exec(
        "INSERT INTO received_invoices (id, company_id, anaf_download_id, issuer_cui, "
        "issuer_name, number, total_amount, net_amount, currency, issue_date, xml_path, "
        "status, intra_eu_kind) VALUES ('" +
        id + "', 'c1', '" + id + "', 'DE123456789', 'F', '" + id + "', '100', '100', 'RON', '" +
        date + "', '/x', 'NEW', '" + kind +
        "');"
        "INSERT INTO received_invoice_vat_lines (id, received_invoice_id, vat_rate, "
        "vat_category, base_amount, vat_amount) VALUES ('v" +
        id + "', '" + id + "', '0', 'K', '100', '0')");
  };
  // Services do not change the period; goods do, from their month to the year's end.
  db.exec("UPDATE companies SET vat_period = 'quarterly' WHERE id = 'c1'");
  acquisition("s1", "2026-01-10", "services");
  EXPECT_EQ(issues("D300", "2026-01-01", "2026-03-31"), "");
  acquisition("g1", "2026-02-10", "goods");
  const std::string monthly =
      "warning D300_LUNAR_AIC: Firma depune decontul trimestrial, dar în februarie 2026 a făcut "
      "o achiziție intracomunitară de bunuri taxabilă: din acea lună perioada fiscală devine luna "
      "calendaristică (art. 322 Cod fiscal).\n";
  EXPECT_EQ(issues("D300", "2026-01-01", "2026-03-31"), monthly);
  EXPECT_EQ(issues("D300", "2026-04-01", "2026-06-30"), monthly);
  db.exec("UPDATE companies SET vat_period = 'monthly' WHERE id = 'c1'");
  EXPECT_EQ(issues("D300", "2026-02-01", "2026-02-28"), "");

  db.exec("UPDATE companies SET vat_payer = 0 WHERE id = 'c1'");
  EXPECT_EQ(issues("D300", "2026-02-01", "2026-02-28"),
            "error NEPLATITOR_TVA: Firma nu este înregistrată în scopuri de TVA (art. 316 Cod "
            "fiscal), deci nu depune decontul D300. Pentru achizițiile intracomunitare și "
            "serviciile cu taxare inversă depune decontul special D301 (art. 324 Cod fiscal).\n");
  EXPECT_EQ(issues("D394", "2026-02-01", "2026-02-28"),
            "warning NEPLATITOR_TVA: Firma nu este marcată ca plătitoare de TVA.\n");
}

TEST_F(DeclarationCommands, SummaryExtractWithATypedDeductibleVat) {
  const fs::path file = out.path() / "extras.xml";
  util::Json args = {{"companyId", "c1"},
                     {"periodFrom", "2026-03-01"},
                     {"periodTo", "2026-03-31"},
                     {"destPath", file.string()},
                     {"manualDeductibleVat", " 100.565 "}};
  EXPECT_EQ(call("export_d300", args), file.string());
  std::ifstream in(file);
  const std::string text(std::istreambuf_iterator<char>(in), {});
  EXPECT_NE(text.find("<TotalTVADeductibil>100.57</TotalTVADeductibil>"), std::string::npos);
  EXPECT_NE(text.find("<TVADePlata>109.44</TVADePlata>"), std::string::npos) << text;
  EXPECT_NE(text.find("<CotaTVA>21</CotaTVA>"), std::string::npos);
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM declaration_filings"), 0);
  args["manualDeductibleVat"] = "1.500,45";
  EXPECT_NE(refusal("export_d300", args).find("„1.500,45” nu este un număr"), std::string::npos);
}

}  // namespace
}  // namespace tovanel::testing
