#include "commands/production/dezmembrari.hpp"

#include "db/production/dezmembrari.hpp"
#include "util/json_record.hpp"

namespace tovanel::db {
TOVANEL_JSON_RECORD(Dezmembrare, id, company_id, gestiune_id, dismantled_product_id, dismantled_qty,
                    dismantled_carrying_cost, dezmembrare_date, status, notes, created_at,
                    updated_at)
TOVANEL_JSON_RECORD(DezmembrareLine, id, dezmembrare_id, position, product_id, qty, unit_fair_value,
                    total_fair_value)
TOVANEL_JSON_RECORD(DezmembrareDetail, dezmembrare, lines)
TOVANEL_JSON_RECORD(DezmembrareLineInput, product_id, qty, unit_fair_value)
TOVANEL_JSON_RECORD(CreateDezmembrareInput, company_id, gestiune_id, dismantled_product_id,
                    dismantled_qty, dezmembrare_date, notes, lines)
}  // namespace tovanel::db

namespace tovanel {
namespace {

struct DezmembrariCreateArgs {
  db::CreateDezmembrareInput input;
};
TOVANEL_JSON_RECORD(DezmembrariCreateArgs, input)

struct DezmembrariCompanyArgs {
  std::string company_id;
};
TOVANEL_JSON_RECORD(DezmembrariCompanyArgs, company_id)

struct DocArgs {
  std::string company_id;
  std::string dezmembrare_id;
};
TOVANEL_JSON_RECORD(DocArgs, company_id, dezmembrare_id)

db::DezmembrareDetail create_dezmembrare(const AppState& state, const DezmembrariCreateArgs& a) {
  return db::create_dezmembrare(state.pool(), a.input);
}
db::DezmembrareDetail get_dezmembrare(const AppState& state, const DocArgs& a) {
  return db::get_dezmembrare(state.pool(), a.company_id, a.dezmembrare_id);
}
std::vector<db::Dezmembrare> list_dezmembrari(const AppState& state,
                                              const DezmembrariCompanyArgs& a) {
  return db::list_dezmembrari(state.pool(), a.company_id);
}
db::Dezmembrare post_dezmembrare(const AppState& state, const DocArgs& a) {
  return db::post_dezmembrare(state.pool(), a.company_id, a.dezmembrare_id);
}

}  // namespace

void register_dezmembrari_commands(CommandRegistry& registry) {
  registry.add("create_dezmembrare", create_dezmembrare);
  registry.add("get_dezmembrare", get_dezmembrare);
  registry.add("list_dezmembrari", list_dezmembrari);
  registry.add("post_dezmembrare", post_dezmembrare);
}

}  // namespace tovanel
