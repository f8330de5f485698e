#include "background/reconcile.hpp"

#include <algorithm>
#include <map>

#include <fmt/format.h>
#include <libxml/xmlreader.h>
#include <nlohmann/json.hpp>

#include "anaf/download.hpp"
#include "anaf/messages.hpp"
#include "anaf/token_guard.hpp"
#include "core/log.hpp"
#include "db/companies/companies.hpp"
#include "db/invoices/marks.hpp"
#include "db/invoices/submission.hpp"
#include "db/notifications/notifications.hpp"
#include "db/settings.hpp"
#include "error/app_error.hpp"
#include "state/uploads.hpp"
#include "ubl/invoice_archive.hpp"
#include "util/text.hpp"
#include "util/utf8_scan.hpp"

namespace tovanel::background {
namespace {

constexpr std::string_view kBackgroundReconcileTarget =
    "zelvoran_desktop_lib::background::recovery";
constexpr std::uint32_t kListingDays = 7;
constexpr std::int64_t kCandidateLead = 3600;

constexpr const char* kSelectQueued =
    "SELECT id, full_number, company_id, updated_at FROM invoices WHERE status = 'QUEUED' AND "
    "(anaf_upload_id IS NULL OR anaf_upload_id = '') AND updated_at < ?1";
constexpr const char* kBackgroundReconcileSelectOne =
    "SELECT id, full_number, company_id, updated_at FROM invoices WHERE id = ?1 AND status = "
    "'QUEUED' AND (anaf_upload_id IS NULL OR anaf_upload_id = '')";
constexpr const char* kNewestMarker =
    "SELECT created_at, id FROM invoice_events WHERE invoice_id = ?1 AND event_type = "
    "'UPLOAD_AMBIGUOUS' ORDER BY created_at DESC LIMIT 1";
constexpr const char* kCountMarkers =
    "SELECT COUNT(*) FROM invoice_events WHERE invoice_id = ?1 AND event_type = "
    "'UPLOAD_AMBIGUOUS'";
// Only an invoice that no upload has given an index may go back to DRAFT, and only as it
// was read: a change made since (queued again by hand while the authority was asked) stays.
constexpr const char* kGuardedReset =
    "UPDATE invoices SET status = 'DRAFT', updated_at = unixepoch() WHERE id = ?1 AND "
    "status = 'QUEUED' AND (anaf_upload_id IS NULL OR anaf_upload_id = '') AND "
    "COALESCE(updated_at, 0) = ?2";
constexpr const char* kResolveMarkers =
    "UPDATE invoice_events SET event_type = 'UPLOAD_AMBIGUOUS_RESOLVED' WHERE invoice_id = ?1 "
    "AND event_type = 'UPLOAD_AMBIGUOUS'";

constexpr const char* kUnconfirmedType = "upload_unconfirmed";
constexpr const char* kUnconfirmedTitle = "Trimitere la ANAF neconfirmată";
constexpr const char* kUnconfirmedBody =
    "Trimiterea facturii {} la ANAF nu a fost confirmată (programul s-a oprit sau conexiunea "
    "s-a întrerupt înainte de răspuns), iar ANAF nu o arată încă în SPV. Factura rămâne «În "
    "curs» și este căutată din nou automat; nu o retrimiteți. Dacă nu apare în 24 de ore, va "
    "putea fi retrimisă.";

enum class ResetKind { Crash, Timeout, Verified };

struct ResetTexts {
  const char* event_type;
  const char* event_message;
  const char* title;  // null: no notification
  const char* body;
};

ResetTexts reset_texts(ResetKind kind) {
  switch (kind) {
    case ResetKind::Crash:
      return {"RECOVERED_FROM_QUEUED",
              "Factura resetata la DRAFT dupa esec de incarcare ANAF (crash recovery)", nullptr,
              nullptr};
    case ResetKind::Timeout:
      return {"RECOVERED_FROM_AMBIGUOUS",
              "Factura resetata la DRAFT dupa o trimitere ANAF cu rezultat necunoscut — verificati "
              "SPV inainte de retrimitere (posibila depunere duplicata)",
              "Verificați SPV înainte de a retrimite",
              "Factura {} a fost resetată la ciornă după o trimitere la ANAF cu rezultat "
              "necunoscut. Verificați în SPV dacă a fost deja înregistrată ÎNAINTE de a o "
              "retrimite, pentru a evita o depunere duplicată."};
    case ResetKind::Verified:
      return {"RECOVERED_FROM_AMBIGUOUS",
              "Factura resetata la DRAFT — verificarea automata in SPV nu a gasit factura la ANAF "
              "(retransmitere sigura)",
              "Factură resetată — retransmitere sigură",
              "Factura {}: verificarea automată în SPV nu a găsit factura la ANAF — o puteți "
              "retrimite în siguranță."};
  }
  return {};
}

std::int64_t background_reconcile_unix_now(App& app) {
  return std::chrono::duration_cast<std::chrono::seconds>(app.time().now().time_since_epoch())
      .count();
}

void background_reconcile_emit_quietly(App& app, std::string_view event,
                                       const std::string& payload) {
  try {
    app.events().emit(event, payload);
  } catch (const std::exception&) {
  }
}

void emit_status(App& app, const std::string& invoice_id, const char* status, const char* reason) {
  const nlohmann::json payload = {
      {"invoiceId", invoice_id}, {"newStatus", status}, {"reason", reason}};
  background_reconcile_emit_quietly(app, "invoice_status_changed", payload.dump());
}

void emit_recovery_events(App& app, const std::string& invoice_id) {
  background_reconcile_emit_quietly(app, "new_notification", "{}");
  emit_status(app, invoice_id, "DRAFT", "recovery_ambiguous");
}

void resolve_markers(db::Pool& pool, const std::string& invoice_id, bool adoption) {
  try {
    auto conn = pool.acquire();
    conn->prepare(kResolveMarkers).bind(1, invoice_id).exec();
  } catch (const AppError& e) {
    if (adoption) {
      log::warn(kBackgroundReconcileTarget, "Reconciliere: clear UPLOAD_AMBIGUOUS eșuat",
                {{"invoice_id", invoice_id}, {"error", e.text()}});
    } else {
      log::warn(kBackgroundReconcileTarget,
                fmt::format("Recuperare factura {}: clear UPLOAD_AMBIGUOUS eșuat: {}", invoice_id,
                            e.text()));
    }
  }
}

// Back to DRAFT when the invoice is still QUEUED without an upload index; false when the
// row no longer is (then nothing else is written). Database failures are thrown.
bool reset_ambiguous_to_draft(db::Pool& pool, const std::string& invoice_id,
                              std::int64_t read_updated_at, const std::string& full_number,
                              ResetKind kind, std::int64_t now) {
  {
    auto conn = pool.acquire();
    if (conn->prepare(kGuardedReset).bind(1, invoice_id).bind(2, read_updated_at).exec() == 0) {
      log::info(kBackgroundReconcileTarget,
                "Recuperare: factura nu mai este QUEUED fără index — nu se resetează",
                {{"invoice_id", invoice_id}});
      return false;
    }
  }
  const ResetTexts texts = reset_texts(kind);
  try {
    db::insert_invoice_event(pool, invoice_id, texts.event_type, texts.event_message);
  } catch (const AppError& e) {
    log::warn(kBackgroundReconcileTarget,
              fmt::format("Recuperare factura {}: scriere invoice_events eșuată: {}", invoice_id,
                          e.text()));
  }
  if (kind == ResetKind::Crash) return true;
  try {
    db::insert_notification(pool, "upload_ambiguous_recovered", texts.title,
                            fmt::format(fmt::runtime(texts.body), full_number), std::nullopt, now);
  } catch (const AppError& e) {
    log::warn(
        kBackgroundReconcileTarget,
        fmt::format("Recuperare factura {}: notificare SPV eșuată: {}", invoice_id, e.text()));
  }
  resolve_markers(pool, invoice_id, false);
  return true;
}

void adopt(App& app, db::Pool& pool, const std::string& invoice_id, const std::string& company_id,
           const std::string& full_number, const std::string& index, std::int64_t now) {
  try {
    db::mark_submitted(pool, invoice_id, company_id, index);
  } catch (const AppError& e) {
    log::warn(kBackgroundReconcileTarget,
              "Reconciliere: mark_submitted a raportat o eroare (index totuși persistat)",
              {{"invoice_id", invoice_id}, {"error", e.text()}});
  }
  try {
    db::insert_invoice_event(
        pool, invoice_id, "UPLOAD_RECONCILED",
        fmt::format("Factura fusese deja inregistrata la ANAF (index incarcare {}) — stare "
                    "recuperata automat prin verificare SPV; statusul final se rezolva la "
                    "urmatoarea verificare.",
                    index));
  } catch (const AppError& e) {
    log::error(kBackgroundReconcileTarget, "Reconciliere: adoptare eșuată",
               {{"invoice_id", invoice_id}, {"error", e.text()}});
    return;
  }
  try {
    db::insert_notification(pool, "upload_reconciled", "Stare factură recuperată automat",
                            fmt::format("Factura {} fusese deja înregistrată la ANAF — starea a "
                                        "fost recuperată automat; verificați statusul.",
                                        full_number),
                            std::nullopt, now);
  } catch (const AppError& e) {
    log::warn(kBackgroundReconcileTarget, "Reconciliere: notificare adoptare eșuată",
              {{"invoice_id", invoice_id}, {"error", e.text()}});
  }
  resolve_markers(pool, invoice_id, true);
  background_reconcile_emit_quietly(app, "new_notification", "{}");
  emit_status(app, invoice_id, "SUBMITTED", "recovery_reconciled");
}

struct QueuedInvoice {
  std::string id;
  std::string full_number;
  std::string company_id;
  std::int64_t updated_at = 0;
  bool has_marker = false;
  std::int64_t marker_time = 0;  // the newest marker, else updated_at
  std::string marker_id;         // the newest marker's event id, when read
};

// Tells the user once per marker that the upload's outcome is still unknown.
void notify_unconfirmed(App& app, db::Pool& pool, const QueuedInvoice& q, std::int64_t now) {
  if (q.marker_id.empty()) return;
  const std::string key = std::string(kUnconfirmedType) + "_" + q.marker_id;
  try {
    if (db::count_notifications_with_data(pool, kUnconfirmedType, key) > 0) return;
    db::insert_notification(pool, kUnconfirmedType, kUnconfirmedTitle,
                            fmt::format(fmt::runtime(kUnconfirmedBody), q.full_number), key, now);
  } catch (const AppError& e) {
    log::warn(kBackgroundReconcileTarget, "Reconciliere: notificare trimitere neconfirmată eșuată",
              {{"invoice_id", q.id}, {"error", e.text()}});
    return;
  }
  background_reconcile_emit_quietly(app, "new_notification", "{}");
}

// The newest marker's time; a failed read counts the markers instead, and a failed count
// is taken as a marker (the careful side: a warning rather than a silent reset).
void read_marker(db::Pool& pool, QueuedInvoice& q) {
  q.marker_time = q.updated_at;
  try {
    auto conn = pool.acquire();
    auto st = conn->prepare(kNewestMarker);
    st.bind(1, q.id);
    if (st.step()) {
      q.has_marker = true;
      q.marker_time = st.int64(0);
      if (!st.is_null(1)) q.marker_id = st.text(1);
    }
    return;
  } catch (const AppError&) {
  }
  try {
    auto conn = pool.acquire();
    auto st = conn->prepare(kCountMarkers);
    st.bind(1, q.id);
    q.has_marker = st.step() && st.int64(0) > 0;
  } catch (const AppError& e) {
    log::error(kBackgroundReconcileTarget,
               fmt::format("Recuperare factura {}: {}", q.id, e.text()));
    q.has_marker = true;
  }
}

void reconcile(App& app, const AppState& state, const QueuedInvoice& q,
               const std::optional<std::string>& cached_token, bool test_env) {
  db::Pool& pool = state.pool();
  if (!cached_token) {
    log::info(kBackgroundReconcileTarget,
              "Reconciliere ambiguă: fără token ANAF — factura rămâne QUEUED (reîncercare "
              "ulterioară)",
              {{"invoice_id", q.id}, {"company_id", q.company_id}});
    return;
  }
  std::string cui;
  try {
    cui = db::fetch_company(pool, q.company_id).cui;
  } catch (const AppError& e) {
    log::warn(kBackgroundReconcileTarget,
              "Reconciliere ambiguă: compania nu a putut fi încărcată — se lasă QUEUED",
              {{"invoice_id", q.id}, {"error", e.text()}});
    return;
  }
  const anaf::AnafClient client = anaf::anaf_base_url(test_env);
  std::string token = *cached_token;
  const LookupContext context{
      &client, &token, &pool, &state.token_refresh_lock(), &app.credentials(), q.company_id};
  const UploadLookup found = lookup_upload_in_spv(context, cui, q.full_number, q.updated_at);
  const std::int64_t now = background_reconcile_unix_now(app);

  if (found.kind == UploadLookup::Kind::Found) {
    log::warn(kBackgroundReconcileTarget,
              "Reconciliere: factura găsită la ANAF — adoptăm SUBMITTED",
              {{"invoice_id", q.id}, {"upload_index", found.index}});
    adopt(app, pool, q.id, q.company_id, q.full_number, found.index, now);
    return;
  }
  if (found.kind == UploadLookup::Kind::FoundWithoutIndex) {
    log::warn(kBackgroundReconcileTarget,
              "Reconciliere: factura găsită la ANAF fără index de încărcare — rămâne QUEUED",
              {{"invoice_id", q.id}});
    return;
  }
  const std::int64_t age = now - q.marker_time;
  if (found.complete && !q.has_marker) {
    try {
      if (!reset_ambiguous_to_draft(pool, q.id, q.updated_at, q.full_number, ResetKind::Crash, now))
        return;
    } catch (const AppError& e) {
      log::error(kBackgroundReconcileTarget, "Reconciliere: reset (verificat) eșuat",
                 {{"invoice_id", q.id}, {"error", e.text()}});
      return;
    }
    log::warn(kBackgroundReconcileTarget,
              fmt::format("Factura {} recuperata: QUEUED → DRAFT (crash recovery)", q.id));
    emit_status(app, q.id, "DRAFT", "recovery");
    return;
  }
  // The authority lists an upload only once it has processed it, so an empty list soon
  // after the request proves nothing: a marked invoice waits a day before it is sent again.
  if (age < kMarkerTimeoutSeconds) {
    log::info(kBackgroundReconcileTarget,
              found.complete
                  ? "Reconciliere: ANAF fără urmă, marker recent — factura rămâne QUEUED"
                  : "Reconciliere: ANAF inaccesibil, marker recent — factura rămâne QUEUED",
              {{"invoice_id", q.id}, {"marker_age", std::to_string(age)}});
    notify_unconfirmed(app, pool, q, now);
    return;
  }
  if (found.complete) {
    try {
      if (!reset_ambiguous_to_draft(pool, q.id, q.updated_at, q.full_number, ResetKind::Verified,
                                    now))
        return;
    } catch (const AppError& e) {
      log::error(kBackgroundReconcileTarget, "Reconciliere: reset (verificat) eșuat",
                 {{"invoice_id", q.id}, {"error", e.text()}});
      return;
    }
    log::warn(kBackgroundReconcileTarget,
              "Reconciliere: ANAF fără urmă → QUEUED → DRAFT (retransmitere sigură)",
              {{"invoice_id", q.id}});
    emit_recovery_events(app, q.id);
    return;
  }
  try {
    if (!reset_ambiguous_to_draft(pool, q.id, q.updated_at, q.full_number, ResetKind::Timeout, now))
      return;
  } catch (const AppError& e) {
    log::error(kBackgroundReconcileTarget, "Reconciliere: reset (timeout) eșuat",
               {{"invoice_id", q.id}, {"error", e.text()}});
    return;
  }
  log::warn(kBackgroundReconcileTarget,
            "Reconciliere: verificare eșuată >24h → QUEUED → DRAFT (avertisment SPV)",
            {{"invoice_id", q.id}, {"marker_age", std::to_string(age)}});
  emit_recovery_events(app, q.id);
}

// The company's access token for this pass, renewed when it expires within 60 s.
std::optional<std::string> pass_token(App& app, const AppState& state,
                                      const std::string& company_id) {
  if (!anaf::load_company_token(app.credentials(), company_id)) return std::nullopt;
  auto token = anaf::require_anaf_token(state.pool(), state.token_refresh_lock(), app.credentials(),
                                        company_id);
  if (!token) {
    log::warn(kBackgroundReconcileTarget,
              "Reconciliere: refresh token eșuat — factura rămâne QUEUED",
              {{"company_id", company_id}, {"error", token.error()}});
    return std::nullopt;
  }
  return *token;
}

std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

bool leap(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Lists one message type, with one renewal of a refused token.
anaf::Outcome<std::vector<anaf::SpvMessageRaw>> find_upload_at_anaf(const LookupContext& c,
                                                                    std::string_view cui,
                                                                    std::string_view tip) {
  auto listed = anaf::list_messages_typed(*c.client, *c.token, cui, tip, kListingDays);
  if (listed || listed.error() != anaf::kUnauthorized) return listed;
  auto fresh =
      anaf::ensure_company_token(*c.pool, *c.refresh_lock, *c.credentials, c.company_id, *c.token);
  if (!fresh) return listed;
  *c.token = *fresh;
  return anaf::list_messages_typed(*c.client, *c.token, cui, tip, kListingDays);
}

}  // namespace

std::optional<std::int64_t> parse_spv_timestamp(std::string_view text) {
  std::string digits;
  for (char c : text)
    if (c >= '0' && c <= '9') digits += c;
  auto number = [&](std::size_t at, std::size_t len) {
    return static_cast<unsigned>(std::stoul(digits.substr(at, len)));
  };
  unsigned hour = 0, minute = 0;
  if (digits.size() >= 12) {
    hour = number(8, 2);
    minute = number(10, 2);
  } else if (digits.size() != 8) {
    return std::nullopt;
  }
  const std::int64_t year = number(0, 4);
  const unsigned month = number(4, 2), day = number(6, 2);
  static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59) return std::nullopt;
  const unsigned month_days = kDays[month - 1] + (month == 2 && leap(year) ? 1 : 0);
  if (day > month_days) return std::nullopt;
  return days_from_civil(year, month, day) * 86'400 + hour * 3600 + minute * 60;
}

std::string extract_cif_digits(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c >= '0' && c <= '9') out += c;
  return out;
}

