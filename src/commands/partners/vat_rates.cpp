#include "commands/partners/vat_rates.hpp"

#include <fmt/format.h>

#include "db/partners/vat_rates.hpp"
#include "error/app_error.hpp"
#include "util/decimal.hpp"
#include "util/json_record.hpp"
#include "util/text.hpp"
#include "util/vat_rate_table.hpp"

namespace tovanel::db {
TOVANEL_JSON_RECORD(VatRate, id, rate, label, active, sort_order, created_at)
}  // namespace tovanel::db

namespace tovanel {
namespace {

constexpr std::string_view kRepealed =
    "Cota {0}% a fost abrogată de la 01.08.2025 (Legea 141/2025). Pentru operațiuni noi "
    "folosiți 21% (standard) sau 11% (redus); păstrați {0}% doar pentru corectarea/stornarea "
    "facturilor emise înainte de 01.08.2025.";
constexpr std::string_view kTransitional9 =
    "Cota 9% se aplică doar tranzitoriu pentru livrarea de locuințe care îndeplinesc condițiile "
    "Legii 141/2025 (suprafață utilă ≤120 mp, valoare ≤600.000 lei exclusiv TVA, act de avans "
    "încheiat înainte de 01.08.2025), până la 31.07.2026.";
constexpr std::string_view kExpired9 =
    "Cota de 9% pentru locuințe (regim tranzitoriu Legea 141/2025 art. III) este valabilă doar "
    "pentru livrări până la 31.07.2026; de la 01.08.2026 se aplică 21%.";
constexpr std::string_view kSameRateActive =
    "Există deja o cotă TVA activă de {}% ({}). Dezactivați-o pe aceea sau folosiți-o pe ea.";
constexpr std::string_view kStandardActive =
    "Cota standard de {}% nu poate fi ștearsă cât timp este activă. Dezactivați-o întâi; "
    "documentele emise își păstrează cota.";
constexpr std::string_view kStandardRate = "21";

struct ListVatRatesArgs {
  std::optional<bool> active_only;
};
TOVANEL_JSON_RECORD(ListVatRatesArgs, active_only)

struct CommandsVatRatesIdArgs {
  std::string id;
};
TOVANEL_JSON_RECORD(CommandsVatRatesIdArgs, id)

struct VatRateInput {
  std::string rate;
  std::string label;
  std::optional<bool> active;
  std::optional<std::int64_t> sort_order;
};
TOVANEL_JSON_RECORD(VatRateInput, rate, label, active, sort_order)

struct CreateVatRateArgs {
  VatRateInput input;
};
TOVANEL_JSON_RECORD(CreateVatRateArgs, input)

struct UpdateVatRateInput {
  std::optional<std::string> rate;
  std::optional<std::string> label;
  std::optional<bool> active;
  std::optional<std::int64_t> sort_order;
};
TOVANEL_JSON_RECORD(UpdateVatRateInput, rate, label, active, sort_order)

struct UpdateVatRateArgs {
  std::string id;
  UpdateVatRateInput input;
};
TOVANEL_JSON_RECORD(UpdateVatRateArgs, id, input)

struct SetVatRateActiveArgs {
  std::string id;
  bool active = true;
};
TOVANEL_JSON_RECORD(SetVatRateActiveArgs, id, active)

struct VatRateNoteArgs {
  std::int64_t rate_pct = 0;
  std::string issue_date;
};
TOVANEL_JSON_RECORD(VatRateNoteArgs, rate_pct, issue_date)

// Two rate texts name the same percentage when they are equal as decimals ("21" and
// "21.00"); texts that are not numbers are compared as they are.
bool same_rate(const std::string& a, const std::string& b) {
  const auto x = util::Decimal::parse(util::trim(a));
  const auto y = util::Decimal::parse(util::trim(b));
  if (x && y) return *x == *y;
  return util::trim(a) == util::trim(b);
}

// The picker offers one active row per percentage.
void refuse_second_active(db::Pool& pool, const std::string& rate, const std::string& own_id) {
  for (const auto& other : db::list_vat_rates(pool, true)) {
    if (other.id != own_id && same_rate(other.rate, rate)) {
      throw AppError::validation(
          fmt::format(fmt::runtime(kSameRateActive), util::trim(rate), other.label));
    }
  }
}

std::vector<db::VatRate> list_vat_rates(const AppState& state, const ListVatRatesArgs& args) {
  return db::list_vat_rates(state.pool(), args.active_only.value_or(false));
}

db::VatRate get_vat_rate(const AppState& state, const CommandsVatRatesIdArgs& args) {
  return db::fetch_vat_rate(state.pool(), args.id);
}

db::VatRate create_vat_rate(const AppState& state, const CreateVatRateArgs& args) {
  const auto& in = args.input;
  if (in.active.value_or(true)) refuse_second_active(state.pool(), in.rate, "");
  const std::string id = db::insert_vat_rate(
      state.pool(), {in.rate, in.label, in.active.value_or(true), in.sort_order.value_or(0)});
  return db::fetch_vat_rate(state.pool(), id);
}

db::VatRate update_vat_rate(const AppState& state, const UpdateVatRateArgs& args) {
  db::VatRate merged = db::fetch_vat_rate(state.pool(), args.id);
  const auto& in = args.input;
  if (in.rate) merged.rate = *in.rate;
  if (in.label) merged.label = *in.label;
  if (in.active) merged.active = *in.active;
  if (in.sort_order) merged.sort_order = *in.sort_order;
  if (merged.active) refuse_second_active(state.pool(), merged.rate, merged.id);
  db::update_vat_rate(state.pool(), merged);
  return db::fetch_vat_rate(state.pool(), args.id);
}

void delete_vat_rate(const AppState& state, const CommandsVatRatesIdArgs& args) {
  const db::VatRate rate = db::fetch_vat_rate(state.pool(), args.id);
  if (rate.active && same_rate(rate.rate, std::string(kStandardRate))) {
    throw AppError::validation(fmt::format(fmt::runtime(kStandardActive), kStandardRate));
  }
  if (!db::delete_vat_rate(state.pool(), args.id)) throw AppError::not_found();
}

db::VatRate set_vat_rate_active(const AppState& state, const SetVatRateActiveArgs& args) {
  const db::VatRate rate = db::fetch_vat_rate(state.pool(), args.id);
  if (args.active && !rate.active) refuse_second_active(state.pool(), rate.rate, rate.id);
  db::set_vat_rate_active(state.pool(), args.id, args.active);
  return db::fetch_vat_rate(state.pool(), args.id);
}

std::optional<std::string> vat_rate_note(const VatRateNoteArgs& args) {
  return vat_rate_note_text(args.rate_pct, args.issue_date);
}

}  // namespace

std::optional<std::string> vat_rate_note_text(std::int64_t rate_pct, std::string_view issue_date) {
  const bool before_law = issue_date < util::latest_vat_change_day();
  if (rate_pct == 5 || rate_pct == 19) {
    if (before_law) return std::nullopt;
    return fmt::format(fmt::runtime(kRepealed), rate_pct);
  }
  if (rate_pct == 9) {
    if (before_law) return std::nullopt;
    const auto last_day = util::vat_rate_last_day(9);
    if (!last_day || issue_date <= *last_day) return std::string(kTransitional9);
    return std::string(kExpired9);
  }
  return std::nullopt;
}

void register_vat_rate_commands(CommandRegistry& registry) {
  registry.add("list_vat_rates", list_vat_rates);
  registry.add("get_vat_rate", get_vat_rate);
  registry.add("create_vat_rate", create_vat_rate);
  registry.add("update_vat_rate", update_vat_rate);
  registry.add("delete_vat_rate", delete_vat_rate);
  registry.add("set_vat_rate_active", set_vat_rate_active);
  registry.add("vat_rate_note", vat_rate_note);
}

}  // namespace tovanel
