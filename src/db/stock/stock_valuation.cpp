#include "db/stock/stock_valuation.hpp"

#include <cctype>
#include <ctime>
#include <deque>
#include <map>
#include <set>

#include <fmt/format.h>

#include "db/gl/helper_postings.hpp"
#include "db/gl/posting.hpp"
#include "db/period_locks.hpp"
#include "db/row.hpp"
#include "db/stock/gestiune.hpp"
#include "db/stock/inventory.hpp"
#include "error/app_error.hpp"
#include "util/dates.hpp"
#include "util/text.hpp"
#include "util/uuid.hpp"

namespace tovanel::db {
namespace {

using util::RoundingMode;

constexpr std::string_view kStockValuationBadQty = "Cantitate invalida.";
constexpr std::string_view kStockValuationQtyNotPositive = "Cantitatea trebuie sa fie > 0.";
constexpr std::string_view kBadUnitCost = "Cost unitar invalid - folositi formatul 12.34.";
constexpr std::string_view kNegativeUnitCost = "Costul unitar nu poate fi negativ.";
constexpr std::string_view kStockValuationBadDate =
    "Data mișcării de stoc este invalidă (aștept formatul AAAA-LL-ZZ).";
constexpr std::string_view kLockedDate =
    "Perioada {} este blocată ({lock}) — mișcarea de stoc nu poate fi înregistrată. "
    "Deblocați perioada pentru a înregistra o corecție.";
constexpr std::string_view kLockedRow =
    "Mișcarea ar modifica fișa de magazie în perioada blocată {} ({lock}). "
    "Deblocați perioada pentru a înregistra o corecție.";

constexpr const char* kProductExists = "SELECT 1 FROM products WHERE id = ?1 AND company_id = ?2";
constexpr const char* kProductValuation =
    "SELECT valuation_method, stock_account FROM products WHERE id = ?1 AND company_id = ?2";
constexpr const char* kCard =
    "SELECT id, entry_date, direction, qty, unit_cost, value, run_qty, run_value, "
    "fifo_remaining, doc_type, doc_ref FROM stock_ledger "
    "WHERE company_id = ?1 AND product_id = ?2 AND gestiune_id = ?3 "
    "ORDER BY entry_date, seq, created_at, rowid";
constexpr const char* kLastRow =
    "SELECT entry_date, run_qty, run_value FROM stock_ledger "
    "WHERE company_id = ?1 AND product_id = ?2 AND gestiune_id = ?3 "
    "ORDER BY entry_date DESC, seq DESC, created_at DESC, rowid DESC LIMIT 1";
constexpr const char* kLastReceiptCost =
    "SELECT unit_cost, run_qty, run_value FROM stock_ledger "
    "WHERE company_id = ?1 AND product_id = ?2 AND gestiune_id = ?3 AND direction = 'IN' "
    "ORDER BY entry_date DESC, seq DESC, created_at DESC, rowid DESC LIMIT 1";
// Matches the partial index of open layers.
constexpr const char* kOpenLayers =
    "SELECT id, qty, value, fifo_remaining FROM stock_ledger "
    "WHERE company_id = ?1 AND product_id = ?2 AND gestiune_id = ?3 "
    "AND direction = 'IN' AND fifo_remaining <> '0.000000' "
    "ORDER BY entry_date, seq, created_at, rowid";
constexpr const char* kStockValuationInsert =
    "INSERT INTO stock_ledger (id, company_id, product_id, entry_date, seq, direction, qty, "
    "unit_cost, value, run_qty, run_value, fifo_remaining, doc_type, doc_ref, source_type, "
    "gestiune_id, aviz_id, created_at, source_id, notes) "
    "VALUES (?1, ?2, ?3, ?4, 0, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, COALESCE(?17, 'MANUAL'), "
    "?14, ?15, ?16, ?18, ?19)";
constexpr const char* kUpdateRow =
    "UPDATE stock_ledger SET unit_cost = ?2, value = ?3, run_qty = ?4, run_value = ?5, "
    "fifo_remaining = ?6 WHERE id = ?1 AND company_id = ?7";
constexpr const char* kUpdateRemaining =
    "UPDATE stock_ledger SET fifo_remaining = ?2 WHERE id = ?1 AND company_id = ?3";
// Hops from one warehouse to the next through the card index, a seek each, instead of
// reading every row of the product's cards on each movement.
constexpr const char* kWarehousesOfProduct =
    "WITH RECURSIVE g(id) AS (SELECT min(gestiune_id) FROM stock_ledger WHERE company_id = ?1 "
    "AND product_id = ?2 AND gestiune_id IS NOT NULL UNION ALL SELECT (SELECT min(gestiune_id) "
    "FROM stock_ledger WHERE company_id = ?1 AND product_id = ?2 AND gestiune_id > g.id) "
    "FROM g WHERE g.id IS NOT NULL) SELECT id FROM g WHERE id IS NOT NULL";
constexpr const char* kUpdateProductCache =
    "UPDATE products SET stock_qty = ?3, stock_value = ?4, avg_cost = ?5 "
    "WHERE id = ?1 AND company_id = ?2";
constexpr const char* kUpdateProductValuation =
    "UPDATE products SET valuation_method = ?3, stock_account = ?4 "
    "WHERE id = ?1 AND company_id = ?2";
constexpr const char* kCardsOfRef =
    "SELECT DISTINCT product_id, gestiune_id FROM stock_ledger "
    "WHERE company_id = ?1 AND doc_type = ?2 AND doc_ref = ?3";
constexpr const char* kRowsOfRef =
    "SELECT id, entry_date FROM stock_ledger WHERE company_id = ?1 AND doc_type = ?2 "
    "AND doc_ref = ?3";
constexpr const char* kDeleteRowsOfRef =
    "DELETE FROM stock_ledger WHERE company_id = ?1 AND doc_type = ?2 AND doc_ref = ?3";
constexpr const char* kOnHandWarehouse =
    "SELECT run_qty, run_value FROM stock_ledger "
    "WHERE company_id = ?1 AND product_id = ?2 AND gestiune_id = ?3 "
    "ORDER BY entry_date DESC, seq DESC, created_at DESC, rowid DESC LIMIT 1";
constexpr const char* kOnHandCompany =
    "SELECT stock_qty, stock_value FROM products WHERE id = ?1 AND company_id = ?2";
constexpr const char* kListColumns =
    "SELECT id, entry_date, direction, qty, unit_cost, value, run_qty, run_value, doc_type, "
    "doc_ref, gestiune_id FROM stock_ledger WHERE company_id = ?1 AND product_id = ?2 ";

Decimal stock_valuation_round2(const Decimal& v) {
  return v.round_dp(2, RoundingMode::HalfAwayFromZero);
}
std::string stock_valuation_money(const Decimal& v) {
  return v.to_string_fixed(2, RoundingMode::HalfAwayFromZero);
}
std::string stock_valuation_quantity(const Decimal& v) {
  return v.to_string_fixed(6, RoundingMode::HalfAwayFromZero);
}
Decimal stock_valuation_read_decimal(std::string_view text) {
  return Decimal::parse(util::trim(text)).value_or(Decimal());
}

std::int64_t stock_valuation_now_seconds() { return static_cast<std::int64_t>(std::time(nullptr)); }

enum class Method { Cmp, Fifo, Lifo };

Method method_of(std::string_view stored) {
  const auto m = normalize_valuation_method(stored);
  if (m == "FIFO") return Method::Fifo;
  if (m == "LIFO") return Method::Lifo;
  return Method::Cmp;
}

struct ProductValuation {
  Method method = Method::Cmp;
  std::string stock_account = "371";
};

ProductValuation product_valuation(Connection& conn, std::string_view company_id,
                                   std::string_view product_id) {
  auto st = conn.cached(kProductValuation);
  st.bind(1, product_id).bind(2, company_id);
  if (!st.step()) throw AppError::not_found();
  ProductValuation v;
  v.method = method_of(st.optional_text(0).value_or("CMP"));
  const std::string account = util::trim(st.optional_text(1).value_or(""));
  if (!account.empty()) v.stock_account = account;
  return v;
}

// A receipt's quantity still on hand. Its value is a function of the remaining quantity
// alone (whole value when untouched, nothing when used up), so slices taken in any steps
// add up to the receipt's value exactly.
struct Layer {
  std::string row_id;
  Decimal qty;
  Decimal value;
  Decimal remaining;
  Decimal value_at(const Decimal& rem) const {
    if (rem == qty) return value;
    if (rem.is_zero() || qty.is_zero()) return Decimal();
    return stock_valuation_round2(value * rem / qty);
  }
};

struct WalkState {
  Decimal run_qty;
  Decimal run_value;
  Decimal last_receipt_cost;
  // CMP: the card's unit cost, set by each receipt that leaves stock on hand to the
  // rounded running value / running quantity and kept by the issues.
  Decimal average;
  std::deque<Layer> layers;
};

// The average a receipt leaving `run_qty` worth `run_value` sets; nothing while the card
// stays empty or short (the earlier average stands).
std::optional<Decimal> average_after_receipt(const Decimal& run_qty, const Decimal& run_value) {
  if (run_qty <= Decimal()) return std::nullopt;
  return stock_valuation_round2(run_value / run_qty);
}

struct StockValuationValued {
  Decimal unit_cost;
  Decimal value;
  bool shortage = false;
};

// Values one row and advances the state. A receipt brings its own value; an issue takes
// its quantity at the card's average (CMP) or slices of the layers, all that remains when
// it empties the card, and prices a shortage at the average (CMP) or the latest receipt's
// cost.
StockValuationValued walk_row(WalkState& s, Method method, bool receipt, const std::string& row_id,
                              const Decimal& qty, const Decimal& in_value, const Decimal& in_cost) {
  StockValuationValued out;
  const Decimal before = s.run_qty;
  if (receipt) {
    out.unit_cost = in_cost;
    out.value = in_value;
    if (method != Method::Cmp) {
      // A receipt first covers the quantity issued short before it.
      Decimal rem = qty;
      if (before < Decimal()) rem = qty + before;
      if (rem > Decimal()) s.layers.push_back({row_id, qty, in_value, rem});
    }
    s.run_qty += qty;
    s.run_value = s.run_value + in_value;
    s.last_receipt_cost = in_cost;
    if (const auto avg = average_after_receipt(s.run_qty, s.run_value)) s.average = *avg;
    return out;
  }
  const Decimal zero;
  const Decimal short_price = method == Method::Cmp ? s.average : s.last_receipt_cost;
  bool at_average = false;
  if (before > zero && qty >= before) {
    const Decimal excess = qty - before;
    out.value = s.run_value;
    if (excess > zero) {
      out.value += stock_valuation_round2(excess * short_price);
      out.shortage = true;
    }
    s.layers.clear();
  } else if (before <= zero) {
    out.value = stock_valuation_round2(qty * short_price);
    out.shortage = true;
    at_average = method == Method::Cmp;
  } else if (method == Method::Cmp) {
    out.value = stock_valuation_round2(qty * s.average);
    at_average = true;
  } else {
    Decimal left = qty;
    while (left > zero && !s.layers.empty()) {
      Layer& layer = method == Method::Fifo ? s.layers.front() : s.layers.back();
      const Decimal slice = left < layer.remaining ? left : layer.remaining;
      const Decimal after = layer.remaining - slice;
      out.value += layer.value_at(layer.remaining) - layer.value_at(after);
      layer.remaining = after;
      left -= slice;
      if (after <= zero) {
        if (method == Method::Fifo) {
          s.layers.pop_front();
        } else {
          s.layers.pop_back();
        }
      }
    }
  }
  s.run_qty -= qty;
  s.run_value -= out.value;
  if (at_average) {
    out.unit_cost = s.average;
  } else {
    out.unit_cost = qty.is_zero() ? Decimal() : stock_valuation_round2(out.value / qty);
  }
  return out;
}

struct CardRow {
  std::string id;
  std::string date;
  bool receipt = false;
  bool skip_post = false;
  std::optional<std::string> inventory_session;
  Decimal qty;
  Decimal in_cost;
  Decimal in_value;
  // stored texts
  std::string unit_cost, value, run_qty, run_value, fifo_remaining;
};

// A transfer's rows are posted by the transfer itself and a count's rows by the count's own
// note; every other row keeps a STOCK note that follows its value through later
// re-valuations.
bool skips_posting(const std::optional<std::string>& doc_type) {
  return doc_type == "TRANSFER" || doc_type == kInventoryDocType;
}

class LockCache {
 public:
  LockCache(Connection& conn, std::string_view company_id) : conn_(conn), company_(company_id) {}
  bool locked(std::string_view date) {
    const std::string month(date.substr(0, 7));
    auto it = months_.find(month);
    if (it == months_.end())
      it =
          months_.emplace(month, check_period_lock(conn_, company_, month, Booking::kLedger)).first;
    return it->second;
  }
  std::string kind(std::string_view date) {
    return period_lock_kind(conn_, company_, date.substr(0, 7), Booking::kLedger);
  }

