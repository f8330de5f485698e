#pragma once
// The JSON form of the invoice records (camelCase keys in declaration order; absent
// optionals written as null). Include where an invoice crosses the command boundary.

#include "db/invoices/advance_settlements.hpp"
#include "db/invoices/invoices.hpp"
#include "db/invoices/recurring.hpp"
#include "util/json_record.hpp"

namespace tovanel::db {

// A status is its upper-case word; {"WORD": null} reads the same. Other values are
// refused with the list of the six words.
void to_json(util::Json& j, const InvoiceStatus& status);
void from_json(const util::Json& j, InvoiceStatus& status);

TOVANEL_JSON_RECORD(Invoice, id, company_id, contact_id, series, number, full_number, issue_date,
                    due_date, currency, exchange_rate, subtotal_amount, vat_amount, total_amount,
                    payable_amount, status, anaf_upload_id, anaf_index, anaf_submitted_at,
                    anaf_validated_at, anaf_rejected_at, xml_path, pdf_path, signature_xml_path,
                    rejection_reason, rejection_code, notes, payment_means_code, invoice_kind,
                    storno_of_invoice_id, created_at, updated_at)
TOVANEL_JSON_RECORD(InvoiceLine, id, invoice_id, position, name, description, quantity, unit,
                    unit_price, vat_rate, vat_category, subtotal_amount, vat_amount, total_amount,
                    cpv_code, art331_code, revenue_kind)
TOVANEL_JSON_RECORD(InvoiceEvent, id, invoice_id, event_type, message, metadata, created_at)
TOVANEL_JSON_RECORD(InvoiceDetail, invoice, lines, events)
TOVANEL_JSON_RECORD(CreateLineInput, name, description, quantity, unit, unit_price, vat_rate,
                    vat_category, cpv_code, art331_code, revenue_kind)
TOVANEL_JSON_RECORD(CreateInvoiceInput, company_id, contact_id, series, issue_date, due_date,
                    currency, exchange_rate, notes, payment_means_code, invoice_kind, lines)
TOVANEL_JSON_RECORD(InvoicePageRequest, limit, offset, count, names)
TOVANEL_JSON_RECORD(InvoiceFilter, company_id, statuses, date_from, date_to, query, page)
TOVANEL_JSON_RECORD(InvoicePartner, id, legal_name)
TOVANEL_JSON_RECORD(InvoicePage, items, total, offset, limit, partners)
TOVANEL_JSON_RECORD(RecurringInvoice, id, company_id, template_name, client_id, frequency,
                    next_issue_date, day_of_month, auto_submit_anaf, active, series, lines_json,
                    notes, created_at, updated_at, contract_id)
TOVANEL_JSON_RECORD(AdvanceSettlement, id, company_id, final_invoice_id, advance_invoice_id,
                    advance_base, advance_vat, advance_vat_rate, created_at)
TOVANEL_JSON_RECORD(CreateAdvanceSettlementInput, company_id, final_invoice_id, advance_invoice_id,
                    advance_base, advance_vat, advance_vat_rate)
TOVANEL_JSON_RECORD(AdvanceReceivedSettlement, id, company_id, final_received_id,
                    advance_received_id, advance_base, advance_vat, advance_vat_rate, created_at)
TOVANEL_JSON_RECORD(CreateAdvanceReceivedSettlementInput, company_id, final_received_id,
                    advance_received_id, advance_base, advance_vat, advance_vat_rate)

}  // namespace tovanel::db
