#include "db/partners/vat_rates.hpp"

#include <chrono>

#include "db/row.hpp"
#include "error/app_error.hpp"
#include "util/dates.hpp"
#include "util/uuid.hpp"

namespace tovanel::db {
namespace {

constexpr const char* kDbVatRatesList =
    "SELECT id, rate, label, active, sort_order, created_at FROM vat_rates "
    "ORDER BY sort_order, CAST(rate AS REAL)";
constexpr const char* kListActive =
    "SELECT id, rate, label, active, sort_order, created_at FROM vat_rates WHERE active = 1 "
    "ORDER BY sort_order, CAST(rate AS REAL)";
constexpr const char* kDbVatRatesSelectOne =
    "SELECT id, rate, label, active, sort_order, created_at FROM vat_rates WHERE id = ?1";
constexpr const char* kDbVatRatesInsert =
    "INSERT INTO vat_rates (id, rate, label, active, sort_order, created_at) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6)";
constexpr const char* kDbVatRatesUpdate =
    "UPDATE vat_rates SET rate = ?2, label = ?3, active = ?4, sort_order = ?5 WHERE id = ?1";
constexpr const char* kDbVatRatesSetActive = "UPDATE vat_rates SET active = ?2 WHERE id = ?1";
constexpr const char* kDbVatRatesDelete = "DELETE FROM vat_rates WHERE id = ?1";

VatRate read_rate(const Statement& st) {
  VatRate r;
  r.id = text(st, 0, "id");
  r.rate = text(st, 1, "rate");
  r.label = text(st, 2, "label");
  r.active = flag(st, 3, "active");
  r.sort_order = int64(st, 4, "sort_order");
  r.created_at = int64(st, 5, "created_at");
  return r;
}

}  // namespace

std::vector<VatRate> list_vat_rates(Pool& pool, bool active_only) {
  auto conn = pool.acquire();
  auto st = conn->prepare(active_only ? kListActive : kDbVatRatesList);
  std::vector<VatRate> rates;
  while (st.step()) rates.push_back(read_rate(st));
  return rates;
}

VatRate fetch_vat_rate(Pool& pool, const std::string& id) {
  auto conn = pool.acquire();
  auto st = conn->prepare(kDbVatRatesSelectOne);
  st.bind(1, id);
  if (!st.step()) throw AppError::not_found();
  return read_rate(st);
}

std::string insert_vat_rate(Pool& pool, const NewVatRate& rate) {
  const std::string id = util::uuid_v7();
  const std::int64_t now = util::unix_seconds_now();
  auto conn = pool.acquire();
  conn->prepare(kDbVatRatesInsert)
      .bind(1, id)
      .bind(2, rate.rate)
      .bind(3, rate.label)
      .bind(4, rate.active)
      .bind(5, rate.sort_order)
      .bind(6, now)
      .exec();
  return id;
}

void update_vat_rate(Pool& pool, const VatRate& merged) {
  auto conn = pool.acquire();
  conn->prepare(kDbVatRatesUpdate)
      .bind(1, merged.id)
      .bind(2, merged.rate)
      .bind(3, merged.label)
      .bind(4, merged.active)
      .bind(5, merged.sort_order)
      .exec();
}

void set_vat_rate_active(Pool& pool, const std::string& id, bool active) {
  auto conn = pool.acquire();
  conn->prepare(kDbVatRatesSetActive).bind(1, id).bind(2, active).exec();
}

bool delete_vat_rate(Pool& pool, const std::string& id) {
  auto conn = pool.acquire();
  return conn->prepare(kDbVatRatesDelete).bind(1, id).exec() > 0;
}

}  // namespace tovanel::db