 private:
  Connection& conn_;
  std::string company_;
  std::map<std::string, bool> months_;
};

void post_row(Connection& conn, std::string_view company_id, const ProductValuation& pv,
              const std::string& id, const std::string& date, const Decimal& value, bool receipt,
              bool skip) {
  post_stock_movement(conn,
                      {std::string(company_id), id, date, pv.stock_account, value, receipt, skip});
}

// The product's totals over all its warehouses, from each card's last row. Under CMP its
// average cost is the cards' own averages (weighted by what each holds), the figure its
// issues are valued at; otherwise value / quantity.
void refresh_product_cache(Connection& conn, std::string_view company_id,
                           std::string_view product_id, Method method) {
  std::vector<std::string> warehouses;
  {
    auto st = conn.cached(kWarehousesOfProduct);
    st.bind(1, company_id).bind(2, product_id);
    while (st.step()) warehouses.push_back(st.text(0));
  }
  Decimal qty, value, weighted, held;
  for (const auto& g : warehouses) {
    Decimal card_qty, card_value;
    {
      auto st = conn.cached(kLastRow);
      st.bind(1, company_id).bind(2, product_id).bind(3, g);
      if (!st.step()) continue;
      card_qty = stock_valuation_read_decimal(st.text(1));
      card_value = stock_valuation_read_decimal(st.text(2));
    }
    qty += card_qty;
    value += card_value;
    if (method != Method::Cmp || card_qty <= Decimal()) continue;
    std::optional<Decimal> avg;
    auto st = conn.cached(kLastReceiptCost);
    st.bind(1, company_id).bind(2, product_id).bind(3, g);
    if (st.step())
      avg = average_after_receipt(stock_valuation_read_decimal(st.text(1)),
                                  stock_valuation_read_decimal(st.text(2)));
    weighted += card_qty * avg.value_or(card_value / card_qty);
    held += card_qty;
  }
  Decimal avg;
  if (method == Method::Cmp) {
    if (qty > Decimal() && held > Decimal()) avg = stock_valuation_round2(weighted / held);
  } else if (qty > Decimal()) {
    avg = stock_valuation_round2(value / qty);
  }
  conn.cached(kUpdateProductCache)
      .bind(1, product_id)
      .bind(2, company_id)
      .bind(3, stock_valuation_quantity(qty))
      .bind(4, stock_valuation_money(value))
      .bind(5, stock_valuation_money(avg))
      .exec();
}

std::optional<std::string> warning_if(bool negative) {
  if (!negative) return std::nullopt;
  return std::string(kNegativeStockWarning);
}

struct RecomputeResult {
  std::optional<std::string> warning;
  Decimal new_row_value;
};

// Full walk of the card: writes the rows whose figures changed and re-posts those whose
// value changed (all of them with `repost_all`), refusing any change in a locked month.
RecomputeResult recompute_card(Connection& conn, std::string_view company_id,
                               std::string_view product_id, std::string_view gestiune_id,
                               bool repost_all, std::string_view new_row_id) {
  const ProductValuation pv = product_valuation(conn, company_id, product_id);
  std::vector<CardRow> rows;
  {
    auto st = conn.cached(kCard);
    st.bind(1, company_id).bind(2, product_id).bind(3, gestiune_id);
    while (st.step()) {
      CardRow r;
      r.id = st.text(0);
      r.date = st.text(1);
      r.receipt = st.text(2) == "IN";
      r.qty = stock_valuation_read_decimal(st.text(3));
      r.unit_cost = st.text(4);
      r.value = st.text(5);
      r.run_qty = st.text(6);
      r.run_value = st.text(7);
      r.fifo_remaining = st.text(8);
      const auto doc_type = st.optional_text(9);
      r.skip_post = skips_posting(doc_type);
      if (doc_type == kInventoryDocType) r.inventory_session = st.optional_text(10);
      r.in_cost = stock_valuation_read_decimal(r.unit_cost);
      r.in_value = stock_valuation_read_decimal(r.value);
      rows.push_back(std::move(r));
    }
  }
  WalkState state;
  std::vector<StockValuationValued> valued;
  std::vector<Decimal> run_qty, run_value;
  valued.reserve(rows.size());
  for (const auto& r : rows) {
    valued.push_back(walk_row(state, pv.method, r.receipt, r.id, r.qty, r.in_value, r.in_cost));
    run_qty.push_back(state.run_qty);
    run_value.push_back(state.run_value);
  }
  std::map<std::string, Decimal> open;
  for (const auto& layer : state.layers) open[layer.row_id] = layer.remaining;

  LockCache locks(conn, company_id);
  RecomputeResult result;
  bool negative = false;
  std::set<std::string> counts_to_repost;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const CardRow& r = rows[i];
    const StockValuationValued& v = valued[i];
    const bool is_new = r.id == new_row_id;
    if (is_new) result.new_row_value = v.value;
    const auto it = open.find(r.id);
    const std::string uc = stock_valuation_money(v.unit_cost), val = stock_valuation_money(v.value),
                      rq = stock_valuation_quantity(run_qty[i]),
                      rv = stock_valuation_money(run_value[i]),
                      fr = stock_valuation_quantity(it == open.end() ? Decimal() : it->second);
    const bool figures_changed =
        uc != r.unit_cost || val != r.value || rq != r.run_qty || rv != r.run_value;
    const bool repost = is_new || repost_all || val != r.value;
    if (!figures_changed && !repost && fr == r.fifo_remaining) continue;
    if ((figures_changed || repost) && locks.locked(r.date)) {
      throw AppError::validation(fmt::format(fmt::runtime(kLockedRow),
                                             util::iso_to_ro_month(r.date.substr(0, 7)),
                                             fmt::arg("lock", locks.kind(r.date))));
    }
    if (figures_changed || fr != r.fifo_remaining) {
      conn.cached(kUpdateRow)
          .bind(1, r.id)
          .bind(2, uc)
          .bind(3, val)
          .bind(4, rq)
          .bind(5, rv)
          .bind(6, fr)
          .bind(7, company_id)
          .exec();
    }
    if (figures_changed || is_new) negative = negative || v.shortage || run_qty[i] < Decimal();
    if (repost) post_row(conn, company_id, pv, r.id, r.date, v.value, r.receipt, r.skip_post);
    if (repost && !is_new && r.inventory_session) counts_to_repost.insert(*r.inventory_session);
  }
  for (const auto& session : counts_to_repost) post_inventory_note(conn, company_id, session);
  refresh_product_cache(conn, company_id, product_id, pv.method);
  result.warning = warning_if(negative);
  return result;
}

struct ParsedEntry {
  Decimal qty;
  Decimal unit_cost;
  Decimal value;
};

ParsedEntry parse_entry(const StockEntryInput& input, Dir dir, const MovementExtras& extras) {
  ParsedEntry p;
  const auto qty = Decimal::parse(util::trim(input.qty));
  if (!qty) throw AppError::validation(std::string(kStockValuationBadQty));
  // Stored with six decimals: a quantity that rounds away to nothing moves nothing.
  p.qty = qty->rescale(6, RoundingMode::TowardZero);
  if (p.qty <= Decimal()) throw AppError::validation(std::string(kStockValuationQtyNotPositive));
  if (dir == Dir::Out) return p;
  if (extras.in_value) {
    p.value = stock_valuation_round2(*extras.in_value);
    if (p.value < Decimal()) throw AppError::validation(std::string(kNegativeUnitCost));
    p.unit_cost = stock_valuation_round2(p.value / p.qty);
    return p;
  }
  const auto cost = Decimal::parse(util::trim(input.unit_cost.value_or("")));
  if (!cost) throw AppError::validation(std::string(kBadUnitCost));
  if (*cost < Decimal()) throw AppError::validation(std::string(kNegativeUnitCost));
  p.unit_cost = cost->rescale(2, RoundingMode::TowardZero);
  p.value = stock_valuation_round2(p.qty * p.unit_cost);
  return p;
}

}  // namespace

