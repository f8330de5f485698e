#include "commands/anaf/efactura.hpp"

#include <filesystem>
#include <mutex>

#include <fmt/format.h>

#include "anaf/archive.hpp"
#include "anaf/client.hpp"
#include "anaf/errors.hpp"
#include "anaf/oauth.hpp"
#include "anaf/signed_archive.hpp"
#include "anaf/status.hpp"
#include "anaf/token_guard.hpp"
#include "anaf/token_store.hpp"
#include "anaf/upload.hpp"
#include "core/log.hpp"
#include "core/paths.hpp"
#include "db/audit.hpp"
#include "db/companies/companies.hpp"
#include "db/invoices/advance_settlements.hpp"
#include "db/invoices/invoices.hpp"
#include "db/invoices/marks.hpp"
#include "db/invoices/submission.hpp"
#include "db/notifications/notifications.hpp"
#include "db/partners/contacts.hpp"
#include "db/settings.hpp"
#include "error/app_error.hpp"
#include "state/archive_dir.hpp"
#include "state/notify.hpp"
#include "state/uploads.hpp"
#include "ubl/generator.hpp"
#include "ubl/records.hpp"
#include "ubl/rocius_rules.hpp"
#include "util/json.hpp"

namespace tovanel {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kEfacturaTarget = "zelvoran_desktop_lib::commands::anaf";

constexpr std::string_view kEfacturaNotDraft =
    "Factura nu mai este în stadiu de ciornă (este posibil să fi fost deja trimisă).";
constexpr std::string_view kBadArchivePath = "Cale de arhivă invalidă";
constexpr std::string_view kSubmittedEvent = "Factură trimisă la ANAF. Upload ID: {}";
constexpr std::string_view kAmbiguousEvent =
    "Rezultatul trimiterii la ANAF este necunoscut (întrerupere de rețea în timpul răspunsului) "
    "— factura poate fi deja înregistrată. Rămâne «În curs»: NU o retrimiteți înainte de a "
    "verifica în SPV.";
constexpr std::string_view kAmbiguousError =
    "Nu s-a putut confirma dacă ANAF a primit factura (întrerupere de rețea în timpul "
    "răspunsului). Factura rămâne «În curs» — NU o retrimiteți înainte să verificați în SPV "
    "dacă a fost deja înregistrată; starea se va reconcilia la următoarea verificare.";
constexpr std::string_view kSendingEvent =
    "Factura se trimite la ANAF — până la răspuns rezultatul este necunoscut; dacă trimiterea "
    "se întrerupe, factura rămâne «În curs» și se verifică în SPV înainte de orice retrimitere.";
constexpr std::string_view kNoMarker =
    "Trimiterea nu a început: starea facturii nu a putut fi înregistrată. Reîncercați.";
constexpr std::string_view kStillInDoubt =
    "O trimitere anterioară a acestei facturi poate să fi ajuns la ANAF, iar ANAF nu o arată "
    "încă în SPV. Factura nu a fost retrimisă și rămâne «În curs»; starea se va reconcilia "
    "automat (după 24 de ore fără urmă în SPV, factura va putea fi retrimisă).";
constexpr std::string_view kNoticeTitle = "✓ Factură trimisă";
constexpr std::string_view kNoticeBody = "Factura {} a fost trimisă la ANAF. ID: {}";
constexpr std::string_view kRejectedTitle = "Factură respinsă de ANAF";
constexpr std::string_view kRejectedBody = "Factura {} a fost respinsă de ANAF: {}";
constexpr std::string_view kRejectedNoReason = "verificați detaliile facturii.";
constexpr std::string_view kNotOfCompany = "Factura nu aparține companiei selectate.";
constexpr std::string_view kNoUploadId = "Factura nu are un upload ID ANAF.";

struct EfacturaSubmitArgs {
  std::string company_id;
  std::string invoice_id;
  bool test_mode = false;
};
TOVANEL_JSON_RECORD(EfacturaSubmitArgs, company_id, invoice_id, test_mode)

// What the steps before the upload hand to it.
struct EfacturaPrepared {
  std::string full_number;
  std::string cui;
  std::string xml;
  std::string token;
};

void archive_xml(const AppState& state, const db::Invoice& invoice, const db::Company& company,
                 const std::string& xml) {
  const fs::path root = resolve_archive_dir(state);
  const fs::path folder =
      anaf::sent_invoice_folder(root, company.cui, invoice.issue_date, invoice.full_number);
  if (!anaf::lies_inside(folder, root)) throw AppError::validation(std::string(kBadArchivePath));
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) throw AppError::io(fmt::format("{}: {}", folder.string(), ec.message()), ec.value());
  const fs::path file = folder / "invoice.xml";
  ubl::write_whole_file(file, xml);
  db::set_invoice_xml_path(state.pool(), invoice.id, file.string());
}

