#pragma once
// Hand-entered stock movement documents (records for the tax audit file). They move no
// stock and post nothing; their dates must be real and their figures numbers.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/pool/pool.hpp"

namespace tovanel::db {

struct StockMovementLineInput {
  std::optional<std::string> product_id;
  std::string product_code;
  std::optional<std::string> account_id;
  std::optional<std::string> customer_id;
  std::optional<std::string> supplier_id;
  std::string quantity;
  std::optional<std::string> unit_of_measure;
  std::optional<std::string> uom_conv_factor;
  std::optional<std::string> book_value;
  std::string movement_subtype;
  std::optional<std::string> comments;
};

struct StockMovementInput {
  std::string movement_ref;
  std::string movement_date;
  std::optional<std::string> posting_date;
  std::string movement_type;
  std::optional<std::string> direction;
  std::optional<std::string> document_type;
  std::optional<std::string> document_number;
  std::optional<std::string> source_type;
  std::optional<std::string> source_id;
  std::optional<std::string> notes;
  std::vector<StockMovementLineInput> lines;
};

struct StockMovementLine {
  std::string id;
  std::string movement_id;
  std::int64_t line_number = 0;
  std::optional<std::string> product_id;
  std::string product_code;
  std::string account_id;
  std::string customer_id;
  std::string supplier_id;
  std::string quantity;
  std::string unit_of_measure;
  std::string uom_conv_factor;
  std::string book_value;
  std::string movement_subtype;
  std::optional<std::string> comments;
};

struct StockMovement {
  std::string id;
  std::string company_id;
  std::string movement_ref;
  std::string movement_date;
  std::string posting_date;
  std::string movement_type;
  std::string direction;
  std::optional<std::string> document_type;
  std::optional<std::string> document_number;
  std::optional<std::string> source_type;
  std::optional<std::string> source_id;
  std::optional<std::string> notes;
  std::int64_t created_at = 0;
  std::int64_t updated_at = 0;
  std::vector<StockMovementLine> lines;
};

StockMovement create_stock_movement(Pool& pool, std::string_view company_id,
                                    const StockMovementInput& input);
std::vector<StockMovement> list_stock_movements(Pool& pool, std::string_view company_id,
                                                std::string_view date_from,
                                                std::string_view date_to);
void delete_stock_movement(Pool& pool, std::string_view company_id, std::string_view id);

}  // namespace tovanel::db
