#include "db/adjustments/fx_revaluation.hpp"

#include <gtest/gtest.h>

#include "db/gl/posting.hpp"
#include "error/app_error.hpp"
#include "support/assets_fixture.hpp"
#include "support/rates_fake.hpp"
#include "util/uuid.hpp"

namespace tovanel::testing {
namespace {

using util::Decimal;

Decimal fx_revaluation_dec(const char* text) { return *Decimal::parse(text); }

TEST(LastBankDay, WeekendsStepBackAndBadPeriodsAreRefused) {
  for (const auto& [period, day] :
       std::vector<std::pair<const char*, const char*>>{{"2025-05", "2025-05-30"},
                                                        {"2025-08", "2025-08-29"},
                                                        {"2024-02", "2024-02-29"},
                                                        {"2025-03", "2025-03-31"},
                                                        {"2025-5", "2025-05-30"},
                                                        {"+2025-05", "2025-05-30"}})
    EXPECT_EQ(day, db::last_bank_day_of_month(period)) << period;
  for (const auto& [period, message] : std::vector<std::pair<const char*, const char*>>{
           {"2025", "Perioadă invalidă «2025» — formatul așteptat este YYYY-MM."},
           {"2025-13", "Perioadă în afara intervalului valid: «2025-13»"},
           {"1899-12", "Perioadă în afara intervalului valid: «1899-12»"},
           {"2025-03-15", "Luna din perioadă invalidă: «03-15»"}}) {
    try {
      db::last_bank_day_of_month(period);
      ADD_FAILURE() << period;
    } catch (const AppError& e) {
      EXPECT_EQ(message, e.text());
    }
  }
}

// Two month-ends of a company with an open EUR invoice paid in part between them, a received
// USD invoice, EUR and USD bank accounts with movements in the month, and EUR cash.
class FxRevaluation : public AssetsFixture {
 protected:
  FxRevaluation() {
    // The daily file is of a later day than both month-ends: they come from the archive.
    rates.serve("/nbrfxrates.xml",
                BnrRatesFake::file(R"(<Cube date="2025-05-30"><Rate currency="EUR">4.9900</Rate>)"
                                   R"(<Rate currency="USD">4.3000</Rate></Cube>)"));
    rates.serve("/files/xml/years/nbrfx2025.xml",
                BnrRatesFake::file(R"(<Cube date="2025-03-28"><Rate currency="EUR">4.9760</Rate>)"
                                   R"(<Rate currency="USD">4.5900</Rate></Cube>)"
                                   R"(<Cube date="2025-03-31"><Rate currency="EUR">4.9770</Rate>)"
                                   R"(<Rate currency="USD">4.6000</Rate></Cube>)"
                                   R"(<Cube date="2025-04-30"><Rate currency="EUR">4.9700</Rate>)"
                                   R"(<Rate currency="USD">4.4000</Rate></Cube>)"
                                   R"(<Cube date="2025-05-30"><Rate currency="EUR">4.9900</Rate>)"
                                   R"(<Rate currency="USD">4.3000</Rate></Cube>)"));
    db.exec(
        "INSERT INTO contacts (id, company_id, contact_type, cui, legal_name) VALUES "
        "('k1', 'c1', 'CUSTOMER', 'RO999', 'Client GmbH');"
        "INSERT INTO invoices (id, company_id, contact_id, series, number, full_number, "
        "issue_date, due_date, currency, exchange_rate, subtotal_amount, vat_amount, "
        "total_amount, status) VALUES "
        "('i1', 'c1', 'k1', 'F', 1, 'F1', '2025-03-05', '2025-04-05', 'eur', 4.95, 1000, 0, 1000, "
        "'VALIDATED'),"
        // Paid in full in pounds: no open balance, so no pound rate is asked for.
        "('i2', 'c1', 'k1', 'F', 2, 'F2', '2025-03-06', '2025-04-06', 'GBP', 5.8, 100, 0, 100, "
        "'VALIDATED');"
        "INSERT INTO payments (id, invoice_id, company_id, amount, currency, paid_at) VALUES "
        "('p2', 'i2', 'c1', '100', 'GBP', '2025-03-20'),"
        "('p1', 'i1', 'c1', '400', 'EUR', '2025-04-10T10:00:00');"
        "INSERT INTO received_invoices (id, company_id, anaf_download_id, issuer_cui, "
        "issuer_name, total_amount, currency, issue_date, xml_path, status, exchange_rate) VALUES "
        "('r1', 'c1', 'd1', 'US123', 'Supplier Inc', 500, 'USD', '2025-03-10', 'x', 'NEW', 4.5),"
        // Never booked: left out.
        "('r2', 'c1', 'd2', 'US124', 'Other Inc', 800, 'USD', '2025-03-11', 'y', 'REJECTED', 4.5);"
        "INSERT INTO bank_accounts (id, company_id, iban, currency, gl_account) VALUES "
        "('b-eur', 'c1', 'RO49AAAA1B31007593840000', 'EUR', '5124'),"
        "('b-usd', 'c1', 'RO49AAAA1B31007593840001', 'USD', '5124')");
    note("inv-i1", "2025-03-05", {line("4111", "4950", "0", "RO999"), line("707", "0", "4950")});
    note("rec-r1", "2025-03-10", {line("628", "2250", "0"), line("401", "0", "2250", "US123")});
    note("dep-eur", "2025-03-12",
         {fx("5124", "9920", "0", "EUR", "2000"), line("1012", "0", "9920")});
    note("out-eur", "2025-03-20",
         {line("6022", "2485", "0"), fx("5124", "0", "2485", "EUR", "500")});
    note("dep-usd", "2025-03-14",
         {fx("5124", "4550", "0", "USD", "1000"), line("1012", "0", "4550")});
    note("cash-eur", "2025-03-15",
         {fx("5314", "496", "0", "EUR", "100"), line("1012", "0", "496")});
  }

