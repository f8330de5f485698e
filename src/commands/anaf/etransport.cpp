#include "commands/anaf/etransport.hpp"

#include <cstdio>
#include <ctime>

#include <fmt/format.h>

#include "anaf/etransport.hpp"
#include "anaf/pinning.hpp"
#include "anaf/token_guard.hpp"
#include "core/log.hpp"
#include "db/companies/companies.hpp"
#include "db/pool/pool.hpp"
#include "db/row.hpp"
#include "error/app_error.hpp"
#include "ubl/codes.hpp"
#include "util/amount_text.hpp"
#include "util/dates.hpp"
#include "util/json_record.hpp"
#include "util/text.hpp"
#include "util/uuid.hpp"
#include "util/xml.hpp"

namespace tovanel {
namespace {

using util::Json;
using util::JsonFieldError;

void from_json(const Json& j, Good& g);
void from_json(const Json& j, Partner& p);
void from_json(const Json& j, Transport& t);
void from_json(const Json& j, RouteLoc& l);
void from_json(const Json& j, TransportDoc& d);

// Reads one JSON object field by field; required keys are checked after every present
// key has been read, in field order, so the first missing one is the one reported.
class ObjectReader {
 public:
  explicit ObjectReader(const Json& j) : j_(j) {
    if (!j.is_object()) throw JsonFieldError::wrong_type(j, "an object");
  }

  // Required text: null refused.
  void text(const char* key, std::string& out) {
    if (const Json* v = find(key)) {
      guard(key, [&] { out = string_of(*v); });
    } else {
      missing(key);
    }
  }
  // Text that reads as empty when absent; null refused.
  void text_or_empty(const char* key, std::string& out) {
    if (const Json* v = find(key)) guard(key, [&] { out = string_of(*v); });
  }
  void optional_text(const char* key, std::optional<std::string>& out) {
    if (const Json* v = find(key); v && !v->is_null()) guard(key, [&] { out = string_of(*v); });
  }
  void number(const char* key, double& out) {
    if (const Json* v = find(key)) {
      guard(key, [&] { out = number_of(*v); });
    } else {
      missing(key);
    }
  }
  void optional_number(const char* key, std::optional<double>& out) {
    if (const Json* v = find(key); v && !v->is_null()) guard(key, [&] { out = number_of(*v); });
  }
  void optional_integer(const char* key, std::optional<std::int64_t>& out) {
    if (const Json* v = find(key); v && !v->is_null()) {
      guard(key, [&] {
        std::int64_t value = 0;
        util::json_detail::read_value(*v, value);
        out = value;
      });
    }
  }
  template <class T>
  void record(const char* key, T& out) {
    if (const Json* v = find(key)) {
      guard(key, [&] { from_json(*v, out); });
    } else {
      missing(key);
    }
  }
  template <class T>
  void list(const char* key, std::vector<T>& out) {
    if (const Json* v = find(key)) {
      guard(key, [&] {
        if (!v->is_array()) throw JsonFieldError::wrong_type(*v, "a sequence");
        for (std::size_t i = 0; i < v->size(); ++i) {
          T item{};
          try {
            from_json((*v)[i], item);
          } catch (JsonFieldError& e) {
            e.prepend_index(i);
            throw;
          }
          out.push_back(std::move(item));
        }
      });
    } else {
      missing(key);
    }
  }

  void finish() const {
    if (first_missing_) throw JsonFieldError::missing(*first_missing_);
  }

 private:
  const Json* find(const char* key) const {
    auto it = j_.find(key);
    return it == j_.end() ? nullptr : &*it;
  }
  void missing(const char* key) {
    if (!first_missing_) first_missing_ = key;
  }
  template <class F>
  static void guard(const char* key, F&& f) {
    try {
      f();
    } catch (JsonFieldError& e) {
      e.prepend_key(key);
      throw;
    }
  }
  static std::string string_of(const Json& v) {
    if (!v.is_string()) throw JsonFieldError::wrong_type(v, "a string");
    return v.get<std::string>();
  }
  static double number_of(const Json& v) {
    if (!v.is_number()) throw JsonFieldError::wrong_type(v, "f64");
    return v.get<double>();
  }

