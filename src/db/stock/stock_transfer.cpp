#include "db/stock/stock_transfer.hpp"

#include <ctime>

#include <fmt/format.h>

#include "db/row.hpp"
#include "db/stock/gestiune.hpp"
#include "db/stock/stock_valuation.hpp"
#include "error/app_error.hpp"
#include "util/decimal.hpp"
#include "util/text.hpp"
#include "util/uuid.hpp"

namespace tovanel::db {
namespace {

using util::Decimal;
using util::RoundingMode;

constexpr std::string_view kSameWarehouse =
    "Gestiunea sursă și gestiunea destinație nu pot fi identice.";
constexpr std::string_view kDbStockTransferBadQty = "Cantitate invalidă.";
constexpr std::string_view kDbStockTransferQtyNotPositive =
    "Cantitatea transferată trebuie să fie > 0.";
constexpr std::string_view kShortStock =
    "Stoc insuficient în gestiunea sursă: disponibil {}, solicitat {}.";

constexpr const char* kOrphanRefs =
    "SELECT DISTINCT doc_ref FROM stock_ledger WHERE company_id = ?1 AND doc_type = 'TRANSFER' "
    "AND doc_ref IS NOT NULL "
    "AND doc_ref NOT IN (SELECT id FROM stock_transfers WHERE company_id = ?1)";
constexpr const char* kOnHandAt =
    "SELECT run_qty FROM stock_ledger "
    "WHERE company_id = ?1 AND product_id = ?2 AND gestiune_id = ?3 AND entry_date <= ?4 "
    "ORDER BY entry_date DESC, seq DESC, created_at DESC, rowid DESC LIMIT 1";
constexpr const char* kLaterRuns =
    "SELECT run_qty FROM stock_ledger "
    "WHERE company_id = ?1 AND product_id = ?2 AND gestiune_id = ?3 AND entry_date > ?4";
constexpr const char* kDbStockTransferInsert =
    "INSERT INTO stock_transfers (id, company_id, product_id, from_gestiune_id, to_gestiune_id, "
    "transfer_date, qty, unit_cost, value, transfer_ref, notes, created_at) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)";
constexpr const char* kDbStockTransferColumns =
    "SELECT id, company_id, product_id, from_gestiune_id, to_gestiune_id, transfer_date, qty, "
    "unit_cost, value, transfer_ref, notes, created_at FROM stock_transfers ";

Decimal db_stock_transfer_read_decimal(std::string_view text) {
  return Decimal::parse(util::trim(text)).value_or(Decimal());
}

StockTransfer read_transfer(const Statement& st) {
  StockTransfer t;
  t.id = text(st, 0, "id");
  t.company_id = text(st, 1, "company_id");
  t.product_id = text(st, 2, "product_id");
  t.from_gestiune_id = text(st, 3, "from_gestiune_id");
  t.to_gestiune_id = text(st, 4, "to_gestiune_id");
  t.transfer_date = text(st, 5, "transfer_date");
  t.qty = text(st, 6, "qty");
  t.unit_cost = text(st, 7, "unit_cost");
  t.value = text(st, 8, "value");
  t.transfer_ref = st.optional_text(9);
  t.notes = st.optional_text(10);
  t.created_at = int64(st, 11, "created_at");
  return t;
}

// What the source can give on the date without any later point of its card going
// negative: the least of its balance on the date and its later balances.
Decimal available_at(Connection& conn, std::string_view company_id, const TransferInput& in) {
  Decimal available;
  {
    auto st = conn.cached(kOnHandAt);
    st.bind(1, company_id)
        .bind(2, in.product_id)
        .bind(3, in.from_gestiune_id)
        .bind(4, in.transfer_date);
    if (st.step()) available = db_stock_transfer_read_decimal(st.text(0));
  }
  auto st = conn.cached(kLaterRuns);
  st.bind(1, company_id)
      .bind(2, in.product_id)
      .bind(3, in.from_gestiune_id)
      .bind(4, in.transfer_date);
  while (st.step()) {
    const Decimal later = db_stock_transfer_read_decimal(st.text(0));
    if (later < available) available = later;
  }
  return available;
}

}  // namespace

std::uint64_t find_orphan_transfer_refs(Connection& conn, std::string_view company_id) {
  std::vector<std::string> refs;
  {
    auto st = conn.cached(kOrphanRefs);
    st.bind(1, company_id);
    while (st.step()) refs.push_back(st.text(0));
  }
  for (const auto& ref : refs) delete_ledger_rows_by_ref(conn, company_id, "TRANSFER", ref);
  return refs.size();
}

std::uint64_t find_orphan_transfer_refs(Pool& pool, std::string_view company_id) {
  std::vector<std::string> refs;
  {
    auto conn = pool.acquire();
    auto st = conn->prepare(kOrphanRefs);
    st.bind(1, company_id);
    while (st.step()) refs.push_back(st.text(0));
  }
  for (const auto& ref : refs) {
    auto conn = pool.acquire();
    Transaction tx(*conn);
    delete_ledger_rows_by_ref(*conn, company_id, "TRANSFER", ref);
    tx.commit();
  }
  return refs.size();
}

StockTransfer transfer_stock(Pool& pool, std::string_view company_id, const TransferInput& in) {
  if (in.from_gestiune_id == in.to_gestiune_id)
    throw AppError::validation(std::string(kSameWarehouse));
  const auto parsed = Decimal::parse(util::trim(in.qty));
  if (!parsed) throw AppError::validation(std::string(kDbStockTransferBadQty));
  const Decimal qty = parsed->rescale(6, RoundingMode::TowardZero);
  if (qty <= Decimal()) throw AppError::validation(std::string(kDbStockTransferQtyNotPositive));

  auto conn = pool.acquire();
  Transaction tx(*conn);
  check_product_exists(*conn, company_id, in.product_id);
  if (!check_gestiune_exists(*conn, company_id, in.from_gestiune_id) ||
      !check_gestiune_exists(*conn, company_id, in.to_gestiune_id)) {
    throw AppError::not_found();
  }
  require_open_stock_date(*conn, company_id, in.transfer_date);
  find_orphan_transfer_refs(*conn, company_id);

  const Decimal available = available_at(*conn, company_id, in);
  if (available < qty) {
    throw AppError::validation(fmt::format(fmt::runtime(kShortStock),
                                           available.to_string_fixed(6, RoundingMode::TowardZero),
                                           qty.to_string_fixed(6, RoundingMode::TowardZero)));
  }

  StockTransfer t;
  t.id = util::uuid_v7();
  t.company_id = std::string(company_id);
  t.product_id = in.product_id;
  t.from_gestiune_id = in.from_gestiune_id;
  t.to_gestiune_id = in.to_gestiune_id;
  t.transfer_date = in.transfer_date;
  t.qty = qty.to_string_fixed(6, RoundingMode::TowardZero);
  t.transfer_ref = in.transfer_ref;
  t.notes = in.notes;
  t.created_at = static_cast<std::int64_t>(std::time(nullptr));

  StockEntryInput out{t.company_id, t.product_id, t.transfer_date,   t.qty, std::nullopt,
                      "TRANSFER",   t.id,         t.from_gestiune_id};
  const MovementResult issued = record_movement(*conn, out, Dir::Out);
  // The destination receives the very value the source gave up.
  StockEntryInput into = out;
  into.gestiune_id = t.to_gestiune_id;
  record_movement(*conn, into, Dir::In, {issued.value, std::nullopt});

  t.value = issued.value.to_string_fixed(2, RoundingMode::HalfAwayFromZero);
  t.unit_cost = (issued.value / qty).to_string_fixed(2, RoundingMode::HalfAwayFromZero);
  conn->prepare(kDbStockTransferInsert)
      .bind(1, t.id)
      .bind(2, t.company_id)
      .bind(3, t.product_id)
      .bind(4, t.from_gestiune_id)
      .bind(5, t.to_gestiune_id)
      .bind(6, t.transfer_date)
      .bind(7, t.qty)
      .bind(8, t.unit_cost)
      .bind(9, t.value)
      .bind(10, t.transfer_ref)
      .bind(11, t.notes)
      .bind(12, t.created_at)
      .exec();
  tx.commit();
  return t;
}

StockTransfer get_stock_transfer(Pool& pool, std::string_view company_id, std::string_view id) {
  auto conn = pool.acquire();
  auto st =
      conn->prepare(std::string(kDbStockTransferColumns) + "WHERE id = ?1 AND company_id = ?2");
  st.bind(1, id).bind(2, company_id);
  if (!st.step()) throw AppError::not_found();
  return read_transfer(st);
}

std::vector<StockTransfer> list_stock_transfers(Pool& pool, std::string_view company_id) {
  auto conn = pool.acquire();
  auto st = conn->prepare(std::string(kDbStockTransferColumns) +
                          "WHERE company_id = ?1 ORDER BY transfer_date DESC, created_at DESC");
  st.bind(1, company_id);
  std::vector<StockTransfer> out;
  while (st.step()) out.push_back(read_transfer(st));
  return out;
}

}  // namespace tovanel::db
