#pragma once
// What the stock documents (goods received, delivery notes, disassembly) share: the texts
// their amounts are stored as, the month a document may be dated in, the warehouse and the
// products their lines name, and reading a document, its list and its lines.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "db/period_locks.hpp"
#include "db/sqlite.hpp"
#include "db/stock/gestiune.hpp"
#include "error/app_error.hpp"
#include "util/dates.hpp"
#include "util/decimal.hpp"
#include "util/text.hpp"

namespace tovanel::db {

using util::Decimal;

// Two places cut off: how a document stores its money.
inline std::string money_text(const Decimal& value) {
  return value.to_string_fixed(2, util::RoundingMode::TowardZero);
}

// Six places cut off: how a document stores its quantities.
inline std::string qty_text(const Decimal& value) {
  return value.to_string_fixed(6, util::RoundingMode::TowardZero);
}

// A number the document stored; 0 when the text holds none.
inline Decimal stored(std::string_view text) {
  return Decimal::parse_with_exponent(util::trim(text)).value_or(Decimal());
}

// A number typed into the document's form; Validation `message` when it is no finite number.
inline Decimal typed(double value, std::string_view message) {
  const auto d = Decimal::from_double(value);
  if (!d) throw AppError::validation(std::string(message));
  return *d;
}

// How a document without a number of its own is named: the last eight characters of its
// id in capitals, as its printed vouchers name it.
inline std::string short_reference(std::string_view id) {
  return util::ascii_upper(id.substr(id.size() < 8 ? 0 : id.size() - 8));
}

// The month (YYYY-MM) of a document dated `date`, which must be a real calendar date
// (Validation `bad_date`) in a month that is not locked (Validation `locked`, its {} the
// month in words).
inline std::string open_month(Connection& conn, std::string_view company_id, std::string_view date,
                              std::string_view bad_date, std::string_view locked) {
  if (!util::parse_iso_date(date)) throw AppError::validation(std::string(bad_date));
  std::string month(date.substr(0, 7));
  if (check_period_lock(conn, company_id, month, Booking::kLedger))
    throw AppError::validation(fmt::format(fmt::runtime(locked), util::iso_to_ro_month(month)));
  return month;
}

// Validation unless the warehouse is the company's.
inline void require_warehouse(Connection& conn, std::string_view company_id,
                              std::string_view gestiune_id) {
  if (!check_gestiune_exists(conn, company_id, gestiune_id))
    throw AppError::validation("Gestiunea nu există sau nu aparține companiei.");
}

// A product of the company as a stock line sees it: its type and the account its stock is
// kept on (371 unless the product names another).
struct StockProduct {
  std::string type;
  std::string stock_account;
};

inline std::optional<StockProduct> stock_product(Connection& conn, std::string_view company_id,
                                                 std::string_view product_id) {
  auto st = conn.cached(
      "SELECT COALESCE(product_type, 'marfa'), COALESCE(stock_account, '371') FROM products "
      "WHERE id = ?1 AND company_id = ?2");
  st.bind(1, product_id).bind(2, company_id);
  if (!st.step()) return std::nullopt;
  std::string account = util::trim(st.text(1));
  return StockProduct{st.text(0), account.empty() ? "371" : std::move(account)};
}

// The product of line `line` (counted from 1); Validation unless it is the company's.
inline StockProduct line_product(Connection& conn, std::string_view company_id, std::size_t line,
                                 std::string_view product_id) {
  auto product = stock_product(conn, company_id, product_id);
  if (!product)
    throw AppError::validation(fmt::format(
        "Linia {}: produsul '{}' nu există sau nu aparține companiei.", line, product_id));
  return std::move(*product);
}

// The document `select` (its columns and FROM, ending in a space) finds by id within the
// company; NotFound otherwise.
template <class Read>
auto fetch(Connection& conn, std::string_view select, std::string_view id,
           std::string_view company_id, Read read) {
  auto st = conn.prepare(std::string(select) + "WHERE id = ?1 AND company_id = ?2");
  st.bind(1, id).bind(2, company_id);
  if (!st.step()) throw AppError::not_found();
  return read(st);
}

// Every row `sql` gives for ?1 = `key`, read in its order.
template <class Read>
auto rows(Connection& conn, const std::string& sql, std::string_view key, Read read) {
  auto st = conn.prepare(sql);
  st.bind(1, key);
  std::vector<decltype(read(st))> out;
  while (st.step()) out.push_back(read(st));
  return out;
}

}  // namespace tovanel::db
