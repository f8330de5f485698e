#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "commands/payments/received.hpp"
#include "commands/payments/received_import.hpp"
#include "commands/payments/received_reread.hpp"
#include "core/kept_file.hpp"
#include "db/payments/received.hpp"
#include "error/app_error.hpp"
#include "support/backend.hpp"
#include "support/zip_fixture.hpp"

namespace tovanel {
namespace {

using util::Json;

class ReceivedCommands : public ::testing::Test {
 protected:
  ReceivedCommands() {
    db.exec(
        "INSERT INTO companies (id, cui, legal_name, address, city, county) VALUES "
        "('co-a', 'RO11223342', 'Alfa SRL', 'Str. 1', 'Cluj', 'CJ'), "
        "('co-b', '76543210', 'Beta SRL', 'Str. 2', 'Iasi', 'IS')");
  }

  // A row with the given status, date and amounts; net NULL when empty.
  void add(const std::string& id, const std::string& status, const std::string& date,
           const std::string& net = "100.00", const std::string& company = "co-a",
           const std::string& xml_path = "/nonexistent.xml") {
    const std::string net_sql = net.empty() ? "NULL" : "'" + net + "'";
    db.exec(
        "INSERT INTO received_invoices (id, company_id, anaf_download_id, issuer_cui, issuer_name, "
        "series, number, total_amount, currency, issue_date, xml_path, status, net_amount, "
        "vat_amount) "
        "VALUES ('" +
        id + "', '" + company + "', 'd-" + id + "', 'RO1', 'Furnizor', 'F', '" + id +
        "', '121.00', 'RON', '" + date + "', '" + xml_path + "', '" + status + "', " + net_sql +
        ", " + (net.empty() ? "NULL" : "'21.00'") + ")");
  }

  Json ok(std::string_view cmd, Json args) {
    Answer a = backend.call(cmd, std::move(args));
    EXPECT_TRUE(a.ok) << cmd << ": " << a.json;
    return a.ok ? a.value() : Json();
  }
  std::string fails(std::string_view cmd, Json args) {
    Answer a = backend.call(cmd, std::move(args));
    EXPECT_FALSE(a.ok) << cmd << ": " << a.json;
    const Json v = a.value();
    return v.is_string() ? v.get<std::string>()
                         : v.value("kind", "") + ": " + v.value("message", "");
  }
  std::vector<std::string> ids(const Json& items) {
    std::vector<std::string> out;
    for (const auto& i : items) out.push_back(i["id"].get<std::string>());
    return out;
  }

  std::filesystem::path data_dir() { return db.dir.path() / "xdg" / "com.vardoni.zelvoran"; }

