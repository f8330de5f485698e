#pragma once
// Quotes (offers and estimates) and customer orders: two twins that share one design.
// Each takes its number from its own counter on the company row inside the creating
// transaction, is edited only as a draft, moves along a short status table and is turned
// once into a draft invoice under the `converting` latch.
//
// Every status write names the status it was checked against (and an idle latch), so two
// requests that overlap can never together make a change the table refuses; a write that
// finds the row changed answers Validation with the "changed meanwhile" sentence.
//
// Errors: NotFound for a document missing or of another company, Validation with the
// Romanian sentence of the refused rule, Database for SQL failures (CHECK, UNIQUE and
// foreign-key violations included).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/invoices/records.hpp"
#include "db/pool/pool.hpp"

namespace tovanel::db {

struct Quote {
  std::string id;
  std::string company_id;
  std::optional<std::string> contact_id;
  std::string kind;
  std::optional<std::string> series;
  std::int64_t number = 0;
  std::optional<std::string> full_number;
  std::string issue_date;
  std::optional<std::string> valid_until;
  std::string currency;
  std::optional<std::string> exchange_rate;
  std::string subtotal_amount;
  std::string vat_amount;
  std::string total_amount;
  std::string status;
  std::optional<std::string> notes;
  std::optional<std::int64_t> accepted_at;
  std::optional<std::string> converted_invoice_id;
  std::int64_t created_at = 0;
  std::int64_t updated_at = 0;
};

struct Order {
  std::string id;
  std::string company_id;
  std::optional<std::string> contact_id;
  std::optional<std::string> series;
  std::int64_t number = 0;
  std::optional<std::string> full_number;
  std::string order_date;
  std::optional<std::string> expected_delivery;
  std::string currency;
  std::optional<std::string> exchange_rate;
  std::string subtotal_amount;
  std::string vat_amount;
  std::string total_amount;
  std::string status;
  std::optional<std::string> notes;
  std::optional<std::string> converted_invoice_id;
  std::int64_t created_at = 0;
  std::int64_t updated_at = 0;
};

struct QuoteLine {
  std::string id;
  std::string quote_id;
  std::int64_t position = 0;
  std::string name;
  std::optional<std::string> description;
  std::string quantity;
  std::optional<std::string> unit;
  std::string unit_price;
  std::string vat_rate;
  std::optional<std::string> vat_category;
  std::string subtotal_amount;
  std::string vat_amount;
  std::string total_amount;
  std::optional<std::string> revenue_kind;
  std::optional<std::string> cost_section;
};

struct OrderLine {
  std::string id;
  std::string order_id;
  std::int64_t position = 0;
  std::string name;
  std::optional<std::string> description;
  std::string quantity;
  std::optional<std::string> unit;
  std::string unit_price;
  std::string vat_rate;
  std::optional<std::string> vat_category;
  std::string subtotal_amount;
  std::string vat_amount;
  std::string total_amount;
  std::optional<std::string> revenue_kind;
  std::string qty_reserved;
};

struct QuoteWithLines {
  Quote quote;
  std::vector<QuoteLine> lines;
};

struct OrderWithLines {
  Order order;
  std::vector<OrderLine> lines;
};

// A line as entered; the numbers are the screen's floats.
struct CreateQuoteLineInput {
  std::string name;
  std::optional<std::string> description;
  double quantity = 0;
  std::optional<std::string> unit;
  double unit_price = 0;
  double vat_rate = 0;
  std::string vat_category;
  std::optional<std::string> revenue_kind;
  std::optional<std::string> cost_section;
};

struct CreateOrderLineInput {
  std::string name;
  std::optional<std::string> description;
  double quantity = 0;
  std::optional<std::string> unit;
  double unit_price = 0;
  double vat_rate = 0;
  std::string vat_category;
  std::optional<std::string> revenue_kind;
  std::optional<double> qty_reserved;
};

// The header of a new or edited quote. Absent optionals follow the rules of the
// creating and editing functions below.
struct QuoteContent {
  std::optional<std::string> contact_id;
  std::optional<std::string> kind;
  std::optional<std::string> series;
  std::string issue_date;
  std::optional<std::string> valid_until;
  std::optional<std::string> currency;
  std::optional<std::string> exchange_rate;
  std::optional<std::string> notes;
  std::vector<CreateQuoteLineInput> lines;
};

struct OrderContent {
  std::optional<std::string> contact_id;
  std::optional<std::string> series;
  std::string order_date;
  std::optional<std::string> expected_delivery;
  std::optional<std::string> currency;
  std::optional<std::string> exchange_rate;
  std::optional<std::string> notes;
  std::vector<CreateOrderLineInput> lines;
};

// The line as the invoice line check sees it: a missing unit becomes "".
CreateLineInput quote_line_to_invoice_line(const CreateQuoteLineInput& line);
CreateLineInput order_line_to_invoice_line(const CreateOrderLineInput& line);

// ---- loading -----------------------------------------------------------------------------

// By id alone: for reading back a document just written within its company.
Quote fetch_quote(Pool& pool, const std::string& id);
Order fetch_order(Pool& pool, const std::string& id);
// By id and company, with the lines by position.
QuoteWithLines fetch_quote_with_lines(Pool& pool, const std::string& id,
                                      const std::string& company_id);
OrderWithLines fetch_order_with_lines(Pool& pool, const std::string& id,
                                      const std::string& company_id);
// Newest first: date, then number, both descending.
std::vector<Quote> list_quotes(Pool& pool, const std::string& company_id);
std::vector<Order> list_orders(Pool& pool, const std::string& company_id);

// ---- creation and editing ----------------------------------------------------------------

// Kind "quote" when absent, else "quote" or "deviz"; series "OFR"/"DEV" (orders "CMD")
// when absent or empty; currency "RON" when absent. The contact, when given, must be one
// of the company's. Answers the stored header.
Quote create_quote(Pool& pool, const std::string& company_id, const QuoteContent& input);
Order create_order(Pool& pool, const std::string& company_id, const OrderContent& input);

// Replaces a draft's header and lines (kind, series and currency kept when absent). The
// rewrite happens only while the document is still an idle draft inside the transaction.
Quote update_quote(Pool& pool, const std::string& id, const std::string& company_id,
                   const QuoteContent& input);
Order update_order(Pool& pool, const std::string& id, const std::string& company_id,
                   const OrderContent& input);

// ---- status and deletion -----------------------------------------------------------------

// Whether the table lets a document go from `from` to `to` (never to the same word).
bool can_transition_quote(std::string_view from, std::string_view to);
bool can_transition_order(std::string_view from, std::string_view to);

Quote set_quote_status(Pool& pool, const std::string& id, const std::string& company_id,
                       const std::string& status);
Order set_order_status(Pool& pool, const std::string& id, const std::string& company_id,
                       const std::string& status);

void delete_quote(Pool& pool, const std::string& id, const std::string& company_id);
void delete_order(Pool& pool, const std::string& id, const std::string& company_id);

// ---- conversion --------------------------------------------------------------------------

// A latch older than this many seconds counts as abandoned.
inline constexpr std::int64_t kConversionLatchSeconds = 300;

// Turns an accepted document into a DRAFT invoice of the company's series dated today (local
// date), in the document's currency and exchange rate, and marks the document invoiced.
// Of two conversions of one document only one claims it; the other is refused.
Invoice convert_quote_to_invoice(Pool& pool, const std::string& company_id,
                                 const std::string& quote_id);
Invoice convert_order_to_invoice(Pool& pool, const std::string& company_id,
                                 const std::string& order_id);

}  // namespace tovanel::db
