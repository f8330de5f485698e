#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/reports_backend.hpp"

namespace tovanel {
namespace {

using util::Json;
using JournalsRows = std::vector<std::vector<std::string>>;

class Journals : public testing::ReportsBackend {
 protected:
  Json args(const std::string& dest, const std::string& from = "2026-03-01",
            const std::string& to = "2026-03-31") {
    return {{"companyId", "co-a"}, {"dateFrom", from}, {"dateTo", to}, {"destPath", dest}};
  }
};

TEST_F(Journals, SalesJournalListsValidatedAndStornedOfThePeriodWithGuardedCells) {
  invoice({.number = "F-0002", .contact = "ct-q"});
  invoice({.number = "F-0001",
           .status = "STORNED",
           .subtotal = "-50.5",
           .vat = "-10.6",
           .total = "-61.1",
           .contact = "ct-f"});
  invoice({.number = "F-0003",
           .issue_date = "2026-03-05",
           .subtotal = "10",
           .vat = "2.1",
           .total = "12.1",
           .contact = "",
           .currency = "EUR"});
  for (const char* status : {"DRAFT", "QUEUED", "SUBMITTED", "REJECTED"}) {
    invoice({.number = std::string("X-") + status, .status = status});
  }
  invoice({.number = "F-0009", .issue_date = "2026-04-01"});
  invoice({.number = "B-0001", .contact = "ct-b", .company = kCompanyB});

  const auto dest = out("vanzari.csv");
  { std::ofstream(dest) << "old content that is longer than nothing"; }
  // Surrounding spaces are trimmed, and the trimmed date is what is queried.
  EXPECT_EQ(ok("export_sales_journal", args(dest.string(), " 2026-03-01 ", "2026-03-31\t")),
            dest.string());
  const std::string bytes = read_file(dest);
  ASSERT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF");
  EXPECT_EQ(bytes.substr(3, 51), "Numar,Data,Client,CUI,Net,TVA,Total,Moneda,Status\r\n");
  EXPECT_NE(bytes.back(), '\n');
  EXPECT_EQ(
      python_csv(dest),
      (JournalsRows{{"Numar", "Data", "Client", "CUI", "Net", "TVA", "Total", "Moneda", "Status"},
                    {"F-0003", "2026-03-05", "", "", "10.00", "2.10", "12.10", "EUR", "VALIDATED"},
                    {"F-0001", "2026-03-10", "'=HYPERLINK(1)", "997", "-50.50", "-10.60", "-61.10",
                     "RON", "STORNED"},
                    {"F-0002", "2026-03-10", "Alfa, \"Beta\" SRL", "998", "100.00", "21.00",
                     "121.00", "RON", "VALIDATED"}}));
  EXPECT_NE(bytes.find("\"Alfa, \"\"Beta\"\" SRL\""), std::string::npos);

  // An empty period: the header alone, no line break after it.
  ok("export_sales_journal", args(dest.string(), "2026-05-01", "2026-04-01"));
  EXPECT_EQ(read_file(dest), "\xEF\xBB\xBFNumar,Data,Client,CUI,Net,TVA,Total,Moneda,Status");
}

TEST_F(Journals, BadDatesAndDestinationsAreRefusedBeforeAnythingIsWritten) {
  const auto dest = out("j.csv");
  const std::string tail = "' — folosiți o dată calendaristică reală (AAAA-LL-ZZ).";
  struct Case {
    std::string from, to, dest, message;
  };
  const Case cases[] = {
      {"2026-02-30", "2026-03-31", dest.string(), "Data de început invalidă: '2026-02-30" + tail},
      {"", "2026-03-31", dest.string(), "Data de început invalidă: '" + tail},
      {"2026-03-01", "2026-03", dest.string(), "Data de sfârșit invalidă: '2026-03" + tail},
      {"2026-03-01", "2026-13-01", dest.string(), "Data de sfârșit invalidă: '2026-13-01" + tail},
      {"2026-03-01", "2026-03-31", "relative.csv", "Calea trebuie să fie absolută."},
      {"2026-03-01", "2026-03-31", out("j.json").string(),
       "Extensie fișier nepermisă: .json. Permise: csv, xlsx, xml, txt, zip."},
  };
  for (const auto& c : cases) {
    for (const char* cmd : {"export_sales_journal", "export_purchase_journal"}) {
      EXPECT_EQ(fails(cmd, args(c.dest, c.from, c.to)), validation(c.message)) << cmd;
    }
  }
  EXPECT_FALSE(std::filesystem::exists(dest));
}

TEST_F(Journals, PurchaseJournalSplitsVatByRateInLei) {
  const auto r1 =
      received({.issuer = "Alfa", .number = "A-1", .issue_date = "2026-03-01", .total = "1277.40"});
  vat_line(r1, "21", "S", "100", "21");
  vat_line(r1, "11", "S", "200", "22");
  vat_line(r1, "9.00", "S", "50", "4.5");
  vat_line(r1, "0.19", "S", "10", "1.9");  // a stored fraction
  vat_line(r1, "21", "K", "300", "63");
  vat_line(r1, "21", "AE", "400", "84");
  vat_line(r1, "5", "S", "20", "1");
  received({.issuer = "Beta",
            .number = "B-1",
            .issue_date = "2026-03-02",
            .total = "10.005",
            .net = "'100'",
            .vat = "'19'"});
  received({.issuer = "=cmd", .number = "C-1", .issue_date = "2026-03-03", .total = "-10.005"});
  // In EUR: lines and total at the stored rate; lines are in the document's currency.
  const auto r4 = received({.issuer = "Euro",
                            .number = "E-1",
                            .issue_date = "2026-03-04",
                            .total = "121",
                            .vat = "'104.44'",
                            .currency = "EUR",
                            .rate = "4.9735"});
  vat_line(r4, "21", "S", "100", "21");
  // Without lines the net is converted, while the VAT total is already in lei.
  received({.issuer = "Euro",
            .number = "E-2",
            .issue_date = "2026-03-05",
            .total = "119",
            .net = "'100'",
            .vat = "'99.47'",
            .currency = "EUR",
            .rate = "4.9735"});
  received(
      {.issuer = "Respinsa", .number = "R-1", .issue_date = "2026-03-06", .status = "REJECTED"});

  const auto dest = out("cumparari.csv");
  ok("export_purchase_journal", args(dest.string()));
  const std::string bytes = read_file(dest);
  ASSERT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF");
  EXPECT_EQ(bytes.substr(3, 23), "# JURNAL CUMPARARI — ");
  const JournalsRows rows = python_csv(dest);
  ASSERT_EQ(rows.size(), 8u);
  EXPECT_EQ(rows[1][5], "Valoare Totala");
  EXPECT_EQ(rows[1][21], "TVA Deductibila Total");
  const JournalsRows want = {
      {"Alfa",   "RO998877", "S",     "A-1",  "2026-03-01", "1277.40", "100.00", "21.00",
       "200.00", "22.00",    "50.00", "4.50", "10.00",      "1.90",    "400.00", "84.00",
       "300.00", "63.00",    "20.00", "1.00", "RON",        "197.40"},
      {"Beta", "RO998877", "S",      "B-1",   "2026-03-02", "10.01", "0.00", "0.00",
       "0.00", "0.00",     "0.00",   "0.00",  "0.00",       "0.00",  "0.00", "0.00",
       "0.00", "0.00",     "100.00", "19.00", "RON",        "19.00"},
      {"'=cmd", "RO998877", "S",      "C-1",  "2026-03-03", "-10.01", "0.00", "0.00",
       "0.00",  "0.00",     "0.00",   "0.00", "0.00",       "0.00",   "0.00", "0.00",
       "0.00",  "0.00",     "-10.01", "0.00", "RON",        "0.00"},
      {"Euro", "RO998877", "S",    "E-1",  "2026-03-04", "601.79", "497.35", "104.44",
       "0.00", "0.00",     "0.00", "0.00", "0.00",       "0.00",   "0.00",   "0.00",
       "0.00", "0.00",     "0.00", "0.00", "EUR",        "104.44"},
      {"Euro", "RO998877", "S",      "E-2",   "2026-03-05", "591.85", "0.00", "0.00",
       "0.00", "0.00",     "0.00",   "0.00",  "0.00",       "0.00",   "0.00", "0.00",
       "0.00", "0.00",     "497.35", "99.47", "EUR",        "99.47"},
      {"TOTAL PERIOADA", "",      "",       "",       "",      "2471.04", "597.35", "125.44",
       "200.00",         "22.00", "50.00",  "4.50",   "10.00", "1.90",    "400.00", "84.00",
       "300.00",         "63.00", "607.35", "119.47", "",      "420.31"},
  };
  EXPECT_EQ(JournalsRows(rows.begin() + 2, rows.end()), want);
  EXPECT_EQ(bytes.substr(bytes.size() - 8), ",,420.31");
  EXPECT_NE(bytes.back(), '\n');
}

TEST_F(Journals, ForeignReceivedInvoiceWithoutRateIsNamed) {
  received({.issuer = "Euro", .number = "E-7", .total = "10", .currency = "EUR"});
  const auto dest = out("c.csv");
  EXPECT_EQ(fails("export_purchase_journal", args(dest.string())),
            validation("Documentul Euro E-7 este în EUR și nu are curs de schimb: completați "
                       "cursul pentru a-l raporta în lei."));
  EXPECT_FALSE(std::filesystem::exists(dest));
}

// One bound parameter per invoice stopped at SQLite's limit of 32,766.
TEST_F(Journals, PurchaseJournalReadsAPeriodOfManyInvoices) {
  db.exec(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 33000) "
      "INSERT INTO received_invoices (id, company_id, anaf_download_id, issuer_cui, issuer_name, "
      "number, total_amount, currency, issue_date, xml_path, status) SELECT 'm' || i, 'co-a', "
      "'d' || i, 'RO1', 'F', printf('%05d', i), '121', 'RON', '2026-03-15', '/x', 'NEW' FROM n;"
      "INSERT INTO received_invoice_vat_lines (id, received_invoice_id, vat_rate, vat_category, "
      "base_amount, vat_amount) SELECT 'v' || id, id, '21', 'S', '100', '21' FROM "
      "received_invoices");
  const auto dest = out("many.csv");
  ok("export_purchase_journal", args(dest.string()));
  const JournalsRows rows = python_csv(dest);
  ASSERT_EQ(rows.size(), 33003u);
  EXPECT_EQ(rows.back()[0], "TOTAL PERIOADA");
  EXPECT_EQ(rows.back()[5], "3993000.00");
  EXPECT_EQ(rows.back()[6], "3300000.00");
  EXPECT_EQ(rows.back()[21], "693000.00");
}

}  // namespace
}  // namespace tovanel
