#include "db/payments/summaries.hpp"

#include <algorithm>
#include <tuple>
#include <unordered_map>

#include <fmt/format.h>

#include "core/log.hpp"
#include "db/payments/id_index.hpp"
#include "db/row.hpp"
#include "error/app_error.hpp"
#include "util/text.hpp"

namespace tovanel::db {
namespace {

using util::Decimal;
using util::RoundingMode;

constexpr const char* kInvoiceTotal =
    "SELECT total_amount FROM invoices WHERE id = ?1 AND company_id = ?2";
constexpr const char* kReceivedTotal =
    "SELECT CAST(total_amount AS TEXT) FROM received_invoices WHERE id = ?1 AND company_id = ?2";
// One counter numbers every series of a company, so the number orders within a date.
constexpr const char* kCompanyInvoices =
    "SELECT id, total_amount FROM invoices WHERE company_id = ?1 ORDER BY issue_date, number";
// Only the company's own invoices are matched (by id, in memory); each invoice's few
// payments are put in order there, which is cheaper than sorting them all here.
constexpr const char* kCountInvoices = "SELECT count(*) FROM invoices WHERE company_id = ?1";
constexpr const char* kCountPayments = "SELECT count(*) FROM payments WHERE company_id = ?1";
constexpr const char* kCompanyPayments =
    "SELECT id, invoice_id, company_id, amount, currency, paid_at, method, reference, notes, "
    "created_at FROM payments WHERE company_id = ?1";

Decimal cents(const Decimal& value) { return value.round_dp(2, RoundingMode::HalfAwayFromZero); }

std::string read_total(Pool& pool, const char* sql, const std::string& id,
                       const std::string& company_id) {
  auto conn = pool.acquire();
  auto st = conn->prepare(sql);
  st.bind(1, id).bind(2, company_id);
  if (!st.step()) throw AppError::not_found();
  return row::text(st, 0, "total_amount");
}

template <class Record>
Decimal paid_sum(const std::vector<Record>& payments, std::string_view context) {
  Decimal sum;
  for (const auto& p : payments) sum += read_stored_money(context, p.amount);
  return sum;
}

// Amounts are stored as plain text ("1190.00", "-15.5"): such a text of up to 18 digits
// is read here without the general parser, with the same value and decimals. Anything
// else (a sign +, a point without digits on both sides, blanks, an exponent, more
// digits) answers nullopt and is left to Decimal::parse.
std::optional<Decimal> parse_plain_money(std::string_view text) {
  std::size_t i = text.empty() || text[0] != '-' ? 0 : 1;
  std::int64_t units = 0;
  int digits = 0;
  int decimals = -1;  // none before the point is seen
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      if (++digits > 18) return std::nullopt;
      units = units * 10 + (c - '0');
      if (decimals >= 0) ++decimals;
    } else if (c == '.' && decimals < 0 && digits > 0) {
      decimals = 0;
    } else {
      return std::nullopt;
    }
  }
  if (digits == 0 || decimals == 0) return std::nullopt;
  return Decimal::from_scaled(text[0] == '-' ? -units : units, decimals < 0 ? 0 : decimals);
}

}  // namespace

Decimal read_stored_money(std::string_view context, std::string_view value) {
  if (auto plain = parse_plain_money(value)) return *plain;
  // Stored amounts rarely carry blanks; trim (Unicode white space) only when an end is
  // not a plain ASCII character.
  auto plain = [](char c) {
    return static_cast<unsigned char>(c) > 0x20 && static_cast<unsigned char>(c) < 0x80;
  };
  const std::string trimmed = !value.empty() && plain(value.front()) && plain(value.back())
                                  ? std::string(value)
                                  : util::trim(value);
  auto number = Decimal::parse(trimmed);
  if (!number && trimmed.find_first_of("eE") != std::string::npos) {
    number = Decimal::parse_with_exponent(trimmed);
  }
  if (number) return *number;
  // The dispatcher logs the detail; the user sees the generic database message.
  throw AppError::database(
      fmt::format("unreadable money text in {}: \"{}\"", context, log::printable(value)));
}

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
  const Decimal paid = cents(paid_sum(s.payments, "payments.amount"));
  const Decimal total = cents(read_stored_money("invoices.total_amount", s.total_amount));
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
  const Decimal paid = cents(paid_sum(s.payments, "received_invoice_payments.amount"));
  const Decimal total = cents(read_stored_money("received_invoices.total_amount", s.total_amount));
  s.paid_amount = paid.to_string();
  s.payment_status = payment_status_word(paid, total);
  return s;
}

Payment PaymentSummaryTable::payment(const Row& row) const {
  return {std::string(view(row.id)),
          std::string(view(row.invoice_id)),
          std::string(view(row.company_id)),
          std::string(view(row.amount)),
          std::string(view(row.currency)),
          std::string(view(row.paid_at)),
          std::string(view(row.method)),
          optional(row.reference),
          optional(row.notes),
          row.created_at};
}

