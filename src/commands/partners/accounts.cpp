#include "commands/partners/accounts.hpp"

#include "db/partners/accounts.hpp"
#include "util/json_record.hpp"

namespace tovanel::db {
TOVANEL_JSON_RECORD(Account, id, company_id, account_code, account_name, account_class, parent_code,
                    active, created_at, updated_at)
TOVANEL_JSON_RECORD(AccountInput, account_code, account_name, account_class, parent_code, active)
TOVANEL_JSON_RECORD(UpdateAccountInput, account_code, account_name, account_class, parent_code,
                    active)
}  // namespace tovanel::db

namespace tovanel {
namespace {

struct CommandsAccountsCompanyArgs {
  std::string company_id;
};
TOVANEL_JSON_RECORD(CommandsAccountsCompanyArgs, company_id)

struct AccountKey {
  std::string id;
  std::string company_id;
};
TOVANEL_JSON_RECORD(AccountKey, id, company_id)

struct CreateAccountArgs {
  std::string company_id;
  db::AccountInput input;
};
TOVANEL_JSON_RECORD(CreateAccountArgs, company_id, input)

struct UpdateAccountArgs {
  std::string id;
  std::string company_id;
  db::UpdateAccountInput input;
};
TOVANEL_JSON_RECORD(UpdateAccountArgs, id, company_id, input)

std::vector<db::Account> list_accounts(const AppState& state,
                                       const CommandsAccountsCompanyArgs& args) {
  return db::list_chart_accounts(state.pool(), args.company_id);
}

db::Account get_account(const AppState& state, const AccountKey& args) {
  return db::fetch_account(state.pool(), args.id, args.company_id);
}

db::Account create_account(const AppState& state, const CreateAccountArgs& args) {
  return db::insert_account(state.pool(), args.company_id, args.input);
}

db::Account update_account(const AppState& state, const UpdateAccountArgs& args) {
  return db::update_account(state.pool(), args.id, args.company_id, args.input);
}

void delete_account(const AppState& state, const AccountKey& args) {
  db::delete_account(state.pool(), args.id, args.company_id);
}

std::int64_t seed_standard_accounts(const AppState& state,
                                    const CommandsAccountsCompanyArgs& args) {
  return db::seed_standard_accounts(state.pool(), args.company_id);
}

}  // namespace

void register_account_commands(CommandRegistry& registry) {
  registry.add("list_accounts", list_accounts);
  registry.add("get_account", get_account);
  registry.add("create_account", create_account);
  registry.add("update_account", update_account);
  registry.add("delete_account", delete_account);
  registry.add("seed_standard_accounts", seed_standard_accounts);
}

}  // namespace tovanel
