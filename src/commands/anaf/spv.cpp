#include "commands/anaf/spv.hpp"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <set>

#include <fmt/format.h>

#include "anaf/client.hpp"
#include "anaf/download.hpp"
#include "anaf/messages.hpp"
#include "anaf/token_guard.hpp"
#include "anaf/token_store.hpp"
#include "commands/bank/bnr.hpp"
#include "commands/payments/received_import.hpp"
#include "core/log.hpp"
#include "core/paths.hpp"
#include "db/companies/companies.hpp"
#include "db/notifications/notifications.hpp"
#include "db/settings.hpp"
#include "error/app_error.hpp"
#include "state/archive_dir.hpp"
#include "util/json_record.hpp"
#include "util/uuid.hpp"

namespace tovanel {

struct SpvInboxArgs {
  std::string company_id;
  std::uint32_t days = 0;
  bool test_mode = false;
};
TOVANEL_JSON_RECORD(SpvInboxArgs, company_id, days, test_mode)

struct SpvSyncArgs {
  std::string company_id;
  bool test_mode = false;
};
TOVANEL_JSON_RECORD(SpvSyncArgs, company_id, test_mode)

struct SpvInboxItem {
  std::string id;
  std::string tip;
  std::string data_creare;
  std::string cif;
  std::optional<std::string> id_solicitare;
  std::optional<std::string> detalii;
  std::string category;
};
TOVANEL_JSON_RECORD(SpvInboxItem, id, tip, data_creare, cif, id_solicitare, detalii, category)

namespace {

constexpr std::string_view kSpvTarget = "zelvoran_desktop_lib::background::spv";
constexpr std::uint32_t kSyncDays = 60;
// The listing's filter for invoices that suppliers addressed to the company.
constexpr std::string_view kReceivedType = "P";

// The national bank's rate of the issue date; a failed download leaves the invoice
// without a rate rather than failing the synchronisation.
std::optional<double> bnr_rate_of(const std::string& currency, const std::string& date) {
  try {
    return fetch_bnr_rate({currency, date});
  } catch (const AppError& e) {
    log::warn(kSpvTarget, "Cursul BNR al facturii primite nu a putut fi luat",
              {{"currency", currency}, {"date", date}, {"error", e.text()}});
    return std::nullopt;
  }
}

constexpr const char* kInsertNotification =
    "INSERT OR IGNORE INTO notifications (id, notification_type, title, body, data, created_at) "
    "VALUES (?1, 'SPV_MESSAGE', ?2, ?3, ?4, ?5)";
constexpr const char* kUpdateNotificationText =
    "UPDATE notifications SET title = ?1, body = ?2 WHERE data = ?3";
constexpr const char* kMessageStored =
    "SELECT COUNT(*) FROM received_invoices WHERE anaf_download_id = ?1";
constexpr const char* kCountFailure =
    "INSERT INTO spv_import_failures (message_id, company_id, failures, last_error, "
    "last_failed_at) VALUES (?1, ?2, 1, ?3, ?4) ON CONFLICT(message_id) DO UPDATE SET "
    "failures = failures + 1, last_error = excluded.last_error, "
    "last_failed_at = excluded.last_failed_at RETURNING failures";
constexpr const char* kClearFailure = "DELETE FROM spv_import_failures WHERE message_id = ?1";

// Messages being imported by a run of this process; another run skips them.
std::mutex g_in_flight_mutex;
std::set<std::string> g_in_flight;

class InFlight {
 public:
  explicit InFlight(const std::string& id) : id_(id) {
    std::lock_guard lock(g_in_flight_mutex);
    taken_ = g_in_flight.insert(id).second;
  }
  ~InFlight() {
    if (!taken_) return;
    std::lock_guard lock(g_in_flight_mutex);
    g_in_flight.erase(id_);
  }
  InFlight(const InFlight&) = delete;
  InFlight& operator=(const InFlight&) = delete;
  bool taken() const { return taken_; }

