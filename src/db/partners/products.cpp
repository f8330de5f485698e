#include "db/partners/products.hpp"

#include <charconv>

#include <fmt/format.h>

#include "db/like.hpp"
#include "db/row.hpp"
#include "error/app_error.hpp"
#include "util/amount_text.hpp"
#include "util/dates.hpp"
#include "util/decimal.hpp"
#include "util/text.hpp"
#include "util/uuid.hpp"
#include "util/vat_category.hpp"
#include "util/vat_rate_table.hpp"

namespace tovanel::db {
namespace {

constexpr std::string_view kDbProductsBadPrice = "Preț unitar invalid — folosiți formatul 1234.56.";
constexpr std::string_view kDbProductsNegativePrice = "Prețul unitar nu poate fi negativ.";
constexpr std::string_view kBadVatRate = "Cotă TVA invalidă: {}. Valori permise: {}.";
constexpr std::string_view kDbProductsDuplicateCode =
    "Există deja un produs cu codul '{}' pentru această companie.";

#define PRODUCT_COLUMNS                                                                 \
  "id, company_id, name, unit, unit_price, vat_rate, vat_category, code, barcode, "     \
  "stock_qty, art331_code, valuation_method, stock_account, is_service, product_type, " \
  "product_group_id, active, created_at, updated_at"

constexpr const char* kDbProductsSelectOne =
    "SELECT " PRODUCT_COLUMNS " FROM products WHERE id = ?1";
constexpr const char* kDbProductsQuery =
    "SELECT " PRODUCT_COLUMNS
    " FROM products WHERE company_id = ?1 AND (?2 IS NULL OR fold_text(name) LIKE ?2 ESCAPE '\\' "
    "OR fold_text(code) LIKE ?2 ESCAPE '\\') ORDER BY name LIMIT ?3 OFFSET ?4";
constexpr const char* kDbProductsCodeTaken =
    "SELECT id FROM products WHERE company_id = ?1 AND code = ?2 LIMIT 1";
constexpr const char* kCodeTakenByOther =
    "SELECT id FROM products WHERE company_id = ?1 AND code = ?2 AND id != ?3 LIMIT 1";
constexpr const char* kDbProductsInsert =
    "INSERT INTO products (id, company_id, name, unit, unit_price, vat_rate, vat_category, code, "
    "barcode, stock_qty, art331_code, is_service, product_type, product_group_id, active, "
    "created_at, updated_at, stock_account) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?16, ?17)";
constexpr const char* kDbProductsUpdate =
    "UPDATE products SET name = ?2, unit = ?3, unit_price = ?4, vat_rate = ?5, "
    "vat_category = ?6, code = ?7, barcode = ?8, stock_qty = ?9, art331_code = ?10, "
    "is_service = ?11, product_type = ?12, product_group_id = ?13, active = ?14, "
    "updated_at = ?15, stock_account = ?17 WHERE id = ?1 AND company_id = ?16";
constexpr const char* kDbProductsDelete = "DELETE FROM products WHERE id = ?1 AND company_id = ?2";
constexpr const char* kDbProductsHasStock =
    "SELECT 1 FROM stock_ledger WHERE company_id = ?2 AND product_id = ?1 LIMIT 1";
constexpr std::string_view kDbProductsHasMovements =
    "Produsul are mișcări de stoc și nu poate fi șters; dezactivați-l dacă nu îl mai folosiți.";

constexpr const char* kMappingOne =
    "SELECT id, company_id, product_type, stock_account, expense_account, income_account, "
    "uses_stock, retail_capable, updated_at FROM account_mapping "
    "WHERE company_id = ?1 AND product_type = ?2 LIMIT 1";
constexpr const char* kMappingAll =
    "SELECT id, company_id, product_type, stock_account, expense_account, income_account, "
    "uses_stock, retail_capable, updated_at FROM account_mapping WHERE company_id = ?1 "
    "ORDER BY id";
constexpr const char* kMappingUpsert =
    "INSERT INTO account_mapping (id, company_id, product_type, stock_account, expense_account, "
    "income_account, uses_stock, retail_capable, updated_at) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9) "
    "ON CONFLICT (company_id, product_type) DO UPDATE SET stock_account = excluded.stock_account, "
    "expense_account = excluded.expense_account, income_account = excluded.income_account, "
    "uses_stock = excluded.uses_stock, retail_capable = excluded.retail_capable, "
    "updated_at = excluded.updated_at";
constexpr const char* kMappingDelete =
    "DELETE FROM account_mapping WHERE company_id = ?1 AND product_type = ?2";

constexpr const char* kGroupList =
    "SELECT id, company_id, name, created_at FROM product_groups WHERE company_id = ?1 "
    "ORDER BY name";
constexpr const char* kGroupOne =
    "SELECT id, company_id, name, created_at FROM product_groups WHERE id = ?1";
constexpr const char* kGroupInsert =
    "INSERT INTO product_groups (id, company_id, name, created_at) VALUES (?1, ?2, ?3, ?4)";
constexpr const char* kGroupDelete = "DELETE FROM product_groups WHERE id = ?1 AND company_id = ?2";

constexpr std::string_view kMarfa = "marfa";
constexpr std::string_view kServiciu = "serviciu";

std::int64_t db_products_now_seconds() { return util::unix_seconds_now(); }

// A signed 64-bit decimal integer: optional sign, then digits only.
std::optional<std::int64_t> parse_int64(std::string_view text) {
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && text.front() == '-') return std::nullopt;
  }
  if (text.empty()) return std::nullopt;
  std::int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<std::int64_t> allowed_vat_rate(const std::string& vat_rate) {
  const auto value = parse_int64(util::trim(vat_rate));
  if (!value) return std::nullopt;
  if (!util::is_accepted_vat_percent(*value)) return std::nullopt;
  return value;
}

Product read_product(const Statement& st) {
  Product p;
  p.id = text(st, 0, "id");
  p.company_id = text(st, 1, "company_id");
  p.name = text(st, 2, "name");
  p.unit = text(st, 3, "unit");
  p.unit_price = text(st, 4, "unit_price");
  p.vat_rate = text(st, 5, "vat_rate");
  p.vat_category = text(st, 6, "vat_category");
  p.code = st.optional_text(7);
  p.barcode = st.optional_text(8);
  p.stock_qty = st.optional_text(9);
  p.art331_code = st.optional_text(10);
  p.valuation_method = st.optional_text(11);
  p.stock_account = st.optional_text(12);
  p.is_service = flag(st, 13, "is_service");
  p.product_type = text(st, 14, "product_type");
  p.product_group_id = st.optional_text(15);
  p.active = flag(st, 16, "active");
  p.created_at = int64(st, 17, "created_at");
  p.updated_at = int64(st, 18, "updated_at");
  return p;
}

Product fetch_product(Connection& conn, const std::string& id, const std::string& company_id) {
  auto st = conn.prepare(kDbProductsSelectOne);
  st.bind(1, id);
  if (!st.step()) throw AppError::not_found();
  Product p = read_product(st);
  if (p.company_id != company_id) throw AppError::not_found();
  return p;
}

void refuse_duplicate_code(Statement st, const std::string& code) {
  if (st.step())
    throw AppError::validation(fmt::format(fmt::runtime(kDbProductsDuplicateCode), code));
}

AccountMapping read_mapping(const Statement& st) {
  AccountMapping m;
  m.id = text(st, 0, "id");
  m.company_id = text(st, 1, "company_id");
  m.product_type = text(st, 2, "product_type");
  m.accounts.stock_account = st.optional_text(3);
  m.accounts.expense_account = st.optional_text(4);
  m.accounts.income_account = st.optional_text(5);
  m.accounts.uses_stock = flag(st, 6, "uses_stock");
  m.accounts.retail_capable = flag(st, 7, "retail_capable");
  m.updated_at = int64(st, 8, "updated_at");
  return m;
}

ProductGroup read_group(const Statement& st) {
  return {text(st, 0, "id"), text(st, 1, "company_id"), text(st, 2, "name"),
          int64(st, 3, "created_at")};
}

class DbProductsJoinedTransaction {
 public:
  explicit DbProductsJoinedTransaction(Connection& conn) {
    if (!conn.in_transaction()) tx_.emplace(conn);
  }
  void commit() {
    if (tx_) tx_->commit();
  }

