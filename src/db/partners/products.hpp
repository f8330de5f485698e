#pragma once
// The product catalogue of a company, the five product types with their ledger accounts
// (built-in defaults and per-company overrides), and product groups.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/pool/pool.hpp"

namespace tovanel::db {

// ---- Product types and accounts ----

// The five type words in their canonical order: marfa, produs_finit, materie_prima,
// material_consumabil, serviciu.
extern const std::vector<std::string_view> kProductTypes;

bool is_product_type(std::string_view word);

// The type word a product is stored with: `type` trimmed when it is one of the five words
// exactly (case-sensitive), else "serviciu" or "marfa" by the service flag.
std::string normalize_product_type(const std::optional<std::string>& type, bool is_service);

struct ProductAccounts {
  std::optional<std::string> stock_account;
  std::optional<std::string> expense_account;
  std::optional<std::string> income_account;
  bool uses_stock = true;
  bool retail_capable = false;
};

// The built-in accounts of a type word compared as given; any other text gets marfa's.
ProductAccounts default_product_accounts(std::string_view type);

// The override row of the company and type as stored (null accounts stay null), or the
// built-in defaults when there is none.
ProductAccounts fetch_account_mapping(Pool& pool, const std::string& company_id,
                                      const std::string& type);
// The same on the caller's connection (inside its write transaction).
ProductAccounts fetch_account_mapping(Connection& conn, const std::string& company_id,
                                      const std::string& type);

struct AccountMapping {
  std::string id;
  std::string company_id;
  std::string product_type;
  ProductAccounts accounts;
  std::int64_t updated_at = 0;
};

// Every override row of the company, in id order.
std::vector<AccountMapping> list_account_mapping_rows(Pool& pool, const std::string& company_id);
// Inserts the override, or replaces the values of the existing one (which keeps its id).
void upsert_account_mapping(Pool& pool, const std::string& company_id, const std::string& type,
                            const ProductAccounts& accounts);
void delete_account_mapping(Pool& pool, const std::string& company_id, const std::string& type);

// ---- Products ----

struct Product {
  std::string id;
  std::string company_id;
  std::string name;
  std::string unit;
  std::string unit_price;
  std::string vat_rate;
  std::string vat_category;
  std::optional<std::string> code;
  std::optional<std::string> barcode;
  std::optional<std::string> stock_qty;
  std::optional<std::string> art331_code;
  std::optional<std::string> valuation_method;
  std::optional<std::string> stock_account;
  bool is_service = false;
  std::string product_type;
  std::optional<std::string> product_group_id;
  bool active = true;
  std::int64_t created_at = 0;
  std::int64_t updated_at = 0;
};

struct ProductInput {
  std::string name;
  std::optional<std::string> unit;
  std::optional<std::string> unit_price;
  std::optional<std::string> vat_rate;
  std::optional<std::string> vat_category;
  std::optional<std::string> code;
  std::optional<std::string> barcode;
  std::optional<std::string> stock_qty;
  std::optional<std::string> art331_code;
  std::optional<std::string> product_type;
  std::optional<std::string> product_group_id;
  std::optional<bool> is_service;
  std::optional<bool> active;
};

// Changes of one product: an absent member keeps the stored value.
struct UpdateProductInput {
  std::optional<std::string> name;
  std::optional<std::string> unit;
  std::optional<std::string> unit_price;
  std::optional<std::string> vat_rate;
  std::optional<std::string> vat_category;
  std::optional<std::string> code;
  std::optional<std::string> barcode;
  std::optional<std::string> stock_qty;
  std::optional<std::string> art331_code;
  std::optional<std::string> product_type;
  std::optional<std::string> product_group_id;
  std::optional<bool> is_service;
  std::optional<bool> active;
};

// Checks a unit price (an exact decimal, exponent allowed, not negative) and a VAT rate
// (a whole number among the accepted rates), the price first; both trimmed first and
// skipped when absent. Throws Validation.
void validate_unit_price(const std::optional<std::string>& unit_price,
                         const std::optional<std::string>& vat_rate);

// The stored text of a checked price and rate: plain decimal text without blanks or an
// exponent ("1.5e2" -> "150", " 12.50 " -> "12.50"), and the rate's whole number (" 9 " ->
// "9"), so every reader can parse them.
std::string canonical_unit_price(const std::string& unit_price);
std::string canonical_vat_rate(const std::string& vat_rate);

// Creates a product: the code (trimmed) must be new in the company (Validation), then the
// price and rate checks; the defaults unit "buc", price "0.00", rate "21", category "S".
// The code check and the insert share one IMMEDIATE transaction; the Connection form
// joins the caller's transaction when one is open. Database for an unknown company.
Product insert_product(Pool& pool, const std::string& company_id, const ProductInput& input);
Product insert_product(Connection& conn, const std::string& company_id, const ProductInput& input);

// NotFound for an unknown id or a product of another company.
Product fetch_product(Pool& pool, const std::string& id, const std::string& company_id);

// Products whose name or code contains `query` (literally; ASCII letters in any case),
// inactive ones included, ordered by name; absent or empty query = all.
std::vector<Product> query_products(Pool& pool, const std::string& company_id,
                                    const std::optional<std::string>& query,
                                    std::optional<std::int64_t> limit,
                                    std::optional<std::int64_t> offset);

// Read, code check, merge and write in one transaction (see the product commands).
Product update_product(Pool& pool, const std::string& id, const std::string& company_id,
                       const UpdateProductInput& input);

// Deletes the row; false when none was deleted. The referring tables' foreign keys decide:
// stock ledger rows go with it, stock movement lines lose the id, documents that name the
// product (goods-received notes, transfers, delivery notes, bills of materials,
// disassemblies) make it fail with Database.
bool delete_product_row(Pool& pool, const std::string& id, const std::string& company_id);

// ---- Product groups ----

struct ProductGroup {
  std::string id;
  std::string company_id;
  std::string name;
  std::int64_t created_at = 0;
};

// Ordered by name (binary order).
std::vector<ProductGroup> list_product_groups(Pool& pool, const std::string& company_id);
// Stores the name trimmed; answers the stored row.
ProductGroup insert_product_group(Pool& pool, const std::string& company_id,
                                  const std::string& name);
// False when the company has no group with the id.
bool delete_product_group(Pool& pool, const std::string& id, const std::string& company_id);

}  // namespace tovanel::db
