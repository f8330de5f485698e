#include "commands/import/import_wave_c/adapters.hpp"

#include <fstream>

#include <gtest/gtest.h>

#include "support/backend.hpp"
#include "util/json.hpp"

namespace tovanel {
namespace {

using util::Json;

// A package as WinMentor writes it: its own key spelling (TipDocument), invoices whose
// customer is named by a partner section's code, sections out of order and unknown ones.
constexpr const char* kPackage =
    "[InfoPachet]\r\n"
    "TipDocument=Factura intrare\r\n"
    "[ParteneriNoi_C001]\r\n"
    "CodFiscal=RO 0012345;J40/1/2000\r\n"
    "Denumire=Furnizor SRL\r\n"
    "PersoanaFizica=Da\r\n"
    "Culoare=rosu\r\n"
    "Banci=BT\r\n"
    "[ArticoleNoi_A1]\r\n"
    "Denumire=Hartie\r\n"
    "PretVanzare=10,5\r\n"
    "ProcTVA=21\r\n"
    "serviciu=d\r\n"
    "[Factura_3]\r\n"
    "NrDoc=12\r\n"
    "SerieCarnet=AB\r\n"
    "Data=05.03.2024\r\n"
    "Scadenta=ab.cd.efgh\r\n"
    "CodClient=C001\r\n"
    "TaxareInversa=da\r\n"
    "[Items_3]\r\n"
    "Item_2=B;kg;1,5;10\r\n"
    "Item_1=A\r\n"
    "Item_10=C;;;;G1;x\r\n"
    "Item_1_Ext=foo\r\n"
    "Item_x=y\r\n"
    "[Factura_1]\r\n"
    "NrDoc=1\r\n"
    "[Factura_01]\r\n"
    "NrDoc=7\r\n"
    "Data=5.3.2024\r\n"
    "CodClient= ro123 \r\n"
    "[ Factura_1 ]\r\n"
    "[GestiuniNoi_G1]\r\n"
    "[Scadente_1]\r\n"
    "[parteneriNoi_X]\r\n"
    "[Factura_12_Ext]\r\n";

TEST(WinMentor, Package) {
  const auto p = parse_winmentor_txt(kPackage);
  ASSERT_EQ(p.contacts.size(), 1u);
  const auto& c = p.contacts[0];
  EXPECT_EQ(c.source_code, "C001");
  EXPECT_EQ(c.cui_raw, "RO 0012345");
  EXPECT_EQ(c.cui_canonical, "12345");
  EXPECT_EQ(c.legal_name, "Furnizor SRL");
  EXPECT_EQ(c.is_individual, true);
  EXPECT_EQ(Json::parse(c.raw_json),
            Json::parse(R"({"CodFiscal":"RO 0012345;J40/1/2000","Denumire":"Furnizor SRL",
                "PersoanaFizica":"Da","Culoare":"rosu","Banci":"BT"})"));
  ASSERT_EQ(p.products.size(), 1u);
  EXPECT_EQ(p.products[0].code, "A1");
  EXPECT_EQ(p.products[0].unit_price, "10,5");  // as written; the commit reads it
  EXPECT_EQ(p.products[0].is_service, true);    // a key in any letter case

  ASSERT_EQ(p.invoices.size(), 2u);
  const auto& first = p.invoices[0];  // Factura_01, the later of the two sections of 1
  EXPECT_EQ(first.direction, "RECEIVED");
  EXPECT_EQ(first.full_number, "7");
  EXPECT_EQ(first.issue_date, std::nullopt);
  EXPECT_EQ(first.partner_cui_canonical, "123");
  EXPECT_EQ(first.dedup_key, "RECEIVED|7|");
  EXPECT_TRUE(first.lines.empty());
  const auto& third = p.invoices[1];
  EXPECT_EQ(third.full_number, "AB-12");
  EXPECT_EQ(third.issue_date, "2024-03-05");
  EXPECT_EQ(third.due_date, "efgh-cd-ab");
  EXPECT_EQ(third.reverse_charge, true);
  EXPECT_EQ(third.cash_vat, std::nullopt);
  EXPECT_EQ(third.dedup_key, "RECEIVED|AB-12|2024-03-05");
  // CodClient names the package's partner section: that partner's fiscal code links it.
  EXPECT_EQ(third.partner_cui_canonical, "12345");
  EXPECT_EQ(third.partner_name, "Furnizor SRL");
  ASSERT_EQ(third.lines.size(), 3u);
  EXPECT_EQ(third.lines[0].name, "A");
  EXPECT_EQ(third.lines[0].product_code, "A");
  EXPECT_EQ(third.lines[0].unit, std::nullopt);
  EXPECT_EQ(third.lines[1].position, 2);
  EXPECT_EQ(third.lines[1].unit, "kg");
  EXPECT_EQ(third.lines[1].quantity, "1,5");
  EXPECT_EQ(third.lines[1].unit_price, "10");
  EXPECT_EQ(third.lines[2].name, "C");
  EXPECT_EQ(third.lines[2].warehouse, "G1");

  EXPECT_EQ(p.warnings,
            (std::vector<std::string>{
                "WinMentor: cheie necunoscută în [ParteneriNoi_C001]: 'Culoare' — ignorată "
                "(câmpuri extensibile WinMentor).",
                "WinMentor: secțiune necunoscută ' Factura_1 ' — ignorată.",
                "WinMentor: secțiune gestiune 'GestiuniNoi_G1' ignorată (W1 parse-only; commit "
                "engine W4 va crea gestiunile).",
                "WinMentor: secțiune scadențe 'Scadente_1' ignorată în W1 (va fi procesată în "
                "W4).",
                "WinMentor: secțiune necunoscută 'parteneriNoi_X' — ignorată.",
                "WinMentor: [Items_1] lipsește pentru [Factura_1].",
                "WinMentor: sub-cheie 'Item_1_Ext' în [Items_3] ignorată în W1 (va fi procesată "
                "în W4)."}));
}

TEST(WinMentor, DirectionAndDecoding) {
  struct Case {
    const char* info;  // nullptr: no InfoPachet section
    const char* direction;
    const char* warning;
  };
  const Case cases[] = {
      {nullptr, "ISSUED",
       "WinMentor: [InfoPachet] absent — direcția pentru [Factura_1] dedusă ca ISSUED."},
      {"[infopachet]\nTipdocument=Factura iesire", "ISSUED", nullptr},
      {"[InfoPachet]\nTIPDOCUMENT=intrare", "RECEIVED", nullptr},
      {"[InfoPachet]\nTipdocument=ieșire", "ISSUED",
       "WinMentor: [InfoPachet] Tipdocument='ieșire' nerecunoscut pentru [Factura_1] — tratat "
       "ca ISSUED. Verificați pe un export real."},
      {"[InfoPachet]\nAltceva=1", "ISSUED",
       "WinMentor: [InfoPachet] Tipdocument='(absent)' nerecunoscut pentru [Factura_1] — "
       "tratat ca ISSUED. Verificați pe un export real."},
  };
  for (const auto& c : cases) {
    const std::string text = std::string("\xEF\xBB\xBF") + (c.info ? c.info : "") +
                             "\n[Factura_1]\nNrDoc=1\n[Items_1]\nItem_1=A";
    const auto p = parse_winmentor_txt(text);
    ASSERT_EQ(p.invoices.size(), 1u);
    EXPECT_EQ(p.invoices[0].direction, c.direction) << text;
    EXPECT_EQ(p.warnings,
              c.warning ? std::vector<std::string>{c.warning} : std::vector<std::string>{})
        << text;
  }
  // Windows-1250 without a mark reads clean; bytes that are no UTF-8 behind a UTF-8 mark
  // give the decoding warning first.
  const auto w1250 = parse_winmentor_txt("[ParteneriNoi_1]\nDenumire=\xAAtiin\xFE\xE3");
  ASSERT_EQ(w1250.contacts.size(), 1u);
  EXPECT_EQ(w1250.contacts[0].legal_name, "Ştiinţă");
  EXPECT_TRUE(w1250.warnings.empty());
  const auto bad = parse_winmentor_txt("\xEF\xBB\xBF[ParteneriNoi_1]\nDenumire=\xFF\n[X]");
  ASSERT_EQ(bad.warnings.size(), 2u);
  EXPECT_EQ(bad.warnings[0],
            "WinMentor: encoding decode had replacement chars — file may not be Windows-1250");

  const std::pair<const char*, std::optional<std::string>> dates[] = {
      {"05.03.2024", "2024-03-05"},
      {"5.3.2024", std::nullopt},
      {"05.03.24", std::nullopt},
      {"2024-03-05", std::nullopt},
      {"05.03.2024.", std::nullopt}};
  for (const auto& [in, out] : dates) EXPECT_EQ(winmentor_date_to_iso(in), out) << in;
}

TEST(SmartBill, XmlExports) {
  const std::string invoices =
      "<Facturi><Factura><Antet><FurnizorCIF>RO12345674</FurnizorCIF><FurnizorNume>Furnizor "
      "SRL</FurnizorNume><ClientCIF>RO11223342</ClientCIF><ClientNume>Alfa SRL</ClientNume>"
      "<FacturaSerie>SB</FacturaSerie><FacturaNumar>5</FacturaNumar><FacturaData>01.04.2025"
      "</FacturaData></Antet><Detalii><Linie><Descriere>X</Descriere><Cantitate>2</Cantitate>"
      "<Pret>10</Pret><ProcTVA>21</ProcTVA></Linie></Detalii></Factura></Facturi>";
  ParsedImport p;
  parse_smartbill_xml(invoices, "11223342", p);
  ASSERT_EQ(p.invoices.size(), 1u);
  EXPECT_EQ(p.invoices[0].source, "SMARTBILL_XML");
  EXPECT_EQ(p.invoices[0].direction, "RECEIVED");
  EXPECT_EQ(p.invoices[0].partner_name, "Furnizor SRL");
  EXPECT_EQ(p.invoices[0].partner_cui_canonical, "12345674");
  ASSERT_EQ(p.contacts.size(), 1u);  // the customer side, whatever the direction
  EXPECT_EQ(p.contacts[0].legal_name, "Alfa SRL");
  EXPECT_EQ(p.contacts[0].source, "SMARTBILL_XML");

  ParsedImport partners;
  parse_smartbill_xml("<Parteneri><P><Denumire>Beta</Denumire></P></Parteneri>", "1", partners);
  ASSERT_EQ(partners.contacts.size(), 1u);
  EXPECT_EQ(partners.contacts[0].legal_name, "Beta");

  ParsedImport other;
  parse_smartbill_xml("<Altceva><A>1</A></Altceva>", "1", other);
  EXPECT_TRUE(other.contacts.empty() && other.invoices.empty());
  EXPECT_EQ(other.warnings,
            std::vector<std::string>{"SmartBill XML: conținut nerecunoscut — fișierul nu conține "
                                     "<Factura>, <Cod_fiscal> sau <Denumire>. Fișier ignorat."});
  ParsedImport broken;
  EXPECT_THROW(parse_smartbill_xml("<Facturi><Factura>", "1", broken), AppError);
}

// The record's original fields, written as the JSON library writes them: a received
// invoice is known again by the digest of this text.
TEST(SagaXml, RecordTextKeepsItsForm) {
  ParsedImport out;
  parse_saga_xml(
      "<Facturi><Factura><Antet><FurnizorCIF>RO34567892</FurnizorCIF><FurnizorNume>Ţesătoria "
      "\"Sud\" \\ &#9;Est</FurnizorNume><ClientCIF>RO11223342</ClientCIF><FacturaNumar>7"
      "</FacturaNumar><FacturaData>20.03.2024</FacturaData></Antet><Detalii><Linie><Descriere>X"
      "</Descriere><Cantitate>1</Cantitate><Pret>1</Pret></Linie></Detalii></Factura></Facturi>",
      "11223342", out);
  ASSERT_EQ(out.invoices.size(), 1u);
  EXPECT_EQ(out.invoices[0].raw_json,
            R"({"client_cif":"RO11223342","client_nume":"","factura_data":"20.03.2024",)"
            R"("factura_numar":"7","furnizor_cif":"RO34567892",)"
            R"("furnizor_nume":"Ţesătoria \"Sud\" \\ \tEst","guid_factura":""})");
  ASSERT_EQ(out.contacts.size(), 1u);
  EXPECT_EQ(out.contacts[0].raw_json,
            R"({"adresa":"","cod":"","cod_fiscal":"RO34567892","denumire":"Ţesătoria \"Sud\" )"
            R"(\\ \tEst","email":"","guid_cod":"","judet":"","localitate":"","reg_com":"",)"
            R"("tara":"","tel":""})");
}

