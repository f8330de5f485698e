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
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/payments/payments.hpp"
#include "db/pool/pool.hpp"
#include "util/decimal.hpp"

namespace tovanel::db {

struct PaymentSummary {
  std::string invoice_id;
  std::string total_amount;  // as stored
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

// A stored money text: trimmed, then read in plain notation, or with an exponent when it
// has an e ("1e2" is 100). Anything else, the empty text included, throws Database naming
// `context` (the column read) and the text.
util::Decimal read_stored_money(std::string_view context, std::string_view value);

// "PAID", "PARTIAL" or "UNPAID" for the rounded paid sum and total.
std::string_view payment_status_word(const util::Decimal& paid, const util::Decimal& total);

// NotFound when the company has no such invoice.
PaymentSummary get_payment_summary(Pool& pool, const std::string& invoice_id,
                                   const std::string& company_id);
ReceivedPaymentSummary get_received_payment_summary(Pool& pool,
                                                    const std::string& received_invoice_id,
                                                    const std::string& company_id);

// Every issued invoice of the company (drafts and stornos too), oldest issue date first.
// A few queries whatever the number of invoices.
std::vector<PaymentSummary> list_payment_summaries(Pool& pool, const std::string& company_id);

// The same list in flat form, for writing it out without a record and a vector per
// payment: the summaries with `payments` left empty, and every payment's texts in one
// buffer.
struct PaymentSummaryTable {
  // A text of `text`, or NULL.
  struct Cell {
    std::uint32_t begin = 0;
    std::uint32_t size = 0;
    bool null = false;
  };
  // The columns of Payment, in its order.
  struct Row {
    Cell id, invoice_id, company_id, amount, currency, paid_at, method, reference, notes;
    std::int64_t created_at = 0;
  };

  std::vector<PaymentSummary> summaries;
  std::string text;
  std::vector<Row> payments;
  // Indices into `payments`, summary by summary, each one's latest first; summary i owns
  // order[first[i]] .. order[first[i + 1] - 1].
  std::vector<std::uint32_t> order;
  std::vector<std::uint32_t> first;

  std::string_view view(const Cell& cell) const { return {text.data() + cell.begin, cell.size}; }
  std::optional<std::string> optional(const Cell& cell) const {
    if (cell.null) return std::nullopt;
    return std::string(view(cell));
  }
  Payment payment(const Row& row) const;
};
PaymentSummaryTable list_payment_summary_table(Pool& pool, const std::string& company_id);

}  // namespace tovanel::db