 private:
  std::optional<Transaction> tx_;
};

}  // namespace

const std::vector<std::string_view> kProductTypes = {"marfa", "produs_finit", "materie_prima",
                                                     "material_consumabil", "serviciu"};

bool is_product_type(std::string_view word) {
  for (auto type : kProductTypes) {
    if (type == word) return true;
  }
  return false;
}

std::string normalize_product_type(const std::optional<std::string>& type, bool is_service) {
  if (type) {
    std::string trimmed = util::trim(*type);
    if (is_product_type(trimmed)) return trimmed;
  }
  return std::string(is_service ? kServiciu : kMarfa);
}

ProductAccounts default_product_accounts(std::string_view type) {
  if (type == "serviciu") return {std::nullopt, std::nullopt, "704", false, false};
  if (type == "produs_finit") return {"345", "711", "701", true, false};
  if (type == "materie_prima") return {"301", "601", std::nullopt, true, false};
  if (type == "material_consumabil") return {"302", "602", std::nullopt, true, false};
  return {"371", "607", "707", true, true};
}

ProductAccounts fetch_account_mapping(Connection& conn, const std::string& company_id,
                                      const std::string& type) {
  auto st = conn.prepare(kMappingOne);
  st.bind(1, company_id).bind(2, type);
  if (st.step()) return read_mapping(st).accounts;
  return default_product_accounts(type);
}

