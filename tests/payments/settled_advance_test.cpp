// A final invoice of 8,000 + 1,680 VAT settles an advance of 5,000 + 1,050 (paid): the
// customer owes 3,630, and every answer that shows or matches the balance says so.

#include <string>

#include <gtest/gtest.h>

#include "bank/matching.hpp"
#include "support/payments_backend.hpp"

namespace tovanel {
namespace {

using util::Json;

class SettledAdvance : public testing::PaymentsBackend {
 protected:
  std::string advance_id, final_id;

  void SetUp() override {
    InvoiceRow advance;
    advance.total = "6050.00";
    advance.issue_date = "2026-03-02";
    advance_id = invoice(advance);
    db.exec("UPDATE invoices SET invoice_kind = 'advance' WHERE id = '" + advance_id + "'");
    stored_payment(advance_id, "6050.00", "2026-03-03");
    InvoiceRow final;
    final.total = "9680.00";
    final.issue_date = "2026-03-10";
    final_id = invoice(final);
    db.exec(
        "INSERT INTO advance_invoice_settlements (id, company_id, final_invoice_id, "
        "advance_invoice_id, advance_base, advance_vat, advance_vat_rate) VALUES ('s1', 'co-a', '" +
        final_id + "', '" + advance_id + "', '5000.00', '1050.00', '21.00')");
  }

  Json listed(const std::string& id) {
    const Json page = ok("list_invoices", {{"filter", {{"companyId", kA}}}});
    for (const auto& i : page["items"])
      if (i["id"] == id) return i;
    return Json();
  }
  std::string outstanding() {
    const Json aging = ok("aging_report",
                          {{"companyId", kA}, {"direction", "RECEIVABLE"}, {"asOf", "2026-03-31"}});
    return aging["totals"]["totalOutstanding"].get<std::string>();
  }
  // The bank's suggestions of the final invoice for a receipt of `amount`.
  std::vector<std::string> suggested(const std::string& amount) {
    std::vector<std::string> out;
    for (const auto& s :
         bank::match_bank_suggestions(*db.pool, kA, amount, "RON", std::nullopt, std::nullopt))
      if (s.invoice_id == final_id) out.push_back(s.outstanding);
    return out;
  }
};

TEST_F(SettledAdvance, EveryBalanceIsThePayableAmount) {
  struct Case {
    const char* paid;  // received on the final invoice so far; "" for nothing
    const char* status;
    const char* left;
  };
  const Case cases[] = {
      {"", "UNPAID", "3630.00"},
      {"1000.00", "PARTIAL", "2630.00"},
      {"2630.00", "PAID", "0.00"},  // with the 1,000 before: 3,630 in all
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.paid);
    if (*c.paid) stored_payment(final_id, c.paid, "2026-03-20");
    EXPECT_EQ(listed(final_id)["payableAmount"], "3630.00");
    EXPECT_EQ(listed(final_id)["totalAmount"], "9680.00");  // the stored total stays
    EXPECT_EQ(ok("get_invoice", {{"id", final_id}, {"companyId", kA}})["invoice"]["payableAmount"],
              "3630.00");
    const Json summary = ok("get_payment_summary", {{"invoiceId", final_id}, {"companyId", kA}});
    EXPECT_EQ(summary["totalAmount"], "3630.00");
    EXPECT_EQ(summary["paymentStatus"], c.status);
    EXPECT_EQ(outstanding(), c.left);
    if (std::string(c.left) != "0.00") {
      EXPECT_EQ(suggested(c.left), std::vector<std::string>{c.left});
    }
    // What the advance would leave unpaid if it were due again is never proposed.
    EXPECT_TRUE(suggested("9680.00").empty());
  }
  // An invoice without a settlement owes its total.
  EXPECT_EQ(listed(advance_id)["payableAmount"], "6050.00");
}

}  // namespace
}  // namespace tovanel
