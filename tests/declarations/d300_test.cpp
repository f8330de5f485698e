#include "domain/declarations/d300.hpp"

#include <gtest/gtest.h>

#include "db/declarations/d300_data.hpp"
#include "db/declarations/vat/period_totals.hpp"
#include "declarations/support/declaration_schema.hpp"
#include "error/app_error.hpp"
#include "support/ledger_db.hpp"

namespace tovanel::domain {
namespace {

using db::D300Data;
using db::D300VatGroup;

constexpr const char* kD300Xsd = "d300_v12_11022026.xsd";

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

  const D300Data data = db::compute_d300_return(*db.pool, "c1", "2026-03-01", "2026-03-31");
  EXPECT_EQ(data.invoice_count, 4);
  EXPECT_EQ(data.purchase_invoice_count, 2);
  const D300Rows r = compute_d300_rows(data, submission(), kCompany, "2026-03-01", 0);
  const std::vector<std::pair<std::string, std::int64_t>> expected = {
      {"R1_1", 2000},  {"R9_1", 1298}, {"R9_2", 273},    {"R10_1", 500},  {"R10_2", 55},
      {"R7_1", 300},   {"R7_2", 63},   {"R20_1", 300},   {"R20_2", 63},   {"R22_1", 400},
      {"R7_1_1", 300}, {"R7_1_2", 63}, {"R20_1_1", 300}, {"R20_1_2", 63}, {"R22_2", 84},
      {"R17_1", 4098}, {"R17_2", 391}, {"R27_1", 700},   {"R27_2", 147},  {"R28_2", 147},
      {"R32_2", 147},  {"R34_2", 244}, {"R37_2", 244},   {"R41_2", 244},
  };
  for (const auto& [name, v] : r.rows) {
    std::int64_t want = 0;
    for (const auto& [n, e] : expected)
      if (n == name) want = e;
    EXPECT_EQ(v, want) << name;
  }
  EXPECT_EQ(r.total_plata_a, 12424);  // 11,698 and rows 7.1 and 20.1: 2 x (300 + 63)
  EXPECT_EQ(r.cui, "14399840");
  EXPECT_EQ(r.adresa, "Str. A 1, Cluj-Napoca, CJ");
  EXPECT_EQ(r.nr_evid, "10301010326250426000036");

