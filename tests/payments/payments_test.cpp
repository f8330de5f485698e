#include "db/payments/payments.hpp"

#include <gtest/gtest.h>

#include "support/payments_backend.hpp"

namespace tovanel {
namespace {

using util::Json;

constexpr const char* kBadAmount = "Sumă invalidă — folosiți formatul 1234.56";
constexpr const char* kNotPositive = "Suma plății trebuie să fie pozitivă.";
constexpr const char* kLocked =
    "Perioada ianuarie 2026 este blocată (declarație depusă) — plata nu poate fi înregistrată. "
    "Înregistrați plata într-o perioadă deschisă sau deblocați perioada și depuneți o declarație "
    "rectificativă.";
constexpr const char* kNotOwn = "Factura nu aparține companiei specificate.";
constexpr const char* kNotOwnReceived = "Factura primită nu aparține companiei specificate.";
constexpr const char* kDraft =
    "Factura este o ciornă — plata nu poate fi înregistrată. Emiteți factura mai întâi.";

std::string bad_date(const std::string& text) {
  return "Data plății " + text + " este invalidă (aștept formatul YYYY-MM-DD).";
}

class Payments : public testing::PaymentsBackend {
 protected:
  Json add(const std::string& invoice_id, Json extra = Json::object()) {
    Json a = {{"invoiceId", invoice_id},
              {"companyId", kA},
              {"amount", "100.00"},
              {"paidAt", "2026-01-20"}};
    a.update(extra);
    return Json{{"args", a}};
  }
  Json add_received(const std::string& id, Json extra = Json::object()) {
    Json a = {{"receivedInvoiceId", id},
              {"companyId", kA},
              {"amount", "100.00"},
              {"paidAt", "2026-01-20"}};
    a.update(extra);
    return Json{{"args", a}};
  }
  std::int64_t payments() { return count("SELECT COUNT(*) FROM payments"); }
};

// Each rule is checked in turn, so the first broken one names the failure: the amount,
// then the date, then the locked month, then the invoice, then its status.
TEST_F(Payments, ChecksRunInOrderAndWriteNothing) {
  const std::string open = invoice();
  const std::string foreign = invoice(InvoiceRow{.contact = "ct-b", .company = kB});
  const std::string draft = invoice(InvoiceRow{.status = "DRAFT"});
  lock(kA, "2026-01");
  struct Case {
    std::string invoice;
    const char* amount;
    const char* paid_at;
    std::string message;
  };
  const Case cases[] = {
      {foreign, "12,50", "2026-1-05", kBadAmount},
      {open, "1e2", "2026-01-05", kBadAmount},
      {open, "", "2026-01-05", kBadAmount},
      {open, "1.000,50", "2026-01-05", kBadAmount},
      {open, "100000000000000000000000000000", "2026-01-05",
       "Valori prea mari pe linia 1 ('Sumă') — suma depășește domeniul de calcul."},
      {open, "0", "2026-1-05", kNotPositive},
      {open, "-5.00", "2026-01-05", kNotPositive},
      {foreign, "10", "2026-1-05", bad_date("2026-1-05")},
      {open, "10", "2025-03", bad_date("2025-03")},
      {open, "10", "2025-13-40", bad_date("2025-13-40")},
      {open, "10", "2025-02-29", bad_date("2025-02-29")},
      {open, "10", "2025-03-05T25:00", bad_date("2025-03-05T25:00")},
      {open, "10", "2025-03-05x", bad_date("2025-03-05x")},
      {foreign, "10", "2026-01-05", kLocked},
      {draft, "10", "2026-01-05", kLocked},
      {foreign, "10", "2026-02-05", kNotOwn},
      {"no-such-invoice", "10", "2026-02-05", kNotOwn},
      {draft, "10", "2026-02-05", kDraft},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fails("add_payment", add(c.invoice, {{"amount", c.amount}, {"paidAt", c.paid_at}})),
              validation(c.message))
        << c.amount << " " << c.paid_at;
  }
  EXPECT_EQ(payments(), 0);

