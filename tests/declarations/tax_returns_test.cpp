// D100 and D101 computed from the books, and the exports of D100, D101, D700 and D710
// through the one export flow.

#include <filesystem>
#include <fstream>
#include <tuple>

#include <gtest/gtest.h>

#include "db/bank/bnr_rates.hpp"
#include "declarations/support/declaration_schema.hpp"
#include "domain/declarations/duk.hpp"
#include "support/command_fixture.hpp"
#include "support/fake_kit.hpp"

namespace tovanel::testing {
namespace {

namespace fs = std::filesystem;

class TaxReturns : public CommandFixture {
 protected:
  TaxReturns() {
    login_as("u1", "ana", "contabil");
    db.exec(
        "INSERT INTO companies (id, cui, legal_name, address, city, county, tax_regime) VALUES "
        "('c1', '14399840', 'Alfa SRL', 'Str. A 1', 'Cluj-Napoca', 'CJ', 'micro'),"
        "('c2', '18547290', 'Beta SRL', 'Str. B 2', 'Cluj-Napoca', 'CJ', 'profit');"
        "INSERT INTO contacts (id, company_id, contact_type, cui, legal_name, country) VALUES "
        "('k1', 'c1', 'customer', 'RO12345678', 'Client SRL', 'RO')");
  }

  void invoice(const std::string& id, const std::string& date, const std::string& subtotal,
               const std::string& currency = "RON", const std::string& rate = "NULL",
               const std::string& status = "VALIDATED") {
    db.exec(
        "INSERT INTO invoices (id, company_id, contact_id, series, number, full_number, "
        "issue_date, due_date, "
        "currency, exchange_rate, subtotal_amount, vat_amount, total_amount, status) VALUES ('" +
        id + "', 'c1', 'k1', 'F', " + std::to_string(++number) + ", 'F-" + id + "', '" + date +
        "', '" + date + "', '" + currency + "', " + rate + ", '" + subtotal + "', '0', '" +
        subtotal + "', '" + status + "')");
  }

  // A note of the account against the bank: credited `credit`, or debited `debit`.
  void ledger(const std::string& company, const std::string& date, const std::string& account,
              const std::string& credit, const std::string& debit = "0.00") {
    const std::string j = "j" + std::to_string(++number);
    db.exec(
        "INSERT INTO gl_journal (id, company_id, journal_id, journal_type, transaction_id, "
        "transaction_date, source_type, source_id) VALUES ('" +
        j + "', '" + company + "', 'NC', 'MANUAL', '" + j + "', '" + date + "', 'MANUAL', '" + j +
        "');"
        "INSERT INTO gl_entry (id, journal_pk, record_id, account_code, debit, credit) VALUES ('" +
        j + "a', '" + j + "', 1, '" + account + "', '" + debit + "', '" + credit + "'), ('" + j +
        "b', '" + j + "', 2, '5121', '" + credit + "', '" + debit + "')");
    db.recount_day_totals();
  }
  void debited(const std::string& company, const std::string& date, const std::string& account,
               const std::string& amount) {
    ledger(company, date, account, "0.00", amount);
  }

  // The EUR rate a month's revaluation kept, on an invoice row or a treasury row.
  void stored_rate(const std::string& period, const std::string& rate, bool treasury = false) {
    const std::string id = "r" + std::to_string(++number);
    db.exec(treasury ? "INSERT INTO fx_treasury_revaluation (id, company_id, period, "
                       "treasury_kind, account_ref, gl_account, currency, foreign_balance, "
                       "month_end_rate, prior_lei, revalued_lei, diff_lei) VALUES ('" +
                           id + "', 'c1', '" + period + "', 'BANK', 'b1', '5124', 'EUR', '10', '" +
                           rate + "', '50', '50', '0')"
                     : "INSERT INTO fx_revaluation (id, company_id, period, invoice_id, "
                       "invoice_kind, currency, foreign_outstanding, month_end_rate, prior_rate, "
                       "revalued_lei, prior_lei, diff_lei) VALUES ('" +
                           id + "', 'c1', '" + period + "', 'i" + id +
                           "', 'ISSUED', 'EUR', '10', '" + rate + "', '5', '50', '50', '0')");
  }