  const std::string xml = write_d300_xml(r, lookup_form_version(DeclKind::D300, "2026-03-01"));
  EXPECT_EQ(test::declaration_schema_errors(kD300Xsd, xml), "");
  EXPECT_NE(xml.find("xmlns=\"mfp:anaf:dgti:d300:declaratie:v12\" luna=\"3\" an=\"2026\""),
            std::string::npos);
  EXPECT_NE(xml.find("prenume_declar=\"Ana &amp; &quot;Maria&quot;\""), std::string::npos);
  EXPECT_NE(xml.find("totalPlata_A=\"12424\""), std::string::npos);
  EXPECT_EQ(xml.find("R14_1"), std::string::npos);  // a row of 0 is left out
}

// Worked by hand. Sold: a consultancy of 1,000 EUR at 5.0000 to a French company coded AE
// (5,000 lei), the same to a French company whose code was stored without its prefix
// (2,000 lei), and a domestic reverse charge of 800 lei to a Romanian customer. Bought:
// services from Austria (K, 2,000 lei) and from Switzerland (AE, 1,000 lei), both
// self-assessed at 21 %. The French services are supplied where the customer is: rows 3
// and 3.1 (7,000), not row 13 (800 only). All 3,000 of services bought are row 7 (VAT
// 630); only the Austrian 2,000 (VAT 420) are declared in the D390: rows 7.1 and 20.1.
TEST(D300Month, ServicesAcrossTheUnionGoWhereTheirPlaceOfSupplyIs) {
  testing::LedgerDb db;
  db.exec(
      "INSERT INTO contacts (id, company_id, contact_type, cui, legal_name, country) VALUES "
      "('fr', 'c1', 'customer', 'FR40303265045', 'Conseil SAS', 'FR'), "
      "('fr2', 'c1', 'customer', '40303265046', 'Atelier SARL', 'FR')");
  db.invoice("i1", "F1", "2026-03-03", "VALIDATED", "EUR", "5.0000", "fr");
  db.line("i1", "AE", "0", "1000.00", "0.00", "service");
  db.invoice("i2", "F2", "2026-03-04", "VALIDATED", "RON", "NULL", "fr2");
  db.line("i2", "AE", "0", "2000.00", "0.00", "service");
  db.invoice("i3", "F3", "2026-03-05", "VALIDATED");
  db.line("i3", "AE", "0", "800.00", "0.00");
  db.received("r1", "A", "1", "2026-03-10", "ATU12345678");
  db.received_line("r1", "K", "0", "2000.00", "0.00");
  db.received("r2", "B", "2", "2026-03-11", "CHE123456789");
  db.received_line("r2", "AE", "0", "1000.00", "0.00");
  db.exec("UPDATE received_invoices SET intra_eu_kind = 'services'");

  const D300Data data = db::compute_d300_return(*db.pool, "c1", "2026-03-01", "2026-03-31");
  const D300Rows r = compute_d300_rows(data, submission(), kCompany, "2026-03-01", 0);
  const std::vector<std::pair<std::string, std::int64_t>> expected = {
      {"R3_1", 7000},   {"R3_1_1", 7000}, {"R13_1", 800},  {"R7_1", 3000},  {"R7_2", 630},
      {"R7_1_1", 2000}, {"R7_1_2", 420},  {"R20_1", 3000}, {"R20_2", 630},  {"R20_1_1", 2000},
      {"R20_1_2", 420}, {"R17_1", 10800}, {"R17_2", 630},  {"R27_1", 3000}, {"R27_2", 630},
      {"R28_2", 630},   {"R32_2", 630},
  };
  for (const auto& [name, v] : r.rows) {
    std::int64_t want = 0;
    for (const auto& [n, e] : expected)
      if (n == name) want = e;
    EXPECT_EQ(v, want) << name;
  }
  const std::string xml = write_d300_xml(r, lookup_form_version(DeclKind::D300, "2026-03-01"));
  EXPECT_EQ(test::declaration_schema_errors(kD300Xsd, xml), "");
  EXPECT_NE(xml.find("R7_1_1=\"2000\" R7_1_2=\"420\""), std::string::npos) << xml;
}

TEST(D300Month, AnEmptyReturnStillValidates) {
  D300Data empty;
  const D300Rows r = compute_d300_rows(empty, submission(), kCompany, "2026-01-01", 0);
  EXPECT_EQ(r.total_plata_a, 0);
  const std::string xml = write_d300_xml(r, lookup_form_version(DeclKind::D300, "2026-01-01"));
  EXPECT_NE(xml.find("totalPlata_A=\"0\""), std::string::npos);
  EXPECT_NE(xml.find("pro_rata=\"100\""), std::string::npos);
  EXPECT_EQ(test::declaration_schema_errors(kD300Xsd, xml), "");
}

TEST(D300Rows, AQuarterDeclaresItsLastMonthAndItsOwnReference) {
  D300Data empty;
  const D300Rows r = compute_d300_rows(empty, submission("T"), kCompany, "2026-01-01", 0);
  EXPECT_EQ(r.luna, 3);
  EXPECT_EQ(r.nr_evid, "10302010326250426000037");
  EXPECT_EQ(d300_period_months("T", "2026-01-01", "2026-03-31"),
            (std::vector<std::string>{"2026-01", "2026-02", "2026-03"}));
  EXPECT_EQ(test::declaration_schema_errors(
                kD300Xsd, write_d300_xml(r, lookup_form_version(DeclKind::D300, "2026-01-01"))),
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

// Returns of 2023-2025 name the rates of their dates: 19, 9 and 5 until 2025-07-31, 21, 11
// and 9 from 2025-08-01; a rate the period has no row for is a regularisation. They are
// written under the form of their period, whose rows the current schema shares.
TEST(D300Rows, EarlierPeriodsUseTheRatesOfTheirDates) {
  testing::LedgerDb db;
  for (const char* month : {"2024-03", "2025-09"}) {
    const std::string day = std::string(month) + "-10";
    const std::string id = std::string("i") + month;
    db.invoice(id, "F" + std::string(month), day, "VALIDATED");
    db.line(id, "S", "19", "1000.00", "190.00");
    db.line(id, "S", "9", "100.00", "9.00");
    db.line(id, "S", "5", "200.00", "10.00");
    db.line(id, "S", "21", "300.00", "63.00");
    db.received("r" + std::string(month), "A", month, day);
    db.received_line("r" + std::string(month), "S", "5", "400.00", "20.00");
  }
  struct Case {
    const char* from;
    const char* to;
    std::vector<std::pair<std::string, std::int64_t>> rows;
  };
  const Case cases[] = {
      // 19 in R9, 9 in R10, 5 in R11; the 21 % line (not yet a rate) and the 5 % purchase
      // (no purchase row) are regularisations.
      {"2024-03-01",
       "2024-03-31",
       {{"R9_1", 1000},
        {"R9_2", 190},
        {"R10_1", 100},
        {"R10_2", 9},
        {"R11_1", 200},
        {"R11_2", 10},
        {"R16_1", 300},
        {"R16_2", 63},
        {"R30_1", 400},
        {"R30_2", 20}}},
      // 21 in R9, 9 (housing) in R11; 19 and 5 are regularisations.
      {"2025-09-01",
       "2025-09-30",
       {{"R9_1", 300},
        {"R9_2", 63},
        {"R11_1", 100},
        {"R11_2", 9},
        {"R16_1", 1200},
        {"R16_2", 200},
        {"R30_1", 400},
        {"R30_2", 20}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from);
    const D300Data data = db::compute_d300_return(*db.pool, "c1", c.from, c.to);
    const D300Rows r = compute_d300_rows(data, submission(), kCompany, c.from, 0);
    for (const auto& [name, want] : c.rows) EXPECT_EQ(r.row(name), want) << name;
    if (std::string(c.from) == "2025-09-01") {
      EXPECT_EQ(r.row("R10_1"), 0);
    }
    const FormVersion v11 = lookup_form_version(DeclKind::D300, c.from);
    EXPECT_EQ(v11.namespace_uri, "mfp:anaf:dgti:d300:declaratie:v11");
    std::string xml = write_d300_xml(r, v11);
    // Only the namespace tells the two forms apart.
    xml.replace(xml.find(":v11"), 4, ":v12");
    EXPECT_EQ(test::declaration_schema_errors(kD300Xsd, xml), "");
  }
  const std::string r =
      refusal([&] { compute_d300_rows(D300Data(), submission(), kCompany, "2022-12-01", 0); });
  EXPECT_NE(r.find("perioadei 2022-12"), std::string::npos) << r;
  EXPECT_NE(refusal([&] {
              compute_d300_rows(D300Data(), submission(), kCompany, "2016-12-01", 0);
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
                kD300Xsd, write_d300_xml(r, lookup_form_version(DeclKind::D300, "2026-02-01"))),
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
        refusal([&] { db::compute_d300_return(*db.pool, "c1", "2026-03-01", "2026-03-31"); });
    EXPECT_NE(d300.find(c.document), std::string::npos) << d300;
    if (!c.in_totals) continue;
    const std::string totals =
        refusal([&] { db::sum_issued_received_vat(*db.pool, "c1", "2026-03-01", "2026-03-31"); });
    EXPECT_NE(totals.find(c.document), std::string::npos) << totals;
  }
}

// With idle connections the month's lines are read in parts, a part beside another: the return
// is the one a single reading gives, a group's rate as its first line writes it, and a refusal
// names the earliest document of the period.
TEST(D300Data, AMonthReadInPartsIsTheMonthReadAtOnce) {
  const auto seed = [](testing::LedgerDb& db) {
    db.invoice("i1", "F-1", "2026-03-02", "VALIDATED");
    db.line("i1", "S", "21", "1000.00", "210.00");
    db.line("i1", "S", "11", "100.00", "11.00");
    db.invoice("i2", "F-2", "2026-03-16", "VALIDATED");
    db.line("i2", "S", "21.00", "500.00", "105.00");
    db.line("i2", "K", "0", "300.00", "0.00", "service");
    db.invoice("i3", "F-3", "2026-03-28T10:00:00", "VALIDATED", "EUR", "4.9765");
    db.line("i3", "S", "21", "100.00", "21.00");
    db.line("i3", "S", "21", "33.33", "7.00");
    db.invoice("i4", "F-4", "2026-03-31", "STORNED");
    db.line("i4", "S", "11", "-50.00", "-5.50");
  };
  const auto text = [](const db::D300Data& d) {
    std::string out = d.total_base + "/" + d.total_vat + ":";
    for (const auto& g : d.groups)
      out += " " + g.vat_category + "@" + g.vat_rate + "=" + g.base + "/" + g.vat;
    return out;
  };
  // Each idle connection the pool holds can read a part.
  const auto warm = [](testing::LedgerDb& db) {
    auto a = db.pool->acquire();
    auto b = db.pool->acquire();
    auto c = db.pool->acquire();
  };
  testing::LedgerDb once;
  seed(once);
  const std::string at_once =
      text(db::compute_d300_return(*once.pool, "c1", "2026-03-01", "2026-03-31"));
  testing::LedgerDb parts;
  seed(parts);
  warm(parts);
  EXPECT_EQ(text(db::compute_d300_return(*parts.pool, "c1", "2026-03-01", "2026-03-31")), at_once);
  EXPECT_NE(at_once.find("S@21="), std::string::npos) << at_once;

  parts.exec("UPDATE invoice_line_items SET vat_amount = 'x' WHERE invoice_id IN ('i2', 'i4')");
  warm(parts);
  const std::string refused =
      refusal([&] { db::compute_d300_return(*parts.pool, "c1", "2026-03-01", "2026-03-31"); });
  EXPECT_NE(refused.find("F-2"), std::string::npos) << refused;
  EXPECT_EQ(refused.find("F-4"), std::string::npos) << refused;
}

TEST(D300Data, DatesCompanyAndCashVat) {
  testing::LedgerDb db;
  EXPECT_NE(refusal([&] {
              db::compute_d300_return(*db.pool, "c1", "2026-02-30", "2026-03-31");
            }).find("Data de început invalidă: '2026-02-30'"),
            std::string::npos);
  EXPECT_NE(refusal([&] {
              db::compute_d300_return(*db.pool, "c1", "2026-03-01", "x");
            }).find("Data de sfârșit"),
            std::string::npos);
  EXPECT_THROW(db::compute_d300_return(*db.pool, "nobody", "2026-03-01", "2026-03-31"), AppError);

  // A cash-VAT invoice paid in three parts: each month gets its share, summing exactly.
  db.exec("UPDATE companies SET cash_vat = 1, cash_vat_start = '2026-01-01' WHERE id = 'c1'");
  db.invoice("i1", "F1", "2026-01-05", "VALIDATED");
  db.line("i1", "S", "21", "1000.00", "190.00");
  db.exec("UPDATE invoices SET total_amount = '1190.00' WHERE id = 'i1'");
  db.payment("p1", "i1", "396.67", "2026-02-10");
  db.payment("p2", "i1", "396.67", "2026-03-10");
  db.payment("p3", "i1", "396.66", "2026-04-10T10:00:00");
  // A second one at 11 %, paid in halves in February and March: each invoice's earlier
  // payments count only towards its own shares.
  db.invoice("i2", "F2", "2026-01-06", "VALIDATED");
  db.line("i2", "S", "11", "100.00", "11.00");
  db.exec("UPDATE invoices SET total_amount = '111.00' WHERE id = 'i2'");
  db.payment("p4", "i2", "55.50", "2026-02-11");
  db.payment("p5", "i2", "55.50", "2026-03-11");
  const std::pair<const char*, const char*> months[] = {{"2026-01-01", "2026-01-31"},
                                                        {"2026-02-01", "2026-02-28"},
                                                        {"2026-03-01", "2026-03-31"},
                                                        {"2026-04-01", "2026-04-30"}};
  std::vector<std::string> vat;
  for (const auto& [from, to] : months) {
    const auto d = db::compute_d300_return(*db.pool, "c1", from, to);
    vat.push_back(d.total_vat + "/" + d.total_base);
  }
  EXPECT_EQ(vat, (std::vector<std::string>{"0/0", "68.83/383.34", "68.84/383.33", "63.33/333.33"}));
}

// The 4428 memo: VAT still deferred at the period end per side, and the part of documents
// dated in the last six months (from 2025-10-01 for March 2026). A payment's line belongs to
// its invoice's date, not its own; other journals, lines without a rate, later notes and
// other companies stay out.
TEST(D300Data, CashVatMemoFromTheLedger) {
  testing::LedgerDb db;
  db.invoice("i1", "F1", "2025-09-20", "VALIDATED");
  db.invoice("i2", "F2", "2026-01-15", "VALIDATED");
  db.payment("p1", "i1", "605.00", "2025-11-10");
  db.received("r1", "A", "1", "2026-02-01");
  db.exec(
      "INSERT INTO received_invoice_payments (id, received_invoice_id, company_id, amount, "
      "paid_at) VALUES ('rp1', 'r1', 'c1', '121.00', '2026-02-20')");
  struct Note {
    const char *id, *company, *type, *date, *source_type, *source_id, *customer, *supplier;
    const char *debit, *credit, *pct;
  };
  const Note notes[] = {
      {"n1", "c1", "SALES", "2025-09-20", "INVOICE", "i1", "k1", nullptr, "0.00", "210.00", "21"},
      {"n2", "c1", "PAYMENT", "2025-11-10", "PAYMENT", "p1", "k1", nullptr, "105.00", "0.00", "21"},
      {"n3", "c1", "SALES", "2026-01-15", "INVOICE", "i2", "k1", nullptr, "0.00", "110.00", "11"},
      {"n4", "c1", "PURCHASE", "2026-02-01", "RECEIVED_INVOICE", "r1", nullptr, "s1", "42.00",
       "0.00", "21"},
      {"n5", "c1", "PAYMENT", "2026-02-20", "RECEIVED_PAYMENT", "rp1", nullptr, "s1", "0.00",
       "21.00", "21"},
      {"n6", "c1", "GENERAL", "2026-03-05", "MANUAL", "n6", nullptr, nullptr, "0.00", "99.00",
       "21"},
      {"n7", "c1", "SALES", "2026-03-06", "MANUAL", "n7", nullptr, nullptr, "0.00", "77.00",
       nullptr},
      {"n8", "c1", "SALES", "2026-04-02", "MANUAL", "n8", nullptr, nullptr, "0.00", "50.00", "21"},
      {"n9", "c2", "SALES", "2026-03-02", "MANUAL", "n9", nullptr, nullptr, "0.00", "63.00", "21"},
  };
  const auto text = [](const char* v) {
    return v ? "'" + std::string(v) + "'" : std::string("NULL");
  };
  for (const auto& n : notes)
    db.exec(
        "INSERT INTO gl_journal (id, company_id, journal_id, journal_type, transaction_id, "
        "transaction_date, source_type, source_id, customer_id, supplier_id) VALUES ('" +
        std::string(n.id) + "', '" + n.company + "', 'J', '" + n.type + "', '" + n.id + "', '" +
        n.date + "', '" + n.source_type + "', '" + n.source_id + "', " + text(n.customer) + ", " +
        text(n.supplier) +
        ");"
        "INSERT INTO gl_entry (id, journal_pk, record_id, account_code, debit, credit, "
        "tax_percentage) VALUES ('e" +
        n.id + "', '" + n.id + "', 1, '4428', '" + n.debit + "', '" + n.credit + "', " +
        text(n.pct) + ")");
  db.recount_day_totals();
  const auto memo =
      db::compute_d300_return(*db.pool, "c1", "2026-03-01", "2026-03-31").cash_vat_memo;
  EXPECT_EQ((std::vector<std::int64_t>{memo.a_base, memo.a_vat, memo.a1_base, memo.a1_vat}),
            (std::vector<std::int64_t>{1500, 215, 1000, 110}));
  EXPECT_EQ((std::vector<std::int64_t>{memo.b_base, memo.b_vat, memo.b1_base, memo.b1_vat}),
            (std::vector<std::int64_t>{100, 21, 100, 21}));
}

}  // namespace
}  // namespace tovanel::domain
