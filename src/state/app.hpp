#pragma once
// The application handle: what a command body or a background task may reach besides its
// arguments. It holds the managed application state (absent when the database could not
// be set up), the shell's platform facilities, and the services that later subsystems
// plug into the synchronisation.
//
// Set-up order: the start-up code builds one App, installs the shell's facilities and the
// subsystems' services, calls manage() once the database is ready, and only then lets
// calls in. Replacing a facility while calls run is not supported.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/clock.hpp"
#include "core/platform.hpp"
#include "state/app_state.hpp"
#include "state/maintenance.hpp"

namespace tovanel {

// Per-company steps of the synchronisation (manual_sync, tray). The defaults list the
// active companies and find no stored tokens, so nothing is polled until the tax
// authority and background subsystems install theirs. Each may throw AppError.
class App;

struct SyncServices {
  // The active companies' ids in legal-name order.
  std::function<std::vector<std::string>(const AppState&)> fetch_company_ids;
  // Whether the company has stored authorisation tokens that can be read.
  std::function<bool(const AppState&, const std::string& company_id)> has_company_token;
  // Asks the state of the company's submitted uploads; answers how many were asked.
  std::function<std::uint32_t(const AppState&, const std::string& company_id)>
      poll_submitted_for_company;
  // Takes in the company's new received-invoice messages; answers how many were new.
  std::function<std::uint32_t(const AppState&, const std::string& company_id, bool test_env)>
      sync_spv_for_company;
  // Uploads a draft invoice to the tax authority; answers the upload id. Empty until the
  // tax authority client installs it: the recurring generation then leaves its drafts.
  std::function<std::string(App& app, const std::string& company_id, const std::string& invoice_id,
                            bool test_env)>
      submit_invoice;
  // The status poll of the background task: as poll_submitted_for_company, and each
  // verdict is also shown on the desktop and sent to the window. Empty: nothing is polled.
  std::function<std::uint32_t(App& app, const AppState&, const std::string& company_id)>
      poll_submitted_with_notices;
  // The daily renewal of the company's token when it is about to expire; reports its own
  // failures. Empty: nothing is renewed.
  std::function<void(App& app, const AppState&, const std::string& company_id,
                     const std::string& legal_name)>
      renew_company_token;
  // The reconciliation of ambiguous uploads run before each status pass. Empty: none.
  std::function<void(App& app)> recover_ambiguous_uploads;

  static SyncServices defaults();
};

// The start-up steps of later subsystems. The defaults repair nothing and start nothing.
struct StartupServices {
  // Repairs the company's half-done stock transfers; answers how many. May throw AppError.
  std::function<std::uint64_t(const AppState&, const std::string& company_id)>
      recover_incomplete_transfers;
  // Starts the named background task under supervision and returns at once.
  std::function<void(std::string_view task, const std::shared_ptr<App>& app)> spawn_supervised;
  // Starts the one-shot reconciliation of ambiguous uploads and returns at once.
  std::function<void(const std::shared_ptr<App>& app)> spawn_startup_recovery;

  static StartupServices defaults();
};

class App {
 public:
  // No state; in-memory platform doubles, no tray; the system clock; default sync services.
  App();
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // Registers the state once; a second registration is ignored (the first state stays)
  // and answers false.
  bool manage(AppState state);
  // The managed state, or nullptr when none was registered.
  const AppState* state() const { return state_.load(std::memory_order_acquire); }

  EventSink& events() const { return *events_; }
  Autostart& autostart() const { return *autostart_; }
  Opener& opener() const { return *opener_; }
  OsNotifier& notifier() const { return *notifier_; }
  // The window's tray; none unless the window installs its own.
  TrayIcons& tray() const { return *tray_; }
  // The clock of the background tasks and of the notification rule.
  Timekeeper& time() const { return *time_; }
  CredentialStore& credentials() const { return *credentials_; }
  const SyncServices& sync() const { return sync_; }
  // Held by the commands that need the database and by background passes; taken whole
  // by a restore or a wipe.
  MaintenanceLock& maintenance() const { return *maintenance_; }

  void set_events(std::shared_ptr<EventSink> sink) { events_ = std::move(sink); }
  void set_autostart(std::shared_ptr<Autostart> autostart) { autostart_ = std::move(autostart); }
  void set_opener(std::shared_ptr<Opener> opener) { opener_ = std::move(opener); }
  void set_notifier(std::shared_ptr<OsNotifier> notifier) { notifier_ = std::move(notifier); }
  void set_tray(std::shared_ptr<TrayIcons> tray) { tray_ = std::move(tray); }
  void set_time(std::shared_ptr<Timekeeper> time) { time_ = std::move(time); }
  void set_credentials(std::shared_ptr<CredentialStore> store) { credentials_ = std::move(store); }
  SyncServices& sync_services() { return sync_; }
  const StartupServices& startup() const { return startup_; }
  StartupServices& startup_services() { return startup_; }

 private:
  std::atomic<const AppState*> state_{nullptr};
  std::unique_ptr<AppState> owned_state_;
  std::shared_ptr<EventSink> events_;
  std::shared_ptr<Autostart> autostart_;
  std::shared_ptr<Opener> opener_;
  std::shared_ptr<OsNotifier> notifier_;
  std::shared_ptr<TrayIcons> tray_;
  std::shared_ptr<Timekeeper> time_;
  std::shared_ptr<CredentialStore> credentials_;
  SyncServices sync_;
  StartupServices startup_;
  std::unique_ptr<MaintenanceLock> maintenance_ = std::make_unique<MaintenanceLock>();
};

}  // namespace tovanel
