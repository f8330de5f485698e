#include <fstream>
#include <set>
#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "commands/import/import_wave_c/adapters.hpp"
#include "commands/import/import_wave_c/staging.hpp"
#include "support/backend.hpp"
#include "util/uuid.hpp"

namespace tovanel {
namespace {

using util::Json;

// A small company moving in: its partners (RO prefix, leading zeros, its own code, a bad
// check digit), two articles and four invoices (issued, received, two with unreal dates).
constexpr const char* kPartners = R"(<?xml version="1.0" encoding="UTF-8"?>
<Clienti>
  <Client><Cod>C1</Cod><Denumire>Tehnoplus SRL</Denumire><Cod_fiscal>RO12345674</Cod_fiscal><Localitate>Cluj</Localitate></Client>
  <Client><Cod>C2</Cod><Denumire>Zero Trade SRL</Denumire><Cod_fiscal>0023456783</Cod_fiscal></Client>
  <Client><Cod>C3</Cod><Denumire>Alfa SRL</Denumire><Cod_fiscal>RO 0011223342</Cod_fiscal></Client>
  <Client><Cod>C4</Cod><Denumire>Greșit SRL</Denumire><Cod_fiscal>12345675</Cod_fiscal></Client>
  <Client><Cod>C5</Cod><Denumire>Furnizor Unu SRL</Denumire><Cod_fiscal>34567892</Cod_fiscal></Client>
  <Client><Cod>C6</Cod><Denumire>Tehnoplus (dublură)</Denumire><Cod_fiscal>12345674</Cod_fiscal></Client>
</Clienti>)";

constexpr const char* kArticles = R"(<Articole>
  <Articol><Cod>A1</Cod><Denumire>Consultanță</Denumire><UM>ora</UM><ProcTVA>19</ProcTVA><Pret>150</Pret><Serviciu>1</Serviciu></Articol>
  <Articol><Cod>A2</Cod><Denumire>Hârtie A4</Denumire><UM>top</UM><ProcTVA>19</ProcTVA><Pret>25.50</Pret><Serviciu>0</Serviciu></Articol>
</Articole>)";

std::string invoice(const char* supplier, const char* customer, const char* series,
                    const char* number, const char* date, const char* lines) {
  return std::string("<Factura><Antet><FurnizorCIF>") + supplier +
         "</FurnizorCIF><FurnizorNume>F " + supplier + "</FurnizorNume><ClientCIF>" + customer +
         "</ClientCIF><ClientNume>C " + customer + "</ClientNume><FacturaSerie>" + series +
         "</FacturaSerie><FacturaNumar>" + number + "</FacturaNumar><FacturaData>" + date +
         "</FacturaData></Antet><Detalii>" + lines + "</Detalii></Factura>";
}

const std::string kInvoices =
    "<Facturi>" +
    invoice(
        "RO11223342", "RO12345674", "FCT", "101", "15.03.2024",
        "<Linie><Descriere>Consultanță</Descriere><CodArticolFurnizor>A1</CodArticolFurnizor>"
        "<UM>ora</UM><Cantitate>1.125</Cantitate><Pret>100</Pret><ProcTVA>19</ProcTVA></Linie>") +
    invoice("34567892", "RO11223342", "FF", "77", "20.03.2024",
            "<Linie><Descriere>Hârtie A4</Descriere><Cantitate>10</Cantitate><Pret>25,50</Pret>"
            "<ProcTVA>19</ProcTVA></Linie>") +
    invoice("RO11223342", "RO12345674", "FCT", "102", "2024-02-31",
            "<Linie><Descriere>X</Descriere><Cantitate>1</Cantitate><Pret>1</Pret></Linie>") +
    invoice("RO11223342", "RO12345674", "FCT", "103", "15/03/2024",
            "<Linie><Descriere>X</Descriere><Cantitate>1</Cantitate><Pret>1</Pret></Linie>") +
    "</Facturi>";