 private:
  std::string id_;
  bool taken_ = false;
};

void spv_emit_quietly(App& app, std::string_view event, std::string_view payload) {
  try {
    app.events().emit(event, payload);
  } catch (const std::exception&) {
  }
}

bool message_stored(db::Pool& pool, const std::string& id) {
  auto conn = pool.acquire();
  auto st = conn->prepare(kMessageStored);
  st.bind(1, id);
  return st.step() && st.int64(0) > 0;
}

// The message's notification with the invoice's texts. A notice claimed for the message
// by an earlier version of the program (first texts, invoice never stored) is rewritten.
void notify_imported(App& app, db::Pool& pool, const std::string& company_id,
                     const anaf::SpvMessageRaw& m, const ubl::ParsedReceivedInvoice& parsed) {
  const std::string key = "spv_msg_" + m.id;
  const std::string title = fmt::format("Factură primită de la {}", parsed.issuer_name);
  const std::string body =
      fmt::format("Sumă: {} {} — {}", parsed.total_amount, parsed.currency, parsed.issue_date);
  try {
    auto conn = pool.acquire();
    const auto inserted = conn->prepare(kInsertNotification)
                              .bind(1, util::uuid_v4())
                              .bind(2, title)
                              .bind(3, body)
                              .bind(4, key)
                              .bind(5, anaf::anaf_clock()->now_unix())
                              .exec();
    if (inserted == 0)
      conn->prepare(kUpdateNotificationText).bind(1, title).bind(2, body).bind(3, key).exec();
  } catch (const AppError& e) {
    log::warn(kSpvTarget, "Failed to update SPV notification text (continuing)",
              {{"company_id", company_id}, {"message_id", m.id}, {"error", e.text()}});
  }
  spv_emit_quietly(app, "new_notification", "{}");
}

// Counts one more failure of the message; the user hears of it once it repeats.
void record_failure(App& app, db::Pool& pool, const std::string& company_id,
                    const anaf::SpvMessageRaw& m, const std::string& error) {
  const std::int64_t now = anaf::anaf_clock()->now_unix();
  std::int64_t failures = 0;
  try {
    auto conn = pool.acquire();
    auto st = conn->prepare(kCountFailure);
    st.bind(1, m.id).bind(2, company_id).bind(3, error).bind(4, now);
    if (st.step()) failures = st.int64(0);
  } catch (const AppError& e) {
    log::warn(kSpvTarget, "Failed to count the SPV import failure",
              {{"msg_id", m.id}, {"error", e.text()}});
    return;
  }
  if (failures != kSpvFailureNotice) return;
  try {
    db::insert_notification(
        pool, "spv_import_failed", "Factură primită neimportată",
        fmt::format("Mesajul SPV {} ({}) nu a putut fi importat după {} încercări: {}. "
                    "Sincronizarea îl va reîncerca; dacă eroarea persistă, descărcați factura "
                    "din SPV.",
                    m.id, m.data_creare, failures, error),
        "spv_import_failed_" + m.id, now);
    spv_emit_quietly(app, "new_notification", "{}");
  } catch (const AppError&) {
    // A notice for this message exists already.
  }
}

void clear_failure(db::Pool& pool, const std::string& id) {
  try {
    auto conn = pool.acquire();
    conn->prepare(kClearFailure).bind(1, id).exec();
  } catch (const AppError&) {
  }
}

// The stored token, refreshed when it expires within 60 s; without one the user is asked
// to authorise the company first.
std::string sync_token(App& app, const AppState& state, const std::string& company_id) {
  auto token = anaf::require_anaf_token(state.pool(), state.token_refresh_lock(), app.credentials(),
                                        company_id);
  if (!token) throw AppError::other(token.error());
  return *token;
}

}  // namespace

SpvSyncResult sync_spv_for_company(App& app, const AppState& state, const std::string& company_id,
                                   bool test_mode) {
  db::Pool& pool = state.pool();
  std::string token = sync_token(app, state, company_id);
  const db::Company company = db::fetch_company(pool, company_id);
  const anaf::AnafClient client = anaf::anaf_base_url(test_mode);

  auto renew = [&](const std::string& refused) -> bool {
    auto fresh = anaf::ensure_company_token(pool, state.token_refresh_lock(), app.credentials(),
                                            company_id, refused);
    if (!fresh) return false;
    token = *fresh;
    return true;
  };

  auto listed = anaf::list_messages_typed(client, token, company.cui, kReceivedType, kSyncDays);
  if (!listed && listed.error() == anaf::kUnauthorized) {
    log::info(kSpvTarget, "ANAF 401 on list_messages — reîmprospătăm token",
              {{"company_id", company_id}});
    if (!renew(token)) throw AppError::other(std::string(anaf::kUnauthorized));
    listed = anaf::list_messages_typed(client, token, company.cui, kReceivedType, kSyncDays);
  }
  if (!listed) throw AppError::other(listed.error());
  const std::filesystem::path root = resolve_archive_dir(state);

  SpvSyncResult result;
  for (const auto& m : *listed) {
    InFlight claim(m.id);
    if (!claim.taken()) continue;  // another run of this process is on it
    try {
      if (message_stored(pool, m.id)) {
        clear_failure(pool, m.id);
        continue;
      }
    } catch (const AppError& e) {
      log::warn(kSpvTarget, "Failed to claim SPV notification slot — skipping",
                {{"msg_id", m.id}, {"error", e.text()}});
      continue;
    }

    auto zip = anaf::download_message(client, token, m.id);
    if (!zip && zip.error() == anaf::kUnauthorized) {
      log::info(kSpvTarget, "ANAF 401 on download — reîmprospătăm token", {{"msg_id", m.id}});
      if (renew(token)) zip = anaf::download_message(client, token, m.id);
    }
    if (!zip) {
      log::warn(kSpvTarget,
                fmt::format("download_message {} failed: {}", log::printable(m.id), zip.error()));
      record_failure(app, pool, company_id, m, zip.error());
      ++result.failed;
      continue;
    }

    const ReceivedMessage message{m.id, m.id_solicitare, m.data_creare};
    const auto imported =
        import_received_archive(pool, root, company_id, company.cui, message, *zip, bnr_rate_of);
    switch (imported.outcome) {
      case ReceivedImportOutcome::Imported:
        clear_failure(pool, m.id);
        notify_imported(app, pool, company_id, m, *imported.parsed);
        ++result.imported;
        break;
      case ReceivedImportOutcome::Duplicate:
        clear_failure(pool, m.id);
        break;
      case ReceivedImportOutcome::NoXml:
        record_failure(app, pool, company_id, m, "arhiva nu conține factura XML");
        ++result.failed;
        break;
      case ReceivedImportOutcome::PathRefused:
        record_failure(app, pool, company_id, m,
                       "identificatorul mesajului nu poate numi un dosar");
        ++result.failed;
        break;
      case ReceivedImportOutcome::Unreadable:
      case ReceivedImportOutcome::OtherCompany:
      case ReceivedImportOutcome::Failed:
        record_failure(app, pool, company_id, m, imported.error);
        ++result.failed;
        break;
    }
  }
  return result;
}

void install_spv_services(App& app) {
  SyncServices& services = app.sync_services();
  services.sync_spv_for_company = [&app](const AppState& state, const std::string& company_id,
                                         bool test_env) {
    return sync_spv_for_company(app, state, company_id, test_env).imported;
  };
  services.has_company_token = [&app](const AppState&, const std::string& company_id) {
    return anaf::load_company_token(app.credentials(), company_id).has_value();
  };
}

namespace {

std::vector<SpvInboxItem> anaf_list_spv_inbox(const AppState& state, App& app,
                                              const SpvInboxArgs& args) {
  db::Pool& pool = state.pool();
  const db::Company company = db::fetch_company(pool, args.company_id);
  auto token = anaf::require_anaf_token(pool, state.token_refresh_lock(), app.credentials(),
                                        args.company_id);
  if (!token) throw AppError::other(token.error());
  const anaf::AnafClient client = anaf::anaf_base_url(args.test_mode);
  const std::uint32_t days = std::clamp<std::uint32_t>(args.days, 1, 60);

  auto listed = anaf::list_spv_messages(client, *token, company.cui, days);
  if (!listed && listed.error() == anaf::kUnauthorized) {
    auto fresh = anaf::ensure_company_token(pool, state.token_refresh_lock(), app.credentials(),
                                            args.company_id, *token);
    if (!fresh) throw AppError::other(std::string(anaf::kUnauthorized));
    listed = anaf::list_spv_messages(client, *fresh, company.cui, days);
  }
  if (!listed) throw AppError::other(listed.error());
  std::vector<SpvInboxItem> items;
  items.reserve(listed->size());
  for (auto& m : *listed) {
    std::string category = anaf::spv_category(m.tip);
    items.push_back({std::move(m.id), std::move(m.tip), std::move(m.data_creare), std::move(m.cif),
                     std::move(m.id_solicitare), std::move(m.detalii), std::move(category)});
  }
  return items;
}

std::uint32_t anaf_sync_spv(const AppState& state, App& app, const SpvSyncArgs& args) {
  return sync_spv_for_company(app, state, args.company_id, args.test_mode).imported;
}

}  // namespace

void register_spv_commands(CommandRegistry& registry) {
  registry.add("anaf_list_spv_inbox", anaf_list_spv_inbox);
  registry.add("anaf_sync_spv", anaf_sync_spv);
}

}  // namespace tovanel
