#pragma once
// The special VAT return's rows proposed from the month's received invoices: intra-EU
// acquisitions (category "K") and reverse-charge purchases ("AE"). Read-only.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "db/pool/pool.hpp"
#include "util/decimal.hpp"

namespace tovanel::db {

struct D301Row {
  std::uint8_t tip_operatie = 0;
  std::string nr_doc;
  std::string data_doc;  // DD.MM.YYYY
  util::Decimal val_valuta;
  std::string tip_valuta;
  util::Decimal curs_valutar;
  util::Decimal baza;  // lei
  util::Decimal tva;   // lei
};

// `first` and `last` are the month's first and last day. Unreadable amounts and foreign
// documents without a usable rate are refused naming the document.
std::vector<D301Row> propose_d301_rows(Pool& pool, std::string_view company_id,
                                       std::string_view first, std::string_view last);

}  // namespace tovanel::db
