#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/reports_backend.hpp"
#include "util/decimal.hpp"

namespace tovanel {
namespace {

using util::Json;
using ReportsRows = std::vector<std::vector<std::string>>;

class VatReport : public testing::ReportsBackend {
 protected:
  VatReport() {
    const auto i1 = invoice({.number = "F-1", .subtotal = "1.005", .vat = "0", .total = "1.005"});
    line(i1, "19", "S", "1.005", "0");
    const auto i2 = invoice({.number = "F-2", .subtotal = "1.005", .vat = "0", .total = "1.005"});
    line(i2, "19.00", "S", "1.005", "0");
    const auto i3 = invoice({.number = "F-3", .currency = "EUR", .rate = "4.9735"});
    line(i3, "21", "S", "100.00", "21.00");
    // A reversed invoice and its validated reversal net to zero.
    const auto i4 = invoice({.number = "F-4",
                             .status = "STORNED",
                             .subtotal = "50.00",
                             .vat = "4.50",
                             .total = "54.50"});
    line(i4, "9", "S", "50.00", "4.50");
    const auto i5 =
        invoice({.number = "F-5", .subtotal = "-50.00", .vat = "-4.50", .total = "-54.50"});
    line(i5, "9.004", "S", "-50.00", "-4.50");
    const auto i6 = invoice({.number = "F-6", .subtotal = "0", .vat = "0", .total = "0"});
    line(i6, "0", "Z", "0", "0");
    line(i6, "0", "E", "0", "0");
    line(invoice({.number = "F-7", .status = "DRAFT"}), "21", "S", "100.00", "21.00");
    line(invoice({.number = "F-8", .issue_date = "2026-04-01"}), "21", "S", "100.00", "21.00");
    line(invoice({.number = "B-1", .company = kCompanyB}), "21", "S", "100.00", "21.00");
  }
  Json args(const std::string& from = "2026-03-01", const std::string& to = "2026-03-31") {
    return {{"dateFrom", from}, {"dateTo", to}, {"companyId", "co-a"}};
  }
};

TEST_F(VatReport, TotalsAndGroupsInLeiByHand) {
  Json r = ok("generate_vat_report", args());
  ASSERT_TRUE(r.is_object()) << r;
  r.erase("generatedAt");
  EXPECT_EQ(r, Json::parse(R"({"dateFrom": "2026-03-01", "dateTo": "2026-03-31",
    "companyId": "co-a", "totalBase": "499.36", "totalVat": "104.44", "totalAmount": "603.80",
    "invoiceCount": 6, "vatGroups": [
      {"rate": "0", "vatCategory": "E", "baseAmount": "0", "vatAmount": "0", "invoiceCount": 1},
      {"rate": "0", "vatCategory": "Z", "baseAmount": "0", "vatAmount": "0", "invoiceCount": 1},
      {"rate": "9", "vatCategory": "S", "baseAmount": "0.00", "vatAmount": "0.00",
       "invoiceCount": 2},
      {"rate": "19", "vatCategory": "S", "baseAmount": "2.01", "vatAmount": "0",
       "invoiceCount": 2},
      {"rate": "21", "vatCategory": "S", "baseAmount": "497.35", "vatAmount": "104.44",
       "invoiceCount": 1}]})"));
}

TEST_F(VatReport, RefusesWhatWouldGiveAWrongReport) {
  const std::string tail = "' — folosiți o dată calendaristică reală (AAAA-LL-ZZ).";
  // 2025-01 compared as text would drop every day of January.
  EXPECT_EQ(fails("generate_vat_report", args("2026-03-01", "2026-03")),
            validation("Data de sfârșit invalidă: '2026-03" + tail));
  EXPECT_EQ(fails("generate_vat_report", args("", "2026-03-31")),
            validation("Data de început invalidă: '" + tail));
  EXPECT_EQ(fails("generate_vat_report", {{"dateFrom", "2026-03-01"}, {"dateTo", "2026-03-31"}}),
            validation("Selectați o companie activă."));
  invoice({.number = "F-9", .currency = "EUR"});
  EXPECT_EQ(fails("generate_vat_report", args()),
            validation("Documentul F-9 este în EUR și nu are curs de schimb: completați cursul "
                       "pentru a-l raporta în lei."));
}

TEST_F(VatReport, ExportWritesCsvOrJson) {
  const auto csv = out("tva.csv");
  const Json params = {{"dateFrom", "2026-03-01"}, {"dateTo", "2026-03-31"}, {"companyId", "co-a"}};
  EXPECT_EQ(ok("export_report", {{"reportType", "vat"},
                                 {"params", params},
                                 {"format", "CSV"},
                                 {"outputPath", csv.string()}}),
            csv.string());
  EXPECT_EQ(read_file(csv),
            "\xEF\xBB\xBF"
            "Cotă TVA,Cod categorie,Categorie,Bază impozabilă,TVA,Total,Nr. Facturi\r\n"
            "0%,E,Scutit,0.00,0.00,0.00,1\r\n0%,Z,Cotă zero,0.00,0.00,0.00,1\r\n"
            "9%,S,Standard,0.00,0.00,0.00,2\r\n19%,S,Standard,2.01,0.00,2.01,2\r\n"
            "21%,S,Standard,497.35,104.44,601.79,1\r\nTOTAL,,,499.36,104.44,603.80,6\r\n");

  const auto json = out("tva.txt");
  ok("export_report", {{"reportType", "vat"},
                       {"params", {{"companyId", "co-a"}}},
                       {"format", "json"},
                       {"outputPath", json.string()}});
  const std::string text = read_file(json);
  EXPECT_EQ(text.substr(0, 35), "{\n  \"dateFrom\": \"2000-01-01\",\n  \"da");
  EXPECT_NE(text.back(), '\n');
  const Json parsed = Json::parse(text);
  EXPECT_EQ(parsed["dateTo"], "2099-12-31");
  EXPECT_EQ(parsed["invoiceCount"], 7);  // the April invoice too

  // The checks in order: path, report type, company; nothing written.
  const auto none = out("none.csv");
  EXPECT_EQ(fails("export_report", {{"reportType", "VAT"},
                                    {"params", Json::object()},
                                    {"format", "csv"},
                                    {"outputPath", out("x.json").string()}}),
            validation("Extensie fișier nepermisă: .json. Permise: csv, xlsx, xml, txt, zip."));
  EXPECT_EQ(fails("export_report", {{"reportType", "VAT"},
                                    {"params", Json::object()},
                                    {"format", "csv"},
                                    {"outputPath", none.string()}}),
            error("Other", "Tip raport necunoscut: VAT"));
  EXPECT_EQ(fails("export_report", {{"reportType", "vat"},
                                    {"params", Json::object()},
                                    {"format", "csv"},
                                    {"outputPath", none.string()}}),
            validation("Selectați o companie activă."));
  EXPECT_FALSE(std::filesystem::exists(none));
}

TEST_F(VatReport, AFinalInvoiceCountsNetOfItsSettledAdvanceInTheSummaryAndItsCsv) {
  // February's advance of 5,000 + 1,050 is settled by March's final of 8,000 + 1,680 (the
  // returns declare 3,000 + 630 in March); an exempt line tells category E from Z.
  const auto advance = invoice({.number = "A-1",
                                .issue_date = "2026-02-10",
                                .subtotal = "5000.00",
                                .vat = "1050.00",
                                .total = "6050.00"});
  line(advance, "21", "S", "5000.00", "1050.00");
  const auto final_invoice =
      invoice({.number = "F-9", .subtotal = "8000.00", .vat = "1680.00", .total = "9680.00"});
  line(final_invoice, "21", "S", "8000.00", "1680.00");
  db.exec(
      "INSERT INTO advance_invoice_settlements (id, company_id, final_invoice_id, "
      "advance_invoice_id, advance_base, advance_vat, advance_vat_rate) VALUES ('s1', 'co-a', '" +
      final_invoice + "', '" + advance + "', '5000.00', '1050.00', '21')");
  const Json r = ok("generate_vat_report", args());
  EXPECT_EQ(r["totalBase"], "3499.36");
  EXPECT_EQ(r["totalVat"], "734.44");
  EXPECT_EQ(r["totalAmount"], "4233.80");
  EXPECT_EQ(r["vatGroups"][4]["baseAmount"], "3497.35");
  EXPECT_EQ(r["vatGroups"][4]["vatAmount"], "734.44");

  const auto csv = out("tva-avans.csv");
  ok("export_report",
     {{"reportType", "vat"}, {"params", args()}, {"format", "csv"}, {"outputPath", csv.string()}});
  const ReportsRows rows = python_csv(csv);
  ASSERT_EQ(rows.size(), r["vatGroups"].size() + 2);
  for (std::size_t i = 0; i < r["vatGroups"].size(); ++i) {
    const Json& g = r["vatGroups"][i];
    SCOPED_TRACE(i);
    EXPECT_EQ(rows[i + 1][1], g["vatCategory"]);
    EXPECT_EQ(util::Decimal::parse(rows[i + 1][3]),
              util::Decimal::parse(g["baseAmount"].get<std::string>()));
    EXPECT_EQ(util::Decimal::parse(rows[i + 1][4]),
              util::Decimal::parse(g["vatAmount"].get<std::string>()));
  }
  EXPECT_EQ(rows[5], (std::vector<std::string>{"21%", "S", "Standard", "3497.35", "734.44",
                                               "4231.79", "2"}));
  EXPECT_EQ(rows.back(),
            (std::vector<std::string>{"TOTAL", "", "", "3499.36", "734.44", "4233.80", "7"}));
}

class AgingReport : public testing::ReportsBackend {};

TEST_F(AgingReport, ForeignInvoicesCountInLeiAndTheCsvReadsBack) {
  invoice({.number = "F-1",
           .issue_date = "2026-01-10",
           .total = "1000.00",
           .contact = "ct-q",
           .due_date = "2026-03-01"});
  invoice({.number = "F-2",
           .issue_date = "2026-01-10",
           .total = "100.00",
           .contact = "ct-a",
           .currency = "EUR",
           .rate = "5.0",
           .due_date = "2026-04-30"});
  const Json r = ok("aging_report",
                    {{"companyId", "co-a"}, {"direction", " RECEIVABLE "}, {"asOf", "2026-03-31"}});
  EXPECT_EQ(r["direction"], "RECEIVABLE");
  EXPECT_EQ(r["rows"], Json::parse(R"([
    {"partnerCui": "998", "partnerName": "Alfa, \"Beta\" SRL", "totalOutstanding": "1000.00",
     "current": "0.00", "d130": "1000.00", "d3160": "0.00", "d6190": "0.00", "over90": "0.00"},
    {"partnerCui": "RO12345674", "partnerName": "Client Mare SRL", "totalOutstanding": "500.00",
     "current": "500.00", "d130": "0.00", "d3160": "0.00", "d6190": "0.00", "over90": "0.00"}])"));
  EXPECT_EQ(r["totals"]["totalOutstanding"], "1500.00");

  // The totals alone are the full report's totals.
  const Json totals = ok("aging_report", {{"companyId", "co-a"},
                                          {"direction", "RECEIVABLE"},
                                          {"asOf", "2026-03-31"},
                                          {"totalsOnly", true}});
  EXPECT_EQ(totals["rows"], Json::array());
  EXPECT_EQ(totals["totals"], r["totals"]);

  const auto dest = out("balanta.csv");
  ok("export_aging_csv", {{"companyId", "co-a"},
                          {"direction", "RECEIVABLE"},
                          {"asOf", "2026-03-31"},
                          {"outputPath", dest.string()}});
  const std::string bytes = read_file(dest);
  EXPECT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF");
  EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
  EXPECT_EQ(
      python_csv(dest),
      (ReportsRows{
          {"Balanță cu vechime sold — Clienți (Creanțe) — la 2026-03-31"},
          {"CUI Partener", "Denumire Partener", "Total restant", "Curent (neajuns)", "1-30 zile",
           "31-60 zile", "61-90 zile", "Peste 90 zile"},
          {"998", "Alfa, \"Beta\" SRL", "1000.00", "0.00", "1000.00", "0.00", "0.00", "0.00"},
          {"RO12345674", "Client Mare SRL", "500.00", "500.00", "0.00", "0.00", "0.00", "0.00"},
          {"TOTAL", "", "1500.00", "500.00", "1000.00", "0.00", "0.00", "0.00"}}));

  // The totals read again are the same until the books change.
  const Json args = {{"companyId", "co-a"},
                     {"direction", "RECEIVABLE"},
                     {"asOf", "2026-03-31"},
                     {"totalsOnly", true}};
  EXPECT_EQ(ok("aging_report", args)["totals"], totals["totals"]);
  db.exec(
      "INSERT INTO payments (id, invoice_id, company_id, amount, paid_at) "
      "SELECT 'pay-f1', id, company_id, '400.00', '2026-02-01' FROM invoices WHERE full_number = "
      "'F-1'");
  EXPECT_EQ(ok("aging_report", args)["totals"]["totalOutstanding"], "1100.00");
}

TEST_F(AgingReport, RefusalsComeInOrder) {
  invoice({.number = "F-3", .contact = "ct-a", .currency = "USD"});
  const std::string tail = "' — folosiți o dată calendaristică reală (AAAA-LL-ZZ).";
  struct Case {
    Json args;
    Json error;
  };
  const Case cases[] = {
      // Not a date: compared as text it put everything in the current bucket.
      {{{"companyId", "co-a"}, {"direction", "PAYABLE"}, {"asOf", "2026-03"}},
       validation("Data de referință invalidă: '2026-03" + tail)},
      {{{"companyId", " \t"}, {"direction", "PAYABLE"}, {"asOf", "2026-03-31"}},
       validation("Selectați o companie activă.")},
      {{{"companyId", "co-a"}, {"direction", "payable"}, {"asOf", "2026-03-31"}},
       validation("Direcție invalidă: payable")},
      {{{"companyId", "co-a"}, {"direction", "RECEIVABLE"}, {"asOf", "2026-03-31"}},
       validation("Documentul F-3 este în USD și nu are curs de schimb: completați cursul pentru "
                  "a-l raporta în lei.")},
  };
  for (const auto& c : cases) EXPECT_EQ(fails("aging_report", c.args), c.error) << c.args;
  Json bad_path = cases[1].args;
  bad_path["outputPath"] = "rel.csv";
  EXPECT_EQ(fails("export_aging_csv", bad_path), validation("Calea trebuie să fie absolută."));
}

}  // namespace
}  // namespace tovanel