std::optional<std::string> normalize_valuation_method(std::string_view method) {
  std::string m = util::trim(method);
  for (auto& c : m) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (m == "CMP" || m == "FIFO" || m == "LIFO") return m;
  return std::nullopt;
}

void check_product_exists(Connection& conn, std::string_view company_id,
                          std::string_view product_id) {
  if (!conn.cached(kProductExists).bind(1, product_id).bind(2, company_id).step())
    throw AppError::not_found();
}

void require_open_stock_date(Connection& conn, std::string_view company_id, std::string_view date) {
  if (!util::parse_iso_date(date)) throw AppError::validation(std::string(kStockValuationBadDate));
  const std::string month(date.substr(0, 7));
  refuse_locked_booking(conn, company_id, month, kLockedDate, Booking::kLedger);
}

MovementResult record_movement(Connection& conn, const StockEntryInput& input, Dir dir,
                               const MovementExtras& extras) {
  check_product_exists(conn, input.company_id, input.product_id);
  const ParsedEntry p = parse_entry(input, dir, extras);
  require_open_stock_date(conn, input.company_id, input.entry_date);
  MovementResult result;
  if (input.gestiune_id && !input.gestiune_id->empty()) {
    if (!check_gestiune_exists(conn, input.company_id, *input.gestiune_id))
      throw AppError::not_found();
    result.gestiune_id = *input.gestiune_id;
  } else {
    result.gestiune_id = ensure_default_gestiune(conn, input.company_id);
  }
  const std::string& company = input.company_id;
  const std::string& product = input.product_id;
  const std::string& gest = result.gestiune_id;
  result.row_id = util::uuid_v7();
  const bool receipt = dir == Dir::In;

  // A row dated on or after the card's last one sorts at its end: value it from the last
  // row's figures and the open layers, without walking the history.
  std::optional<WalkState> tail;
  {
    auto st = conn.cached(kLastRow);
    st.bind(1, company).bind(2, product).bind(3, gest);
    if (!st.step()) {
      tail.emplace();
    } else if (st.text(0) <= input.entry_date) {
      tail.emplace();
      tail->run_qty = stock_valuation_read_decimal(st.text(1));
      tail->run_value = stock_valuation_read_decimal(st.text(2));
    }
  }
  const ProductValuation pv = product_valuation(conn, company, product);
  if (tail) {
    auto st = conn.cached(kLastReceiptCost);
    st.bind(1, company).bind(2, product).bind(3, gest);
    if (st.step()) {
      tail->last_receipt_cost = stock_valuation_read_decimal(st.text(0));
      // The average stands as the last receipt set it; one that left the card short set
      // none, and only the walk knows the one before.
      const auto avg = average_after_receipt(stock_valuation_read_decimal(st.text(1)),
                                             stock_valuation_read_decimal(st.text(2)));
      if (avg) {
        tail->average = *avg;
      } else if (pv.method == Method::Cmp) {
        tail.reset();
      }
    }
  }
  auto insert = [&](const StockValuationValued& v, const Decimal& rq, const Decimal& rv,
                    const Decimal& fr) {
    conn.cached(kStockValuationInsert)
        .bind(1, result.row_id)
        .bind(2, company)
        .bind(3, product)
        .bind(4, input.entry_date)
        .bind(5, receipt ? "IN" : "OUT")
        .bind(6, stock_valuation_quantity(p.qty))
        .bind(7, stock_valuation_money(v.unit_cost))
        .bind(8, stock_valuation_money(v.value))
        .bind(9, stock_valuation_quantity(rq))
        .bind(10, stock_valuation_money(rv))
        .bind(11, stock_valuation_quantity(fr))
        .bind(12, input.doc_type)
        .bind(13, input.doc_ref)
        .bind(14, gest)
        .bind(15, extras.aviz_id)
        .bind(16, stock_valuation_now_seconds())
        .bind(17, extras.source_type)
        .bind(18, extras.source_id)
        .bind(19, extras.notes)
        .exec();
  };
  if (!tail) {
    insert({p.unit_cost, p.value, false}, Decimal(), Decimal(), Decimal());
    auto r = recompute_card(conn, company, product, gest, false, result.row_id);
    result.value = r.new_row_value;
    result.warning = std::move(r.warning);
    return result;
  }

  WalkState& s = *tail;
  if (pv.method != Method::Cmp) {
    auto st = conn.cached(kOpenLayers);
    st.bind(1, company).bind(2, product).bind(3, gest);
    while (st.step()) {
      s.layers.push_back({st.text(0), stock_valuation_read_decimal(st.text(1)),
                          stock_valuation_read_decimal(st.text(2)),
                          stock_valuation_read_decimal(st.text(3))});
    }
  }
  std::map<std::string, Decimal> before;
  for (const auto& l : s.layers) before[l.row_id] = l.remaining;
  const StockValuationValued v =
      walk_row(s, pv.method, receipt, result.row_id, p.qty, p.value, p.unit_cost);
  std::map<std::string, Decimal> after;
  for (const auto& l : s.layers) after[l.row_id] = l.remaining;
  const auto own = after.find(result.row_id);
  insert(v, s.run_qty, s.run_value, own == after.end() ? Decimal() : own->second);
  for (const auto& [id, rem] : before) {
    const auto it = after.find(id);
    const Decimal now = it == after.end() ? Decimal() : it->second;
    if (now == rem) continue;
    conn.cached(kUpdateRemaining)
        .bind(1, id)
        .bind(2, stock_valuation_quantity(now))
        .bind(3, company)
        .exec();
  }
  post_row(conn, company, pv, result.row_id, input.entry_date, v.value, receipt,
           skips_posting(input.doc_type));
  refresh_product_cache(conn, company, product, pv.method);
  result.value = v.value;
  result.warning = warning_if(v.shortage || s.run_qty < Decimal());
  return result;
}

