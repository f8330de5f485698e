#include "commands/import/integrations/smartbill_push.hpp"

#include <cmath>
#include <cstdlib>
#include <mutex>

#include <fmt/format.h>

#include "core/platform.hpp"
#include "db/invoices/invoices.hpp"
#include "db/row.hpp"
#include "db/settings.hpp"
#include "error/app_error.hpp"
#include "net/https_post.hpp"
#include "state/app_state.hpp"
#include "util/dates.hpp"
#include "util/decimal.hpp"
#include "util/json_record.hpp"
#include "util/text.hpp"
#include "util/uuid.hpp"

namespace tovanel {
namespace {

using util::Decimal;
using util::Json;

constexpr std::string_view kCredentialService = "com.vardoni.zelvoran.smartbill";
constexpr std::string_view kUserSettingPrefix = "smartbill_user_";
constexpr std::string_view kInvoicePath = "/SBORO/api/invoice";

constexpr const char* kNoCompanyId = "ID-ul companiei este obligatoriu.";
constexpr const char* kNotConfigured = "Credențialele SmartBill nu sunt configurate.";
constexpr const char* kNoToken = "SmartBill nu este configurat pentru această companie.";
constexpr const char* kApiError = "SmartBill API error: {}";
constexpr const char* kUnknownError = "Eroare necunoscută SmartBill";
constexpr const char* kSmartbillPushAddressRefused =
    "Adresa serviciului SmartBill nu este permisă: {}";
constexpr const char* kAlreadyPushed = "Factura {} a fost deja trimisă în SmartBill ({}).";
constexpr const char* kPushRunning = "Factura {} este deja în curs de trimitere în SmartBill.";
constexpr const char* kPushingMessage = "Trimitere în SmartBill în curs";
constexpr const char* kPushedMessage = "Trimisă în SmartBill";

// The push's mark on the invoice's history: taken in one write transaction, so of two
// pushes at once only one finds no mark.
constexpr const char* kFindPush =
    "SELECT event_type, COALESCE(metadata, '') FROM invoice_events WHERE invoice_id = ?1 "
    "AND event_type IN ('SMARTBILL_PUSHING', 'SMARTBILL_PUSHED') ORDER BY created_at LIMIT 1";
constexpr const char* kInsertPush =
    "INSERT INTO invoice_events (id, invoice_id, event_type, message, created_at) "
    "VALUES (?1, ?2, 'SMARTBILL_PUSHING', ?3, ?4)";
constexpr const char* kMarkPushed =
    "UPDATE invoice_events SET event_type = 'SMARTBILL_PUSHED', message = ?2, metadata = ?3 "
    "WHERE id = ?1 AND event_type = 'SMARTBILL_PUSHING'";
constexpr const char* kDropPush =
    "DELETE FROM invoice_events WHERE id = ?1 AND event_type = 'SMARTBILL_PUSHING'";

std::mutex g_smartbill_push_settings_mutex;
SmartbillSettings g_smartbill_push_settings;

std::string user_key(const std::string& company_id) {
  return std::string(kUserSettingPrefix) + company_id;
}

// The company's token; none when the store has no entry. Store failures pass as Other.
std::optional<std::string> open_smartbill_credential(CredentialStore& store,
                                                     const std::string& company_id) {
  return store.get(std::string(kCredentialService), company_id);
}

Json client_of(const db::Contact& c) {
  Json client = Json::object();
  client["address"] = c.address.value_or("");
  client["city"] = c.city.value_or("");
  client["country"] = c.country;
  client["county"] = c.county.value_or("");
  client["email"] = c.email.value_or("");
  client["isTaxPayer"] = c.vat_payer;
  client["name"] = c.legal_name;
  client["saveToDb"] = true;
  client["vatCode"] = c.cui.value_or("");
  return client;
}

// Claims the push of the invoice; answers the mark's id.
std::string claim_push(db::Pool& pool, const db::Invoice& invoice) {
  auto conn = pool.acquire();
  db::Transaction tx(*conn);
  auto find = conn->prepare(kFindPush);
  find.bind(1, invoice.id);
  if (find.step()) {
    if (find.text(0) == "SMARTBILL_PUSHED") {
      throw AppError::validation(
          fmt::format(fmt::runtime(kAlreadyPushed), invoice.full_number, find.text(1)));
    }
    throw AppError::validation(fmt::format(fmt::runtime(kPushRunning), invoice.full_number));
  }
  const std::string id = util::uuid_v7();
  auto insert = conn->prepare(kInsertPush);
  insert.bind(1, id).bind(2, invoice.id).bind(3, kPushingMessage).bind(4, util::unix_seconds_now());
  insert.exec();
  tx.commit();
  return id;
}

void finish_push(db::Pool& pool, const std::string& mark_id, const std::string* answer) {
  auto conn = pool.acquire();
  if (answer != nullptr) {
    auto st = conn->prepare(kMarkPushed);
    st.bind(1, mark_id).bind(2, kPushedMessage).bind(3, *answer);
    st.exec();
  } else {
    auto st = conn->prepare(kDropPush);
    st.bind(1, mark_id);
    st.exec();
  }
}

std::string smartbill_push_answer_of(const net::PostResponse& response) {
  if (response.status < 200 || response.status > 299) {
    const bool readable = util::is_valid_utf8(response.body);
    throw AppError::other(
        fmt::format(fmt::runtime(kApiError), readable ? response.body : kUnknownError));
  }
  Json body;
  try {
    body = Json::parse(response.body);
  } catch (const Json::exception& e) {
    throw AppError::other(e.what());
  }
  if (body.is_object() && !body.empty()) {
    if (auto it = body.find("url"); it != body.end() && it->is_string()) {
      return it->get<std::string>();
    }
    if (auto it = body.find("number"); it != body.end() && it->is_string()) {
      return it->get<std::string>();
    }
  }
  return body.dump();
}

// ---- commands -------------------------------------------------------------------------------

struct SetCredentialsArgs {
  std::string company_id;
  std::string user;
  std::optional<std::string> token;
};
TOVANEL_JSON_RECORD(SetCredentialsArgs, company_id, user, token)

struct SmartbillPushCompanyArgs {
  std::string company_id;
};
TOVANEL_JSON_RECORD(SmartbillPushCompanyArgs, company_id)

struct PushArgs {
  std::string company_id;
  std::string invoice_id;
};
TOVANEL_JSON_RECORD(PushArgs, company_id, invoice_id)

struct SmartbillCredentials {
  std::optional<std::string> user;
  bool configured = false;
};
TOVANEL_JSON_RECORD(SmartbillCredentials, user, configured)

void set_smartbill_credentials(const AppState& state, App& app, const SetCredentialsArgs& args) {
  if (util::trim(args.company_id).empty()) throw AppError::validation(kNoCompanyId);
  db::upsert_setting(state.pool(), user_key(args.company_id), util::trim(args.user));
  if (args.token) {
    const std::string token = util::trim(*args.token);
    if (!token.empty())
      app.credentials().set(std::string(kCredentialService), args.company_id, token);
  }
}

SmartbillCredentials get_smartbill_credentials(const AppState& state, App& app,
                                               const SmartbillPushCompanyArgs& args) {
  SmartbillCredentials out;
  out.user = db::get_setting_value(state.pool(), user_key(args.company_id));
  if (out.user && !out.user->empty()) {
    out.configured = open_smartbill_credential(app.credentials(), args.company_id).has_value();
  }
  return out;
}

std::string smartbill_push_invoice(const AppState& state, App& app, const PushArgs& args) {
  return push_invoice_to_smartbill(state.pool(), app.credentials(), args.company_id,
                                   args.invoice_id);
}

}  // namespace

std::string push_invoice_to_smartbill(db::Pool& pool, CredentialStore& store,
                                      const std::string& company_id,
                                      const std::string& invoice_id) {
  const auto user = db::get_setting_value(pool, user_key(company_id));
  if (!user) throw AppError::validation(kNotConfigured);
  const auto token = open_smartbill_credential(store, company_id);
  if (!token) throw AppError::validation(kNoToken);
  if (user->empty() || token->empty()) throw AppError::validation(kNotConfigured);

  const db::InvoiceDetail detail = db::fetch_invoice_with_lines(pool, invoice_id, company_id);
  const db::Company company = db::fetch_company(pool, company_id);
  const db::Contact contact = db::fetch_contact(pool, detail.invoice.contact_id, company_id);
  const std::string body = smartbill_invoice_document(company, detail, contact).dump();

  const SmartbillSettings settings = smartbill_settings();
  std::string url = settings.base_url;
  while (!url.empty() && url.back() == '/') url.pop_back();
  url += kInvoicePath;
  if (!net::is_permitted_base_url(url)) {
    throw AppError::other(
        fmt::format(fmt::runtime(kSmartbillPushAddressRefused), settings.base_url));
  }
  net::PostOptions options;
  options.timeout = settings.timeout;
  options.ca_file = settings.ca_file;
  const net::BasicAuth auth{*user, *token};

  const std::string mark = claim_push(pool, detail.invoice);
  std::string answer;
  try {
    net::PostResponse response;
    try {
      response = net::post_json(url, body, options, auth);
    } catch (const net::TransferError& e) {
      throw AppError::other(e.what());
    }
    answer = smartbill_push_answer_of(response);
  } catch (...) {
    // No answer that the service issued it: the mark goes, so the user may push again.
    try {
      finish_push(pool, mark, nullptr);
    } catch (const AppError&) {
    }
    throw;
  }
  finish_push(pool, mark, &answer);
  return answer;
}

SmartbillSettings smartbill_settings() {
  SmartbillSettings out;
  {
    std::lock_guard lock(g_smartbill_push_settings_mutex);
    out = g_smartbill_push_settings;
  }
  if (const char* url = std::getenv("TOVANEL_SMARTBILL_URL"); url != nullptr && *url != '\0')
    out.base_url = url;
  if (const char* ca = std::getenv("TOVANEL_SMARTBILL_CA_FILE"); ca != nullptr && *ca != '\0')
    out.ca_file = std::string(ca);
  return out;
}

void set_smartbill_settings(SmartbillSettings settings) {
  std::lock_guard lock(g_smartbill_push_settings_mutex);
  g_smartbill_push_settings = std::move(settings);
}

std::string smartbill_tax_name(std::string_view vat_rate) {
  const auto rate = Decimal::parse(util::trim(vat_rate));
  if (!rate || rate->is_negative()) return "Scutita";
  const auto whole = rate->to_int64();
  if (!whole || *whole == 0 || *whole >= 4294967296LL) return "Scutita";
  if (*whole == 5 || *whole == 9 || *whole == 11) return "Redusa";
  return "Normala";
}

Json smartbill_invoice_document(const db::Company& company, const db::InvoiceDetail& detail,
                                const db::Contact& contact) {
  const db::Invoice& inv = detail.invoice;
  Json products = Json::array();
  for (const auto& line : detail.lines) {
    Json p = Json::object();
    p["code"] = "";
    p["currency"] = inv.currency;
    p["description"] = line.description.value_or("");
    p["isService"] = true;
    p["isTaxIncluded"] = false;
    p["measuringUnitName"] = line.unit;
    p["name"] = line.name;
    p["price"] = line.unit_price;
    p["quantity"] = line.quantity;
    p["saveToDb"] = false;
    p["taxName"] = smartbill_tax_name(line.vat_rate);
    p["taxPercentage"] = line.vat_rate;
    products.push_back(std::move(p));
  }
  Json doc = Json::object();
  doc["aviz"] = false;
  doc["client"] = client_of(contact);
  doc["companyVatCode"] = company.cui;
  doc["currency"] = inv.currency;
  doc["deliveryDate"] = nullptr;
  doc["dueDate"] = inv.due_date;
  const double rate = inv.exchange_rate.value_or(1.0);
  doc["exchangeRate"] = std::isfinite(rate) ? Json(rate) : Json(nullptr);
  doc["isDraft"] = false;
  doc["issueDate"] = inv.issue_date;
  doc["language"] = "RO";
  doc["mentions"] = "";
  doc["observations"] = inv.notes.value_or("");
  doc["precision"] = 2;
  doc["products"] = std::move(products);
  doc["seriesName"] = inv.series;
  doc["type"] = "Invoice";
  doc["useStock"] = false;
  return doc;
}

void register_smartbill_commands(CommandRegistry& registry) {
  registry.add("set_smartbill_credentials", set_smartbill_credentials);
  registry.add("get_smartbill_credentials", get_smartbill_credentials);
  registry.add("smartbill_push_invoice", smartbill_push_invoice);
}

}  // namespace tovanel