  db::GlLine line(const char* account, const char* debit, const char* credit,
                  std::optional<std::string> partner = std::nullopt) {
    db::GlLine l =
        db::make_gl_line(0, account, fx_revaluation_dec(debit), fx_revaluation_dec(credit));
    if (partner) {
      l.partner_cui = partner;
      std::tie(l.customer_id, l.supplier_id) = db::set_entry_partner(account, partner);
    }
    return l;
  }
  db::GlLine fx(const char* account, const char* debit, const char* credit, const char* currency,
                const char* foreign) {
    db::GlLine l = line(account, debit, credit);
    l.currency_code = currency;
    l.amount_fx_foreign = fx_revaluation_dec(foreign);
    return l;
  }
  void note(const std::string& source, const char* date, std::vector<db::GlLine> lines,
            const char* source_type = "TEST") {
    for (std::size_t i = 0; i < lines.size(); ++i)
      lines[i].record_id = static_cast<std::int64_t>(i + 1);
    auto conn = db.pool->acquire();
    db::Transaction tx(*conn);
    db::GlBuiltNote built{{util::uuid_v7(), "c1", "NC", source_type, source, date, source_type,
                           source, "test", std::nullopt, std::nullopt},
                          std::move(lines)};
    db::replace_gl_note(*conn, built);
    tx.commit();
  }

  util::Json revalue(const char* period) {
    return call("compute_fx_revaluation", {{"companyId", "c1"}, {"period", period}});
  }

  // The lei balance of a treasury account's lines in one currency.
  Decimal treasury(const char* account, const char* currency) {
    auto conn = db.pool->acquire();
    auto st = conn->prepare(
        "SELECT e.debit, e.credit FROM gl_entry e JOIN gl_journal j ON j.id = e.journal_pk "
        "WHERE j.company_id = 'c1' AND e.account_code = ?1 AND e.currency_code = ?2 ORDER BY e.id");
    st.bind(1, account).bind(2, currency);
    Decimal sum;
    while (st.step())
      sum += fx_revaluation_dec(st.text(0).c_str()) - fx_revaluation_dec(st.text(1).c_str());
    return sum;
  }