ProductAccounts fetch_account_mapping(Pool& pool, const std::string& company_id,
                                      const std::string& type) {
  auto conn = pool.acquire();
  return fetch_account_mapping(*conn, company_id, type);
}

std::vector<AccountMapping> list_account_mapping_rows(Pool& pool, const std::string& company_id) {
  auto conn = pool.acquire();
  auto st = conn->prepare(kMappingAll);
  st.bind(1, company_id);
  std::vector<AccountMapping> rows;
  while (st.step()) rows.push_back(read_mapping(st));
  return rows;
}

void upsert_account_mapping(Pool& pool, const std::string& company_id, const std::string& type,
                            const ProductAccounts& accounts) {
  auto conn = pool.acquire();
  conn->prepare(kMappingUpsert)
      .bind(1, util::uuid_v7())
      .bind(2, company_id)
      .bind(3, type)
      .bind(4, accounts.stock_account)
      .bind(5, accounts.expense_account)
      .bind(6, accounts.income_account)
      .bind(7, accounts.uses_stock)
      .bind(8, accounts.retail_capable)
      .bind(9, db_products_now_seconds())
      .exec();
}

void delete_account_mapping(Pool& pool, const std::string& company_id, const std::string& type) {
  auto conn = pool.acquire();
  conn->prepare(kMappingDelete).bind(1, company_id).bind(2, type).exec();
}

void validate_unit_price(const std::optional<std::string>& unit_price,
                         const std::optional<std::string>& vat_rate) {
  if (unit_price) {
    const auto read = util::read_amount_text(*unit_price);
    if (read.fault == util::AmountTextFault::TooLarge) util::refuse_too_large(1, "Preț unitar");
    const std::optional<util::Decimal> price =
        read.ok() ? std::optional<util::Decimal>(read.value) : std::nullopt;
    if (!price) throw AppError::validation(std::string(kDbProductsBadPrice));
    if (price->is_negative()) throw AppError::validation(std::string(kDbProductsNegativePrice));
  }
  if (vat_rate && !allowed_vat_rate(*vat_rate)) {
    throw AppError::validation(
        fmt::format(fmt::runtime(kBadVatRate), *vat_rate, util::accepted_vat_rates_text()));
  }
}

// The stock account a product of this type takes: the company's mapping, else the
// built-in one; a type kept out of stock (services) has none, stored as the empty text.
std::string mapped_stock_account(Connection& conn, const std::string& company_id,
                                 const std::string& type) {
  auto st = conn.prepare(kMappingOne);
  st.bind(1, company_id).bind(2, type);
  const auto account =
      st.step() ? st.optional_text(3) : default_product_accounts(type).stock_account;
  return account.value_or("");
}