PaymentSummaryTable list_payment_summary_table(Pool& pool, const std::string& company_id) {
  auto conn = pool.acquire();
  PaymentSummaryTable t;
  // Counted first, so neither list moves while it fills.
  auto count = [&](const char* sql) {
    auto st = conn->prepare(sql);
    st.bind(1, company_id);
    return st.step() ? static_cast<std::size_t>(st.int64(0)) : 0;
  };
  t.summaries.reserve(count(kCountInvoices));
  {
    auto st = conn->prepare(kCompanyInvoices);
    st.bind(1, company_id);
    while (st.step()) {
      PaymentSummary& s = t.summaries.emplace_back();
      s.invoice_id = row::text(st, 0, "id");
      s.total_amount = row::text(st, 1, "total_amount");
    }
  }
  // Keys point into the summaries, which no longer move.
  const IdIndex position(t.summaries.size(), [&](std::size_t i) -> std::string_view {
    return t.summaries[i].invoice_id;
  });
  std::vector<Decimal> paid(t.summaries.size());
  std::vector<std::uint32_t> owner;
  t.first.assign(t.summaries.size() + 1, 0);
  {
    const std::size_t expected = count(kCountPayments);
    t.payments.reserve(expected);
    owner.reserve(expected);
    t.text.reserve(expected * 96);
    auto st = conn->prepare(kCompanyPayments);
    st.bind(1, company_id);
    // A NULL where Payment holds a text is a Database failure, as row::text has it.
    auto cell = [&](int column, const char* name, bool nullable) {
      PaymentSummaryTable::Cell c;
      if (st.is_null(column)) {
        if (!nullable) throw AppError::database(std::string("NULL in column ") + name);
        c.null = true;
        return c;
      }
      const std::string value = st.text(column);
      c.begin = static_cast<std::uint32_t>(t.text.size());
      c.size = static_cast<std::uint32_t>(value.size());
      t.text += value;
      return c;
    };
    while (st.step()) {
      const auto at = position.find(row::text(st, 1, "invoice_id"));
      if (!at) continue;  // another company's invoice, or one added meanwhile
      PaymentSummaryTable::Row& p = t.payments.emplace_back();
      p.id = cell(0, "id", false);
      p.invoice_id = cell(1, "invoice_id", false);
      p.company_id = cell(2, "company_id", false);
      p.amount = cell(3, "amount", false);
      p.currency = cell(4, "currency", false);
      p.paid_at = cell(5, "paid_at", false);
      p.method = cell(6, "method", false);
      p.reference = cell(7, "reference", true);
      p.notes = cell(8, "notes", true);
      p.created_at = row::int64(st, 9, "created_at");
      paid[*at] += read_stored_money("payments.amount", t.view(p.amount));
      owner.push_back(*at);
      ++t.first[*at + 1];
    }
  }
  for (std::size_t i = 1; i < t.first.size(); ++i) t.first[i] += t.first[i - 1];
  // Each summary's payments in reading order, then put latest payment date first, as
  // list_invoice_payments answers.
  t.order.resize(t.payments.size());
  {
    std::vector<std::uint32_t> next(t.first.begin(), t.first.end() - 1);
    for (std::size_t k = 0; k < owner.size(); ++k) {
      t.order[next[owner[k]]++] = static_cast<std::uint32_t>(k);
    }
  }
  for (std::size_t i = 0; i < t.summaries.size(); ++i) {
    if (t.first[i + 1] - t.first[i] > 1) {
      std::sort(t.order.begin() + t.first[i], t.order.begin() + t.first[i + 1],
                [&](std::uint32_t x, std::uint32_t y) {
                  const auto& a = t.payments[x];
                  const auto& b = t.payments[y];
                  return std::tuple(t.view(b.paid_at), b.created_at, t.view(b.id)) <
                         std::tuple(t.view(a.paid_at), a.created_at, t.view(a.id));
                });
    }
    PaymentSummary& s = t.summaries[i];
    const Decimal p = cents(paid[i]);
    const Decimal total = cents(read_stored_money("invoices.total_amount", s.total_amount));
    s.paid_amount = p.to_string();
    s.payment_status = payment_status_word(p, total);
  }
  return t;
}

std::vector<PaymentSummary> list_payment_summaries(Pool& pool, const std::string& company_id) {
  PaymentSummaryTable t = list_payment_summary_table(pool, company_id);
  for (std::size_t i = 0; i < t.summaries.size(); ++i) {
    auto& list = t.summaries[i].payments;
    list.reserve(t.first[i + 1] - t.first[i]);
    for (std::uint32_t k = t.first[i]; k < t.first[i + 1]; ++k) {
      list.push_back(t.payment(t.payments[t.order[k]]));
    }
  }
  return std::move(t.summaries);
}

}  // namespace tovanel::db
