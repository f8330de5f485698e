#include "db/payments/payments.hpp"

#include <fmt/format.h>

#include "db/gl/posting.hpp"
#include "db/period_locks.hpp"
#include "db/row.hpp"
#include "error/app_error.hpp"
#include "util/amount_text.hpp"
#include "util/dates.hpp"
#include "util/decimal.hpp"
#include "util/text.hpp"
#include "util/uuid.hpp"

namespace tovanel::db {
namespace {

using util::Decimal;

constexpr std::string_view kPaymentsBadAmount = "Sumă invalidă — folosiți formatul 1234.56";
constexpr std::string_view kPaymentsNotPositive = "Suma plății trebuie să fie pozitivă.";
constexpr std::string_view kPaymentsAmountLabel = "Sumă";
constexpr std::string_view kPaymentsBadDate =
    "Data plății {} este invalidă (aștept formatul YYYY-MM-DD).";
constexpr std::string_view kInsertLocked =
    "Perioada {} este blocată ({lock}) — plata nu poate fi înregistrată. Înregistrați "
    "plata într-o perioadă deschisă sau deblocați perioada și depuneți o declarație rectificativă.";
constexpr std::string_view kPaymentsDeleteLocked =
    "Perioada {} este blocată ({lock}) — plata nu poate fi ștearsă. Deblocați perioada "
    "pentru a continua.";
constexpr std::string_view kNotOwnInvoice = "Factura nu aparține companiei specificate.";
constexpr std::string_view kNotOwnReceived = "Factura primită nu aparține companiei specificate.";
constexpr std::string_view kDraftInvoice =
    "Factura este o ciornă — plata nu poate fi înregistrată. Emiteți factura mai întâi.";

constexpr const char* kPaymentsInvoiceOfCompany =
    "SELECT COALESCE(NULLIF(TRIM(currency), ''), 'RON'), status FROM invoices "
    "WHERE id = ?1 AND company_id = ?2 LIMIT 1";
constexpr const char* kPaymentsReceivedOfCompany =
    "SELECT COALESCE(NULLIF(TRIM(currency), ''), 'RON'), status FROM received_invoices "
    "WHERE id = ?1 AND company_id = ?2 LIMIT 1";

constexpr const char* kPaymentsInsert =
    "INSERT INTO payments (id, invoice_id, company_id, amount, currency, paid_at, method, "
    "reference, notes, exchange_rate) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)";
constexpr const char* kReceivedInsert =
    "INSERT INTO received_invoice_payments (id, received_invoice_id, company_id, amount, "
    "currency, paid_at, method, reference, notes, exchange_rate) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)";

constexpr const char* kPaymentsSelectOne =
    "SELECT id, invoice_id, company_id, amount, currency, paid_at, method, reference, notes, "
    "created_at FROM payments WHERE id = ?1 AND company_id = ?2";
constexpr const char* kReceivedSelectOne =
    "SELECT id, received_invoice_id, company_id, amount, currency, paid_at, method, reference, "
    "notes, created_at FROM received_invoice_payments WHERE id = ?1 AND company_id = ?2";

constexpr const char* kSelectOfInvoice =
    "SELECT id, invoice_id, company_id, amount, currency, paid_at, method, reference, notes, "
    "created_at FROM payments WHERE invoice_id = ?1 AND company_id = ?2 "
    "ORDER BY paid_at DESC, created_at DESC, id DESC";
constexpr const char* kReceivedSelectOfInvoice =
    "SELECT id, received_invoice_id, company_id, amount, currency, paid_at, method, reference, "
    "notes, created_at FROM received_invoice_payments WHERE received_invoice_id = ?1 AND "
    "company_id = ?2 ORDER BY paid_at DESC, created_at DESC, id DESC";

constexpr const char* kPaidAt = "SELECT paid_at FROM payments WHERE id = ?1 AND company_id = ?2";
constexpr const char* kReceivedPaidAt =
    "SELECT paid_at FROM received_invoice_payments WHERE id = ?1 AND company_id = ?2";
constexpr const char* kPaymentsDelete = "DELETE FROM payments WHERE id = ?1 AND company_id = ?2";
constexpr const char* kReceivedDelete =
    "DELETE FROM received_invoice_payments WHERE id = ?1 AND company_id = ?2";

// What differs between the two sides.
struct PaymentsSide {
  const char* invoice_of_company;
  std::string_view not_own;
  bool refuse_drafts;
  const char* insert;
  const char* select_one;
  const char* select_of_invoice;
  const char* paid_at;
  const char* remove;
  std::string_view source_type;
};

constexpr PaymentsSide kPaymentsIssued{kPaymentsInvoiceOfCompany,
                                       kNotOwnInvoice,
                                       true,
                                       kPaymentsInsert,
                                       kPaymentsSelectOne,
                                       kSelectOfInvoice,
                                       kPaidAt,
                                       kPaymentsDelete,
                                       kPaymentSource};
constexpr PaymentsSide kPaymentsReceived{
    kPaymentsReceivedOfCompany, kNotOwnReceived,          false,           kReceivedInsert,
    kReceivedSelectOne,         kReceivedSelectOfInvoice, kReceivedPaidAt, kReceivedDelete,
    kReceivedPaymentSource};

// The fields of either side's row; the invoice column is read into `invoice_id`.
struct PaymentsRow {
  std::string id;
  std::string invoice_id;
  std::string company_id;
  std::string amount;
  std::string currency;
  std::string paid_at;
  std::string method;
  std::optional<std::string> reference;
  std::optional<std::string> notes;
  std::int64_t created_at = 0;
};

PaymentsRow payments_read_row(const Statement& st) {
  PaymentsRow r;
  r.id = text(st, 0, "id");
  r.invoice_id = text(st, 1, "invoice_id");
  r.company_id = text(st, 2, "company_id");
  r.amount = text(st, 3, "amount");
  r.currency = text(st, 4, "currency");
  r.paid_at = text(st, 5, "paid_at");
  r.method = text(st, 6, "method");
  r.reference = st.optional_text(7);
  r.notes = st.optional_text(8);
  r.created_at = int64(st, 9, "created_at");
  return r;
}

Payment issued_record(PaymentsRow r) {
  return {std::move(r.id),     std::move(r.invoice_id), std::move(r.company_id),
          std::move(r.amount), std::move(r.currency),   std::move(r.paid_at),
          std::move(r.method), std::move(r.reference),  std::move(r.notes),
          r.created_at};
}

ReceivedPayment received_record(PaymentsRow r) {
  return {std::move(r.id),     std::move(r.invoice_id), std::move(r.company_id),
          std::move(r.amount), std::move(r.currency),   std::move(r.paid_at),
          std::move(r.method), std::move(r.reference),  std::move(r.notes),
          r.created_at};
}

// The caller's arguments, the same on both sides.
struct NewPayment {
  const std::string& invoice_id;
  const std::string& company_id;
  const std::string& amount;
  const std::optional<std::string>& currency;
  const std::string& paid_at;
  const std::optional<std::string>& method;
  const std::optional<std::string>& reference;
  const std::optional<std::string>& notes;
  const std::optional<double>& exchange_rate;
};

bool payments_digits(std::string_view text) {
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

int payments_two_digits(std::string_view text) { return (text[0] - '0') * 10 + (text[1] - '0'); }

// HH:MM, optionally :SS and a fraction, optionally Z or an offset (+HH:MM, +HHMM, +HH).
bool is_time_of_day(std::string_view t) {
  if (t.size() < 5 || !payments_digits(t.substr(0, 2)) || t[2] != ':' ||
      !payments_digits(t.substr(3, 2))) {
    return false;
  }
  if (payments_two_digits(t) > 23 || payments_two_digits(t.substr(3)) > 59) return false;
  t.remove_prefix(5);
  if (!t.empty() && t[0] == ':') {
    if (t.size() < 3 || !payments_digits(t.substr(1, 2)) || payments_two_digits(t.substr(1)) > 60)
      return false;
    t.remove_prefix(3);
    if (!t.empty() && t[0] == '.') {
      std::size_t n = 1;
      while (n < t.size() && t[n] >= '0' && t[n] <= '9') ++n;
      if (n == 1) return false;
      t.remove_prefix(n);
    }
  }
  if (t.empty() || t == "Z") return true;
  if (t[0] != '+' && t[0] != '-') return false;
  t.remove_prefix(1);
  if (t.size() == 2) return payments_digits(t);
  if (t.size() == 4) return payments_digits(t);
  return t.size() == 5 && payments_digits(t.substr(0, 2)) && t[2] == ':' &&
         payments_digits(t.substr(3));
}

// The month (YYYY-MM) of a stored payment date: its first seven characters when they are
// four digits, a hyphen and two digits. Rows written before dates were checked may hold
// less than a whole date, and must stay deletable.
std::optional<std::string> stored_period(std::string_view paid_at) {
  if (paid_at.size() < 7 || !payments_digits(paid_at.substr(0, 4)) || paid_at[4] != '-' ||
      !payments_digits(paid_at.substr(5, 2))) {
    return std::nullopt;
  }
  return std::string(paid_at.substr(0, 7));
}

// The checks and the row, on a write transaction the caller holds.
PaymentsRow insert_on(Connection& conn, const PaymentsSide& side, const NewPayment& in) {
  const auto read = util::read_amount_text(in.amount);
  if (read.fault == util::AmountTextFault::TooLarge)
    util::refuse_too_large(1, kPaymentsAmountLabel);
  if (!read.ok()) throw AppError::validation(std::string(kPaymentsBadAmount));
  const std::optional<Decimal> amount = read.value;
  if (amount->is_zero() || amount->is_negative()) {
    throw AppError::validation(std::string(kPaymentsNotPositive));
  }
  const auto date = payment_calendar_date(in.paid_at);
  if (!date) throw AppError::validation(fmt::format(fmt::runtime(kPaymentsBadDate), in.paid_at));
  const std::string period = date->substr(0, 7);

  refuse_locked_booking(conn, in.company_id, period, kInsertLocked, Booking::kLedger);
  std::string invoice_currency;
  {
    auto st = conn.cached(side.invoice_of_company);
    st.bind(1, in.invoice_id).bind(2, in.company_id);
    if (!st.step()) throw AppError::validation(std::string(side.not_own));
    invoice_currency = st.text(0);
    // A draft can still be deleted, which would take its payments with it.
    if (side.refuse_drafts && st.text(1) == "DRAFT") {
      throw AppError::validation(std::string(kDraftInvoice));
    }
  }
  const std::string id = util::uuid_v7();
  conn.cached(side.insert)
      .bind(1, id)
      .bind(2, in.invoice_id)
      .bind(3, in.company_id)
      .bind(4, amount->to_string())
      .bind(5, in.currency.value_or(invoice_currency))
      .bind(6, *date)
      .bind(7, in.method.value_or("transfer"))
      .bind(8, in.reference)
      .bind(9, in.notes)
      .bind(10, in.exchange_rate)
      .exec();
  // Read back before the commit: if it fails, the row is rolled back with it, so the
  // caller never sees a failure for a payment that was kept (a retry would pay twice).
  auto st = conn.cached(side.select_one);
  st.bind(1, id).bind(2, in.company_id);
  if (!st.step()) throw AppError::database("payment row missing after its insert");
  return payments_read_row(st);
}

PaymentsRow insert(Pool& pool, const PaymentsSide& side, const NewPayment& in) {
  auto conn = pool.acquire();
  // The lock test and the insert in one write transaction, so a month locked meanwhile
  // cannot take a payment.
  Transaction tx(*conn);
  PaymentsRow stored = insert_on(*conn, side, in);
  tx.commit();
  return stored;
}

void remove(Pool& pool, const PaymentsSide& side, const std::string& payment_id,
            const std::string& company_id) {
  auto conn = pool.acquire();
  Transaction tx(*conn);
  std::string paid_at;
  {
    auto st = conn->prepare(side.paid_at);
    st.bind(1, payment_id).bind(2, company_id);
    if (!st.step()) throw AppError::not_found();
    paid_at = st.text(0);
  }
  const auto period = stored_period(paid_at);
  if (!period) throw AppError::validation(fmt::format(fmt::runtime(kPaymentsBadDate), paid_at));
  refuse_locked_booking(*conn, company_id, *period, kPaymentsDeleteLocked, Booking::kLedger);
  if (conn->cached(side.remove).bind(1, payment_id).bind(2, company_id).exec() == 0) {
    throw AppError::not_found();
  }
  // No note is normal: the month's journal may not be generated yet.
  delete_gl_note(*conn, company_id, side.source_type, payment_id);
  tx.commit();
}

std::vector<PaymentsRow> list(Pool& pool, const PaymentsSide& side, const std::string& invoice_id,
                              const std::string& company_id) {
  auto conn = pool.acquire();
  auto st = conn->prepare(side.select_of_invoice);
  st.bind(1, invoice_id).bind(2, company_id);
  std::vector<PaymentsRow> out;
  while (st.step()) out.push_back(payments_read_row(st));
  return out;
}

}  // namespace

std::optional<std::string> payment_calendar_date(std::string_view text) {
  if (text.size() < 10) return std::nullopt;
  const std::string_view date = text.substr(0, 10);
  if (!util::parse_iso_date(date)) return std::nullopt;
  std::string_view rest = text.substr(10);
  if (!rest.empty()) {
    if (rest[0] != 'T' && rest[0] != ' ') return std::nullopt;
    if (!is_time_of_day(rest.substr(1))) return std::nullopt;
  }
  return std::string(date);
}

Payment insert_invoice_payment(Pool& pool, const AddPaymentArgs& a) {
  return issued_record(insert(pool, kPaymentsIssued,
                              {a.invoice_id, a.company_id, a.amount, a.currency, a.paid_at,
                               a.method, a.reference, a.notes, a.exchange_rate}));
}

Payment insert_invoice_payment(Connection& conn, const AddPaymentArgs& a) {
  return issued_record(insert_on(conn, kPaymentsIssued,
                                 {a.invoice_id, a.company_id, a.amount, a.currency, a.paid_at,
                                  a.method, a.reference, a.notes, a.exchange_rate}));
}

ReceivedPayment insert_received_payment(Pool& pool, const AddReceivedPaymentArgs& a) {
  return received_record(insert(pool, kPaymentsReceived,
                                {a.received_invoice_id, a.company_id, a.amount, a.currency,
                                 a.paid_at, a.method, a.reference, a.notes, a.exchange_rate}));
}

ReceivedPayment insert_received_payment(Connection& conn, const AddReceivedPaymentArgs& a) {
  return received_record(insert_on(conn, kPaymentsReceived,
                                   {a.received_invoice_id, a.company_id, a.amount, a.currency,
                                    a.paid_at, a.method, a.reference, a.notes, a.exchange_rate}));
}

void delete_invoice_payment(Pool& pool, const std::string& payment_id,
                            const std::string& company_id) {
  remove(pool, kPaymentsIssued, payment_id, company_id);
}

void delete_received_invoice_payment(Pool& pool, const std::string& payment_id,
                                     const std::string& company_id) {
  remove(pool, kPaymentsReceived, payment_id, company_id);
}

std::vector<Payment> list_invoice_payments(Pool& pool, const std::string& invoice_id,
                                           const std::string& company_id) {
  std::vector<Payment> out;
  for (auto& r : list(pool, kPaymentsIssued, invoice_id, company_id)) {
    out.push_back(issued_record(std::move(r)));
  }
  return out;
}

std::vector<ReceivedPayment> list_received_invoice_payments(Pool& pool,
                                                            const std::string& received_invoice_id,
                                                            const std::string& company_id) {
  std::vector<ReceivedPayment> out;
  for (auto& r : list(pool, kPaymentsReceived, received_invoice_id, company_id)) {
    out.push_back(received_record(std::move(r)));
  }
  return out;
}

}  // namespace tovanel::db