TEST(SmartBill, RestProductList) {
  struct Case {
    const char* json;
    std::vector<std::string> names;  // "" for a product without a name
    std::vector<std::string> warnings;
  };
  const Case cases[] = {
      {R"([{"productName":"A"},"x",{"productName":"B"}])",
       {"A", "B"},
       {"SmartBill REST stocks[1]: elementul nu este un obiect JSON, ignorat."}},
      {R"({"list":{},"products":[{"productName":"P"}]})", {"P"}, {}},
      {R"({"data":"text"})",
       {},
       {"SmartBill REST: răspunsul JSON nu conține un array de produse (așteptat la rădăcină "
        "sau în câmpul \"list\"/\"products\")."}},
      {R"([{"productName":""},{}])",
       {"", ""},
       {"SmartBill REST stocks[0]: câmpul \"productName\" lipsește sau este gol.",
        "SmartBill REST stocks[1]: câmpul \"productName\" lipsește sau este gol."}},
  };
  for (const auto& c : cases) {
    const auto p = parse_smartbill_rest(ImportBytes{c.json});
    std::vector<std::string> names;
    for (const auto& prod : p.products) names.push_back(prod.name.value_or(""));
    EXPECT_EQ(names, c.names) << c.json;
    EXPECT_EQ(p.warnings, c.warnings) << c.json;
  }
  const auto one = parse_smartbill_rest(ImportBytes{
      R"([{"quantity":12.5,"productCode":"X1","isService":"true","measuringUnit":"buc",
          "productName":"N"},{"productCode":"X1","quantity":"12","isService":false}])"});
  ASSERT_EQ(one.products.size(), 2u);  // no de-duplication here
  EXPECT_EQ(one.products[0].code, "X1");
  EXPECT_EQ(one.products[0].dedup_key, "X1");
  EXPECT_EQ(one.products[0].stock_qty, "12.5");
  EXPECT_EQ(one.products[0].is_service, std::nullopt);
  EXPECT_EQ(one.products[0].unit, "buc");
  EXPECT_EQ(
      one.products[0].raw_json,
      R"({"isService":"true","measuringUnit":"buc","productCode":"X1","productName":"N","quantity":12.5})");
  EXPECT_EQ(one.products[1].stock_qty, "\"12\"");
  EXPECT_EQ(one.products[1].is_service, false);

  EXPECT_THROW(parse_smartbill_rest(ImportBytes{"{"}), AppError);
  for (const ImportInput& refused :
       {ImportInput{ImportFiles{{"a.json"}}}, ImportInput{RestCreds{"co-a"}}}) {
    try {
      parse_smartbill_rest(refused);
      ADD_FAILURE();
    } catch (const AppError& e) {
      EXPECT_NE(std::string(e.what()).find("SmartBillRestAdapter::parse() nu acceptă"),
                std::string::npos)
          << e.what();
    }
  }
}

}  // namespace
}  // namespace tovanel

