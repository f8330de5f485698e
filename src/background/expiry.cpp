#include "background/expiry.hpp"

#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/log.hpp"
#include "db/companies/companies.hpp"
#include "db/notifications/notifications.hpp"
#include "error/app_error.hpp"
#include "state/notify.hpp"
#include "util/dates.hpp"

namespace tovanel::background {
namespace {

constexpr std::string_view kExpiryTarget = "zelvoran_desktop_lib::background::recovery";

constexpr std::int64_t kDay = 86'400;
constexpr std::int64_t kLookahead = 30 * kDay;

constexpr const char* kExpirySelectCertificates =
    "SELECT id, company_id, keychain_ref, issued_at, expires_at, refreshable_until, is_active, "
    "last_refreshed_at, last_used_at, created_at, updated_at FROM certificates "
    "WHERE is_active = 1 AND expires_at < ?1 ORDER BY expires_at";
constexpr const char* kSelectContracts =
    "SELECT id, company_id, contact_id, number, title, object, value, currency, start_date, "
    "end_date, status, payment_terms_days, auto_renew, renewal_notice_days, notes, created_at, "
    "updated_at FROM contracts WHERE status = 'active' AND end_date IS NOT NULL ORDER BY id";

constexpr const char* kCertificateTitle = "⏰ Certificat SPV expiră";
constexpr const char* kCertificateBody =
    "Certificatul pentru {} expiră în {} zile. Reautorizați din Setări.";
constexpr const char* kContractType = "contract_expiry";
constexpr const char* kContractTitle = "Contract {} expiră în {} zile";
constexpr const char* kContractBody =
    "Contractul „{}” expiră pe {} (în {} zile). Verificați dacă este necesară reînnoirea.";

std::int64_t expiry_unix_seconds(std::chrono::system_clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
}

struct Certificate {
  std::string company_id;
  std::int64_t expires_at;
};

struct Contract {
  std::string id;
  std::optional<std::string> number;
  std::string title;
  std::string end_date;
  std::int64_t renewal_notice_days;
};

}  // namespace

const char* certificate_notice_kind(std::int64_t left) {
  if (left < -86'399) return nullptr;
  const bool announced = (left < 259'200) || (left >= 518'400 && left < 777'600) ||
                         (left >= 1'123'200 && left < 1'382'400) ||
                         (left >= 2'505'600 && left < 2'764'800);
  if (!announced) return nullptr;
  return left / kDay < 8 ? "cert_expired" : "cert_expiring";
}

void run_certificate_expiry_check(App& app) {
  const AppState* state = app.state();
  if (state == nullptr) return;
  const std::int64_t now = expiry_unix_seconds(app.time().now());
  std::vector<Certificate> rows;
  try {
    auto conn = state->pool().acquire();
    auto st = conn->prepare(kExpirySelectCertificates);
    st.bind(1, now + kLookahead);
    while (st.step()) rows.push_back({st.text(1), st.int64(4)});
  } catch (const AppError& e) {
    log::warn(kExpiryTarget, "check_certificate_expiry: DB error: " + e.display_text());
    return;
  }
  for (const auto& cert : rows) {
    const std::int64_t left = cert.expires_at - now;
    const char* kind = certificate_notice_kind(left);
    if (kind == nullptr) continue;
    std::string name = cert.company_id;
    try {
      name = db::fetch_company(state->pool(), cert.company_id).legal_name;
    } catch (const std::exception&) {
    }
    show_os_notification(app, kind, kCertificateTitle,
                         fmt::format(kCertificateBody, name, left / kDay));
  }
}

void run_contract_expiry_check(App& app) {
  const AppState* state = app.state();
  if (state == nullptr) return;
  const auto instant = app.time().now();
  const std::string today = local_date_iso(instant, app.time().zone());
  std::vector<Contract> rows;
  try {
    auto conn = state->pool().acquire();
    auto st = conn->prepare(kSelectContracts);
    while (st.step())
      rows.push_back({st.text(0), st.optional_text(3), st.text(4), st.text(9), st.int64(13)});
  } catch (const AppError& e) {
    log::warn(kExpiryTarget, "notify_expiring_contracts: DB error: " + e.display_text());
    return;
  }
  std::set<std::string> unread;
  try {
    for (auto& key : db::unread_notification_keys(state->pool(), kContractType))
      unread.insert(std::move(key));
  } catch (const std::exception&) {
  }
  const auto today_date = util::parse_iso_date(today);
  for (const auto& c : rows) {
    const auto end = util::parse_iso_date(c.end_date);
    if (!end || !today_date) continue;
    const auto days = (std::chrono::sys_days(*end) - std::chrono::sys_days(*today_date)).count();
    if (days < 0 || days > c.renewal_notice_days) continue;
    if (unread.contains(c.id)) continue;
    const std::string& label = c.number ? *c.number : c.title;
    try {
      db::insert_notification(state->pool(), kContractType,
                              fmt::format(kContractTitle, label, days),
                              fmt::format(kContractBody, c.title, c.end_date, days), c.id,
                              expiry_unix_seconds(instant));
    } catch (const std::exception&) {
      // A read notice of the contract still holds the key: it is not repeated.
    }
  }
}

}  // namespace tovanel::background