  // The received side shares the checks and has its own ownership message.
  const std::string bill = received("500.00");
  EXPECT_EQ(fails("add_received_payment", add_received(bill, {{"amount", "abc"}})),
            validation(kBadAmount));
  EXPECT_EQ(fails("add_received_payment", add_received(bill, {{"paidAt", "2026-01-31"}})),
            validation(kLocked));
  EXPECT_EQ(fails("add_received_payment",
                  add_received(bill, {{"paidAt", "2026-02-01"}, {"companyId", kB}})),
            validation(kNotOwnReceived));
  EXPECT_EQ(count("SELECT COUNT(*) FROM received_invoice_payments"), 0);
}

TEST_F(Payments, RefusesMalformedArguments) {
  const std::string id = invoice();
  for (const Json& args : {add(id, {{"amount", 100}}), add(id, {{"paidAt", nullptr}}),
                           add(id, {{"exchangeRate", "4.97"}})}) {
    EXPECT_FALSE(call("add_payment", args).ok) << args.dump();
  }
  EXPECT_EQ(payments(), 0);
}

TEST_F(Payments, StoresTheAmountTrimmedAndTheDateWithoutItsTime) {
  InvoiceRow eur;
  eur.currency = "EUR";
  const std::string eur_id = invoice(eur);
  InvoiceRow blank;
  blank.currency = " ";
  const std::string blank_id = invoice(blank);

  struct Case {
    std::string invoice;
    Json extra;
    const char* amount;
    const char* paid_at;
    const char* currency;
    const char* method;
  };
  const Case cases[] = {
      {eur_id, {{"amount", " 150.005 "}}, "150.005", "2026-01-20", "EUR", "transfer"},
      {eur_id, {{"amount", "12"}, {"currency", "eur"}}, "12", "2026-01-20", "eur", "transfer"},
      {blank_id,
       {{"amount", "0.5"}, {"paidAt", "2026-01-31T23:10:00Z"}},
       "0.5",
       "2026-01-31",
       "RON",
       "transfer"},
      {blank_id,
       {{"paidAt", "2026-02-01 08:30"}, {"method", ""}},
       "100.00",
       "2026-02-01",
       "RON",
       ""},
      {blank_id, {{"currency", ""}, {"method", "cash"}}, "100.00", "2026-01-20", "", "cash"},
  };
  for (const auto& c : cases) {
    const Json p = ok("add_payment", add(c.invoice, c.extra));
    EXPECT_EQ(p["amount"], c.amount) << c.extra.dump();
    EXPECT_EQ(p["paidAt"], c.paid_at) << c.extra.dump();
    EXPECT_EQ(p["currency"], c.currency) << c.extra.dump();
    EXPECT_EQ(p["method"], c.method) << c.extra.dump();
    const std::string stored = text("SELECT amount || '|' || paid_at FROM payments WHERE id = '" +
                                    p["id"].get<std::string>() + "'");
    EXPECT_EQ(stored, std::string(c.amount) + "|" + c.paid_at);
  }
}

TEST_F(Payments, AnswersTheStoredRowWithoutTheRate) {
  const std::string id = invoice("100.00");
  const Json p = ok("add_payment",
                    add(id, {{"exchangeRate", 4.975}, {"reference", "OP 2247"}, {"notes", ""}}));
  EXPECT_EQ(p["id"].get<std::string>().size(), 36u);
  EXPECT_EQ(p["invoiceId"], id);
  EXPECT_EQ(p["reference"], "OP 2247");
  EXPECT_EQ(p["notes"], "");
  EXPECT_GT(p["createdAt"].get<std::int64_t>(), 0);
  EXPECT_FALSE(p.contains("exchangeRate"));
  EXPECT_EQ(text("SELECT exchange_rate FROM payments"), "4.975");

  // Nothing limits a payment to what is left: an overpayment is kept.
  ok("add_payment", add(id, {{"amount", "250.00"}}));
  EXPECT_EQ(payments(), 2);
  const Json list = ok("list_payments", {{"invoiceId", id}, {"companyId", kA}});
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1], p);  // same date: the later record first
}

