#include "commands/invoices/invoices.hpp"
#include "commands/invoices/json.hpp"
#include "db/audit.hpp"
#include "error/app_error.hpp"
#include "state/app_state.hpp"

namespace tovanel {
namespace {

struct CreateRecurringArgs {
  std::string company_id;
  std::string template_name;
  std::string client_id;
  std::string frequency;
  std::string next_issue_date;
  std::int64_t day_of_month = 0;
  bool auto_submit_anaf = false;
  std::string series;
  std::string lines_json;
  std::optional<std::string> notes;
  std::optional<std::string> contract_id;
};
TOVANEL_JSON_RECORD(CreateRecurringArgs, company_id, template_name, client_id, frequency,
                    next_issue_date, day_of_month, auto_submit_anaf, series, lines_json, notes,
                    contract_id)

struct UpdateRecurringArgs {
  std::string id;
  std::string company_id;
  std::string template_name;
  std::string frequency;
  std::string next_issue_date;
  std::int64_t day_of_month = 0;
  bool auto_submit_anaf = false;
  bool active = true;
  std::string series;
  std::string lines_json;
  std::optional<std::string> notes;
  // Absent or null detaches the template from its contract.
  std::optional<std::string> contract_id;
};
TOVANEL_JSON_RECORD(UpdateRecurringArgs, id, company_id, template_name, frequency, next_issue_date,
                    day_of_month, auto_submit_anaf, active, series, lines_json, notes, contract_id)

struct InvoicesRecurringCreateArgs {
  CreateRecurringArgs args;
};
TOVANEL_JSON_RECORD(InvoicesRecurringCreateArgs, args)

struct InvoicesRecurringUpdateArgs {
  UpdateRecurringArgs args;
};
TOVANEL_JSON_RECORD(InvoicesRecurringUpdateArgs, args)

struct InvoicesRecurringCompanyArgs {
  std::string company_id;
};
TOVANEL_JSON_RECORD(InvoicesRecurringCompanyArgs, company_id)

struct ToggleArgs {
  std::string id;
  std::string company_id;
  bool active = false;
};
TOVANEL_JSON_RECORD(ToggleArgs, id, company_id, active)

struct TemplateKey {
  std::string id;
  std::string company_id;
};
TOVANEL_JSON_RECORD(TemplateKey, id, company_id)

template <class A>
db::RecurringTemplateInput template_input(const A& a) {
  return {a.template_name,
          a.frequency,
          a.next_issue_date,
          a.day_of_month,
          a.auto_submit_anaf,
          a.series,
          a.lines_json,
          a.notes,
          a.contract_id && !a.contract_id->empty() ? a.contract_id : std::nullopt};
}

db::RecurringInvoice create_recurring_invoice(const AppState& state,
                                              const InvoicesRecurringCreateArgs& in) {
  const auto& a = in.args;
  return db::insert_recurring_invoice(state.pool(), a.company_id, a.client_id, template_input(a));
}

std::vector<db::RecurringInvoice> list_recurring_invoices(
    const AppState& state, const InvoicesRecurringCompanyArgs& args) {
  return db::list_recurring_invoices(state.pool(), args.company_id);
}

void update_recurring_invoice(const AppState& state, const InvoicesRecurringUpdateArgs& in) {
  const auto& a = in.args;
  if (!db::update_recurring_invoice(state.pool(), a.id, a.company_id, template_input(a),
                                    a.active)) {
    throw AppError::not_found();
  }
  db::write_audit_log(state.pool(), "recurring_updated", "recurring", a.id, a.company_id,
                      std::nullopt);
}

void toggle_recurring_active(const AppState& state, const ToggleArgs& args) {
  if (!db::set_recurring_active(state.pool(), args.id, args.company_id, args.active)) {
    throw AppError::not_found();
  }
  db::write_audit_log(state.pool(), "recurring_updated", "recurring", args.id, args.company_id,
                      std::string(args.active ? "activated" : "paused"));
}

void delete_recurring_invoice(const AppState& state, const TemplateKey& args) {
  if (!db::delete_recurring_invoice(state.pool(), args.id, args.company_id)) {
    throw AppError::not_found();
  }
}

}  // namespace

void register_recurring_commands(CommandRegistry& registry) {
  registry.add("create_recurring_invoice", create_recurring_invoice);
  registry.add("list_recurring_invoices", list_recurring_invoices);
  registry.add("update_recurring_invoice", update_recurring_invoice);
  registry.add("toggle_recurring_active", toggle_recurring_active);
  registry.add("delete_recurring_invoice", delete_recurring_invoice);
}

}  // namespace tovanel