  util::Json quarter(const std::string& company, int q, int year, const std::string& prior = "") {
    const char* from[] = {"", "-01-01", "-04-01", "-07-01", "-10-01"};
    const char* to[] = {"", "-03-31", "-06-30", "-09-30", "-12-31"};
    return {{"companyId", company},
            {"periodFrom", std::to_string(year) + from[q]},
            {"periodTo", std::to_string(year) + to[q]},
            {"quarter", q},
            {"year", year},
            {"priorPayments", prior}};
  }

  int number = 0;
  TempDir out;
};

TEST_F(TaxReturns, MicroRateFollowsTheYearAndTheCeiling) {
  // 2025: 100,000 lei in Q1 stays under EUR 60,000 (298,446 lei); Q2 carries the year past it.
  invoice("a", "2025-02-10", "60000");
  invoice("b", "2025-03-10", "8000", "EUR", "5.0000");
  invoice("x", "2025-03-11", "999999", "RON", "NULL", "DRAFT");
  invoice("c", "2025-05-10", "200000.10");
  const util::Json q1 = call("compute_d100", quarter("c1", 1, 2025, "100"));
  EXPECT_EQ(q1["codOblig"], "121");
  EXPECT_EQ(q1["base"], "100000");
  EXPECT_EQ(q1["ratePct"], "1");
  EXPECT_EQ(q1["sumaDatorata"], "1000");
  EXPECT_EQ(q1["sumaDePlata"], "900");
  const util::Json q2 = call("compute_d100", quarter("c1", 2, 2025));
  EXPECT_EQ(q2["ratePct"], "3");
  EXPECT_EQ(q2["label"], "Impozit pe veniturile microîntreprinderilor (3%)");
  EXPECT_EQ(q2["sumaDatorata"], "6000");

  // 2024 with a listed activity: 3 % from the first quarter; 2023 and 2026: 1 %.
  invoice("d", "2024-02-10", "1000");
  util::Json listed = quarter("c1", 1, 2024);
  listed["caen"] = "6201";
  EXPECT_EQ(call("compute_d100", listed)["ratePct"], "3");
  listed["caen"] = "4711";
  EXPECT_EQ(call("compute_d100", listed)["ratePct"], "1");
  invoice("e", "2023-02-10", "1000");
  invoice("f", "2026-02-10", "1000");
  stored_rate("2025-12", "5.0000");
  for (int year : {2023, 2026}) {
    util::Json args = quarter("c1", 1, year);
    args["caen"] = "6201";
    EXPECT_EQ(call("compute_d100", args)["ratePct"], "1") << year;
  }
  EXPECT_EQ(refusal("compute_d100", quarter("c1", 1, 2022)),
            "Validation: Date invalide: Nu există o cotă a impozitului pe veniturile "
            "microîntreprinderilor înregistrată pentru anul 2022 — actualizați tabelul cotelor.");
}

// Offline, with no December revaluation and no rate kept, the 2026 return is refused until
// the user types the bank's rate of the year's end: kept as typed, bad rates and days
// refused, and replaced by a rate read from the bank, never the other way round.
TEST_F(TaxReturns, A2026ReturnTakesATypedEurRateAndAFetchedOneReplacesIt) {
  invoice("a", "2026-02-10", "1000");
  const std::string refused = refusal("compute_d100", quarter("c1", 1, 2026));
  EXPECT_NE(refused.find("Cursul BNR pentru EUR la 31.12.2025 nu a fost găsit"), std::string::npos)
      << refused;
  util::Json args = quarter("c1", 1, 2026);
  const struct {
    const char* rate;
    const char* date;
    const char* message;
  } bad[] = {
      {"abc", "2025-12-31",
       "Cursul EUR introdus nu este valid: 'abc' (un număr pozitiv, ex. 5,0978)."},
      {"0", "2025-12-31", "Cursul EUR introdus nu este valid: '0' (un număr pozitiv, ex. 5,0978)."},
      {"5,0978", "2025-11-28",
       "Data cursului EUR trebuie să fie o zi din decembrie 2025 (zz.12.2025)."},
      {"5,0978", "2025-12-32",
       "Data cursului EUR trebuie să fie o zi din decembrie 2025 (zz.12.2025)."},
  };
  for (const auto& b : bad) {
    args["eurRate"] = b.rate;
    args["eurRateDate"] = b.date;
    EXPECT_EQ(refusal("compute_d100", args),
              std::string("Validation: Date invalide: ") + b.message);
  }
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM bnr_rates"), 0);
  args["eurRate"] = " 5,0978 ";
  args["eurRateDate"] = "2025-12-31";
  EXPECT_EQ(call("compute_d100", args)["ratePct"], "1");
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM bnr_rates WHERE currency = 'EUR' AND rate_date = "
                      "'2025-12-31' AND rate = '5.0978' AND typed = 1"),
            1);
  // Kept: the next computation needs no rate typed.
  EXPECT_EQ(call("compute_d100", quarter("c1", 1, 2026))["ratePct"], "1");
  db::store_bnr_rate(*db.pool, "EUR", "2025-12-31", util::Decimal::parse("5.0970").value());
  args["eurRate"] = "6";
  call("compute_d100", args);
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM bnr_rates WHERE rate = '5.0970' AND typed = 0"), 1);
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM bnr_rates"), 1);
}