  BnrRatesFake rates;
};

TEST_F(FxRevaluation, EachBalanceEqualsItsForeignAmountAtTheMonthEndRate) {
  const auto march = revalue("2025-03");
  EXPECT_EQ("2025-03-31", march["monthEndDate"]);
  EXPECT_EQ(2, march["rowsPosted"]);
  EXPECT_EQ("27.00", march["totalFavorable"]);
  EXPECT_EQ("50.00", march["totalUnfavorable"]);
  EXPECT_EQ(3, march["treasuryRowsPosted"]);
  EXPECT_EQ(fx_revaluation_dec("4977.00"), balance("4111"));          // 1000 × 4.9770
  EXPECT_EQ(fx_revaluation_dec("-2300.00"), balance("401"));          //  500 × 4.6000
  EXPECT_EQ(fx_revaluation_dec("7465.50"), treasury("5124", "EUR"));  // 1500 × 4.9770
  EXPECT_EQ(fx_revaluation_dec("4600.00"), treasury("5124", "USD"));  // 1000 × 4.6000
  EXPECT_EQ(fx_revaluation_dec("497.70"), treasury("5314", "EUR"));   //  100 × 4.9770
  for (const auto& path : rates.paths()) EXPECT_EQ(std::string::npos, path.find("GBP"));

  // April: the customer pays 400.00 EUR at 4.98, booked against the receivable at the rate
  // March carried it at, as the payment posting reads it from the register.
  note("pay-p1", "2025-04-10",
       {fx("5124", "1992", "0", "EUR", "400"), line("4111", "0", "1990.80", "RO999"),
        line("765", "0", "1.20")});
  const auto april = revalue("2025-04");
  const std::string april_note = notes("FX_REVAL");
  EXPECT_EQ(fx_revaluation_dec("2982.00"), balance("4111"));          //  600 × 4.9700
  EXPECT_EQ(fx_revaluation_dec("-2200.00"), balance("401"));          //  500 × 4.4000
  EXPECT_EQ(fx_revaluation_dec("9443.00"), treasury("5124", "EUR"));  // 1900 × 4.9700
  EXPECT_EQ(fx_revaluation_dec("4400.00"), treasury("5124", "USD"));
  EXPECT_EQ(fx_revaluation_dec("497.00"), treasury("5314", "EUR"));
  const auto bank =
      call("list_fx_treasury_revaluations", {{"companyId", "c1"}, {"period", "2025-04"}});
  ASSERT_EQ(3u, bank.size());
  EXPECT_EQ("b-eur", bank[0]["accountRef"]);
  EXPECT_EQ("9457.50", bank[0]["priorLei"]);  // its own lei balance, the deposit included
  EXPECT_EQ("-14.50", bank[0]["diffLei"]);

  // Run again: the same note and the same figures.
  const auto again = revalue("2025-04");
  EXPECT_EQ(april_note, notes("FX_REVAL"));
  EXPECT_EQ(april["netDiff"], again["netDiff"]);
  EXPECT_EQ(fx_revaluation_dec("2982.00"), balance("4111"));
  const auto invoices = call("list_fx_revaluations", {{"companyId", "c1"}, {"period", "2025-04"}});
  ASSERT_EQ(2u, invoices.size());
  EXPECT_EQ("ISSUED", invoices[0]["invoiceKind"]);
  EXPECT_EQ("4.9770", invoices[0]["priorRate"]);
  EXPECT_EQ("600", invoices[0]["foreignOutstanding"]);
}

TEST_F(FxRevaluation, AMonthWithoutDifferencesOrRatesYetKeepsNoNote) {
  // An earlier note of February goes when a run finds nothing to revalue.
  note("FX_REVAL-2025-02", "2025-02-28", {line("665", "1", "0"), line("4111", "0", "1")},
       "FX_REVAL");
  const auto february = revalue("2025-02");
  EXPECT_EQ(0, february["rowsPosted"]);
  EXPECT_EQ(0, count("SELECT COUNT(*) FROM gl_journal WHERE source_id = 'FX_REVAL-2025-02'"));

  // June's last bank day is not published yet: refused, not revalued at May's rate.
  EXPECT_EQ(
      "Validation: Date invalide: Cursul BNR pentru EUR la 30.06.2025 nu a fost încă publicat — "
      "reevaluarea "
      "lunii se poate face după publicarea cursului zilei.",
      refusal("compute_fx_revaluation", {{"companyId", "c1"}, {"period", "2025-06"}}));
  EXPECT_EQ(0, count("SELECT COUNT(*) FROM fx_revaluation"));

  lock("2025-03");
  EXPECT_EQ(
      "Validation: Date invalide: Perioada martie 2025 este blocată (blocare manuală) — "
      "reevaluarea "
      "valutară ar "
      "modifica cifrele declarate. Deblocați perioada pentru a o reposta.",
      refusal("compute_fx_revaluation", {{"companyId", "c1"}, {"period", "2025-03"}}));
  EXPECT_EQ(
      "Validation: Date invalide: Perioadă invalidă «2025/03» — formatul așteptat este YYYY-MM.",
      refusal("compute_fx_revaluation", {{"companyId", "c1"}, {"period", "2025/03"}}));
}

// A month is carried at its own last bank day's rate: a month the bank published nothing
// for is refused by name, not revalued at the month before's rate; a currency missing from
// the month's publications is refused for itself; a month ending on a weekend takes the
// Friday's rate.
TEST_F(FxRevaluation, TheMonthEndRateIsOneOfTheMonthsOwnPublications) {
  rates.serve("/nbrfxrates.xml",
              BnrRatesFake::file(R"(<Cube date="2025-06-02"><Rate currency="EUR">5.0500</Rate>)"
                                 R"(<Rate currency="USD">4.2000</Rate></Cube>)"));
  rates.serve("/files/xml/years/nbrfx2025.xml",
              BnrRatesFake::file(R"(<Cube date="2025-02-28"><Rate currency="EUR">4.9700</Rate>)"
                                 R"(<Rate currency="USD">4.5500</Rate></Cube>)"
                                 R"(<Cube date="2025-04-30"><Rate currency="EUR">4.9750</Rate>)"
                                 R"(</Cube>)"
                                 R"(<Cube date="2025-05-30"><Rate currency="EUR">5.0100</Rate>)"
                                 R"(<Rate currency="USD">4.3100</Rate></Cube>)"
                                 R"(<Cube date="2025-06-02"><Rate currency="EUR">5.0500</Rate>)"
                                 R"(<Rate currency="USD">4.2000</Rate></Cube>)"));
  struct Case {
    const char *period, *currency, *month;
  };
  for (const auto& [period, currency, month] :
       {Case{"2025-03", "EUR", "martie 2025"}, Case{"2025-04", "USD", "aprilie 2025"}}) {
    EXPECT_EQ(std::string("Validation: Date invalide: Cursul BNR pentru ") + currency +
                  " nu a fost publicat în nicio zi bancară a lunii " + month +
                  " — reevaluarea de sfârșit de lună folosește cursul ultimei zile bancare a "
                  "lunii (OMFP 1802/2014, pct. 325), nu cursul unei luni anterioare.",
              refusal("compute_fx_revaluation", {{"companyId", "c1"}, {"period", period}}))
        << period;
  }
  EXPECT_EQ(0, count("SELECT COUNT(*) FROM fx_revaluation"));
  EXPECT_EQ(0, count("SELECT COUNT(*) FROM gl_journal WHERE source_type = 'FX_REVAL'"));

  // 31 May 2025 is a Saturday: Friday's rate, not Monday's.
  EXPECT_EQ("2025-05-30", revalue("2025-05")["monthEndDate"]);
  const auto rows = call("list_fx_revaluations", {{"companyId", "c1"}, {"period", "2025-05"}});
  ASSERT_EQ(2u, rows.size());
  EXPECT_EQ("5.0100", rows[0]["monthEndRate"]);
  EXPECT_EQ("4.3100", rows[1]["monthEndRate"]);
}

}  // namespace
}  // namespace tovanel::testing