  testing::Backend backend;
  testing::MigratedDb& db = backend.db;
};

TEST_F(ReceivedCommands, ListFiltersByCompanyStatusAndPage) {
  add("a", "NEW", "2025-01-01");
  add("b", "APPROVED", "2025-03-01");
  add("c", "REJECTED", "2025-02-01");
  add("d", "ODD", "2025-04-01");
  add("x", "NEW", "2025-05-01", "100.00", "co-b");

  for (const Json& filter : {Json(nullptr), Json::object(), Json{{"companyId", ""}}}) {
    EXPECT_EQ(fails("list_received_invoices", {{"filter", filter}}),
              "Validation: Date invalide: Selectați o companie activă.");
  }
  auto page = ok("list_received_invoices", {{"filter", {{"companyId", "co-a"}}}});
  EXPECT_EQ(ids(page["items"]), (std::vector<std::string>{"d", "b", "c", "a"}));
  EXPECT_EQ(page["total"], 4);
  EXPECT_EQ(page["offset"], 0);
  EXPECT_EQ(page["limit"], 500);
  EXPECT_EQ(page["items"][0]["status"], "ODD");

  page = ok("list_received_invoices",
            {{"filter", {{"companyId", "co-a"}, {"statuses", {"APPROVED", "NEW", "APPROVED"}}}}});
  EXPECT_EQ(ids(page["items"]), (std::vector<std::string>{"b", "a"}));
  page = ok("list_received_invoices", {{"filter",
                                        {{"companyId", "co-a"},
                                         {"statuses", Json::array()},
                                         {"page", {{"limit", 2}, {"offset", 1}, {"x", 1}}}}}});
  EXPECT_EQ(ids(page["items"]), (std::vector<std::string>{"b", "c"}));
  EXPECT_EQ(page["total"], 4);

  EXPECT_NE(fails("list_received_invoices",
                  {{"filter", {{"companyId", "co-a"}, {"statuses", {"approved"}}}}})
                .find("Date invalide pentru câmpul „filter”"),
            std::string::npos);
  EXPECT_NE(fails("list_received_invoices",
                  {{"filter", {{"companyId", "co-a"}, {"page", {{"limit", 20}}}}}})
                .find("missing field `offset`"),
            std::string::npos);
}

TEST_F(ReceivedCommands, RecordAndReviewAreScopedByCompany) {
  add("a", "NEW", "2025-01-01");
  db.exec("UPDATE received_invoices SET exchange_rate = 4.9735 WHERE id = 'a'");
  const Json r = ok("get_received_invoice", {{"id", "a"}, {"companyId", "co-a"}});
  EXPECT_EQ(r["exchangeRate"].dump(), "4.9735");
  EXPECT_EQ(r["isAdvance"], false);
  EXPECT_EQ(r["intraEuKind"], "goods");
  EXPECT_TRUE(r["pdfPath"].is_null());
  EXPECT_EQ(fails("get_received_invoice", {{"id", "a"}, {"companyId", "co-b"}}).substr(0, 9),
            "NotFound:");

  for (const char* s : {"APPROVED", "REJECTED", "NEW", "NEW"}) {
    ok("update_received_status", {{"id", "a"}, {"companyId", "co-a"}, {"status", s}});
  }
  EXPECT_EQ(
      fails("update_received_status", {{"id", "a"}, {"companyId", "co-b"}, {"status", "APPROVED"}})
          .substr(0, 9),
      "NotFound:");
  EXPECT_NE(
      fails("update_received_status", {{"id", "a"}, {"companyId", "co-a"}, {"status", "Approved"}})
          .find("Date invalide pentru câmpul „status”"),
      std::string::npos);
  EXPECT_EQ(db.scalar("SELECT status = 'NEW' FROM received_invoices WHERE id = 'a'"), 1);

  ok("set_received_intra_eu_kind",
     {{"receivedInvoiceId", "a"}, {"companyId", "co-a"}, {"kind", "services"}});
  for (const char* bad : {"Goods", " goods"}) {
    EXPECT_EQ(fails("set_received_intra_eu_kind",
                    {{"receivedInvoiceId", "a"}, {"companyId", "co-a"}, {"kind", bad}}),
              std::string("Validation: Date invalide: intra_eu_kind trebuie să fie 'goods' sau "
                          "'services', primit: '") +
                  bad + "'");
  }
  EXPECT_EQ(db.scalar("SELECT intra_eu_kind = 'services' FROM received_invoices WHERE id = 'a'"),
            1);
}

TEST_F(ReceivedCommands, AdvanceFlagAndCandidates) {
  add("adv", "APPROVED", "2025-01-01", "1000.00");
  add("fin", "APPROVED", "2025-02-01");
  add("rc", "APPROVED", "2025-01-05");
  add("nonet", "APPROVED", "2025-01-06", "");
  db.exec("UPDATE received_invoices SET is_advance = 1 WHERE id IN ('adv', 'rc', 'nonet')");
  db.exec(
      "UPDATE received_invoices SET total_amount = '1190.00', vat_amount = '190.00' WHERE id = "
      "'nonet'");
  db.exec(
      "INSERT INTO received_invoice_vat_lines (id, received_invoice_id, vat_rate, vat_category, "
      "base_amount, vat_amount) VALUES ('l1', 'rc', '0', 'AE', '100', '0')");
  const Json args = {{"companyId", "co-a"}, {"issuerCui", "RO1"}, {"excludeId", "fin"}};
  EXPECT_EQ(ids(ok("list_received_advance_candidates", args)),
            (std::vector<std::string>{"nonet", "adv"}));

  // Settled in part it is offered again; in full it is not. Its mark cannot be cleared.
  db.exec(
      "INSERT INTO advance_received_settlements (id, company_id, final_received_id, "
      "advance_received_id, "
      "advance_base, advance_vat, advance_vat_rate) VALUES ('s1', 'co-a', 'fin', 'adv', '400', "
      "'76', '19')");
  EXPECT_EQ(ids(ok("list_received_advance_candidates", args)),
            (std::vector<std::string>{"nonet", "adv"}));
  db.exec(
      "INSERT INTO advance_received_settlements (id, company_id, final_received_id, "
      "advance_received_id, "
      "advance_base, advance_vat, advance_vat_rate) VALUES ('s2', 'co-a', 'nonet', 'adv', '600', "
      "'114', '19')");
  EXPECT_EQ(ids(ok("list_received_advance_candidates", args)), (std::vector<std::string>{"nonet"}));

  EXPECT_EQ(fails("set_received_advance_flag",
                  {{"receivedInvoiceId", "adv"}, {"companyId", "co-a"}, {"isAdvance", false}}),
            "Validation: Date invalide: Factura este referită ca avans într-o regularizare — nu "
            "poate fi demarcată.");
  EXPECT_EQ(db.scalar("SELECT is_advance FROM received_invoices WHERE id = 'adv'"), 1);
  ok("set_received_advance_flag",
     {{"receivedInvoiceId", "adv"}, {"companyId", "co-a"}, {"isAdvance", true}});
  // Being the final invoice of settlements does not block the clearing.
  ok("set_received_advance_flag",
     {{"receivedInvoiceId", "fin"}, {"companyId", "co-a"}, {"isAdvance", false}});
  EXPECT_EQ(fails("set_received_advance_flag",
                  {{"receivedInvoiceId", "zz"}, {"companyId", "co-a"}, {"isAdvance", true}})
                .substr(0, 9),
            "NotFound:");
  EXPECT_EQ(fails("list_received_advance_candidates",
                  {{"companyId", ""}, {"issuerCui", "RO1"}, {"excludeId", ""}}),
            "Validation: Date invalide: Selectați o companie activă.");
}

TEST_F(ReceivedCommands, ReparseReplacesVatLinesWithoutDuplicates) {
  std::filesystem::create_directories(data_dir());
  const auto path = data_dir() / "inv.xml";
  std::ofstream(path) << testing::read_sample("ubl_b2g_example5.xml");
  add("a", "NEW", "2025-01-01", "", "co-a", path.string());
  add("gone", "NEW", "2025-01-02", "", "co-a", (db.dir.path() / "missing.xml").string());
  add("other", "NEW", "2025-01-03", "", "co-b", path.string());
  add("done", "NEW", "2025-01-04", "50.00", "co-a", path.string());
  db.exec(
      "INSERT INTO received_invoice_vat_lines (id, received_invoice_id, vat_rate, vat_category, "
      "base_amount, vat_amount) VALUES ('old', 'a', '19', 'S', '1', '0.19')");

  EXPECT_EQ(ok("reparse_received_vat", {{"companyId", "co-a"}}), 1);
  EXPECT_EQ(
      db.scalar("SELECT COUNT(*) FROM received_invoice_vat_lines WHERE received_invoice_id = 'a'"),
      2);
  EXPECT_EQ(db.scalar("SELECT net_amount = '4000.00' AND vat_amount = '675.00' AND "
                      "vat_amount_document = '675.00' AND vat_amount_ron = '628.62' "
                      "FROM received_invoices WHERE id = 'a'"),
            1);
  // A second run (every company) finds only the unreadable one and co-b's row.
  EXPECT_EQ(ok("reparse_received_vat", Json::object()), 1);
  EXPECT_EQ(
      db.scalar("SELECT COUNT(*) FROM received_invoice_vat_lines WHERE received_invoice_id = 'a'"),
      2);
  EXPECT_EQ(
      db.scalar(
          "SELECT COUNT(*) FROM received_invoice_vat_lines WHERE received_invoice_id = 'done'"),
      0);
  EXPECT_EQ(ok("reparse_received_vat", {{"companyId", ""}}), 0);
}

TEST_F(ReceivedCommands, CsvExportGuardsEveryCell) {
  add("a", "NEW", "2025-02-01");
  add("b", "APPROVED", "2025-01-01", "");
  db.exec(
      "UPDATE received_invoices SET issuer_name = '=HYPERLINK(\"x\")', series = '', number = '123' "
      "WHERE id = 'a'");
  db.exec(
      "UPDATE received_invoices SET issuer_name = 'Furnizor, \"Mare\"', number = '', total_amount "
      "= '-100.00', "
      "status = '-ODD' WHERE id = 'b'");
  EXPECT_EQ(fails("export_received_csv", {{"companyId", "co-a"}, {"ids", Json::array()}}),
            "Validation: Date invalide: Selectați cel puțin o factură pentru export.");
  const std::string csv =
      ok("export_received_csv", {{"companyId", "co-a"}, {"ids", {"a", "b", "a", "zz"}}});
  EXPECT_EQ(csv,
            "\xEF\xBB\xBF"
            "Furnizor,CUI,Serie-Număr,Dată,Net,TVA,Total,Monedă,Status\r\n"
            "\"Furnizor, \"\"Mare\"\"\",RO1,F,2025-01-01,,,-100.00,RON,'-ODD\r\n"
            "\"'=HYPERLINK(\"\"x\"\")\",RO1,123,2025-02-01,100.00,21.00,121.00,RON,NEW\r\n");
  // A stored amount that is not a number cannot start a formula either.
  db.exec("UPDATE received_invoices SET total_amount = '=1+2', net_amount = '+3' WHERE id = 'a'");
  const std::string guarded = ok("export_received_csv", {{"companyId", "co-a"}, {"ids", {"a"}}});
  EXPECT_NE(guarded.find(",'+3,21.00,'=1+2,"), std::string::npos) << guarded;
  EXPECT_EQ(ok("export_received_csv", {{"companyId", "co-b"}, {"ids", {"a"}}}),
            "\xEF\xBB\xBF"
            "Furnizor,CUI,Serie-Număr,Dată,Net,TVA,Total,Monedă,Status\r\n");
}

// Rows filed before the figures were kept in both currencies (the lei VAT beside a DKK net,
// a line's TaxTotal taken as the document's) are read again from their XML at the next
// start, once: the upgrade lists them and the re-read empties the list.
TEST_F(ReceivedCommands, RowsFiledBeforeAreReadAgainFromTheirXmlOnce) {
  const auto folder = data_dir() / "archive" / "received";
  std::filesystem::create_directories(folder);
  const auto dkk = folder / "dkk.xml";
  std::ofstream(dkk) << testing::read_sample("ubl_b2g_example5.xml");
  const auto eur = folder / "eur.xml";
  std::ofstream(eur) << testing::read_sample("oasis-UBL-Invoice-2.1-Example.xml");
  add("dkk", "APPROVED", "2013-04-10", "4000.00", "co-a", dkk.string());
  // Kept as a row of today stores it, relative to the data folder.
  add("eur", "NEW", "2009-12-15", "1436.5", "co-a", "archive/received/eur.xml");
  add("gone", "NEW", "2025-01-02", "100.00", "co-a", (folder / "missing.xml").string());
  db.exec(
      "UPDATE received_invoices SET currency = 'DKK', vat_amount = '628.62', exchange_rate = "
      "0.9313 WHERE id = 'dkk'; UPDATE received_invoices SET currency = 'EUR', vat_amount = "
      "'37.5', exchange_rate = 0.8713 WHERE id = 'eur';"
      "INSERT INTO bnr_rates (currency, rate_date, rate) VALUES ('EUR', '2009-12-15', '4.2282');"
      "INSERT INTO received_reread_pending (received_invoice_id) SELECT id FROM received_invoices");
  // Two rows a batch: the first batch is committed whole and the rest waits, as after a stop.
  RereadCount count;
  ASSERT_TRUE(reread_received_batch(*db.pool, {data_dir()}, count, 2));
  EXPECT_EQ(count.read, 2u);
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM received_reread_pending"), 1);
  const auto rest = reread_pending_received(*db.pool);
  EXPECT_EQ(rest.read, 0u);
  EXPECT_EQ(rest.skipped, 1u);
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM received_reread_pending"), 0);
  const auto d = db::fetch_received_invoice(*db.pool, "dkk", "co-a");
  EXPECT_EQ(d.vat_amount, "675.00");
  EXPECT_EQ(d.vat_amount_ron, "628.62");
  EXPECT_EQ(d.net_amount_ron, "3725.20");
  EXPECT_EQ(d.prepaid_amount, "2337.50");
  EXPECT_EQ(d.status, "APPROVED");
  // The line-level totals gave a rate of 0.8713; the bank's kept rate replaces it.
  const auto e = db::fetch_received_invoice(*db.pool, "eur", "co-a");
  EXPECT_EQ(e.vat_amount, "292.20");
  EXPECT_DOUBLE_EQ(e.exchange_rate.value_or(0), 4.2282);
  EXPECT_EQ(e.vat_amount_ron, "1235.48");
  EXPECT_EQ(e.xml_path, eur.string());
  EXPECT_EQ(db::list_received_vat_lines(*db.pool, "eur").size(), 3u);
  EXPECT_EQ(reread_pending_received(*db.pool).read, 0u);
}

// A rate typed while the re-read holds a row it read before stays, and the row's lei
// figures are the typed rate's, its document figures the file's; a row left alone takes
// the re-read's rate.
TEST_F(ReceivedCommands, ARateTypedDuringTheReReadIsKept) {
  const auto folder = data_dir() / "archive" / "received";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "eur.xml") << testing::read_sample("oasis-UBL-Invoice-2.1-Example.xml");
  add("typed", "NEW", "2009-12-15", "1436.5", "co-a", "archive/received/eur.xml");
  add("alone", "NEW", "2009-12-15", "1436.5", "co-a", "archive/received/eur.xml");
  db.exec(
      "UPDATE received_invoices SET currency = 'EUR', vat_amount = '37.5', exchange_rate = "
      "0.8713;"
      "INSERT INTO bnr_rates (currency, rate_date, rate) VALUES ('EUR', '2009-12-15', '4.2282');"
      "INSERT INTO received_reread_pending (received_invoice_id) SELECT id FROM received_invoices");
  const RereadBatch batch = read_received_batch(*db.pool, {data_dir()});
  ASSERT_EQ(batch.refs.size(), 2u);
  ok("set_received_exchange_rate",
     {{"companyId", "co-a"}, {"receivedInvoiceId", "typed"}, {"exchangeRate", "5"}});
  RereadCount count;
  write_received_batch(*db.pool, batch, count);
  EXPECT_EQ(count.read, 2u);

