#include "commands/stock/nir.hpp"

#include "core/kept_file.hpp"
#include "db/payments/received.hpp"
#include "db/stock/nir.hpp"
#include "error/app_error.hpp"
#include "state/app_state.hpp"
#include "state/archive_dir.hpp"
#include "ubl/codes.hpp"
#include "ubl/received_lines.hpp"
#include "util/decimal.hpp"
#include "util/json_record.hpp"
#include "util/text.hpp"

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

// The kept XML's bytes; none when the file cannot be read (the proposal then falls back to
// one line per VAT rate).
std::optional<std::string> kept_xml(const AppState& state, const std::string& path) {
  if (path.empty()) return std::nullopt;
  try {
    return read_kept_file(path, kKeptXmlMaxBytes, kept_file_roots(state));
  } catch (const AppError&) {
    return std::nullopt;
  }
}

// A line's unit cost: its net amount over its quantity, so that the note's value is the
// invoice's net, to four decimals as the notes keep prices.
// `factor` carries the VAT a company outside VAT pays as part of the cost.
std::string unit_cost_of(const std::string& quantity, const util::Decimal& net,
                         const util::Decimal& factor) {
  const auto qty = util::Decimal::parse(quantity);
  if (!qty || qty->is_zero()) return net.to_string();
  return (net * factor / *qty).round_dp(4, util::RoundingMode::HalfAwayFromZero).to_string();
}

// Whether quantity × unit cost comes to `value` at the ban.
bool cost_meets(const std::string& quantity, const std::string& cost, const util::Decimal& value) {
  const auto qty = util::Decimal::parse(quantity);
  const auto unit = util::Decimal::parse(cost);
  const auto ban = [](const util::Decimal& d) {
    return d.round_dp(2, util::RoundingMode::HalfAwayFromZero);
  };
  return qty && unit && ban(*qty * *unit) == ban(value);
}

// The proposal of the stored invoice, its lines the goods of the kept XML when it has
// them (with the catalogue's products), else one line per VAT rate.
db::NirInput nir_from_received_invoice(const AppState& state, const ReceivedArgs& a) {
  db::NirInput in =
      db::nir_from_received_invoice(state.pool(), a.company_id, a.received_invoice_id);
  const auto invoice =
      db::fetch_received_invoice(state.pool(), a.received_invoice_id, a.company_id);
  const auto xml = kept_xml(state, invoice.xml_path);
  if (!xml) return in;
  const auto lines = ubl::read_received_lines(*xml);
  if (lines.empty()) return in;
  std::vector<db::BoughtItem> items;
  items.reserve(lines.size());
  for (const auto& l : lines) items.push_back({l.seller_code, l.standard_code, l.name});
  const auto products = db::catalogue_products_for(state.pool(), a.company_id, items);
  // The lines add up to each rate's base, with the invoice's own allowances and charges in
  // them; when they cannot, the one line per rate stands.
  std::vector<db::NirBoughtLine> bought;
  bought.reserve(lines.size());
  for (const auto& l : lines) {
    const auto rate = util::Decimal::parse(util::trim(l.vat_rate));
    const auto net = util::Decimal::parse(util::trim(l.net_amount));
    if (!rate || !net) return in;
    bought.push_back({*rate, *net});
  }
  const auto nets = db::nir_nets_to_bases(
      bought, db::nir_rate_bases(state.pool(), a.company_id, a.received_invoice_id));
  if (!nets) return in;
  const auto factors = db::nir_cost_factors(state.pool(), a.company_id, a.received_invoice_id);
  const auto factor_of = [&](const std::string& rate) {
    const auto r = util::Decimal::parse(rate);
    for (const auto& [at, factor] : factors)
      if (r && at == *r) return factor;
    return util::Decimal(1);
  };
  std::vector<db::NirLineInput> proposed;
  std::int64_t no = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto& l = lines[i];
    const util::Decimal factor = factor_of(l.vat_rate);
    const std::string cost = unit_cost_of(l.quantity, (*nets)[i], factor);
    // A line whose quantity takes its share only to a fraction of a ban leaves the rate's
    // sum off its base.
    if ((*nets)[i] != bought[i].net && !cost_meets(l.quantity, cost, (*nets)[i] * factor))
      return in;
    // A line of a catalogue product takes its name and unit, as a pick from the catalogue does.
    const auto& p = products[i];
    std::string name = l.name.empty() ? l.seller_code.value_or("—") : l.name;
    proposed.push_back({p ? std::optional(p->id) : std::nullopt, p ? p->name : std::move(name),
                        p ? p->unit : ubl::unit_text(l.unit_code), l.quantity, cost, l.vat_rate,
                        std::nullopt, ++no});
  }
  in.lines = std::move(proposed);
  return in;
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
