#include "ubl/generator.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "error/app_error.hpp"
#include "ubl/codes.hpp"
#include "util/text.hpp"
#include "util/xml.hpp"

namespace tovanel::ubl {
namespace {

using util::Decimal;
using util::RoundingMode;
using util::XmlWriter;

constexpr std::string_view kUblGeneratorBom = "\xEF\xBB\xBF";

// The document's number forms never carry an exponent; only plain decimals are read.
std::string ubl_generator_fixed(const Decimal& value, unsigned decimals) {
  return value.to_string_fixed(decimals, RoundingMode::HalfAwayFromZero);
}

bool ubl_generator_is_ron(std::string_view currency) {
  return currency.size() == 3 && util::ascii_upper(currency) == "RON";
}

class Doc {
 public:
  explicit Doc(std::string currency, bool negate)
      : writer_(util::new_xml_writer()), currency_(std::move(currency)), negate_(negate) {}

  void start(std::string_view name, const std::vector<util::XmlAttribute>& attributes = {}) {
    util::write_xml_start(writer_, name, attributes);
  }
  void end(std::string_view name) { util::write_xml_end(writer_, name); }
  void text(std::string_view name, std::string_view value) {
    start(name);
    util::write_xml_text(writer_, value);
    end(name);
  }
  void text_raw(std::string_view value) { util::write_xml_text(writer_, value); }
  void amount_plain(std::string_view name, std::string_view formatted) {
    amount(name, formatted, currency_);
  }
  void amount(std::string_view name, std::string_view formatted, std::string_view currency) {
    start(name, {{"currencyID", currency}});
    util::write_xml_text(writer_, formatted);
    end(name);
  }
  // An amount in the invoice currency, sign-flipped for a credit note.
  void money(std::string_view name, const Decimal& value) {
    amount(name, ubl_generator_fixed(signed_value(value), 2), currency_);
  }
  Decimal signed_value(const Decimal& value) const { return negate_ ? -value : value; }
  std::string finish() { return util::finish_xml_writer(std::move(writer_)); }

