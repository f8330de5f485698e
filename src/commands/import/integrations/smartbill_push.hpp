#pragma once
// The online invoicing service: a company's user name (a setting) and API token (only in the
// credential store), and the push of one issued invoice: set_smartbill_credentials,
// get_smartbill_credentials, smartbill_push_invoice.
//
// A push is recorded on the invoice's history before the request leaves and refused while
// one is under way or after one succeeded, so the service never issues an invoice twice.

#include <chrono>
#include <optional>
#include <string>

#include "core/platform.hpp"
#include "db/companies/companies.hpp"
#include "db/invoices/records.hpp"
#include "db/partners/contacts.hpp"
#include "ipc/dispatcher.hpp"
#include "util/json.hpp"

namespace tovanel {

// Where pushes go. Tests point them at a loopback server and name its certificate;
// TOVANEL_SMARTBILL_URL and TOVANEL_SMARTBILL_CA_FILE override both for the whole program.
struct SmartbillSettings {
  std::string base_url = "https://ws.smartbill.ro";
  std::optional<std::string> ca_file;
  std::chrono::milliseconds timeout{30'000};
};
SmartbillSettings smartbill_settings();
void set_smartbill_settings(SmartbillSettings settings);

// Sends the company's invoice to the service and answers the link (else the number, else
// the whole answer) it returns. Validation when the credentials are missing or the invoice
// was pushed already or is being pushed; NotFound for another company's invoice or contact;
// Other for a failed request (the time limit included), a refusal by the service or an
// answer that is not JSON. Nothing stays marked after a failure.
std::string push_invoice_to_smartbill(db::Pool& pool, CredentialStore& store,
                                      const std::string& company_id, const std::string& invoice_id);

// The invoice document sent to the service (keys in byte order). Pure.
util::Json smartbill_invoice_document(const db::Company& company, const db::InvoiceDetail& detail,
                                      const db::Contact& contact);

// "Normala", "Redusa" or "Scutita" for a line's rate text.
std::string smartbill_tax_name(std::string_view vat_rate);

void register_smartbill_commands(CommandRegistry& registry);

}  // namespace tovanel