  const Json& j_;
  std::optional<std::string> first_missing_;
};

void from_json(const Json& j, Good& g) {
  ObjectReader r(j);
  r.text("codScopOperatiune", g.cod_scop_operatiune);
  r.text_or_empty("codTarifar", g.cod_tarifar);
  r.text("denumireMarfa", g.denumire_marfa);
  r.number("cantitate", g.cantitate);
  r.text("codUnitateMasura", g.cod_unitate_masura);
  r.optional_number("greutateNeta", g.greutate_neta);
  r.number("greutateBruta", g.greutate_bruta);
  r.optional_number("valoareLeiFaraTva", g.valoare_lei_fara_tva);
  r.finish();
}

void from_json(const Json& j, Partner& p) {
  ObjectReader r(j);
  r.text("codTara", p.cod_tara);
  r.text_or_empty("cod", p.cod);
  r.text("denumire", p.denumire);
  r.finish();
}

void from_json(const Json& j, Transport& t) {
  ObjectReader r(j);
  r.text("nrVehicul", t.nr_vehicul);
  r.text_or_empty("nrRemorca1", t.nr_remorca1);
  r.text_or_empty("nrRemorca2", t.nr_remorca2);
  r.text_or_empty("codTaraOrgTransport", t.cod_tara_org_transport);
  r.text_or_empty("codOrgTransport", t.cod_org_transport);
  r.text_or_empty("denumireOrgTransport", t.denumire_org_transport);
  r.text("dataTransport", t.data_transport);
  r.finish();
}

void from_json(const Json& j, RouteLoc& l) {
  ObjectReader r(j);
  r.optional_integer("codPtf", l.cod_ptf);
  r.optional_text("codBirouVamal", l.cod_birou_vamal);
  r.optional_integer("codJudet", l.cod_judet);
  r.text_or_empty("denumireLocalitate", l.denumire_localitate);
  r.text_or_empty("denumireStrada", l.denumire_strada);
  r.text_or_empty("numar", l.numar);
  r.text_or_empty("codPostal", l.cod_postal);
  r.text_or_empty("alteInfo", l.alte_info);
  r.finish();
}

void from_json(const Json& j, TransportDoc& d) {
  ObjectReader r(j);
  r.text("tipDocument", d.tip_document);
  r.text_or_empty("numarDocument", d.numar_document);
  r.text_or_empty("dataDocument", d.data_document);
  r.finish();
}

bool commands_etransport_blank(const std::string& text) { return util::trim(text).empty(); }

constexpr const char* kOperationCodes[] = {"10", "12", "14", "20", "22", "24",
                                           "30", "40", "50", "60", "70"};

void check_route_location(const RouteLoc& loc, const char* label, std::vector<std::string>& out) {
  if (loc.cod_ptf) return;
  if (loc.cod_birou_vamal && !commands_etransport_blank(*loc.cod_birou_vamal)) return;
  if (loc.cod_judet && !commands_etransport_blank(loc.denumire_localitate)) {
    if (commands_etransport_blank(loc.denumire_strada)) {
      out.push_back(fmt::format(
          "Locul de {}: lipsește strada (denumireStrada) — obligatorie în schema e-Transport.",
          label));
    }
    return;
  }
  out.push_back(fmt::format(
      "Locul de {} incomplet: completați județul + localitatea + strada, sau un punct de "
      "frontieră / birou vamal.",
      label));
}

// A text attribute: trimmed first, so surrounding blanks neither reach the authority nor
// push the value's end past the cut, then cleaned of characters XML 1.0 forbids and cut
// to `max` characters.
std::string cut(std::string_view text, std::size_t max) {
  return util::sanitize_xml_text(util::trim(text), max);
}

std::string commands_etransport_number_text(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.2f", value);
  return buffer;
}

std::string unit_code(const std::string& unit) {
  static const char* kKnown[] = {"PR",  "H87", "HUR", "KGM", "GRM", "LTR", "MLT", "MTR",
                                 "MTK", "MTQ", "KMT", "TNE", "SET", "MON", "DAY", "NIU"};
  const std::string trimmed = util::trim(unit);
  const std::string upper = util::ascii_upper(trimmed);
  for (const char* k : kKnown) {
    if (upper == k) return cut(upper, 3);
  }
  return cut(ubl::map_unit_code(trimmed), 3);
}

using Attributes = std::vector<util::XmlAttribute>;

// Holds the attribute texts alive while the writer reads their views.
struct AttributeList {
  std::vector<std::pair<std::string, std::string>> items;
  void always(const char* name, std::string value) { items.emplace_back(name, std::move(value)); }
  void if_not_blank(const char* name, const std::string& value, std::size_t max) {
    if (!commands_etransport_blank(value)) items.emplace_back(name, cut(value, max));
  }
  Attributes view() const {
    Attributes out;
    for (const auto& [n, v] : items) out.push_back({n, v});
    return out;
  }
};

void write_route_location(util::XmlWriter& w, const char* element, const RouteLoc& loc) {
  AttributeList a;
  if (loc.cod_ptf) {
    a.always("codPtf", std::to_string(*loc.cod_ptf));
    util::write_xml_empty(w, element, a.view());
    return;
  }
  if (loc.cod_birou_vamal) {
    a.always("codBirouVamal", cut(*loc.cod_birou_vamal, 20));
    util::write_xml_empty(w, element, a.view());
    return;
  }
  if (loc.cod_judet) a.always("codJudet", std::to_string(*loc.cod_judet));
  a.if_not_blank("denumireLocalitate", loc.denumire_localitate, 100);
  a.if_not_blank("denumireStrada", loc.denumire_strada, 100);
  a.if_not_blank("numar", loc.numar, 20);
  a.if_not_blank("codPostal", loc.cod_postal, 10);
  a.if_not_blank("alteInfo", loc.alte_info, 200);
  util::write_xml_start(w, element);
  util::write_xml_empty(w, "locatie", a.view());
  util::write_xml_end(w, element);
}

std::chrono::year_month_day local_today() {
  const std::string iso = util::today_local_iso();
  return util::parse_iso_date(iso).value_or(std::chrono::year_month_day{});
}

void refuse_invalid(const Declaration& d) {
  const auto messages = all_messages(d, local_today());
  if (messages.empty()) return;
  std::string text = "Declarație e-Transport invalidă: ";
  for (std::size_t i = 0; i < messages.size(); ++i) {
    if (i > 0) text += "; ";
    text += messages[i];
  }
  throw AppError::validation(text);
}

}  // namespace

void from_json(const Json& j, Declaration& d) {
  ObjectReader r(j);
  r.text("codDeclarant", d.cod_declarant);
  r.text_or_empty("refDeclarant", d.ref_declarant);
  r.text("codTipOperatiune", d.cod_tip_operatiune);
  r.list("goods", d.goods);
  r.record("partner", d.partner);
  r.record("transport", d.transport);
  r.record("locStart", d.loc_start);
  r.record("locFinal", d.loc_final);
  r.list("documents", d.documents);
  r.finish();
}

// The argument is only read; an empty object stands in where a record is written.
void to_json(Json& j, const Declaration&) { j = Json::object(); }

std::string strip_ro_prefix(std::string_view code) { return anaf::strip_ro_prefix(code); }

std::vector<std::string> validate_declaration(const Declaration& d) {
  std::vector<std::string> out;
  if (commands_etransport_blank(d.cod_declarant))
    out.push_back("Lipsește codul declarantului (CUI).");
  const std::string op = util::trim(d.cod_tip_operatiune);
  if (op.empty()) {
    out.push_back("Lipsește tipul operațiunii (codTipOperatiune).");
  } else {
    bool known = false;
    for (const char* c : kOperationCodes) known = known || op == c;
    if (!known) {
      out.push_back(fmt::format("Tip operațiune invalid: '{}' (permise: {}).", op,
                                "10/12/14/20/22/24/30/40/50/60/70"));
    }
  }
  if (d.goods.empty()) {
    out.push_back("Cel puțin o linie de marfă este obligatorie.");
  } else {
    for (std::size_t i = 0; i < d.goods.size(); ++i) {
      const Good& g = d.goods[i];
      const std::size_t n = i + 1;
      if (commands_etransport_blank(g.denumire_marfa))
        out.push_back(fmt::format("Marfa {}: denumirea este obligatorie.", n));
      if (!(g.cantitate > 0))
        out.push_back(fmt::format("Marfa {}: cantitatea trebuie să fie > 0.", n));
      if (commands_etransport_blank(g.cod_unitate_masura)) {
        out.push_back(fmt::format("Marfa {}: unitatea de măsură este obligatorie.", n));
      }
      if (!(g.greutate_bruta > 0)) {
        out.push_back(fmt::format("Marfa {}: greutatea brută trebuie să fie > 0.", n));
      }
      if (commands_etransport_blank(g.cod_scop_operatiune)) {
        out.push_back(fmt::format("Marfa {}: codul scop operațiune este obligatoriu.", n));
      }
      // Beyond the decimal range the declaration would carry a number hundreds of digits long.
      const auto fits = [](const std::optional<double>& v) {
        return !v || util::amount_of_double(*v).has_value();
      };
      if (!fits(g.cantitate) || !fits(g.greutate_neta) || !fits(g.greutate_bruta) ||
          !fits(g.valoare_lei_fara_tva)) {
        out.push_back(util::too_large_text(n, g.denumire_marfa));
      }
    }
  }
  if (commands_etransport_blank(d.partner.denumire))
    out.push_back("Lipsește denumirea partenerului comercial.");
  if (commands_etransport_blank(d.partner.cod_tara))
    out.push_back("Lipsește codul de țară al partenerului.");
  if (commands_etransport_blank(d.transport.nr_vehicul))
    out.push_back("Lipsește numărul de înmatriculare al vehiculului.");
  if (commands_etransport_blank(d.transport.cod_tara_org_transport)) {
    out.push_back(
        "Lipsește țara organizatorului transportului (codTaraOrgTransport) — obligatorie în "
        "schema e-Transport.");
  }
  if (commands_etransport_blank(d.transport.denumire_org_transport)) {
    out.push_back(
        "Lipsește denumirea organizatorului transportului (denumireOrgTransport) — obligatorie "
        "în schema e-Transport.");
  }
  if (commands_etransport_blank(d.transport.data_transport))
    out.push_back("Lipsește data transportului.");
  if (d.documents.empty()) out.push_back("Cel puțin un document de transport este obligatoriu.");
  check_route_location(d.loc_start, "plecare", out);
  check_route_location(d.loc_final, "sosire", out);
  return out;
}

std::optional<std::string> check_transport_date(const std::string& text,
                                                std::chrono::year_month_day today) {
  const std::string t = util::trim(text);
  if (t.empty()) return std::nullopt;
  const auto date = util::parse_iso_date(t);
  if (!date) {
    return fmt::format(
        "Data transportului '{}' nu este o dată calendaristică validă (format AAAA-LL-ZZ).", t);
  }
  const auto days = (std::chrono::sys_days(*date) - std::chrono::sys_days(today)).count();
  if (days < 0) {
    return std::string(
        "Data transportului este în trecut — codul UIT se obține înainte de începerea "
        "transportului.");
  }
  if (days > 3) {
    return std::string(
        "Data transportului depășește fereastra de 3 zile calendaristice pentru obținerea "
        "codului UIT (OUG 41/2022 art. 11).");
  }
  return std::nullopt;
}

std::vector<std::string> all_messages(const Declaration& d, std::chrono::year_month_day today) {
  auto out = validate_declaration(d);
  if (auto m = check_transport_date(d.transport.data_transport, today)) out.push_back(*m);
  return out;
}

std::string write_etransport_xml(const Declaration& d) {
  util::XmlWriter w = util::new_xml_writer();
  AttributeList root;
  root.always("xmlns", "mfp:anaf:dgti:eTransport:declaratie:v2");
  root.always("xmlns:xsi", "http://www.w3.org/2001/XMLSchema-instance");
  root.always("codDeclarant", cut(strip_ro_prefix(d.cod_declarant), 13));
  root.if_not_blank("refDeclarant", d.ref_declarant, 50);
  util::write_xml_start(w, "eTransport", root.view());
  AttributeList notice;
  notice.always("codTipOperatiune", cut(d.cod_tip_operatiune, 4));
  util::write_xml_start(w, "notificare", notice.view());
  for (const Good& g : d.goods) {
    AttributeList a;
    a.always("codScopOperatiune", cut(g.cod_scop_operatiune, 6));
    a.if_not_blank("codTarifar", g.cod_tarifar, 8);
    a.always("denumireMarfa", cut(g.denumire_marfa, 200));
    a.always("cantitate", commands_etransport_number_text(g.cantitate));
    a.always("codUnitateMasura", unit_code(g.cod_unitate_masura));
    if (g.greutate_neta)
      a.always("greutateNeta", commands_etransport_number_text(*g.greutate_neta));
    a.always("greutateBruta", commands_etransport_number_text(g.greutate_bruta));
    if (g.valoare_lei_fara_tva)
      a.always("valoareLeiFaraTva", commands_etransport_number_text(*g.valoare_lei_fara_tva));
    util::write_xml_empty(w, "bunuriTransportate", a.view());
  }
  {
    AttributeList a;
    a.always("codTara", cut(d.partner.cod_tara, 2));
    a.if_not_blank("cod", d.partner.cod, 30);
    a.always("denumire", cut(d.partner.denumire, 200));
    util::write_xml_empty(w, "partenerComercial", a.view());
  }
  {
    const Transport& t = d.transport;
    AttributeList a;
    a.always("nrVehicul", cut(t.nr_vehicul, 20));
    a.if_not_blank("nrRemorca1", t.nr_remorca1, 20);
    a.if_not_blank("nrRemorca2", t.nr_remorca2, 20);
    a.if_not_blank("codTaraOrgTransport", t.cod_tara_org_transport, 2);
    a.if_not_blank("codOrgTransport", t.cod_org_transport, 30);
    a.if_not_blank("denumireOrgTransport", t.denumire_org_transport, 200);
    a.always("dataTransport", cut(t.data_transport, 10));
    util::write_xml_empty(w, "dateTransport", a.view());
  }
  write_route_location(w, "locStartTraseuRutier", d.loc_start);
  write_route_location(w, "locFinalTraseuRutier", d.loc_final);
  for (const TransportDoc& doc : d.documents) {
    AttributeList a;
    a.always("tipDocument", cut(doc.tip_document, 4));
    a.if_not_blank("numarDocument", doc.numar_document, 50);
    a.if_not_blank("dataDocument", doc.data_document, 10);
    util::write_xml_empty(w, "documenteTransport", a.view());
  }
  util::write_xml_end(w, "notificare");
  util::write_xml_end(w, "eTransport");
  return util::finish_xml_writer(std::move(w));
}

}  // namespace tovanel

