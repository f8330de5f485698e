#pragma once
// Received e-invoices and their VAT breakdown: the register's reads, the review columns,
// the re-read of the VAT totals and the insert of one imported invoice.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/pool/pool.hpp"
#include "db/sqlite.hpp"

namespace tovanel::db {

struct ReceivedVatLine {
  std::string vat_rate;
  std::string vat_category;
  std::string base_amount;
  std::string vat_amount;
  // A reverse-charge line's art. 331 category, given by hand; kept when the XML is read again.
  std::optional<std::string> art331_code = std::nullopt;
  std::string id = {};  // empty before the line is stored
  // The account the line is booked on, chosen by hand; none books it on its kind's default.
  std::optional<std::string> account_code = std::nullopt;
};

struct ReceivedForeignVat {
  std::string state;  // the supplier's state, e.g. "FR"
  std::string vat_rate;
  std::string vat_category;
  std::string base_amount;
  std::string vat_amount;
  std::string id;
  std::optional<std::string> account_code;
};

struct ReceivedInvoice {
  std::string id;
  std::string company_id;
  std::string anaf_download_id;
  std::optional<std::string> anaf_index;
  std::string issuer_cui;
  std::string issuer_name;
  std::optional<std::string> series;
  std::optional<std::string> number;
  std::string total_amount;
  std::optional<std::string> net_amount;
  // Every amount in the invoice's own currency (vat_amount_document repeats the VAT); the
  // _ron figures beside them in lei: the VAT as the invoice states it, else from the rate.
  std::optional<std::string> vat_amount;
  std::optional<std::string> vat_amount_document;
  std::optional<std::string> net_amount_ron;
  std::optional<std::string> vat_amount_ron;
  std::optional<std::string> total_amount_ron;
  // The total with VAT and the part of it paid before the invoice; total_amount is the rest.
  std::optional<std::string> tax_inclusive_amount;
  std::optional<std::string> prepaid_amount;
  // A prepaid part that no settled advance of the supplier covers in the books.
  bool prepaid_uncovered = false;
  std::string currency;
  std::optional<double> exchange_rate;  // null when unknown or not finite
  std::string issue_date;
  std::string xml_path;
  std::optional<std::string> pdf_path;
  std::string status;
  std::string intra_eu_kind;
  bool is_advance = false;
  std::int64_t downloaded_at = 0;
  std::int64_t created_at = 0;
  // The file's name when the invoice was imported from a file by hand; read by the detail.
  std::optional<std::string> source_file;
  // VAT another state charged (see util::foreign_vat_state): booked with the cost, in no
  // return; read by the detail.
  std::vector<ReceivedForeignVat> foreign_vat;
  // The VAT lines the returns read, as stored; read by the detail.
  std::vector<ReceivedVatLine> vat_lines;
  // What a line without an account of its own is booked on (607, or the services' account
  // for services bought), and the account offered for it: the supplier's last choice, else
  // that default.
  std::string default_account;
  std::string suggested_account;
};

// The five review words, in their fixed order.
inline constexpr std::array<const char*, 5> kReceivedStatuses = {"NEW", "REVIEWED", "APPROVED",
                                                                 "REJECTED", "ARCHIVED"};

struct ReceivedQuery {
  std::string company_id;
  std::vector<std::string> statuses;  // empty: every status
  std::int64_t limit = 500;
  std::int64_t offset = 0;
};

struct ReceivedPage {
  std::vector<ReceivedInvoice> items;
  std::int64_t total = 0;
};

ReceivedPage list_received_invoices(Pool& pool, const ReceivedQuery& query);
// NotFound for an unknown id or another company's.
ReceivedInvoice fetch_received_invoice(Pool& pool, const std::string& id,
                                       const std::string& company_id);
// Approved advances of the supplier not yet settled in full, without reverse charge.
std::vector<ReceivedInvoice> list_received_advance_candidates(Pool& pool,
                                                              const std::string& company_id,
                                                              const std::string& issuer_cui,
                                                              const std::string& exclude_id);

// Each answers false when no row of the company has the id.
bool update_received_status(Pool& pool, const std::string& id, const std::string& company_id,
                            const std::string& status);
bool set_received_intra_eu_kind(Pool& pool, const std::string& id, const std::string& company_id,
                                const std::string& kind);
bool set_received_exchange_rate(Pool& pool, const std::string& id, const std::string& company_id,
                                double rate);
// Clearing the mark of an advance that a settlement consumes is refused (Validation); the
// count and the update share one transaction.
bool set_received_advance_flag(Pool& pool, const std::string& id, const std::string& company_id,
                               bool is_advance);

struct ReceivedXmlRef {
  std::string id;
  std::string xml_path;
  std::string currency;
  std::string issue_date;
  std::optional<double> exchange_rate;
};

// Invoices without a net amount, of one company or (nullopt) of every company.
std::vector<ReceivedXmlRef> list_received_without_net(Pool& pool,
                                                      const std::optional<std::string>& company_id);

// In the document currency, then in lei (see ReceivedInvoice).
struct ReceivedTotals {
  std::optional<std::string> net_amount;
  std::optional<std::string> vat_amount;
  std::optional<std::string> vat_amount_document;
  std::optional<std::string> tax_inclusive_amount;
  std::optional<std::string> prepaid_amount;
  std::optional<std::string> net_amount_ron;
  std::optional<std::string> vat_amount_ron;
  std::optional<std::string> total_amount_ron;
};

// The lei figures of `totals`: the amounts themselves in RON; at `rate` otherwise (a VAT in
// lei already stated stays), none without a rate. Rounded half away from zero to the ban.
ReceivedTotals with_lei_figures(ReceivedTotals totals, const std::string& total_amount,
                                const std::string& currency, const std::optional<double>& rate);

// The invoices filed before their figures were kept in both currencies, still to be read
// again from their XML, the first `limit` in filing order; each leaves the list with
// clear_received_reread, in the transaction that writes its figures.
std::vector<ReceivedXmlRef> list_received_reread_pending(Pool& pool, std::size_t limit);
void clear_received_reread(Connection& conn, const std::string& id);

// Writes the totals (and the rate, when given) and replaces the VAT lines in one
// transaction, so an invoice never ends with both its old and its new lines; false when
// the invoice is gone. `rate_as_read` is the rate the row held when its file was read: a
// row whose rate was set since keeps that rate, and its lei figures are those the rate
// gives the new amounts, as if it had been typed after this write.
bool replace_received_vat(Pool& pool, const std::string& id, const ReceivedTotals& totals,
                          const std::vector<ReceivedVatLine>& lines,
                          const std::optional<double>& rate,
                          const std::optional<double>& rate_as_read);
// The same inside the caller's transaction.
bool replace_received_vat(Connection& conn, const std::string& id, const ReceivedTotals& totals,
                          const std::vector<ReceivedVatLine>& lines,
                          const std::optional<double>& rate,
                          const std::optional<double>& rate_as_read);

std::vector<ReceivedVatLine> list_received_vat_lines(Pool& pool, const std::string& id);

// Books a line (a VAT line or another state's VAT line) of the company's invoice on an
// account of its chart (none: back on the default). NotFound for a line not of the invoice;
// Validation (Romanian) for an account the chart does not hold.
void set_received_line_account(Pool& pool, const std::string& invoice_id,
                               const std::string& company_id, const std::string& line_id,
                               const std::optional<std::string>& account);

// Gives a reverse-charge line of a domestic supplier its art. 331 category (none clears it).
// NotFound for a line not of the company's invoice; Validation (Romanian) for a line that is
// not a reverse charge of a Romanian supplier or a code outside the list.
void set_received_art331_code(Pool& pool, const std::string& invoice_id,
                              const std::string& company_id, const std::string& line_id,
                              const std::optional<std::string>& code);

struct NewReceivedInvoice {
  std::string id;
  std::string company_id;
  std::string anaf_download_id;
  std::optional<std::string> anaf_index;
  std::string issuer_cui;
  std::string issuer_name;
  std::optional<std::string> series;
  std::optional<std::string> number;
  std::string total_amount;
  std::string currency;
  std::string issue_date;
  std::string xml_path;
  ReceivedTotals totals;
  std::optional<double> exchange_rate;
  std::int64_t now = 0;
  std::vector<ReceivedVatLine> lines;
  std::optional<std::string> source_file;  // the file's name, for an invoice imported by hand
};

// Inside the caller's transaction: the row (status NEW) and its VAT lines. False, with
// nothing written, when the download id is already stored (for any company).
bool insert_received_invoice(Connection& conn, const NewReceivedInvoice& invoice);

struct ReceivedCsvRow {
  std::string id;
  std::string issuer_name;
  std::string issuer_cui;
  std::string series;
  std::string number;
  std::string issue_date;
  std::string net_amount;
  std::string vat_amount;
  std::string total_amount;
  std::string currency;
  std::string status;
};

// Every received invoice of the company, oldest issue date first.
std::vector<ReceivedCsvRow> list_received_for_export(Pool& pool, const std::string& company_id);

}  // namespace tovanel::db