MovementResult record_movement(Pool& pool, const StockEntryInput& input, Dir dir,
                               const MovementExtras& extras) {
  auto conn = pool.acquire();
  Transaction tx(*conn);
  MovementResult r = record_movement(*conn, input, dir, extras);
  tx.commit();
  return r;
}

std::optional<std::string> recompute_stock_valuation(Connection& conn, std::string_view company_id,
                                                     std::string_view product_id,
                                                     std::string_view gestiune_id,
                                                     bool repost_all) {
  return recompute_card(conn, company_id, product_id, gestiune_id, repost_all, {}).warning;
}

void delete_ledger_rows_by_ref(Connection& conn, std::string_view company_id,
                               std::string_view doc_type, std::string_view doc_ref) {
  std::vector<std::pair<std::string, std::string>> cards;
  {
    auto st = conn.cached(kCardsOfRef);
    st.bind(1, company_id).bind(2, doc_type).bind(3, doc_ref);
    while (st.step()) cards.emplace_back(st.text(0), st.text(1));
  }
  {
    LockCache locks(conn, company_id);
    std::vector<std::string> ids;
    auto st = conn.cached(kRowsOfRef);
    st.bind(1, company_id).bind(2, doc_type).bind(3, doc_ref);
    while (st.step()) {
      const std::string date = st.text(1);
      if (locks.locked(date))
        throw AppError::validation(fmt::format(fmt::runtime(kLockedRow),
                                               util::iso_to_ro_month(date.substr(0, 7)),
                                               fmt::arg("lock", locks.kind(date))));
      ids.push_back(st.text(0));
    }
    st.reset();
    for (const auto& id : ids) delete_gl_note(conn, company_id, "STOCK", id);
  }
  conn.cached(kDeleteRowsOfRef).bind(1, company_id).bind(2, doc_type).bind(3, doc_ref).exec();
  for (const auto& [product, gest] : cards)
    recompute_card(conn, company_id, product, gest, false, {});
}