class StagedImport : public ::testing::Test {
 protected:
  StagedImport() {
    db.exec(
        "INSERT INTO companies (id, cui, legal_name, address, city, county) VALUES "
        "('co-a', 'RO11223342', 'Alfa SRL', 'Str. 1', 'Cluj', 'CJ'), "
        "('co-b', '76543210', 'Beta SRL', 'Str. 2', 'Iasi', 'IS')");
    partners = write("CLI_parteneri.xml", kPartners);
    articles = write("ART_articole.xml", kArticles);
    invoices = write("FACT_2024.xml", kInvoices);
  }

  std::string write(const std::string& name, const std::string& content) {
    const auto path = files.path() / name;
    std::ofstream(path, std::ios::binary) << content;
    return path.string();
  }
  Answer stage(std::vector<std::string> paths, const char* company = "co-a") {
    return backend.call("import_wave_c_stage",
                        {{"companyId", company}, {"source", "saga_xml"}, {"filePaths", paths}});
  }
  Json staged(std::vector<std::string> paths, const char* company = "co-a") {
    const Answer a = stage(std::move(paths), company);
    EXPECT_TRUE(a.ok) << a.json;
    return a.ok ? a.value() : Json();
  }
  Json commit(const std::string& batch) {
    const Answer a = backend.call("import_wave_c_commit", {{"batchId", batch}});
    EXPECT_TRUE(a.ok) << a.json;
    return a.ok ? a.value() : Json();
  }
  static Json counts(int n, int m, int d, int r, int e) {
    return {{"new", n}, {"matched", m}, {"dupInBatch", d}, {"review", r}, {"error", e}};
  }
  static Json made(int created, int matched, int skipped, int errors) {
    return {{"created", created}, {"matched", matched}, {"skipped", skipped}, {"errors", errors}};
  }
  std::string text(const std::string& sql) {
    auto conn = db.pool->acquire();
    auto st = conn->prepare(sql);
    return st.step() ? st.text(0) : std::string("<none>");
  }
  std::int64_t records() {
    return db.scalar(
        "SELECT (SELECT COUNT(*) FROM contacts) + (SELECT COUNT(*) FROM products) + "
        "(SELECT COUNT(*) FROM invoices) + (SELECT COUNT(*) FROM received_invoices)");
  }

  testing::Backend backend;
  testing::MigratedDb& db = backend.db;
  testing::TempDir files;
  std::string partners, articles, invoices;
};

TEST(ImportHelpers, CanonicalCuiAndDigits) {
  const std::pair<const char*, const char*> cuis[] = {
      {" ro 0012345 ", "12345"}, {"RO", ""}, {"R", "R"}, {"000", "0"}, {"", ""}, {"RO0", "0"}};
  for (const auto& [in, out] : cuis) EXPECT_EQ(canonical_cui(in), out) << in;
  EXPECT_EQ(digits_to_i64("FCT-0042"), 42);
  EXPECT_EQ(digits_to_i64("12/A/3"), 123);
  EXPECT_EQ(digits_to_i64("-5"), 5);
  EXPECT_EQ(digits_to_i64("ABC"), std::nullopt);
  EXPECT_EQ(digits_to_i64("99999999999999999999"), std::nullopt);

  std::vector<std::string> warnings;
  const std::pair<const char*, const char*> numbers[] = {
      {"1.234,5", "1234.5"}, {"1,234.5", "1234.5"}, {"1,234", "1.234"}, {" 7 ", "7"}};
  for (const auto& [in, out] : numbers) {
    EXPECT_EQ(parse_import_decimal(in, "x", warnings)->to_string(), out) << in;
  }
  EXPECT_FALSE(parse_import_decimal("", "x", warnings));
  EXPECT_TRUE(warnings.empty());
  EXPECT_FALSE(parse_import_decimal("abc", "Cantitate", warnings));
  EXPECT_EQ(warnings, std::vector<std::string>{
                          "xml_common: nu pot parsa 'abc' ca număr pentru câmpul 'Cantitate'"});
}

