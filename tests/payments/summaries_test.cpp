#include "db/payments/summaries.hpp"

#include <map>

#include <gtest/gtest.h>

#include "error/app_error.hpp"
#include "support/payments_backend.hpp"

namespace tovanel {
namespace {

using util::Json;

class Summaries : public testing::PaymentsBackend {
 protected:
  Json summary(const std::string& id, const char* company = kA) {
    return ok("get_payment_summary", {{"invoiceId", id}, {"companyId", company}});
  }
  // The one-invoice answers of a list's invoices, in its order, as one JSON array text.
  std::string one_invoice_answers(const Json& list) {
    std::string text = "[";
    for (const Json& s : list) {
      const Answer one =
          call("get_payment_summary", {{"invoiceId", s["invoiceId"]}, {"companyId", kA}});
      EXPECT_TRUE(one.ok) << one.json;
      text += (text.size() > 1 ? "," : "") + one.json;
    }
    return text + "]";
  }
  Json received_summary(const std::string& id) {
    return ok("get_received_payment_summary", {{"receivedInvoiceId", id}, {"companyId", kA}});
  }
};

// Total and paid sum are both rounded to cents before they are compared.
TEST_F(Summaries, StatusFollowsTheRoundedSums) {
  struct Case {
    const char* total;
    std::vector<const char*> paid;
    const char* paid_amount;
    const char* status;
  };
  const Case cases[] = {
      {"100.00", {}, "0", "UNPAID"},
      {"100.00", {"100.00"}, "100.00", "PAID"},
      {"100.00", {"60", "50.5"}, "110.5", "PAID"},
      {"100.00", {"100.50", "-50.00"}, "50.50", "PARTIAL"},
      {"100.004", {"100.00"}, "100.00", "PAID"},
      {"100.005", {"100.00"}, "100.00", "PARTIAL"},
      {"100.00", {"0.004"}, "0.00", "UNPAID"},
      {"100.00", {"33.335", "33.335"}, "66.67", "PARTIAL"},
      {"-500.00", {}, "0", "UNPAID"},
      {"-500.00", {"10.00"}, "10.00", "PAID"},
      {"1190", {"1e2", " 90.00 "}, "190.00", "PARTIAL"},
  };
  for (const auto& c : cases) {
    const std::string id = invoice(c.total);
    for (const char* amount : c.paid) stored_payment(id, amount);
    const Json s = summary(id);
    EXPECT_EQ(s["totalAmount"], c.total);
    EXPECT_EQ(s["paidAmount"], c.paid_amount) << c.total;
    EXPECT_EQ(s["paymentStatus"], c.status) << c.total << " " << c.paid.size();
    EXPECT_EQ(s["payments"].size(), c.paid.size());
  }
}

TEST_F(Summaries, OneInvoiceWithItsPaymentsLatestFirst) {
  const std::string id = invoice("1190.00");
  stored_payment(id, "190.00", "2026-01-05");
  stored_payment(id, "500.00", "2026-02-05");
  const Json s = summary(id);
  EXPECT_EQ(s["invoiceId"], id);
  EXPECT_EQ(s["totalAmount"], "1190.00");
  EXPECT_EQ(s["paidAmount"], "690.00");
  EXPECT_EQ(s["paymentStatus"], "PARTIAL");
  ASSERT_EQ(s["payments"].size(), 2u);
  EXPECT_EQ(s["payments"][0]["paidAt"], "2026-02-05");

  EXPECT_EQ(fails("get_payment_summary", {{"invoiceId", id}, {"companyId", kB}}), not_found());
  EXPECT_EQ(fails("get_payment_summary", {{"invoiceId", "nope"}, {"companyId", kA}}), not_found());
}

// A supplier invoice paid in full must never read as unpaid, whatever blanks the stored
// amount carries.
TEST_F(Summaries, ReceivedSideReadsAmountsLikeTheIssuedSide) {
  const std::string bill = received("500.00");
  stored_received_payment(bill, " 250.00 ");
  stored_received_payment(bill, "2.5e2");
  const Json s = received_summary(bill);
  EXPECT_EQ(s["receivedInvoiceId"], bill);
  EXPECT_EQ(s["totalAmount"], "500.00");
  EXPECT_EQ(s["paidAmount"], "500.00");
  EXPECT_EQ(s["paymentStatus"], "PAID");
  EXPECT_EQ(s["payments"][0]["receivedInvoiceId"], bill);
  EXPECT_EQ(fails("get_received_payment_summary", {{"receivedInvoiceId", bill}, {"companyId", kB}}),
            not_found());
}

// An amount that cannot be read fails the answer instead of counting as nothing paid.
TEST_F(Summaries, UnreadableStoredAmountsAreErrors) {
  const std::string id = invoice("100.00");
  stored_payment(id, "o sută");
  EXPECT_EQ(fails("get_payment_summary", {{"invoiceId", id}, {"companyId", kA}}), database());
  EXPECT_EQ(fails("list_payment_summaries", {{"companyId", kA}}), database());

  const std::string empty = invoice("100.00");
  db.exec("DELETE FROM payments");
  stored_payment(empty, "");
  EXPECT_EQ(fails("get_payment_summary", {{"invoiceId", empty}, {"companyId", kA}}), database());

  const std::string bill = received("abc");
  EXPECT_EQ(fails("get_received_payment_summary", {{"receivedInvoiceId", bill}, {"companyId", kA}}),
            database());
}

TEST_F(Summaries, EveryInvoiceOfTheCompanyAtOnce) {
  EXPECT_EQ(ok("list_payment_summaries", {{"companyId", kA}}), Json::array());

  const std::string paid = invoice("200.00");
  const std::string part = invoice("300.00");
  const std::string draft = invoice(InvoiceRow{.total = "50.00", .status = "DRAFT"});
  const std::string other = invoice(InvoiceRow{.contact = "ct-b", .company = kB});
  stored_payment(paid, "150.00", "2026-01-11");
  stored_payment(paid, "50.00", "2026-01-12");
  stored_payment(part, "100.00");
  stored_payment(other, "1000.00", "2026-01-20", kB);

  const Json list = ok("list_payment_summaries", {{"companyId", kA}});
  ASSERT_EQ(list.size(), 3u);
  for (const Json& s : list) {
    // The same answer as the one-invoice command.
    EXPECT_EQ(s, summary(s["invoiceId"].get<std::string>()));
  }
  std::map<std::string, std::string> status;
  for (const Json& s : list) status[s["invoiceId"]] = s["paymentStatus"];
  EXPECT_EQ(status[paid], "PAID");
  EXPECT_EQ(status[part], "PARTIAL");
  EXPECT_EQ(status[draft], "UNPAID");
}

// The list is written as text directly: byte for byte what the one-invoice command's tree
// gives, with odd texts in every column and a note the tree refuses to write.
TEST_F(Summaries, ListTextEqualsTheOneInvoiceAnswers) {
  const std::string first = invoice("200.00");
  const std::string second = invoice("-15.5");
  invoice("0");
  stored_payment(first, "150.00", "2026-01-11");
  stored_payment(first, " 50.00 ", "2026-01-12");
  db.exec(
      "UPDATE payments SET reference = 'OP \"7\" \\ ă€𝄞', notes = char(10, 9, 1, 127) || "
      "'</script>', method = '', currency = 'EUR' WHERE amount = '150.00'");
  stored_payment(second, "5");
  // Same day: the creation time, then the id, decide; a row naming another company is in
  // neither answer.
  stored_payment(first, "1.00", "2026-01-12");
  stored_payment(first, "2.00", "2026-01-12");
  stored_payment(first, "7.00", "2026-01-13", kB);

  const Answer list = call("list_payment_summaries", {{"companyId", kA}});
  ASSERT_TRUE(list.ok) << list.json;
  EXPECT_EQ(list.json, one_invoice_answers(list.value()));

  db.exec("UPDATE payments SET notes = CAST(X'61FF' AS TEXT) WHERE amount = '5'");
  const Answer bad = call("list_payment_summaries", {{"companyId", kA}});
  const Answer bad_one = call("get_payment_summary", {{"invoiceId", second}, {"companyId", kA}});
  EXPECT_FALSE(bad.ok);
  EXPECT_EQ(bad.json, bad_one.json);
}

// A list longer than what the reading side hands over at once is written whole, in order.
TEST_F(Summaries, LongListTextEqualsTheOneInvoiceAnswers) {
  const std::string note(2000, 'n');
  for (int i = 0; i < 40; ++i) {
    const std::string id = invoice("100.00");
    for (int k = 0; k < 5; ++k) stored_payment(id, "10.00", "2026-01-1" + std::to_string(k));
  }
  db.exec("UPDATE payments SET notes = '" + note + "'");

  const Answer list = call("list_payment_summaries", {{"companyId", kA}});
  ASSERT_TRUE(list.ok) << list.json;
  ASSERT_GT(list.json.size(), 400'000u);
  EXPECT_EQ(list.json, one_invoice_answers(list.value()));
  EXPECT_EQ(list.value().size(), 40u);
}

// Plain stored texts take a quicker reader than the others: both must give the same
// value with the same decimals.
TEST(StoredMoney, ReadsEveryFormLikeTheGeneralParser) {
  const struct {
    const char* text;
    const char* value;  // nullptr: refused
  } cases[] = {
      {"1190.00", "1190.00"},
      {"-15.5", "-15.5"},
      {"-0.00", "0.00"},
      {"0", "0"},
      {"007.50", "7.50"},
      {"+12", "12"},
      {"1.", "1"},
      {".5", "0.5"},
      {"  12.5 ", "12.5"},
      {"1e3", "1000"},
      {"123456789012345678", "123456789012345678"},
      {"-12345678901234567.8", "-12345678901234567.8"},
      {"1234567890123456789012.25", "1234567890123456789012.25"},
      {"0.0000000000000000001", "0.0000000000000000001"},
      {"", nullptr},
      {"-", nullptr},
      {".", nullptr},
      {"--1", nullptr},
      {"1.2.3", nullptr},
      {"1,5", nullptr},
      {"12 3", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    if (c.value == nullptr) {
      EXPECT_THROW(db::read_stored_money("t", c.text), AppError);
    } else {
      EXPECT_EQ(db::read_stored_money("t", c.text).to_string(), c.value);
    }
  }
}

}  // namespace
}  // namespace tovanel
