#include "ubl/received_lines.hpp"

#include <string>

#include <gtest/gtest.h>

namespace tovanel::ubl {
namespace {

std::string line(const std::string& tag, const std::string& qty_tag, const std::string& body) {
  return "<cac:" + tag + "><cbc:ID>1</cbc:ID><cbc:" + qty_tag +
         " unitCode=\"KGM\">2.5</cbc:" + qty_tag +
         "><cbc:LineExtensionAmount currencyID=\"RON\">25.00</cbc:LineExtensionAmount>" + body +
         "</cac:" + tag + ">";
}

constexpr const char* kItem =
    "<cac:Item><cbc:Name> Cafea </cbc:Name><cac:SellersItemIdentification><cbc:ID>CAF-01</cbc:ID>"
    "</cac:SellersItemIdentification><cac:StandardItemIdentification><cbc:ID schemeID=\"0160\">"
    "5941234567890</cbc:ID></cac:StandardItemIdentification><cac:ClassifiedTaxCategory><cbc:ID>S"
    "</cbc:ID><cbc:Percent>21.00</cbc:Percent></cac:ClassifiedTaxCategory></cac:Item>";

std::string document(const std::string& root, const std::string& lines) {
  return "<?xml version=\"1.0\"?><" + root +
         " xmlns:cac=\"urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2\" "
         "xmlns:cbc=\"urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2\">"
         "<cbc:ID>F1</cbc:ID><cac:TaxTotal><cac:TaxSubtotal><cac:TaxCategory><cbc:Percent>9"
         "</cbc:Percent></cac:TaxCategory></cac:TaxSubtotal></cac:TaxTotal>" +
         lines + "</" + root + ">";
}

// An invoice's and a credit note's goods lines, with their codes; the document's own tax
// subtotals are no line.
TEST(ReceivedLines, GoodsLinesOfInvoicesAndCreditNotes) {
  for (const auto& [root, tag, qty] :
       {std::tuple{"Invoice", "InvoiceLine", "InvoicedQuantity"},
        std::tuple{"CreditNote", "CreditNoteLine", "CreditedQuantity"}}) {
    const auto lines = read_received_lines(document(root, line(tag, qty, kItem)));
    ASSERT_EQ(lines.size(), 1u) << root;
    EXPECT_EQ(lines[0].name, "Cafea");
    EXPECT_EQ(lines[0].seller_code, "CAF-01");
    EXPECT_EQ(lines[0].standard_code, "5941234567890");
    EXPECT_EQ(lines[0].quantity, "2.5");
    EXPECT_EQ(lines[0].unit_code, "KGM");
    EXPECT_EQ(lines[0].net_amount, "25.00");
    EXPECT_EQ(lines[0].vat_rate, "21");
  }
}

// What cannot be read gives no line, so the proposal by VAT rate stands.
TEST(ReceivedLines, UnreadableDocumentsGiveNoLine) {
  const std::string good = document("Invoice", line("InvoiceLine", "InvoicedQuantity", kItem));
  for (const std::string& bad :
       {std::string(), good.substr(0, good.size() / 2),
        "<!DOCTYPE x [<!ENTITY e \"a\">]>" + good.substr(good.find("<Invoice")),
        document("Invoice", "<cac:InvoiceLine><cbc:ID>1</cbc:ID></cac:InvoiceLine>")}) {
    EXPECT_TRUE(read_received_lines(bad).empty()) << bad.substr(0, 40);
  }
}

}  // namespace
}  // namespace tovanel::ubl