TEST(ImportHelpers, DeclaredCodePageAndByteOrderMark) {
  // ş (cedilla, as Windows-1250 has it) and ă.
  const std::string cp1250 = "<?xml version=\"1.0\" encoding=\"windows-1250\"?><a>\xBA\xE3</a>";
  EXPECT_EQ(decode_import_xml(cp1250),
            "<?xml version=\"1.0\" encoding=\"windows-1250\"?><a>\xC5\x9F\xC4\x83</a>");
  const std::string bom = "\xEF\xBB\xBF<?xml encoding=\"windows-1250\"?><a>ș</a>";
  EXPECT_EQ(decode_import_xml(bom), "<?xml encoding=\"windows-1250\"?><a>ș</a>");
  // Blanks around the equals sign are not a declaration: UTF-8, damaged bytes replaced.
  EXPECT_EQ(decode_import_xml("<?xml encoding = \"windows-1250\"?>\xBA"),
            "<?xml encoding = \"windows-1250\"?>\xEF\xBF\xBD");
}

TEST_F(StagedImport, LegacyCodePageFileIsStagedWithItsLetters) {
  // Ţ and ş as Windows-1250 writes them, under a declaration that names that code page.
  const std::string file =
      write("CLI_1250.xml",
            "<?xml version=\"1.0\" encoding=\"windows-1250\"?><Clienti><Client><Cod>C1</Cod>"
            "<Denumire>\xDE"
            "es\xE3toria SRL</Denumire><Cod_fiscal>RO12345674</Cod_fiscal>"
            "<Localitate>Bra\xBAov</Localitate></Client></Clienti>");
  const Json stage = staged({file});
  EXPECT_EQ(stage["counts"]["contacts"], counts(1, 0, 0, 0, 0));
  EXPECT_EQ(text("SELECT legal_name FROM import_staging_contact"), "\u0162es\u0103toria SRL");
}