// The regime's ceiling is the year's revenue to the quarter's end: EUR 500,000 at 4.9746 in
// 2024 (2,487,300 lei), EUR 250,000 at 4.9741 in 2025 (1,243,525 lei).
TEST_F(TaxReturns, TheMicroRegimeEndsOnTheQuarterThatPassesItsCeiling) {
  invoice("a", "2025-02-10", "1243525");
  invoice("b", "2025-05-10", "0.01");
  invoice("c", "2024-02-10", "2487300");
  invoice("d", "2024-11-10", "1000");
  struct Case {
    int quarter, year;
    bool applicable;
    const char* due;
  };
  const Case cases[] = {{1, 2025, true, "37306"},
                        {2, 2025, false, "0"},
                        {1, 2024, true, "74619"},
                        {4, 2024, false, "0"}};
  for (const auto& c : cases) {
    const util::Json r = call("compute_d100", quarter("c1", c.quarter, c.year));
    EXPECT_EQ(r["applicable"], c.applicable) << c.year << " Q" << c.quarter;
    EXPECT_EQ(r["sumaDatorata"], c.due) << c.year << " Q" << c.quarter;
    if (!c.applicable) {
      EXPECT_EQ(r["scadenta"], "—");
      EXPECT_NE(r["note"].get<std::string>().find("datorează impozit pe profit"), std::string::npos)
          << r["note"];
    } else {
      EXPECT_EQ(r["note"], nullptr);
    }
  }
  const util::Json q2 = call("compute_d100", quarter("c1", 2, 2025));
  EXPECT_EQ(q2["note"],
            "Veniturile anului până la sfârșitul trimestrului (1243525 lei) depășesc plafonul "
            "regimului microîntreprinderilor pentru 2025 (250000 euro, adică 1243525 lei la "
            "cursul BNR de 4.9741 lei/euro; Cod fiscal art. 47 alin. (1) lit. c)). Din acest "
            "trimestru firma datorează impozit pe profit, nu impozit pe veniturile "
            "microîntreprinderilor.");
  // A rate of 31.12.2024 the books keep (here 5 lei/euro: 1,250,000 lei) comes before the
  // table's, so the same revenue stays under the ceiling.
  stored_rate("2024-12", "5.0000", true);
  EXPECT_EQ(call("compute_d100", quarter("c1", 2, 2025))["applicable"], true);
}