std::optional<std::string> document_number(std::string_view xml) {
  // Invalid UTF-8 becomes U+FFFD; leading byte-order marks go.
  std::string text;
  text.reserve(xml.size());
  for (std::size_t pos = 0; pos < xml.size();) {
    const auto step = util::decode_utf8_at(xml, pos);
    if (step.valid) {
      text.append(xml.substr(pos, step.size));
    } else {
      text += "\xEF\xBF\xBD";
    }
    pos += step.size;
  }
  std::string_view body = text;
  while (body.substr(0, 3) == "\xEF\xBB\xBF") body.remove_prefix(3);
  if (body.empty()) return std::nullopt;

  // No network, no DTD loading, no entity substitution.
  const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
  xmlTextReaderPtr r =
      xmlReaderForMemory(body.data(), static_cast<int>(body.size()), nullptr, "UTF-8", options);
  if (r == nullptr) return std::nullopt;
  xmlTextReaderSetErrorHandler(
      r, [](void*, const char*, xmlParserSeverities, xmlTextReaderLocatorPtr) {}, nullptr);
  std::optional<std::string> number;
  bool open = false;
  while (!number && xmlTextReaderRead(r) == 1) {
    const int type = xmlTextReaderNodeType(r);
    if (type == XML_READER_TYPE_ELEMENT) {
      if (xmlTextReaderIsEmptyElement(r) == 1) continue;
      const auto* raw = reinterpret_cast<const char*>(xmlTextReaderConstName(r));
      std::string_view name = raw ? raw : "";
      if (const auto colon = name.find(':'); colon != std::string_view::npos)
        name.remove_prefix(colon + 1);
      // The reader counts the root as depth 0.
      if (xmlTextReaderDepth(r) == 1 && name == "ID") open = true;
    } else if (type == XML_READER_TYPE_END_ELEMENT) {
      open = false;
    } else if (open && (type == XML_READER_TYPE_TEXT || type == XML_READER_TYPE_CDATA ||
                        type == XML_READER_TYPE_SIGNIFICANT_WHITESPACE)) {
      const auto* value = reinterpret_cast<const char*>(xmlTextReaderConstValue(r));
      number = util::trim(value ? value : "");
    }
  }
  xmlFreeTextReader(r);
  return number;
}

