#include <gtest/gtest.h>

#include "ubl/codes.hpp"
#include "ubl/generator.hpp"
#include "ubl/rocius_rules.hpp"
#include "ubl/support/fixtures.hpp"
#include "ubl/validator.hpp"
#include "util/counties.hpp"
#include "util/text.hpp"

namespace tovanel {
namespace {

using Texts = std::vector<std::string>;

TEST(UblCodes, UnitsCountiesAndSectors) {
  const std::pair<const char*, const char*> units[] = {
      {"Buc", "H87"}, {"KG", "KGM"}, {"Oră", "HUR"},        {"M2", "MTK"},  {"Pereche", "PR"},
      {"kg ", "H87"}, {"", "H87"},   {"litri cubi", "H87"}, {"lună", "MON"}};
  for (const auto& [in, out] : units) EXPECT_EQ(ubl::map_unit_code(in), out) << in;
  const std::pair<const char*, const char*> counties[] = {{" ro-cj ", "RO-CJ"},
                                                          {"ro-xx", "RO-XX"},
                                                          {"Ilfov", "RO-IF"},
                                                          {"Sector 6", "RO-B"},
                                                          {" Cluj-Napoca ", "Cluj-Napoca"},
                                                          {"Dâmbovița", "RO-DB"},
                                                          {"Bistrița-Năsăud", "RO-BN"},
                                                          {"Municipiul București", "RO-B"},
                                                          {"jud. Cluj", "RO-CJ"},
                                                          {"vilcea", "RO-VL"},
                                                          {"Bistrita", "RO-BN"},
                                                          {"Ilfov-București", "RO-B"},
                                                          {"Sector 12", "Sector 12"},
                                                          {"", ""}};
  for (const auto& [in, out] : counties) EXPECT_EQ(ubl::county_iso_code(in), out) << in;
  // The writer knows every county the address checks know, by code and by name.
  for (const auto& c : util::romanian_counties()) {
    EXPECT_EQ(ubl::county_iso_code(c.name), "RO-" + std::string(c.code)) << c.name;
    EXPECT_EQ(ubl::county_iso_code(util::ascii_lower(c.code)), "RO-" + std::string(c.code));
  }
  const std::pair<const char*, int> sectors[] = {
      {"Sector 3", 3},   {"SECTOR3", 3}, {"sector. 3", 3}, {"Str. Lunga 5, sector 2", 2},
      {"sectorul 4", 0}, {"Sect. 4", 0}, {"sector 7", 0},  {"sector 05", 0},
      {"sector 0", 0}};
  for (const auto& [in, n] : sectors)
    EXPECT_EQ(ubl::bucharest_sector_name(in).value_or(0), n) << in;
  EXPECT_EQ(ubl::ubl_city_name("București", "București", "Bd. Unirii 1, Sector 3", "RO-B"),
            "SECTOR3");
  EXPECT_EQ(ubl::ubl_city_name("Sector 4", "București", "Sector 3", "RO-B"), "SECTOR4");
  EXPECT_EQ(ubl::ubl_city_name("Cluj", "Sector 2", "", "RO-CJ"), "Sector 2");
}

TEST(UblStructure, FindsWhatIsMissing) {
  EXPECT_EQ(ubl::validate_ubl_structure("").errors,
            (Texts{"Lipseşte elementul CustomizationID", "Lipseşte elementul ID (numărul facturii)",
                   "Lipseşte elementul IssueDate", "Lipseşte elementul DueDate",
                   "Factura nu conţine nicio linie (InvoiceLine)"}));
  for (const auto& fixture : test::ubl_fixtures()) {
    const auto report = ubl::validate_ubl_structure(ubl::write_ubl_invoice(fixture.data));
    EXPECT_TRUE(report.valid) << fixture.name << ": "
                              << (report.errors.empty() ? "" : report.errors[0]);
  }
  const auto wrong = ubl::validate_ubl_structure(
      "<Invoice><cbc:CustomizationID> urn:x </cbc:CustomizationID><cbc:ID></cbc:ID>"
      "<cbc:IssueDate>2026-01-01</cbc:IssueDate><cbc:DueDate>2026-01-02</cbc:DueDate>"
      "<cac:InvoiceLine/><cac:InvoiceLine><cbc:ID>1</cbc:ID></cac:InvoiceLine></Invoice>");
  // The document's own number counts, not a line's.
  EXPECT_EQ(wrong.errors, (Texts{std::string("CustomizationID nu corespunde CIUS-RO. Valoarea "
                                             "aşteptată: ") +
                                     std::string(ubl::kCiusRoCustomizationId),
                                 "Lipseşte elementul ID (numărul facturii)"}));
  const auto broken = ubl::validate_ubl_structure(
      "<Invoice><cbc:ID>F1</cbc:ID><cbc:IssueDate>2026-01-01</cbc:Wrong></Invoice>");
  ASSERT_GE(broken.errors.size(), 2u);
  EXPECT_TRUE(broken.errors[0].starts_with("XML parse error: ")) << broken.errors[0];
  EXPECT_EQ(broken.errors[1], "Lipseşte elementul CustomizationID");
  // An external entity is neither fetched nor expanded.
  const auto entity = ubl::validate_ubl_structure(
      "<!DOCTYPE x [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><Invoice><cbc:ID>&e;</cbc:ID>"
      "</Invoice>");
  EXPECT_FALSE(entity.valid);
  EXPECT_NE(entity.errors[1], "");
}

ubl::CiusRoReport rules(const ubl::UblInvoiceData& data) { return ubl::validate_cius_ro(data); }

TEST(CiusRo, FixturesPass) {
  for (const auto& fixture : test::ubl_fixtures()) {
    const auto report = rules(fixture.data);
    EXPECT_EQ(report.errors, Texts{}) << fixture.name;
  }
}

TEST(CiusRo, PartyAndHeaderTexts) {
  ubl::UblInvoiceData d = test::base_invoice();
  d.company.cui = "RO 1234";
  d.company.county = "Bucuresti";
  d.company.address = "Str. Lunga 1";
  d.company.city = "";
  d.customer.cui.reset();
  d.customer.county = "Nicăieri";
  d.invoice.series = "FA CT";
  d.invoice.number = 0;
  d.invoice.currency = "ron";
  d.invoice.issue_date = "2026-02-30";
  d.invoice.due_date = "2026-01-01";
  const Texts errors = rules(d).errors;
  const Texts expected = {
      "[BR-RO-010] CIF furnizor invalid: 'RO 1234'. Formatul corect: RO urmat de 2-10 cifre (ex. "
      "RO12345678).",
      "[BR-RO-013] Localitatea furnizorului este obligatorie.",
      "[BR-RO-016] CIF/identificator cumpărător lipsește. Adăugați CIF-ul clientului.",
      "[BR-RO-110] județul cumpărătorului ('Nicăieri') lipsește sau nu este un județ românesc "
      "valid. Pentru părțile din România județul este obligatoriu pentru e-Factura — folosiți "
      "numele județului (ex. Cluj, Ilfov) sau sectorul pentru București (ex. Sector 3).",
      "[BR-RO-022] Data emiterii '2026-02-30' nu este în format ISO (YYYY-MM-DD).",
      "[BR-RO-024] Data scadenței (2026-01-01) este înainte de data emiterii (2026-02-30). "
      "Scadența trebuie să fie >= data emiterii.",
      "[BR-RO-025] Seria 'FA CT' conține caractere invalide. Folosiți doar litere, cifre, '-' sau "
      "'_'.",
      "[BR-RO-026] Numărul facturii (0) trebuie să fie un întreg pozitiv.",
      "[BR-RO-027] Codul monedei 'ron' invalid. Trebuie să fie cod ISO 4217 de 3 litere majuscule "
      "(ex. RON, EUR, USD).",
      "[BR-RO-100] Adresa furnizorului din București necesită sectorul (ex. «Sector 3») pentru "
      "e-Factura. Completați sectorul în câmpul județ, localitate sau adresă.",
  };
  EXPECT_EQ(errors, expected);

  ubl::UblInvoiceData eur = test::base_invoice();
  eur.invoice.currency = "EUR";
  eur.invoice.exchange_rate = 0.0;
  EXPECT_EQ(rules(eur).errors,
            Texts{"[BR-RO-028] Cursul de schimb pentru 'EUR' este invalid (0.000000). Cursul "
                  "trebuie să fie un număr pozitiv (RON per 1 unitate de monedă străină)."});
  eur.invoice.series = "ȘERIE_1-a";
  eur.invoice.exchange_rate.reset();
  EXPECT_EQ(rules(eur).errors.size(), 1u);
}

TEST(CiusRo, TransferWithoutTheCompanyIbanIsAnError) {
  ubl::UblInvoiceData d = test::base_invoice();
  d.company.iban = "  ";
  EXPECT_EQ(rules(d).errors,
            Texts{"[BR-61] Modalitatea de plată 30 (transfer bancar) cere IBAN-ul furnizorului în "
                  "factură. Adăugați IBAN-ul companiei în datele firmei sau alegeți o modalitate "
                  "de plată care nu cere cont (ex. 10 — numerar)."});
  d.invoice.payment_means_code = "10";
  EXPECT_EQ(rules(d).errors, Texts{});
}

TEST(CiusRo, LinesTotalsAndCategories) {
  ubl::UblInvoiceData d = test::base_invoice();
  d.lines[0].quantity = "abc";
  d.lines[0].vat_category = "s";
  d.lines[1].vat_rate = "20";
  d.lines[1].subtotal_amount = "200.02";
  const Texts errors = rules(d).errors;
  const Texts expected = {
      "[BR-RO-031] Liniile 1 au cantitatea zero. Cantitatea trebuie să fie diferită de zero.",
      "[BR-RO-034] Cod categorie TVA invalid: linia 1 ('s'). Valori permise: S, Z, E, AE, K, G, "
      "O.",
      "[BR-RO-035] Cote TVA incorecte pentru categorii: linia 2: categoria S trebuie să aibă cota "
      "TVA 5%, 9%, 11%, 19% sau 21% (actual: 20%).",
      "[BR-RO-036] Subtotaluri linie incorecte (cantitate × preț ≠ subtotal): linia 1: calculat "
      "0.00 ≠ stocat 125.00; linia 2: calculat 200.00 ≠ stocat 200.02.",
      "[BR-RO-037] Sume TVA linie incorecte (net × cotă TVA ≠ TVA stocat): linia 1: TVA calculat "
      "0.00 ≠ TVA stocat 26.25; linia 2: TVA calculat 40.00 ≠ TVA stocat 42.00.",
      "[BR-RO-040] Suma subtotaluri linii (325.02) ≠ subtotal factură (325.00). Diferență: 0.02 "
      "RON.",
      "[BR-RO-043] Defalcare TVA pe categorii incorectă: categoria S @ 20%: TVA calculat 40.00 ≠ "
      "TVA sumă linii 42.00.",
  };
  EXPECT_EQ(errors, expected);
}

TEST(CiusRo, GroupVatFollowsTheOfficialTolerance) {
  // Forty lines of 0.05 at 21 %: each line's VAT rounds to 0.01, the group sum is 0.40 while
  // 2.00 x 21 % is 0.42. The authority accepts a difference below one unit.
  ubl::UblInvoiceData d = test::base_invoice();
  d.lines.clear();
  for (int i = 1; i <= 40; ++i) {
    ubl::InvoiceDocLine l;
    l.position = i;
    l.name = "Șurub";
    l.quantity = "1";
    l.unit = "buc";
    l.unit_price = "0.05";
    l.vat_rate = "21";
    l.vat_category = "S";
    l.subtotal_amount = "0.05";
    l.vat_amount = "0.01";
    d.lines.push_back(l);
  }
  d.invoice.subtotal_amount = "2.00";
  d.invoice.vat_amount = "0.40";
  d.invoice.total_amount = "2.40";
  EXPECT_EQ(rules(d).errors, Texts{});
}

TEST(CiusRo, StornoNonPayerAndWarnings) {
  ubl::UblInvoiceData d = test::base_invoice();
  d.billing_reference = "";
  d.company.vat_payer = false;
  d.company.cui = "18547290";
  d.lines[0].vat_category = "K";
  d.lines[0].vat_rate = "0";
  d.lines[0].vat_amount = "0";
  d.lines[1].vat_category = "Z";
  d.lines[1].vat_rate = "0";
  d.lines[1].vat_amount = "0";
  d.customer.cui = " ";
  d.customer.vat_payer = false;
  d.invoice.vat_amount = "0";
  d.invoice.total_amount = "325.00";
  d.invoice.due_date = "2027-03-11";
  const auto report = rules(d);
  const Texts expected = {
      "[BR-RO-016] CIF/identificator cumpărător lipsește. Adăugați CIF-ul clientului.",
      "[BR-RO-050] Factura storno (tip 381) necesită referință la factura originală "
      "(BillingReference). Refaceți storno-ul din detaliile facturii originale.",
      "[BR-RO-051] Factura storno trebuie să aibă cantități negative pe toate liniile. Liniile 1, "
      "2 au cantitate pozitivă.",
      "[BR-IC-02] Factura conține linii cu categoria TVA 'K' (livrare intracomunitară scutită), "
      "dar furnizorul nu este plătitor de TVA — ANAF respinge factura pentru că lipsește codul de "
      "TVA al furnizorului. Pentru un neplătitor folosiți categoria 'O' (în afara sferei TVA). "
      "[BR-Z-02] Factura conține linii cu categoria TVA 'Z' (cotă zero de TVA), dar furnizorul nu "
      "este plătitor de TVA — ANAF respinge factura pentru că lipsește codul de TVA al "
      "furnizorului. Pentru un neplătitor folosiți categoria 'O' (în afara sferei TVA).",
      "[BR-IC-02] Factura conține linii cu categoria TVA 'K' (livrare intracomunitară scutită), "
      "dar cumpărătorul nu are CIF/cod de TVA. O livrare intracomunitară scutită cere codul de "
      "TVA al cumpărătorului (BT-48) — completați codul de TVA al clientului sau folosiți "
      "categoria corectă (o vânzare B2C în UE este în mod normal taxabilă, categoria 'S').",
  };
  EXPECT_EQ(report.errors, expected);
  EXPECT_EQ(report.warnings,
            Texts{"[W01] Scadența este la 366 zile de la emitere. Verificați dacă este corect."});

  ubl::UblInvoiceData w = test::base_invoice();
  w.company.cui = "18547290";
  w.lines[1].vat_rate = "9";
  w.lines[1].vat_amount = "18.00";
  w.invoice.vat_amount = "44.25";
  w.invoice.total_amount = "369.25";
  w.invoice.issue_date = "2026-08-01";
  w.invoice.due_date = "2026-08-01";
  w.lines[0].name = std::string(101, 'x');
  const auto warned = rules(w);
  // The authority refuses an over-long text, so it is an error, not a warning.
  EXPECT_EQ(warned.errors,
            Texts{"[BR-RO-L100] Denumirea liniei 1 are 101 caractere (maximum 100). ANAF respinge "
                  "factura — scurtați textul."});
  ASSERT_EQ(warned.warnings.size(), 2u);
  EXPECT_TRUE(warned.warnings[0].starts_with("[W04] "));
  EXPECT_TRUE(warned.warnings[1].starts_with("[W05] "));
}

// The VAT codes are judged as the document carries them: stored digits are written with
// "RO" before them, so neither party's prefix is reported; a Romanian customer's code
// stored with another country's letters is written so and still refused.
TEST(CiusRo, VatCodesAreJudgedAsTheDocumentWritesThem) {
  ubl::UblInvoiceData d = test::base_invoice();
  d.company.cui = " 18547290 ";
  d.company.vat_payer = true;
  d.customer.cui = "14186770";
  d.customer.country = "RO";
  d.customer.vat_payer = true;
  const std::string xml = ubl::write_ubl_invoice(d);
  EXPECT_NE(xml.find("<cac:PartyTaxScheme><cbc:CompanyID>RO18547290</cbc:CompanyID>"),
            std::string::npos)
      << xml;
  EXPECT_NE(xml.find("<cac:PartyTaxScheme><cbc:CompanyID>RO14186770</cbc:CompanyID>"),
            std::string::npos)
      << xml;
  const ubl::ValidationReport checked = ubl::check_invoice_document(xml, d);
  EXPECT_EQ(checked.errors, Texts{});
  for (const std::string& w : checked.warnings) EXPECT_FALSE(w.starts_with("[W03]")) << w;

  d.customer.cui = "DE14186770";
  EXPECT_EQ(rules(d).errors,
            Texts{"[BR-RO-017] Cumpărătorul este plătitor TVA dar CIF-ul 'DE14186770' nu are "
                  "prefixul 'RO'. Adăugați prefixul RO."});
  // Outside the scope of VAT the document names no VAT code, so there is none to judge.
  for (auto& line : d.lines) line.vat_category = "O";
  EXPECT_EQ(ubl::document_customer_vat_id(d), std::nullopt);
  EXPECT_EQ(ubl::document_supplier_vat_id(d), std::nullopt);
}

}  // namespace
}  // namespace tovanel
