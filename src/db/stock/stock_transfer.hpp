#pragma once
// Moves of stock between two warehouses of a company, at the value the source carries.
//
// A transfer is one transaction: its issue from the source, its receipt into the
// destination (with the very value taken out) and its record commit together, so no
// half-done transfer is ever left. Rows of type TRANSFER whose reference names no
// transfer (left by earlier versions, or typed by hand) are removed by the recovery.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/pool/pool.hpp"

namespace tovanel::db {

struct TransferInput {
  std::string product_id;
  std::string from_gestiune_id;
  std::string to_gestiune_id;
  std::string transfer_date;
  std::string qty;
  std::optional<std::string> transfer_ref;
  std::optional<std::string> notes;
};

struct StockTransfer {
  std::string id;
  std::string company_id;
  std::string product_id;
  std::string from_gestiune_id;
  std::string to_gestiune_id;
  std::string transfer_date;
  std::string qty;
  std::string unit_cost;
  std::string value;
  std::optional<std::string> transfer_ref;
  std::optional<std::string> notes;
  std::int64_t created_at = 0;
};

StockTransfer transfer_stock(Pool& pool, std::string_view company_id, const TransferInput& input);
StockTransfer get_stock_transfer(Pool& pool, std::string_view company_id, std::string_view id);
// Newest transfer date first.
std::vector<StockTransfer> list_stock_transfers(Pool& pool, std::string_view company_id);

// Removes the company's orphan TRANSFER rows and re-values their cards, one reference per
// transaction; answers how many references were removed.
std::uint64_t find_orphan_transfer_refs(Pool& pool, std::string_view company_id);
// The same inside the caller's transaction.
std::uint64_t find_orphan_transfer_refs(Connection& conn, std::string_view company_id);

}  // namespace tovanel::db