TEST_F(Payments, ListsLatestFirstAndOnlyForTheCompany) {
  const std::string id = invoice();
  ok("add_payment", add(id, {{"paidAt", "2026-02-03"}, {"amount", "1"}}));
  ok("add_payment", add(id, {{"paidAt", "2026-03-01"}, {"amount", "2"}}));
  ok("add_payment", add(id, {{"paidAt", "2026-02-15"}, {"amount", "3"}}));
  const Json list = ok("list_payments", {{"invoiceId", id}, {"companyId", kA}});
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0]["amount"], "2");
  EXPECT_EQ(list[1]["amount"], "3");
  EXPECT_EQ(list[2]["amount"], "1");
  EXPECT_EQ(ok("list_payments", {{"invoiceId", id}, {"companyId", kB}}), Json::array());
  EXPECT_EQ(ok("list_payments", {{"invoiceId", "nope"}, {"companyId", kA}}), Json::array());

  const std::string bill = received("10.00");
  ok("add_received_payment", add_received(bill, {{"paidAt", "2026-02-01"}, {"amount", "4"}}));
  ok("add_received_payment", add_received(bill, {{"paidAt", "2026-02-09"}, {"amount", "5"}}));
  const Json paid = ok("list_received_payments", {{"receivedInvoiceId", bill}, {"companyId", kA}});
  ASSERT_EQ(paid.size(), 2u);
  EXPECT_EQ(paid[0]["amount"], "5");
  EXPECT_EQ(paid[0]["receivedInvoiceId"], bill);
  EXPECT_FALSE(paid[0].contains("invoiceId"));
}

