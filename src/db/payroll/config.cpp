#include "db/payroll/config.hpp"

#include "util/dates.hpp"
#include "util/text.hpp"
#include "util/uuid.hpp"

namespace tovanel::db {
namespace {

constexpr const char* kConfigGet =
    "SELECT cont_cheltuieli_salarii, cont_salarii_datorate, cont_cas, cont_cass, cont_impozit, "
    "cont_cheltuieli_cam, cont_cam, cont_concedii, cont_cheltuieli_concedii, cont_net_casa, "
    "cont_net_banca, diurna_interna, diurna_plafon_neimpozabil, diurna_cazare "
    "FROM payroll_config WHERE company_id = ?1";
constexpr const char* kCeiling =
    "SELECT diurna_plafon_neimpozabil FROM payroll_config WHERE company_id = ?1";
constexpr const char* kConfigUpsert =
    "INSERT INTO payroll_config (id, company_id, cont_cheltuieli_salarii, cont_salarii_datorate, "
    "cont_cas, cont_cass, cont_impozit, cont_cheltuieli_cam, cont_cam, cont_concedii, "
    "cont_cheltuieli_concedii, cont_net_casa, cont_net_banca, diurna_interna, "
    "diurna_plafon_neimpozabil, diurna_cazare, updated_at) "
    "VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,?15,?16,?17) "
    "ON CONFLICT(company_id) DO UPDATE SET "
    "cont_cheltuieli_salarii=excluded.cont_cheltuieli_salarii, "
    "cont_salarii_datorate=excluded.cont_salarii_datorate, cont_cas=excluded.cont_cas, "
    "cont_cass=excluded.cont_cass, cont_impozit=excluded.cont_impozit, "
    "cont_cheltuieli_cam=excluded.cont_cheltuieli_cam, cont_cam=excluded.cont_cam, "
    "cont_concedii=excluded.cont_concedii, "
    "cont_cheltuieli_concedii=excluded.cont_cheltuieli_concedii, "
    "cont_net_casa=excluded.cont_net_casa, cont_net_banca=excluded.cont_net_banca, "
    "diurna_interna=excluded.diurna_interna, "
    "diurna_plafon_neimpozabil=excluded.diurna_plafon_neimpozabil, "
    "diurna_cazare=excluded.diurna_cazare, updated_at=excluded.updated_at";
constexpr const char* kConfigDelete = "DELETE FROM payroll_config WHERE company_id = ?1";

}  // namespace

PayrollConfig default_payroll_config() { return {}; }

PayrollConfig get_payroll_config(Pool& pool, const std::string& company_id) {
  auto conn = pool.acquire();
  auto st = conn->prepare(kConfigGet);
  st.bind(1, company_id);
  PayrollConfig c;
  if (!st.step()) return c;
  std::string* fields[] = {&c.cheltuieli_salarii,
                           &c.salarii_datorate,
                           &c.cas,
                           &c.cass,
                           &c.impozit,
                           &c.cheltuieli_cam,
                           &c.cam,
                           &c.concedii,
                           &c.cheltuieli_concedii,
                           &c.net_casa,
                           &c.net_banca,
                           &c.diurna_interna,
                           &c.diurna_plafon_neimpozabil,
                           &c.diurna_cazare};
  for (int i = 0; i < 14; ++i) {
    if (auto value = st.optional_text(i)) *fields[i] = std::move(*value);
  }
  c.is_override = true;
  return c;
}

std::optional<std::string> get_diurna_ceiling(Pool& pool, const std::string& company_id) {
  auto conn = pool.acquire();
  auto st = conn->prepare(kCeiling);
  st.bind(1, company_id);
  if (!st.step()) return std::nullopt;
  auto value = st.optional_text(0);
  if (!value || util::trim(*value).empty()) return std::nullopt;
  return value;
}

void set_payroll_config(Pool& pool, const std::string& company_id, const PayrollConfigValues& v) {
  auto conn = pool.acquire();
  auto st = conn->prepare(kConfigUpsert);
  st.bind(1, util::uuid_v7()).bind(2, company_id);
  for (int i = 0; i < 14; ++i) st.bind(3 + i, v[static_cast<std::size_t>(i)]);
  st.bind(17, util::unix_seconds_now()).exec();
}

void reset_payroll_config(Pool& pool, const std::string& company_id) {
  auto conn = pool.acquire();
  conn->prepare(kConfigDelete).bind(1, company_id).exec();
}

}  // namespace tovanel::db
