#pragma once
// Bills of materials: a finished product, the quantity one standard run yields, and the
// components that run consumes. A bill is written whole (head and every line) or not at
// all; quantities are kept with six decimals.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/pool/pool.hpp"
#include "util/decimal.hpp"

namespace tovanel::db {

struct Bom {
  std::string id;
  std::string company_id;
  std::string product_id;
  std::string name;
  std::string output_qty;
  std::int64_t active = 1;
  std::int64_t created_at = 0;
};

struct BomLine {
  std::string id;
  std::string bom_id;
  std::string component_product_id;
  std::string qty;
  std::optional<std::string> um;
  std::int64_t line_no = 0;
};

struct BomWithLines {
  std::string id;
  std::string company_id;
  std::string product_id;
  std::string name;
  std::string output_qty;
  std::int64_t active = 1;
  std::int64_t created_at = 0;
  std::vector<BomLine> lines;
};

struct BomLineInput {
  std::string component_product_id;
  std::string qty;
  std::optional<std::string> um;
  std::int64_t line_no = 0;
};

struct BomInput {
  std::string product_id;
  std::string name;
  std::string output_qty;
  std::vector<BomLineInput> lines;
};

struct FetchedBom {
  Bom bom;
  std::vector<BomLine> lines;  // by line_no
};

// Trimmed, plain or with an exponent; nullopt when it does not read.
std::optional<util::Decimal> read_decimal_text(std::string_view text);
// Absent stays absent; a text that does not read is zero.
std::optional<util::Decimal> parse_optional_decimal(const std::optional<std::string>& text);

// NotFound unless the bill is the company's.
FetchedBom fetch_bom(Connection& conn, std::string_view company_id, std::string_view bom_id);

BomWithLines create_bom(Pool& pool, std::string_view company_id, const BomInput& input);
BomWithLines update_bom(Pool& pool, std::string_view company_id, std::string_view bom_id,
                        const BomInput& input);
void delete_bom(Pool& pool, std::string_view company_id, std::string_view bom_id);
BomWithLines get_bom(Pool& pool, std::string_view company_id, std::string_view bom_id);
std::vector<Bom> list_bom(Pool& pool, std::string_view company_id);

}  // namespace tovanel::db
