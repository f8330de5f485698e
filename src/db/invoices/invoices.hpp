#pragma once
// Issued invoices: loading, the list query, draft creation and update, deletion,
// devalidation, reopening, storno and duplicate. Every creator takes its number from
// the company's one counter inside its own transaction (allocate_invoice_number), so a
// failed creation consumes no number and concurrent creations get consecutive ones.
//
// Errors: NotFound for an invoice (or contact) that is missing or of another company,
// Validation with the Romanian sentence of the refused rule, Database for SQL failures.
// The status marks of the tax-authority client are in db/invoices/marks.hpp.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/invoices/records.hpp"
#include "db/pool/pool.hpp"

namespace tovanel::db {

// ---- loading -----------------------------------------------------------------------------

// By id alone (not scoped to a company); NotFound when absent.
Invoice fetch_invoice(Pool& pool, const std::string& id);
Invoice fetch_invoice(Connection& conn, const std::string& id);
// By id and company; NotFound when absent or of another company.
Invoice fetch_company_invoice(Pool& pool, const std::string& id, const std::string& company_id);
// The company's invoices whose upload awaits the authority's verdict: SUBMITTED, or QUEUED
// with an upload id; by submission time, rows without one first.
std::vector<Invoice> list_invoices_awaiting_verdict(Pool& pool, const std::string& company_id);
// By position; empty for an unknown id.
std::vector<InvoiceLine> fetch_invoice_lines(Pool& pool, const std::string& invoice_id);
// By creation time; empty for an unknown id.
std::vector<InvoiceEvent> fetch_invoice_events(Pool& pool, const std::string& invoice_id);
// Company-scoped invoice with its lines and events.
InvoiceDetail fetch_invoice_with_lines(Pool& pool, const std::string& id,
                                       const std::string& company_id);
// The same by id alone; callers compare the company themselves.
InvoiceDetail fetch_invoice_detail(Pool& pool, const std::string& id);
// The full number of the invoice a storno corrects (its link, else the "STORNO_OF:"
// marker of its notes); nullopt for an ordinary invoice. An empty text counts as present.
std::optional<std::string> load_company_invoice(Pool& pool, const Invoice& invoice);
// The issue date of the invoice a storno corrects, as stored; nullopt for an ordinary
// invoice and for a corrected invoice that is no longer found.
std::optional<std::string> load_corrected_invoice_date(Pool& pool, const Invoice& invoice);

// ---- list --------------------------------------------------------------------------------

struct InvoicePageRequest {
  std::int64_t limit = 0;
  std::int64_t offset = 0;
  // False: the page without counting every invoice that matches (a screen that shows only
  // the latest few has no use for the count, which walks the whole register).
  std::optional<bool> count;
  // True: the page also names its partners, for a screen that shows only the latest few
  // and would otherwise have to ask for them once the page is in.
  std::optional<bool> names;
};

struct InvoiceFilter {
  std::optional<std::string> company_id;
  std::optional<std::vector<InvoiceStatus>> statuses;
  std::optional<std::string> date_from;
  std::optional<std::string> date_to;
  std::optional<std::string> query;
  std::optional<InvoicePageRequest> page;
};

struct InvoicePartner {
  std::string id;
  std::string legal_name;
};

struct InvoicePage {
  std::vector<Invoice> items;
  std::optional<std::int64_t> total = 0;  // none when the request asked for no count
  std::int64_t offset = 0;
  std::int64_t limit = 0;
  // The partners the items name, when the request asked for their names.
  std::optional<std::vector<InvoicePartner>> partners;
};

inline constexpr std::int64_t kDefaultPageLimit = 500;

// Newest first (issue date, then number, both descending). Absent or empty texts mean
// no condition; the text search matches with LIKE as typed ("%" matches anything). No
// page means limit 500 from offset 0. Two statements: the count and the page; the count is
// left out when the page asks for none, unless statuses are filtered (it chooses the plan).
InvoicePage query_invoice_page(Pool& pool, const InvoiceFilter& filter);

// ---- the row and its number --------------------------------------------------------------

// A new invoice row, written as a draft; what a writer leaves alone takes a draft's defaults.
struct NewInvoiceRow {
  std::string id;
  std::string company_id;
  std::string contact_id;
  std::string series;
  std::int64_t number = 0;
  std::optional<std::string> full_number;  // the series and the number when absent
  std::string issue_date;
  std::string due_date;
  std::string currency = "RON";
  std::optional<double> exchange_rate;
  std::string subtotal;
  std::string vat;
  std::string total;
  std::optional<std::string> notes;
  std::string payment_means_code = "30";
  std::int64_t now = 0;  // created and updated
  std::optional<std::string> storno_of;
  std::string kind = "standard";
};

// The one write of an invoice row, on the caller's open transaction; every creator (the
// draft, storno and duplicate here, the recurring templates, the CSV and staged imports)
// goes through it.
void insert_invoice_row(Connection& conn, const NewInvoiceRow& row);

// Advances the company's counter on the caller's open transaction and answers the new
// number; Database when the company does not exist.
std::int64_t allocate_invoice_number(Connection& conn, const std::string& company_id);
// "FACT" and 7 -> "FACT-0007"; 12345 -> "FACT-12345".
std::string format_full_number(std::string_view series, std::int64_t number);

// The latest invoice of the company's series issued (past draft, not rejected) with a date
// after `date`, other than invoice `id`: the full number and issue date of the one whose
// order a later number dated `date` would break.
struct SeriesDateBreak {
  std::string full_number, issue_date;
};
std::optional<SeriesDateBreak> later_issued_in_series(Pool& pool, const std::string& company_id,
                                                      const std::string& series,
                                                      const std::string& date,
                                                      const std::string& id);

// ---- drafts ------------------------------------------------------------------------------

// Checks the input (lines, payment means, kind, issue date, period lock, contact of the
// company) and writes a numbered DRAFT with its lines and CREATED event in one
// transaction; with `audit_created` also its "invoice_created" audit entry, whose failure
// never fails the creation. Answers the stored invoice.
Invoice insert_invoice_draft(Pool& pool, const CreateInvoiceInput& input,
                             bool audit_created = false);

// Rewrites a DRAFT's header and lines (series, number, kind and status kept). The row
// is rewritten only while it is still DRAFT inside the transaction. Answers the invoice.
Invoice update_invoice_draft(Pool& pool, const std::string& id, const std::string& company_id,
                             const CreateInvoiceInput& input);

// ---- status ------------------------------------------------------------------------------

// Whether the generic status command may move `from` to `to` (same word: always).
bool can_transition_invoice_status(std::string_view from, std::string_view to);

// The generic status change with its event, refused in a locked month. Answers the
// status the invoice had.
std::string set_invoice_status(Pool& pool, const std::string& id, const std::string& company_id,
                               InvoiceStatus status, const std::optional<std::string>& message);

// ---- delete, devalidate, reopen ---------------------------------------------------------

// Deletes a DRAFT (only while it is still DRAFT in the deleting statement), the ledger
// notes of its settlements, and for a storno draft puts its source back to VALIDATED.
void delete_invoice(Pool& pool, const std::string& id, const std::string& company_id);

// VALIDATED, never uploaded, no payments, open month -> DRAFT; removes the invoice's
// ledger note and those of its settlements. Answers the invoice read again.
Invoice devalidate_invoice(Pool& pool, const std::string& id, const std::string& company_id);

// REJECTED in an open month -> DRAFT, upload id and index cleared.
void reopen_rejected_invoice(Pool& pool, const std::string& id, const std::string& company_id);

// ---- storno, duplicate --------------------------------------------------------------------

// A DRAFT storno of a VALIDATED invoice (negated quantities), dated today, and the
// source moved to STORNED, in one transaction. Answers the storno.
Invoice storno_invoice(Pool& pool, const std::string& source_id, const std::string& company_id,
                       const std::string& reason, const std::optional<std::string>& due_date);

// A DRAFT copy dated today with a new number; answers the new id.
std::string duplicate_invoice(Pool& pool, const std::string& source_id,
                              const std::string& company_id);

}  // namespace tovanel::db
