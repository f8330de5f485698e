#include "db/production/manufacturing/bom.hpp"

#include <ctime>

#include "db/row.hpp"
#include "db/stock/stock_valuation.hpp"
#include "error/app_error.hpp"
#include "util/text.hpp"
#include "util/uuid.hpp"

namespace tovanel::db {
namespace {

using util::Decimal;
using util::RoundingMode;

constexpr std::string_view kBomBadOutput = "output_qty invalid.";
constexpr std::string_view kOutputNotPositive = "Cantitatea produsă per rețetă trebuie să fie > 0.";
constexpr std::string_view kBomNoLines = "BOM-ul trebuie să conțină cel puțin o componentă.";
constexpr std::string_view kBomBadLineQty = "Cantitate componentă invalidă.";
constexpr std::string_view kBomLineNotPositive = "Cantitatea componentei trebuie să fie > 0.";
constexpr std::string_view kHasOrders =
    "Rețeta nu poate fi ștearsă — există ordine de producție asociate.";

constexpr const char* kBomOfCompany = "SELECT id FROM bom WHERE id=?1 AND company_id=?2";
constexpr const char* kSelectBom =
    "SELECT id, company_id, product_id, name, output_qty, active, created_at FROM bom "
    "WHERE id=?1 AND company_id=?2";
constexpr const char* kBomSelectLines =
    "SELECT id, bom_id, component_product_id, qty, um, line_no FROM bom_lines WHERE bom_id=?1 "
    "ORDER BY line_no";
constexpr const char* kListBom =
    "SELECT id, company_id, product_id, name, output_qty, active, created_at FROM bom "
    "WHERE company_id=?1 ORDER BY name";
constexpr const char* kInsertBom =
    "INSERT INTO bom (id, company_id, product_id, name, output_qty, active, created_at) "
    "VALUES (?1, ?2, ?3, ?4, ?5, 1, ?6)";
constexpr const char* kUpdateBom =
    "UPDATE bom SET product_id=?3, name=?4, output_qty=?5 WHERE id=?1 AND company_id=?2";
constexpr const char* kBomDeleteLines = "DELETE FROM bom_lines WHERE bom_id=?1";
constexpr const char* kBomInsertLine =
    "INSERT INTO bom_lines (id, bom_id, component_product_id, qty, um, line_no) "
    "VALUES (?1,?2,?3,?4,?5,?6)";
constexpr const char* kOrderOfBom =
    "SELECT id FROM productie_orders WHERE company_id=?1 AND bom_id=?2 LIMIT 1";
constexpr const char* kDeleteBom = "DELETE FROM bom WHERE id=?1 AND company_id=?2";

std::string bom_qty6(const Decimal& d) { return d.to_string_fixed(6, RoundingMode::TowardZero); }

Bom read_bom(const Statement& st) {
  Bom b;
  b.id = text(st, 0, "id");
  b.company_id = text(st, 1, "company_id");
  b.product_id = text(st, 2, "product_id");
  b.name = text(st, 3, "name");
  b.output_qty = text(st, 4, "output_qty");
  b.active = int64(st, 5, "active");
  b.created_at = int64(st, 6, "created_at");
  return b;
}

BomWithLines with_lines(const Bom& b, std::vector<BomLine> lines) {
  return {b.id,         b.company_id, b.product_id, b.name,
          b.output_qty, b.active,     b.created_at, std::move(lines)};
}

// The checks of every bill input, before anything is written: the head's figures, the
// products of the company, and each line.
struct CheckedBom {
  std::string output_qty;
  std::vector<std::string> line_qty;
};

CheckedBom check_input(Connection& conn, std::string_view company_id, const BomInput& input) {
  const auto output = read_decimal_text(input.output_qty);
  if (!output) throw AppError::validation(std::string(kBomBadOutput));
  if (*output <= Decimal()) throw AppError::validation(std::string(kOutputNotPositive));
  check_product_exists(conn, company_id, input.product_id);
  if (input.lines.empty()) throw AppError::validation(std::string(kBomNoLines));
  CheckedBom out{bom_qty6(*output), {}};
  for (const auto& line : input.lines) {
    check_product_exists(conn, company_id, line.component_product_id);
    const auto qty = read_decimal_text(line.qty);
    if (!qty) throw AppError::validation(std::string(kBomBadLineQty));
    if (*qty <= Decimal()) throw AppError::validation(std::string(kBomLineNotPositive));
    out.line_qty.push_back(bom_qty6(*qty));
  }
  return out;
}

std::vector<BomLine> bom_insert_lines(Connection& conn, std::string_view bom_id,
                                      const BomInput& input, const CheckedBom& checked) {
  std::vector<BomLine> out;
  for (std::size_t i = 0; i < input.lines.size(); ++i) {
    const auto& in = input.lines[i];
    BomLine l{util::uuid_v7(), std::string(bom_id), in.component_product_id, checked.line_qty[i],
              in.um,           in.line_no};
    conn.cached(kBomInsertLine)
        .bind(1, l.id)
        .bind(2, l.bom_id)
        .bind(3, l.component_product_id)
        .bind(4, l.qty)
        .bind(5, l.um)
        .bind(6, l.line_no)
        .exec();
    out.push_back(std::move(l));
  }
  return out;
}

Bom read_back(Connection& conn, std::string_view company_id, std::string_view bom_id) {
  auto st = conn.prepare(kSelectBom);
  st.bind(1, bom_id).bind(2, company_id);
  if (!st.step()) throw AppError::database("bom row missing after write");
  return read_bom(st);
}

}  // namespace

std::optional<Decimal> read_decimal_text(std::string_view text) {
  return Decimal::parse_with_exponent(util::trim(text));
}

std::optional<Decimal> parse_optional_decimal(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return read_decimal_text(*text).value_or(Decimal());
}

FetchedBom fetch_bom(Connection& conn, std::string_view company_id, std::string_view bom_id) {
  FetchedBom out;
  {
    auto st = conn.prepare(kSelectBom);
    st.bind(1, bom_id).bind(2, company_id);
    if (!st.step()) throw AppError::not_found();
    out.bom = read_bom(st);
  }
  auto st = conn.prepare(kBomSelectLines);
  st.bind(1, bom_id);
  while (st.step()) {
    out.lines.push_back({text(st, 0, "id"), text(st, 1, "bom_id"),
                         text(st, 2, "component_product_id"), text(st, 3, "qty"),
                         st.optional_text(4), int64(st, 5, "line_no")});
  }
  return out;
}

BomWithLines create_bom(Pool& pool, std::string_view company_id, const BomInput& input) {
  auto conn = pool.acquire();
  Transaction tx(*conn);
  const CheckedBom checked = check_input(*conn, company_id, input);
  const std::string id = util::uuid_v7();
  conn->prepare(kInsertBom)
      .bind(1, id)
      .bind(2, company_id)
      .bind(3, input.product_id)
      .bind(4, input.name)
      .bind(5, checked.output_qty)
      .bind(6, static_cast<std::int64_t>(std::time(nullptr)))
      .exec();
  auto lines = bom_insert_lines(*conn, id, input, checked);
  const Bom head = read_back(*conn, company_id, id);
  tx.commit();
  return with_lines(head, std::move(lines));
}

BomWithLines update_bom(Pool& pool, std::string_view company_id, std::string_view bom_id,
                        const BomInput& input) {
  auto conn = pool.acquire();
  Transaction tx(*conn);
  if (!conn->prepare(kBomOfCompany).bind(1, bom_id).bind(2, company_id).step())
    throw AppError::not_found();
  const CheckedBom checked = check_input(*conn, company_id, input);
  conn->prepare(kUpdateBom)
      .bind(1, bom_id)
      .bind(2, company_id)
      .bind(3, input.product_id)
      .bind(4, input.name)
      .bind(5, checked.output_qty)
      .exec();
  conn->prepare(kBomDeleteLines).bind(1, bom_id).exec();
  auto lines = bom_insert_lines(*conn, bom_id, input, checked);
  const Bom head = read_back(*conn, company_id, bom_id);
  tx.commit();
  return with_lines(head, std::move(lines));
}

void delete_bom(Pool& pool, std::string_view company_id, std::string_view bom_id) {
  auto conn = pool.acquire();
  // The order check and the delete share the write lock, so no order slips in between.
  Transaction tx(*conn);
  if (conn->prepare(kOrderOfBom).bind(1, company_id).bind(2, bom_id).step())
    throw AppError::validation(std::string(kHasOrders));
  if (conn->prepare(kDeleteBom).bind(1, bom_id).bind(2, company_id).exec() == 0)
    throw AppError::not_found();
  tx.commit();
}

BomWithLines get_bom(Pool& pool, std::string_view company_id, std::string_view bom_id) {
  auto conn = pool.acquire();
  FetchedBom f = fetch_bom(*conn, company_id, bom_id);
  return with_lines(f.bom, std::move(f.lines));
}

std::vector<Bom> list_bom(Pool& pool, std::string_view company_id) {
  auto conn = pool.acquire();
  auto st = conn->prepare(kListBom);
  st.bind(1, company_id);
  std::vector<Bom> out;
  while (st.step()) out.push_back(read_bom(st));
  return out;
}

}  // namespace tovanel::db