  const auto typed = db::fetch_received_invoice(*db.pool, "typed", "co-a");
  EXPECT_DOUBLE_EQ(typed.exchange_rate.value_or(0), 5.0);
  EXPECT_EQ(typed.vat_amount, "292.20");
  EXPECT_EQ(typed.vat_amount_ron, "1461.00");
  EXPECT_EQ(typed.total_amount_ron, "605.00");
  const auto alone = db::fetch_received_invoice(*db.pool, "alone", "co-a");
  EXPECT_DOUBLE_EQ(alone.exchange_rate.value_or(0), 4.2282);
  EXPECT_EQ(alone.vat_amount_ron, "1235.48");
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM received_reread_pending"), 0);
}

// A stored path may name anything: the re-read and the command that reads the same files
// refuse what is no regular file of the program's folders at once, and go on.
TEST_F(ReceivedCommands, StoredPathsThatAreNoKeptFileAreRefusedAtOnce) {
  namespace fs = std::filesystem;
  const auto folder = data_dir() / "archive" / "received";
  fs::create_directories(folder);
  const auto good = folder / "good.xml";
  std::ofstream(good) << testing::read_sample("oasis-UBL-Invoice-2.1-Example.xml");
  const auto fifo = folder / "fifo.xml";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const auto dir = folder / "dir.xml";
  fs::create_directory(dir);
  const auto secret = db.dir.path() / "outside.xml";
  std::ofstream(secret) << testing::read_sample("oasis-UBL-Invoice-2.1-Example.xml");
  const auto link = folder / "link.xml";
  fs::create_symlink(secret, link);
  const auto huge = folder / "huge.xml";
  std::ofstream(huge).close();
  fs::resize_file(huge, kKeptXmlMaxBytes + 1);
  const std::pair<const char*, fs::path> rows[] = {
      {"fifo", fifo}, {"dir", dir}, {"link", link}, {"huge", huge}, {"good", good}};
  for (const auto& [id, path] : rows) add(id, "NEW", "2009-12-15", "", "co-a", path.string());
  db.exec("UPDATE received_invoices SET currency = 'EUR', exchange_rate = 4.2282");

  EXPECT_EQ(ok("reparse_received_vat", {{"companyId", "co-a"}}), 1);
  db.exec(
      "INSERT INTO received_reread_pending (received_invoice_id) SELECT id FROM "
      "received_invoices");
  const auto count = reread_pending_received(*db.pool);
  EXPECT_EQ(count.read, 1u);
  EXPECT_EQ(count.skipped, 4u);
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM received_reread_pending"), 0);
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM received_invoices WHERE net_amount IS NOT NULL"), 1);

  // Each refusal says in Romanian what the file is.
  struct Case {
    fs::path path;
    std::string says;
  };
  const Case cases[] = {{fifo, "nu este un fișier obișnuit"},
                        {dir, "nu este un fișier obișnuit"},
                        {link, "în afara dosarelor programului"},
                        {huge, "depășește limita de 50 MiB"},
                        {folder / "none.xml", "nu există"}};
  for (const auto& c : cases) {
    try {
      read_kept_file(c.path.string(), kKeptXmlMaxBytes, {data_dir()});
      ADD_FAILURE() << c.path << " was read";
    } catch (const AppError& e) {
      EXPECT_NE(e.text().find(c.says), std::string::npos) << c.path << ": " << e.text();
    }
  }
}

}  // namespace
}  // namespace tovanel