std::vector<std::string> stock_on_hand(Pool& pool, std::string_view company_id,
                                       std::string_view product_id,
                                       const std::optional<std::string>& gestiune_id) {
  auto conn = pool.acquire();
  auto st = conn->prepare(gestiune_id ? kOnHandWarehouse : kOnHandCompany);
  if (gestiune_id) {
    st.bind(1, company_id).bind(2, product_id).bind(3, *gestiune_id);
  } else {
    st.bind(1, product_id).bind(2, company_id);
  }
  std::vector<std::string> out{"0.000000", "0.00"};
  if (st.step()) {
    if (auto q = st.optional_text(0)) out[0] = *q;
    if (auto v = st.optional_text(1)) out[1] = *v;
  }
  return out;
}

std::vector<StockLedgerRow> list_stock_ledger(Pool& pool, std::string_view company_id,
                                              std::string_view product_id,
                                              const std::optional<std::string>& gestiune_id) {
  auto conn = pool.acquire();
  auto st = conn->prepare(std::string(kListColumns) + (gestiune_id ? "AND gestiune_id = ?3 " : "") +
                          "ORDER BY entry_date, seq, created_at, rowid");
  st.bind(1, company_id).bind(2, product_id);
  if (gestiune_id) st.bind(3, *gestiune_id);
  std::vector<StockLedgerRow> out;
  while (st.step()) {
    out.push_back({st.text(0), st.text(1), st.text(2), st.text(3), st.text(4), st.text(5),
                   st.text(6), st.text(7), st.optional_text(8), st.optional_text(9),
                   st.optional_text(10)});
  }
  return out;
}