std::string required_token(App& app, const AppState& state, const std::string& company_id) {
  auto token = anaf::require_anaf_token(state.pool(), state.token_refresh_lock(), app.credentials(),
                                        company_id);
  if (!token) throw AppError::other(token.error());
  return std::move(*token);
}

EfacturaPrepared efactura_prepare(App& app, const AppState& state, const std::string& company_id,
                                  const std::string& invoice_id) {
  db::Pool& pool = state.pool();
  const db::InvoiceDetail detail = db::fetch_invoice_with_lines(pool, invoice_id, company_id);
  const db::Invoice& invoice = detail.invoice;
  const db::Company company = db::fetch_company(pool, company_id);
  const db::Contact customer = db::fetch_contact(pool, invoice.contact_id, invoice.company_id);
  const std::optional<std::string> reversed = db::load_company_invoice(pool, invoice);
  ubl::UblInvoiceData data =
      ubl::document_from_records(invoice, detail.lines, company, customer, reversed,
                                 db::load_corrected_invoice_date(pool, invoice));
  ubl::add_advance_deductions(data, db::list_settled_advances(pool, company_id, invoice.id));
  std::string xml = ubl::write_ubl_invoice(data);
  const ubl::CiusRoReport rules = ubl::validate_cius_ro(data);
  if (!rules.errors.empty()) {
    std::string joined;
    for (const std::string& violation : rules.errors) {
      if (!joined.empty()) joined += "; ";
      joined += violation;
    }
    throw AppError::validation(joined);
  }
  archive_xml(state, invoice, company, xml);
  std::string token = required_token(app, state, company_id);
  return {invoice.full_number, company.cui, std::move(xml), std::move(token)};
}

// The token for the one repeat after a refused upload, or none to keep the first answer.
// The refresh lock is held only while the stored tokens are read, renewed and stored,
// never across the upload, so other refreshes are not held up by the upload's waits.
std::optional<std::string> token_after_refusal(App& app, const AppState& state,
                                               const std::string& company_id) {
  std::lock_guard lock(state.token_refresh_lock());
  CredentialStore& store = app.credentials();
  const auto bundle = anaf::load_company_token(store, company_id);
  if (!bundle) return std::nullopt;
  if (anaf::token_is_valid(*bundle, anaf::anaf_clock()->now_unix())) return bundle->access_token;
  const anaf::OAuthConfig config = anaf::load_oauth_config(state.pool(), store);
  auto renewed = anaf::refresh_access_token(bundle->refresh_token, config.client_id,
                                            config.client_secret, config.token_url);
  if (!renewed) return std::nullopt;
  if (auto saved = anaf::save_company_token(store, company_id, *renewed); !saved) {
    log::error(kEfacturaTarget,
               "Failed to persist refreshed ANAF token bundle — user will be forced to "
               "re-authenticate",
               {{"error", saved.error()}, {"company_id", company_id}});
  }
  return renewed->access_token;
}

std::string settle_success(App& app, const AppState& state, const std::string& company_id,
                           const std::string& invoice_id, const EfacturaPrepared& prepared,
                           const std::string& index) {
  db::Pool& pool = state.pool();
  db::mark_submitted(pool, invoice_id, company_id, index);
  try {
    const util::Json payload = {{"invoiceId", invoice_id}, {"newStatus", "SUBMITTED"}};
    app.events().emit("invoice_status_changed", payload.dump());
  } catch (const std::exception&) {
    // A window that cannot be told changes nothing of the outcome.
  }
  try {
    db::insert_invoice_event(pool, invoice_id, db::kEventSubmittedToAnaf,
                             fmt::format(fmt::runtime(kSubmittedEvent), index));
  } catch (const std::exception& e) {
    log::warn(kEfacturaTarget, "Failed to insert invoice event for SUBMITTED_TO_ANAF",
              {{"error", std::string(e.what())}, {"invoice_id", invoice_id}});
  }
  show_os_notification(app, "general", kNoticeTitle,
                       fmt::format(fmt::runtime(kNoticeBody), prepared.full_number, index));
  try {
    db::write_audit_log(pool, "invoice_submitted_anaf", "invoice", invoice_id, company_id, index);
  } catch (const std::exception& e) {
    log::warn(kEfacturaTarget, "Failed to write audit entry for invoice_submitted_anaf",
              {{"error", std::string(e.what())}, {"invoice_id", invoice_id}});
  }
  return index;
}