// Refuses a VAT category that does not go with the rate (S with 0 %, AE with 21 %, ...).
void check_vat_pair(const std::string& category, const std::string& rate) {
  const auto value = parse_int64(util::trim(rate));
  if (!value) return;
  if (auto error = util::vat_category_rate_error(category, util::Decimal(*value)))
    throw AppError::validation(*std::move(error));
}

std::string canonical_unit_price(const std::string& unit_price) {
  const auto price = util::parse_amount_text(unit_price);
  return price ? price->to_string() : unit_price;
}

std::string canonical_vat_rate(const std::string& vat_rate) {
  const auto rate = allowed_vat_rate(vat_rate);
  return rate ? std::to_string(*rate) : vat_rate;
}

Product insert_product(Connection& conn, const std::string& company_id, const ProductInput& input) {
  DbProductsJoinedTransaction tx(conn);
  std::optional<std::string> code;
  if (input.code) {
    std::string trimmed = util::trim(*input.code);
    if (!trimmed.empty()) code = std::move(trimmed);
  }
  if (code) {
    auto st = conn.prepare(kDbProductsCodeTaken);
    st.bind(1, company_id).bind(2, *code);
    refuse_duplicate_code(std::move(st), *code);
  }
  validate_unit_price(input.unit_price, input.vat_rate);
  check_vat_pair(input.vat_category.value_or("S"), input.vat_rate.value_or("21"));

  const std::string id = util::uuid_v7();
  const std::int64_t now = db_products_now_seconds();
  const std::string type =
      normalize_product_type(input.product_type, input.is_service.value_or(false));
  const bool is_service = input.is_service.value_or(false) || type == kServiciu;
  auto st = conn.prepare(kDbProductsInsert);
  st.bind(1, id)
      .bind(2, company_id)
      .bind(3, input.name)
      .bind(4, input.unit.value_or("buc"))
      .bind(5, input.unit_price ? canonical_unit_price(*input.unit_price) : std::string("0.00"))
      .bind(6, input.vat_rate ? canonical_vat_rate(*input.vat_rate) : std::string("21"))
      .bind(7, input.vat_category.value_or("S"))
      .bind(8, code)
      .bind(9, input.barcode)
      .bind(10, input.stock_qty)
      .bind(11, input.art331_code)
      .bind(12, is_service)
      .bind(13, type)
      .bind(14, input.product_group_id)
      .bind(15, input.active.value_or(true))
      .bind(16, now)
      .bind(17, mapped_stock_account(conn, company_id, type));
  st.exec();
  Product stored = fetch_product(conn, id, company_id);
  tx.commit();
  return stored;
}

Product insert_product(Pool& pool, const std::string& company_id, const ProductInput& input) {
  auto conn = pool.acquire();
  return insert_product(*conn, company_id, input);
}

Product fetch_product(Pool& pool, const std::string& id, const std::string& company_id) {
  auto conn = pool.acquire();
  return fetch_product(*conn, id, company_id);
}

std::vector<Product> query_products(Pool& pool, const std::string& company_id,
                                    const std::optional<std::string>& query,
                                    std::optional<std::int64_t> limit,
                                    std::optional<std::int64_t> offset) {
  auto conn = pool.acquire();
  auto st = conn->prepare(kDbProductsQuery);
  st.bind(1, company_id);
  if (query && !query->empty()) {
    st.bind(2, like_contains(util::fold_for_search(*query)));
  } else {
    st.bind_null(2);
  }
  st.bind(3, limit.value_or(-1)).bind(4, offset.value_or(0));
  std::vector<Product> products;
  while (st.step()) products.push_back(read_product(st));
  return products;
}

