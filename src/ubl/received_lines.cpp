#include "ubl/received_lines.hpp"

#include <libxml/xmlreader.h>

#include "ubl/invoice_archive.hpp"
#include "util/decimal.hpp"
#include "util/text.hpp"

namespace tovanel::ubl {
namespace {

using util::Decimal;

std::string_view received_lines_local(const xmlChar* raw) {
  const std::string_view name = raw ? reinterpret_cast<const char*>(raw) : "";
  const auto colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

std::string attribute(xmlTextReaderPtr r, const char* name) {
  std::string out;
  if (xmlChar* a = xmlTextReaderGetAttribute(r, BAD_CAST name)) {
    out = reinterpret_cast<const char*>(a);
    xmlFree(a);
  }
  return out;
}

// A number's text as written, read exactly; nullopt when it is none.
std::optional<std::string> decimal_text(std::string_view text) {
  const auto d = Decimal::parse_with_exponent(util::trim(text));
  if (!d) return std::nullopt;
  return d->to_string();
}

}  // namespace

std::vector<ReceivedLine> read_received_lines(std::string_view xml) {
  std::vector<ReceivedLine> out;
  if (xml.empty() || xml.size() > kArchiveXmlCap) return out;
  const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE;
  xmlTextReaderPtr r =
      xmlReaderForMemory(xml.data(), static_cast<int>(xml.size()), nullptr, "UTF-8", options);
  if (r == nullptr) return out;
  // The path of open elements below the line, by local name.
  std::vector<std::string> path;
  std::optional<ReceivedLine> line;
  std::string text;
  bool failed = false;
  int rc = 0;
  while ((rc = xmlTextReaderRead(r)) == 1) {
    const int type = xmlTextReaderNodeType(r);
    if (type == XML_READER_TYPE_DOCUMENT_TYPE) {
      failed = true;
      break;
    }
    const int depth = xmlTextReaderDepth(r);
    if (type == XML_READER_TYPE_ELEMENT) {
      const std::string name(received_lines_local(xmlTextReaderConstName(r)));
      const bool empty = xmlTextReaderIsEmptyElement(r) == 1;
      if (depth == 1 && (name == "InvoiceLine" || name == "CreditNoteLine")) {
        if (!empty) line.emplace(), line->unit_code = "H87", line->vat_rate = "0";
        path.clear();
        continue;
      }
      if (!line) continue;
      path.resize(static_cast<std::size_t>(std::max(depth - 2, 0)));
      path.push_back(name);
      if (depth == 2 && (name == "InvoicedQuantity" || name == "CreditedQuantity")) {
        if (auto unit = util::trim(attribute(r, "unitCode")); !unit.empty()) line->unit_code = unit;
      }
      text.clear();
      if (empty) path.pop_back();
    } else if (type == XML_READER_TYPE_TEXT || type == XML_READER_TYPE_CDATA) {
      if (const auto* v = xmlTextReaderConstValue(r)) text += reinterpret_cast<const char*>(v);
    } else if (type == XML_READER_TYPE_END_ELEMENT) {
      if (!line) continue;
      if (depth == 1) {
        if (!line->quantity.empty()) out.push_back(std::move(*line));
        line.reset();
        continue;
      }
      const auto at = [&](std::initializer_list<std::string_view> want) {
        if (path.size() != want.size()) return false;
        std::size_t i = 0;
        for (auto w : want) {
          if (path[i++] != w) return false;
        }
        return true;
      };
      if (at({"InvoicedQuantity"}) || at({"CreditedQuantity"})) {
        line->quantity = decimal_text(text).value_or("");
      } else if (at({"LineExtensionAmount"})) {
        line->net_amount = decimal_text(text).value_or("0");
      } else if (at({"Item", "Name"})) {
        line->name = util::trim(text);
      } else if (at({"Item", "SellersItemIdentification", "ID"})) {
        if (auto code = util::trim(text); !code.empty()) line->seller_code = code;
      } else if (at({"Item", "StandardItemIdentification", "ID"})) {
        if (auto code = util::trim(text); !code.empty()) line->standard_code = code;
      } else if (at({"Item", "ClassifiedTaxCategory", "Percent"})) {
        if (const auto d = Decimal::parse_with_exponent(util::trim(text))) {
          line->vat_rate = d->normalize().to_string();
        }
      }
      text.clear();
      if (!path.empty()) path.pop_back();
    }
  }
  xmlFreeTextReader(r);
  if (failed || rc < 0) out.clear();
  return out;
}

}  // namespace tovanel::ubl