namespace tovanel {
namespace {

struct DeclarationArgs {
  Declaration declaration;
};
TOVANEL_JSON_RECORD(DeclarationArgs, declaration)

struct CommandsEtransportCompanyArgs {
  std::string company_id;
};
TOVANEL_JSON_RECORD(CommandsEtransportCompanyArgs, company_id)

struct CommandsEtransportSubmitArgs {
  std::string company_id;
  Declaration declaration;
  bool test_mode = false;
};
TOVANEL_JSON_RECORD(CommandsEtransportSubmitArgs, company_id, declaration, test_mode)

struct SubmitAnswer {
  std::string index_incarcare;
  std::optional<std::string> uit;
};
TOVANEL_JSON_RECORD_NAMED(SubmitAnswer, (index_incarcare, "index_incarcare"), (uit, "UIT"))

struct EtransportRecord {
  std::string id;
  std::string company_id;
  std::optional<std::string> uit;
  std::string index_incarcare;
  std::string cod_tip_operatiune;
  std::string partner_name;
  std::string vehicle;
  bool test_mode = false;
  std::int64_t submitted_at = 0;
  std::int64_t expires_at = 0;
};
TOVANEL_JSON_RECORD(EtransportRecord, id, company_id, uit, index_incarcare, cod_tip_operatiune,
                    partner_name, vehicle, test_mode, submitted_at, expires_at)

constexpr const char* kListDeclarations =
    "SELECT id, company_id, uit, index_incarcare, cod_tip_operatiune, partner_name, vehicle, "
    "test_mode, submitted_at, expires_at FROM etransport_declarations WHERE company_id = ?1 "
    "ORDER BY submitted_at DESC LIMIT 200";

constexpr const char* kInsertDeclaration =
    "INSERT INTO etransport_declarations (id, company_id, uit, index_incarcare, "
    "cod_tip_operatiune, partner_name, vehicle, test_mode, submitted_at, expires_at) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)";

constexpr std::string_view kCommandsEtransportTarget = "zelvoran_desktop_lib::commands::etransport";
// A UIT is valid 15 days for intra-community acquisitions (10, 70), else 5.
constexpr std::int64_t kLongValidity = 15 * 86'400;
constexpr std::int64_t kShortValidity = 5 * 86'400;

std::int64_t validity_seconds(std::string_view operation) {
  const std::string code = util::trim(operation);
  return code == "10" || code == "70" ? kLongValidity : kShortValidity;
}

SubmitAnswer etransport_submit(const AppState& state, App& app,
                               const CommandsEtransportSubmitArgs& args) {
  const Declaration& d = args.declaration;
  refuse_invalid(d);
  const db::Company company = db::fetch_company(state.pool(), args.company_id);
  const std::string xml = write_etransport_xml(d);
  auto token = anaf::require_anaf_token(state.pool(), state.token_refresh_lock(), app.credentials(),
                                        args.company_id);
  if (!token) throw AppError::other(token.error());

  const anaf::AnafClient client = anaf::anaf_base_url(args.test_mode);
  auto sent = anaf::upload_etransport(client, *token, company.cui, xml);
  if (!sent && sent.error() == anaf::kUnauthorized) {
    auto fresh = anaf::ensure_company_token(state.pool(), state.token_refresh_lock(),
                                            app.credentials(), args.company_id, *token);
    if (!fresh) throw AppError::other(std::string(anaf::kUnauthorized));
    sent = anaf::upload_etransport(client, *fresh, company.cui, xml);
  }
  if (!sent) throw AppError::other(sent.error());

  const std::int64_t submitted_at = anaf::anaf_clock()->now_unix();
  const std::int64_t expires_at = submitted_at + validity_seconds(d.cod_tip_operatiune);
  // The authority has the declaration: a register row that cannot be written is logged,
  // and the UIT is still answered.
  try {
    auto conn = state.pool().acquire();
    conn->prepare(kInsertDeclaration)
        .bind(1, util::uuid_v4())
        .bind(2, args.company_id)
        .bind(3, sent->uit)
        .bind(4, sent->index_incarcare)
        .bind(5, d.cod_tip_operatiune)
        .bind(6, d.partner.denumire)
        .bind(7, d.transport.nr_vehicul)
        .bind(8, args.test_mode)
        .bind(9, submitted_at)
        .bind(10, expires_at)
        .exec();
  } catch (const std::exception& e) {
    log::warn(kCommandsEtransportTarget, "e-Transport: nu s-a putut salva evidența UIT (non-fatal)",
              {{"error", e.what()}});
  }
  return {sent->index_incarcare, sent->uit};
}

std::vector<std::string> etransport_validate(const DeclarationArgs& args) {
  const std::string iso = util::today_local_iso();
  return all_messages(args.declaration,
                      util::parse_iso_date(iso).value_or(std::chrono::year_month_day{}));
}

std::string etransport_generate_xml(const DeclarationArgs& args) {
  refuse_invalid(args.declaration);
  return write_etransport_xml(args.declaration);
}

std::vector<EtransportRecord> list_etransport_declarations(
    const AppState& state, const CommandsEtransportCompanyArgs& args) {
  auto conn = state.pool().acquire();
  auto st = conn->prepare(kListDeclarations);
  st.bind(1, args.company_id);
  std::vector<EtransportRecord> out;
  while (st.step()) {
    EtransportRecord r;
    r.id = db::text(st, 0, "id");
    r.company_id = db::text(st, 1, "company_id");
    r.uit = st.optional_text(2);
    r.index_incarcare = db::text(st, 3, "index_incarcare");
    r.cod_tip_operatiune = db::text(st, 4, "cod_tip_operatiune");
    r.partner_name = db::text(st, 5, "partner_name");
    r.vehicle = db::text(st, 6, "vehicle");
    r.test_mode = db::flag(st, 7, "test_mode");
    r.submitted_at = db::int64(st, 8, "submitted_at");
    r.expires_at = db::int64(st, 9, "expires_at");
    out.push_back(std::move(r));
  }
  return out;
}

}  // namespace

void register_etransport_commands(CommandRegistry& registry) {
  registry.add("etransport_validate", etransport_validate);
  registry.add("etransport_generate_xml", etransport_generate_xml);
  registry.add("list_etransport_declarations", list_etransport_declarations);
  registry.add("etransport_submit", etransport_submit);
}

}  // namespace tovanel