// 2026 holds the regime to EUR 100,000 at the rate of 31.12.2025, which the table does not
// have: the quarter takes it from the books or is refused; 600,000 lei passes the ceiling at
// any rate below 6 lei/euro.
TEST_F(TaxReturns, A2026QuarterNeedsTheStoredClosingRateOfTheEuro) {
  invoice("a", "2026-02-10", "600000");
  EXPECT_EQ(refusal("compute_d100", quarter("c1", 1, 2026)),
            "Validation: Date invalide: Cursul BNR pentru EUR la 31.12.2025 nu a fost găsit — "
            "plafoanele în euro ale regimului microîntreprinderilor pentru 2026 se convertesc la "
            "cursul BNR de la închiderea anului 2025 (Cod fiscal art. 47 alin. (1) lit. c)), iar "
            "cursul nu este nici în reevaluarea valutară a lunii decembrie păstrată de firmă, "
            "nici în tabelul cotelor.");
  stored_rate("2025-11", "5.0000");  // another month's rate is not the closing rate
  EXPECT_NE(refusal("compute_d100", quarter("c1", 1, 2026)), "");
  stored_rate("2025-12", "5.1234");
  const util::Json q1 = call("compute_d100", quarter("c1", 1, 2026));
  EXPECT_EQ(q1["applicable"], false);
  EXPECT_EQ(q1["sumaDatorata"], "0");
  EXPECT_EQ(q1["note"],
            "Veniturile anului până la sfârșitul trimestrului (600000 lei) depășesc plafonul "
            "regimului microîntreprinderilor pentru 2026 (100000 euro, adică 512340 lei la "
            "cursul BNR de 5.1234 lei/euro; Cod fiscal art. 47 alin. (1) lit. c)). Din acest "
            "trimestru firma datorează impozit pe profit, nu impozit pe veniturile "
            "microîntreprinderilor.");
}

