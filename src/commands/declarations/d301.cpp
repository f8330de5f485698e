#include "commands/declarations/d301.hpp"

#include <array>

#include <fmt/format.h>

#include "commands/declarations/export_records.hpp"
#include "db/companies/companies.hpp"
#include "db/declarations/d301_rows.hpp"
#include "domain/declarations/d301.hpp"
#include "domain/declarations/export.hpp"
#include "error/app_error.hpp"
#include "util/decimal_json.hpp"
#include "util/export_path.hpp"
#include "util/json_record.hpp"
#include "util/text.hpp"

namespace tovanel::db {
TOVANEL_JSON_RECORD(D301Row, tip_operatie, nr_doc, data_doc, val_valuta, tip_valuta, curs_valutar,
                    baza, tva)
}  // namespace tovanel::db

namespace tovanel {
namespace {

// A decimal arrives as a text or as a JSON number; a number is read from its shortest
// text, so 0.1 stays 0.1.
void read_d301_decimal(const util::Json& v, std::string_view key, util::Decimal& out) {
  std::optional<util::Decimal> d;
  if (v.is_string())
    d = util::Decimal::parse_with_exponent(util::trim(v.get<std::string>()));
  else if (v.is_number())
    d = util::Decimal::parse_with_exponent(v.dump());
  if (!d) {
    auto e = v.is_string() || v.is_number()
                 ? util::JsonFieldError::bad_value("expected a decimal number")
                 : util::JsonFieldError::wrong_type(v, "a decimal number");
    e.prepend_key(key);
    throw e;
  }
  out = *d;
}

}  // namespace
}  // namespace tovanel

namespace tovanel::domain {

void to_json(util::Json& out, const D301Sectiune& r) {
  out = {{"tipOperatie", r.tip_operatie}, {"nrDoc", r.nr_doc},
         {"dataDoc", r.data_doc},         {"valValuta", r.val_valuta.to_string()},
         {"tipValuta", r.tip_valuta},     {"cursValutar", r.curs_valutar.to_string()},
         {"baza", r.baza.to_string()},    {"tva", r.tva.to_string()}};
}

void from_json(const util::Json& value, D301Sectiune& out) {
  if (!value.is_object()) throw util::JsonFieldError::wrong_type(value, "an object");
  util::json_detail::read_member(value, "tipOperatie", out.tip_operatie);
  util::json_detail::read_member(value, "nrDoc", out.nr_doc);
  util::json_detail::read_member(value, "dataDoc", out.data_doc);
  util::json_detail::read_member(value, "tipValuta", out.tip_valuta);
  for (const auto& [key, field] :
       {std::pair{"valValuta", &out.val_valuta}, std::pair{"cursValutar", &out.curs_valutar},
        std::pair{"baza", &out.baza}, std::pair{"tva", &out.tva}}) {
    const util::Json* v = util::json_detail::find_member(value, key);
    if (v == nullptr) throw util::JsonFieldError::missing(key);
    read_d301_decimal(*v, key, *field);
  }
}

}  // namespace tovanel::domain

