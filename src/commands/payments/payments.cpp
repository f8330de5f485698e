#include "commands/payments/payments.hpp"

#include <cstdint>

#include "db/payments/payments.hpp"
#include "db/payments/summaries.hpp"
#include "ipc/json_text.hpp"
#include "state/app_state.hpp"
#include "util/json_record.hpp"
#include "util/record_relay.hpp"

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

struct CommandsPaymentsDeleteArgs {
  std::string payment_id;
  std::string company_id;
};
TOVANEL_JSON_RECORD(CommandsPaymentsDeleteArgs, payment_id, company_id)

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

struct CommandsPaymentsCompanyArgs {
  std::string company_id;
};
TOVANEL_JSON_RECORD(CommandsPaymentsCompanyArgs, company_id)

db::Payment add_payment(const AppState& state, const AddArgs& a) {
  return db::insert_invoice_payment(state.pool(), a.args);
}

void delete_payment(const AppState& state, const CommandsPaymentsDeleteArgs& a) {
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

// A company's list runs to tens of thousands of invoices: its text is written on the
// relay's thread, with the keys and order of the records above, while the rows are read
// on the command's. The records: a payment, and after its invoice's payments the summary.
class SummaryListText {
 public:
  enum : std::int64_t { kPayment, kSummary };

  SummaryListText(std::string_view company_id, std::size_t bytes)
      : company_id_(company_id), bytes_(bytes) {}

  static void put(util::RecordBatch& b, const db::PaymentView& p) {
    b.integer(kPayment);
    b.text(p.id);
    b.text(p.invoice_id);
    b.text(p.amount);
    b.text(p.currency);
    b.text(p.paid_at);
    b.text(p.method);
    b.optional_text(p.reference);
    b.optional_text(p.notes);
    b.integer(p.created_at);
  }
  static void put(util::RecordBatch& b, const db::PaymentSummaryHead& s) {
    b.integer(kSummary);
    b.text(s.invoice_id);
    b.text(s.total_amount);
    b.text(s.paid_amount);
    b.text(s.payment_status);
  }

  void write(const util::RecordBatch& batch) {
    start();
    for (util::RecordBatch::Reader r(batch); !r.done();) {
      if (r.integer() == kPayment) {
        payment(r);
      } else {
        summary(r);
      }
    }
  }

  // Once every record is written.
  JsonTextWriter& finished() {
    start();
    out_.end_array();
    return out_;
  }

 private:
  void start() {
    if (started_) return;
    // Set aside on this thread while the first rows are read: the text never moves.
    out_.reserve(bytes_);
    out_.begin_array();
    started_ = true;
  }

  // An invoice's payments come before its sum, so they wait in a second text, reused.
  void payment(util::RecordBatch::Reader& r) {
    payments_.begin_object();
    payments_.key("id");
    payments_.string(r.text());
    payments_.key("invoiceId");
    payments_.string(r.text());
    payments_.key("companyId");
    payments_.string(company_id_);
    payments_.key("amount");
    payments_.string(r.text());
    payments_.key("currency");
    payments_.string(r.text());
    payments_.key("paidAt");
    payments_.string(r.text());
    payments_.key("method");
    payments_.string(r.text());
    payments_.key("reference");
    payments_.optional_string(r.optional_text());
    payments_.key("notes");
    payments_.optional_string(r.optional_text());
    payments_.key("createdAt");
    payments_.integer(r.integer());
    payments_.end_object();
  }

  void summary(util::RecordBatch::Reader& r) {
    out_.begin_object();
    out_.key("invoiceId");
    out_.string(r.text());
    out_.key("totalAmount");
    out_.string(r.text());
    out_.key("paidAmount");
    out_.string(r.text());
    out_.key("paymentStatus");
    out_.string(r.text());
    out_.key("payments");
    out_.begin_array();
    out_.append_values(payments_);
    out_.end_array();
    out_.end_object();
  }

  std::string_view company_id_;
  std::size_t bytes_;
  bool started_ = false;
  JsonTextWriter out_, payments_;
};

JsonText list_payment_summaries(const AppState& state, const CommandsPaymentsCompanyArgs& a) {
  const auto counts = db::count_payment_summaries(state.pool(), a.company_id);
  // About 110 bytes a summary and 200 a payment.
  SummaryListText list(a.company_id, counts.invoices * 160 + counts.payments * 280 + 2);
  util::RecordRelay relay([&](const util::RecordBatch& batch) { list.write(batch); });
  auto put = [&](const auto& record) {
    SummaryListText::put(relay.batch(), record);
    relay.record_done();
  };
  db::for_each_payment_summary(state.pool(), a.company_id, put, put);
  relay.finish();
  JsonTextWriter& w = list.finished();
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