// Without a December revaluation the closing rate is the bank's rate kept for 31 December,
// or for the last day before it the bank published one; a revaluation's rate comes first.
TEST_F(TaxReturns, A2026QuarterTakesTheKeptBankRateOfTheYearsLastDay) {
  invoice("a", "2026-02-10", "600000");
  struct Case {
    std::vector<std::pair<const char*, const char*>> kept;  // day, rate
    const char* revaluation;
    const char* used;  // nullptr: refused
  };
  const Case cases[] = {
      {{{"2025-12-31", "5.0812"}, {"2025-12-30", "5.0733"}}, nullptr, "5.0812"},
      {{{"2025-12-30", "5.0733"}, {"2025-12-12", "5.0001"}}, nullptr, "5.0733"},
      {{{"2025-12-31", "5.0812"}}, "5.1234", "5.1234"},
      // A rate after the year's end, or older than the days a holiday leaves unpublished.
      {{{"2026-01-05", "5.0900"}, {"2025-12-12", "5.0001"}}, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    db.exec("DELETE FROM bnr_rates; DELETE FROM fx_revaluation");
    for (const auto& [day, rate] : c.kept)
      db.exec(std::string("INSERT INTO bnr_rates (currency, rate_date, rate) VALUES ('EUR', '") +
              day + "', '" + rate + "')");
    if (c.revaluation) stored_rate("2025-12", c.revaluation);
    if (!c.used) {
      EXPECT_NE(refusal("compute_d100", quarter("c1", 1, 2026))
                    .find("Cursul BNR pentru EUR la 31.12.2025 nu a fost găsit"),
                std::string::npos);
      continue;
    }
    const util::Json q1 = call("compute_d100", quarter("c1", 1, 2026));
    EXPECT_EQ(q1["applicable"], false) << c.used;
    EXPECT_NE(
        q1["note"].get<std::string>().find(std::string("cursul BNR de ") + c.used + " lei/euro"),
        std::string::npos)
        << q1["note"];
  }
}

TEST_F(TaxReturns, RevenueFromTheLedgerFirstAndNoGuessedRate) {
  ledger("c1", "2025-08-10", "704", "250000.40");
  invoice("a", "2025-08-11", "999");  // the ledger has revenue, so invoices are not read
  const util::Json q3 = call("compute_d100", quarter("c1", 3, 2025, "1000"));
  EXPECT_EQ(q3["base"], "250000");
  EXPECT_EQ(q3["sumaDatorata"], "2500");
  EXPECT_EQ(q3["sumaDePlata"], "1500");
  EXPECT_EQ(q3["scadenta"], "25.10.2025");

  invoice("b", "2025-11-03", "100", "EUR");
  EXPECT_NE(refusal("compute_d100", quarter("c1", 4, 2025)).find("F-b"), std::string::npos);
  EXPECT_EQ(refusal("compute_d100", quarter("c1", 4, 2025, "12,50")),
            "Validation: Date invalide: Plăți anterioare invalide — folosiți formatul 1234.56.");
  EXPECT_EQ(refusal("compute_d100", quarter("nobody", 1, 2025, "abc")).rfind("NotFound", 0), 0u);
}

TEST_F(TaxReturns, ProfitQuarterFourAndTheDividendRows) {
  ledger("c2", "2025-11-10", "704", "5000.00");
  db.exec(
      "INSERT INTO dividends (id, company_id, distribution_date, payment_date, gross_amount, "
      "tax_rate, tax_amount, net_amount, shareholder, beneficiary_resident, beneficiary_type, "
      "exempt_art43_4, created_at) VALUES "
      "('d1', 'c2', '2025-10-01', '2025-10-15', '1000', 10, '100.00', '900', 'Ion', 1, 'PF', 0, 1),"
      "('d2', 'c2', '2025-10-01', '2025-10-20', '500', 10, '50.00', '450', 'Ana', 1, 'PF', 0, 2),"
      "('d3', 'c2', '2025-10-01', '2025-10-20', '500', 10, '50.00', '450', 'Gamma', 1, 'PJ', 1, 3),"
      "('d4', 'c2', '2025-10-01', '2025-11-05', '800', 10, '80.00', '720', 'Hans', 0, 'PF', 1, 4)");
  const util::Json q4 = call("compute_d100", quarter("c2", 4, 2025));
  EXPECT_FALSE(q4["applicable"].get<bool>());
  EXPECT_EQ(q4["codOblig"], "103");
  EXPECT_EQ(q4["base"], "5000");
  EXPECT_EQ(q4["sumaDatorata"], "0");
  EXPECT_EQ(q4["scadenta"], "—");
  EXPECT_EQ(
      q4["dividendObligations"].dump(),
      R"json([{"codOblig":"604","label":"Impozit pe veniturile din dividende distribuite )json"
      R"json(persoanelor fizice (art. 97 C.fisc.)","amount":"150.00","deadline":"25.11.2025",)json"
      R"json("count":2},{"codOblig":"631","label":"Impozit dividende nerezidenți (D207)",)json"
      R"json("amount":"80.00","deadline":"25.12.2025","count":1}])json");
}

TEST_F(TaxReturns, D101FromTheLedgerWithTheYearsCap) {
  ledger("c2", "2023-06-10", "704", "10000.00");
  ledger("c2", "2024-06-10", "704", "10000.00");
  const util::Json input = {{"accountingResult", 1}, {"priorLoss", "50000"}, {"turnover", 1e6}};
  const auto year = [&](const char* y) {
    return call("compute_d101", {{"companyId", "c2"},
                                 {"periodFrom", std::string(y) + "-01-01"},
                                 {"periodTo", std::string(y) + "-12-31"},
                                 {"input", input}});
  };
  const util::Json y2023 = year("2023");
  EXPECT_EQ(y2023["accountingResult"], "10000.00");
  EXPECT_EQ(y2023["lossUsed"], "10000.00");
  EXPECT_EQ(y2023["scadenta"], "25.06.2024");
  const util::Json y2024 = year("2024");
  EXPECT_EQ(y2024["lossUsed"], "7000.00");
  EXPECT_EQ(y2024["tax16"], "480.00");
  EXPECT_EQ(y2024["sponsorshipCap"], "75.00");
  EXPECT_NE(refusal("compute_d101", {{"companyId", "c2"},
                                     {"periodFrom", "2024-01-01"},
                                     {"periodTo", "2024-12-31"},
                                     {"input", {{"priorLoss", 1}}}})
                .find("accountingResult"),
            std::string::npos);
}

