// Advances settled by final invoices, issued and received, in lei and in a foreign
// currency: what the books, the period VAT totals, the partner's balance and the journal's
// documents show once the final invoice deducts its advance.

#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "db/declarations/d300_data.hpp"
#include "db/declarations/reconcile.hpp"
#include "db/declarations/vat/period_totals.hpp"
#include "db/gl/generator.hpp"
#include "db/gl/reports.hpp"
#include "db/payments/aging.hpp"
#include "db/payments/summaries.hpp"
#include "support/ledger_db.hpp"
#include "util/decimal.hpp"

namespace tovanel {
namespace {

using util::Decimal;

constexpr const char* kAdvanceSettlementFrom = "2025-09-01";
constexpr const char* kAdvanceSettlementTo = "2025-09-30";

// Closing balance (debit minus credit) of every account with one.
std::map<std::string, std::string> balances(testing::LedgerDb& db,
                                            const char* from = kAdvanceSettlementFrom,
                                            const char* to = kAdvanceSettlementTo) {
  const auto tb = db::load_account_balances(*db.pool, "c1", from, to);
  EXPECT_TRUE(tb.balanced);
  std::map<std::string, std::string> out;
  for (const auto& row : tb.rows)
    out[row.account_code] =
        (*Decimal::parse(row.closing_debit) - *Decimal::parse(row.closing_credit))
            .to_string_fixed(2, util::RoundingMode::HalfAwayFromZero);
  return out;
}

std::string balance(const std::map<std::string, std::string>& b, const std::string& account) {
  const auto it = b.find(account);
  return it == b.end() ? "0.00" : it->second;
}

// An advance of 1,000 + 210 and a final invoice of 3,000 + 630 settling it, both in the
// currency given; in EUR the advance is at 5.0000 and the final invoice at 5.1000.
void issued_pair(testing::LedgerDb& db, const std::string& currency) {
  const bool eur = currency == "EUR";
  db.invoice("a1", "F6", "2025-09-03", "VALIDATED", currency, eur ? "5.0" : "NULL");
  db.exec("UPDATE invoices SET invoice_kind = 'advance', total_amount = '1210.00' WHERE id = 'a1'");
  db.line("a1", "S", "21", "1000.00", "210.00");
  db.payment("pa", "a1", "1210.00", "2025-09-04", "transfer", eur ? "5.0" : "NULL");
  db.invoice("a2", "F7", "2025-09-20", "VALIDATED", currency, eur ? "5.1" : "NULL");
  db.exec(
      "UPDATE invoices SET subtotal_amount = '3000.00', vat_amount = '630.00', "
      "total_amount = '3630.00' WHERE id = 'a2'");
  db.line("a2", "S", "21", "3000.00", "630.00");
  db.exec(
      "INSERT INTO advance_invoice_settlements (id, company_id, final_invoice_id, "
      "advance_invoice_id, advance_base, advance_vat, advance_vat_rate) VALUES "
      "('s1', 'c1', 'a2', 'a1', '1000.00', '210.00', '21.00')");
}

TEST(IssuedAdvanceSettlement, FinalInvoiceOwesWhatTheAdvanceLeavesInLeiAndInEuro) {
  struct Case {
    const char* currency;
    const char* first;  // the two payments of the final invoice
    const char* second;
    const char* vat;      // collected: the advance's VAT once, at its own rate
    const char* fx_gain;  // 765 of the payment that settles the balance
  };
  const Case cases[] = {
      {"RON", "1000.00", "1420.00", "630.00", "0.00"},
      // 2,420 EUR left after the advance; lei: 18,513 − 6,050 on 4111, paid at 5.1 and 5.2.
      {"EUR", "1000.00", "1420.00", "3213.00", "-21.00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.currency);
    testing::LedgerDb db;
    issued_pair(db, c.currency);
    const bool eur = std::string(c.currency) == "EUR";
    // Before any payment the customer owes what the document asks: 3,630 − 1,210.
    const auto open = db::get_payment_summary(*db.pool, "a2", "c1");
    EXPECT_EQ(open.total_amount, "2420.00");
    const auto aging =
        db::compute_aging_buckets(*db.pool, "c1", "2025-09-25", db::AgingDirection::Receivable);
    ASSERT_EQ(aging.rows.size(), 1u);
    // In lei at the final invoice's rate: 2,420 EUR at 5.1.
    EXPECT_EQ(aging.rows[0].total_outstanding, eur ? "12342.00" : "2420.00");

    db.payment("p1", "a2", c.first, "2025-09-22", "transfer", eur ? "5.1" : "NULL");
    db.payment("p2", "a2", c.second, "2025-09-28", "transfer", eur ? "5.2" : "NULL");
    db::generate_gl_journal(*db.pool, "c1", kAdvanceSettlementFrom, kAdvanceSettlementTo);
    const auto b = balances(db);
    EXPECT_EQ(balance(b, "4111"), "0.00");
    EXPECT_EQ(balance(b, "419"), "0.00");
    EXPECT_EQ(balance(b, "4427"), "-" + std::string(c.vat));
    EXPECT_EQ(balance(b, "765"), c.fx_gain);
    const auto vat =
        db::sum_issued_received_vat(*db.pool, "c1", kAdvanceSettlementFrom, kAdvanceSettlementTo);
    EXPECT_EQ(vat.vat_collected.to_string(), c.vat);
    EXPECT_TRUE(db::reconcile_gl(*db.pool, "c1", kAdvanceSettlementFrom, kAdvanceSettlementTo)
                    .discrepancies.empty());

    const auto paid = db::get_payment_summary(*db.pool, "a2", "c1");
    EXPECT_EQ(paid.payment_status, "PAID");
    std::string listed;
    db::for_each_payment_summary(
        *db.pool, "c1", [](const db::PaymentView&) {},
        [&](const db::PaymentSummaryHead& s) {
          if (s.invoice_id == "a2")
            listed = std::string(s.total_amount) + " " + std::string(s.payment_status);
        });
    EXPECT_EQ(listed, "2420.00 PAID");
    EXPECT_TRUE(
        db::compute_aging_buckets(*db.pool, "c1", "2025-09-30", db::AgingDirection::Receivable)
            .rows.empty());
  }
}

// Under cash VAT the final invoice holds its whole VAT on 4428 and the settlement takes the
// advance's part off it there: once the final invoice is paid nothing is left deferred, and
// 4427 carries what the returns declare, month by month and for the quarter.
TEST(IssuedAdvanceSettlement, UnderCashVatTheFinalInvoiceLeavesNothingDeferredOncePaid) {
  testing::LedgerDb db;
  db.exec("UPDATE companies SET cash_vat = 1 WHERE id = 'c1'");
  db.invoice("av", "F10", "2026-11-05", "VALIDATED");
  db.exec("UPDATE invoices SET invoice_kind = 'advance', total_amount = '6050.00' WHERE id = 'av'");
  db.line("av", "S", "21", "5000.00", "1050.00");
  db.payment("pav", "av", "6050.00", "2026-11-06");
  db.invoice("fi", "F11", "2026-12-04", "VALIDATED");
  db.exec(
      "UPDATE invoices SET subtotal_amount = '9000.00', vat_amount = '1890.00', "
      "total_amount = '10890.00' WHERE id = 'fi'");
  db.line("fi", "S", "21", "9000.00", "1890.00");
  db.exec(
      "INSERT INTO advance_invoice_settlements (id, company_id, final_invoice_id, "
      "advance_invoice_id, advance_base, advance_vat, advance_vat_rate) VALUES "
      "('st', 'c1', 'fi', 'av', '5000.00', '1050.00', '21.00')");
  db.payment("pf1", "fi", "2420.00", "2026-12-10");

  struct Period {
    const char *from, *to, *vat;  // 4427 moved in the period, and the return's collected VAT
  };
  const Period nov{"2026-11-01", "2026-11-30", "1050.00"};
  const Period dec{"2026-12-01", "2026-12-31", "840.00"};
  const Period quarter{"2026-10-01", "2026-12-31", "1890.00"};
  for (const Period& p : {nov, dec}) db::generate_gl_journal(*db.pool, "c1", p.from, p.to);
  // Half the balance paid: half of what the advance left is still deferred.
  EXPECT_EQ(balance(balances(db, quarter.from, quarter.to), "4428"), "-420.00");

  db.payment("pf2", "fi", "2420.00", "2026-12-18");
  db::generate_gl_journal(*db.pool, "c1", dec.from, dec.to);
  const auto q = balances(db, quarter.from, quarter.to);
  EXPECT_EQ(balance(q, "4428"), "0.00");
  EXPECT_EQ(balance(q, "4111"), "0.00");
  EXPECT_EQ(balance(q, "419"), "0.00");
  for (const Period& p : {nov, dec, quarter}) {
    SCOPED_TRACE(p.from);
    const auto r = db::reconcile_gl(*db.pool, "c1", p.from, p.to);
    EXPECT_TRUE(r.discrepancies.empty()) << r.discrepancies.front();
    EXPECT_EQ(r.vat_collected_gl, r.vat_collected_d300);
    const auto d300 = db::compute_d300_return(*db.pool, "c1", p.from, p.to);
    EXPECT_EQ(d300.total_vat, p.vat);
    EXPECT_EQ(db::sum_issued_received_vat(*db.pool, "c1", p.from, p.to).vat_collected.to_string(),
              p.vat);
  }
  EXPECT_EQ(balance(q, "4427"), "-1890.00");
}

// The final invoice's payments share out what the advance left at each rate: with another
// rate beside the advance's, or the advance at a rate the final invoice lacks, the paid
// invoice still leaves nothing deferred.
TEST(IssuedAdvanceSettlement, UnderCashVatPaymentsShareOutWhatTheAdvanceLeftPerRate) {
  struct Line {
    const char *rate, *base, *vat;
  };
  struct Case {
    const char* name;
    Line advance;
    std::vector<Line> final_lines;
    const char *final_total, *first, *second;
    const char* vat;  // collected over the quarter, 4427 and the return alike
  };
  const Case cases[] = {
      {"another rate beside the advance's",
       {"21", "500.00", "105.00"},
       {{"21", "1000.00", "210.00"}, {"11", "1000.00", "110.00"}},
       "2320.00",
       "1000.00",
       "715.00",
       "320.00"},
      {"the advance at a rate the final invoice lacks",
       {"19", "1000.00", "190.00"},
       {{"21", "9000.00", "1890.00"}},
       "10890.00",
       "5000.00",
       "4700.00",
       "1890.00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::LedgerDb db;
    db.exec("UPDATE companies SET cash_vat = 1 WHERE id = 'c1'");
    db.invoice("av", "F10", "2026-11-05", "VALIDATED");
    db.exec("UPDATE invoices SET invoice_kind = 'advance' WHERE id = 'av'");
    db.line("av", "S", c.advance.rate, c.advance.base, c.advance.vat);
    const Decimal advance_total = *Decimal::parse(c.advance.base) + *Decimal::parse(c.advance.vat);
    db.exec("UPDATE invoices SET total_amount = '" + advance_total.to_string() +
            "' WHERE id = 'av'");
    db.payment("pav", "av", advance_total.to_string(), "2026-11-06");
    db.invoice("fi", "F11", "2026-12-04", "VALIDATED");
    db.exec(std::string("UPDATE invoices SET total_amount = '") + c.final_total +
            "' WHERE id = 'fi'");
    for (const auto& l : c.final_lines) db.line("fi", "S", l.rate, l.base, l.vat);
    db.exec(
        std::string("INSERT INTO advance_invoice_settlements (id, company_id, final_invoice_id, "
                    "advance_invoice_id, advance_base, advance_vat, advance_vat_rate) VALUES "
                    "('st', 'c1', 'fi', 'av', '") +
        c.advance.base + "', '" + c.advance.vat + "', '" + c.advance.rate + "')");
    db.payment("pf1", "fi", c.first, "2026-12-10");
    db.payment("pf2", "fi", c.second, "2026-12-18");
    db::generate_gl_journal(*db.pool, "c1", "2026-11-01", "2026-12-31");
    const auto q = balances(db, "2026-10-01", "2026-12-31");
    EXPECT_EQ(balance(q, "4428"), "0.00");
    EXPECT_EQ(balance(q, "4111"), "0.00");
    EXPECT_EQ(balance(q, "4427"), "-" + std::string(c.vat));
    EXPECT_EQ(db::compute_d300_return(*db.pool, "c1", "2026-10-01", "2026-12-31").total_vat, c.vat);
    for (const auto& [from, to] :
         {std::pair{"2026-12-01", "2026-12-31"}, std::pair{"2026-10-01", "2026-12-31"}}) {
      const auto r = db::reconcile_gl(*db.pool, "c1", from, to);
      EXPECT_TRUE(r.discrepancies.empty()) << from << ": " << r.discrepancies.front();
    }
  }
}

// A supplier's final invoice settling our advance: the VAT deducted on the advance is taken
// back in the period totals as in the ledger, at the advance's own rate.
TEST(ReceivedAdvanceSettlement, TakesBackTheAdvanceVatInThePeriodTotals) {
  struct Case {
    const char* currency;
    const char* advance_rate;
    const char* final_rate;
    const char* deductible;  // 4426 after the storno
  };
  const Case cases[] = {
      {"RON", "NULL", "NULL", "630.00"}, {"EUR", "5.0", "5.1", "3213.00"},  // 1,050 + 3,213 − 1,050
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.currency);
    testing::LedgerDb db;
    db.received("ra", "AV", "1", "2025-09-02", "RO9000001", c.currency, c.advance_rate, "'1000'",
                1);
    db.received_line("ra", "S", "21", "1000.00", "210.00");
    db.received("rf", "FF", "2", "2025-09-18", "RO9000001", c.currency, c.final_rate, "'3000'");
    db.received_line("rf", "S", "21", "3000.00", "630.00");
    db.exec(
        "INSERT INTO advance_received_settlements (id, company_id, final_received_id, "
        "advance_received_id, advance_base, advance_vat, advance_vat_rate) VALUES "
        "('rs1', 'c1', 'rf', 'ra', '1000.00', '210.00', '21.00')");
    db::generate_gl_journal(*db.pool, "c1", kAdvanceSettlementFrom, kAdvanceSettlementTo);
    const auto b = balances(db);
    EXPECT_EQ(balance(b, "4426"), c.deductible);
    EXPECT_EQ(balance(b, "4091"), "0.00");
    const auto vat =
        db::sum_issued_received_vat(*db.pool, "c1", kAdvanceSettlementFrom, kAdvanceSettlementTo);
    EXPECT_EQ(vat.vat_deductible.to_string(), c.deductible);
    EXPECT_TRUE(db::reconcile_gl(*db.pool, "c1", kAdvanceSettlementFrom, kAdvanceSettlementTo)
                    .discrepancies.empty());
  }
}

// The same under cash VAT on the purchase side: the settlement takes the advance's VAT off
// 4428, where the final invoice holds its own until paid; once paid nothing is deferred and
// 4426 carries what the returns deduct.
TEST(ReceivedAdvanceSettlement, UnderCashVatThePaidFinalInvoiceLeavesNothingDeferred) {
  testing::LedgerDb db;
  db.exec("UPDATE companies SET cash_vat = 1 WHERE id = 'c1'");
  db.received("ra", "AV", "1", "2026-11-05", "RO9000001", "RON", "NULL", "'5000'", 1);
  db.received_line("ra", "S", "21", "5000.00", "1050.00");
  db.received("rf", "FF", "2", "2026-12-04", "RO9000001", "RON", "NULL", "'9000'");
  db.received_line("rf", "S", "21", "9000.00", "1890.00");
  db.exec(
      "INSERT INTO advance_received_settlements (id, company_id, final_received_id, "
      "advance_received_id, advance_base, advance_vat, advance_vat_rate) VALUES "
      "('rs1', 'c1', 'rf', 'ra', '5000.00', '1050.00', '21.00');"
      "INSERT INTO received_invoice_payments (id, received_invoice_id, company_id, amount, "
      "paid_at, method) VALUES ('rpa', 'ra', 'c1', '6050.00', '2026-11-06', 'transfer'), "
      "('rp1', 'rf', 'c1', '2420.00', '2026-12-10', 'transfer'), "
      "('rp2', 'rf', 'c1', '2420.00', '2026-12-18', 'transfer')");
  db::generate_gl_journal(*db.pool, "c1", "2026-11-01", "2026-12-31");
  const auto q = balances(db, "2026-10-01", "2026-12-31");
  EXPECT_EQ(balance(q, "4428"), "0.00");
  EXPECT_EQ(balance(q, "4091"), "0.00");
  EXPECT_EQ(balance(q, "4426"), "1890.00");
  for (const auto& [from, to, vat] : {std::tuple{"2026-11-01", "2026-11-30", "1050.00"},
                                      std::tuple{"2026-12-01", "2026-12-31", "840.00"},
                                      std::tuple{"2026-10-01", "2026-12-31", "1890.00"}}) {
    SCOPED_TRACE(from);
    EXPECT_EQ(db::compute_d300_return(*db.pool, "c1", from, to).total_deductible_vat, vat);
    EXPECT_EQ(db::sum_issued_received_vat(*db.pool, "c1", from, to).vat_deductible.to_string(),
              vat);
    const auto r = db::reconcile_gl(*db.pool, "c1", from, to);
    EXPECT_TRUE(r.discrepancies.empty()) << r.discrepancies.front();
  }
}

// Payments and settlements are keyed by their rows; the journal shows the documents.
TEST(JournalDocuments, PaymentsAndSettlementsShowTheirInvoiceNumbers) {
  testing::LedgerDb db;
  issued_pair(db, "RON");
  db.received("rb", "TOSL", "108", "2025-09-10");
  db.received_line("rb", "S", "21", "100.00", "21.00");
  db.exec(
      "INSERT INTO received_invoice_payments (id, received_invoice_id, company_id, amount, "
      "paid_at, method) VALUES ('rp1', 'rb', 'c1', '121.00', '2025-09-12', 'transfer')");
  db::generate_gl_journal(*db.pool, "c1", kAdvanceSettlementFrom, kAdvanceSettlementTo);
  std::map<std::string, std::string> seen;  // explanation → document
  for (const auto& row :
       db::journal_register(*db.pool, "c1", kAdvanceSettlementFrom, kAdvanceSettlementTo).rows)
    seen[row.explanation] = row.document;
  EXPECT_EQ(seen["Încasare factură F6"], "BANCA F6");
  EXPECT_EQ(seen["Storno avans regularizare F7"], "VANZARI F7");
  EXPECT_EQ(seen["Plată furnizor factură TOSL108"], "BANCA TOSL108");
  EXPECT_EQ(seen["Factură primită TOSL108"], "CUMPARARI TOSL108");
  for (const auto& card : db::account_ledger(*db.pool, "c1", kAdvanceSettlementFrom,
                                             kAdvanceSettlementTo, std::nullopt))
    for (const auto& e : card.entries) {
      SCOPED_TRACE(card.account_code + " " + e.explanation);
      EXPECT_EQ(e.document.find("pa"), std::string::npos);
      EXPECT_EQ(e.document.find("s1"), std::string::npos);
      EXPECT_EQ(e.document.find("rp1"), std::string::npos);
    }
}

// An individual customer without a fiscal code has a card of its own, asked for by its id;
// it holds only that customer's lines.
TEST(PartnerCard, IndividualWithoutFiscalCode) {
  testing::LedgerDb db;
  db.invoice("b1", "F1", "2025-09-05", "VALIDATED", "RON", "NULL", "k2");
  db.line("b1", "S", "21", "100.00", "21.00");
  db.payment("pb", "b1", "50.00", "2025-09-06", "cash");
  db.invoice("c1i", "F2", "2025-09-07", "VALIDATED");
  db.line("c1i", "S", "21", "900.00", "189.00");
  db::generate_gl_journal(*db.pool, "c1", kAdvanceSettlementFrom, kAdvanceSettlementTo);
  const auto cards = db::account_ledger(*db.pool, "c1", kAdvanceSettlementFrom,
                                        kAdvanceSettlementTo, std::string("k2"));
  std::map<std::string, std::string> closing;
  for (const auto& card : cards)
    if (!card.entries.empty())
      closing[card.account_code] = card.closing_debit + "/" + card.closing_credit;
  EXPECT_EQ(closing, (std::map<std::string, std::string>{{"4111", "71.00/0.00"}}));
  // A contact with a fiscal code is still asked for by it, not by its id.
  EXPECT_TRUE(db::account_ledger(*db.pool, "c1", kAdvanceSettlementFrom, kAdvanceSettlementTo,
                                 std::string("k1"))
                  .empty());
}

}  // namespace
}  // namespace tovanel