TEST_F(StagedImport, SmallCompanyBatchVerdictsAndRecords) {
  const Json stage = staged({partners, articles, invoices});
  const std::string batch = stage["batchId"];
  // C6 repeats C1's code and is dropped by the reader; C3 is the company itself.
  EXPECT_EQ(stage["counts"]["contacts"], counts(3, 0, 0, 2, 0));
  EXPECT_EQ(stage["counts"]["products"], counts(2, 0, 0, 0, 0));
  EXPECT_EQ(stage["counts"]["invoices"], counts(4, 0, 0, 0, 0));
  EXPECT_EQ(text("SELECT error FROM import_staging_contact WHERE source_code = 'C3'"),
            "CUI matches company's own CUI (self-invoicing)");
  EXPECT_EQ(text("SELECT error FROM import_staging_contact WHERE source_code = 'C4'"),
            "CUI fails mod-11 validation");
  EXPECT_EQ(text("SELECT source || ' ' || status || ' ' || source_label FROM import_batch"),
            "SAGA_XML PARSED SAGA_XML import");

  const Json result = commit(batch);
  EXPECT_EQ(result["contacts"], made(3, 0, 2, 0));
  EXPECT_EQ(result["products"], made(2, 0, 0, 0));
  EXPECT_EQ(result["invoices"], made(2, 0, 0, 2));
  EXPECT_EQ(text("SELECT cui FROM contacts WHERE legal_name = 'Zero Trade SRL'"), "23456783");

  // Exact quantities: 1.125 x 100 is 112.50, not 113.00, and the stored price times the
  // stored quantity gives the stored subtotal.
  EXPECT_EQ(text("SELECT quantity || ' x ' || unit_price || ' = ' || subtotal_amount || ' + ' || "
                 "vat_amount FROM invoice_line_items"),
            "1.125 x 100 = 112.50 + 21.38");
  EXPECT_EQ(text("SELECT series || number || ' ' || full_number || ' ' || issue_date || ' ' || "
                 "status || ' ' || total_amount FROM invoices"),
            "FCT101 FCT101 2024-03-15 DRAFT 133.88");
  // The invoice's partner is the one staged beside it, not a namesake made without a code.
  EXPECT_EQ(text("SELECT c.legal_name || ' ' || COALESCE(c.cui, '-') || ' ' || "
                 "(SELECT COUNT(*) FROM contacts WHERE legal_name = c.legal_name) FROM invoices i "
                 "JOIN contacts c ON c.id = i.contact_id"),
            "Tehnoplus SRL 12345674 1");
  EXPECT_EQ(text("SELECT issuer_cui || ' ' || series || number || ' ' || net_amount || ' ' || "
                 "vat_amount || ' ' || total_amount || ' ' || issue_date FROM received_invoices"),
            "34567892 FF77 255.00 48.45 303.45 2024-03-20");

  // Dates that are no calendar day are refused, not stored.
  EXPECT_EQ(text("SELECT error FROM import_staging_invoice WHERE number = '102'"),
            "dată invalidă '2024-02-31' (format așteptat AAAA-LL-ZZ, o zi din calendar) — "
            "factura nu poate fi importată");
  EXPECT_EQ(text("SELECT resolution FROM import_staging_invoice WHERE number = '103'"), "ERROR");
  EXPECT_EQ(text("SELECT status FROM import_batch"), "COMMITTED");
  EXPECT_EQ(Json::parse(text("SELECT counts_json FROM import_batch"))["invoices"],
            counts(2, 0, 0, 0, 2));

  // Committed again, and staged again from the same files: nothing new.
  const std::int64_t before = records();
  const Json again = commit(batch);
  EXPECT_EQ(again["contacts"], made(0, 3, 2, 0));
  EXPECT_EQ(again["products"], made(0, 2, 0, 0));
  EXPECT_EQ(again["invoices"], made(0, 2, 0, 2));
  const Json restage = staged({partners, articles, invoices});
  EXPECT_EQ(restage["counts"]["contacts"], counts(0, 3, 0, 2, 0));
  EXPECT_EQ(restage["counts"]["invoices"], counts(2, 2, 0, 0, 0));
  const Json third = commit(restage["batchId"]);
  EXPECT_EQ(third["invoices"], made(0, 2, 0, 2));
  EXPECT_EQ(records(), before);
}

// Staging writes each row with its verdict; a later run rewrites only what changed since.
TEST_F(StagedImport, StagedVerdictsAreTheOnesALaterRunComputes) {
  const std::string batch = staged({partners, articles, invoices})["batchId"];
  auto verdicts = [&] {
    std::string all;
    for (const char* table :
         {"import_staging_contact", "import_staging_product", "import_staging_invoice"}) {
      all += text(fmt::format(
          "SELECT group_concat(v, ';') FROM (SELECT COALESCE(dedup_key, '-') || ' ' || "
          "resolution || ' ' || COALESCE(matched_id, '-') || ' ' || COALESCE(error, '-') AS v "
          "FROM {} ORDER BY rowid)",
          table));
      all += "\n";
    }
    return all + text(
                     "SELECT group_concat(COALESCE(partner_staging_id, '-') || ' ' || "
                     "COALESCE(partner_matched_id, '-'), ';') FROM (SELECT * FROM "
                     "import_staging_invoice ORDER BY rowid)");
  };
  const std::string staged_verdicts = verdicts();
  EXPECT_NE(staged_verdicts.find("12345674 NEW - -"), std::string::npos) << staged_verdicts;
  auto resolve = [&] {
    auto conn = db.pool->acquire();
    resolve_import_batch(*conn, batch);
  };
  resolve();
  EXPECT_EQ(verdicts(), staged_verdicts);

  // A partner added since staging: its row and its invoice now point at the contact.
  db.exec(
      "INSERT INTO contacts (id, company_id, contact_type, cui, legal_name, created_at, "
      "updated_at) VALUES ('ct-t', 'co-a', 'CUSTOMER', 'RO12345674', 'Tehnoplus SRL', 0, 0)");
  resolve();
  EXPECT_EQ(text("SELECT resolution || ' ' || matched_id FROM import_staging_contact WHERE "
                 "cui_canonical = '12345674'"),
            "MATCH ct-t");
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM import_staging_invoice WHERE partner_matched_id = "
                      "'ct-t'"),
            3);
}

