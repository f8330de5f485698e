#pragma once
// The goods lines of a received e-invoice (InvoiceLine or CreditNoteLine), read for a
// goods-received note: what was bought, how much, at what price and under which codes.
// Read with the same guards as the register's reader: no DTD, no entity, no network.
// A document that cannot be read, or that has no line, gives no line.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovanel::ubl {

struct ReceivedLine {
  std::string name;                          // Item/Name, trimmed
  std::optional<std::string> seller_code;    // Item/SellersItemIdentification/ID
  std::optional<std::string> standard_code;  // Item/StandardItemIdentification/ID (a barcode)
  std::string quantity;    // InvoicedQuantity (CreditedQuantity), as a decimal text
  std::string unit_code;   // its unitCode, "H87" when absent
  std::string net_amount;  // LineExtensionAmount, as a decimal text
  std::string vat_rate;    // ClassifiedTaxCategory/Percent as a whole number, "0" when absent
};

std::vector<ReceivedLine> read_received_lines(std::string_view xml);

}  // namespace tovanel::ubl
