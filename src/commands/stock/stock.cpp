#include "commands/stock/stock.hpp"

#include <algorithm>
#include <array>
#include <cctype>

#include <fmt/format.h>

#include "db/stock/gestiune.hpp"
#include "db/stock/stock.hpp"
#include "db/stock/stock_valuation.hpp"
#include "error/app_error.hpp"
#include "util/json_record.hpp"
#include "util/text.hpp"

namespace tovanel::db {
TOVANEL_JSON_RECORD(Gestiune, id, company_id, cod, denumire, tip, metoda_evaluare, cont_stoc,
                    adresa, dispersata_teritorial, is_default, activ, created_at)
TOVANEL_JSON_RECORD(GestiuneInput, cod, denumire, tip, metoda_evaluare, cont_stoc, adresa,
                    dispersata_teritorial)
TOVANEL_JSON_RECORD(StockEntryInput, company_id, product_id, entry_date, qty, unit_cost, doc_type,
                    doc_ref, gestiune_id)
TOVANEL_JSON_RECORD(StockLedgerRow, id, entry_date, direction, qty, unit_cost, value, run_qty,
                    run_value, doc_type, doc_ref, gestiune_id)
TOVANEL_JSON_RECORD(StockMovementLineInput, product_id, product_code, account_id, customer_id,
                    supplier_id, quantity, unit_of_measure, uom_conv_factor, book_value,
                    movement_subtype, comments)
TOVANEL_JSON_RECORD(StockMovementInput, movement_ref, movement_date, posting_date, movement_type,
                    direction, document_type, document_number, source_type, source_id, notes, lines)
TOVANEL_JSON_RECORD(StockMovementLine, id, movement_id, line_number, product_id, product_code,
                    account_id, customer_id, supplier_id, quantity, unit_of_measure,
                    uom_conv_factor, book_value, movement_subtype, comments)
TOVANEL_JSON_RECORD(StockMovement, id, company_id, movement_ref, movement_date, posting_date,
                    movement_type, direction, document_type, document_number, source_type,
                    source_id, notes, created_at, updated_at, lines)
}  // namespace tovanel::db

