#include "db/stock/stock.hpp"

#include <cctype>
#include <ctime>

#include <fmt/format.h>

#include "db/period_locks.hpp"
#include "db/row.hpp"
#include "error/app_error.hpp"
#include "util/dates.hpp"
#include "util/decimal.hpp"
#include "util/text.hpp"
#include "util/uuid.hpp"

namespace tovanel::db {
namespace {

constexpr std::string_view kDbStockNoLines = "O mișcare de stoc trebuie să aibă cel puțin o linie.";
constexpr std::string_view kDuplicateRef =
    "Există deja o mișcare cu referința '{}' pentru această companie.";
constexpr std::string_view kDbStockBadDate =
    "Data mișcării invalidă — folosiți formatul AAAA-LL-ZZ.";
constexpr std::string_view kBadPostingDate =
    "Data înregistrării mișcării invalidă — folosiți formatul AAAA-LL-ZZ.";
constexpr std::string_view kDbStockBadNumber = "Linia {}: {} „{}” nu este un număr valid.";
constexpr std::string_view kDbStockLocked =
    "Perioada {} este blocată ({lock}) — mișcarea de stoc nu poate fi ștearsă.";

constexpr const char* kHeaderColumns =
    "SELECT id, company_id, movement_ref, movement_date, posting_date, movement_type, direction, "
    "document_type, document_number, source_type, source_id, notes, created_at, updated_at "
    "FROM stock_movements ";
constexpr const char* kDbStockLines =
    "SELECT id, movement_id, line_number, product_id, product_code, account_id, customer_id, "
    "supplier_id, quantity, unit_of_measure, uom_conv_factor, book_value, movement_subtype, "
    "comments FROM stock_movement_lines WHERE movement_id = ?1 ORDER BY line_number ASC";
constexpr const char* kRefTaken =
    "SELECT id FROM stock_movements WHERE company_id = ?1 AND movement_ref = ?2 LIMIT 1";
constexpr const char* kInsertHeader =
    "INSERT INTO stock_movements (id, company_id, movement_ref, movement_date, posting_date, "
    "movement_type, direction, document_type, document_number, source_type, source_id, notes, "
    "created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?13)";
constexpr const char* kDbStockInsertLine =
    "INSERT INTO stock_movement_lines (id, movement_id, line_number, product_id, product_code, "
    "account_id, customer_id, supplier_id, quantity, unit_of_measure, uom_conv_factor, "
    "book_value, movement_subtype, comments) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14)";
constexpr const char* kDbStockDelete =
    "DELETE FROM stock_movements WHERE id = ?1 AND company_id = ?2";

StockMovement read_header(const Statement& st) {
  StockMovement m;
  m.id = text(st, 0, "id");
  m.company_id = text(st, 1, "company_id");
  m.movement_ref = text(st, 2, "movement_ref");
  m.movement_date = text(st, 3, "movement_date");
  m.posting_date = text(st, 4, "posting_date");
  m.movement_type = text(st, 5, "movement_type");
  m.direction = text(st, 6, "direction");
  m.document_type = st.optional_text(7);
  m.document_number = st.optional_text(8);
  m.source_type = st.optional_text(9);
  m.source_id = st.optional_text(10);
  m.notes = st.optional_text(11);
  m.created_at = int64(st, 12, "created_at");
  m.updated_at = int64(st, 13, "updated_at");
  return m;
}

std::vector<StockMovementLine> fetch_lines(Connection& conn, std::string_view movement_id) {
  auto st = conn.prepare(kDbStockLines);
  st.bind(1, movement_id);
  std::vector<StockMovementLine> out;
  while (st.step()) {
    out.push_back({text(st, 0, "id"), text(st, 1, "movement_id"), int64(st, 2, "line_number"),
                   st.optional_text(3), text(st, 4, "product_code"), text(st, 5, "account_id"),
                   text(st, 6, "customer_id"), text(st, 7, "supplier_id"), text(st, 8, "quantity"),
                   text(st, 9, "unit_of_measure"), text(st, 10, "uom_conv_factor"),
                   text(st, 11, "book_value"), text(st, 12, "movement_subtype"),
                   st.optional_text(13)});
  }
  return out;
}

StockMovement fetch_movement(Connection& conn, std::string_view company_id, std::string_view id) {
  auto st = conn.prepare(std::string(kHeaderColumns) + "WHERE id = ?1");
  st.bind(1, id);
  if (!st.step()) throw AppError::not_found();
  StockMovement m = read_header(st);
  if (m.company_id != company_id) throw AppError::not_found();
  m.lines = fetch_lines(conn, m.id);
  return m;
}

// The trimmed text of a decimal figure, refused when it is no number.
std::string db_stock_number_text(std::size_t line, std::string_view what, std::string_view text) {
  const std::string trimmed = util::trim(text);
  if (!util::Decimal::parse(trimmed))
    throw AppError::validation(fmt::format(fmt::runtime(kDbStockBadNumber), line, what, text));
  return trimmed;
}

}  // namespace

StockMovement create_stock_movement(Pool& pool, std::string_view company_id,
                                    const StockMovementInput& in) {
  if (in.lines.empty()) throw AppError::validation(std::string(kDbStockNoLines));
  if (!util::parse_iso_date(in.movement_date))
    throw AppError::validation(std::string(kDbStockBadDate));
  const std::string posting = in.posting_date.value_or(in.movement_date);
  if (!util::parse_iso_date(posting)) throw AppError::validation(std::string(kBadPostingDate));

  std::vector<StockMovementLine> lines;
  const std::string id = util::uuid_v7();
  for (std::size_t i = 0; i < in.lines.size(); ++i) {
    const auto& l = in.lines[i];
    const std::size_t n = i + 1;
    lines.push_back(
        {util::uuid_v7(), id, static_cast<std::int64_t>(n), l.product_id, l.product_code,
         l.account_id.value_or("371"), l.customer_id.value_or("0"), l.supplier_id.value_or("0"),
         db_stock_number_text(n, "cantitatea", l.quantity), l.unit_of_measure.value_or("H87"),
         db_stock_number_text(n, "factorul de conversie", l.uom_conv_factor.value_or("1")),
         db_stock_number_text(n, "valoarea contabilă", l.book_value.value_or("0.00")),
         l.movement_subtype, l.comments});
  }

  auto conn = pool.acquire();
  Transaction tx(*conn);
  if (conn->prepare(kRefTaken).bind(1, company_id).bind(2, in.movement_ref).step())
    throw AppError::validation(fmt::format(fmt::runtime(kDuplicateRef), in.movement_ref));
  conn->prepare(kInsertHeader)
      .bind(1, id)
      .bind(2, company_id)
      .bind(3, in.movement_ref)
      .bind(4, in.movement_date)
      .bind(5, posting)
      .bind(6, in.movement_type)
      .bind(7, in.direction.value_or("IN"))
      .bind(8, in.document_type)
      .bind(9, in.document_number)
      .bind(10, in.source_type)
      .bind(11, in.source_id)
      .bind(12, in.notes)
      .bind(13, static_cast<std::int64_t>(std::time(nullptr)))
      .exec();
  for (const auto& l : lines) {
    conn->prepare(kDbStockInsertLine)
        .bind(1, l.id)
        .bind(2, l.movement_id)
        .bind(3, l.line_number)
        .bind(4, l.product_id)
        .bind(5, l.product_code)
        .bind(6, l.account_id)
        .bind(7, l.customer_id)
        .bind(8, l.supplier_id)
        .bind(9, l.quantity)
        .bind(10, l.unit_of_measure)
        .bind(11, l.uom_conv_factor)
        .bind(12, l.book_value)
        .bind(13, l.movement_subtype)
        .bind(14, l.comments)
        .exec();
  }
  StockMovement out = fetch_movement(*conn, company_id, id);
  tx.commit();
  return out;
}

std::vector<StockMovement> list_stock_movements(Pool& pool, std::string_view company_id,
                                                std::string_view date_from,
                                                std::string_view date_to) {
  auto conn = pool.acquire();
  auto st = conn->prepare(std::string(kHeaderColumns) +
                          "WHERE company_id = ?1 AND movement_date >= ?2 AND movement_date <= ?3 "
                          "ORDER BY movement_date ASC, movement_ref ASC");
  st.bind(1, company_id).bind(2, date_from).bind(3, date_to);
  std::vector<StockMovement> out;
  while (st.step()) out.push_back(read_header(st));
  st.reset();
  for (auto& m : out) m.lines = fetch_lines(*conn, m.id);
  return out;
}

void delete_stock_movement(Pool& pool, std::string_view company_id, std::string_view id) {
  auto conn = pool.acquire();
  Transaction tx(*conn);
  const StockMovement m = fetch_movement(*conn, company_id, id);
  const std::string& d = m.movement_date;
  const bool month_form = d.size() >= 7 && std::isdigit(static_cast<unsigned char>(d[0])) &&
                          std::isdigit(static_cast<unsigned char>(d[1])) &&
                          std::isdigit(static_cast<unsigned char>(d[2])) &&
                          std::isdigit(static_cast<unsigned char>(d[3])) && d[4] == '-' &&
                          std::isdigit(static_cast<unsigned char>(d[5])) &&
                          std::isdigit(static_cast<unsigned char>(d[6]));
  if (!month_form) throw AppError::validation(std::string(kDbStockBadDate));
  const std::string month = d.substr(0, 7);
  refuse_locked_booking(*conn, company_id, month, kDbStockLocked, Booking::kLedger);
  if (conn->prepare(kDbStockDelete).bind(1, id).bind(2, company_id).exec() == 0)
    throw AppError::not_found();
  tx.commit();
}

}  // namespace tovanel::db
