// The special VAT return: rows proposed from received invoices, the writer's rules and
// figures against the authority's schema, and the export through the validator.

// g++ 12 reports members left to their defaults in designated initializers.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include "domain/declarations/d301.hpp"

#include <filesystem>

#include <gtest/gtest.h>

#include "declarations/support/declaration_schema.hpp"
#include "domain/declarations/duk.hpp"
#include "support/command_fixture.hpp"
#include "support/fake_kit.hpp"

namespace tovanel::testing {
namespace {

namespace fs = std::filesystem;

class D301 : public CommandFixture {
 protected:
  D301() {
    login_as("u1", "ana", "contabil");
    db.exec(
        "INSERT INTO companies (id, cui, legal_name, address, city, county, vat_payer, iban, "
        "bank_name) VALUES ('c1', 'RO 1439 9840', 'Alfa SRL', 'Str. A 1 ', '', 'CJ', 0, "
        "'RO49AAAA1B31007593840000', 'BT')");
  }

  void received(const std::string& id, const std::string& date, const std::string& kind,
                const std::string& category, const std::string& base, const std::string& vat,
                const std::string& currency = "RON", const std::string& rate = "NULL",
                const std::string& status = "NEW") {
    db.exec(
        "INSERT INTO received_invoices (id, company_id, anaf_download_id, issuer_cui, "
        "issuer_name, series, number, total_amount, currency, issue_date, xml_path, status, "
        "intra_eu_kind, exchange_rate) VALUES ('" +
        id + "', 'c1', '" + id + "', 'DE1', 'F', NULL, '" + id + "', '0', '" + currency + "', '" +
        date + "', '/x', '" + status + "', " + "'" + (kind.empty() ? std::string("goods") : kind) +
        "'" + ", " + rate +
        ");"
        "INSERT INTO received_invoice_vat_lines (id, received_invoice_id, vat_rate, "
        "vat_category, base_amount, vat_amount) VALUES ('v" +
        id + "', '" + id + "', '19', '" + category + "', '" + base + "', '" + vat + "')");
  }

  std::string rows(int luna, int an) {
    std::string out;
    for (const auto& r :
         call("aggregate_d301_rows", {{"companyId", "c1"}, {"luna", luna}, {"an", an}}))
      out += std::to_string(r["tipOperatie"].get<int>()) + " " + r["nrDoc"].get<std::string>() +
             " " + r["dataDoc"].get<std::string>() + " " + r["valValuta"].get<std::string>() + " " +
             r["tipValuta"].get<std::string>() + " " + r["cursValutar"].get<std::string>() + " " +
             r["baza"].get<std::string>() + " " + r["tva"].get<std::string>() + "\n";
    return out;
  }

  static util::Json row(int tip, const util::Json& baza, const util::Json& tva,
                        const std::string& valuta = "EUR") {
    return {{"tipOperatie", tip}, {"nrDoc", "A1"},       {"dataDoc", "05.03.2025"},
            {"valValuta", "10"},  {"tipValuta", valuta}, {"cursValutar", "4.9735"},
            {"baza", baza},       {"tva", tva}};
  }

