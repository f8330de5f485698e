#pragma once
// Payments of invoices: what customers paid against issued invoices (`payments`) and what
// was paid to suppliers against received invoices (`received_invoice_payments`). The two
// sides share one design; every operation comes in a pair.
//
//   db::Payment p = db::insert_invoice_payment(pool, args);   // checks, then one row
//   db::delete_invoice_payment(pool, p.id, p.company_id);     // the row and its ledger note
//
// Insert checks, in this order, each failing with Validation: the amount (a plain decimal,
// above zero), the payment date (a real YYYY-MM-DD date; a time after it is dropped), the
// period lock of that month, that the invoice belongs to the company, and (issued side)
// that it is not a draft. The lock test, the invoice test, the insert and the read-back
// share one IMMEDIATE transaction: a failure anywhere leaves nothing stored, and a
// reported success means exactly one row. The amount is stored trimmed, in plain decimal
// form with the decimals it was written with ("150.005" stays "150.005", "+12" is "12").
//
// Delete refuses a payment of a locked month, or one whose ledger note lies in a locked
// month (Validation), and answers NotFound when the company has no payment with that id;
// the row and its ledger note go in one transaction.
// Rows are never updated. SQL failures are Database errors.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/pool/pool.hpp"

namespace tovanel::db {

// One `payments` row, without the exchange rate.
struct Payment {
  std::string id;
  std::string invoice_id;
  std::string company_id;
  std::string amount;  // decimal text as stored
  std::string currency;
  std::string paid_at;  // YYYY-MM-DD
  std::string method;
  std::optional<std::string> reference;
  std::optional<std::string> notes;
  std::int64_t created_at = 0;
};

// One `received_invoice_payments` row, without the exchange rate.
struct ReceivedPayment {
  std::string id;
  std::string received_invoice_id;
  std::string company_id;
  std::string amount;
  std::string currency;
  std::string paid_at;
  std::string method;
  std::optional<std::string> reference;
  std::optional<std::string> notes;
  std::int64_t created_at = 0;
};

// A new payment of an issued invoice. Absent currency: the invoice's ("RON" when blank);
// absent method: "transfer". Present texts are stored verbatim, the empty text included.
struct AddPaymentArgs {
  std::string invoice_id;
  std::string company_id;
  std::string amount;
  std::optional<std::string> currency;
  std::string paid_at;
  std::optional<std::string> method;
  std::optional<std::string> reference;
  std::optional<std::string> notes;
  std::optional<double> exchange_rate;
};

struct AddReceivedPaymentArgs {
  std::string received_invoice_id;
  std::string company_id;
  std::string amount;
  std::optional<std::string> currency;
  std::string paid_at;
  std::optional<std::string> method;
  std::optional<std::string> reference;
  std::optional<std::string> notes;
  std::optional<double> exchange_rate;
};

Payment insert_invoice_payment(Pool& pool, const AddPaymentArgs& args);
ReceivedPayment insert_received_payment(Pool& pool, const AddReceivedPaymentArgs& args);
// The same on a write transaction the caller holds, for a payment that must commit with
// the caller's other writes.
Payment insert_invoice_payment(Connection& conn, const AddPaymentArgs& args);
ReceivedPayment insert_received_payment(Connection& conn, const AddReceivedPaymentArgs& args);

void delete_invoice_payment(Pool& pool, const std::string& payment_id,
                            const std::string& company_id);
void delete_received_invoice_payment(Pool& pool, const std::string& payment_id,
                                     const std::string& company_id);

// The invoice's payments, latest payment date first; empty for an unknown invoice or one
// of another company.
std::vector<Payment> list_invoice_payments(Pool& pool, const std::string& invoice_id,
                                           const std::string& company_id);
std::vector<ReceivedPayment> list_received_invoice_payments(Pool& pool,
                                                            const std::string& received_invoice_id,
                                                            const std::string& company_id);

// Ledger source types of a payment's note.
inline constexpr std::string_view kPaymentSource = "PAYMENT";
inline constexpr std::string_view kReceivedPaymentSource = "RECEIVED_PAYMENT";

// The calendar date of a payment-date text: YYYY-MM-DD, optionally followed by "T" or a
// blank and a time (HH:MM, HH:MM:SS, fractions, "Z" or an offset), which is dropped.
// nullopt for anything else, including dates that do not exist (2025-02-30).
std::optional<std::string> payment_calendar_date(std::string_view text);

}  // namespace tovanel::db