TEST_F(StagedImport, FailureMidwayRollsBackToTheRowOrTheWholeCommit) {
  const std::string batch = staged({partners, articles, invoices})["batchId"];
  // A refused row is undone alone and marked; the others are committed, those beside it
  // (contacts C1, C5; invoices FCT101, FCT102) too.
  db.exec(
      "CREATE TRIGGER refuse_a2 BEFORE INSERT ON products WHEN NEW.code = 'A2' "
      "BEGIN SELECT RAISE(ABORT, 'injected'); END");
  db.exec(
      "CREATE TRIGGER refuse_c2 BEFORE INSERT ON contacts WHEN NEW.legal_name = 'Zero Trade "
      "SRL' BEGIN SELECT RAISE(ABORT, 'contact refused'); END");
  db.exec(
      "CREATE TRIGGER refuse_ff77 AFTER INSERT ON received_invoices WHEN NEW.series = 'FF' "
      "BEGIN SELECT RAISE(ABORT, 'received refused'); END");
  // A failure of the batch's own bookkeeping undoes the whole commit.
  db.exec(
      "CREATE TRIGGER refuse_finish BEFORE UPDATE OF status ON import_batch "
      "BEGIN SELECT RAISE(ABORT, 'finish refused'); END");
  const Answer failed = backend.call("import_wave_c_commit", {{"batchId", batch}});
  EXPECT_FALSE(failed.ok);
  EXPECT_EQ(records(), 0);
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM import_staging_product WHERE resolution = 'ERROR'"), 0);
  EXPECT_EQ(text("SELECT status FROM import_batch"), "PARSED");

  db.exec("DROP TRIGGER refuse_finish");
  const Json result = commit(batch);
  EXPECT_EQ(result["products"], made(1, 0, 0, 1));
  EXPECT_EQ(result["contacts"], made(2, 0, 2, 1));
  EXPECT_EQ(result["invoices"], made(1, 0, 0, 3));
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM products"), 1);
  EXPECT_EQ(text("SELECT error FROM import_staging_product WHERE code = 'A2'"),
            "Eroare bază de date: injected");
  EXPECT_EQ(text("SELECT resolution || ' ' || error FROM import_staging_contact WHERE "
                 "source_code = 'C2'"),
            "ERROR Eroare bază de date: contact refused");
  EXPECT_EQ(text("SELECT resolution || ' ' || error FROM import_staging_invoice WHERE "
                 "number = '77'"),
            "ERROR Eroare bază de date: received refused");
  // Each committed row links its record, and its record is whole.
  EXPECT_EQ(text("SELECT group_concat(v, '; ') FROM (SELECT s.source_code || '=' || "
                 "c.legal_name AS v FROM import_staging_contact s JOIN contacts c ON c.id = "
                 "s.matched_id ORDER BY s.rowid)"),
            "C1=Tehnoplus SRL; C5=Furnizor Unu SRL");
  EXPECT_EQ(text("SELECT i.full_number || ' ' || i.total_amount || ' ' || (SELECT COUNT(*) "
                 "FROM invoice_line_items WHERE invoice_id = i.id) || ' ' || (SELECT COUNT(*) "
                 "FROM invoice_events WHERE invoice_id = i.id) FROM import_staging_invoice s "
                 "JOIN invoices i ON i.id = s.matched_id"),
            "FCT101 133.88 1 1");
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM contacts"), 2);
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM invoices"), 1);
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM received_invoices"), 0);
  // Each refusal and warning listed once, in row order (the two unreal dates also warn
  // of their lines' unknown VAT rate).
  std::string listed;
  std::set<std::string> distinct;
  for (const auto& e : result["errors"]) {
    listed += e.get<std::string>().substr(0, 9) + ";";
    distinct.insert(e.get<std::string>());
  }
  EXPECT_EQ(listed, "contact s;product s;invoice s;invoice s;invoice s;invoice s;invoice s;")
      << result["errors"];
  EXPECT_EQ(distinct.size(), result["errors"].size());

  // Staging that fails midway leaves no batch behind.
  db.exec(
      "CREATE TRIGGER refuse_stage BEFORE INSERT ON import_staging_product "
      "BEGIN SELECT RAISE(ABORT, 'stage refused'); END");
  EXPECT_FALSE(stage({partners, articles}).ok);
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM import_batch"), 1);
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM import_staging_contact"), 5);
}