  util::Json preview_args(util::Json sectiuni, int d_rec = 0) {
    return {{"companyId", "c1"},
            {"luna", 3},
            {"an", 2025},
            {"dRec", d_rec},
            {"data", {{"sectiuni", std::move(sectiuni)}}}};
  }
};

// The section is the operation's: services bought from another state are type 4 whether the
// supplier coded them K or AE; goods are type 1 under K and type 5 under AE. A line without
// VAT of its own gets the VAT the buyer owes on it (the line's rate here, 19).
TEST_F(D301, ProposesEachOperationOnceInLei) {
  received("r1", "2025-03-02", "", "K", "10", "1.90");
  received("r2", "2025-03-03", "services", "K", "20", "3.80");
  received("r3", "2025-03-04", "Services", "K", " 12.5 ", "0");
  received("r4", "2025-03-05", "goods", "K", "100.00", "19.00", "EUR", "4.75");
  received("r5", "2025-03-06", "", "AE", "50", "9.50", "ron", "0");
  received("r6", "2025-03-07", "", "S", "70", "13.30");
  received("r7", "2025-03-08", "", "K", "70", "13.30", "RON", "NULL", "REJECTED");
  received("r9", "2025-03-09", "services", "AE", "30", "0");
  EXPECT_EQ(rows(3, 2025),
            "1 r1 02.03.2025 11.90 RON 1 10 1.90\n"
            "4 r2 03.03.2025 23.80 RON 1 20 3.80\n"
            "1 r3 04.03.2025 12.5 RON 1 12.5 2.38\n"
            "1 r4 05.03.2025 119.00 EUR 4.75 475.00 90.25\n"
            "5 r5 06.03.2025 59.50 ron 1 50 9.50\n"  // once, never also as type 4
            "4 r9 09.03.2025 30 RON 1 30 5.7\n");

  received("r8", "2024-02-29", "", "K", "1", "0");
  EXPECT_EQ(rows(2, 2024), "1 r8 29.02.2024 1 RON 1 1 0.19\n");
}

// A company registered only for its intra-community purchases, worked by hand at 21 %:
// November: services from AT 2,000 EUR at 5.085 (K) = 10,170.00, VAT 2,135.70; goods from DE
// 3,000 EUR at 5.09 (K) = 15,270.00, VAT 3,206.70; goods from a Romanian supplier 1,000.00
// + 210.00 VAT. December: services from FR 500 EUR at 5.09 (AE) = 2,545.00, VAT 534.45.
// It deducts nothing: every VAT is cost; the self-assessed 5,342.40 stays owed on 4427.
// November's control sum: 15,270 + 3,206.70 + 10,170 + 2,135.70 = 30,782.40, so 30782.
TEST_F(D301, ACompanyOutsideVatOwesTheSelfAssessedVatAndDeductsNone) {
  const auto invoice = [&](const std::string& id, const std::string& date, const std::string& cui,
                           const std::string& kind, const std::string& category,
                           const std::string& rate, const std::string& base, const std::string& vat,
                           const std::string& currency, const std::string& fx) {
    db.exec(
        "INSERT INTO received_invoices (id, company_id, anaf_download_id, issuer_cui, "
        "issuer_name, number, total_amount, net_amount, currency, issue_date, xml_path, "
        "status, intra_eu_kind, exchange_rate) VALUES ('" +
        id + "', 'c1', '" + id + "', '" + cui + "', 'F', '" + id + "', '0', '" + base + "', '" +
        currency + "', '" + date + "', '/x', 'NEW', '" + kind + "', " + fx +
        ");"
        "INSERT INTO received_invoice_vat_lines (id, received_invoice_id, vat_rate, "
        "vat_category, base_amount, vat_amount) VALUES ('v" +
        id + "', '" + id + "', '" + rate + "', '" + category + "', '" + base + "', '" + vat + "')");
  };
  invoice("at1", "2026-11-05", "ATU12345678", "services", "K", "0", "2000.00", "0.00", "EUR",
          "5.085");
  invoice("de1", "2026-11-12", "DE123456789", "goods", "K", "0", "3000.00", "0.00", "EUR", "5.09");
  invoice("ro1", "2026-11-20", "RO14399840", "goods", "S", "21", "1000.00", "210.00", "RON",
          "NULL");
  invoice("fr1", "2026-12-03", "FR12345678901", "services", "AE", "0", "500.00", "0.00", "EUR",
          "5.09");

  EXPECT_EQ(rows(11, 2026),
            "4 at1 05.11.2026 2000.00 EUR 5.085 10170.00 2135.70\n"
            "1 de1 12.11.2026 3000.00 EUR 5.09 15270.00 3206.70\n");
  EXPECT_EQ(rows(12, 2026), "4 fr1 03.12.2026 500.00 EUR 5.09 2545.00 534.45\n");

  util::Json proposed =
      call("aggregate_d301_rows", {{"companyId", "c1"}, {"luna", 11}, {"an", 2026}});
  util::Json args = preview_args(proposed);
  args["luna"] = 11;
  args["an"] = 2026;
  const std::string xml = call("preview_d301_xml", args).get<std::string>();
  EXPECT_EQ(test::declaration_schema_errors("d301_20200130.xsd", xml), "");
  EXPECT_NE(xml.find("baza1=\"15270.00\" tva1=\"3206.70\" baza2=\"0.00\" tva2=\"0.00\" "
                     "baza3=\"0.00\" tva3=\"0.00\" baza4=\"10170.00\" tva4=\"2135.70\" "
                     "baza5=\"0.00\" tva5=\"0.00\" totalPlata_A=\"30782\""),
            std::string::npos)
      << xml;

  call("generate_gl_entries",
       {{"companyId", "c1"}, {"periodFrom", "2026-11-01"}, {"periodTo", "2026-11-30"}});
  const util::Json tb =
      call("trial_balance",
           {{"companyId", "c1"}, {"periodFrom", "2026-11-01"}, {"periodTo", "2026-11-30"}});
  std::string balances;
  for (const auto& r : tb["rows"])
    balances += r["accountCode"].get<std::string>() + " " + r["closingDebit"].get<std::string>() +
                " " + r["closingCredit"].get<std::string>() + "\n";
  EXPECT_EQ(balances,
            "401 0.00 26650.00\n"    // 10,170 + 15,270 + 1,210
            "4427 0.00 5342.40\n"    // 2,135.70 + 3,206.70, owed to the state
            "607 19686.70 0.00\n"    // 15,270 + 3,206.70 + 1,000 + 210
            "628 12305.70 0.00\n");  // 10,170 + 2,135.70; no 4426 at all
  EXPECT_TRUE(tb["balanced"].get<bool>());
}

// Registered for VAT from 1 December: November stays a month outside VAT. Bought in
// November: goods of 5,000 + 1,050 VAT from a Romanian supplier (all cost: 607 6,050) and
// services from Austria of 2,000 lei (K, 420 self-assessed, owed on 4427). In December
// goods of 1,000 + 210: the 210 are deducted on 4426.
TEST_F(D301, ARegistrationLeavesTheMonthsBeforeItAsTheyWere) {
  const auto bought = [&](const std::string& id, const std::string& date, const std::string& cui,
                          const std::string& kind, const std::string& category,
                          const std::string& base, const std::string& vat,
                          const std::string& total) {
    db.exec(
        "INSERT INTO received_invoices (id, company_id, anaf_download_id, issuer_cui, "
        "issuer_name, number, total_amount, net_amount, vat_amount, currency, issue_date, "
        "xml_path, status, intra_eu_kind) VALUES ('" +
        id + "', 'c1', '" + id + "', '" + cui + "', 'F', '" + id + "', '" + total + "', '" + base +
        "', '" + vat + "', 'RON', '" + date + "', '/x', 'NEW', '" + kind +
        "');"
        "INSERT INTO received_invoice_vat_lines (id, received_invoice_id, vat_rate, "
        "vat_category, base_amount, vat_amount) VALUES ('v" +
        id + "', '" + id + "', '21', '" + category + "', '" + base + "', '" + vat + "')");
  };
  bought("ro1", "2026-11-10", "RO14399840", "goods", "S", "5000.00", "1050.00", "6050.00");
  bought("at1", "2026-11-12", "ATU12345678", "services", "K", "2000.00", "0.00", "2000.00");
  bought("ro2", "2026-12-03", "RO14399840", "goods", "S", "1000.00", "210.00", "1210.00");
  const auto month = [&](const std::string& from, const std::string& to) {
    call("generate_gl_entries", {{"companyId", "c1"}, {"periodFrom", from}, {"periodTo", to}});
    const util::Json tb =
        call("trial_balance", {{"companyId", "c1"}, {"periodFrom", from}, {"periodTo", to}});
    std::string out;
    for (const auto& r : tb["rows"])
      out += r["accountCode"].get<std::string>() + " " + r["periodDebit"].get<std::string>() + " " +
             r["periodCredit"].get<std::string>() + "\n";
    return out;
  };
  const std::string november = month("2026-11-01", "2026-11-30");
  EXPECT_EQ(november,
            "401 0.00 8050.00\n"    // 6,050 + 2,000
            "4427 0.00 420.00\n"    // 2,000 x 21 %, owed
            "607 6050.00 0.00\n"    // 5,000 + 1,050: nothing deducted
            "628 2420.00 0.00\n");  // 2,000 + 420
  const std::string proposed = rows(11, 2026);
  EXPECT_NE(proposed.find("4 at1 12.11.2026 2000.00 RON 1 2000.00 420"), std::string::npos)
      << proposed;

  call("update_company",
       {{"id", "c1"}, {"input", {{"vatPayer", true}, {"vatPayerSince", "2026-12-01"}}}});
  EXPECT_EQ(month("2026-11-01", "2026-11-30"), november);
  EXPECT_EQ(rows(11, 2026), proposed);
  const std::string december = month("2026-12-01", "2026-12-31");
  EXPECT_NE(december.find("4426 210.00 0.00"), std::string::npos) << december;
  EXPECT_NE(refusal("aggregate_d301_rows", {{"companyId", "c1"}, {"luna", 12}, {"an", 2026}})
                .find("depune D300"),
            std::string::npos);
  EXPECT_NE(
      refusal("update_company",
              {{"id", "c1"}, {"input", {{"vatPayer", false}, {"vatPayerSince", "2026-13-01"}}}})
          .find("2026-13-01"),
      std::string::npos);
}

TEST_F(D301, RefusesWhatCannotBeDeclared) {
  const auto refused = [&](int luna, int an) {
    return refusal("aggregate_d301_rows", {{"companyId", "c1"}, {"luna", luna}, {"an", an}});
  };
  received("r1", "2025-04-02", "", "K", "10", "1.90", "EUR", "NULL");
  EXPECT_NE(refused(4, 2025).find("r1"), std::string::npos);  // no rate, never counted as lei
  received("r2", "2025-05-02", "", "K", "zece", "1.90");
  EXPECT_NE(refused(5, 2025).find("r2"), std::string::npos);
  EXPECT_EQ(refused(13, 2025),
            "Validation: Date invalide: D301: luna 13 nu este validă — alegeți o lună între 1 și "
            "12.");
  db.exec("UPDATE companies SET vat_payer = 1");
  EXPECT_EQ(refused(3, 2025),
            "Validation: Date invalide: D301: compania este înregistrată în scopuri de TVA "
            "(art.316) și depune D300, nu D301.");
}

TEST_F(D301, WriterRulesComeInOrder) {
  const struct {
    const char* what;
    util::Json rows;
    const char* bank;
    const char* expected;
  } cases[] = {
      {"empty before the bank", util::Json::array(), "",
       "D301: nu există operațiuni de raportat în nicio secțiune pentru perioada selectată."},
      {"first bad type",
       {row(1, "1", "0"), row(1, "1", "0"), row(7, "1", "0"), row(0, "1", "0")},
       "BT",
       "D301: rândul 3 are tip_operatie=7 invalid (valori acceptate: 1, 2, 3, 4, 5). Selectați "
       "tipul corect din lista derulantă înainte de export."},
      {"blank bank",
       {row(1, "1", "0")},
       "   ",
       "Banca declarantului este obligatorie pentru D301."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    db.exec(std::string("UPDATE companies SET bank_name = '") + c.bank + "'");
    EXPECT_EQ(refusal("preview_d301_xml", preview_args(c.rows)),
              std::string("Validation: Date invalide: ") + c.expected);
  }
  db.exec("UPDATE companies SET bank_name = 'BT', iban = NULL");
  EXPECT_EQ(refusal("preview_d301_xml", preview_args({row(1, "1", "0")})),
            "Validation: Date invalide: Contul bancar (IBAN) al declarantului este obligatoriu "
            "pentru D301.");

  domain::D301Header h;
  h.d_rec = 0;
  h.temei = 1;
  h.banca = h.cont = "x";
  EXPECT_THROW(
      domain::write_d301_xml(h, {domain::D301Sectiune{.tip_operatie = 1}},
                             domain::lookup_form_version(domain::DeclKind::D301, "2025-03-01")),
      AppError);
}

TEST(D301EvidenceNumber, MonthYearDueDayTransportAndCheckPair) {
  EXPECT_EQ(domain::d301_nr_evid(3, 2025, false),
            "103010103252504250000"
            "34");
  EXPECT_EQ(domain::d301_nr_evid(12, 2025, true),
            "103010112252501261000"
            "33");
}

TEST_F(D301, TheReturnPassesTheSchemaWithExactFigures) {
  const util::Json sectiuni = {row(1, 0.5, "0", " eur "), row(2, "10.005", "-0.004"),
                               row(4, "100.004", "19.004", "USD")};
  const std::string xml = call("preview_d301_xml", preview_args(sectiuni, 1)).get<std::string>();
  EXPECT_EQ(test::declaration_schema_errors("d301_20200130.xsd", xml), "");
  for (const char* part :
       {"d_rec=\"1\" mijl_trans=\"1\" temei=\"1\" cif=\"14399840\" denumire=\"Alfa SRL\" "
        "adresa=\"Str. A 1, , CJ\" banca=\"BT\"",
        "pers_inreg=\"1\" nr_evid=\"10301010325250425100035\"",
        "baza1=\"0.50\" tva1=\"0.00\" baza2=\"10.01\" tva2=\"0.00\" baza3=\"0.00\" tva3=\"0.00\" "
        "baza4=\"100.00\" tva4=\"19.00\" baza5=\"0.00\" tva5=\"0.00\" totalPlata_A=\"130\"",
        "nume_declarant=\"Alfa SRL\" prenume_declarant=\"-\" functia_declarant=\"Administrator\"",
        "<sectiune tip_operatie=\"1\" nr_doc=\"A1\" data_doc=\"05.03.2025\" val_valuta=\"10.00\" "
        "tip_valuta=\"EUR\" curs_valutar=\"4.9735\" baza=\"0.50\" tva=\"0.00\"/>"})
    EXPECT_NE(xml.find(part), std::string::npos) << part << "\n" << xml;
  EXPECT_EQ(xml.find("telefon="), std::string::npos);
  EXPECT_EQ(xml.find("fax="), std::string::npos);
}

// The control sum adds every base and VAT unrounded and rounds once: 0.5 + 0 is 1, not the
// 0 of the VAT alone; 100.004 + 19.004 = 119.008 is 119; two types of 0.25 make 0.5, so 1.
TEST_F(D301, TheControlSumIsTheBasesAndVatRoundedOnce) {
  const struct {
    util::Json sectiuni;
    const char* total;
  } cases[] = {
      {{row(1, 0.5, "0")}, "totalPlata_A=\"1\""},
      {{row(4, "100.004", "19.004")}, "totalPlata_A=\"119\""},
      {{row(1, "0.25", "0"), row(3, "0.25", "0")}, "totalPlata_A=\"1\""},
  };
  for (const auto& c : cases) {
    const std::string xml = call("preview_d301_xml", preview_args(c.sectiuni)).get<std::string>();
    EXPECT_EQ(test::declaration_schema_errors("d301_20200130.xsd", xml), "");
    EXPECT_NE(xml.find(c.total), std::string::npos) << c.total << "\n" << xml;
  }
}

TEST_F(D301, ExportRunsTheValidatorAndRecordsTheFiling) {
  TempDir out;
  const fs::path dest = out.path() / "d301.xml";
  util::Json params = preview_args({row(1, "100", "19")}, 1);
  params["destPath"] = dest.string();
  {
    FakeKit kit("printf 'E: cont invalid\\n' > \"$7\"; echo Erori", "D301");
    ScopedEnv env(std::string(domain::kDukKitVariable), kit.root().string());
    const util::Json refused = call("export_d301_xml", {{"params", params}});
    EXPECT_FALSE(refused["written"].get<bool>());
    EXPECT_EQ(refused["path"], "");
    EXPECT_FALSE(fs::exists(dest));
    params["skipDukOverride"] = true;
    const util::Json forced = call("export_d301_xml", {{"params", params}});
    EXPECT_TRUE(forced["written"].get<bool>());
    EXPECT_FALSE(forced["dukPassed"].get<bool>());
    EXPECT_TRUE(fs::exists(dest));
  }
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM declaration_filings WHERE kind = 'D301' AND period = "
                      "'2025-03' AND is_rectificative = 1"),
            1);
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM period_locks WHERE period = '2025-03' AND source = "
                      "'declaration:D301'"),
            1);
}

}  // namespace
}  // namespace tovanel::testing
