#include "commands/sales/quotes.hpp"

#include "commands/invoices/json.hpp"
#include "db/sales/quotes.hpp"
#include "state/app_state.hpp"
#include "util/json_record.hpp"

namespace tovanel::db {

TOVANEL_JSON_RECORD(Quote, id, company_id, contact_id, kind, series, number, full_number,
                    issue_date, valid_until, currency, exchange_rate, subtotal_amount, vat_amount,
                    total_amount, status, notes, accepted_at, converted_invoice_id, created_at,
                    updated_at)
TOVANEL_JSON_RECORD(Order, id, company_id, contact_id, series, number, full_number, order_date,
                    expected_delivery, currency, exchange_rate, subtotal_amount, vat_amount,
                    total_amount, status, notes, converted_invoice_id, created_at, updated_at)
TOVANEL_JSON_RECORD(QuoteLine, id, quote_id, position, name, description, quantity, unit,
                    unit_price, vat_rate, vat_category, subtotal_amount, vat_amount, total_amount,
                    revenue_kind, cost_section)
TOVANEL_JSON_RECORD(OrderLine, id, order_id, position, name, description, quantity, unit,
                    unit_price, vat_rate, vat_category, subtotal_amount, vat_amount, total_amount,
                    revenue_kind, qty_reserved)
TOVANEL_JSON_RECORD(QuoteWithLines, quote, lines)
TOVANEL_JSON_RECORD(OrderWithLines, order, lines)
TOVANEL_JSON_RECORD(CreateQuoteLineInput, name, description, quantity, unit, unit_price, vat_rate,
                    vat_category, revenue_kind, cost_section)
TOVANEL_JSON_RECORD(CreateOrderLineInput, name, description, quantity, unit, unit_price, vat_rate,
                    vat_category, revenue_kind, qty_reserved)
TOVANEL_JSON_RECORD(QuoteContent, contact_id, kind, series, issue_date, valid_until, currency,
                    exchange_rate, notes, lines)
TOVANEL_JSON_RECORD(OrderContent, contact_id, series, order_date, expected_delivery, currency,
                    exchange_rate, notes, lines)

}  // namespace tovanel::db

namespace tovanel {
namespace {

// A new document's content with its company beside it, as the create commands take it.
struct CreateQuoteInput : db::QuoteContent {
  std::string company_id;
};
TOVANEL_JSON_RECORD(CreateQuoteInput, company_id, contact_id, kind, series, issue_date, valid_until,
                    currency, exchange_rate, notes, lines)

struct CreateOrderInput : db::OrderContent {
  std::string company_id;
};
TOVANEL_JSON_RECORD(CreateOrderInput, company_id, contact_id, series, order_date, expected_delivery,
                    currency, exchange_rate, notes, lines)

struct CreateQuoteArgs {
  CreateQuoteInput args;
};
TOVANEL_JSON_RECORD(CreateQuoteArgs, args)

struct CreateOrderArgs {
  CreateOrderInput args;
};
TOVANEL_JSON_RECORD(CreateOrderArgs, args)

struct UpdateQuoteArgs {
  std::string id;
  std::string company_id;
  db::QuoteContent input;
};
TOVANEL_JSON_RECORD(UpdateQuoteArgs, id, company_id, input)

struct UpdateOrderArgs {
  std::string id;
  std::string company_id;
  db::OrderContent input;
};
TOVANEL_JSON_RECORD(UpdateOrderArgs, id, company_id, input)

struct CommandsQuotesStatusArgs {
  std::string id;
  std::string company_id;
  std::string status;
};
TOVANEL_JSON_RECORD(CommandsQuotesStatusArgs, id, company_id, status)

struct DocKey {
  std::string id;
  std::string company_id;
};
TOVANEL_JSON_RECORD(DocKey, id, company_id)

struct CommandsQuotesCompanyArgs {
  std::string company_id;
};
TOVANEL_JSON_RECORD(CommandsQuotesCompanyArgs, company_id)

struct ConvertQuoteArgs {
  std::string company_id;
  std::string quote_id;
};
TOVANEL_JSON_RECORD(ConvertQuoteArgs, company_id, quote_id)

struct ConvertOrderArgs {
  std::string company_id;
  std::string order_id;
};
TOVANEL_JSON_RECORD(ConvertOrderArgs, company_id, order_id)

db::Quote create_quote(const AppState& state, const CreateQuoteArgs& in) {
  return db::create_quote(state.pool(), in.args.company_id, in.args);
}

db::Order create_order(const AppState& state, const CreateOrderArgs& in) {
  return db::create_order(state.pool(), in.args.company_id, in.args);
}

db::Quote update_quote(const AppState& state, const UpdateQuoteArgs& a) {
  return db::update_quote(state.pool(), a.id, a.company_id, a.input);
}

db::Order update_order(const AppState& state, const UpdateOrderArgs& a) {
  return db::update_order(state.pool(), a.id, a.company_id, a.input);
}

db::Quote set_quote_status(const AppState& state, const CommandsQuotesStatusArgs& a) {
  return db::set_quote_status(state.pool(), a.id, a.company_id, a.status);
}

db::Order set_order_status(const AppState& state, const CommandsQuotesStatusArgs& a) {
  return db::set_order_status(state.pool(), a.id, a.company_id, a.status);
}

void delete_quote(const AppState& state, const DocKey& a) {
  db::delete_quote(state.pool(), a.id, a.company_id);
}

void delete_order(const AppState& state, const DocKey& a) {
  db::delete_order(state.pool(), a.id, a.company_id);
}

db::Invoice convert_quote_to_invoice(const AppState& state, const ConvertQuoteArgs& a) {
  return db::convert_quote_to_invoice(state.pool(), a.company_id, a.quote_id);
}

db::Invoice convert_order_to_invoice(const AppState& state, const ConvertOrderArgs& a) {
  return db::convert_order_to_invoice(state.pool(), a.company_id, a.order_id);
}

db::QuoteWithLines get_quote(const AppState& state, const DocKey& a) {
  return db::fetch_quote_with_lines(state.pool(), a.id, a.company_id);
}

db::OrderWithLines get_order(const AppState& state, const DocKey& a) {
  return db::fetch_order_with_lines(state.pool(), a.id, a.company_id);
}

std::vector<db::Quote> list_quotes(const AppState& state, const CommandsQuotesCompanyArgs& a) {
  return db::list_quotes(state.pool(), a.company_id);
}

std::vector<db::Order> commands_quotes_list_orders(const AppState& state,
                                                   const CommandsQuotesCompanyArgs& a) {
  return db::list_orders(state.pool(), a.company_id);
}

}  // namespace

void register_quote_commands(CommandRegistry& registry) {
  registry.add("create_quote", create_quote);
  registry.add("create_order", create_order);
  registry.add("update_quote", update_quote);
  registry.add("update_order", update_order);
  registry.add("set_quote_status", set_quote_status);
  registry.add("set_order_status", set_order_status);
  registry.add("delete_quote", delete_quote);
  registry.add("delete_order", delete_order);
  registry.add("convert_quote_to_invoice", convert_quote_to_invoice);
  registry.add("convert_order_to_invoice", convert_order_to_invoice);
  registry.add("get_quote", get_quote);
  registry.add("get_order", get_order);
  registry.add("list_quotes", list_quotes);
  registry.add("list_orders", commands_quotes_list_orders);
}

}  // namespace tovanel
