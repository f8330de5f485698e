#include "commands/system.hpp"

#include <chrono>
#include <filesystem>
#include <string_view>

#include <fmt/format.h>

#include "core/paths.hpp"
#include "db/pool/migrate.hpp"
#include "db/pool/pool.hpp"
#include "db/settings.hpp"
#include "error/app_error.hpp"
#include "state/archive_dir.hpp"
#include "util/csv.hpp"
#include "util/text.hpp"

namespace tovanel {

TOVANEL_JSON_RECORD(SyncFailure, company_id, step, message)
TOVANEL_JSON_RECORD(SyncSummary, status_polls, new_received, updated_at, failures)

namespace {

constexpr std::string_view kAppName = "Tovanel";
constexpr std::string_view kSystemAppVersion = "0.9.0";

constexpr const char* kUpsertAutostart =
    "INSERT INTO settings(key, value) VALUES('autostart', ?) "
    "ON CONFLICT(key) DO UPDATE SET value = excluded.value";
constexpr const char* kUpsertLastSyncAt =
    "INSERT INTO settings(key, value) VALUES('last_sync_at', ?1) "
    "ON CONFLICT(key) DO UPDATE SET value = excluded.value";

constexpr const char* kActivityCondition =
    "action IN ( 'background_task_run', 'invoice_created', 'invoice_updated', "
    "'invoice_deleted', 'invoice_stornoed', 'invoice_duplicated', 'invoice_submitted_anaf', "
    "'company_created', 'company_updated', 'recurring_updated' ) "
    "AND (company_id = ?1 OR action = 'background_task_run')";
constexpr const char* kSelectActivity =
    "SELECT id, entity_id, metadata, created_at FROM audit_log WHERE {} "
    "ORDER BY created_at DESC LIMIT {}";
constexpr int kActivityLogLimit = 50;
constexpr int kActivityExportLimit = 500;

constexpr std::string_view kCsvHeader = "\xEF\xBB\xBFID,Task,Rezultat,Timp\r\n";

constexpr std::string_view kStepStatusPoll = "statusPoll";
constexpr std::string_view kStepReceived = "received";

struct AppInfo {
  std::string name;
  std::string version;
  std::string db_path;
  std::string app_data_dir;
};
TOVANEL_JSON_RECORD(AppInfo, name, version, db_path, app_data_dir)

struct SetAutostartArgs {
  bool enabled = false;
};
TOVANEL_JSON_RECORD(SetAutostartArgs, enabled)

struct SystemCompanyArgs {
  std::string company_id;
};
TOVANEL_JSON_RECORD(SystemCompanyArgs, company_id)

struct ActivityLogEntry {
  std::string id;
  std::string entity_id;
  std::string metadata;
  std::int64_t created_at = 0;
};
TOVANEL_JSON_RECORD(ActivityLogEntry, id, entity_id, metadata, created_at)

// The platform's display conversion: bytes that are not UTF-8 become U+FFFD.
std::string display_path(const std::filesystem::path& path) {
  return util::lossy_utf8(path.native());
}

// A platform failure that is not already an AppError keeps its own text as an Other error.
template <class Fn>
decltype(auto) platform_call(Fn&& fn) {
  try {
    return fn();
  } catch (const AppError&) {
    throw;
  } catch (const std::exception& e) {
    throw AppError::other(e.what());
  }
}

AppInfo get_app_info() {
  auto db_path = db::database_path();
  auto data_dir = app_data_dir();
  return {std::string(kAppName), std::string(kSystemAppVersion), display_path(db_path),
          display_path(data_dir)};
}

std::string get_db_path() { return display_path(db::database_path()); }

bool get_autostart(App& app) {
  return platform_call([&] { return app.autostart().is_enabled(); });
}

void set_autostart(const AppState& state, App& app, const SetAutostartArgs& args) {
  platform_call([&] { app.autostart().set_enabled(args.enabled); });
  auto conn = state.pool().acquire();
  conn->prepare(kUpsertAutostart).bind(1, args.enabled ? "1" : "0").exec();
}

void open_archive_folder(const AppState& state, App& app) {
  const std::filesystem::path folder = resolve_archive_dir(state);
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    throw AppError::io(fmt::format("{}: {}", display_path(folder), ec.message()), ec.value());
  }
  platform_call([&] { app.opener().open_path(folder); });
}

template <class Row>
void select_activity(const AppState& state, const std::string& company_id, int limit, Row&& row) {
  auto conn = state.pool().acquire();
  auto st = conn->prepare(fmt::format(kSelectActivity, kActivityCondition, limit));
  st.bind(1, company_id);
  while (st.step()) {
    ActivityLogEntry e;
    e.id = st.text(0);
    e.entity_id = st.text(1);
    e.metadata = st.text(2);
    e.created_at = st.optional_int64(3).value_or(0);
    row(std::move(e));
  }
}

std::vector<ActivityLogEntry> get_activity_log(const AppState& state,
                                               const SystemCompanyArgs& args) {
  std::vector<ActivityLogEntry> entries;
  select_activity(state, args.company_id, kActivityLogLimit,
                  [&](ActivityLogEntry e) { entries.push_back(std::move(e)); });
  return entries;
}

// "%Y-%m-%d %H:%M:%S" in UTC; outside the calendar's years the plain number of seconds.
std::string utc_time_text(std::int64_t secs) {
  using namespace std::chrono;
  constexpr std::int64_t kDay = 86400;
  std::int64_t days = secs / kDay;
  std::int64_t rest = secs % kDay;
  if (rest < 0) {
    rest += kDay;
    --days;
  }
  constexpr std::int64_t kMinDays = -12687428;  // -32767-01-01
  constexpr std::int64_t kMaxDays = 11248737;   // 32767-12-31
  if (days < kMinDays || days > kMaxDays) return std::to_string(secs);
  year_month_day ymd{sys_days{std::chrono::days{days}}};
  return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", static_cast<int>(ymd.year()),
                     static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                     rest / 3600, rest % 3600 / 60, rest % 60);
}

