#pragma once
// The valued stock ledger (the stock card of a product in a warehouse) and its one write
// path.
//
// Every movement goes through record_movement on the caller's open write transaction:
// the row, the card's new values, the product's cached totals and the rows' STOCK notes
// commit together with the document that moved the goods. The card is valued in memory
// by the product's method (CMP, FIFO, LIFO); only rows whose figures change are written
// and re-posted, and a row that sorts at the card's end is valued from the last row's
// figures and the open layers alone.
//
// A receipt keeps the value its document gives; an issue that empties the card takes all
// that remains, and a shortage keeps its negative value until the next receipt covers it.
// A change that would alter a row dated in a locked month is refused.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/pool/pool.hpp"
#include "util/decimal.hpp"

namespace tovanel::db {

using util::Decimal;

enum class Dir { In, Out };

struct StockEntryInput {
  std::string company_id;
  std::string product_id;
  std::string entry_date;
  std::string qty;
  std::optional<std::string> unit_cost = {};
  std::optional<std::string> doc_type = {};
  std::optional<std::string> doc_ref = {};
  std::optional<std::string> gestiune_id = {};
};

// What a document adds beyond the entry: the value of a receipt as the document states it
// (the unit cost then follows as value / quantity), and the delivery note of an issue.
struct MovementExtras {
  std::optional<Decimal> in_value;
  std::optional<std::string> aviz_id;
  // The row's source when it is not a hand-entered movement (an inventory count).
  std::optional<std::string> source_type = {};
  std::optional<std::string> source_id = {};
  std::optional<std::string> notes = {};
};

// The doc type of a count's adjustment rows (doc_ref the session). They carry no note of
// their own: the count's INVENTORY note holds their value and is re-posted whenever a
// re-valuation changes one of them.
inline constexpr std::string_view kInventoryDocType = "INVENTAR";

struct MovementResult {
  std::string row_id;
  std::string gestiune_id;
  Decimal value;  // the row's value after the re-valuation
  std::optional<std::string> warning;
};

inline constexpr std::string_view kNegativeStockWarning =
    "Atentie: stocul a devenit negativ (gestiune negativa) - verificati receptiile.";

// Inside the caller's write transaction on `conn`.
MovementResult record_movement(Connection& conn, const StockEntryInput& input, Dir dir,
                               const MovementExtras& extras = {});
// In a transaction of its own.
MovementResult record_movement(Pool& pool, const StockEntryInput& input, Dir dir,
                               const MovementExtras& extras = {});

// NotFound unless the product is the company's.
void check_product_exists(Connection& conn, std::string_view company_id,
                          std::string_view product_id);

// Re-values the whole card and refreshes the product's totals, inside the caller's write
// transaction. `repost_all` re-posts every row (the stock account changed).
std::optional<std::string> recompute_stock_valuation(Connection& conn, std::string_view company_id,
                                                     std::string_view product_id,
                                                     std::string_view gestiune_id,
                                                     bool repost_all = false);

// Deletes the company's rows of one document (its type and reference), their notes, and
// re-values every card they touched.
void delete_ledger_rows_by_ref(Connection& conn, std::string_view company_id,
                               std::string_view doc_type, std::string_view doc_ref);

// Validation unless `date` is a real YYYY-MM-DD in a month that is not locked.
void require_open_stock_date(Connection& conn, std::string_view company_id, std::string_view date);

struct StockLedgerRow {
  std::string id;
  std::string entry_date;
  std::string direction;
  std::string qty;
  std::string unit_cost;
  std::string value;
  std::string run_qty;
  std::string run_value;
  std::optional<std::string> doc_type;
  std::optional<std::string> doc_ref;
  std::optional<std::string> gestiune_id;
};

// [quantity, value] on hand: of one warehouse (its last row) or of the whole company.
std::vector<std::string> stock_on_hand(Pool& pool, std::string_view company_id,
                                       std::string_view product_id,
                                       const std::optional<std::string>& gestiune_id);
// The card in valuation order; all warehouses together when none is named.
std::vector<StockLedgerRow> list_stock_ledger(Pool& pool, std::string_view company_id,
                                              std::string_view product_id,
                                              const std::optional<std::string>& gestiune_id);

// Sets the product's method and stock account and re-values every warehouse that holds
// it, all in one transaction.
void set_stock_valuation(Pool& pool, std::string_view company_id, std::string_view product_id,
                         std::string_view method, std::string_view stock_account);

// The method a card is valued by, from any letter case; nullopt for an unknown text.
std::optional<std::string> normalize_valuation_method(std::string_view method);

}  // namespace tovanel::db
