#include "commands/settings.hpp"

#include <map>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "db/pool/pool.hpp"
#include "db/settings.hpp"
#include "error/app_error.hpp"

namespace tovanel {
namespace {

constexpr std::string_view kAnafTokenPrefix = "anaf_token_";
constexpr std::string_view kSmartbillTokenPrefix = "smartbill_token_";
constexpr std::string_view kArchivePathOverride = "archive_path_override";

constexpr const char* kProtectedPrefix = "Cheile cu prefixul '{}' sunt protejate.";
constexpr const char* kDedicatedAction =
    "Cheia '{}' nu poate fi scrisă direct; folosiți acțiunea dedicată (validată).";

constexpr const char* kSelectAllSettings = "SELECT key, value FROM settings ORDER BY key";

struct GetSettingArgs {
  std::string key;
};
TOVANEL_JSON_RECORD(GetSettingArgs, key)

struct SetSettingArgs {
  std::string key;
  std::string value;
};
TOVANEL_JSON_RECORD(SetSettingArgs, key, value)

std::optional<std::string> get_setting(const AppState& state, const GetSettingArgs& args) {
  if (is_hidden_setting_key(args.key)) return std::nullopt;
  return db::get_setting_value(state.pool(), args.key);
}

util::Json get_all_settings(const AppState& state) {
  // Keys come sorted from the statement; their order carries no meaning for callers.
  util::Json out = util::Json::object();
  auto conn = state.pool().acquire();
  auto st = conn->prepare(kSelectAllSettings);
  while (st.step()) {
    std::string key = st.text(0);
    if (is_hidden_setting_key(key)) continue;
    out[key] = st.text(1);
  }
  return out;
}

void set_setting(const AppState& state, const SetSettingArgs& args) {
  if (args.key.starts_with(kAnafTokenPrefix)) {
    throw AppError::validation(fmt::format(kProtectedPrefix, kAnafTokenPrefix));
  }
  if (args.key.starts_with(kSmartbillTokenPrefix)) {
    throw AppError::validation(fmt::format(kProtectedPrefix, kSmartbillTokenPrefix));
  }
  if (args.key == kArchivePathOverride) {
    throw AppError::validation(fmt::format(kDedicatedAction, args.key));
  }
  db::upsert_setting(state.pool(), args.key, args.value);
}

}  // namespace

bool is_hidden_setting_key(std::string_view key) {
  return key.starts_with(kAnafTokenPrefix) || key.starts_with(kSmartbillTokenPrefix);
}

void register_settings_commands(CommandRegistry& registry) {
  registry.add("get_setting", get_setting);
  registry.add("get_all_settings", get_all_settings);
  registry.add("set_setting", set_setting);
}

}  // namespace tovanel