// A deleted payment takes its own ledger note (and the note's lines) with it, and no other.
TEST_F(Payments, DeleteRemovesThePaymentAndItsLedgerNote) {
  const std::string id = invoice();
  const std::string first = ok("add_payment", add(id))["id"];
  const std::string second = ok("add_payment", add(id))["id"];
  ledger_note("PAYMENT", first);
  ledger_note("PAYMENT", second);
  ledger_note("RECEIVED_PAYMENT", first);  // same id, other source type: stays

  EXPECT_EQ(fails("delete_payment", {{"paymentId", first}, {"companyId", kB}}), not_found());
  ASSERT_TRUE(call("delete_payment", {{"paymentId", first}, {"companyId", kA}}).ok);
  EXPECT_EQ(count("SELECT COUNT(*) FROM payments WHERE id = '" + first + "'"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM gl_journal WHERE source_type = 'PAYMENT'"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM gl_journal WHERE source_type = 'RECEIVED_PAYMENT'"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM gl_entry"), 2);
  EXPECT_EQ(fails("delete_payment", {{"paymentId", first}, {"companyId", kA}}), not_found());

  // A payment without a note (the journal not generated yet) deletes as well.
  ASSERT_TRUE(call("delete_payment", {{"paymentId", second}, {"companyId", kA}}).ok);
  const std::string third = ok("add_payment", add(id))["id"];
  ASSERT_TRUE(call("delete_payment", {{"paymentId", third}, {"companyId", kA}}).ok);
  EXPECT_EQ(payments(), 0);
}

TEST_F(Payments, DeleteOfAReceivedPaymentRemovesItsOwnNote) {
  const std::string bill = received("300.00");
  const std::string id = ok("add_received_payment", add_received(bill))["id"];
  ledger_note("RECEIVED_PAYMENT", id);
  ledger_note("PAYMENT", id);
  EXPECT_EQ(fails("delete_received_payment", {{"id", id}, {"companyId", kB}}), not_found());
  ASSERT_TRUE(call("delete_received_payment", {{"id", id}, {"companyId", kA}}).ok);
  EXPECT_EQ(count("SELECT COUNT(*) FROM received_invoice_payments"), 0);
  EXPECT_EQ(text("SELECT group_concat(source_type) FROM gl_journal"), "PAYMENT");
  EXPECT_EQ(fails("delete_received_payment", {{"id", id}, {"companyId", kA}}), not_found());
}

// The lock of the payment's own month decides, also when it was locked after recording.
TEST_F(Payments, DeleteInALockedMonthChangesNothing) {
  const std::string id = invoice();
  const std::string pay = ok("add_payment", add(id, {{"paidAt", "2026-01-20"}}))["id"];
  const std::string bill = received("300.00");
  const std::string rpay = ok("add_received_payment", add_received(bill))["id"];
  ledger_note("PAYMENT", pay);
  lock(kA, "2026-01");
  const std::string message =
      "Perioada ianuarie 2026 este blocată (declarație depusă) — plata nu poate fi ștearsă. "
      "Deblocați "
      "perioada pentru a continua.";
  EXPECT_EQ(fails("delete_payment", {{"paymentId", pay}, {"companyId", kA}}), validation(message));
  EXPECT_EQ(fails("delete_received_payment", {{"id", rpay}, {"companyId", kA}}),
            validation(message));
  EXPECT_EQ(payments(), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM received_invoice_payments"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM gl_journal"), 1);

  // An open month's payment whose note lies in the locked month keeps both.
  const std::string later = ok("add_payment", add(id, {{"paidAt", "2026-02-05"}}))["id"];
  ledger_note("PAYMENT", later);  // dated 2026-01-20
  EXPECT_EQ(
      fails("delete_payment", {{"paymentId", later}, {"companyId", kA}}),
      validation("Perioada ianuarie 2026 este blocată (declarație depusă) — nota contabilă nu "
                 "poate fi ștearsă. Deblocați perioada pentru a înregistra o corecție."));
  EXPECT_EQ(payments(), 2);
  EXPECT_EQ(count("SELECT COUNT(*) FROM gl_journal"), 2);
}

// Rows left by older writers hold a month or less; they stay deletable when they begin
// with a month, and are refused with their own text otherwise.
TEST_F(Payments, DeleteReadsTheMonthOfOlderRows) {
  const std::string id = invoice();
  stored_payment(id, "10", "2025-03");
  stored_payment(id, "10", "03/2025");
  EXPECT_TRUE(call("delete_payment", {{"paymentId", "pay-2"}, {"companyId", kA}}).ok);
  EXPECT_EQ(fails("delete_payment", {{"paymentId", "pay-3"}, {"companyId", kA}}),
            validation(bad_date("03/2025")));
}

TEST(PaymentCalendarDate, KeepsTheDateOfARealDateWithAnOptionalTime) {
  struct Case {
    const char* text;
    const char* date;  // nullptr: refused
  };
  const Case cases[] = {
      {"2026-03-05", "2026-03-05"},
      {"2024-02-29", "2024-02-29"},
      {"2026-03-05T10:20", "2026-03-05"},
      {"2026-03-05T10:20:30.123+02:00", "2026-03-05"},
      {"2026-03-05 23:59:59Z", "2026-03-05"},
      {"2026-03-05T10:20:30+0200", "2026-03-05"},
      {"2025-02-29", nullptr},
      {"2026-03", nullptr},
      {"2026-3-05", nullptr},
      {" 2026-03-05", nullptr},
      {"2026-03-05 ", nullptr},
      {"2026-03-05T", nullptr},
      {"2026-03-05T1020", nullptr},
      {"2026-03-05T10:60", nullptr},
      {"2026-03-05T10:20+2", nullptr},
      {"05.03.2026", nullptr},
  };
  for (const auto& c : cases) {
    const auto got = db::payment_calendar_date(c.text);
    if (c.date) {
      EXPECT_EQ(got, std::optional<std::string>(c.date)) << c.text;
    } else {
      EXPECT_FALSE(got) << c.text;
    }
  }
}

}  // namespace
}  // namespace tovanel
