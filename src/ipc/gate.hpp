#pragma once
// The invoke gate: judges every call of the window by its command name before the
// dispatcher sees it. In order: exempt commands pass untouched; without application state
// the call is refused; a logged-in session idle for too long expires; nobody logged in is
// refused; the role must admit the command.
//
// Refusals are plain JSON strings ("SERVICE_UNAVAILABLE", "UNAUTHORIZED", "FORBIDDEN");
// the idle expiry is the JSON text of a SessionExpired error reply sent as a string.
//
// Thread safety: any thread; no locks, no I/O besides the clock and the environment.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

#include "ipc/dispatcher.hpp"
#include "state/app.hpp"

namespace tovanel {

// How the caller marks a call.
struct CallFlags {
  // A background poll of the page (notification count, activity-log refresh, form-version
  // check): judged like any call, but it does not renew the idle timer, so an open window
  // alone never keeps a session alive.
  bool background_poll = false;
};

// Whole Unix seconds; 0 before 1970.
using Clock = std::function<std::int64_t()>;

inline constexpr std::int64_t kDefaultIdleTimeoutSecs = 900;
inline constexpr const char* kIdleTimeoutEnvVar = "TOVANEL_IDLE_TIMEOUT_SECS";

// The idle limit from a variable's text: an optional sign and decimal digits only, in the
// signed 64-bit range and above zero; anything else (or none) gives 900.
std::int64_t parse_idle_limit(std::optional<std::string_view> text);
// Reads TOVANEL_IDLE_TIMEOUT_SECS afresh.
std::int64_t idle_limit_from_env();

// Nothing when the call may go on to the dispatcher; otherwise the refusal to answer.
// A null clock means the system clock.
std::optional<Answer> gate_check(const App& app, std::string_view command, CallFlags flags = {},
                                 const Clock& clock = {});

// Whether a logged-in role code may run the command (codes outside 0..2 judge as viewer).
bool role_allows(std::uint8_t role_code, std::string_view command);

// The fixed tables, for the tests that check them against the manifest.
struct GateTables {
  std::span<const std::string_view> exempt;
  std::span<const std::string_view> admin_only;
  std::span<const std::string_view> operator_denied;
  std::span<const std::string_view> read_only_prefixes;
  std::span<const std::string_view> read_only_commands;
};
GateTables gate_tables();

}  // namespace tovanel
