// The Intrastat threshold and the cash-VAT ceiling, at their boundaries, with the ceiling's
// deadlines for monthly and quarterly payers.

#include <gtest/gtest.h>

#include "support/command_fixture.hpp"

namespace tovanel::testing {
namespace {

class Indicators : public CommandFixture {
 protected:
  Indicators() {
    login_as("u1", "ana", "operator");
    db.exec(
        "INSERT INTO companies (id, cui, legal_name, address, city, county, cash_vat) VALUES "
        "('c1', '14399840', 'Alfa SRL', '', '', '', 1);"
        "INSERT INTO contacts (id, company_id, contact_type, cui, legal_name, country) VALUES "
        "('k1', 'c1', 'customer', 'DE811128135', 'Kunde GmbH', 'DE')");
  }

  int n = 0;
  void sale(const std::string& date, const std::string& net, const std::string& category = "S",
            const std::string& kind = "goods", const std::string& status = "VALIDATED",
            const std::string& currency = "RON", const std::string& rate = "NULL") {
    const std::string id = "i" + std::to_string(++n);
    db.exec(
        "INSERT INTO invoices (id, company_id, contact_id, series, number, full_number, "
        "issue_date, due_date, currency, exchange_rate, subtotal_amount, vat_amount, "
        "total_amount, status) VALUES ('" +
        id + "', 'c1', 'k1', 'F', " + std::to_string(n) + ", 'F-" + id + "', '" + date + "', '" +
        date + "', '" + currency + "', " + rate + ", '" + net + "', '0', '" + net + "', '" +
        status +
        "');"
        "INSERT INTO invoice_line_items (id, invoice_id, position, name, quantity, unit, "
        "unit_price, vat_rate, vat_category, subtotal_amount, vat_amount, total_amount, "
        "revenue_kind) VALUES ('l" +
        id + "', '" + id + "', 1, 'x', '1', 'buc', '" + net + "', '0', '" + category + "', '" +
        net + "', '0', '" + net + "', " + "'" + (kind.empty() ? std::string("goods") : kind) +
        "')");
  }
  void arrival(const std::string& date, const std::string& base, const std::string& kind,
               const std::string& status = "NEW") {
    const std::string id = "r" + std::to_string(++n);
    db.exec(
        "INSERT INTO received_invoices (id, company_id, anaf_download_id, issuer_cui, "
        "issuer_name, number, total_amount, currency, issue_date, xml_path, status, "
        "intra_eu_kind) VALUES ('" +
        id + "', 'c1', '" + id + "', 'DE1', 'F', '" + id + "', '0', 'RON', '" + date +
        "', '/x', '" + status + "', " + "'" + (kind.empty() ? std::string("goods") : kind) + "'" +
        ");"
        "INSERT INTO received_invoice_vat_lines (id, received_invoice_id, vat_rate, "
        "vat_category, base_amount, vat_amount) VALUES ('v" +
        id + "', '" + id + "', '0', 'K', '" + base + "', '0')");
  }
  util::Json intrastat(const std::string& as_of) {
    return call("intrastat_status", {{"companyId", "c1"}, {"asOf", as_of}});
  }
  util::Json ceiling(const std::string& as_of) {
    return call("cash_vat_plafon_status", {{"companyId", "c1"}, {"asOf", as_of}});
  }
};

TEST_F(Indicators, IntrastatLevelsAtTheirBoundaries) {
  const struct {
    const char* year;
    const char* value;
    const char* ytd;
    int pct;
    const char* level;
  } cases[] = {
      {"2026", "795000.00", "795000.00", 80, "approaching"},  // 79.5 to the even 80
      {"2027", "785000.00", "785000.00", 78, "ok"},           // 78.5 to the even 78
      {"2028", "1000000.00", "1000000.00", 100, "approaching"},
      {"2029", "1000000.01", "1000000.01", 100, "exceeded"},
      {"2030", "10.125", "10.12", 0, "ok"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.year);
    sale(std::string(c.year) + "-03-01", c.value, "K", "product");
    const util::Json s = intrastat(std::string(c.year) + "-12-31");
    EXPECT_EQ(s["thresholdRon"], "1000000.00");
    EXPECT_EQ(s["dispatches"]["ytdRon"], c.ytd);
    EXPECT_EQ(s["dispatches"]["pct"], c.pct);
    EXPECT_EQ(s["dispatches"]["level"], c.level);
  }
}

TEST_F(Indicators, IntrastatCountsGoodsFlowsOnly) {
  sale("2026-02-01", "100", "K", "service");
  sale("2026-02-02", "200", "K", "goods");
  sale("2026-02-03", "400", "K", "goods", "DRAFT");
  sale("2026-02-04", "800", "K", "goods", "STORNED");
  sale("2026-02-05", "100.00", "K", "goods", "VALIDATED", "EUR", "4.9775");
  sale("2026-02-06", "5000", "S");
  arrival("2026-02-07", "30", "services");
  arrival("2026-02-08", "50", "");
  arrival("2026-02-09", "70", "goods", "REJECTED");
  const util::Json s = intrastat("2026-12-31");
  EXPECT_EQ(s["dispatches"]["ytdRon"], "1497.75");
  EXPECT_EQ(s["arrivals"]["ytdRon"], "50.00");
  EXPECT_EQ(intrastat("2026-02-03")["dispatches"]["ytdRon"], "200.00");

  sale("2026-02-10", "100.00", "K", "goods", "VALIDATED", "EUR", "NULL");
  EXPECT_NE(
      refusal("intrastat_status", {{"companyId", "c1"}, {"asOf", "2026-12-31"}}).find("F-i10"),
      std::string::npos);
  EXPECT_EQ(refusal("intrastat_status", {{"companyId", "c1"}, {"asOf", "2021-12-31"}}),
            "Validation: Date invalide: Nu există un prag Intrastat înregistrat pentru data "
            "2021-12-31 — actualizați tabelul pragurilor.");
}

TEST_F(Indicators, CashVatCeilingFromTheDatedTable) {
  const struct {
    const char* as_of;
    std::int64_t ceiling;
  } cases[] = {{"2025-12-31", 4'500'000}, {"2026-01-01", 5'000'000}, {"2027-03-15", 5'500'000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.as_of);
    const util::Json s = ceiling(c.as_of);
    EXPECT_EQ(s["plafonLei"], c.ceiling);
    EXPECT_EQ(s["onCashVat"], true);
    EXPECT_EQ(s["caRon"], "0");
    EXPECT_EQ(s["exceeded"], false);
    EXPECT_TRUE(s["breachMonth"].is_null());
  }
  EXPECT_EQ(refusal("cash_vat_plafon_status", {{"companyId", "c1"}, {"asOf", "2026-02-30"}}),
            "Validation: Date invalide: Data de referință „2026-02-30” nu este o dată reală "
            "(AAAA-LL-ZZ).");
}

TEST_F(Indicators, BreachDeadlinesFollowTheReturnsPeriod) {
  sale("2026-01-15", "3000000");
  sale("2026-02-15", "2000000");
  sale("2026-03-15", "0.50");
  sale("2026-03-16", "0.40", "S", "goods", "DRAFT");
  util::Json s = ceiling("2026-03-31");
  EXPECT_EQ(s["caRon"], "5000000.50");
  EXPECT_EQ(s["breachMonth"], "2026-03");  // exactly the ceiling in February is not above it
  EXPECT_EQ(s["notificareDeadline"], "2026-04-20");
  EXPECT_EQ(s["cashVatStopsAfter"], "2026-04-30");

  // A quarterly payer notifies after the quarter and leaves at the next quarter's end.
  db.exec("UPDATE companies SET vat_period = 'quarterly'");
  s = ceiling("2026-03-31");
  EXPECT_EQ(s["notificareDeadline"], "2026-04-20");
  EXPECT_EQ(s["cashVatStopsAfter"], "2026-06-30");
  sale("2026-11-02", "1");
  db.exec("UPDATE invoices SET issue_date = '2026-11-02' WHERE issue_date LIKE '2026-0%'");
  s = ceiling("2026-12-31");
  EXPECT_EQ(s["breachMonth"], "2026-11");
  EXPECT_EQ(s["notificareDeadline"], "2027-01-20");
  EXPECT_EQ(s["cashVatStopsAfter"], "2027-03-31");
  db.exec("UPDATE companies SET vat_period = 'monthly'");
  s = ceiling("2026-12-31");
  EXPECT_EQ(s["notificareDeadline"], "2026-12-20");
  EXPECT_EQ(s["cashVatStopsAfter"], "2026-12-31");

  sale("2028-01-10", "5500001");
  s = ceiling("2028-01-31");
  EXPECT_EQ(s["notificareDeadline"], "2028-02-20");
  EXPECT_EQ(s["cashVatStopsAfter"], "2028-02-29");
}

}  // namespace
}  // namespace tovanel::testing