Product update_product(Pool& pool, const std::string& id, const std::string& company_id,
                       const UpdateProductInput& input) {
  auto conn = pool.acquire();
  Transaction tx(*conn);
  const Product current = fetch_product(*conn, id, company_id);

  const std::optional<std::string> candidate_code = input.code ? input.code : current.code;
  if (candidate_code) {
    const std::string trimmed = util::trim(*candidate_code);
    if (!trimmed.empty()) {
      auto st = conn->prepare(kCodeTakenByOther);
      st.bind(1, company_id).bind(2, trimmed).bind(3, id);
      refuse_duplicate_code(std::move(st), trimmed);
    }
  }
  validate_unit_price(input.unit_price, input.vat_rate);
  if (input.vat_rate || input.vat_category) {
    check_vat_pair(input.vat_category.value_or(current.vat_category),
                   input.vat_rate.value_or(current.vat_rate));
  }

  const std::int64_t now = db_products_now_seconds();
  const bool service_flag = input.is_service.value_or(current.is_service);
  std::string type;
  if (input.product_type) {
    type = normalize_product_type(input.product_type, service_flag);
  } else if (input.is_service == false && current.product_type == kServiciu) {
    type = kMarfa;
  } else {
    type = normalize_product_type(current.product_type, service_flag);
  }
  const bool is_service = service_flag || type == kServiciu;

  auto pick = [](const std::optional<std::string>& given,
                 const std::optional<std::string>& stored) { return given ? given : stored; };
  auto st = conn->prepare(kDbProductsUpdate);
  st.bind(1, id)
      .bind(2, input.name.value_or(current.name))
      .bind(3, input.unit.value_or(current.unit))
      .bind(4, input.unit_price ? canonical_unit_price(*input.unit_price) : current.unit_price)
      .bind(5, input.vat_rate ? canonical_vat_rate(*input.vat_rate) : current.vat_rate)
      .bind(6, input.vat_category.value_or(current.vat_category))
      .bind(7, candidate_code)
      .bind(8, pick(input.barcode, current.barcode))
      .bind(9, pick(input.stock_qty, current.stock_qty))
      .bind(10, pick(input.art331_code, current.art331_code))
      .bind(11, is_service)
      .bind(12, type)
      .bind(13, pick(input.product_group_id, current.product_group_id))
      .bind(14, input.active.value_or(current.active))
      .bind(15, now)
      .bind(16, company_id)
      .bind(17, type == current.product_type ? current.stock_account.value_or("")
                                             : mapped_stock_account(*conn, company_id, type));
  st.exec();
  Product stored = fetch_product(*conn, id, company_id);
  tx.commit();
  return stored;
}

bool delete_product_row(Pool& pool, const std::string& id, const std::string& company_id) {
  auto conn = pool.acquire();
  Transaction tx(*conn);
  // Its stock card would go with it by cascade and leave the notes the card posted with no
  // source: a product that has moved stays, and can be made inactive instead.
  if (conn->prepare(kDbProductsHasStock).bind(1, id).bind(2, company_id).step())
    throw AppError::validation(std::string(kDbProductsHasMovements));
  const bool deleted = conn->prepare(kDbProductsDelete).bind(1, id).bind(2, company_id).exec() > 0;
  tx.commit();
  return deleted;
}

std::vector<ProductGroup> list_product_groups(Pool& pool, const std::string& company_id) {
  auto conn = pool.acquire();
  auto st = conn->prepare(kGroupList);
  st.bind(1, company_id);
  std::vector<ProductGroup> groups;
  while (st.step()) groups.push_back(read_group(st));
  return groups;
}

ProductGroup insert_product_group(Pool& pool, const std::string& company_id,
                                  const std::string& name) {
  const std::string id = util::uuid_v7();
  auto conn = pool.acquire();
  conn->prepare(kGroupInsert)
      .bind(1, id)
      .bind(2, company_id)
      .bind(3, util::trim(name))
      .bind(4, db_products_now_seconds())
      .exec();
  auto st = conn->prepare(kGroupOne);
  st.bind(1, id);
  if (!st.step()) throw AppError::database("product group not found after insert");
  return read_group(st);
}

bool delete_product_group(Pool& pool, const std::string& id, const std::string& company_id) {
  auto conn = pool.acquire();
  return conn->prepare(kGroupDelete).bind(1, id).bind(2, company_id).exec() > 0;
}

}  // namespace tovanel::db
