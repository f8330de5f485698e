#include "commands/payments.hpp"

#include "db/payments/payments.hpp"
#include "db/payments/summaries.hpp"
#include "ipc/json_text.hpp"
#include "state/app_state.hpp"
#include "util/json_record.hpp"

namespace tovanel {
namespace db {

TOVANEL_JSON_RECORD(Payment, id, invoice_id, company_id, amount, currency, paid_at, method,
                    reference, notes, created_at)
TOVANEL_JSON_RECORD(ReceivedPayment, id, received_invoice_id, company_id, amount, currency, paid_at,
                    method, reference, notes, created_at)
TOVANEL_JSON_RECORD(AddPaymentArgs, invoice_id, company_id, amount, currency, paid_at, method,
                    reference, notes, exchange_rate)
TOVANEL_JSON_RECORD(AddReceivedPaymentArgs, received_invoice_id, company_id, amount, currency,
                    paid_at, method, reference, notes, exchange_rate)
TOVANEL_JSON_RECORD(PaymentSummary, invoice_id, total_amount, paid_amount, payment_status, payments)
TOVANEL_JSON_RECORD(ReceivedPaymentSummary, received_invoice_id, total_amount, paid_amount,
                    payment_status, payments)

}  // namespace db

namespace {

struct AddArgs {
  db::AddPaymentArgs args;
};
TOVANEL_JSON_RECORD(AddArgs, args)

struct AddReceivedArgs {
  db::AddReceivedPaymentArgs args;
};
TOVANEL_JSON_RECORD(AddReceivedArgs, args)

struct DeleteArgs {
  std::string payment_id;
  std::string company_id;
};
TOVANEL_JSON_RECORD(DeleteArgs, payment_id, company_id)

struct DeleteReceivedArgs {
  std::string id;
  std::string company_id;
};
TOVANEL_JSON_RECORD(DeleteReceivedArgs, id, company_id)

struct InvoiceArgs {
  std::string invoice_id;
  std::string company_id;
};
TOVANEL_JSON_RECORD(InvoiceArgs, invoice_id, company_id)

struct ReceivedInvoiceArgs {
  std::string received_invoice_id;
  std::string company_id;
};
TOVANEL_JSON_RECORD(ReceivedInvoiceArgs, received_invoice_id, company_id)

struct CompanyArgs {
  std::string company_id;
};
TOVANEL_JSON_RECORD(CompanyArgs, company_id)

db::Payment add_payment(const AppState& state, const AddArgs& a) {
  return db::insert_invoice_payment(state.pool(), a.args);
}

void delete_payment(const AppState& state, const DeleteArgs& a) {
  db::delete_invoice_payment(state.pool(), a.payment_id, a.company_id);
}

std::vector<db::Payment> list_payments(const AppState& state, const InvoiceArgs& a) {
  return db::list_invoice_payments(state.pool(), a.invoice_id, a.company_id);
}

db::ReceivedPayment add_received_payment(const AppState& state, const AddReceivedArgs& a) {
  return db::insert_received_payment(state.pool(), a.args);
}

void delete_received_payment(const AppState& state, const DeleteReceivedArgs& a) {
  db::delete_received_invoice_payment(state.pool(), a.id, a.company_id);
}

std::vector<db::ReceivedPayment> list_received_payments(const AppState& state,
                                                        const ReceivedInvoiceArgs& a) {
  return db::list_received_invoice_payments(state.pool(), a.received_invoice_id, a.company_id);
}

db::PaymentSummary get_payment_summary(const AppState& state, const InvoiceArgs& a) {
  return db::get_payment_summary(state.pool(), a.invoice_id, a.company_id);
}

db::ReceivedPaymentSummary get_received_payment_summary(const AppState& state,
                                                        const ReceivedInvoiceArgs& a) {
  return db::get_received_payment_summary(state.pool(), a.received_invoice_id, a.company_id);
}

// A company's list runs to tens of thousands of invoices: it is written as text while the
// rows stream in, with the keys and order of the records above. An invoice's payments
// come before its sum, so they wait in a second text that is reused.
JsonText list_payment_summaries(const AppState& state, const CompanyArgs& a) {
  const auto counts = db::count_payment_summaries(state.pool(), a.company_id);
  JsonTextWriter w, payments;
  // About 110 bytes a summary and 200 a payment: room enough that the text never moves.
  w.reserve(counts.invoices * 160 + counts.payments * 280 + 2);
  w.begin_array();
  auto text = [&](const std::optional<std::string_view>& v) {
    if (v) {
      payments.string(*v);
    } else {
      payments.null();
    }
  };
  db::for_each_payment_summary(
      state.pool(), a.company_id,
      [&](const db::PaymentView& p) {
        payments.begin_object();
        payments.key("id");
        payments.string(p.id);
        payments.key("invoiceId");
        payments.string(p.invoice_id);
        payments.key("companyId");
        payments.string(p.company_id);
        payments.key("amount");
        payments.string(p.amount);
        payments.key("currency");
        payments.string(p.currency);
        payments.key("paidAt");
        payments.string(p.paid_at);
        payments.key("method");
        payments.string(p.method);
        payments.key("reference");
        text(p.reference);
        payments.key("notes");
        text(p.notes);
        payments.key("createdAt");
        payments.integer(p.created_at);
        payments.end_object();
      },
      [&](const db::PaymentSummaryHead& s) {
        w.begin_object();
        w.key("invoiceId");
        w.string(s.invoice_id);
        w.key("totalAmount");
        w.string(s.total_amount);
        w.key("paidAmount");
        w.string(s.paid_amount);
        w.key("paymentStatus");
        w.string(s.payment_status);
        w.key("payments");
        w.begin_array();
        w.append_values(payments);
        w.end_array();
        w.end_object();
      });
  w.end_array();
  if (w.ok()) return JsonText::written(w.take());
  // A text the tree refuses to write: answered through the tree, so the refusal is its own.
  return JsonText::of_tree(
      util::encode_json(db::list_payment_summaries(state.pool(), a.company_id)));
}

}  // namespace

void register_payment_commands(CommandRegistry& registry) {
  registry.add("add_payment", add_payment);
  registry.add("delete_payment", delete_payment);
  registry.add("list_payments", list_payments);
  registry.add("add_received_payment", add_received_payment);
  registry.add("delete_received_payment", delete_received_payment);
  registry.add("list_received_payments", list_received_payments);
  registry.add("get_payment_summary", get_payment_summary);
  registry.add("get_received_payment_summary", get_received_payment_summary);
  registry.add("list_payment_summaries", list_payment_summaries);
}

}  // namespace tovanel
