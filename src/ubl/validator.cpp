#include "ubl/validator.hpp"

#include <fmt/format.h>
#include <libxml/xmlreader.h>

#include "ubl/generator.hpp"
#include "util/text.hpp"

namespace tovanel::ubl {
namespace {

struct ReaderErrors {
  std::string first;
};

void on_error(void* context, const xmlError* error) {
  auto* errors = static_cast<ReaderErrors*>(context);
  if (errors->first.empty() && error && error->message) {
    errors->first = util::trim(error->message);
  }
}

std::string local_name(const xmlChar* qualified) {
  if (!qualified) return {};
  std::string_view name(reinterpret_cast<const char*>(qualified));
  if (!util::is_valid_utf8(name)) return {};
  const auto colon = name.rfind(':');
  return std::string(colon == std::string_view::npos ? name : name.substr(colon + 1));
}

}  // namespace

ValidationReport validate_ubl_structure(std::string_view xml) {
  ValidationReport report;
  bool id_found = false, issue_found = false, due_found = false;
  bool customization_seen = false, customization_matches = false;
  std::size_t lines = 0;
  std::string root;
  std::string current;
  bool has_current = false;
  std::string parse_error;

  // No network, no DTD loading, no entity substitution: outside content never enters.
  xmlTextReaderPtr reader = xmlReaderForMemory(xml.data(), static_cast<int>(xml.size()), nullptr,
                                               "UTF-8", XML_PARSE_NONET);
  ReaderErrors errors;
  // An empty file is not malformed, only empty: it lacks everything below.
  if (reader && !util::trim(xml).empty()) {
    xmlTextReaderSetStructuredErrorHandler(
        reader, [](void* ctx, xmlErrorPtr err) { on_error(ctx, err); }, &errors);
    while (true) {
      const int status = xmlTextReaderRead(reader);
      if (status == 0) break;
      if (status < 0) {
        parse_error = errors.first.empty() ? std::string("eroare de citire") : errors.first;
        break;
      }
      const int type = xmlTextReaderNodeType(reader);
      if (type == XML_READER_TYPE_ELEMENT) {
        if (xmlTextReaderIsEmptyElement(reader)) continue;
        current = local_name(xmlTextReaderConstName(reader));
        has_current = true;
        if (root.empty()) root = current;
        if (current == "InvoiceLine" || (root == "CreditNote" && current == "CreditNoteLine")) {
          ++lines;
        }
      } else if (type == XML_READER_TYPE_END_ELEMENT) {
        has_current = false;
      } else if (type == XML_READER_TYPE_TEXT && has_current) {
        const xmlChar* value = xmlTextReaderConstValue(reader);
        const std::string text = util::trim(value ? reinterpret_cast<const char*>(value) : "");
        if (current == "ID") {
          id_found = id_found || !text.empty();
        } else if (current == "IssueDate") {
          issue_found = !text.empty();
        } else if (current == "DueDate" || (root == "CreditNote" && current == "PaymentDueDate")) {
          // A credit note carries its due date in the payment means.
          due_found = !text.empty();
        } else if (current == "CustomizationID") {
          customization_seen = true;
          customization_matches = customization_matches || text == kCiusRoCustomizationId;
        }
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
  report.valid = report.errors.empty();
  return report;
}

}  // namespace tovanel::ubl
