#include "commands/stock/avize.hpp"

#include "db/stock/avize.hpp"
#include "util/json_record.hpp"

namespace tovanel::db {
TOVANEL_JSON_RECORD(Aviz, id, company_id, contact_id, series, number, full_number, aviz_date,
                    transport_means, driver_name, vehicle_plate, destination, status, invoice_id,
                    gestiune_id, currency, exchange_rate, subtotal_amount, vat_amount, total_amount,
                    notes, created_at, updated_at)
TOVANEL_JSON_RECORD(AvizLine, id, aviz_id, position, product_id, name, description, quantity, unit,
                    unit_price, vat_rate, vat_category, subtotal_amount, vat_amount, total_amount,
                    revenue_kind)
TOVANEL_JSON_RECORD(AvizWithLines, aviz, lines)
TOVANEL_JSON_RECORD(CreateAvizLineInput, product_id, name, description, quantity, unit, unit_price,
                    vat_rate, vat_category, revenue_kind)
TOVANEL_JSON_RECORD(CreateAvizInput, company_id, contact_id, series, aviz_date, transport_means,
                    driver_name, vehicle_plate, destination, gestiune_id, currency, exchange_rate,
                    notes, lines)
}  // namespace tovanel::db

namespace tovanel {
namespace {

struct CommandsAvizeCreateArgs {
  db::CreateAvizInput input;
};
TOVANEL_JSON_RECORD(CommandsAvizeCreateArgs, input)

struct AvizArgs {
  std::string company_id;
  std::string aviz_id;
};
TOVANEL_JSON_RECORD(AvizArgs, company_id, aviz_id)

struct ConvertArgs {
  std::string company_id;
  std::string aviz_id;
  std::string invoice_id;
};
TOVANEL_JSON_RECORD(ConvertArgs, company_id, aviz_id, invoice_id)

struct CommandsAvizeCompanyArgs {
  std::string company_id;
};
TOVANEL_JSON_RECORD(CommandsAvizeCompanyArgs, company_id)

db::AvizWithLines create_aviz(const AppState& state, const CommandsAvizeCreateArgs& a) {
  return db::create_aviz(state.pool(), a.input);
}

db::AvizWithLines get_aviz(const AppState& state, const AvizArgs& a) {
  return db::get_aviz(state.pool(), a.company_id, a.aviz_id);
}

std::vector<db::Aviz> list_avize(const AppState& state, const CommandsAvizeCompanyArgs& a) {
  return db::list_avize(state.pool(), a.company_id);
}

// The note, and the negative-stock warning of its goods when there is one.
util::Json issue_aviz(const AppState& state, const AvizArgs& a) {
  const db::IssuedAviz issued = db::issue_aviz(state.pool(), a.company_id, a.aviz_id);
  util::Json out = issued.aviz;
  out["stockWarning"] = issued.warning ? util::Json(*issued.warning) : util::Json();
  return out;
}

db::Aviz convert_aviz_to_invoice(const AppState& state, const ConvertArgs& a) {
  return db::convert_aviz_to_invoice(state.pool(), a.company_id, a.aviz_id, a.invoice_id);
}

}  // namespace

void register_aviz_commands(CommandRegistry& registry) {
  registry.add("create_aviz", create_aviz);
  registry.add("get_aviz", get_aviz);
  registry.add("list_avize", list_avize);
  registry.add("issue_aviz", issue_aviz);
  registry.add("convert_aviz_to_invoice", convert_aviz_to_invoice);
}

}  // namespace tovanel
