#include "ubl/validator.hpp"

#include <algorithm>
#include <vector>

#include <fmt/format.h>
#include <libxml/xmlreader.h>

#include "ubl/generator.hpp"
#include "ubl/rocius_rules.hpp"
#include "util/text.hpp"

namespace tovanel::ubl {
namespace {

struct ReaderErrors {
  std::string first;
};

void validator_on_error(void* context, const xmlError* error) {
  auto* errors = static_cast<ReaderErrors*>(context);
  if (errors->first.empty() && error && error->message) {
    errors->first = util::trim(error->message);
  }
}

std::string validator_local_name(const xmlChar* qualified) {
  if (!qualified) return {};
  std::string_view name(reinterpret_cast<const char*>(qualified));
  if (!util::is_valid_utf8(name)) return {};
  const auto colon = name.rfind(':');
  return std::string(colon == std::string_view::npos ? name : name.substr(colon + 1));
}

// The texts whose length the authority limits, by their path under the root.
struct LengthRule {
  std::vector<std::string_view> path;
  std::string_view code;
  std::string_view field;
  std::size_t limit;
};

const std::vector<LengthRule>& length_rules() {
  static const std::vector<LengthRule> rules = {
      {{"ID"}, "BR-RO-L200", "Numărul facturii", 200},
      {{"AccountingSupplierParty", "Party", "PartyLegalEntity", "RegistrationName"},
       "BR-RO-L200",
       "Denumirea furnizorului",
       200},
      {{"AccountingSupplierParty", "Party", "PartyName", "Name"},
       "BR-RO-L200",
       "Denumirea furnizorului",
       200},
      {{"AccountingSupplierParty", "Party", "PostalAddress", "StreetName"},
       "BR-RO-L150",
       "Adresa furnizorului",
       150},
      {{"AccountingSupplierParty", "Party", "PostalAddress", "CityName"},
       "BR-RO-L050",
       "Localitatea furnizorului",
       50},
      {{"AccountingCustomerParty", "Party", "PartyLegalEntity", "RegistrationName"},
       "BR-RO-L200",
       "Denumirea cumpărătorului",
       200},
      {{"AccountingCustomerParty", "Party", "PartyName", "Name"},
       "BR-RO-L200",
       "Denumirea cumpărătorului",
       200},
      {{"AccountingCustomerParty", "Party", "PostalAddress", "StreetName"},
       "BR-RO-L150",
       "Adresa cumpărătorului",
       150},
      {{"AccountingCustomerParty", "Party", "PostalAddress", "CityName"},
       "BR-RO-L050",
       "Localitatea cumpărătorului",
       50},
      {{"Delivery", "DeliveryLocation", "Address", "StreetName"},
       "BR-RO-L150",
       "Adresa de livrare",
       150},
      {{"Delivery", "DeliveryLocation", "Address", "CityName"},
       "BR-RO-L050",
       "Localitatea de livrare",
       50},
      {{"Note"}, "BR-RO-L300", "Nota facturii", 300},
  };
  return rules;
}

bool path_is(const std::vector<std::string>& path, const std::vector<std::string_view>& tail) {
  // path[0] is the root element.
  if (path.size() != tail.size() + 1) return false;
  for (std::size_t i = 0; i < tail.size(); ++i) {
    if (path[i + 1] != tail[i]) return false;
  }
  return true;
}

void push_unique(std::vector<std::string>& list, std::string text) {
  if (std::find(list.begin(), list.end(), text) == list.end()) list.push_back(std::move(text));
}

}  // namespace

ValidationReport validate_ubl_structure(std::string_view xml) {
  ValidationReport report;
  bool id_found = false, issue_found = false, due_found = false;
  bool customization_seen = false, customization_matches = false;
  std::size_t lines = 0;
  std::string root;
  std::string parse_error;
  // The open elements by local name, each with the text read inside it so far.
  std::vector<std::string> path;
  std::vector<std::string> texts;
  std::vector<bool> had_text;
  bool delivery_region = false;
  std::vector<std::string> rule_errors;

  auto check_length = [&](std::string_view code, std::string_view field, std::string_view text,
                          std::size_t limit) {
    const std::size_t count = normalized_text_length(text);
    if (count > limit) push_unique(rule_errors, length_error_text(code, field, count, limit));
  };
  auto close_element = [&](const std::string& name, const std::string& raw, bool any_text) {
    const std::string text = util::trim(raw);
    // The document's own number and dates, not those of the documents it refers to.
    const bool top = path.size() == 2;
    if (any_text) {
      if (top && name == "ID") {
        id_found = id_found || !text.empty();
      } else if (top && name == "IssueDate") {
        issue_found = !text.empty();
      } else if ((top && name == "DueDate") ||
                 (root == "CreditNote" && path_is(path, {"PaymentMeans", "PaymentDueDate"}))) {
        // A credit note carries its due date in the payment means.
        due_found = !text.empty();
      } else if (name == "CustomizationID") {
        customization_seen = true;
        customization_matches = customization_matches || text == kCiusRoCustomizationId;
      }
    }
    for (const LengthRule& rule : length_rules()) {
      if (path_is(path, rule.path)) check_length(rule.code, rule.field, raw, rule.limit);
    }
    const bool in_line =
        path.size() >= 3 && (path[1] == "InvoiceLine" || path[1] == "CreditNoteLine");
    if (in_line && path.size() == 4 && path[2] == "Item") {
      if (name == "Name")
        check_length("BR-RO-L100", fmt::format("Denumirea liniei {}", lines), raw, 100);
      if (name == "Description")
        check_length("BR-RO-L200", fmt::format("Descrierea liniei {}", lines), raw, 200);
    }
    if (in_line && path.size() == 3 && name == "Note")
      check_length("BR-RO-L300", fmt::format("Nota liniei {}", lines), raw, 300);
    if (path_is(path, {"Delivery", "DeliveryLocation", "Address", "CountrySubentity"}))
      delivery_region = delivery_region || normalized_text_length(raw) > 0;
    if (path_is(path, {"Delivery", "DeliveryLocation", "Address"}) && !delivery_region)
      push_unique(rule_errors, std::string(kDeliveryRegionMissing));
  };

  // No network, no DTD loading, no entity substitution: outside content never enters.
  xmlTextReaderPtr reader = xmlReaderForMemory(xml.data(), static_cast<int>(xml.size()), nullptr,
                                               "UTF-8", XML_PARSE_NONET);
  ReaderErrors errors;
  // An empty file is not malformed, only empty: it lacks everything below.
  if (reader && !util::trim(xml).empty()) {
    xmlTextReaderSetStructuredErrorHandler(
        reader, [](void* ctx, xmlErrorPtr err) { validator_on_error(ctx, err); }, &errors);
    while (true) {
      const int status = xmlTextReaderRead(reader);
      if (status == 0) break;
      if (status < 0) {
        parse_error = errors.first.empty() ? std::string("eroare de citire") : errors.first;
        break;
      }
      const int type = xmlTextReaderNodeType(reader);
      if (type == XML_READER_TYPE_ELEMENT) {
        const std::string name = validator_local_name(xmlTextReaderConstName(reader));
        if (root.empty()) root = name;
        path.push_back(name);
        texts.emplace_back();
        had_text.push_back(false);
        const bool empty = xmlTextReaderIsEmptyElement(reader);
        if (!empty && path.size() == 2 &&
            (name == "InvoiceLine" || (root == "CreditNote" && name == "CreditNoteLine"))) {
          ++lines;
        }
        if (path_is(path, {"Delivery", "DeliveryLocation", "Address"})) delivery_region = false;
        if (empty) {
          close_element(name, {}, false);
          path.pop_back();
          texts.pop_back();
          had_text.pop_back();
        }
      } else if (type == XML_READER_TYPE_END_ELEMENT) {
        if (path.empty()) continue;
        close_element(path.back(), texts.back(), had_text.back());
        path.pop_back();
        texts.pop_back();
        had_text.pop_back();
      } else if ((type == XML_READER_TYPE_TEXT || type == XML_READER_TYPE_CDATA) &&
                 !texts.empty()) {
        const xmlChar* value = xmlTextReaderConstValue(reader);
        texts.back() += value ? reinterpret_cast<const char*>(value) : "";
        // CDATA counts towards a text's length only, as it always has for the flags.
        if (type == XML_READER_TYPE_TEXT) had_text.back() = true;
      }
    }
  }
  if (reader) xmlFreeTextReader(reader);

  if (!parse_error.empty())
    report.errors.push_back(fmt::format("XML parse error: {}", parse_error));
  if (!customization_seen) {
    report.errors.push_back("Lipseşte elementul CustomizationID");
  } else if (!customization_matches) {
    report.errors.push_back(fmt::format(
        "CustomizationID nu corespunde CIUS-RO. Valoarea aşteptată: {}", kCiusRoCustomizationId));
  }
  if (!id_found) report.errors.push_back("Lipseşte elementul ID (numărul facturii)");
  if (!issue_found) report.errors.push_back("Lipseşte elementul IssueDate");
  if (!due_found) report.errors.push_back("Lipseşte elementul DueDate");
  if (lines == 0) report.errors.push_back("Factura nu conţine nicio linie (InvoiceLine)");
  for (std::string& text : rule_errors) report.errors.push_back(std::move(text));
  report.valid = report.errors.empty();
  return report;
}

ValidationReport check_invoice_document(std::string_view xml, const UblInvoiceData& data) {
  ValidationReport report = validate_ubl_structure(xml);
  const CiusRoReport rules = validate_cius_ro(data);
  for (const std::string& text : rules.errors) push_unique(report.errors, text);
  for (const std::string& text : rules.warnings) push_unique(report.warnings, text);
  report.valid = report.errors.empty();
  return report;
}

}  // namespace tovanel::ubl