// The D100 and the tax note read one base: 609 added, 709 deducted, 765 out of a quarter
// and, in the one that closes the year, the year's 765 over 665 added.
TEST_F(TaxReturns, MicroBaseIsOneRuleForTheReturnAndTheNote) {
  stored_rate("2025-12", "5.0000");  // the 2026 ceiling: EUR 100,000 = 500,000 lei
  ledger("c1", "2026-01-20", "704", "350000.00");
  ledger("c1", "2026-02-10", "765", "2000.00");
  ledger("c1", "2026-03-05", "609", "1000.00");
  debited("c1", "2026-03-06", "709", "500.00");
  ledger("c1", "2026-11-10", "704", "100000.00");
  ledger("c1", "2026-12-15", "765", "1000.00");
  debited("c1", "2026-11-20", "665", "2400.00");
  const auto tax_note = [&](const char* from, const char* to) {
    return call("post_income_tax", {{"companyId", "c1"}, {"periodFrom", from}, {"periodTo", to}});
  };
  // Q1: 350,000 + 1,000 (609) - 500 (709) = 350,500; the 2,000 of 765 stay out. 1 %: 3,505.
  const util::Json q1 = call("compute_d100", quarter("c1", 1, 2026));
  EXPECT_EQ(q1["base"], "350500");
  EXPECT_EQ(q1["sumaDatorata"], "3505");
  EXPECT_EQ(tax_note("2026-01-01", "2026-03-31")["amount"], "3505.00");
  // Q4: 100,000 + the year's exchange gains over losses, 2,000 + 1,000 - 2,400 = 600:
  // 100,600, and 1,006 of tax.
  const util::Json q4 = call("compute_d100", quarter("c1", 4, 2026));
  EXPECT_EQ(q4["base"], "100600");
  EXPECT_EQ(q4["sumaDatorata"], "1006");
  EXPECT_EQ(tax_note("2026-10-01", "2026-12-31")["amount"], "1006.00");
  // More exchange losses than gains over the year add nothing.
  debited("c1", "2026-12-20", "665", "1000.00");
  EXPECT_EQ(call("compute_d100", quarter("c1", 4, 2026))["base"], "100000");
}

// A range is due the tax of the year's result to its end less the tax booked before it, so a
// loss-making December still settles what the year owes.
TEST_F(TaxReturns, ProfitTaxNoteSettlesTheYearsCumulativeTax) {
  ledger("c2", "2026-02-10", "704", "10000.00");
  const util::Json range = {
      {"companyId", "c2"}, {"periodFrom", "2026-01-01"}, {"periodTo", "2026-03-31"}};
  EXPECT_EQ(call("post_income_tax", range)["amount"], "1600.00");
  call("close_period", range);  // the close credits 691, which is no refund of the tax
  ledger("c2", "2026-06-10", "704", "5000.00");
  debited("c2", "2026-12-10", "628", "2000.00");
  // (10,000 + 5,000 - 2,000) x 16 % = 2,080, less the 1,600 booked in March: 480.
  const util::Json december =
      call("post_income_tax",
           {{"companyId", "c2"}, {"periodFrom", "2026-12-01"}, {"periodTo", "2026-12-31"}});
  EXPECT_EQ(december["amount"], "480.00");
  EXPECT_TRUE(december["posted"].get<bool>());
  // The year at once: 2,080 with nothing booked before 1 January.
  db.exec("DELETE FROM gl_journal WHERE source_type = 'TAX_CLOSE'");
  EXPECT_EQ(call("post_income_tax", {{"companyId", "c2"},
                                     {"periodFrom", "2026-01-01"},
                                     {"periodTo", "2026-12-31"}})["amount"],
            "2080.00");
}

