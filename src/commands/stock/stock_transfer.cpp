#include "commands/stock/stock_transfer.hpp"

#include "db/stock/stock_transfer.hpp"
#include "util/json_record.hpp"

namespace tovanel::db {
TOVANEL_JSON_RECORD(TransferInput, product_id, from_gestiune_id, to_gestiune_id, transfer_date, qty,
                    transfer_ref, notes)
TOVANEL_JSON_RECORD(StockTransfer, id, company_id, product_id, from_gestiune_id, to_gestiune_id,
                    transfer_date, qty, unit_cost, value, transfer_ref, notes, created_at)
}  // namespace tovanel::db

namespace tovanel {
namespace {

struct TransferArgs {
  std::string company_id;
  db::TransferInput input;
};
TOVANEL_JSON_RECORD(TransferArgs, company_id, input)

struct CommandsStockTransferCompanyIdArgs {
  std::string company_id;
  std::string id;
};
TOVANEL_JSON_RECORD(CommandsStockTransferCompanyIdArgs, company_id, id)

struct CommandsStockTransferCompanyArgs {
  std::string company_id;
};
TOVANEL_JSON_RECORD(CommandsStockTransferCompanyArgs, company_id)

db::StockTransfer transfer_stock(const AppState& state, const TransferArgs& a) {
  return db::transfer_stock(state.pool(), a.company_id, a.input);
}

db::StockTransfer get_stock_transfer(const AppState& state,
                                     const CommandsStockTransferCompanyIdArgs& a) {
  return db::get_stock_transfer(state.pool(), a.company_id, a.id);
}

std::vector<db::StockTransfer> list_stock_transfers(const AppState& state,
                                                    const CommandsStockTransferCompanyArgs& a) {
  return db::list_stock_transfers(state.pool(), a.company_id);
}

}  // namespace

void register_stock_transfer_commands(CommandRegistry& registry) {
  registry.add("transfer_stock", transfer_stock);
  registry.add("get_stock_transfer", get_stock_transfer);
  registry.add("list_stock_transfers", list_stock_transfers);
}

}  // namespace tovanel
