#pragma once
// Goods-received notes: a draft numbered from the company's counter, finalized once into
// stock entries (at the value of each line) and one reclassification note of the ledger,
// all in one transaction.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "db/pool/pool.hpp"
#include "util/decimal.hpp"

namespace tovanel::db {

struct NirLineInput {
  std::optional<std::string> product_id;
  std::string denumire;
  std::optional<std::string> um;
  std::string qty;
  std::string unit_cost;
  std::string vat_rate;
  std::optional<std::string> adaos_pct;
  std::int64_t line_no = 0;
};

struct NirInput {
  std::string gestiune_id;
  std::optional<std::string> received_invoice_id;
  std::optional<std::string> supplier_name;
  std::optional<std::string> supplier_cui;
  std::string nir_date;
  std::optional<bool> retail_mode;
  std::optional<std::string> comisie_receptie;
  std::optional<std::string> observatii;
  std::vector<NirLineInput> lines;
};

struct NirDocument {
  std::string id;
  std::string company_id;
  std::string gestiune_id;
  std::optional<std::string> received_invoice_id;
  std::optional<std::string> supplier_name;
  std::optional<std::string> supplier_cui;
  std::optional<std::string> nir_series;
  std::int64_t nir_number = 0;
  std::string nir_date;
  bool retail_mode = false;
  std::string status;
  std::optional<std::string> comisie_receptie;
  std::optional<std::string> observatii;
  std::int64_t created_at = 0;
  std::optional<std::int64_t> finalized_at;
};

struct NirLine {
  std::string id;
  std::string nir_id;
  std::optional<std::string> product_id;
  std::string denumire;
  std::optional<std::string> um;
  std::string qty;
  std::string unit_cost;
  std::string vat_rate;
  std::optional<std::string> adaos_pct;
  std::string value_cost;
  std::string value_adaos;
  std::string value_tva_neex;
  std::string pret_amanunt;
  std::int64_t line_no = 0;
};

struct NirDetail {
  NirDocument document;
  std::vector<NirLine> lines;
};

NirDocument fetch_nir_document(Connection& conn, std::string_view company_id,
                               std::string_view nir_id);
std::vector<NirLine> fetch_nir_lines(Connection& conn, std::string_view nir_id);

NirDocument create_nir(Pool& pool, std::string_view company_id, const NirInput& input);
NirDocument finalize_nir(Pool& pool, std::string_view company_id, std::string_view nir_id);
// Links a note stored without invoice to its received invoice; a finalized note's ledger
// note is posted again in the linked form.
NirDocument link_nir_received_invoice(Pool& pool, std::string_view company_id,
                                      std::string_view nir_id,
                                      std::string_view received_invoice_id);
// A proposal of a note (free-text lines, one per VAT rate) from a received invoice.
NirInput nir_from_received_invoice(Pool& pool, std::string_view company_id,
                                   std::string_view received_invoice_id);
// For each VAT rate of a received invoice, what its goods cost over their net: 1 for a VAT
// payer; more for a company outside VAT, whose goods cost their VAT too (charged or
// self-assessed), as its purchase note books them.
std::vector<std::pair<util::Decimal, util::Decimal>> nir_cost_factors(
    Pool& pool, std::string_view company_id, std::string_view received_invoice_id);
// Each VAT rate's taxable base on a received invoice (rates read as decimals, the bases of
// one rate added up).
std::vector<std::pair<util::Decimal, util::Decimal>> nir_rate_bases(
    Pool& pool, std::string_view company_id, std::string_view received_invoice_id);
// One goods line of a received invoice: its VAT rate and net amount.
struct NirBoughtLine {
  util::Decimal rate, net;
};
// The lines' net amounts with the invoice's document allowances and charges shared over the
// lines of each rate, in proportion to their amounts and to the cent, so that they add up to
// the rate's base; nullopt when a rate's lines cannot carry it (no base for their rate, nothing
// to share by, or amounts of both signs).
std::optional<std::vector<util::Decimal>> nir_nets_to_bases(
    const std::vector<NirBoughtLine>& lines,
    const std::vector<std::pair<util::Decimal, util::Decimal>>& bases);
// A bought item as a supplier's invoice names it.
struct BoughtItem {
  std::optional<std::string> seller_code;
  std::optional<std::string> standard_code;
  std::string name;
};
struct CatalogueProduct {
  std::string id, name, unit;
};
// For each item, the company's active stock product with that code (the supplier's code
// against the product code, the standard code against its barcode), else the one product
// of that name (case and diacritics aside); none when neither or several match.
std::vector<std::optional<CatalogueProduct>> catalogue_products_for(
    Pool& pool, std::string_view company_id, const std::vector<BoughtItem>& items);

std::vector<NirDocument> list_nir(Pool& pool, std::string_view company_id);
NirDetail get_nir(Pool& pool, std::string_view company_id, std::string_view nir_id);

}  // namespace tovanel::db
