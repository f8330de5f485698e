#include "commands/partners/products.hpp"

#include <fmt/format.h>

#include "db/partners/products.hpp"
#include "error/app_error.hpp"
#include "util/json_record.hpp"

namespace tovanel::db {

TOVANEL_JSON_RECORD(Product, id, company_id, name, unit, unit_price, vat_rate, vat_category, code,
                    barcode, stock_qty, art331_code, valuation_method, stock_account, is_service,
                    product_type, product_group_id, active, created_at, updated_at)
TOVANEL_JSON_RECORD(ProductInput, name, unit, unit_price, vat_rate, vat_category, code, barcode,
                    stock_qty, art331_code, product_type, product_group_id, is_service, active)
TOVANEL_JSON_RECORD(UpdateProductInput, name, unit, unit_price, vat_rate, vat_category, code,
                    barcode, stock_qty, art331_code, product_type, product_group_id, is_service,
                    active)
TOVANEL_JSON_RECORD(ProductAccounts, stock_account, expense_account, income_account, uses_stock,
                    retail_capable)
TOVANEL_JSON_RECORD(ProductGroup, id, company_id, name, created_at)

}  // namespace tovanel::db

namespace tovanel {
namespace {

constexpr std::string_view kBadProductType = "Tip produs invalid: {}. Valori permise: {}";

struct ListProductsArgs {
  std::string company_id;
  std::optional<std::string> query;
  std::optional<std::int64_t> limit;
  std::optional<std::int64_t> offset;
};
TOVANEL_JSON_RECORD(ListProductsArgs, company_id, query, limit, offset)

struct SearchProductsArgs {
  std::string company_id;
  std::string query;
};
TOVANEL_JSON_RECORD(SearchProductsArgs, company_id, query)

struct RowKey {
  std::string id;
  std::string company_id;
};
TOVANEL_JSON_RECORD(RowKey, id, company_id)

struct CreateProductArgs {
  std::string company_id;
  db::ProductInput input;
};
TOVANEL_JSON_RECORD(CreateProductArgs, company_id, input)

struct UpdateProductArgs {
  std::string id;
  std::string company_id;
  db::UpdateProductInput input;
};
TOVANEL_JSON_RECORD(UpdateProductArgs, id, company_id, input)

struct CommandsProductsCompanyArgs {
  std::string company_id;
};
TOVANEL_JSON_RECORD(CommandsProductsCompanyArgs, company_id)

struct CompanyTypeArgs {
  std::string company_id;
  std::string product_type;
};
TOVANEL_JSON_RECORD(CompanyTypeArgs, company_id, product_type)

struct SetAccountMappingInput {
  std::optional<std::string> stock_account;
  std::optional<std::string> expense_account;
  std::optional<std::string> income_account;
  bool uses_stock = true;
  bool retail_capable = false;
};
TOVANEL_JSON_RECORD(SetAccountMappingInput, stock_account, expense_account, income_account,
                    uses_stock, retail_capable)

struct SetAccountMappingArgs {
  std::string company_id;
  std::string product_type;
  SetAccountMappingInput input;
};
TOVANEL_JSON_RECORD(SetAccountMappingArgs, company_id, product_type, input)

struct ResolvedAccounts {
  std::string product_type;
  bool is_override = false;
  std::optional<std::string> stock_account;
  std::optional<std::string> expense_account;
  std::optional<std::string> income_account;
  bool uses_stock = true;
  bool retail_capable = false;
};
TOVANEL_JSON_RECORD(ResolvedAccounts, product_type, is_override, stock_account, expense_account,
                    income_account, uses_stock, retail_capable)

struct ProductGroupInput {
  std::string name;
};
TOVANEL_JSON_RECORD(ProductGroupInput, name)

struct CreateProductGroupArgs {
  std::string company_id;
  ProductGroupInput input;
};
TOVANEL_JSON_RECORD(CreateProductGroupArgs, company_id, input)

ResolvedAccounts resolved(std::string type, bool is_override, const db::ProductAccounts& a) {
  return {std::move(type),  is_override,  a.stock_account, a.expense_account,
          a.income_account, a.uses_stock, a.retail_capable};
}

std::vector<db::Product> list_products(const AppState& state, const ListProductsArgs& args) {
  return db::query_products(state.pool(), args.company_id, args.query, args.limit, args.offset);
}

std::vector<db::Product> search_products(const AppState& state, const SearchProductsArgs& args) {
  return db::query_products(state.pool(), args.company_id, args.query, std::nullopt, std::nullopt);
}

db::Product get_product(const AppState& state, const RowKey& args) {
  return db::fetch_product(state.pool(), args.id, args.company_id);
}

db::Product create_product(const AppState& state, const CreateProductArgs& args) {
  return db::insert_product(state.pool(), args.company_id, args.input);
}

db::Product update_product(const AppState& state, const UpdateProductArgs& args) {
  return db::update_product(state.pool(), args.id, args.company_id, args.input);
}

void delete_product(const AppState& state, const RowKey& args) {
  db::fetch_product(state.pool(), args.id, args.company_id);
  if (!db::delete_product_row(state.pool(), args.id, args.company_id)) throw AppError::not_found();
}

db::ProductAccounts commands_products_resolve_accounts(const AppState& state,
                                                       const CompanyTypeArgs& args) {
  return db::fetch_account_mapping(state.pool(), args.company_id, args.product_type);
}

std::vector<ResolvedAccounts> list_account_mappings(const AppState& state,
                                                    const CommandsProductsCompanyArgs& args) {
  const auto rows = db::list_account_mapping_rows(state.pool(), args.company_id);
  std::vector<ResolvedAccounts> out;
  for (auto type : db::kProductTypes) {
    const db::AccountMapping* row = nullptr;
    for (const auto& r : rows) {
      if (r.product_type == type) {
        row = &r;
        break;
      }
    }
    out.push_back(row ? resolved(std::string(type), true, row->accounts)
                      : resolved(std::string(type), false, db::default_product_accounts(type)));
  }
  return out;
}

ResolvedAccounts set_account_mapping(const AppState& state, const SetAccountMappingArgs& args) {
  if (!db::is_product_type(args.product_type)) {
    throw AppError::validation(fmt::format(fmt::runtime(kBadProductType), args.product_type,
                                           fmt::join(db::kProductTypes, ", ")));
  }
  const db::ProductAccounts accounts{args.input.stock_account, args.input.expense_account,
                                     args.input.income_account, args.input.uses_stock,
                                     args.input.retail_capable};
  db::upsert_account_mapping(state.pool(), args.company_id, args.product_type, accounts);
  return resolved(args.product_type, true, accounts);
}

ResolvedAccounts reset_account_mapping(const AppState& state, const CompanyTypeArgs& args) {
  db::delete_account_mapping(state.pool(), args.company_id, args.product_type);
  return resolved(args.product_type, false, db::default_product_accounts(args.product_type));
}

std::vector<db::ProductGroup> list_product_groups(const AppState& state,
                                                  const CommandsProductsCompanyArgs& args) {
  return db::list_product_groups(state.pool(), args.company_id);
}

db::ProductGroup create_product_group(const AppState& state, const CreateProductGroupArgs& args) {
  return db::insert_product_group(state.pool(), args.company_id, args.input.name);
}

void delete_product_group(const AppState& state, const RowKey& args) {
  if (!db::delete_product_group(state.pool(), args.id, args.company_id)) {
    throw AppError::not_found();
  }
}

}  // namespace

void register_product_commands(CommandRegistry& registry) {
  registry.add("list_products", list_products);
  registry.add("search_products", search_products);
  registry.add("get_product", get_product);
  registry.add("create_product", create_product);
  registry.add("update_product", update_product);
  registry.add("delete_product", delete_product);
  registry.add("resolve_accounts", commands_products_resolve_accounts);
  registry.add("list_account_mappings", list_account_mappings);
  registry.add("set_account_mapping", set_account_mapping);
  registry.add("reset_account_mapping", reset_account_mapping);
  registry.add("list_product_groups", list_product_groups);
  registry.add("create_product_group", create_product_group);
  registry.add("delete_product_group", delete_product_group);
}

}  // namespace tovanel
