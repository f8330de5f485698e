#include "background/spv_sync.hpp"

#include <charconv>
#include <chrono>

#include <fmt/format.h>

#include "core/log.hpp"
#include "db/notifications/notifications.hpp"
#include "db/pool/pool.hpp"
#include "db/settings.hpp"
#include "error/app_error.hpp"
#include "state/notify.hpp"
#include "util/text.hpp"
#include "util/uuid.hpp"

namespace tovanel::background {
namespace {

constexpr std::string_view kSpvSyncTarget = "zelvoran_desktop_lib::background::spv";

constexpr const char* kSelectLastSync = "SELECT value FROM settings WHERE key = 'last_sync_at'";
constexpr const char* kCountUnreadStale =
    "SELECT COUNT(*) FROM notifications WHERE notification_type = 'spv_sync_stale' AND "
    "is_read = 0";
constexpr const char* kInsertAudit =
    "INSERT INTO audit_log (id, action, entity_type, entity_id, metadata, created_at) VALUES "
    "(?1, ?2, ?3, ?4, ?5, unixepoch())";
constexpr const char* kCountSubmitted = "SELECT COUNT(*) FROM invoices WHERE status = 'SUBMITTED'";
constexpr const char* kUpsertLastSync =
    "INSERT INTO settings(key,value) VALUES('last_sync_at',?1) ON CONFLICT(key) DO UPDATE SET "
    "value=excluded.value";

// A plain decimal integer: an optional sign, then digits only, within 64 bits.
std::optional<std::int64_t> plain_integer(const std::string& text) {
  std::string_view digits = text;
  bool negative = false;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  if (digits.empty() || digits.front() < '0' || digits.front() > '9') return std::nullopt;
  const std::string signed_digits = (negative ? "-" : "") + std::string(digits);
  std::int64_t value = 0;
  const char* last = signed_digits.data() + signed_digits.size();
  const auto [end, ec] = std::from_chars(signed_digits.data(), last, value);
  if (ec != std::errc() || end != last) return std::nullopt;
  return value;
}

// The tray tells how many uploads, of every company, still wait for the authority's verdict.
void refresh_tray_pending(App& app, db::Pool& pool) {
  if (!app.tray().has("main")) return;
  std::int64_t pending = 0;
  try {
    auto conn = pool.acquire();
    auto st = conn->prepare(kCountSubmitted);
    if (st.step()) pending = st.int64(0);
  } catch (const AppError&) {
    pending = 0;
  }
  try {
    app.tray().set_tooltip("main", fmt::format("Tovanel — {} în așteptare", pending));
  } catch (const std::exception&) {
  }
}

std::int64_t spv_sync_unix_now(App& app) {
  return std::chrono::duration_cast<std::chrono::seconds>(app.time().now().time_since_epoch())
      .count();
}

}  // namespace

void check_spv_staleness(db::Pool& pool, std::int64_t now) {
  std::optional<std::int64_t> last;
  try {
    auto conn = pool.acquire();
    auto st = conn->prepare(kSelectLastSync);
    if (st.step()) last = plain_integer(st.text(0));
  } catch (const AppError&) {
    return;
  }
  if (!last) return;
  const std::int64_t elapsed = now - *last;
  if (elapsed < kSpvStaleSeconds) return;
  std::int64_t unread = 0;
  try {
    auto conn = pool.acquire();
    auto st = conn->prepare(kCountUnreadStale);
    if (st.step()) unread = st.int64(0);
  } catch (const AppError&) {
    unread = 0;
  }
  if (unread > 0) return;
  try {
    db::insert_notification(
        pool, "spv_sync_stale", "SPV nesincronizat de peste 45 de zile",
        fmt::format("Ultima sincronizare SPV reușită a fost acum {} zile. ANAF păstrează "
                    "facturile primite DOAR 60 de zile — reconectați-vă și sincronizați înainte "
                    "ca mesajele să fie șterse definitiv.",
                    elapsed / 86'400),
        std::nullopt, now);
  } catch (const AppError&) {
  }
}

void run_spv_sync(App& app) {
  const AppState* state = app.state();
  if (state == nullptr) {
    log::warn(kSpvSyncTarget, "SPV sync error: AppState not available");
    return;
  }
  db::Pool& pool = state->pool();
  bool test_env = false;
  try {
    test_env = db::get_setting_bool(pool, "use_anaf_test_env", false);
  } catch (const std::exception&) {
    test_env = false;
  }

  std::optional<std::string> pass_error;
  std::size_t synchronised = 0;
  try {
    const std::vector<std::string> companies = app.sync().fetch_company_ids(*state);
    for (const auto& company_id : companies) {
      bool authorised = false;
      try {
        authorised = app.sync().has_company_token(*state, company_id);
      } catch (const std::exception&) {
        authorised = false;
      }
      if (!authorised) continue;
      std::uint32_t count = 0;
      try {
        count = app.sync().sync_spv_for_company(*state, company_id, test_env);
      } catch (const AppError& e) {
        log::warn(kSpvSyncTarget,
                  fmt::format("SPV sync failed for company {}: {}", company_id, e.display_text()));
        continue;
      } catch (const std::exception& e) {
        log::warn(kSpvSyncTarget,
                  fmt::format("SPV sync failed for company {}: {}", company_id, e.what()));
        continue;
      }
      ++synchronised;
      if (count == 0) continue;
      try {
        app.events().emit("spv://new-messages", std::to_string(count));
      } catch (const std::exception& e) {
        log::warn(kSpvSyncTarget, fmt::format("Failed to emit spv://new-messages: {}", e.what()));
      }
      show_os_notification(
          app, "received", "📥 Facturi noi primite",
          util::ro_count(count, "factură nouă descărcată", "facturi noi descărcate") + " din SPV.");
    }
    if (synchronised == 0) pass_error = "no company was synchronised";
  } catch (const AppError& e) {
    pass_error = e.display_text();
  }

  // Judged on the previous successful run, before this one is recorded.
  check_spv_staleness(pool, spv_sync_unix_now(app));

  if (pass_error) {
    log::warn(kSpvSyncTarget, fmt::format("SPV sync error: {}", *pass_error));
    return;
  }
  try {
    auto conn = pool.acquire();
    conn->prepare(kInsertAudit)
        .bind(1, util::uuid_v7())
        .bind(2, "background_task_run")
        .bind(3, "background")
        .bind(4, "sync_spv_messages")
        .bind(5, R"({"result":"ok"})")
        .exec();
  } catch (const AppError& e) {
    log::debug(kSpvSyncTarget, "Failed to write audit_log entry (non-fatal)",
               {{"error", e.text()}});
  }
  try {
    auto conn = pool.acquire();
    conn->prepare(kUpsertLastSync).bind(1, std::to_string(spv_sync_unix_now(app))).exec();
  } catch (const AppError&) {
  }
  refresh_tray_pending(app, pool);
}

}  // namespace tovanel::background
