#include "db/payments/summaries.hpp"

#include "db/invoices/advance_settlements.hpp"
#include "db/row.hpp"
#include "error/app_error.hpp"

namespace tovanel::db {
namespace {

using util::Decimal;
using util::RoundingMode;

constexpr const char* kInvoiceTotal =
    "SELECT total_amount FROM invoices WHERE id = ?1 AND company_id = ?2";
constexpr const char* kReceivedTotal =
    "SELECT CAST(total_amount AS TEXT) FROM received_invoices WHERE id = ?1 AND company_id = ?2";
constexpr const char* kSummariesCountInvoices =
    "SELECT count(*) FROM invoices WHERE company_id = ?1";
constexpr const char* kSummariesCountPayments =
    "SELECT count(*) FROM payments WHERE company_id = ?1";
// One counter numbers every series of a company, so the number orders within a date; the
// rowid keeps each invoice's rows together. The index on invoices ends with the rowid and
// the one on payments has their order: the rows come without a sort. Only the company's
// own payments of its own invoices.
constexpr const char* kCompanySummaries =
    "SELECT i.id, i.total_amount, p.id, p.amount, p.currency, p.paid_at, p.method, "
    "p.reference, p.notes, p.created_at "
    "FROM invoices i LEFT JOIN payments p ON p.invoice_id = i.id AND p.company_id = ?1 "
    "WHERE i.company_id = ?1 "
    "ORDER BY i.issue_date, i.number, i.rowid, p.paid_at DESC, p.created_at DESC, p.id DESC";

Decimal summaries_cents(const Decimal& value) {
  return value.round_dp(2, RoundingMode::HalfAwayFromZero);
}

std::string read_total(Pool& pool, const char* sql, const std::string& id,
                       const std::string& company_id) {
  auto conn = pool.acquire();
  auto st = conn->prepare(sql);
  st.bind(1, id).bind(2, company_id);
  if (!st.step()) throw AppError::not_found();
  return text(st, 0, "total_amount");
}

template <class Record>
Decimal paid_sum(const std::vector<Record>& payments, std::string_view context) {
  Decimal sum;
  for (const auto& p : payments) sum += read_stored_money(context, p.amount);
  return sum;
}

}  // namespace

std::string_view payment_status_word(const Decimal& paid, const Decimal& total) {
  if (paid <= Decimal()) return "UNPAID";
  if (paid < total) return "PARTIAL";
  return "PAID";
}

PaymentSummary get_payment_summary(Pool& pool, const std::string& invoice_id,
                                   const std::string& company_id) {
  PaymentSummary s;
  s.invoice_id = invoice_id;
  s.total_amount = read_total(pool, kInvoiceTotal, invoice_id, company_id);
  s.payments = list_invoice_payments(pool, invoice_id, company_id);
  const Decimal paid = summaries_cents(paid_sum(s.payments, "payments.amount"));
  Decimal total = summaries_cents(read_stored_money("invoices.total_amount", s.total_amount));
  // A final invoice asks only what its settled advances leave, as its document says.
  if (const Decimal settled =
          [&] {
            auto conn = pool.acquire();
            return settled_advance_amount(*conn, company_id, invoice_id);
          }();
      !settled.is_zero()) {
    total = summaries_cents(total - settled);
    s.total_amount = total.to_string();
  }
  s.paid_amount = paid.to_string();
  s.payment_status = payment_status_word(paid, total);
  return s;
}

ReceivedPaymentSummary get_received_payment_summary(Pool& pool,
                                                    const std::string& received_invoice_id,
                                                    const std::string& company_id) {
  ReceivedPaymentSummary s;
  s.received_invoice_id = received_invoice_id;
  s.total_amount = read_total(pool, kReceivedTotal, received_invoice_id, company_id);
  s.payments = list_received_invoice_payments(pool, received_invoice_id, company_id);
  const Decimal paid = summaries_cents(paid_sum(s.payments, "received_invoice_payments.amount"));
  const Decimal total =
      summaries_cents(read_stored_money("received_invoices.total_amount", s.total_amount));
  s.paid_amount = paid.to_string();
  s.payment_status = payment_status_word(paid, total);
  return s;
}

PaymentSummaryCounts count_payment_summaries(Pool& pool, const std::string& company_id) {
  auto conn = pool.acquire();
  auto count = [&](const char* sql) {
    auto st = conn->prepare(sql);
    st.bind(1, company_id);
    return st.step() ? static_cast<std::size_t>(st.int64(0)) : 0;
  };
  return {count(kSummariesCountInvoices), count(kSummariesCountPayments)};
}

void for_each_payment_summary(Pool& pool, const std::string& company_id,
                              const std::function<void(const PaymentView&)>& payment,
                              const std::function<void(const PaymentSummaryHead&)>& summary) {
  auto conn = pool.acquire();
  const auto settled = settled_advance_amounts(*conn, company_id);
  auto st = conn->prepare(kCompanySummaries);
  st.bind(1, company_id);
  auto required = [&](int column, const char* name) { return text_view(st, column, name); };
  std::string invoice_id, total;  // the invoice being read
  Decimal paid;
  bool open = false;
  auto close = [&] {
    const Decimal p = summaries_cents(paid);
    Decimal t = summaries_cents(read_stored_money("invoices.total_amount", total));
    if (const auto it = settled.find(invoice_id); it != settled.end()) {
      t = summaries_cents(t - it->second);
      total = t.to_string();
    }
    const std::string paid_text = p.to_string();
    summary({invoice_id, total, paid_text, payment_status_word(p, t)});
  };
  while (st.step()) {
    const std::string_view id = required(0, "id");
    if (!open || id != invoice_id) {
      if (open) close();
      invoice_id.assign(id);
      total.assign(required(1, "total_amount"));
      paid = Decimal();
      open = true;
    }
    const auto payment_id = st.optional_text_view(2);
    if (!payment_id) continue;  // an invoice without payments
    const PaymentView p{*payment_id,
                        invoice_id,
                        company_id,
                        required(3, "amount"),
                        required(4, "currency"),
                        required(5, "paid_at"),
                        required(6, "method"),
                        st.optional_text_view(7),
                        st.optional_text_view(8),
                        int64(st, 9, "created_at")};
    paid += read_stored_money("payments.amount", p.amount);
    payment(p);
  }
  if (open) close();
}

std::vector<PaymentSummary> list_payment_summaries(Pool& pool, const std::string& company_id) {
  std::vector<PaymentSummary> list;
  std::vector<Payment> payments;  // the invoice's, before its summary
  auto text = [](const std::optional<std::string_view>& v) {
    return v ? std::optional<std::string>(*v) : std::nullopt;
  };
  for_each_payment_summary(
      pool, company_id,
      [&](const PaymentView& p) {
        payments.push_back({std::string(p.id), std::string(p.invoice_id), std::string(p.company_id),
                            std::string(p.amount), std::string(p.currency), std::string(p.paid_at),
                            std::string(p.method), text(p.reference), text(p.notes), p.created_at});
      },
      [&](const PaymentSummaryHead& s) {
        list.push_back({std::string(s.invoice_id), std::string(s.total_amount),
                        std::string(s.paid_amount), std::string(s.payment_status),
                        std::move(payments)});
        payments.clear();
      });
  return list;
}

}  // namespace tovanel::db