namespace tovanel {
namespace {

constexpr std::string_view kVatPayer =
    "D301: compania este înregistrată în scopuri de TVA (art.316) și depune D300, nu D301.";
constexpr std::string_view kDeclarationsD301BadMonth =
    "D301: luna {} nu este validă — alegeți o lună între 1 și 12.";

struct D301Data {
  std::vector<domain::D301Sectiune> sectiuni;
};
TOVANEL_JSON_RECORD(D301Data, sectiuni)

struct AggregateArgs {
  std::string company_id;
  std::uint32_t luna = 0;
  std::int32_t an = 0;
};
TOVANEL_JSON_RECORD(AggregateArgs, company_id, luna, an)

struct PreviewD301Args {
  std::string company_id;
  std::uint32_t luna = 0;
  std::int32_t an = 0;
  std::uint8_t d_rec = 0;
  D301Data data;
};
TOVANEL_JSON_RECORD(PreviewD301Args, company_id, luna, an, d_rec, data)

struct D301ExportParams {
  std::string company_id;
  std::uint32_t luna = 0;
  std::int32_t an = 0;
  std::uint8_t d_rec = 0;
  D301Data data;
  std::string dest_path;
  std::optional<bool> skip_duk_override;
};
TOVANEL_JSON_RECORD(D301ExportParams, company_id, luna, an, d_rec, data, dest_path,
                    skip_duk_override)

struct ExportD301Args {
  D301ExportParams params;
};
TOVANEL_JSON_RECORD(ExportD301Args, params)

// The month's first day; a month outside the year is refused, never sent as a period
// that matches nothing.
std::string first_day(std::uint32_t luna, std::int32_t an) {
  if (luna < 1 || luna > 12)
    throw AppError::validation(fmt::format(kDeclarationsD301BadMonth, luna));
  return fmt::format("{:04}-{:02}-01", an, luna);
}

std::string last_day(std::uint32_t luna, std::int32_t an) {
  static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (an % 4 == 0 && an % 100 != 0) || an % 400 == 0;
  return fmt::format("{:04}-{:02}-{:02}", an, luna, luna == 2 && leap ? 29 : kDays[luna - 1]);
}

std::string declarations_d301_digits_of(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c >= '0' && c <= '9') out += c;
  return out;
}

std::string build_d301(const AppState& state, const std::string& company_id, std::uint32_t luna,
                       std::int32_t an, std::uint8_t d_rec,
                       const std::vector<domain::D301Sectiune>& rows) {
  const std::string from = first_day(luna, an);
  const domain::FormVersion version = domain::lookup_form_version(domain::DeclKind::D301, from);
  const db::Company c = db::fetch_company(state.pool(), company_id);
  const domain::D301Company company{
      c.legal_name, c.address,   c.city,
      c.county,     c.phone,     c.email,
      c.iban,       c.bank_name, db::vat_payer_on(state.pool(), company_id, from)};
  const domain::D301Header header =
      domain::build_d301_header(company, declarations_d301_digits_of(c.cui), luna, an, d_rec);
  return domain::write_d301_xml(header, rows, version);
}

std::vector<db::D301Row> aggregate_d301_rows(const AppState& state, const AggregateArgs& a) {
  const std::string from = first_day(a.luna, a.an);
  // The status of the month itself: a registration later leaves the month's return as it was.
  if (db::vat_payer_on(state.pool(), a.company_id, from))
    throw AppError::validation(std::string(kVatPayer));
  return db::propose_d301_rows(state.pool(), a.company_id, from, last_day(a.luna, a.an));
}

std::string preview_d301_xml(const AppState& state, const PreviewD301Args& a) {
  return build_d301(state, a.company_id, a.luna, a.an, a.d_rec, a.data.sectiuni);
}

domain::ExportResult export_d301_xml(const AppState& state, const ExportD301Args& args) {
  const D301ExportParams& p = args.params;
  util::validate_export_path(p.dest_path);
  domain::DeclarationExport request;
  request.company_id = p.company_id;
  request.validator_kind = domain::DeclKind::D301;
  request.kind = "D301";
  request.period = first_day(p.luna, p.an).substr(0, 7);
  request.is_rectificative = p.d_rec != 0;
  request.dest_path = p.dest_path;
  request.skip_duk_override = p.skip_duk_override.value_or(false);
  request.months = {request.period};
  return domain::export_declaration(state.pool(), domain::installed_duk_kit(), request, [&](auto&) {
    return build_d301(state, p.company_id, p.luna, p.an, p.d_rec, p.data.sectiuni);
  });
}

}  // namespace

void register_d301_commands(CommandRegistry& registry) {
  registry.add("aggregate_d301_rows", aggregate_d301_rows);
  registry.add("preview_d301_xml", preview_d301_xml);
  registry.add("export_d301_xml", export_d301_xml);
}

}  // namespace tovanel