TEST_F(StagedImport, TwoCommitsAtOnceCreateEachRecordOnce) {
  const std::string batch = staged({partners, articles, invoices})["batchId"];
  ImportCommitResult results[2];
  std::thread a([&] { results[0] = commit_import_batch(*db.pool, batch); });
  std::thread b([&] { results[1] = commit_import_batch(*db.pool, batch); });
  a.join();
  b.join();
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM contacts"), 3);
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM invoices"), 1);
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM received_invoices"), 1);
  EXPECT_EQ(results[0].contacts.created + results[1].contacts.created, 3u);
  EXPECT_EQ(results[0].contacts.matched + results[1].contacts.matched, 3u);
}

TEST_F(StagedImport, DuplicatePairKeepsItsRolesAcrossRuns) {
  ParsedImport parsed;
  // The padded copy comes second: a code with a leading 0 is no code a contact may keep.
  for (const char* cui : {"12345674", "RO0012345674"}) {
    StagedContact c;
    c.id = util::uuid_v7();
    c.source = "SAGA_XML";
    c.raw_json = "{}";
    c.cui_canonical = cui;
    c.legal_name = std::string("Tehnoplus ") + cui;
    parsed.contacts.push_back(c);
  }
  const std::string batch = stage_parsed_import(*db.pool, "co-a", "SAGA_XML", parsed, std::nullopt);
  const std::string order =
      "SELECT group_concat(resolution, ',') FROM (SELECT resolution FROM import_staging_contact "
      "ORDER BY rowid)";
  for (int run = 0; run < 3; ++run) {
    auto conn = db.pool->acquire();
    resolve_import_batch(*conn, batch);
  }
  EXPECT_EQ(text(order), "NEW,DUP_IN_BATCH");
  commit(batch);
  EXPECT_EQ(text("SELECT legal_name FROM contacts"), "Tehnoplus 12345674");
}

TEST_F(StagedImport, ReceivedInvoiceKeepsTheSupplierAndRefusesAnotherCompanysCopy) {
  // Without the partner table the supplier has no contact: its code comes from the file.
  const std::string only_invoices =
      write("FACT_furnizor.xml",
            "<Facturi>" +
                invoice("34567892", "RO11223342", "FF", "78", "21.03.2024",
                        "<Linie><Descriere>Toner</Descriere><Cantitate>1</Cantitate><Pret>10</Pret>"
                        "<ProcTVA>19</ProcTVA></Linie>") +
                "</Facturi>");
  db.exec("UPDATE companies SET cui = '11223342' WHERE id = 'co-b'");
  const Json first = commit(staged({only_invoices}, "co-b")["batchId"]);
  EXPECT_EQ(first["invoices"], made(1, 0, 0, 0));
  EXPECT_EQ(text("SELECT issuer_cui FROM received_invoices"), "34567892");
  db.exec("DELETE FROM contacts");

  // The same file for another company: its identifier is taken, the row is refused.
  const Json second = commit(staged({only_invoices})["batchId"]);
  EXPECT_EQ(second["invoices"], made(0, 0, 0, 1));
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM received_invoices"), 1);
  EXPECT_NE(text("SELECT error FROM import_staging_invoice WHERE resolution = 'ERROR'")
                .find("Factură primită importată deja (anaf_download_id = import-"),
            std::string::npos);
}

