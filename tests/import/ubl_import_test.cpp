#include <filesystem>
#include <fstream>
#include <regex>

#include <gtest/gtest.h>

#include "commands/payments/received_import.hpp"
#include "core/kept_file.hpp"
#include "support/backend.hpp"
#include "support/zip_fixture.hpp"

namespace tovanel {
namespace {

using util::Json;

std::string sample(const char* name) {
  std::ifstream in(std::string(TOVANEL_VALIDATION_DIR) + "/samples/" + name, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class UblImport : public ::testing::Test {
 protected:
  UblImport() {
    // The sample is addressed to the code 8609468.
    db.exec(
        "INSERT INTO companies (id, cui, legal_name, address, city, county) VALUES "
        "('co-a', 'RO8609468', 'Cumpărător SRL', 'Str. 1', 'Cluj', 'CJ'), "
        "('co-b', '76543210', 'Beta SRL', 'Str. 2', 'Iasi', 'IS')");
  }
  Json import(const std::string& xml, const char* company = "co-a") {
    const Answer a =
        backend.call("import_invoice_xml", {{"xmlContent", xml}, {"companyId", company}});
    EXPECT_TRUE(a.ok) << a.json;
    return a.ok ? a.value() : Json();
  }
  testing::Backend backend;
  testing::MigratedDb& db = backend.db;
};

TEST_F(UblImport, SampleStoredOnceWithItsVatLinesAndCopy) {
  const std::string xml = sample("ubl_b2g_example0.xml");
  const Json first = import(xml);
  EXPECT_EQ(first["imported"], true) << first;
  EXPECT_EQ(first["invoiceNumber"], "TOSL108");
  EXPECT_EQ(first["issueDate"], "2021-11-12");
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM received_invoices"), 1);
  EXPECT_GT(db.scalar("SELECT COUNT(*) FROM received_invoice_vat_lines"), 0);
  {
    auto conn = db.pool->acquire();
    auto st = conn->prepare("SELECT xml_path FROM received_invoices");
    ASSERT_TRUE(st.step());
    std::ifstream copy(resolve_kept_path(st.text(0)), std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(copy)), std::istreambuf_iterator<char>()),
              xml);
  }
  // The same file again, and another copy of the same invoice (reformatted): refused.
  EXPECT_EQ(import(xml)["errors"],
            Json::array({"Factura TOSL108 a fost deja importată (același fișier XML)."}));
  const Json copy = import(xml + "\n");
  EXPECT_EQ(copy["imported"], false);
  EXPECT_NE(copy["errors"][0].get<std::string>().find("există deja în registrul"),
            std::string::npos);
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM received_invoices"), 1);
}

// After the archive moved, the copy goes to the folder in use, where the backup finds it.
TEST_F(UblImport, TheCopyGoesToTheArchiveInUse) {
  const std::filesystem::path moved = db.dir.path() / "Arhiva";
  ASSERT_TRUE(backend.call("change_archive_location", {{"newPath", moved.string()}}).ok);
  EXPECT_EQ(import(sample("ubl_b2g_example0.xml"))["imported"], true);
  auto conn = db.pool->acquire();
  auto st = conn->prepare("SELECT xml_path FROM received_invoices");
  ASSERT_TRUE(st.step());
  EXPECT_EQ(st.text(0).rfind((moved / "received" / "manual").string(), 0), 0u) << st.text(0);
  EXPECT_TRUE(std::filesystem::exists(st.text(0)));
}

TEST_F(UblImport, RefusedDocuments) {
  const std::string xml = sample("ubl_b2g_example0.xml");
  // Addressed to another company.
  const Json other = import(xml, "co-b");
  EXPECT_EQ(other["errors"], Json::array({"Factura XML este adresată companiei cu CUI 8609468 — "
                                          "nu companiei active (76543210)."}));
  // Without its own date (a referenced document's date does not stand in).
  const std::string undated =
      std::regex_replace(xml, std::regex("<cbc:IssueDate>2021-11-12</cbc:IssueDate>"), "",
                         std::regex_constants::format_first_only);
  const Json no_date = import(undated);
  EXPECT_EQ(
      no_date["errors"],
      Json::array({"Data emiterii (IssueDate) lipsește din XML — factura nu a fost importată."}));
  // A date outside the calendar would fall outside every period.
  for (const char* date : {"2026-13-45", "2026-02-29"}) {
    const std::string bad =
        std::regex_replace(xml, std::regex("<cbc:IssueDate>2021-11-12</cbc:IssueDate>"),
                           std::string("<cbc:IssueDate>") + date + "</cbc:IssueDate>",
                           std::regex_constants::format_first_only);
    EXPECT_EQ(import(bad)["errors"],
              Json::array({std::string("Data emiterii (IssueDate) '") + date +
                           "' nu este o dată calendaristică validă (AAAA-LL-ZZ) — factura nu a "
                           "fost importată."}))
        << date;
  }
  // An amount payable that is no number is named, with the header values read.
  const std::string payable = std::regex_replace(
      xml, std::regex("(<cbc:PayableAmount[^>]*>)[^<]*(</cbc:PayableAmount>)"), "$011.190,50$02");
  const Json no_amount = import(payable);
  EXPECT_EQ(no_amount["errors"],
            Json::array({"Suma de plată '1.190,50' din XML nu este un număr valid — factura nu a "
                         "fost importată."}));
  EXPECT_TRUE(no_amount["totalAmount"].is_null());
  EXPECT_FALSE(no_amount["invoiceNumber"].is_null());
  EXPECT_EQ(import("<Invoice><cbc:ID xmlns:cbc=\"x\"></cbc:ID></Invoice>")["imported"], false);
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM received_invoices"), 0);
  EXPECT_FALSE(backend
                   .call("import_invoice_xml_from_file",
                         {{"filePath", "/tmp/factura.txt"}, {"companyId", "co-a"}})
                   .ok);
}

// The buyer of a sample replaced: its VAT id and legal id, each left out when absent; no
// buyer at all when both are "none".
std::string with_buyer(std::string xml, const std::optional<std::string>& vat,
                       const std::optional<std::string>& legal, bool party = true) {
  const std::string open = "<cac:AccountingCustomerParty>";
  const std::string close = "</cac:AccountingCustomerParty>";
  const auto start = xml.find(open);
  const auto end = xml.find(close) + close.size();
  std::string buyer;
  if (party) {
    buyer = open + "<cac:Party>";
    if (vat)
      buyer += "<cac:PartyTaxScheme><cbc:CompanyID>" + *vat +
               "</cbc:CompanyID><cac:TaxScheme><cbc:ID>VAT</cbc:ID></cac:TaxScheme>"
               "</cac:PartyTaxScheme>";
    buyer += "<cac:PartyLegalEntity><cbc:RegistrationName>Cumpărător SRL</cbc:RegistrationName>";
    if (legal) buyer += "<cbc:CompanyID>" + *legal + "</cbc:CompanyID>";
    buyer += "</cac:PartyLegalEntity></cac:Party>" + close;
  }
  return xml.replace(start, end - start, buyer);
}

// The addressee is the buyer's VAT id, with or without RO, else its legal id; the same on
// the hand road and from the authority's archive.
TEST_F(UblImport, TheBuyersVatIdOrElseItsLegalIdNamesTheCompany) {
  const std::string other =
      "Factura XML este adresată companiei cu CUI {} — nu companiei active "
      "(RO8609468).";
  const auto to = [&](const std::string& code) {
    return std::regex_replace(other, std::regex("\\{\\}"), code);
  };
  const std::optional<std::string> none;
  struct Case {
    const char* what;
    std::optional<std::string> vat, legal;
    bool party;
    std::string refusal;  // empty when filed
  };
  const Case cases[] = {
      {"as published", "RO8609468", "987654321", true, ""},
      {"VAT id without RO", "8609468", "987654321", true, ""},
      {"VAT id foreign", "DK16356607", "987654321", true, to("DK16356607")},
      {"VAT id another company's", "RO4192537", "8609468", true, to("RO4192537")},
      {"legal id only, the company's", none, "RO8609468", true, ""},
      {"legal id only, another", none, "987654321", true, to("987654321")},
      {"both foreign", "DK16356607", "DK16356607", true, to("DK16356607")},
      {"both Romanian, another company", "RO4192537", "4192537", true, to("RO4192537")},
      {"no code", none, none, true,
       "Factura XML nu are CUI-ul cumpărătorului — nu poate fi atribuită companiei active "
       "(RO8609468)."},
      {"no buyer", none, none, false,
       "Factura XML nu are CUI-ul cumpărătorului — nu poate fi atribuită companiei active "
       "(RO8609468)."},
  };
  const std::string published = sample("ubl_b2g_example4.xml");
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string xml = with_buyer(published, c.vat, c.legal, c.party);
    db.exec("DELETE FROM received_invoices");
    const Json hand = import(xml);
    const auto filed = import_received_archive(*db.pool, db.dir.path() / "a", "co-a", "RO8609468",
                                               {"m" + std::to_string(++n), std::nullopt, "2026"},
                                               testing::message_zip(xml));
    if (c.refusal.empty()) {
      EXPECT_EQ(hand["imported"], true) << hand;
      EXPECT_EQ(filed.outcome, ReceivedImportOutcome::Imported) << filed.error;
    } else {
      EXPECT_EQ(hand["errors"], Json::array({c.refusal}));
      EXPECT_EQ(filed.outcome, ReceivedImportOutcome::OtherCompany);
      EXPECT_EQ(filed.error, c.refusal);
      EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM received_invoices"), 0);
    }
  }
}

// A file the authority would refuse is shown with its failed rules before it is filed; a
// dry run writes nothing.
TEST_F(UblImport, FailedNationalRulesAreWarnedBeforeTheImport) {
  const std::string xml =
      testing::addressed_to(sample("exemple_Invoice_CreditNote/eInvoice_ex.xml"), "RO8609468");
  const Answer check = backend.call("import_invoice_xml",
                                    {{"xmlContent", xml}, {"companyId", "co-a"}, {"dryRun", true}});
  ASSERT_TRUE(check.ok) << check.json;
  EXPECT_EQ(check.value()["imported"], false);
  EXPECT_EQ(check.value()["errors"], Json::array());
  const Json warnings = check.value()["warnings"];
  ASSERT_EQ(warnings.size(), 1u) << warnings;
  // The authority's own text of the rule the file breaks (it declares an older version).
  EXPECT_TRUE(
      warnings[0].get<std::string>().starts_with("[BR-RO-001]-Identificatorul specificatie"))
      << warnings;
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM received_invoices"), 0);
  // Confirmed, it is filed with the same warning; a conforming file has none.
  EXPECT_EQ(import(xml)["warnings"], warnings);
  EXPECT_EQ(import(sample("ubl_b2g_example0.xml"))["warnings"], Json::array());
}

}  // namespace
}  // namespace tovanel
