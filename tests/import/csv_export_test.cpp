#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "core/log.hpp"
#include "support/backend.hpp"
#include "support/command_output.hpp"

namespace tovanel {
namespace {

using util::Json;

// Reads the file back with Python's csv module: the rows, and whether the text began with
// the byte-order mark, used CR LF only and ended without a line end.
constexpr const char* kReader = R"(import csv, io, json, sys
data = open(sys.argv[1], 'rb').read()
bom = data.startswith(b'\xef\xbb\xbf')
text = data[3:].decode('utf-8') if bom else data.decode('utf-8')
bare_lf = '\n' in text.replace('\r\n', '')
rows = list(csv.reader(io.StringIO(text, newline=''), delimiter=';'))
print(json.dumps({'bom': bom, 'bareLf': bare_lf, 'trailing': text.endswith('\r\n'), 'rows': rows}))
)";

class CsvExport : public ::testing::Test {
 protected:
  CsvExport() {
    { std::ofstream(dir() / "read.py") << kReader; }
    db.exec(
        "INSERT INTO companies (id, cui, legal_name, address, city, county) VALUES "
        "('co-a', 'RO12345674', 'Alfa SRL', 'Str. 1', 'Cluj', 'CJ'), "
        "('co-b', '87654329', 'Beta SRL', 'Str. 2', 'Iasi', 'IS');"
        "INSERT INTO contacts (id, company_id, contact_type, cui, legal_name, address, city, "
        "county, country, created_at, updated_at) VALUES "
        "('k1', 'co-a', 'CUSTOMER', 'DE123456789', 'Firma \"Nord\"; GmbH', 'Hauptstr. 1\nHof 2', "
        "'Berlin', '', 'DE', 1, 1), "
        "('k2', 'co-a', 'CUSTOMER', 'RO87654329', 'Client SRL', 'Str. 3', 'Cluj-Napoca', 'CJ', "
        "'RO', 1, 1), "
        "('k3', 'co-b', 'CUSTOMER', NULL, 'Altul SRL', NULL, NULL, NULL, 'RO', 1, 1)");
  }
  std::filesystem::path dir() { return db.dir.path(); }
  void invoice(const std::string& id, const std::string& company, const std::string& contact,
               const std::string& series, int number, const std::string& date,
               const std::string& amounts, const std::string& status = "VALIDATED",
               const std::string& currency = "RON", const std::string& rate = "NULL",
               const std::string& notes = "NULL") {
    db.exec(
        "INSERT INTO invoices (id, company_id, contact_id, series, number, full_number, "
        "issue_date, due_date, currency, exchange_rate, subtotal_amount, vat_amount, "
        "total_amount, status, notes, created_at, updated_at) VALUES ('" +
        id + "', '" + company + "', '" + contact + "', '" + series + "', " +
        std::to_string(number) + ", '" + series + "-" + std::to_string(number) + "', '" + date +
        "', '2024-04-04', '" + currency + "', " + rate + ", " + amounts + ", '" + status + "', " +
        notes + ", 1, 1)");
  }
  void line(const std::string& invoice, int position, const std::string& rate,
            const std::string& net, const std::string& vat, const std::string& total) {
    db.exec(
        "INSERT INTO invoice_line_items (id, invoice_id, position, name, quantity, unit, "
        "unit_price, vat_rate, vat_category, subtotal_amount, vat_amount, total_amount) VALUES "
        "('" +
        invoice + "-" + std::to_string(position) + "', '" + invoice + "', " +
        std::to_string(position) + ", 'Art', '1', 'buc', '" + net + "', '" + rate + "', 'S', '" +
        net + "', '" + vat + "', '" + total + "')");
  }
  Answer run(const char* cmd, const std::string& path, const std::string& company = "co-a",
             const std::string& from = "2024-01-01", const std::string& to = "2024-12-31") {
    return backend.call(
        cmd, {{"companyId", company}, {"dateFrom", from}, {"dateTo", to}, {"outputPath", path}});
  }
  Json read_back(const std::string& cmd, const std::string& from = "2024-01-01",
                 const std::string& to = "2024-12-31") {
    const std::string path = (dir() / (cmd + ".csv")).string();
    const Answer a = run(cmd.c_str(), path, "co-a", from, to);
    EXPECT_TRUE(a.ok) << a.json;
    EXPECT_EQ(a.value(), path);
    const std::string out =
        testing::command_output("python3 " + (dir() / "read.py").string() + " " + path);
    const Json parsed = Json::parse(out);
    EXPECT_TRUE(parsed["bom"]);
    EXPECT_FALSE(parsed["trailing"]);
    if (cmd == "export_winmentor_csv") {
      EXPECT_FALSE(parsed["bareLf"]);
    }
    return parsed["rows"];
  }
  testing::Backend backend;
  testing::MigratedDb& db = backend.db;
};

TEST_F(CsvExport, SagaRowsNewestFirstWithThePartnersOwnCountry) {
  invoice("i1", "co-a", "k1", "A", 42, "2024-03-05", "'100', '19', '119'", "VALIDATED", "RON",
          "NULL", "'=SUM(A1)'");
  invoice("i2", "co-a", "k2", "=B", 7, "2024-03-07", "'10.005', '1.909', '11.914'", "VALIDATED", "",
          "4.9735");
  invoice("i3", "co-a", "k2", "A", 43, "2024-03-09", "'1', '0', '1'", "DRAFT");
  invoice("i4", "co-b", "k3", "A", 1, "2024-03-09", "'1', '0', '1'");
  const Json rows = read_back("export_saga_csv");
  ASSERT_EQ(rows.size(), 3u) << rows;
  EXPECT_EQ(rows[0][0], "TIP");
  EXPECT_EQ(rows[0].size(), 18u);
  EXPECT_EQ(rows[1], Json({"FC", "'=B", "0000007", "07.03.2024", "RO87654329", "Client SRL",
                           "Str. 3", "Cluj-Napoca", "CJ", "RO", "1", "10.00", "1.90", "11.91",
                           "RON", "4.9735", "04.04.2024", ""}));
  EXPECT_EQ(rows[2], Json({"FC", "A", "0000042", "05.03.2024", "DE123456789",
                           "Firma \"Nord\"; GmbH", "Hauptstr. 1\nHof 2", "Berlin", "", "DE", "1",
                           "100.00", "19.00", "119.00", "RON", "1", "04.04.2024", "'=SUM(A1)"}));
}

TEST_F(CsvExport, WinMentorRowPerRateWithoutLineBreaks) {
  invoice("i1", "co-a", "k1", "A;B", 5, "2024-03-05", "'160', '29.9', '189.9'");
  line("i1", 1, "19", "100", "19", "119");
  line("i1", 2, "9", "10.005", "0.9", "10.905");
  line("i1", 3, "19.00", "50", "9.5", "59.5");
  line("i1", 4, "20.5", "1", "0.2", "1.2");
  // Without lines the rate is the invoice's VAT over its net.
  invoice("i2", "co-a", "k2", "C", 6, "2024-03-04", "'100', '21', '121'", "VALIDATED", "EUR",
          "4.97");
  const auto sink = std::make_shared<log::MemorySink>();
  log::install(log::Filter::default_filter(), {sink});
  const Json rows = read_back("export_winmentor_csv");
  log::install(log::Filter::default_filter(), {});
  ASSERT_EQ(rows.size(), 5u) << rows;
  EXPECT_EQ(rows[0][0], "Tip");
  const auto row = [](std::string series, std::string number, std::string date, std::string cui,
                      std::string name, std::string net, std::string rate, std::string vat,
                      std::string total, std::string currency, std::string curs) {
    return Json({"FACT", series, number, date, cui, name, net, rate, vat, total, currency, curs,
                 "04/04/2024", ""});
  };
  EXPECT_EQ(rows[1], row("A B", "5", "05/03/2024", "DE123456789", "Firma \"Nord\"  GmbH", "10.01",
                         "9", "0.90", "10.91", "RON", "1"));
  EXPECT_EQ(rows[2], row("A B", "5", "05/03/2024", "DE123456789", "Firma \"Nord\"  GmbH", "150.00",
                         "19", "28.50", "178.50", "RON", "1"));
  EXPECT_EQ(rows[3][6], "1.00");
  EXPECT_EQ(rows[3][7], "20");
  EXPECT_EQ(rows[4], row("C", "6", "04/03/2024", "RO87654329", "Client SRL", "100.00", "21",
                         "21.00", "121.00", "EUR", "4.97"));
  int groups_events = 0;
  for (const auto& r : sink->records()) {
    if (r.message.find("VAT rate groups") != std::string::npos) ++groups_events;
  }
  EXPECT_EQ(groups_events, 1);
}

TEST_F(CsvExport, AStornoedInvoiceStaysInItsMonthAndItsCreditNoteInItsOwn) {
  invoice("i1", "co-a", "k2", "A", 1, "2024-11-10", "'100', '19', '119'", "STORNED");
  invoice("i2", "co-a", "k2", "A", 2, "2024-11-20", "'50', '9.5', '59.5'");
  invoice("s1", "co-a", "k2", "A", 3, "2024-12-02", "'-100', '-19', '-119'");
  invoice("d1", "co-a", "k2", "A", 4, "2024-12-03", "'5', '0.95', '5.95'", "DRAFT");
  db.exec("UPDATE invoices SET storno_of_invoice_id = 'i1' WHERE id = 's1'");
  line("i1", 1, "19", "100", "19", "119");
  line("i2", 1, "19", "50", "9.5", "59.5");
  line("s1", 1, "19", "-100", "-19", "-119");
  const auto column = [](const Json& rows, std::size_t number, std::size_t net) {
    std::vector<std::pair<std::string, std::string>> out;
    for (std::size_t i = 1; i < rows.size(); ++i)
      out.emplace_back(rows[i][number].get<std::string>(), rows[i][net].get<std::string>());
    return out;
  };
  using Rows = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(column(read_back("export_saga_csv", "2024-11-01", "2024-11-30"), 2, 11),
            (Rows{{"0000002", "50.00"}, {"0000001", "100.00"}}));
  EXPECT_EQ(column(read_back("export_saga_csv", "2024-12-01", "2024-12-31"), 2, 11),
            (Rows{{"0000003", "-100.00"}}));
  EXPECT_EQ(column(read_back("export_winmentor_csv", "2024-11-01", "2024-11-30"), 2, 6),
            (Rows{{"2", "50.00"}, {"1", "100.00"}}));
  EXPECT_EQ(column(read_back("export_winmentor_csv", "2024-12-01", "2024-12-31"), 2, 6),
            (Rows{{"3", "-100.00"}}));
}

TEST_F(CsvExport, EveryInvoiceOfThePeriodPastTenThousand) {
  db.exec(
      "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 10005) "
      "INSERT INTO invoices (id, company_id, contact_id, series, number, full_number, "
      "issue_date, due_date, currency, subtotal_amount, vat_amount, total_amount, status, "
      "created_at, updated_at) SELECT 'i' || x, 'co-a', 'k2', 'A', x, 'A-' || x, '2024-05-01', "
      "'2024-05-31', 'RON', '1', '0.21', '1.21', 'VALIDATED', 1, 1 FROM n");
  const Json rows = read_back("export_saga_csv");
  ASSERT_EQ(rows.size(), 10006u);
  EXPECT_EQ(rows[1][2], "0010005");
  EXPECT_EQ(rows[10005][2], "0000001");
}

TEST_F(CsvExport, RefusedArgumentsWriteNothing) {
  invoice("i1", "co-a", "k3", "A", 1, "2024-03-05", "'1', '0', '1'");  // k3 is co-b's
  const std::string good = (dir() / "x.csv").string();
  struct Case {
    std::string company, from, to, path, message;
  };
  const std::vector<Case> cases = {
      {"", "2024-01-01", "2024-12-31", good, "Date invalide: Selectați o companie activă."},
      {"co-a", "", "2024-12-31", good,
       "Date invalide: Data de început invalidă: '' — folosiți o dată calendaristică reală "
       "(AAAA-LL-ZZ)."},
      {"co-a", "2024-01-01", "2024-02-30", good,
       "Date invalide: Data de sfârșit invalidă: '2024-02-30' — folosiți o dată calendaristică "
       "reală (AAAA-LL-ZZ)."},
      {"co-a", "2024-01-01", "2024-12-31", (dir() / "x.CSV").string(),
       "Date invalide: Extensie fișier nepermisă: .CSV. Permise: csv, xlsx, xml, txt, zip."},
      {"co-a", "2024-01-01", "2024-12-31", "x.csv",
       "Date invalide: Calea trebuie să fie absolută."},
      // The invoice's partner is not one of the company's contacts.
      {"co-a", "2024-01-01", "2024-12-31", good, "Înregistrare inexistentă"},
  };
  for (const auto& c : cases) {
    for (const char* cmd : {"export_saga_csv", "export_winmentor_csv"}) {
      const Answer a = run(cmd, c.path, c.company, c.from, c.to);
      ASSERT_FALSE(a.ok) << cmd << " " << c.message;
      EXPECT_EQ(a.value()["message"], c.message) << cmd;
    }
  }
  EXPECT_FALSE(std::filesystem::exists(good));
  EXPECT_FALSE(std::filesystem::exists(dir() / "x.CSV"));
  // An empty period: the header alone.
  db.exec("DELETE FROM invoices");
  const Json rows = read_back("export_winmentor_csv");
  EXPECT_EQ(rows.size(), 1u);
}

}  // namespace
}  // namespace tovanel
