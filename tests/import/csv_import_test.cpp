#include "commands/import/csv_import.hpp"

#include <gtest/gtest.h>

#include "support/backend.hpp"

namespace tovanel {
namespace {

using util::Json;

const std::string kHeader =
    "company_cui;customer_cui;customer_name;series;number;issue_date;due_date;item_name;qty;unit;"
    "unit_price;vat_rate;vat_category;payment_means_code\n";

// One data row of the invoices file with the given cells over a valid base.
std::string invoice_row(std::map<std::string, std::string> over = {}) {
  std::map<std::string, std::string> c = {{"company_cui", "RO12345674"},
                                          {"customer_cui", "RO87654329"},
                                          {"customer_name", "Client SRL"},
                                          {"series", "FACT"},
                                          {"number", "1"},
                                          {"issue_date", "2026-01-15"},
                                          {"due_date", "2026-02-14"},
                                          {"item_name", "Servicii"},
                                          {"qty", "1"},
                                          {"unit", "buc"},
                                          {"unit_price", "1000.00"},
                                          {"vat_rate", "21"},
                                          {"vat_category", ""},
                                          {"payment_means_code", ""}};
  for (auto& [k, v] : over) c[k] = v;
  return c["company_cui"] + ";" + c["customer_cui"] + ";" + c["customer_name"] + ";" + c["series"] +
         ";" + c["number"] + ";" + c["issue_date"] + ";" + c["due_date"] + ";" + c["item_name"] +
         ";" + c["qty"] + ";" + c["unit"] + ";" + c["unit_price"] + ";" + c["vat_rate"] + ";" +
         c["vat_category"] + ";" + c["payment_means_code"] + "\n";
}

class CsvImport : public ::testing::Test {
 protected:
  CsvImport() {
    db.exec(
        "INSERT INTO companies (id, cui, legal_name, address, city, county, invoice_series, "
        "last_invoice_number) VALUES ('co-a', 'RO12345674', 'Alfa SRL', 'Str. 1', 'Cluj', 'CJ', "
        "'FACT', 5), ('co-b', '87654329', 'Beta SRL', 'Str. 2', 'Iasi', 'IS', 'B', 0)");
  }
  Json call(const char* cmd, const std::string& content, bool dry = false,
            const char* company = "co-a") {
    const Answer a =
        backend.call(cmd, {{"content", content}, {"companyId", company}, {"dryRun", dry}});
    EXPECT_TRUE(a.ok) << a.json;
    return a.value();
  }
  Json invoices(const std::string& content, bool dry = false) {
    return call("import_invoices_csv", content, dry);
  }
  std::string text(const std::string& sql) {
    auto conn = db.pool->acquire();
    auto st = conn->prepare(sql);
    return st.step() ? st.text(0) : "<none>";
  }
  testing::Backend backend;
  testing::MigratedDb& db = backend.db;
};

TEST_F(CsvImport, InvoicesTemplateImportsAsItStands) {
  const Answer t = backend.call("get_invoices_csv_template");
  ASSERT_TRUE(t.ok);
  const std::string tpl = t.value().get<std::string>();
  EXPECT_EQ(tpl.size(), 220u);
  const Json r = invoices(tpl);
  EXPECT_EQ(r, Json({{"imported", 1}, {"errors", Json::array()}}));
  EXPECT_EQ(text("SELECT full_number || ' ' || status || ' ' || subtotal_amount || ' ' || "
                 "vat_amount || ' ' || total_amount || ' ' || payment_means_code FROM invoices"),
            "FACT-0001 DRAFT 1000.00 210.00 1210.00 30");
  EXPECT_EQ(text("SELECT vat_category || ' ' || vat_rate FROM invoice_line_items"), "S 21");
  EXPECT_EQ(text("SELECT contact_type || ' ' || cui FROM contacts"), "CUSTOMER RO87654329");

  const Answer c = backend.call("get_contacts_csv_template");
  ASSERT_TRUE(c.ok);
  const Json contacts = call("import_contacts_csv", c.value().get<std::string>(), false, "co-b");
  // The sample client is the company co-b itself: refused as its own contact.
  EXPECT_EQ(contacts["imported"], 0);
  EXPECT_EQ(call("import_contacts_csv", c.value().get<std::string>())["imported"], 0)
      << "the code is already a customer of co-a";
  db.exec("DELETE FROM invoices; DELETE FROM contacts");
  EXPECT_EQ(call("import_contacts_csv", c.value().get<std::string>())["imported"], 1);
  EXPECT_EQ(text("SELECT contact_type || ' ' || city || ' ' || county FROM contacts"),
            "CUSTOMER Cluj-Napoca CJ");
}

TEST_F(CsvImport, RefusedInvoiceRows) {
  struct Case {
    std::map<std::string, std::string> cells;
    std::string message;  // after "Linia 2: "
  };
  const std::vector<Case> cases = {
      {{{"company_cui", ""}},
       "coloana 'company_cui' este obligatorie pentru a verifica proprietatea facturii."},
      {{{"company_cui", "11111111"}},
       "company_cui '11111111' nu corespunde cu compania activă (RO12345674)."},
      {{{"customer_cui", "RO12345678"}}, "CUI client 'RO12345678' are cifra de control invalidă."},
      {{{"customer_cui", "7"}}, "CUI client '7' are cifra de control invalidă."},
      {{{"customer_cui", "12345674"}}, "Nu puteți adăuga propria companie ca și contact."},
      {{{"number", "0"}}, "număr factură invalid '0'"},
      {{{"number", "-3"}}, "număr factură invalid '-3'"},
      {{{"number", "1.5"}}, "număr factură invalid '1.5'"},
      {{{"issue_date", ""}},
       "data emiterii invalidă: '' — folosiți o dată calendaristică reală (AAAA-LL-ZZ)."},
      {{{"issue_date", "15/03/2024"}},
       "data emiterii invalidă: '15/03/2024' — folosiți o dată calendaristică reală "
       "(AAAA-LL-ZZ)."},
      {{{"due_date", "2026-02-31"}},
       "data scadenței invalidă: '2026-02-31' — folosiți o dată calendaristică reală "
       "(AAAA-LL-ZZ)."},
      {{{"qty", "1,5"}}, "cantitate invalidă '1,5'"},
      {{{"qty", "-1"}},
       "Cantitate negativă pe linia 'Servicii' — pentru corecții folosiți "
       "stornarea."},
      {{{"unit_price", "abc"}}, "preț unitar invalid 'abc'"},
      {{{"vat_rate", "20"}}, "cotă TVA invalidă '20'. Valori permise: 0, 5, 9, 11, 19, 21."},
      {{{"vat_rate", "19"}},
       "Cota TVA 19% nu mai este validă pentru facturi emise de la 01.08.2025 (Legea 141/2025) — "
       "folosiți 21% sau 11%."},
      {{{"vat_rate", "0"}},
       "pentru cota 0%, coloana 'vat_category' este obligatorie. Folosiți Z (cota zero), E "
       "(scutit), AE (taxare inversă), K (intracomunitar), G (export), sau O (în afara sferei)."},
      {{{"vat_rate", "0"}, {"vat_category", "S"}}, "categoria S (standard) nu poate avea cota 0."},
      {{{"vat_category", "Z"}}, "categoria 'Z' trebuie să aibă cota 0."},
      {{{"vat_category", "s"}}, "categorie TVA necunoscută 's'. Permise: S, Z, E, AE, K, G, O."},
      {{{"payment_means_code", "31"}},
       "cod metodă plată invalid '31'. Permise: 10, 20, 30, 42, 48, 49, 57, 58, 59."},
  };
  for (const auto& c : cases) {
    const Json r = invoices(kHeader + invoice_row(c.cells));
    EXPECT_EQ(r["imported"], 0) << c.message;
    EXPECT_EQ(r["errors"], Json::array({"Linia 2: " + c.message}));
  }
  // Accepted variants: a 19 % rate before the change, a comma price, a zero rate with its
  // category, a foreign customer code, 19.00 written with decimals.
  const Json ok = invoices(
      kHeader +
      invoice_row({{"vat_rate", "19.00"}, {"issue_date", "2025-07-31"}, {"number", "2"}}) +
      invoice_row({{"unit_price", "1000,50"}, {"number", "3"}}) +
      invoice_row({{"vat_rate", "0"}, {"vat_category", "Z"}, {"number", "4"}}) +
      invoice_row({{"customer_cui", "DE123456789"}, {"customer_name", "GmbH"}, {"number", "5"}}));
  EXPECT_EQ(ok, Json({{"imported", 4}, {"errors", Json::array()}}));
  EXPECT_EQ(text("SELECT unit_price FROM invoice_line_items JOIN invoices i ON i.id = invoice_id "
                 "WHERE i.number = 3"),
            "1000.50");
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM invoices WHERE status = 'DRAFT'"), 4);
}

TEST_F(CsvImport, CustomersByCanonicalCodeAndRowsAtomic) {
  db.exec(
      "INSERT INTO contacts (id, company_id, contact_type, cui, legal_name, country, created_at, "
      "updated_at) VALUES ('k1', 'co-a', 'CUSTOMER', '87654329', 'Client SRL', 'RO', 1, 1)");
  const std::string file =
      kHeader + invoice_row({{"number", "7"}}) +
      invoice_row({{"customer_cui", "87654329"}, {"number", "3"}}) +
      // A new customer whose invoice number collides: neither the invoice nor the contact
      // stays.
      invoice_row({{"customer_cui", "RO12345682"}, {"customer_name", "Nou SRL"}, {"number", "7"}}) +
      // Another series: imported, but the company's counter is not its counter.
      invoice_row({{"series", "EXT"}, {"number", "99"}});
  const Json r = invoices(file);
  EXPECT_EQ(r["imported"], 3);
  ASSERT_EQ(r["errors"].size(), 1u);
  EXPECT_TRUE(r["errors"][0].get<std::string>().starts_with("Linia 4: eroare inserare factură: "))
      << r;
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM contacts"), 1);
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM invoices WHERE contact_id = 'k1'"), 3);
  EXPECT_EQ(db.scalar("SELECT last_invoice_number FROM companies WHERE id = 'co-a'"), 7);

  // Again: every row refused, nothing new.
  const Json again = invoices(file);
  EXPECT_EQ(again["imported"], 0);
  EXPECT_EQ(again["errors"].size(), 4u);
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM invoices"), 3);
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM contacts"), 1);

  // A lower number keeps the counter.
  invoices(kHeader + invoice_row({{"number", "6"}}));
  EXPECT_EQ(db.scalar("SELECT last_invoice_number FROM companies WHERE id = 'co-a'"), 7);
}

TEST_F(CsvImport, DryRunMeetsTheSameRefusalsAndWritesNothing) {
  invoices(kHeader + invoice_row({{"number", "8"}}));
  const std::string file =
      kHeader + invoice_row({{"number", "8"}}) +
      invoice_row({{"number", "9"}, {"customer_cui", "RO12345682"}, {"customer_name", "Nou SRL"}}) +
      invoice_row({{"number", "x"}});
  const Json dry = invoices(file, true);
  EXPECT_EQ(dry["imported"], 1);
  ASSERT_EQ(dry["errors"].size(), 2u);
  EXPECT_EQ(dry["errors"][0], "Linia 4: număr factură invalid 'x'");
  EXPECT_TRUE(dry["errors"][1].get<std::string>().starts_with("Linia 2: eroare inserare factură"));
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM invoices"), 1);
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM contacts"), 1);
  EXPECT_EQ(db.scalar("SELECT last_invoice_number FROM companies WHERE id = 'co-a'"), 8);
}

TEST_F(CsvImport, WholeFileRefusals) {
  const auto refused = [&](const std::string& content) {
    const Answer a = backend.call("import_invoices_csv",
                                  {{"content", content}, {"companyId", "co-a"}, {"dryRun", false}});
    EXPECT_FALSE(a.ok);
    return a.value()["message"].get<std::string>();
  };
  EXPECT_EQ(refused(""),
            "Date invalide: Coloana CSV obligatorie 'company_cui' lipsește din header.");
  EXPECT_EQ(refused("company_cui;customer_cui;customer_name;series;number;issue_date;due_date;"
                    "item_name;qty;UNIT_X;unit_price;vat_rate\n"),
            "Date invalide: Coloana CSV obligatorie 'unit' lipsește din header.");
  EXPECT_EQ(refused("\"company_cui;x\n"), "Eroare citire header CSV: ghilimele neînchise");
  std::string big = kHeader;
  for (int i = 0; i < 50001; ++i) big += "x\n";
  EXPECT_EQ(refused(big),
            "Date invalide: Fișier CSV prea mare (peste 50000 de rânduri) — împărțiți-l în "
            "fișiere mai mici.");
  // Header names in any case, other column order, the optional columns absent, a BOM.
  const Json r = invoices(
      "\xEF\xBB\xBF"
      "VAT_RATE;Company_CUI;customer_cui;customer_name;series;number;issue_date;due_date;"
      "item_name;qty;unit;unit_price\r\n"
      "21;12345674;;Persoana Fizica;FACT;11;2026-03-01;2026-03-31;\"Piesa; mare\";2;buc;10\r\n");
  EXPECT_EQ(r, Json({{"imported", 1}, {"errors", Json::array()}}));
  EXPECT_EQ(text("SELECT name || ' ' || subtotal_amount FROM invoice_line_items"),
            "Piesa; mare 20");
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM contacts WHERE cui IS NULL"), 1);
}

TEST_F(CsvImport, ContactsFollowTheContactRules) {
  const std::string file =
      "type;cui;name;address;city;county;email;phone\n"
      "CUSTOMER;RO87654329;\"Client; SRL\";Str. 1;Cluj-Napoca;CJ;a@b.ro;0722\n"
      "SUPPLIER; 87654329 ;Dublura SRL\n"  // the same code without RO
      "CUSTOMER;RO12345674;Noi SRL\n"      // the company's own code
      "CUSTOMER;RO12345678;Gresit SRL\n"   // wrong check digit
      "CLIENT;;Tip Necunoscut SRL\n"       // not a contact type
      "BOTH;;   \n"                        // no name
      "CUSTOMER;RO1\n"                     // too short
      "supplier;;Furnizor Fara CUI\n";     // type in any case, no code
  const std::vector<std::string> expected = {
      "Linia 3: Există deja un contact cu acest CUI pentru această companie.",
      "Linia 4: Nu puteți adăuga propria companie ca și contact.",
      "Linia 5: CUI invalid (cifra de control nu corespunde).",
      "Linia 6: tip contact invalid 'CLIENT'. Permise: CUSTOMER, SUPPLIER, BOTH.",
      "Linia 7: numele este obligatoriu",
      "Linia 8: câmpuri insuficiente (minim 3 necesare)",
  };
  const Json dry = call("import_contacts_csv", file, true);
  EXPECT_EQ(dry["imported"], 2);
  EXPECT_EQ(dry["errors"], Json(expected));
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM contacts"), 0);

  const Json real = call("import_contacts_csv", "\xEF\xBB\xBF" + file);
  EXPECT_EQ(real["imported"], 2);
  EXPECT_EQ(real["errors"], Json(expected));
  EXPECT_EQ(text("SELECT legal_name || '|' || cui || '|' || county FROM contacts WHERE "
                 "contact_type = 'CUSTOMER'"),
            "Client; SRL|RO87654329|CJ");
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM contacts WHERE contact_type = 'SUPPLIER' AND cui IS "
                      "NULL AND address IS NULL"),
            1);
  // Again: the coded contact is refused as a duplicate.
  EXPECT_EQ(call("import_contacts_csv", file)["errors"][0],
            "Linia 2: Există deja un contact cu acest CUI pentru această companie.");
}

TEST(CsvReader, Dialect) {
  const auto r = read_csv_records("a;\"b;\"\"c\"\"\nd\";e\r\n\r\n;\n\"x\"y;z\n\"open");
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(r[0].fields, (std::vector<std::string>{"a", "b;\"c\"\nd", "e"}));
  EXPECT_FALSE(r[0].error);
  EXPECT_EQ(r[1].fields, (std::vector<std::string>{"", ""}));
  EXPECT_TRUE(r[2].error);
  EXPECT_TRUE(r[3].error);
}

}  // namespace
}  // namespace tovanel
