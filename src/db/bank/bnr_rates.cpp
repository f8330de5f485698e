#include "db/bank/bnr_rates.hpp"

#include <chrono>

#include <fmt/format.h>

#include "util/dates.hpp"
#include "util/text.hpp"

namespace tovanel::db {
namespace {

constexpr const char* kStoredBnrRate =
    "SELECT rate FROM bnr_rates WHERE currency = ?1 AND rate_date <= ?2 AND rate_date >= ?3 "
    "ORDER BY rate_date DESC LIMIT 1";
constexpr const char* kStoreRate =
    "INSERT INTO bnr_rates (currency, rate_date, rate, typed) VALUES (?1, ?2, ?3, 0) ON CONFLICT "
    "(currency, rate_date) DO UPDATE SET rate = excluded.rate, stored_at = unixepoch(), typed = 0";
constexpr const char* kStoreTypedRate =
    "INSERT INTO bnr_rates (currency, rate_date, rate, typed) VALUES (?1, ?2, ?3, 1) ON CONFLICT "
    "(currency, rate_date) DO UPDATE SET rate = excluded.rate, stored_at = unixepoch() "
    "WHERE bnr_rates.typed = 1";

std::string ten_days_before(const std::chrono::year_month_day& day) {
  const std::chrono::year_month_day earlier{std::chrono::sys_days(day) - std::chrono::days(10)};
  return fmt::format("{:04}-{:02}-{:02}", static_cast<int>(earlier.year()),
                     static_cast<unsigned>(earlier.month()), static_cast<unsigned>(earlier.day()));
}

}  // namespace

std::optional<util::Decimal> stored_bnr_rate(Pool& pool, std::string_view currency,
                                             std::string_view date) {
  const std::string code = util::ascii_upper(util::trim(currency));
  if (code == "RON") return util::Decimal(1);
  const auto day = util::parse_iso_date(util::trim(date));
  if (!day) return std::nullopt;
  auto conn = pool.acquire();
  auto st = conn->prepare(kStoredBnrRate);
  st.bind(1, code).bind(2, util::trim(date)).bind(3, ten_days_before(*day));
  if (!st.step()) return std::nullopt;
  const auto rate = util::Decimal::parse(st.text(0));
  if (!rate || !(*rate > 0)) return std::nullopt;
  return rate;
}

namespace {

void store_rate(Pool& pool, const char* sql, std::string_view currency, std::string_view date,
                const util::Decimal& rate) {
  if (!(rate > 0) || !util::parse_iso_date(util::trim(date))) return;
  auto conn = pool.acquire();
  conn->prepare(sql)
      .bind(1, util::ascii_upper(util::trim(currency)))
      .bind(2, util::trim(date))
      .bind(3, rate.to_string())
      .exec();
}

}  // namespace

void store_bnr_rate(Pool& pool, std::string_view currency, std::string_view date,
                    const util::Decimal& rate) {
  store_rate(pool, kStoreRate, currency, date, rate);
}

void store_typed_bnr_rate(Pool& pool, std::string_view currency, std::string_view date,
                          const util::Decimal& rate) {
  store_rate(pool, kStoreTypedRate, currency, date, rate);
}

}  // namespace tovanel::db