void set_stock_valuation(Pool& pool, std::string_view company_id, std::string_view product_id,
                         std::string_view method, std::string_view stock_account) {
  auto conn = pool.acquire();
  Transaction tx(*conn);
  check_product_exists(*conn, company_id, product_id);
  const auto normalized = normalize_valuation_method(method);
  if (!normalized) {
    throw AppError::validation(fmt::format(
        "Metoda de evaluare „{}” nu este cunoscută; folosiți CMP, FIFO sau LIFO.", method));
  }
  const std::string account = util::trim(stock_account);
  bool class3 = account.size() >= 3 && account.size() <= 6 && account[0] == '3';
  for (const char c : account) class3 = class3 && c >= '0' && c <= '9';
  if (!class3) {
    throw AppError::validation(fmt::format(
        "Contul de stoc „{}” nu este un cont din clasa 3 (de exemplu 371).", stock_account));
  }
  const ProductValuation old = product_valuation(*conn, company_id, product_id);
  conn->prepare(kUpdateProductValuation)
      .bind(1, product_id)
      .bind(2, company_id)
      .bind(3, *normalized)
      .bind(4, account)
      .exec();
  std::vector<std::string> warehouses;
  {
    auto st = conn->prepare(kWarehousesOfProduct);
    st.bind(1, company_id).bind(2, product_id);
    while (st.step()) warehouses.push_back(st.text(0));
  }
  // A new account moves every note of the product.
  const bool repost_all = old.stock_account != account;
  for (const auto& g : warehouses) recompute_card(*conn, company_id, product_id, g, repost_all, {});
  tx.commit();
}

}  // namespace tovanel::db