namespace tovanel {
namespace {

TEST(WinMentorStaging, PurchasesBecomeReceivedInvoices) {
  testing::Backend backend;
  backend.db.exec(
      "INSERT INTO companies (id, cui, legal_name, address, city, county) VALUES "
      "('co-a', 'RO11223342', 'Alfa SRL', 'Str. 1', 'Cluj', 'CJ')");
  testing::TempDir files;
  const auto path = files.path() / "pachet.txt";
  std::ofstream(path, std::ios::binary)
      << "[InfoPachet]\nTipDocument=Factura intrare\n"
         "[ParteneriNoi_C001]\nCodFiscal=RO12345674\nDenumire=Furnizor SRL\n"
         "[Factura_1]\nNrDoc=88\nSerieCarnet=FZ\nData=05.03.2025\nCodClient=C001\n"
         "[Items_1]\nItem_1=Hartie;top;2;10\n";
  const auto staged = backend.call(
      "import_wave_c_stage",
      {{"companyId", "co-a"}, {"source", "WINMENTOR_TXT"}, {"filePaths", {path.string()}}});
  ASSERT_TRUE(staged.ok) << staged.json;
  const auto committed =
      backend.call("import_wave_c_commit", {{"batchId", staged.value()["batchId"]}});
  ASSERT_TRUE(committed.ok) << committed.json;
  EXPECT_EQ(backend.db.scalar("SELECT COUNT(*) FROM invoices"), 0);
  EXPECT_EQ(backend.db.scalar("SELECT COUNT(*) FROM received_invoices WHERE issuer_cui LIKE "
                              "'%12345674' AND series = 'FZ'"),
            1);
}

}  // namespace
}  // namespace tovanel
