#include "commands/invoices/invoices.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "commands/invoices/json.hpp"
#include "db/audit.hpp"
#include "db/partners/contacts.hpp"
#include "error/app_error.hpp"
#include "state/app_state.hpp"
#include "util/dates.hpp"
#include "util/text.hpp"

namespace tovanel::db {

void to_json(util::Json& j, const InvoiceStatus& status) {
  j = std::string(invoice_status_word(status));
}

void from_json(const util::Json& j, InvoiceStatus& status) {
  std::string text;
  if (j.is_string()) {
    text = j.get<std::string>();
  } else if (j.is_object() && j.size() == 1 && j.begin().value().is_null()) {
    text = j.begin().key();
  } else {
    throw util::JsonFieldError::wrong_type(j, "a string");
  }
  const auto parsed = parse_invoice_status(text);
  if (!parsed) {
    throw util::JsonFieldError::bad_value(fmt::format(
        "unknown variant `{}`, expected one of `DRAFT`, `QUEUED`, `SUBMITTED`, `VALIDATED`, "
        "`REJECTED`, `STORNED`",
        text));
  }
  status = *parsed;
}

}  // namespace tovanel::db

namespace tovanel {
namespace {

constexpr std::string_view kInvoicesSelectCompany = "Selectați o companie activă.";
constexpr std::string_view kInvoicesBadDate =
    "{} invalidă: '{}' — folosiți o dată calendaristică reală (AAAA-LL-ZZ).";

struct ListInvoicesArgs {
  std::optional<db::InvoiceFilter> filter;
};
TOVANEL_JSON_RECORD(ListInvoicesArgs, filter)

struct InvoiceKey {
  std::string id;
  std::string company_id;
};
TOVANEL_JSON_RECORD(InvoiceKey, id, company_id)

struct InvoiceIdKey {
  std::string invoice_id;
  std::string company_id;
};
TOVANEL_JSON_RECORD(InvoiceIdKey, invoice_id, company_id)

struct CreateDraftArgs {
  db::CreateInvoiceInput input;
};
TOVANEL_JSON_RECORD(CreateDraftArgs, input)

struct UpdateDraftArgs {
  std::string id;
  std::string company_id;
  db::CreateInvoiceInput input;
};
TOVANEL_JSON_RECORD(UpdateDraftArgs, id, company_id, input)

struct InvoicesSetStatusArgs {
  std::string id;
  std::string company_id;
  db::InvoiceStatus status = db::InvoiceStatus::Draft;
  std::optional<std::string> message;
};
TOVANEL_JSON_RECORD(InvoicesSetStatusArgs, id, company_id, status, message)

struct StornoArgs {
  std::string invoice_id;
  std::string company_id;
  std::string reason;
  std::optional<std::string> due_date;
};
TOVANEL_JSON_RECORD(StornoArgs, invoice_id, company_id, reason, due_date)

db::Pool& pool_of(const AppState& state) { return state.pool(); }

void check_filter_date(const std::optional<std::string>& value, std::string_view label) {
  if (!value) return;
  const std::string trimmed = util::trim(*value);
  if (trimmed.empty()) return;
  if (!util::parse_iso_date(trimmed)) {
    throw AppError::validation(fmt::format(fmt::runtime(kInvoicesBadDate), label, *value));
  }
}

db::InvoicePage list_invoices(const AppState& state, const ListInvoicesArgs& args) {
  const db::InvoiceFilter filter = args.filter.value_or(db::InvoiceFilter{});
  if (!filter.company_id || filter.company_id->empty()) {
    throw AppError::validation(std::string(kInvoicesSelectCompany));
  }
  check_filter_date(filter.date_from, "Data de început");
  check_filter_date(filter.date_to, "Data de sfârșit");
  db::InvoicePage page = db::query_invoice_page(pool_of(state), filter);
  if (filter.page && filter.page->names.value_or(false)) {
    std::vector<std::string> ids;
    for (const auto& i : page.items) {
      if (!i.contact_id.empty() && std::find(ids.begin(), ids.end(), i.contact_id) == ids.end())
        ids.push_back(i.contact_id);
    }
    auto& partners = page.partners.emplace();
    if (!ids.empty()) {
      for (auto& c : db::contacts_by_ids(pool_of(state), *filter.company_id, ids))
        partners.push_back({std::move(c.id), std::move(c.legal_name)});
    }
  }
  return page;
}

db::InvoiceDetail get_invoice(const AppState& state, const InvoiceKey& args) {
  db::InvoiceDetail detail = db::fetch_invoice_detail(pool_of(state), args.id);
  if (detail.invoice.company_id != args.company_id) throw AppError::not_found();
  return detail;
}

db::Invoice create_invoice_draft(const AppState& state, const CreateDraftArgs& args) {
  db::Invoice invoice = db::insert_invoice_draft(pool_of(state), args.input);
  db::write_audit_log(pool_of(state), "invoice_created", "invoice", invoice.id, invoice.company_id,
                      std::nullopt);
  return invoice;
}

db::Invoice update_invoice_draft(const AppState& state, const UpdateDraftArgs& args) {
  db::Invoice invoice =
      db::update_invoice_draft(pool_of(state), args.id, args.company_id, args.input);
  db::write_audit_log(pool_of(state), "invoice_updated", "invoice", args.id, args.company_id,
                      std::nullopt);
  return invoice;
}

void set_invoice_status(const AppState& state, const InvoicesSetStatusArgs& args) {
  const std::string from =
      db::set_invoice_status(pool_of(state), args.id, args.company_id, args.status, args.message);
  // Who moved the invoice, from where to where, and why.
  util::Json metadata = {{"from", from},
                         {"to", std::string(db::invoice_status_word(args.status))},
                         {"message", args.message ? util::Json(*args.message) : util::Json()}};
  const auto user = current_session_user(state);
  db::write_audit_log_attributed(pool_of(state), "invoice_status_changed", "invoice", args.id,
                                 args.company_id, metadata.dump(),
                                 user ? std::optional(user->id) : std::nullopt,
                                 user ? std::optional(user->username) : std::nullopt);
}

void delete_invoice(const AppState& state, const InvoiceKey& args) {
  db::delete_invoice(pool_of(state), args.id, args.company_id);
  db::write_audit_log(pool_of(state), "invoice_deleted", "invoice", args.id, args.company_id,
                      std::nullopt);
}

db::Invoice devalidate_invoice(const AppState& state, const InvoiceIdKey& args) {
  db::Invoice invoice = db::devalidate_invoice(pool_of(state), args.invoice_id, args.company_id);
  db::write_audit_log(pool_of(state), "invoice_devalidated", "invoice", args.invoice_id,
                      args.company_id, invoice.full_number);
  return invoice;
}

void reopen_rejected_invoice(const AppState& state, const InvoiceIdKey& args) {
  db::reopen_rejected_invoice(pool_of(state), args.invoice_id, args.company_id);
  db::write_audit_log(pool_of(state), "invoice_reopened_rejected", "invoice", args.invoice_id,
                      args.company_id, std::nullopt);
}

db::Invoice storno_invoice(const AppState& state, const StornoArgs& args) {
  db::Invoice storno = db::storno_invoice(pool_of(state), args.invoice_id, args.company_id,
                                          args.reason, args.due_date);
  const std::string source_number = db::fetch_invoice(pool_of(state), args.invoice_id).full_number;
  db::write_audit_log(pool_of(state), "invoice_stornoed", "invoice", storno.id, storno.company_id,
                      source_number);
  return storno;
}

std::string duplicate_invoice(const AppState& state, const InvoiceIdKey& args) {
  const std::string id = db::duplicate_invoice(pool_of(state), args.invoice_id, args.company_id);
  const std::string source_number = db::fetch_invoice(pool_of(state), args.invoice_id).full_number;
  db::write_audit_log(pool_of(state), "invoice_duplicated", "invoice", id, args.company_id,
                      source_number);
  return id;
}

}  // namespace

void register_invoice_commands(CommandRegistry& registry) {
  registry.add("list_invoices", list_invoices);
  registry.add("get_invoice", get_invoice);
  registry.add("create_invoice_draft", create_invoice_draft);
  registry.add("update_invoice_draft", update_invoice_draft);
  registry.add("set_invoice_status", set_invoice_status);
  registry.add("delete_invoice", delete_invoice);
  registry.add("devalidate_invoice", devalidate_invoice);
  registry.add("reopen_rejected_invoice", reopen_rejected_invoice);
  registry.add("storno_invoice", storno_invoice);
  registry.add("duplicate_invoice", duplicate_invoice);
}

}  // namespace tovanel
