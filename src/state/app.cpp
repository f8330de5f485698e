#include "state/app.hpp"

#include <mutex>

#include "db/pool/pool.hpp"
#include "db/stock/stock_transfer.hpp"

namespace tovanel {
namespace {

constexpr const char* kActiveCompanyIds =
    "SELECT id FROM companies WHERE is_active = 1 ORDER BY legal_name";

std::vector<std::string> active_company_ids(const AppState& state) {
  auto conn = state.pool().acquire();
  auto st = conn->prepare(kActiveCompanyIds);
  std::vector<std::string> ids;
  while (st.step()) ids.push_back(st.text(0));
  return ids;
}

std::mutex manage_mutex;

}  // namespace

SyncServices SyncServices::defaults() {
  SyncServices s;
  s.fetch_company_ids = active_company_ids;
  s.has_company_token = [](const AppState&, const std::string&) { return false; };
  s.poll_submitted_for_company = [](const AppState&, const std::string&) -> std::uint32_t {
    return 0;
  };
  s.sync_spv_for_company = [](const AppState&, const std::string&, bool) -> std::uint32_t {
    return 0;
  };
  return s;
}

StartupServices StartupServices::defaults() {
  StartupServices s;
  s.recover_incomplete_transfers = [](const AppState& state, const std::string& company) {
    return db::find_orphan_transfer_refs(state.pool(), company);
  };
  s.spawn_supervised = [](std::string_view, const std::shared_ptr<App>&) {};
  s.spawn_startup_recovery = [](const std::shared_ptr<App>&) {};
  return s;
}

App::App()
    : events_(std::make_shared<MemoryEventSink>()),
      autostart_(std::make_shared<MemoryAutostart>()),
      opener_(std::make_shared<RecordingOpener>()),
      notifier_(std::make_shared<RecordingOsNotifier>()),
      tray_(std::make_shared<NoTrayIcons>()),
      time_(std::make_shared<SystemTimekeeper>()),
      credentials_(std::make_shared<MemoryCredentialStore>()),
      sync_(SyncServices::defaults()),
      startup_(StartupServices::defaults()) {}

App::~App() = default;

bool App::manage(AppState state) {
  std::lock_guard lock(manage_mutex);
  if (state_.load() != nullptr) return false;
  owned_state_ = std::make_unique<AppState>(std::move(state));
  state_.store(owned_state_.get(), std::memory_order_release);
  return true;
}

}  // namespace tovanel
