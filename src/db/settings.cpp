#include "db/settings.hpp"

#include "util/dates.hpp"

namespace tovanel::db {
namespace {

constexpr const char* kSelect = "SELECT value FROM settings WHERE key = ?1";
constexpr const char* kDbSettingsUpsert =
    "INSERT INTO settings (key, value, updated_at) VALUES (?1, ?2, ?3) "
    "ON CONFLICT(key) DO UPDATE SET value = excluded.value, updated_at = excluded.updated_at";

}  // namespace

std::optional<std::string> get_setting_value(Pool& pool, std::string_view key) {
  auto conn = pool.acquire();
  auto st = conn->prepare(kSelect);
  st.bind(1, key);
  if (!st.step()) return std::nullopt;
  return st.text(0);
}

bool setting_is_true(const std::optional<std::string>& value, bool fallback) {
  if (!value) return fallback;
  return *value == "1" || *value == "true";
}

bool get_setting_bool(Pool& pool, std::string_view key, bool fallback) {
  return setting_is_true(get_setting_value(pool, key), fallback);
}

void upsert_setting(Pool& pool, std::string_view key, std::string_view value) {
  auto now = util::unix_seconds_now();
  auto conn = pool.acquire();
  conn->prepare(kDbSettingsUpsert)
      .bind(1, key)
      .bind(2, value)
      .bind(3, static_cast<std::int64_t>(now))
      .exec();
}

}  // namespace tovanel::db
