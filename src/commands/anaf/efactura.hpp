#pragma once
// Sending issued invoices to e-Factura and asking what became of them.
//
//   anaf_submit_invoice       {companyId, invoiceId, testMode} -> the upload index
//   anaf_check_invoice_status {companyId, invoiceId, testMode} -> the authority's state text
//
// A submission claims the invoice (DRAFT -> QUEUED), writes and checks its UBL XML, keeps
// it in the archive's sent folder, uploads it and settles it: SUBMITTED with the upload
// index; back to DRAFT when nothing reached the authority or it refused the file; left
// QUEUED with an UPLOAD_AMBIGUOUS event when the file may have gone without an answer.

#include <optional>
#include <string>

#include "db/invoices/records.hpp"
#include "ipc/dispatcher.hpp"

namespace tovanel {

// The submission of one invoice, for the command and the recurring-invoice task. Throws
// AppError: Validation when the invoice is not a claimable draft of the company, when the
// national rules fail or the upload's outcome is unknown; Other with the upload's text.
std::string submit_invoice_to_anaf(App& app, const AppState& state, const std::string& company_id,
                                   const std::string& invoice_id, bool test);

// Stores the in-app notice of an invoice the authority refused (once per upload) and tells
// the window; failures are only logged.
void store_rejection_notice(App& app, const AppState& state, const db::Invoice& invoice,
                            const std::optional<std::string>& reason);

void register_efactura_commands(CommandRegistry& registry);

}  // namespace tovanel
