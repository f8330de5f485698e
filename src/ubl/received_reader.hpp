#pragma once
// The reader of an e-invoice that a supplier addressed to the company: one pass over the
// text with libxml2's streaming reader, taking the few values the register of received
// invoices needs and a fixed default for every optional value it does not find. A document
// that cannot be taken as an invoice (malformed or truncated XML, another root element, a
// document type declaration, text that is not UTF-8, a payable amount missing or not a
// number) is answered with its reason in `unreadable`; its other values are then not to
// be stored.
//
// No DTD is loaded, no entity is expanded and nothing is fetched. Text nodes of any size
// the archive admits are read (an attachment of tens of megabytes in base64).

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tovanel::ubl {

// One VAT subtotal; the values go unchanged into received_invoice_vat_lines.
struct ParsedVatLine {
  std::string vat_rate;      // Percent as written, less trailing zeros; "0" when absent
  std::string vat_category;  // the TaxCategory ID; "S" when absent
  std::string base_amount;   // TaxableAmount at most two decimals
  std::string vat_amount;    // TaxAmount at most two decimals; "0.00" when absent
};

struct ParsedReceivedInvoice {
  // The document's own ID (a child of the root): the number is the whole ID as written, the
  // series the letters in front of its first digit: "FCT-0012" gives series "FCT" and number
  // "FCT-0012"; an ID without letters in front has no series.
  std::optional<std::string> series;
  std::optional<std::string> number;
  // A CreditNote root or type code 381: every amount below is read with its sign turned,
  // so that the credit lowers purchases, VAT and the supplier's balance.
  bool credit_note = false;
  // The supplier's fiscal code: CompanyID of its PartyTaxScheme of the VAT scheme (one whose
  // TaxScheme names no ID counts as VAT), else (a supplier that is not a VAT payer) of its
  // PartyLegalEntity; "NECUNOSCUT" when neither is there. A registration under another tax
  // scheme is not taken.
  std::string issuer_cui = "NECUNOSCUT";
  std::string issuer_name = "Necunoscut";
  std::string total_amount = "0.00";
  // False when a PayableAmount text did not parse; total_amount then keeps its value and
  // bad_payable_amount holds the first such text as written.
  bool total_amount_valid = true;
  std::optional<std::string> bad_payable_amount;
  // Why the document is no readable invoice (Romanian, for the user); none when it is.
  std::optional<std::string> unreadable;
  // The document's own IssueDate (a child of the root), as written; today when absent.
  // Dates of referenced documents (a credit note's BillingReference) are not taken.
  std::string issue_date;
  bool issue_date_given = false;  // false when the default above stands
  // The addressee's codes: CompanyID of its PartyTaxScheme (the VAT scheme first, then one
  // without a scheme ID, then any other), and of its PartyLegalEntity.
  std::optional<std::string> customer_tax_cui;
  std::optional<std::string> customer_legal_cui;
  std::string currency = "RON";
  // The subtotals of the document's own TaxTotal in its currency; line-level totals and
  // the tax-currency total are not read.
  std::vector<ParsedVatLine> vat_lines;
  // Every amount below is in the document currency, except those named _ron.
  std::optional<std::string> net_amount;
  // The document's own TaxTotal in its currency (the one whose TaxAmount is in it).
  std::optional<std::string> vat_amount;
  // The same figure, kept in its own column for the readers that name it.
  std::optional<std::string> vat_amount_document;
  // The VAT in lei as the document states it: its TaxTotal in RON beside the one in a
  // foreign document currency; the VAT itself for a document in RON.
  std::optional<std::string> vat_amount_ron;
  // LegalMonetaryTotal: the total with VAT and the amount paid before the invoice; the
  // payable amount (total_amount) is what remains.
  std::optional<std::string> tax_inclusive_amount;
  std::optional<std::string> prepaid_amount;
  // The document's stated rate (TaxExchangeRate, else PricingExchangeRate); without one,
  // the quotient of the two VAT totals rounded to the national bank's four decimals.
  std::optional<double> exchange_rate;
};

// Series and number of a document ID (see ParsedReceivedInvoice); both empty for a blank ID.
std::pair<std::optional<std::string>, std::optional<std::string>> split_document_id(
    std::string_view id);

// A fiscal code compared: trimmed, upper case, every leading RO dropped.
std::string strip_ro_prefix(std::string_view text);

// Why the invoice is not for the company with fiscal code `company_cui`, in Romanian; none
// when it is. The addressee is the buyer's VAT id (with or without RO) or, lacking one, its
// legal id; a foreign code, another company's code and no code at all are refused.
std::optional<std::string> addressee_refusal(const ParsedReceivedInvoice& invoice,
                                             std::string_view company_cui);
// The same test on the buyer's code as a source names it (none: no buyer).
std::optional<std::string> addressee_refusal(const std::optional<std::string>& buyer_code,
                                             std::string_view company_cui);

// Reads the XML bytes (UTF-8; invalid sequences become U+FFFD, leading byte-order marks
// are dropped). `today` is the default issue date (YYYY-MM-DD); empty takes the local date.
ParsedReceivedInvoice read_received_ubl(std::string_view xml, std::string_view today = {});

// An amount text read the reader's way: trimmed, plain or exponent notation, rounded half
// away from zero to at most `decimals` places; nullopt when it does not parse.
std::optional<std::string> normalize_amount_text(std::string_view text, unsigned decimals = 2);

}  // namespace tovanel::ubl
