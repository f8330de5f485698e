#include "decl/d300.hpp"

#include <gtest/gtest.h>

#include "db/decl/d300_data.hpp"
#include "db/vat/period_totals.hpp"
#include "decl/support/declaration_schema.hpp"
#include "error/app_error.hpp"
#include "ledger/support/ledger_db.hpp"

namespace tovanel::decl {
namespace {

using db::decl::D300Data;
using db::decl::D300VatGroup;

constexpr const char* kXsd = "d300_v12_11022026.xsd";

D300Submission submission(const std::string& tip = "L") {
  D300Submission s;
  s.nume_declar = "Popescu";
  s.prenume_declar = "Ana & \"Maria\"";
  s.functie_declar = "Administrator";
  s.caen = "6201";
  s.banca = "Banca Transilvania";
  s.cont = "RO49AAAA1B31007593840000";
  s.tip_decont = tip;
  return s;
}

const D300Company kCompany{"RO14399840", "Alfa SRL", "Str. A 1", "Cluj-Napoca", "CJ"};

std::string refusal(const std::function<void()>& f) {
  try {
    f();
  } catch (const AppError& e) {
    return e.kind() == ErrorKind::Validation ? e.what() : std::string("other: ") + e.what();
  }
  return "accepted";
}

// A month by hand: 21 % and 11 % sales, a storno, a sale in EUR at 4.9764, an intra-EU
// supply, intra-EU services bought and a 21 % purchase.
TEST(D300Month, EveryRowAndTheControlSum) {
  testing::LedgerDb db;
  db.invoice("i1", "F1", "2026-03-02", "VALIDATED");
  db.line("i1", "S", "21", "1000.00", "210.00");
  db.line("i1", "S", "11", "500.00", "55.00");
  db.invoice("i2", "F2", "2026-03-05", "VALIDATED");
  db.line("i2", "S", "21", "-200.00", "-42.00");
  db.invoice("i3", "F3", "2026-03-09", "VALIDATED", "EUR", "4.9764");
  db.line("i3", "S", "21", "100.00", "21.00");  // 497.64 and 104.50 lei
  db.invoice("i4", "F4", "2026-03-12", "VALIDATED");
  db.line("i4", "K", "0", "2000.00", "0.00");
  db.invoice("i5", "F5", "2026-03-13", "DRAFT");
  db.line("i5", "S", "21", "9999.00", "2099.79");
  db.received("r1", "A", "1", "2026-03-10", "DE123456789");
  db.exec("UPDATE received_invoices SET intra_eu_kind = 'services' WHERE id = 'r1'");
  db.received_line("r1", "K", "21", "300.00", "63.00");
  db.received("r2", "B", "2", "2026-03-11");
  db.received_line("r2", "S", "21", "400.00", "84.00");

  const D300Data data = db::decl::compute_d300_return(*db.pool, "c1", "2026-03-01", "2026-03-31");
  EXPECT_EQ(data.invoice_count, 4);
  EXPECT_EQ(data.purchase_invoice_count, 2);
  const D300Rows r = compute_d300_rows(data, submission(), kCompany, "2026-03-01", 0);
  const std::vector<std::pair<std::string, std::int64_t>> expected = {
      {"R1_1", 2000}, {"R9_1", 1298},  {"R9_2", 273},  {"R10_1", 500}, {"R10_2", 55},
      {"R7_1", 300},  {"R7_2", 63},    {"R20_1", 300}, {"R20_2", 63},  {"R22_1", 400},
      {"R22_2", 84},  {"R17_1", 4098}, {"R17_2", 391}, {"R27_1", 700}, {"R27_2", 147},
      {"R28_2", 147}, {"R32_2", 147},  {"R34_2", 244}, {"R37_2", 244}, {"R41_2", 244},
  };
  for (const auto& [name, v] : r.rows) {
    std::int64_t want = 0;
    for (const auto& [n, e] : expected)
      if (n == name) want = e;
    EXPECT_EQ(v, want) << name;
  }
  EXPECT_EQ(r.total_plata_a, 11698);
  EXPECT_EQ(r.cui, "14399840");
  EXPECT_EQ(r.adresa, "Str. A 1, Cluj-Napoca, CJ");
  EXPECT_EQ(r.nr_evid, "10301010326250426000036");

  const std::string xml = write_d300_xml(r, lookup_form_version(DeclKind::D300, "2026-03-01"));
  EXPECT_EQ(test::declaration_schema_errors(kXsd, xml), "");
  EXPECT_NE(xml.find("xmlns=\"mfp:anaf:dgti:d300:declaratie:v12\" luna=\"3\" an=\"2026\""),
            std::string::npos);
  EXPECT_NE(xml.find("prenume_declar=\"Ana &amp; &quot;Maria&quot;\""), std::string::npos);
  EXPECT_NE(xml.find("totalPlata_A=\"11698\""), std::string::npos);
  EXPECT_EQ(xml.find("R14_1"), std::string::npos);  // a row of 0 is left out
}

TEST(D300Month, AnEmptyReturnStillValidates) {
  D300Data empty;
  const D300Rows r = compute_d300_rows(empty, submission(), kCompany, "2026-01-01", 0);
  EXPECT_EQ(r.total_plata_a, 0);
  const std::string xml = write_d300_xml(r, lookup_form_version(DeclKind::D300, "2026-01-01"));
  EXPECT_NE(xml.find("totalPlata_A=\"0\""), std::string::npos);
  EXPECT_NE(xml.find("pro_rata=\"100\""), std::string::npos);
  EXPECT_EQ(test::declaration_schema_errors(kXsd, xml), "");
}

TEST(D300Rows, AQuarterDeclaresItsLastMonthAndItsOwnReference) {
  D300Data empty;
  const D300Rows r = compute_d300_rows(empty, submission("T"), kCompany, "2026-01-01", 0);
  EXPECT_EQ(r.luna, 3);
  EXPECT_EQ(r.nr_evid, "10302010326250426000037");
  EXPECT_EQ(d300_period_months("T", "2026-01-01", "2026-03-31"),
            (std::vector<std::string>{"2026-01", "2026-02", "2026-03"}));
  EXPECT_EQ(test::declaration_schema_errors(
                kXsd, write_d300_xml(r, lookup_form_version(DeclKind::D300, "2026-01-01"))),
            "");
}

TEST(D300Rows, ThePeriodTypeMustMatchThePeriod) {
  const std::tuple<const char*, const char*, const char*, bool> cases[] = {
      {"L", "2026-03-01", "2026-03-31", true},  {"L", "2026-01-01", "2026-03-31", false},
      {"T", "2026-04-01", "2026-06-30", true},  {"T", "2026-02-01", "2026-04-30", false},
      {"T", "2026-04-01", "2026-06-29", false}, {"S", "2026-07-01", "2026-12-31", true},
      {"A", "2026-01-01", "2026-12-31", true},  {"A", "2026-01-01", "2026-11-30", false},
      {"l", "2026-03-01", "2026-03-31", false}, {"L", "2026-02-01", "2026-02-28", true},
      {"L", "2026-02-01", "2026-02-27", false},
  };
  for (const auto& [tip, from, to, ok] : cases) {
    SCOPED_TRACE(std::string(tip) + " " + from + " " + to);
    const std::string r = refusal([&] { d300_period_months(tip, from, to); });
    if (ok)
      EXPECT_EQ(r, "accepted");
    else
      EXPECT_NE(r.find("nu corespunde perioadei"), std::string::npos) << r;
  }
}

TEST(D300Rows, ABefore2026PeriodIsRefusedNamingIt) {
  // 19 % sales of March 2025 have no row on the current form: the return is refused.
  D300Data data;
  data.groups = {{"19", "S", "1000", "190", std::nullopt}};
  const std::string r =
      refusal([&] { compute_d300_rows(data, submission(), kCompany, "2025-03-01", 0); });
  EXPECT_NE(r.find("perioadei 2025-03"), std::string::npos) << r;
  EXPECT_NE(refusal([&] {
              compute_d300_rows(data, submission(), kCompany, "2016-12-01", 0);
            }).find("Anul 2016"),
            std::string::npos);
}

TEST(D300Rows, SubmissionValues) {
  D300Data data;
  data.reg_colectata_baza = "1234.56";
  data.purchase_groups = {{"21", "S", "4766.67", "1001", std::nullopt}};
  auto s = submission();
  // A given 0 replaces the computed old-rate row.
  s.reg_colectata_baza = 0;
  s.pro_rata = 50;
  D300Rows r = compute_d300_rows(data, s, kCompany, "2026-02-01", 0);
  EXPECT_EQ(r.row("R16_1"), 0);
  EXPECT_EQ(r.row("R27_2"), 1001);
  EXPECT_EQ(r.row("R28_2"), 501);
  s.reg_colectata_baza.reset();
  s.pro_rata = -5;
  r = compute_d300_rows(data, s, kCompany, "2026-02-01", 0);
  EXPECT_EQ(r.row("R16_1"), 1235);
  EXPECT_EQ(r.row("R28_2"), 0);
  EXPECT_EQ(test::declaration_schema_errors(
                kXsd, write_d300_xml(r, lookup_form_version(DeclKind::D300, "2026-02-01"))),
            "");

  // Balances carried over: R35 (to pay) and R38 (negative) exclude each other.
  s = submission();
  s.reg_sold_anterior_plata = 5;
  s.reg_sold_anterior_negativ = 3;
  EXPECT_NE(
      refusal([&] { compute_d300_rows(D300Data{}, s, kCompany, "2026-02-01", 0); }).find("R35_2"),
      std::string::npos);
  s.reg_sold_anterior_plata.reset();
  s.reg_sold_anterior_negativ = 300;
  s.reg_regularizari_plata = 20'000'000'000'000;
  r = compute_d300_rows(D300Data{}, s, kCompany, "2026-02-01", 0);
  EXPECT_EQ(r.row("R36_2"), 9'999'999'999'999);
  EXPECT_EQ(r.row("R40_2"), 300);

  for (const char* bad : {"RO0123", "7", "123456789012", "RO"})
    EXPECT_NE(
        refusal([&] {
          compute_d300_rows(D300Data{}, submission(), {bad, "A", "", "", ""}, "2026-02-01", 0);
        }).find("nu respectă pattern-ul"),
        std::string::npos)
        << bad;
}

// Amounts a return cannot read, and documents in a foreign currency without a rate,
// are refused naming the document instead of being counted as 0 or as lei.
TEST(D300Data, UnreadableAmountsAndMissingRatesAreRefusedByName) {
  struct Case {
    const char* name;
    std::function<void(testing::LedgerDb&)> seed;
    const char* document;
    bool in_totals = true;  // the period totals read no rate outside cash VAT
  };
  const std::vector<Case> cases = {
      {"issued amount",
       [](auto& db) {
         db.invoice("i1", "F-7", "2026-03-02", "VALIDATED");
         db.line("i1", "S", "21", "1000.00", "21O.00");
       },
       "factura F-7"},
      {"issued rate",
       [](auto& db) {
         db.invoice("i1", "F-8", "2026-03-02", "VALIDATED");
         db.line("i1", "S", "douăzeci", "1000.00", "210.00");
       },
       "factura F-8", false},
      {"issued in EUR without a rate",
       [](auto& db) {
         db.invoice("i1", "F-9", "2026-03-02", "VALIDATED", "EUR", "0");
         db.line("i1", "S", "21", "100.00", "21.00");
       },
       "factura F-9"},
      {"received in EUR without a rate",
       [](auto& db) {
         db.received("r1", "B", "44", "2026-03-10", "RO9000001", "EUR");
         db.received_line("r1", "S", "21", "100.00", "21.00");
       },
       "factura primită B44", false},  // the totals keep it out, as the journal does
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::LedgerDb db;
    c.seed(db);
    const std::string d300 =
        refusal([&] { db::decl::compute_d300_return(*db.pool, "c1", "2026-03-01", "2026-03-31"); });
    EXPECT_NE(d300.find(c.document), std::string::npos) << d300;
    if (!c.in_totals) continue;
    const std::string totals = refusal(
        [&] { db::vat::sum_issued_received_vat(*db.pool, "c1", "2026-03-01", "2026-03-31"); });
    EXPECT_NE(totals.find(c.document), std::string::npos) << totals;
  }
}

TEST(D300Data, DatesCompanyAndCashVat) {
  testing::LedgerDb db;
  EXPECT_NE(refusal([&] {
              db::decl::compute_d300_return(*db.pool, "c1", "2026-02-30", "2026-03-31");
            }).find("Data de început invalidă: '2026-02-30'"),
            std::string::npos);
  EXPECT_NE(refusal([&] {
              db::decl::compute_d300_return(*db.pool, "c1", "2026-03-01", "x");
            }).find("Data de sfârșit"),
            std::string::npos);
  EXPECT_THROW(db::decl::compute_d300_return(*db.pool, "nobody", "2026-03-01", "2026-03-31"),
               AppError);

  // A cash-VAT invoice paid in three parts: each month gets its share, summing exactly.
  db.exec("UPDATE companies SET cash_vat = 1, cash_vat_start = '2026-01-01' WHERE id = 'c1'");
  db.invoice("i1", "F1", "2026-01-05", "VALIDATED");
  db.line("i1", "S", "21", "1000.00", "190.00");
  db.exec("UPDATE invoices SET total_amount = '1190.00' WHERE id = 'i1'");
  db.payment("p1", "i1", "396.67", "2026-02-10");
  db.payment("p2", "i1", "396.67", "2026-03-10");
  db.payment("p3", "i1", "396.66", "2026-04-10T10:00:00");
  const std::pair<const char*, const char*> months[] = {{"2026-01-01", "2026-01-31"},
                                                        {"2026-02-01", "2026-02-28"},
                                                        {"2026-03-01", "2026-03-31"},
                                                        {"2026-04-01", "2026-04-30"}};
  std::vector<std::string> vat;
  for (const auto& [from, to] : months) {
    const auto d = db::decl::compute_d300_return(*db.pool, "c1", from, to);
    vat.push_back(d.total_vat + "/" + d.total_base);
  }
  EXPECT_EQ(vat, (std::vector<std::string>{"0/0", "63.33/333.34", "63.34/333.33", "63.33/333.33"}));
}

}  // namespace
}  // namespace tovanel::decl
