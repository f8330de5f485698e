#include "commands/stock/nir.hpp"

#include "db/stock/nir.hpp"
#include "util/json_record.hpp"

namespace tovanel::db {
TOVANEL_JSON_RECORD(NirLineInput, product_id, denumire, um, qty, unit_cost, vat_rate, adaos_pct,
                    line_no)
TOVANEL_JSON_RECORD(NirInput, gestiune_id, received_invoice_id, supplier_name, supplier_cui,
                    nir_date, retail_mode, comisie_receptie, observatii, lines)
TOVANEL_JSON_RECORD(NirDocument, id, company_id, gestiune_id, received_invoice_id, supplier_name,
                    supplier_cui, nir_series, nir_number, nir_date, retail_mode, status,
                    comisie_receptie, observatii, created_at, finalized_at)
TOVANEL_JSON_RECORD(NirLine, id, nir_id, product_id, denumire, um, qty, unit_cost, vat_rate,
                    adaos_pct, value_cost, value_adaos, value_tva_neex, pret_amanunt, line_no)
TOVANEL_JSON_RECORD(NirDetail, document, lines)
}  // namespace tovanel::db

namespace tovanel {
namespace {

struct CommandsNirCreateArgs {
  std::string company_id;
  db::NirInput input;
};
TOVANEL_JSON_RECORD(CommandsNirCreateArgs, company_id, input)

struct NirArgs {
  std::string company_id;
  std::string nir_id;
};
TOVANEL_JSON_RECORD(NirArgs, company_id, nir_id)

struct LinkArgs {
  std::string company_id;
  std::string nir_id;
  std::string received_invoice_id;
};
TOVANEL_JSON_RECORD(LinkArgs, company_id, nir_id, received_invoice_id)

struct ReceivedArgs {
  std::string company_id;
  std::string received_invoice_id;
};
TOVANEL_JSON_RECORD(ReceivedArgs, company_id, received_invoice_id)

struct CommandsNirCompanyArgs {
  std::string company_id;
};
TOVANEL_JSON_RECORD(CommandsNirCompanyArgs, company_id)

db::NirDocument create_nir(const AppState& state, const CommandsNirCreateArgs& a) {
  return db::create_nir(state.pool(), a.company_id, a.input);
}

db::NirDocument finalize_nir(const AppState& state, const NirArgs& a) {
  return db::finalize_nir(state.pool(), a.company_id, a.nir_id);
}

db::NirDocument link_nir_received_invoice(const AppState& state, const LinkArgs& a) {
  return db::link_nir_received_invoice(state.pool(), a.company_id, a.nir_id, a.received_invoice_id);
}

db::NirInput nir_from_received_invoice(const AppState& state, const ReceivedArgs& a) {
  return db::nir_from_received_invoice(state.pool(), a.company_id, a.received_invoice_id);
}

std::vector<db::NirDocument> list_nir(const AppState& state, const CommandsNirCompanyArgs& a) {
  return db::list_nir(state.pool(), a.company_id);
}

db::NirDetail get_nir(const AppState& state, const NirArgs& a) {
  return db::get_nir(state.pool(), a.company_id, a.nir_id);
}

}  // namespace

void register_nir_commands(CommandRegistry& registry) {
  registry.add("create_nir", create_nir);
  registry.add("finalize_nir", finalize_nir);
  registry.add("link_nir_received_invoice", link_nir_received_invoice);
  registry.add("nir_from_received_invoice", nir_from_received_invoice);
  registry.add("list_nir", list_nir);
  registry.add("get_nir", get_nir);
}

}  // namespace tovanel