util::Json tax_returns_d100_header() {
  return {{"luna", 3},
          {"an", 2025},
          {"dAnulare", 0},
          {"cui", "14399840"},
          {"den", "Alfa SRL"},
          {"adresa", "Str. A 1"},
          {"numeDeclar", "Pop"},
          {"prenumeDeclar", "Ana"},
          {"functieDeclar", "Administrator"},
          {"obligatii",
           {{{"codOblig", 121},
             {"codBugetar", "20470101XX"},
             {"scadenta", "25.04.2025"},
             {"nrEvid", 0},
             {"sumaDat", "1000"},
             {"sumaPlata", 1000},
             {"cota", 1}},
            {{"codOblig", 604},
             {"codBugetar", "5503XXXXXX"},
             {"scadenta", "25.04.2025"},
             {"nrEvid", 0},
             {"sumaDat", 150.4},
             {"sumaPlata", 150.4}}}}};
}

std::string tax_returns_read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST_F(TaxReturns, D100ExportWritesWhatThePreviewShowsAndFilesTheMonth) {
  FakeKit kit("printf 'ok' > \"$7\"", "D100");
  ScopedEnv env(std::string(domain::kDukKitVariable), kit.root().string());
  const std::string preview = call("preview_d100_xml", {{"header", tax_returns_d100_header()}});
  EXPECT_EQ(test::declaration_schema_errors("d100_24022022.xsd", preview), "");
  const fs::path dest = out.path() / "d100.xml";
  const util::Json r = call("export_d100_xml", {{"params",
                                                 {{"companyId", "c1"},
                                                  {"header", tax_returns_d100_header()},
                                                  {"destPath", dest.string()}}}});
  EXPECT_TRUE(r["written"].get<bool>());
  EXPECT_TRUE(r["dukPassed"].get<bool>());
  EXPECT_EQ(tax_returns_read_file(dest), preview);
  const util::Json filings = call("list_declaration_filings", {{"companyId", "c1"}});
  ASSERT_EQ(filings.size(), 1u);
  EXPECT_EQ(filings[0]["kind"], "D100");
  EXPECT_EQ(filings[0]["period"], "2025-03");

  util::Json bad = tax_returns_d100_header();
  bad["luna"] = 13;
  EXPECT_NE(
      refusal("export_d100_xml",
              {{"params", {{"companyId", "c1"}, {"header", bad}, {"destPath", dest.string()}}}})
          .find("13"),
      std::string::npos);
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM period_locks WHERE period = '2025-13'"), 0);
}

// The yearly return is filed under its year and locks no month; it names the company's
// activity and its declarant, and its amounts take the decimal comma.
TEST_F(TaxReturns, D101ExportFilesTheYearAndLocksNoMonth) {
  FakeKit kit("printf 'ok' > \"$7\"", "D101");
  ScopedEnv env(std::string(domain::kDukKitVariable), kit.root().string());
  const util::Json sheet =
      call("compute_d101", {{"companyId", "c2"},
                            {"periodFrom", "2026-01-01"},
                            {"periodTo", "2026-12-31"},
                            {"input", {{"accountingResult", 0}, {"fiscalDeductions", "1355,55"}}}});
  EXPECT_EQ(sheet["fiscalDeductions"], "1355.55");
  util::Json header = {{"lunaI", 1},
                       {"luna", 12},
                       {"an", 2026},
                       {"anI", 2026},
                       {"dRec", 2},
                       {"dAnulare", 0},
                       {"dSucc", 0},
                       {"dAlte", 0},
                       {"dReglem", 0},
                       {"dataI", "01.01.2026"},
                       {"dataS", "31.12.2026"},
                       {"codObligatie", "102"},
                       {"scadenta", "250627"},
                       {"codBug", "20030101"},
                       {"nrEvid", "0"},
                       {"totalPlataA", 521},
                       {"cif", "18547290"},
                       {"caen", "6201"},
                       {"denumire", "Beta SRL"},
                       {"adresa", "Str. B 2"},
                       {"numeDeclar", "Pop"},
                       {"prenumeDeclar", "Ana"},
                       {"functieDeclar", "Administrator"}};
  const fs::path dest = out.path() / "d101.xml";
  const auto export_with = [&](const util::Json& h) {
    return util::Json{
        {"params", {{"companyId", "c2"}, {"header", h}, {"destPath", dest.string()}}}};
  };
  for (const auto& [key, value, part] :
       {std::tuple{"caen", "0000", "CAEN"}, std::tuple{"numeDeclar", " ", "declarantului"}}) {
    util::Json bad = header;
    bad[key] = value;
    EXPECT_NE(refusal("export_d101_xml", export_with(bad)).find(part), std::string::npos) << key;
  }
  EXPECT_FALSE(fs::exists(dest));
  EXPECT_TRUE(call("export_d101_xml", export_with(header))["written"].get<bool>());
  const std::string xml = tax_returns_read_file(dest);
  EXPECT_NE(xml.find(R"( caen="6201" )"), std::string::npos);
  EXPECT_NE(xml.find(R"( nume_declar="Pop" prenume_declar="Ana" )"), std::string::npos);
  const util::Json filings = call("list_declaration_filings", {{"companyId", "c2"}});
  ASSERT_EQ(filings.size(), 1u);
  EXPECT_EQ(filings[0]["period"], "2026");
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM period_locks WHERE company_id = 'c2'"), 0);
}

