#include "commands/reports/workbooks.hpp"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/reports_backend.hpp"

namespace tovanel {
namespace {

using util::Json;
using WorkbooksRows = std::vector<std::vector<std::string>>;

TEST(CellIsPlainNumber, TheNumberRule) {
  const std::pair<const char*, bool> cases[] = {
      {"0", true},
      {"00", false},
      {"0123", false},
      {"0.5", false},
      {"0,5", false},
      {"-0.5", true},
      {".5", true},
      {"12.", true},
      {"-01", true},
      {"1234.56", true},
      // An amount is a number whatever its digits; a code keeps its zeros as text.
      {"0.00", true},
      {"0.50", true},
      {"-0.07", true},
      {"123456789012.34", true},
      {"00.50", false},
      {"0040", false},
      {"12345678901", true},
      {"123456789012", false},
      {"1e3", false},
      {"1E3", false},
      {"+5", false},
      {"1 000", false},
      {"1,5", false},
      {"-", false},
      {"", false},
      {".", false},
      {"1.2.3", false},
      // Not finite: a sheet has no such number, so these stay text.
      {"inf", false},
      {"-Infinity", false},
      {"NaN", false},
  };
  for (const auto& [text, number] : cases) EXPECT_EQ(cell_is_plain_number(text), number) << text;
}

class Workbooks : public testing::ReportsBackend {};

TEST_F(Workbooks, DeclarationTablesLieOneBelowTheOtherOnOneSheet) {
  const Json tables = Json::parse(R"([
    {"title": "Rezumat", "columns": ["Rând", "Bază", "TVA"],
     "rows": [["1", "1234.50", "0040"], ["2", "nan", ""], ["3", "-0.5", "x", "extra"],
              ["4", "0.50", "123456789012.00"]]},
    {"title": "Fără rânduri", "columns": [], "rows": []},
    {"title": "Ultimul", "columns": ["A"], "rows": [["1e3"]]}])");
  const auto dest = out("declaratie.xlsx");
  EXPECT_EQ(ok("export_declaration_xlsx", {{"tables", tables}, {"destPath", dest.string()}}),
            dest.string());
  const WorkbooksRows rows = libreoffice_csv(dest);
  const WorkbooksRows want = {
      {"Rezumat", "", "", ""}, {"Rând", "Bază", "TVA", ""},  {"1", "1234.5", "0040", ""},
      {"2", "nan", "", ""},    {"3", "-0.5", "x", "extra"},  {"4", "0.5", "123456789012", ""},
      {"", "", "", ""},        {"Fără rânduri", "", "", ""}, {"", "", "", ""},
      {"", "", "", ""},        {"Ultimul", "", "", ""},      {"A", "", "", ""},
      {"1e3", "", "", ""},
  };
  EXPECT_EQ(rows, want);

  EXPECT_EQ(fails("export_declaration_xlsx",
                  {{"tables", Json::array()}, {"destPath", out("y.json").string()}}),
            validation("Extensie fișier nepermisă: .json. Permise: csv, xlsx, xml, txt, zip."));
  EXPECT_EQ(fails("export_declaration_xlsx",
                  {{"tables", Json::array()}, {"destPath", out("y.xlsx").string()}}),
            validation("Nimic de exportat în tabel."));
  EXPECT_FALSE(std::filesystem::exists(out("y.xlsx")));
}

TEST_F(Workbooks, InvoiceRegisterShowsLeiAndTotals) {
  invoice({.number = "F-0001",
           .issue_date = "2026-03-05",
           .status = "REJECTED",
           .subtotal = "10.005",
           .vat = "-10.005",
           .total = "abc",
           .contact = "ct-q"});
  invoice(
      {.number = "F-0002", .status = "QUEUED", .contact = "", .currency = "EUR", .rate = "4.9735"});
  invoice({.number = "F-0003",
           .issue_date = "2026-03-20",
           .subtotal = "1000.00",
           .vat = "210.00",
           .total = "1210.00"});
  invoice({.number = "F-0004", .issue_date = "2026-04-01"});
  const auto dest = out("facturi.xlsx");
  const Json filter = {{"companyId", "co-a"}, {"dateFrom", "2026-03-01"}, {"dateTo", "2026-03-31"}};
  Answer a = call("export_invoices_xlsx", {{"filter", filter}, {"outputPath", dest.string()}});
  ASSERT_TRUE(a.ok) << a.json;
  EXPECT_TRUE(a.value().is_null());
  const WorkbooksRows rows = libreoffice_csv(dest);
  ASSERT_EQ(rows.size(), 10u);
  EXPECT_EQ(rows[0][0], "Registru Facturi — Alfa SRL (RO11223342) · Cluj");
  EXPECT_EQ(rows[1][0].substr(0, 11), "Generat la ");
  EXPECT_EQ(rows[2][0], "Perioadă: 2026-03-01 — 2026-03-31 · 3 facturi");
  EXPECT_EQ(rows[4], (std::vector<std::string>{"Nr. Factură", "Data Emiterii", "Scadență", "Client",
                                               "CUI Client", "Localitate", "Net (RON)", "TVA (RON)",
                                               "Total (RON)", "Monedă", "Status ANAF"}));
  EXPECT_EQ(rows[5], (std::vector<std::string>{"F-0003", "2026-03-20", "2026-04-10",
                                               "Client Mare SRL", "RO12345674", "Cluj", "1,000.00",
                                               "210.00", "1,210.00", "RON", "✓ Validat"}));
  EXPECT_EQ(rows[6], (std::vector<std::string>{"F-0002", "2026-03-10", "2026-04-10", "", "", "",
                                               "497.35", "104.44", "601.79", "EUR", "QUEUED"}));
  EXPECT_EQ(rows[7],
            (std::vector<std::string>{"F-0001", "2026-03-05", "2026-04-10", "Alfa, \"Beta\" SRL",
                                      "998", "", "10.01", "-10.01", "0.00", "RON", "✗ Respins"}));
  EXPECT_EQ(rows[9][0], "TOTAL");
  EXPECT_EQ(WorkbooksRows({{rows[9][6], rows[9][7], rows[9][8]}}),
            WorkbooksRows({{"1,507.36", "304.43", "1,811.79"}}));

  invoice({.number = "F-0005", .issue_date = "2026-03-21", .currency = "EUR"});
  EXPECT_EQ(fails("export_invoices_xlsx", {{"filter", filter}, {"outputPath", dest.string()}}),
            validation("Documentul F-0005 este în EUR și nu are curs de schimb: completați "
                       "cursul pentru a-l raporta în lei."));
  // The earlier file stays whole.
  EXPECT_EQ(libreoffice_csv(dest).size(), 10u);
}

}  // namespace
}  // namespace tovanel