std::string doubled_quotes(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  for (char c : text) {
    out.push_back(c);
    if (c == '"') out.push_back('"');
  }
  return out;
}

std::string export_activity_log_csv(const AppState& state, const SystemCompanyArgs& args) {
  std::string csv(kCsvHeader);
  select_activity(state, args.company_id, kActivityExportLimit, [&](ActivityLogEntry e) {
    csv += e.id;
    csv += ',';
    csv += util::sanitize_csv_cell(e.entity_id);
    csv += ",\"";
    csv += doubled_quotes(util::sanitize_csv_cell(e.metadata));
    csv += "\",";
    csv += utc_time_text(e.created_at);
    csv += "\r\n";
  });
  return csv;
}

std::string user_message(const std::exception& e) {
  if (auto* app_error = dynamic_cast<const AppError*>(&e)) return client_error_message(*app_error);
  return client_error_message(AppError::shell(e.what()));
}

// The per-company steps shared by the command and the tray. Answers whether the company
// got through at least one step; `failures` (may be null) collects the failed steps.
bool sync_company(const App& app, const AppState& state, const std::string& company_id,
                  SyncSummary* summary) {
  const SyncServices& services = app.sync();
  bool authorised = false;
  try {
    authorised = services.has_company_token(state, company_id);
  } catch (const std::exception&) {
    authorised = false;  // unreadable tokens: the company is skipped
  }
  if (!authorised) return false;

  bool any_ok = false;
  auto fail = [&](std::string_view step, const std::exception& e) {
    if (summary) summary->failures.push_back({company_id, std::string(step), user_message(e)});
  };
  try {
    std::uint32_t polls = services.poll_submitted_for_company(state, company_id);
    if (summary) summary->status_polls += polls;
    any_ok = true;
  } catch (const std::exception& e) {
    fail(kStepStatusPoll, e);
  }
  bool test_env = false;
  try {
    test_env = db::get_setting_bool(state.pool(), "use_anaf_test_env", false);
  } catch (const std::exception&) {
    test_env = false;
  }
  try {
    std::uint32_t received = services.sync_spv_for_company(state, company_id, test_env);
    if (summary) summary->new_received += received;
    any_ok = true;
  } catch (const std::exception& e) {
    fail(kStepReceived, e);
  }
  return any_ok;
}

SyncSummary manual_sync(const AppState& state, App& app) { return run_manual_sync(app, state); }

}  // namespace

SyncSummary run_manual_sync(const App& app, const AppState& state) {
  const std::vector<std::string> companies = app.sync().fetch_company_ids(state);
  SyncSummary summary;
  std::size_t attempted = 0;
  std::size_t synced = 0;
  for (const auto& company_id : companies) {
    const std::size_t failures_before = summary.failures.size();
    bool ok = sync_company(app, state, company_id, &summary);
    if (ok) ++synced;
    if (ok || summary.failures.size() > failures_before) ++attempted;
  }
  const std::int64_t now = unix_seconds_now();
  if (attempted > 0 && synced == 0) {
    // Every company that was tried failed: the last synchronisation time stays.
    std::optional<std::string> previous;
    try {
      previous = db::get_setting_value(state.pool(), "last_sync_at");
    } catch (const AppError&) {
    }
    std::int64_t kept = 0;
    if (previous) {
      try {
        kept = std::stoll(*previous);
      } catch (const std::exception&) {
        kept = 0;
      }
    }
    summary.updated_at = kept;
  } else {
    summary.updated_at = now;
    try {
      auto conn = state.pool().acquire();
      conn->prepare(kUpsertLastSyncAt).bind(1, std::to_string(now)).exec();
    } catch (const std::exception&) {
      // The stored time is a convenience for the screens; the answer still holds.
    }
  }
  try {
    app.events().emit("sync_completed", util::encode_json(summary).dump());
  } catch (const std::exception&) {
  }
  return summary;
}

void run_tray_sync(const App& app) {
  const AppState* state = app.state();
  if (state == nullptr) return;
  // Like the background passes, it waits for a restore or a wipe to end.
  auto hold = app.maintenance().hold();
  std::vector<std::string> companies;
  try {
    companies = app.sync().fetch_company_ids(*state);
  } catch (const std::exception&) {
    companies.clear();
  }
  for (const auto& company_id : companies) sync_company(app, *state, company_id, nullptr);
  try {
    app.events().emit("sync_completed", R"({"source":"tray"})");
  } catch (const std::exception&) {
  }
}

void register_system_commands(CommandRegistry& registry) {
  registry.add("get_app_info", get_app_info);
  registry.add("get_db_path", get_db_path);
  registry.add("get_autostart", get_autostart);
  registry.add("set_autostart", set_autostart);
  registry.add("open_archive_folder", open_archive_folder);
  registry.add("get_activity_log", get_activity_log);
  registry.add("export_activity_log_csv", export_activity_log_csv);
  registry.add("manual_sync", manual_sync);
}

}  // namespace tovanel
