#pragma once
// How much of an invoice is paid: its stored total, the sum of its payments and a status
// word, for one issued invoice, one received invoice, or every issued invoice of a company.
//
// Both the paid sum P and the total T are rounded to cents, halves away from zero (a value
// with two decimals or fewer keeps its own digits: 0 stays 0, 150.5 stays 150.5). Status:
// P <= 0 "UNPAID", else P < T "PARTIAL", else "PAID" (overpayment included).
//
// Stored money texts are read by read_stored_money: a text that is not a number fails the
// command with Database instead of counting as zero, so a paid invoice never shows unpaid.
// Only reads; SQL failures are Database errors.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/payments/payments.hpp"
#include "db/pool/pool.hpp"
#include "db/stored_money.hpp"
#include "util/decimal.hpp"

namespace tovanel::db {

struct PaymentSummary {
  std::string invoice_id;
  std::string total_amount;  // as stored; what settled advances leave of a final invoice
  std::string paid_amount;   // the rounded sum, plain decimal text
  std::string payment_status;
  std::vector<Payment> payments;  // latest payment date first
};

struct ReceivedPaymentSummary {
  std::string received_invoice_id;
  std::string total_amount;
  std::string paid_amount;
  std::string payment_status;
  std::vector<ReceivedPayment> payments;
};

// "PAID", "PARTIAL" or "UNPAID" for the rounded paid sum and total.
std::string_view payment_status_word(const util::Decimal& paid, const util::Decimal& total);

// NotFound when the company has no such invoice.
PaymentSummary get_payment_summary(Pool& pool, const std::string& invoice_id,
                                   const std::string& company_id);
ReceivedPaymentSummary get_received_payment_summary(Pool& pool,
                                                    const std::string& received_invoice_id,
                                                    const std::string& company_id);

// Every issued invoice of the company (drafts and stornos too), oldest issue date first.
// One query whatever the number of invoices.
std::vector<PaymentSummary> list_payment_summaries(Pool& pool, const std::string& company_id);

// The same list as it streams from one query, for writing it out without a record per
// payment: each invoice's payments reach `payment` one by one, latest payment date first,
// then its summary reaches `summary`; invoices in the list's order. The views hold only
// during the call. The counts are the rows the company has, for reserving room.
struct PaymentView {
  std::string_view id, invoice_id, company_id, amount, currency, paid_at, method;
  std::optional<std::string_view> reference, notes;
  std::int64_t created_at = 0;
};
struct PaymentSummaryHead {
  std::string_view invoice_id, total_amount, paid_amount, payment_status;
};
void for_each_payment_summary(Pool& pool, const std::string& company_id,
                              const std::function<void(const PaymentView&)>& payment,
                              const std::function<void(const PaymentSummaryHead&)>& summary);
struct PaymentSummaryCounts {
  std::size_t invoices = 0, payments = 0;
};
PaymentSummaryCounts count_payment_summaries(Pool& pool, const std::string& company_id);

}  // namespace tovanel::db