// No D700 or D710 schema is available; the fake kit stands for the authority's validator.
TEST_F(TaxReturns, FormExportsRecordNoFiling) {
  FakeKit kit("printf 'E: eroare\\n' > \"$7\"; echo Erori", "D710");
  ScopedEnv env(std::string(domain::kDukKitVariable), kit.root().string());
  const util::Json d710 = {{"header",
                            {{"cui", "14399840"},
                             {"den", "Alfa SRL"},
                             {"adresa", "Str. A 1"},
                             {"luna", 3},
                             {"an", 2025},
                             {"dAnulare", 0},
                             {"numeDeclar", "Pop"},
                             {"prenumeDeclar", "Ana"},
                             {"functieDeclar", "Administrator"}}},
                           {"obligations",
                            {{{"codOblig", 121},
                              {"codBugetar", "20470101XX"},
                              {"scadenta", "25.04.2025"},
                              {"nrEvid", 0},
                              {"sumaDatI", 1000},
                              {"sumaDatC", 1200}}}}};
  const fs::path dest = out.path() / "d710.xml";
  const auto params = [&](bool override) {
    return util::Json{
        {"params", {{"input", d710}, {"destPath", dest.string()}, {"skipDukOverride", override}}}};
  };
  const util::Json blocked = call("export_d710_xml", params(false));
  EXPECT_FALSE(blocked["written"].get<bool>());
  EXPECT_FALSE(fs::exists(dest));
  const util::Json written = call("export_d710_xml", params(true));
  EXPECT_TRUE(written["written"].get<bool>());
  EXPECT_EQ(tax_returns_read_file(dest),
            call("preview_d710_xml", {{"input", d710}}).get<std::string>());

  const util::Json d700 = {{"cif", "14399840"}, {"bifaB", true}, {"bifaB3", true}};
  EXPECT_NE(refusal("export_d700_xml", {{"params",
                                         {{"input", util::Json::object()},
                                          {"destPath", (out.path() / "d700.pdf").string()}}}})
                .find("pdf"),
            std::string::npos);
  const util::Json d700r =
      call("export_d700_xml",
           {{"params", {{"input", d700}, {"destPath", (out.path() / "d700.xml").string()}}}});
  EXPECT_TRUE(d700r["written"].get<bool>());
  EXPECT_FALSE(d700r["dukAvailable"].get<bool>());
  EXPECT_EQ(call("list_declaration_filings", {{"companyId", "c1"}}).size(), 0u);
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM period_locks"), 0);
}

}  // namespace
}  // namespace tovanel::testing