namespace tovanel {
namespace {

// Rows of these types belong to the documents that write them: a manual one would be
// removed by the transfers' recovery or never posted.
constexpr std::array kReservedDocTypes = {"TRANSFER", "DEZMEMBRARE", "PRODUCTION", "AVIZ",
                                          "INVENTAR"};
constexpr std::string_view kReservedDocType =
    "Tipul de document {} este rezervat documentelor generate de program și nu poate fi folosit "
    "la o intrare sau ieșire manuală.";

struct CommandsStockCompanyArgs {
  std::string company_id;
};
TOVANEL_JSON_RECORD(CommandsStockCompanyArgs, company_id)

struct CreateGestiuneArgs {
  std::string company_id;
  db::GestiuneInput input;
};
TOVANEL_JSON_RECORD(CreateGestiuneArgs, company_id, input)

struct UpdateGestiuneArgs {
  std::string id;
  std::string company_id;
  db::GestiuneInput input;
};
TOVANEL_JSON_RECORD(UpdateGestiuneArgs, id, company_id, input)

struct CommandsStockIdCompanyArgs {
  std::string id;
  std::string company_id;
};
TOVANEL_JSON_RECORD(CommandsStockIdCompanyArgs, id, company_id)

struct EntryArgs {
  db::StockEntryInput input;
};
TOVANEL_JSON_RECORD(EntryArgs, input)

struct StockQueryArgs {
  std::string company_id;
  std::string product_id;
  std::optional<std::string> gestiune_id;
};
TOVANEL_JSON_RECORD(StockQueryArgs, company_id, product_id, gestiune_id)

struct ValuationArgs {
  std::string company_id;
  std::string product_id;
  std::string method;
  std::string stock_account;
};
TOVANEL_JSON_RECORD(ValuationArgs, company_id, product_id, method, stock_account)

struct CreateMovementArgs {
  std::string company_id;
  db::StockMovementInput input;
};
TOVANEL_JSON_RECORD(CreateMovementArgs, company_id, input)

struct ListMovementsArgs {
  std::string company_id;
  std::string date_from;
  std::string date_to;
};
TOVANEL_JSON_RECORD(ListMovementsArgs, company_id, date_from, date_to)

db::StockMovement create_stock_movement(const AppState& state, const CreateMovementArgs& a) {
  return db::create_stock_movement(state.pool(), a.company_id, a.input);
}

std::vector<db::StockMovement> list_stock_movements(const AppState& state,
                                                    const ListMovementsArgs& a) {
  return db::list_stock_movements(state.pool(), a.company_id, a.date_from, a.date_to);
}

void delete_stock_movement(const AppState& state, const CommandsStockIdCompanyArgs& a) {
  db::delete_stock_movement(state.pool(), a.company_id, a.id);
}

db::Gestiune create_gestiune(const AppState& state, const CreateGestiuneArgs& a) {
  return db::create_gestiune(state.pool(), a.company_id, a.input);
}

db::Gestiune update_gestiune(const AppState& state, const UpdateGestiuneArgs& a) {
  return db::update_gestiune(state.pool(), a.company_id, a.id, a.input);
}

void delete_gestiune(const AppState& state, const CommandsStockIdCompanyArgs& a) {
  db::delete_gestiune(state.pool(), a.company_id, a.id);
}

std::vector<db::Gestiune> list_gestiuni(const AppState& state, const CommandsStockCompanyArgs& a) {
  return db::list_gestiuni(state.pool(), a.company_id);
}

std::string get_default_gestiune_id(const AppState& state, const CommandsStockCompanyArgs& a) {
  return db::ensure_default_gestiune(state.pool(), a.company_id);
}

std::optional<std::string> record_entry(const AppState& state, const db::StockEntryInput& input,
                                        db::Dir dir) {
  if (input.doc_type) {
    std::string type = util::trim(*input.doc_type);
    std::transform(type.begin(), type.end(), type.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (std::find(kReservedDocTypes.begin(), kReservedDocTypes.end(), type) !=
        kReservedDocTypes.end()) {
      throw AppError::validation(fmt::format(fmt::runtime(kReservedDocType), type));
    }
  }
  return db::record_movement(state.pool(), input, dir).warning;
}

std::optional<std::string> record_stock_receipt(const AppState& state, const EntryArgs& a) {
  return record_entry(state, a.input, db::Dir::In);
}

std::optional<std::string> record_stock_issue(const AppState& state, const EntryArgs& a) {
  return record_entry(state, a.input, db::Dir::Out);
}

std::vector<std::string> stock_on_hand(const AppState& state, const StockQueryArgs& a) {
  return db::stock_on_hand(state.pool(), a.company_id, a.product_id, a.gestiune_id);
}

std::vector<db::StockLedgerRow> stock_ledger(const AppState& state, const StockQueryArgs& a) {
  return db::list_stock_ledger(state.pool(), a.company_id, a.product_id, a.gestiune_id);
}

void set_stock_valuation(const AppState& state, const ValuationArgs& a) {
  db::set_stock_valuation(state.pool(), a.company_id, a.product_id, a.method, a.stock_account);
}

}  // namespace

void register_stock_commands(CommandRegistry& registry) {
  registry.add("create_gestiune", create_gestiune);
  registry.add("update_gestiune", update_gestiune);
  registry.add("delete_gestiune", delete_gestiune);
  registry.add("list_gestiuni", list_gestiuni);
  registry.add("get_default_gestiune_id", get_default_gestiune_id);
  registry.add("record_stock_receipt", record_stock_receipt);
  registry.add("record_stock_issue", record_stock_issue);
  registry.add("stock_on_hand", stock_on_hand);
  registry.add("stock_ledger", stock_ledger);
  registry.add("set_stock_valuation", set_stock_valuation);
  registry.add("create_stock_movement", create_stock_movement);
  registry.add("list_stock_movements", list_stock_movements);
  registry.add("delete_stock_movement", delete_stock_movement);
}

}  // namespace tovanel