std::string anaf_submit_invoice(App& app, const AppState& state, const EfacturaSubmitArgs& args) {
  return submit_invoice_to_anaf(app, state, args.company_id, args.invoice_id, args.test_mode);
}

std::string anaf_check_invoice_status(App& app, const AppState& state,
                                      const EfacturaSubmitArgs& args) {
  db::Pool& pool = state.pool();
  const db::Invoice invoice = db::fetch_invoice(pool, args.invoice_id);
  if (invoice.company_id != args.company_id) {
    throw AppError::validation(std::string(kNotOfCompany));
  }
  if (!invoice.anaf_upload_id) throw AppError::validation(std::string(kNoUploadId));
  std::string token = required_token(app, state, args.company_id);
  const anaf::AnafClient client = anaf::anaf_base_url(args.test_mode);
  auto answer = anaf::check_upload_status(client, token, *invoice.anaf_upload_id);
  if (!answer && answer.error() == anaf::kUnauthorized) {
    log::info(kEfacturaTarget, "ANAF 401 on check_status — reîmprospătăm token");
    auto renewed = anaf::ensure_company_token(pool, state.token_refresh_lock(), app.credentials(),
                                              args.company_id, token);
    if (!renewed) throw AppError::other(std::string(anaf::kUnauthorized));
    token = *renewed;
    answer = anaf::check_upload_status(client, token, *invoice.anaf_upload_id);
  }
  if (!answer) throw AppError::other(answer.error());
  const anaf::StatusResponse& status = *answer;
  if (status.stare == "ok") {
    db::mark_validated(pool, invoice.id, args.company_id, status.index_incarcare);
    if (auto archive = anaf::store_signed_archive(client, token, invoice.full_number,
                                                  invoice.xml_path, status.index_incarcare)) {
      db::set_invoice_signature_path(pool, invoice.id, *archive);
    }
  } else if (status.stare == "nok" || status.stare.find("erori") != std::string::npos) {
    std::optional<std::string> reason = status.descriere ? status.descriere : status.erori;
    if (reason) reason = anaf::describe_anaf_errors(*reason);
    db::mark_rejected(pool, invoice.id, args.company_id, reason, std::nullopt);
    store_rejection_notice(app, state, invoice, reason);
  }
  return status.stare;
}

// A resend of an invoice whose earlier upload may have reached the authority: its message
// list is asked first. Answers the upload index when the invoice was found there (it is
// SUBMITTED now), none when it is a draft again and safe to send; refuses while in doubt.
std::optional<std::string> recheck_before_resend(App& app, const AppState& state,
                                                 const std::string& invoice_id) {
  recheck_uncertain_upload(app, invoice_id);
  const db::Invoice invoice = db::fetch_invoice(state.pool(), invoice_id);
  if (invoice.anaf_upload_id && !invoice.anaf_upload_id->empty()) return invoice.anaf_upload_id;
  if (invoice.status == "DRAFT") return std::nullopt;
  throw AppError::validation(std::string(kStillInDoubt));
}

// Forgets the marker once the upload's outcome is known.
void drop_marker(db::Pool& pool, const std::string& invoice_id, const std::string& marker) {
  try {
    db::delete_invoice_event(pool, marker);
  } catch (const std::exception& e) {
    log::warn(kEfacturaTarget, "Failed to remove the UPLOAD_AMBIGUOUS marker after a known outcome",
              {{"error", std::string(e.what())}, {"invoice_id", invoice_id}});
  }
}

}  // namespace