 private:
  XmlWriter writer_;
  std::string currency_;
  bool negate_;
};

// The exemption reason goes into the VAT breakdown only: UBL's rules want none on a line's
// category.
void write_tax_category(Doc& doc, std::string_view element, std::string_view category,
                        std::string_view rate_text) {
  doc.start(element);
  doc.text("cbc:ID", category);
  if (category != "O") doc.text("cbc:Percent", rate_text);
  const auto reason = vatex_reason(category);
  if (reason && element == "cac:TaxCategory") {
    doc.text("cbc:TaxExemptionReasonCode", reason->code);
    doc.text("cbc:TaxExemptionReason", reason->text);
  }
  doc.start("cac:TaxScheme");
  doc.text("cbc:ID", "VAT");
  doc.end("cac:TaxScheme");
  doc.end(element);
}

bool ubl_generator_is_ascii_letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool has_category(const UblInvoiceData& data, std::string_view category) {
  return std::any_of(data.lines.begin(), data.lines.end(),
                     [&](const InvoiceDocLine& line) { return line.vat_category == category; });
}

}  // namespace

std::string supplier_vat_code(std::string_view cui) {
  std::string trimmed = util::trim(cui);
  if (trimmed.size() >= 2 && util::ascii_upper(trimmed.substr(0, 2)) == "RO") {
    trimmed.erase(0, 2);
  }
  return "RO" + trimmed;
}

std::string customer_vat_code(std::string_view cui, std::string_view country) {
  const std::string trimmed = util::trim(cui);
  if (trimmed.size() >= 2 && ubl_generator_is_ascii_letter(trimmed[0]) &&
      ubl_generator_is_ascii_letter(trimmed[1])) {
    return util::ascii_upper(trimmed.substr(0, 2)) + trimmed.substr(2);
  }
  const std::string land = util::ascii_upper(util::trim(country));
  if (land.empty() || land == "RO") return "RO" + trimmed;
  return land + trimmed;
}

std::string printed_company_code(const db::Company& company) {
  return company.vat_payer ? supplier_vat_code(company.cui) : util::trim(company.cui);
}

std::string printed_customer_code(const db::Contact& customer) {
  const std::string cui = util::trim(customer.cui.value_or(""));
  if (cui.empty() || !customer.vat_payer) return cui;
  return customer_vat_code(cui, customer.country);
}

std::optional<std::string> document_supplier_vat_id(const UblInvoiceData& data) {
  if (has_category(data, "O") || !data.company.vat_payer) return std::nullopt;
  return supplier_vat_code(data.company.cui);
}

std::optional<std::string> document_customer_vat_id(const UblInvoiceData& data) {
  const db::Contact& customer = data.customer;
  if (has_category(data, "O") || !customer.cui) return std::nullopt;
  if (!customer.vat_payer && !has_category(data, "K")) return std::nullopt;
  return customer_vat_code(*customer.cui, customer.country);
}

namespace {

void write_tax_scheme_party(Doc& doc, std::string_view vat_id) {
  doc.start("cac:PartyTaxScheme");
  doc.text("cbc:CompanyID", vat_id);
  doc.start("cac:TaxScheme");
  doc.text("cbc:ID", "VAT");
  doc.end("cac:TaxScheme");
  doc.end("cac:PartyTaxScheme");
}

void write_supplier_party(Doc& doc, const UblInvoiceData& data) {
  const db::Company& company = data.company;
  doc.start("cac:AccountingSupplierParty");
  doc.start("cac:Party");
  doc.start("cac:PartyName");
  doc.text("cbc:Name", company.legal_name);
  doc.end("cac:PartyName");
  doc.start("cac:PostalAddress");
  doc.text("cbc:StreetName", company.address);
  const std::string code = county_iso_code(company.county);
  doc.text("cbc:CityName", ubl_city_name(company.county, company.city, company.address, code));
  doc.text("cbc:CountrySubentity", code);
  doc.start("cac:Country");
  doc.text("cbc:IdentificationCode", company.country);
  doc.end("cac:Country");
  doc.end("cac:PostalAddress");
  if (const auto vat_id = document_supplier_vat_id(data)) write_tax_scheme_party(doc, *vat_id);
  doc.start("cac:PartyLegalEntity");
  doc.text("cbc:RegistrationName", company.legal_name);
  doc.text("cbc:CompanyID", company.cui);
  doc.end("cac:PartyLegalEntity");
  doc.end("cac:Party");
  doc.end("cac:AccountingSupplierParty");
}

// The customer's address; the same block serves as the delivery place of an
// intra-community supply, which the national profile wants complete.
void write_customer_address(Doc& doc, std::string_view element, const db::Contact& customer) {
  doc.start(element);
  if (customer.address) doc.text("cbc:StreetName", *customer.address);
  if (customer.city && customer.county) {
    const std::string code = county_iso_code(*customer.county);
    doc.text("cbc:CityName",
             ubl_city_name(*customer.county, *customer.city, customer.address.value_or(""), code));
    doc.text("cbc:CountrySubentity", code);
  } else if (customer.city) {
    doc.text("cbc:CityName", *customer.city);
  } else if (customer.county) {
    doc.text("cbc:CountrySubentity", county_iso_code(*customer.county));
  }
  doc.start("cac:Country");
  doc.text("cbc:IdentificationCode", customer.country);
  doc.end("cac:Country");
  doc.end(element);
}

void write_customer_party(Doc& doc, const UblInvoiceData& data) {
  const db::Contact& customer = data.customer;
  doc.start("cac:AccountingCustomerParty");
  doc.start("cac:Party");
  doc.start("cac:PartyName");
  doc.text("cbc:Name", customer.legal_name);
  doc.end("cac:PartyName");
  write_customer_address(doc, "cac:PostalAddress", customer);
  if (const auto vat_id = document_customer_vat_id(data)) write_tax_scheme_party(doc, *vat_id);
  doc.start("cac:PartyLegalEntity");
  doc.text("cbc:RegistrationName", customer.legal_name);
  if (customer.cui) {
    doc.text("cbc:CompanyID", *customer.cui);
  } else if (customer.is_individual) {
    doc.text("cbc:CompanyID", "0000000000000");
  }
  doc.end("cac:PartyLegalEntity");
  doc.end("cac:Party");
  doc.end("cac:AccountingCustomerParty");
}

Decimal write_tax_total(Doc& doc, const std::vector<InvoiceDocLine>& lines,
                        std::string_view vat_total_text) {
  struct Sums {
    Decimal base;
    Decimal tax;
  };
  // Ordered by (rate text, category) byte-wise, so the document never depends on hashing.
  std::map<std::pair<std::string, std::string>, Sums> groups;
  for (const InvoiceDocLine& line : lines) {
    Sums& sums = groups[{format_amount_2dp(line.vat_rate), line.vat_category}];
    sums.base += Decimal::parse(format_amount_2dp(line.subtotal_amount)).value_or(0);
    sums.tax += Decimal::parse(format_amount_2dp(line.vat_amount)).value_or(0);
  }
  const Decimal total = Decimal::parse(format_amount_2dp(vat_total_text)).value_or(0);
  doc.start("cac:TaxTotal");
  doc.money("cbc:TaxAmount", total);
  for (const auto& [key, sums] : groups) {
    doc.start("cac:TaxSubtotal");
    doc.money("cbc:TaxableAmount", sums.base);
    doc.money("cbc:TaxAmount", sums.tax);
    write_tax_category(doc, "cac:TaxCategory", key.second, key.first);
    doc.end("cac:TaxSubtotal");
  }
  doc.end("cac:TaxTotal");
  return total;
}

// At least two decimals, and every further one the stored price has.
std::string ubl_generator_price_text(std::string_view stored) {
  const Decimal price = decimal_or_zero(stored).normalize();
  return ubl_generator_fixed(price, std::max(2u, price.scale()));
}

void ubl_generator_write_line(Doc& doc, const InvoiceDocLine& line, bool credit_note) {
  const std::string_view element = credit_note ? "cac:CreditNoteLine" : "cac:InvoiceLine";
  doc.start(element);
  doc.text("cbc:ID", std::to_string(line.position));
  if (line.note && !line.note->empty()) doc.text("cbc:Note", *line.note);
  const Decimal quantity = decimal_or_zero(line.quantity);
  doc.start(credit_note ? "cbc:CreditedQuantity" : "cbc:InvoicedQuantity",
            {{"unitCode", map_unit_code(line.unit)}});
  doc.text_raw(ubl_generator_fixed(doc.signed_value(quantity), 6));
  doc.end(credit_note ? "cbc:CreditedQuantity" : "cbc:InvoicedQuantity");
  doc.money("cbc:LineExtensionAmount", decimal_or_zero(line.subtotal_amount));
  doc.start("cac:Item");
  doc.text("cbc:Description", line.description ? *line.description : line.name);
  doc.text("cbc:Name", line.name);
  write_tax_category(doc, "cac:ClassifiedTaxCategory", line.vat_category,
                     format_amount_2dp(line.vat_rate));
  doc.end("cac:Item");
  doc.start("cac:Price");
  // Prices stay as stored, with all their decimals, so quantity × price still gives the
  // line amount; a storno carries its sign in the quantities.
  doc.amount_plain("cbc:PriceAmount", ubl_generator_price_text(line.unit_price));
  doc.end("cac:Price");
  doc.end(element);
}

}  // namespace

Decimal decimal_or_zero(std::string_view text) {
  return Decimal::parse(util::trim(text)).value_or(0);
}

std::string format_amount_2dp(std::string_view text) {
  return ubl_generator_fixed(decimal_or_zero(text), 2);
}

namespace {

std::string write_document(const UblInvoiceData& data) {
  const InvoiceDocHeader& invoice = data.invoice;
  const bool credit_note = data.billing_reference.has_value();
  bool k_flag = false;
  bool has_s = false;
  for (const InvoiceDocLine& line : data.lines) {
    k_flag = k_flag || line.vat_category == "K";
    has_s = has_s || util::trim(line.vat_category) == "S";
  }
  const bool foreign = !ubl_generator_is_ron(invoice.currency);

  Doc doc(invoice.currency, credit_note);
  const std::string_view root = credit_note ? "CreditNote" : "Invoice";
  doc.start(
      root,
      {{"xmlns", credit_note ? "urn:oasis:names:specification:ubl:schema:xsd:CreditNote-2"
                             : "urn:oasis:names:specification:ubl:schema:xsd:Invoice-2"},
       {"xmlns:cac", "urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2"},
       {"xmlns:cbc", "urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2"}});
  doc.text("cbc:CustomizationID", kCiusRoCustomizationId);
  doc.text("cbc:ProfileID", kPeppolProfileId);
  doc.text("cbc:ID", invoice.full_number);
  doc.text("cbc:IssueDate", invoice.issue_date);
  // A UBL 2.1 credit note has no document due date: it goes into the payment means.
  if (!credit_note) doc.text("cbc:DueDate", invoice.due_date);
  // No listID: the code list is implied, and the authority warns of one written.
  doc.start(credit_note ? "cbc:CreditNoteTypeCode" : "cbc:InvoiceTypeCode");
  doc.text_raw(credit_note ? "381" : "380");
  doc.end(credit_note ? "cbc:CreditNoteTypeCode" : "cbc:InvoiceTypeCode");
  if (data.company.cash_vat && has_s) doc.text("cbc:Note", "TVA la încasare");
  doc.text("cbc:DocumentCurrencyCode", invoice.currency);
  if (foreign) doc.text("cbc:TaxCurrencyCode", "RON");
  if (credit_note) {
    doc.start("cac:BillingReference");
    doc.start("cac:InvoiceDocumentReference");
    doc.text("cbc:ID", *data.billing_reference);
    // A correcting invoice names the corrected one by its number and its date.
    if (data.billing_reference_date && !data.billing_reference_date->empty())
      doc.text("cbc:IssueDate", *data.billing_reference_date);
    doc.end("cac:InvoiceDocumentReference");
    doc.end("cac:BillingReference");
  }
  // The advance invoices a final invoice settles are its preceding invoices.
  for (const AdvanceReference& advance : data.advances) {
    doc.start("cac:BillingReference");
    doc.start("cac:InvoiceDocumentReference");
    doc.text("cbc:ID", advance.full_number);
    if (!advance.issue_date.empty()) doc.text("cbc:IssueDate", advance.issue_date);
    doc.end("cac:InvoiceDocumentReference");
    doc.end("cac:BillingReference");
  }
  write_supplier_party(doc, data);
  write_customer_party(doc, data);
  if (k_flag) {
    doc.start("cac:Delivery");
    doc.text("cbc:ActualDeliveryDate", invoice.issue_date);
    doc.start("cac:DeliveryLocation");
    write_customer_address(doc, "cac:Address", data.customer);
    doc.end("cac:DeliveryLocation");
    doc.end("cac:Delivery");
  }
  doc.start("cac:PaymentMeans");
  doc.text("cbc:PaymentMeansCode", invoice.payment_means_code);
  if (credit_note) doc.text("cbc:PaymentDueDate", invoice.due_date);
  // Cash (code 10) is paid to no account.
  const std::string payee = data.company.iban ? util::compact_iban(*data.company.iban) : "";
  if (!payee.empty() && util::trim(invoice.payment_means_code) != "10") {
    doc.start("cac:PayeeFinancialAccount");
    doc.text("cbc:ID", payee);
    doc.end("cac:PayeeFinancialAccount");
  }
  doc.end("cac:PaymentMeans");
  const Decimal vat_total = write_tax_total(doc, data.lines, invoice.vat_amount);
  if (foreign) {
    Decimal in_lei = vat_total;
    if (invoice.exchange_rate && std::isfinite(*invoice.exchange_rate) &&
        *invoice.exchange_rate > 0) {
      if (const auto rate = Decimal::from_double(*invoice.exchange_rate)) {
        if (const auto product = vat_total.checked_mul(*rate)) in_lei = *product;
      }
    }
    doc.start("cac:TaxTotal");
    doc.amount("cbc:TaxAmount", ubl_generator_fixed(doc.signed_value(in_lei), 2), "RON");
    doc.end("cac:TaxTotal");
  }
  doc.start("cac:LegalMonetaryTotal");
  const Decimal subtotal = decimal_or_zero(invoice.subtotal_amount);
  const Decimal total = decimal_or_zero(invoice.total_amount);
  doc.money("cbc:LineExtensionAmount", subtotal);
  doc.money("cbc:TaxExclusiveAmount", subtotal);
  doc.money("cbc:TaxInclusiveAmount", total);
  doc.money("cbc:PayableAmount", total);
  doc.end("cac:LegalMonetaryTotal");
  for (const InvoiceDocLine& line : data.lines) ubl_generator_write_line(doc, line, credit_note);
  doc.end(root);
  return std::string(kUblGeneratorBom) + doc.finish();
}

}  // namespace

std::string write_ubl_invoice(const UblInvoiceData& data) {
  try {
    return write_document(data);
  } catch (const AppError& error) {
    if (error.kind() == ErrorKind::Xml) throw;
    throw AppError::xml(error.text());
  }
}

}  // namespace tovanel::ubl