UploadLookup lookup_upload_in_spv(const LookupContext& context, std::string_view cui,
                                  std::string_view full_number, std::int64_t updated_at) {
  UploadLookup result;
  bool complete = true;
  struct Candidate {
    anaf::SpvMessageRaw message;
    bool error_message;  // from the "E" listing
  };
  std::vector<Candidate> candidates;
  const std::string own_digits = extract_cif_digits(cui);
  for (const char* tip : {"T", "E"}) {
    auto listed = find_upload_at_anaf(context, cui, tip);
    if (!listed) {
      complete = false;
      continue;
    }
    for (auto& m : *listed) {
      if (extract_cif_digits(m.cif) != own_digits) continue;
      const auto created = parse_spv_timestamp(m.data_creare);
      if (created && *created < updated_at - kCandidateLead) continue;
      candidates.push_back({std::move(m), tip[0] == 'E'});
    }
  }
  std::stable_sort(candidates.begin(), candidates.end(), [](const auto& a, const auto& b) {
    return a.message.data_creare > b.message.data_creare;
  });
  if (candidates.size() > kMaxCandidates) {
    complete = false;
    candidates.resize(kMaxCandidates);
  }
  const std::string wanted = util::trim(full_number);
  bool without_index = false;
  for (const auto& c : candidates) {
    auto zip = anaf::download_message(*context.client, *context.token, c.message.id);
    if (!zip && zip.error() == anaf::kUnauthorized) {
      auto fresh =
          anaf::ensure_company_token(*context.pool, *context.refresh_lock, *context.credentials,
                                     context.company_id, *context.token);
      if (fresh) {
        *context.token = *fresh;
        zip = anaf::download_message(*context.client, *context.token, c.message.id);
      }
    }
    if (!zip) {
      complete = false;
      continue;
    }
    const auto xml = ubl::read_anaf_zip(*zip);
    const auto number = xml ? document_number(*xml) : std::nullopt;
    if (!number) {
      // An error message's archive holds the authority's answer, not an invoice.
      if (!c.error_message) complete = false;
      continue;
    }
    if (*number != wanted) continue;
    const std::string index = c.message.id_solicitare ? util::trim(*c.message.id_solicitare) : "";
    if (!index.empty()) {
      result.kind = UploadLookup::Kind::Found;
      result.index = index;
      result.complete = complete;
      return result;
    }
    without_index = true;
  }
  result.kind = without_index ? UploadLookup::Kind::FoundWithoutIndex : UploadLookup::Kind::NoTrace;
  result.complete = complete;
  return result;
}

