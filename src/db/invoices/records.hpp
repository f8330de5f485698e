#pragma once
// The records of an issued invoice: the `invoices` row, its lines and its history, the
// input of a new or edited draft, and the status words. Plain data; the JSON form lives
// with the invoice commands (commands/invoices/json.hpp).
//
// Money, quantities and rates are decimal text exactly as stored; parse them with
// util::Decimal::parse. Ids are UUID v7 text; times are Unix seconds.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovanel::db {

// The six status words, in their ordinal order.
enum class InvoiceStatus { Draft, Queued, Submitted, Validated, Rejected, Storned };

// "DRAFT", "QUEUED", "SUBMITTED", "VALIDATED", "REJECTED", "STORNED".
std::string_view invoice_status_word(InvoiceStatus status);
// The exact upper-case word; any other text gives nullopt.
std::optional<InvoiceStatus> parse_invoice_status(std::string_view word);

// One `invoices` row (without the file fingerprints and the delivery-note link).
struct Invoice {
  std::string id;
  std::string company_id;
  std::string contact_id;
  std::string series;
  std::int64_t number = 0;
  std::string full_number;
  std::string issue_date;
  std::string due_date;
  std::string currency;
  std::optional<double> exchange_rate;
  std::string subtotal_amount;
  std::string vat_amount;
  std::string total_amount;
  // What the customer owes: the total less the advances the invoice settles (the total
  // itself when it settles none).
  std::string payable_amount;
  std::string status;  // the stored word, unchanged
  std::optional<std::string> anaf_upload_id;
  std::optional<std::string> anaf_index;
  std::optional<std::int64_t> anaf_submitted_at;
  std::optional<std::int64_t> anaf_validated_at;
  std::optional<std::int64_t> anaf_rejected_at;
  std::optional<std::string> xml_path;
  std::optional<std::string> pdf_path;
  std::optional<std::string> signature_xml_path;
  std::optional<std::string> rejection_reason;
  std::optional<std::string> rejection_code;
  std::optional<std::string> notes;
  std::string payment_means_code;
  std::string invoice_kind;  // "standard" or "advance"
  std::optional<std::string> storno_of_invoice_id;
  std::int64_t created_at = 0;
  std::int64_t updated_at = 0;
};

// One `invoice_line_items` row.
struct InvoiceLine {
  std::string id;
  std::string invoice_id;
  std::int64_t position = 0;
  std::string name;
  std::optional<std::string> description;
  std::string quantity;    // at most 6 decimals
  std::string unit;        // as entered
  std::string unit_price;  // as entered, at most 6 decimals
  std::string vat_rate;    // percent; 0 for categories other than S
  std::string vat_category;
  std::string subtotal_amount;  // round(quantity x unit_price, 2)
  std::string vat_amount;
  std::string total_amount;
  std::optional<std::string> cpv_code;
  std::optional<std::string> art331_code;
  std::string revenue_kind;  // product, service, goods, reduction, fixed_asset
};

// One `invoice_events` row.
struct InvoiceEvent {
  std::string id;
  std::string invoice_id;
  std::string event_type;
  std::string message;
  std::optional<std::string> metadata;
  std::int64_t created_at = 0;
};

// An invoice with its lines (by position) and events (by time).
struct InvoiceDetail {
  Invoice invoice;
  std::vector<InvoiceLine> lines;
  std::vector<InvoiceEvent> events;
};

// A line as entered; the numbers are the screen's floats.
struct CreateLineInput {
  std::string name;
  std::optional<std::string> description;
  double quantity = 0;
  std::string unit;
  double unit_price = 0;
  double vat_rate = 0;
  std::string vat_category;
  std::optional<std::string> cpv_code;
  std::optional<std::string> art331_code;
  std::optional<std::string> revenue_kind;
};

// A new invoice, or the new content of a draft.
struct CreateInvoiceInput {
  std::string company_id;
  std::string contact_id;
  std::string series;
  std::string issue_date;
  std::string due_date;
  std::optional<std::string> currency;
  std::optional<double> exchange_rate;
  std::optional<std::string> notes;
  std::optional<std::string> payment_means_code;
  std::optional<std::string> invoice_kind;
  std::vector<CreateLineInput> lines;
};

}  // namespace tovanel::db