std::string submit_invoice_to_anaf(App& app, const AppState& state, const std::string& company_id,
                                   const std::string& invoice_id, bool test) {
  db::Pool& pool = state.pool();
  // Held from the claim until the upload's outcome is stored, so the settling of uncertain
  // uploads never resets an invoice whose request may still reach the authority.
  auto hold = UploadHold::take(invoice_id);
  if (!hold) throw AppError::validation(std::string(kEfacturaNotDraft));
  if (!db::claim_invoice_for_submission(pool, invoice_id, company_id)) {
    if (!db::upload_in_doubt(pool, invoice_id, company_id))
      throw AppError::validation(std::string(kEfacturaNotDraft));
    if (auto index = recheck_before_resend(app, state, invoice_id)) return *index;
    if (!db::claim_invoice_for_submission(pool, invoice_id, company_id))
      throw AppError::validation(std::string(kEfacturaNotDraft));
  }
  EfacturaPrepared prepared;
  try {
    prepared = efactura_prepare(app, state, company_id, invoice_id);
  } catch (...) {
    // Nothing was uploaded: the invoice may be sent again.
    db::revert_invoice_to_draft(pool, invoice_id);
    throw;
  }

  // Written before the request leaves, so a run that dies while it is under way leaves the
  // invoice in doubt rather than free to be filed again.
  std::string marker;
  try {
    marker = db::insert_invoice_event(pool, invoice_id, db::kEventUploadAmbiguous,
                                      std::string(kSendingEvent));
  } catch (const std::exception& e) {
    log::error(kEfacturaTarget, "Failed to write UPLOAD_AMBIGUOUS invoice_event",
               {{"error", std::string(e.what())}, {"invoice_id", invoice_id}});
    db::revert_invoice_to_draft(pool, invoice_id);
    throw AppError::other(std::string(kNoMarker));
  }

  const anaf::AnafClient client = anaf::anaf_base_url(test);
  auto result = anaf::upload_invoice(client, prepared.token, prepared.cui, prepared.xml);
  if (!result && result.error().message == anaf::kUnauthorized) {
    log::info(kEfacturaTarget, "ANAF 401 on upload — reîmprospătăm token",
              {{"company_id", company_id}});
    if (auto token = token_after_refusal(app, state, company_id)) {
      result = anaf::upload_invoice(client, *token, prepared.cui, prepared.xml);
    }
  }
  if (result) {
    std::string index = settle_success(app, state, company_id, invoice_id, prepared, *result);
    drop_marker(pool, invoice_id, marker);
    return index;
  }

  const anaf::UploadError& failure = result.error();
  if (failure.kind == anaf::UploadErrorKind::Ambiguous) {
    log::warn(kEfacturaTarget,
              "ANAF upload ambiguous — leaving invoice QUEUED, writing UPLOAD_AMBIGUOUS marker",
              {{"invoice_id", invoice_id}, {"failure", failure.message}});
    try {
      db::set_invoice_event_message(pool, marker, std::string(kAmbiguousEvent));
    } catch (const std::exception& e) {
      log::error(kEfacturaTarget, "Failed to write UPLOAD_AMBIGUOUS invoice_event",
                 {{"error", std::string(e.what())}, {"invoice_id", invoice_id}});
    }
    throw AppError::validation(std::string(kAmbiguousError));
  }
  drop_marker(pool, invoice_id, marker);
  db::revert_invoice_to_draft(pool, invoice_id);
  throw AppError::other(failure.message);
}

void store_rejection_notice(App& app, const AppState& state, const db::Invoice& invoice,
                            const std::optional<std::string>& reason) {
  const std::string key =
      "invoice_rejected_" + invoice.id + "_" + invoice.anaf_upload_id.value_or("");
  try {
    if (db::count_notifications_with_data(state.pool(), "invoice_rejected", key) > 0) return;
    db::insert_notification(state.pool(), "invoice_rejected", kRejectedTitle,
                            fmt::format(fmt::runtime(kRejectedBody), invoice.full_number,
                                        reason ? *reason : std::string(kRejectedNoReason)),
                            key, anaf::anaf_clock()->now_unix());
  } catch (const std::exception& e) {
    log::warn(kEfacturaTarget, "Failed to store the rejection notice",
              {{"error", std::string(e.what())}, {"invoice_id", invoice.id}});
    return;
  }
  try {
    app.events().emit("new_notification", "{}");
  } catch (const std::exception&) {
  }
}

void register_efactura_commands(CommandRegistry& registry) {
  registry.add("anaf_submit_invoice", anaf_submit_invoice);
  registry.add("anaf_check_invoice_status", anaf_check_invoice_status);
}

}  // namespace tovanel