void settle_uncertain_upload(App& app, const std::string& invoice_id) {
  const AppState* state = app.state();
  if (state == nullptr) return;
  db::Pool& pool = state->pool();
  bool test_env = false;
  try {
    test_env = db::get_setting_bool(pool, "use_anaf_test_env", false);
  } catch (const std::exception&) {
    test_env = false;
  }
  QueuedInvoice q;
  try {
    auto conn = pool.acquire();
    auto st = conn->prepare(kBackgroundReconcileSelectOne);
    st.bind(1, invoice_id);
    if (!st.step() || st.is_null(2)) return;
    q.id = st.text(0);
    q.full_number = st.is_null(1) ? q.id : st.text(1);
    q.company_id = st.text(2);
    q.updated_at = st.is_null(3) ? 0 : st.int64(3);
  } catch (const AppError& e) {
    log::error(kBackgroundReconcileTarget,
               fmt::format("Recuperare factura {}: {}", invoice_id, e.text()));
    return;
  }
  read_marker(pool, q);
  reconcile(app, *state, q, pass_token(app, *state, q.company_id), test_env);
}

void recover_ambiguous_uploads(App& app, bool wait_first, std::stop_token stop) {
  const AppState* state = app.state();
  if (state == nullptr) return;
  if (wait_first && !app.time().sleep_for(std::chrono::seconds(5), stop)) return;
  db::Pool& pool = state->pool();
  bool test_env = false;
  try {
    test_env = db::get_setting_bool(pool, "use_anaf_test_env", false);
  } catch (const std::exception&) {
    test_env = false;
  }
  std::vector<QueuedInvoice> rows;
  try {
    auto conn = pool.acquire();
    auto st = conn->prepare(kSelectQueued);
    st.bind(1, background_reconcile_unix_now(app) - kQuietSeconds);
    while (st.step()) {
      if (st.is_null(0) || st.is_null(2)) continue;
      QueuedInvoice q;
      q.id = st.text(0);
      q.full_number = st.is_null(1) ? q.id : st.text(1);
      q.company_id = st.text(2);
      q.updated_at = st.is_null(3) ? 0 : st.int64(3);
      rows.push_back(std::move(q));
    }
  } catch (const AppError& e) {
    log::error(kBackgroundReconcileTarget,
               fmt::format("Recuperare facturi blocate: query eșuat: {}", e.text()));
    return;
  }

  std::map<std::string, std::optional<std::string>> tokens;
  for (auto& q : rows) {
    // An invoice whose upload runs in this process is left to that upload.
    auto hold = UploadHold::take(q.id);
    if (!hold) {
      log::info(kBackgroundReconcileTarget,
                "Reconciliere: încărcare în curs — factura nu este atinsă", {{"invoice_id", q.id}});
      continue;
    }
    read_marker(pool, q);
    auto cached = tokens.find(q.company_id);
    if (cached == tokens.end())
      cached = tokens.emplace(q.company_id, pass_token(app, *state, q.company_id)).first;
    reconcile(app, *state, q, cached->second, test_env);
  }
}

}  // namespace tovanel::background
