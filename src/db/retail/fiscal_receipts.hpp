#pragma once
// Z reports of the fiscal cash registers: the header row, its VAT breakdown per rate, its
// links to invoices collected through the register, its status (DRAFT, POSTED, STORNAT)
// with the ledger notes that go with it, and the card settlement.
//
// Amounts are exact decimal texts, checked on input and stored trimmed; dates are trimmed
// before they are checked and stored; VAT rates are stored in their normalised form, so
// "21.00" and "21" are one rate. Every write re-reads the report's status inside its
// IMMEDIATE transaction and status changes name the expected old status, so a concurrent
// change is answered (Validation) rather than overwritten. Posting writes the sales note
// and the status in one transaction; a reversal removes both notes with the status change.
//
// Errors: NotFound for a report missing or of another company, Validation with the
// Romanian sentence of the refused rule, Other for an unbalanced note, Database for SQL.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/pool/pool.hpp"

namespace tovanel::db {

struct FiscalReceipt {
  std::string id;
  std::string company_id;
  std::string serie_casa;
  std::int64_t nr_z = 0;
  std::string report_date;
  std::int64_t nr_bonuri = 0;
  std::string total;
  std::string numerar;
  std::string card;
  std::string tichete;
  std::string status;
  std::int64_t retail_method = 0;
  std::optional<std::string> notes;
  std::int64_t created_at = 0;
};

struct FiscalReceiptVatLine {
  std::string id;
  std::string receipt_id;
  std::string vat_category;
  std::string rate;
  std::string baza;
  std::string tva;
};

struct FiscalReceiptInvoiceLink {
  std::string id;
  std::string receipt_id;
  std::string invoice_id;
  std::string amount;
  std::string pay_means;
};

struct FiscalReceiptDetail {
  FiscalReceipt receipt;
  std::vector<FiscalReceiptVatLine> vat_lines;
  std::vector<FiscalReceiptInvoiceLink> invoice_links;
};

struct FiscalReceiptInput {
  std::string serie_casa;
  std::int64_t nr_z = 0;
  std::string report_date;
  std::optional<std::int64_t> nr_bonuri;
  std::string total;
  std::string numerar;
  std::string card;
  std::optional<std::string> tichete;
  std::optional<std::int64_t> retail_method;
  std::optional<std::string> notes;
};

struct VatLineInput {
  std::optional<std::string> vat_category;
  std::string rate;
  std::string baza;
  std::string tva;
};

struct InvoiceLinkInput {
  std::string invoice_id;
  std::string amount;
  std::string pay_means;
};

FiscalReceipt fetch_fiscal_receipt(Pool& pool, const std::string& id,
                                   const std::string& company_id);
// Highest rate first.
std::vector<FiscalReceiptVatLine> fetch_fiscal_receipt_vat_lines(Pool& pool,
                                                                 const std::string& receipt_id);
FiscalReceiptDetail get_fiscal_receipt(Pool& pool, const std::string& id,
                                       const std::string& company_id);
// Newest day first, then register series and Z number. A blank bound sets no bound.
std::vector<FiscalReceipt> list_fiscal_receipts(Pool& pool, const std::string& company_id,
                                                const std::optional<std::string>& date_from,
                                                const std::optional<std::string>& date_to);

FiscalReceipt create_fiscal_receipt(Pool& pool, const std::string& company_id,
                                    const FiscalReceiptInput& input);
// DRAFT reports only.
FiscalReceipt update_fiscal_receipt(Pool& pool, const std::string& id,
                                    const std::string& company_id, const FiscalReceiptInput& input);
// Refused while POSTED.
void delete_fiscal_receipt(Pool& pool, const std::string& id, const std::string& company_id);

// Replaces the whole breakdown of a DRAFT report; answers the stored lines.
std::vector<FiscalReceiptVatLine> set_fiscal_receipt_vat_lines(
    Pool& pool, const std::string& receipt_id, const std::string& company_id,
    const std::vector<VatLineInput>& lines);

// The invoice must be the company's; DRAFT reports only.
FiscalReceiptInvoiceLink add_fiscal_receipt_invoice_link(Pool& pool, const std::string& receipt_id,
                                                         const std::string& company_id,
                                                         const InvoiceLinkInput& input);
void remove_fiscal_receipt_invoice_link(Pool& pool, const std::string& link_id,
                                        const std::string& receipt_id,
                                        const std::string& company_id);

// DRAFT -> POSTED (writes the sales note), POSTED -> STORNAT (removes the sales and the
// settlement notes), STORNAT -> DRAFT. Answers the report as stored afterwards.
FiscalReceipt set_fiscal_receipt_status(Pool& pool, const std::string& id,
                                        const std::string& company_id, const std::string& status);

// Books the card takings of a POSTED report from 5125 to 5121, the commission (when not
// zero) to 627; replaces the report's earlier settlement note. A zero card amount writes
// nothing. Answers the report.
FiscalReceipt settle_fiscal_receipt_pos(Pool& pool, const std::string& id,
                                        const std::string& company_id,
                                        const std::optional<std::string>& commission);

}  // namespace tovanel::db