// A purchase is the company's only when its buyer is the company: one addressed to another
// company, or to no one, is refused with the code found.
TEST_F(StagedImport, ReceivedInvoiceOfAnotherBuyerIsRefused) {
  const char* line =
      "<Linie><Descriere>Toner</Descriere><Cantitate>1</Cantitate><Pret>10</Pret><ProcTVA>19"
      "</ProcTVA></Linie>";
  const std::string file =
      write("FACT_altii.xml",
            "<Facturi>" + invoice("34567892", "RO76543210", "FF", "80", "21.03.2024", line) +
                invoice("34567892", "DK16356607", "FF", "81", "21.03.2024", line) +
                invoice("34567892", "", "FF", "82", "21.03.2024", line) +
                invoice("34567892", "11223342", "FF", "83", "21.03.2024", line) + "</Facturi>");
  const Json result = commit(staged({file})["batchId"]);
  EXPECT_EQ(result["invoices"], made(1, 0, 3, 0));
  EXPECT_EQ(text("SELECT number FROM received_invoices"), "83");
  const auto error = [&](const char* number) {
    return text(std::string("SELECT error FROM import_staging_invoice WHERE number = '") + number +
                "'");
  };
  EXPECT_EQ(error("80"),
            "Factura XML este adresată companiei cu CUI RO76543210 — nu companiei active "
            "(11223342).");
  EXPECT_EQ(error("81"),
            "Factura XML este adresată companiei cu CUI DK16356607 — nu companiei active "
            "(11223342).");
  EXPECT_EQ(error("82"),
            "Factura XML nu are CUI-ul cumpărătorului — nu poate fi atribuită companiei active "
            "(11223342).");
}

TEST_F(StagedImport, RefusedFiles) {
  const std::string doctype =
      write("CLI_doctype.xml",
            "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY e \"x\">]><Clienti><Client><Denumire>&e;"
            "</Denumire></Client></Clienti>");
  EXPECT_EQ(stage({doctype}).value(),
            (Json{{"kind", "Other"},
                  {"message",
                   "XML CLI parse error: fișierul conține o declarație DOCTYPE, "
                   "nepermisă"}}));
  // The program's own folder holds the books; nothing there is read through an import.
  const auto own = backend.db.dir.path() / "xdg" / "com.vardoni.zelvoran";
  std::filesystem::create_directories(own);
  std::ofstream(own / "CLI.xml") << kPartners;
  const Answer inside = stage({(own / ".." / "com.vardoni.zelvoran" / "CLI.xml").string()});
  EXPECT_FALSE(inside.ok);
  EXPECT_EQ(inside.value()["kind"], "Validation");
  // A file that cannot be read is named with the reason, and nothing is staged.
  const std::string missing = (files.path() / "lipsa.xml").string();
  const std::string folder = files.path().string();
  const struct {
    std::string path;
    std::string message;
  } unreadable[] = {
      {missing, "Fișierul " + missing + " nu poate fi citit: fișierul nu există."},
      {folder, "Fișierul " + folder + " nu poate fi citit: calea este un dosar, nu un fișier."},
  };
  for (const auto& u : unreadable) {
    EXPECT_EQ(stage({partners, u.path}).value(), (Json{{"kind", "Other"}, {"message", u.message}}));
  }
  EXPECT_EQ(
      backend
          .call("import_wave_c_stage",
                {{"companyId", "co-a"}, {"source", " SAGA_XML"}, {"filePaths", Json::array()}})
          .value(),
      (Json{{"kind", "Validation"},
            {"message", "Date invalide: Unknown import source:  SAGA_XML"}}));
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM import_batch"), 0);
}

}  // namespace
}  // namespace tovanel
