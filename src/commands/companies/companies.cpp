#include "commands/companies/companies.hpp"

#include <utf8proc.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <mutex>

#include <fmt/format.h>

#include "db/adjustments/fx_revaluation.hpp"
#include "db/audit.hpp"
#include "db/bank/bnr_rates.hpp"
#include "db/gl/revenue_base.hpp"
#include "domain/declarations/thresholds.hpp"
#include "error/app_error.hpp"
#include "ipc/dispatcher.hpp"
#include "ipc/gate.hpp"
#include "net/https_post.hpp"
#include "state/app_state.hpp"
#include "util/counties.hpp"
#include "util/cui.hpp"
#include "util/dates.hpp"
#include "util/text.hpp"
#include "util/uuid.hpp"

namespace tovanel {
namespace {

using util::Decimal;
using util::Json;
using util::RoundingMode;

constexpr const char* kDuplicateCui = "Există deja o companie cu CUI {}";
constexpr const char* kCommandsCompaniesCountyUnknown =
    "Județ necunoscut: '{}'. Alegeți județul din listă (codul auto, de ex. BV, CJ sau B pentru "
    "București).";
constexpr const char* kCountyRequired = "Județul este obligatoriu pentru o adresă din România.";
constexpr const char* kNextNumberInvalid =
    "Numărul următoarei facturi trebuie să fie un număr întreg de la 1 la 999999999 (de ex. 1 "
    "sau 0001), nu '{}'.";
constexpr const char* kNextNumberUsed =
    "Numărul următoarei facturi nu poate fi {}: numerele până la {} sunt deja folosite.";
constexpr const char* kVatPeriodInvalid =
    "Perioada fiscală TVA trebuie să fie lunară sau trimestrială, nu „{}”.";
constexpr const char* kVatPayerSinceInvalid =
    "Data de la care se aplică statutul de plătitor de TVA este invalidă: „{}” (AAAA-LL-ZZ).";
constexpr const char* kActiveChangeForbidden =
    "Nu aveți dreptul să dezactivați sau să reactivați o companie.";
constexpr const char* kEurRonOutOfRange = "Cursul EUR/RON este în afara intervalului acceptat.";
constexpr double kMaxEurRon = 1000.0;
constexpr const char* kCuiNotNumber = "CUI invalid: {}";
constexpr const char* kServiceAddressRefused = "Adresa serviciului nu este permisă: {}";

constexpr const char* kCashVatExceeded =
    "Ați depășit plafonul TVA la încasare de {} lei. Treceți la exigibilitate normală de la "
    "sfârșitul perioadei fiscale următoare celei în care l-ați depășit; depuneți declarația de "
    "mențiuni până pe 20 (OUG 8/2026).";
constexpr const char* kCashVatApproaching =
    "Vă apropiați de plafonul TVA la încasare de {} lei — monitorizați cifra de afaceri.";
constexpr const char* kMicroExceeded =
    "Ați depășit plafonul micro de 100.000 EUR. Treceți la impozit pe profit (16%) începând cu "
    "trimestrul în care a fost depășit plafonul (OUG 89/2025).";
constexpr const char* kMicroApproaching =
    "Vă apropiați de plafonul micro de 100.000 EUR — monitorizați cifra de afaceri pentru a "
    "anticipa trecerea la impozit pe profit.";

constexpr const char* kViesCountryInvalid =
    "Cod de țară invalid: '{}' — trebuie să fie exact 2 litere (ex: DE, FR, IT).";
constexpr const char* kViesNotEu =
    "Țara '{}' nu este stat membru al UE — VIES verifică doar coduri de TVA din statele membre.";
// The member states VIES answers for, by their VIES prefix (Greece EL, Northern Ireland XI).
constexpr std::string_view kViesCountries[] = {
    "AT", "BE", "BG", "CY", "CZ", "DE", "DK", "EE", "EL", "ES", "FI", "FR", "HR", "HU",
    "IE", "IT", "LT", "LU", "LV", "MT", "NL", "PL", "PT", "RO", "SE", "SI", "SK", "XI"};
constexpr const char* kViesRequestFailed = "VIES request failed: {}";
constexpr const char* kViesParseError = "VIES response parse error: {}";
constexpr const char* kViesTemporary =
    "{} — serviciul VIES este temporar indisponibil. Încercați din nou.";

constexpr const char* kRegisterPath = "/api/PlatitorTvaRest/v9/tva";
constexpr const char* kViesPath = "/taxation_customs/vies/rest-api/check-vat-number";

constexpr std::int64_t kMicroCeilingEur = 100000;
constexpr std::int64_t kVatRegistrationCeiling = 395000;

// ---- arguments ----------------------------------------------------------------------------

struct CommandsCompaniesIdArgs {
  std::string id;
};
TOVANEL_JSON_RECORD(CommandsCompaniesIdArgs, id)

struct CreateCompanyArgs {
  CreateCompanyInput input;
};
TOVANEL_JSON_RECORD(CreateCompanyArgs, input)

struct UpdateCompanyArgs {
  std::string id;
  UpdateCompanyInput input;
};
TOVANEL_JSON_RECORD(UpdateCompanyArgs, id, input)

struct CommandsCompaniesCompanyIdArgs {
  std::string company_id;
};
TOVANEL_JSON_RECORD(CommandsCompaniesCompanyIdArgs, company_id)

// Without `eur_ron` the rate is the national bank's of the previous year's end, as kept.
constexpr const char* kNoKeptEurRate =
    "Cursul BNR EUR din {} nu este păstrat în program: preluați-l de la BNR sau introduceți-l "
    "în declarația D100; plafonul micro se calculează după acest curs.";

struct TaxRegimeArgs {
  std::string company_id;
  std::int32_t year = 0;
  std::optional<double> eur_ron;
};
TOVANEL_JSON_RECORD(TaxRegimeArgs, company_id, year, eur_ron)

struct VatRegistrationArgs {
  std::string company_id;
  std::int32_t year = 0;
};
TOVANEL_JSON_RECORD(VatRegistrationArgs, company_id, year)

struct CuiArgs {
  std::string cui;
};
TOVANEL_JSON_RECORD(CuiArgs, cui)

struct ViesArgs {
  std::string country_code;
  std::string vat_number;
};
TOVANEL_JSON_RECORD(ViesArgs, country_code, vat_number)

// ---- companies ----------------------------------------------------------------------------

db::CompanyFields fields_of(const CreateCompanyInput& in) {
  db::CompanyFields f;
  f.legal_name = in.legal_name;
  f.trade_name = in.trade_name;
  f.registry_number = in.registry_number;
  f.vat_payer = in.vat_payer.value_or(true);
  f.address = in.address;
  f.city = in.city;
  f.county = in.county;
  f.postal_code = in.postal_code;
  f.country = in.country.value_or("RO");
  f.email = in.email;
  f.phone = in.phone;
  f.contact_person = in.contact_person;
  if (in.iban) f.iban = util::compact_iban(*in.iban);
  f.bank_name = in.bank_name;
  f.invoice_series = in.invoice_series.value_or("FACT");
  f.tax_regime = in.tax_regime.value_or("micro");
  return f;
}

// A Romanian address takes its county from the official list; the stored form is the code.
// Other countries keep the county as typed.
std::string commands_companies_checked_county(std::string_view county,
                                              std::optional<std::string_view> country) {
  if (!util::is_romania(country)) return std::string(county);
  if (util::trim(county).empty()) throw AppError::validation(kCountyRequired);
  auto code = util::county_code_of(county);
  if (!code) throw AppError::validation(fmt::format(kCommandsCompaniesCountyUnknown, county));
  return *std::move(code);
}

std::optional<std::string_view> view_of(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return std::string_view(*text);
}

// "1", "0001" -> 1; anything but 1 to 999999999 is refused.
std::int64_t next_number_of(std::string_view typed) {
  const std::string text = util::trim(typed);
  const bool digits = !text.empty() && text.size() <= 12 &&
                      text.find_first_not_of("0123456789") == std::string::npos;
  std::int64_t value = digits ? std::stoll(text) : 0;
  if (value < 1 || value > 999999999) {
    throw AppError::validation(fmt::format(kNextNumberInvalid, typed));
  }
  return value;
}

// A counter may go back only while the company has no invoice: numbers already given to
// invoices are not handed out twice.
void refuse_used_number(db::Pool& pool, const db::Company& company, std::int64_t next) {
  if (next <= company.last_invoice_number && db::count_company_invoices(pool, company.id) > 0) {
    throw AppError::validation(fmt::format(kNextNumberUsed, next, company.last_invoice_number));
  }
}

template <class T>
void merge(T& stored, const std::optional<T>& given) {
  if (given) stored = *given;
}
template <class T>
void merge(std::optional<T>& stored, const std::optional<T>& given) {
  if (given) stored = *given;
}

std::vector<db::Company> list_companies(const AppState& state) {
  return db::fetch_companies(state.pool());
}

db::Company get_company(const AppState& state, const CommandsCompaniesIdArgs& args) {
  return db::fetch_company(state.pool(), args.id);
}

db::Company create_company(const AppState& state, const CreateCompanyArgs& args) {
  const auto& in = args.input;
  db::validate_company_cui(in.cui);
  db::CompanyFields fields = fields_of(in);
  // The code is stored as the forms want it, digits only; an "RO" in front of it is the
  // sign of a VAT payer.
  const std::string cui = util::declared_fiscal_code(in.cui);
  if (util::to_upper(util::trim(in.cui)).rfind("RO", 0) == 0) fields.vat_payer = true;
  fields.county = commands_companies_checked_county(in.county, view_of(in.country));
  // 0: the counter stays as it is.
  const std::int64_t next_number =
      in.next_invoice_number ? next_number_of(*in.next_invoice_number) : 0;
  auto& pool = state.pool();
  const auto existing = db::find_company_by_cui(pool, in.cui);
  if (existing && existing->is_active) {
    throw AppError::conflict(fmt::format(kDuplicateCui, in.cui));
  }
  if (existing && next_number > 0) refuse_used_number(pool, *existing, next_number);
  const std::int64_t now = unix_seconds_now();
  std::string id;
  if (!existing) {
    id = util::uuid_v7();
    db::insert_company(pool, id, cui, fields, now);
  } else {
    // A soft-deleted company comes back in place, so its numbering and documents carry on.
    id = existing->id;
    db::reactivate_company(pool, id, fields, now);
  }
  if (next_number > 0) db::set_last_invoice_number(pool, id, next_number - 1);
  db::Company company = db::fetch_company(pool, id);
  db::write_audit_log(pool, "company_created", "company", company.id, company.id, company.cui);
  return company;
}

db::Company update_company(const AppState& state, const UpdateCompanyArgs& args) {
  auto& pool = state.pool();
  db::Company c = db::fetch_company(pool, args.id);
  const auto& in = args.input;
  // Retiring or reactivating is a deletion in effect: only roles that may delete
  // companies may do it here too.
  if (in.is_active && *in.is_active != c.is_active &&
      !role_allows(state.role_code(), "delete_company")) {
    throw AppError::validation(kActiveChangeForbidden);
  }
  merge(c.legal_name, in.legal_name);
  merge(c.trade_name, in.trade_name);
  merge(c.registry_number, in.registry_number);
  const bool status_changed = in.vat_payer && *in.vat_payer != c.vat_payer;
  const std::string status_since =
      in.vat_payer_since ? util::trim(*in.vat_payer_since) : util::today_local_iso();
  if (status_changed && !util::parse_iso_date(status_since))
    throw AppError::validation(fmt::format(kVatPayerSinceInvalid, status_since));
  merge(c.vat_payer, in.vat_payer);
  merge(c.cash_vat, in.cash_vat);
  merge(c.address, in.address);
  merge(c.city, in.city);
  merge(c.county, in.county);
  merge(c.postal_code, in.postal_code);
  merge(c.country, in.country);
  merge(c.email, in.email);
  merge(c.phone, in.phone);
  merge(c.contact_person, in.contact_person);
  merge(c.iban, in.iban ? std::optional(util::compact_iban(*in.iban)) : std::nullopt);
  merge(c.bank_name, in.bank_name);
  merge(c.is_active, in.is_active);
  merge(c.spv_enabled, in.spv_enabled);
  merge(c.tax_regime, in.tax_regime);
  merge(c.invoice_series, in.invoice_series);
  merge(c.logo_path, in.logo_path);
  if (in.vat_period) {
    if (*in.vat_period != "monthly" && *in.vat_period != "quarterly")
      throw AppError::validation(fmt::format(kVatPeriodInvalid, *in.vat_period));
    c.vat_period = *in.vat_period;
  }
  if (in.county || in.country) c.county = commands_companies_checked_county(c.county, c.country);
  // 0: the counter stays as it is.
  const std::int64_t next_number =
      in.next_invoice_number ? next_number_of(*in.next_invoice_number) : 0;
  if (next_number > 0) refuse_used_number(pool, c, next_number);
  db::write_company(pool, c, unix_seconds_now());
  if (status_changed) db::set_vat_payer_since(pool, c.id, status_since);
  if (next_number > 0) db::set_last_invoice_number(pool, c.id, next_number - 1);
  db::Company updated = db::fetch_company(pool, args.id);
  db::write_audit_log(pool, "company_updated", "company", args.id, args.id, std::nullopt);
  return updated;
}

void delete_company(const AppState& state, const CommandsCompaniesIdArgs& args) {
  if (!db::deactivate_company(state.pool(), args.id, unix_seconds_now()))
    throw AppError::not_found();
}

std::int64_t get_next_invoice_number(const AppState& state,
                                     const CommandsCompaniesCompanyIdArgs& args) {
  const auto last = db::last_invoice_number(state.pool(), args.company_id);
  if (!last) throw AppError::not_found();
  return *last + 1;
}

// ---- turnover ceilings --------------------------------------------------------------------

// A SQL sum as the turnover of a command: negative or NaN counts as 0, at most two decimals.
Decimal turnover_from_sum(double sum) {
  if (!(sum >= 0)) sum = 0;
  return db::decimal_from_sum(sum).round_dp(2, RoundingMode::HalfAwayFromZero);
}

std::string year_first_day(std::int32_t year) { return fmt::format("{}-01-01", year); }
std::string year_last_day(std::int32_t year) { return fmt::format("{}-12-31", year); }

// 5000000 -> "5.000.000"
std::string group_thousands(std::int64_t value) {
  std::string digits = std::to_string(value);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += '.';
    out += digits[i];
  }
  return out;
}

std::int64_t commands_companies_whole_percent(const Decimal& value, const Decimal& ceiling,
                                              RoundingMode mode) {
  const auto ratio = value.checked_div(ceiling);
  if (!ratio) throw AppError::validation(kEurRonOutOfRange);
  const auto percent = ratio->checked_mul(100);
  if (!percent) return 0;
  return percent->round_dp(0, mode).to_int64().value_or(0);
}

TaxRegimeStatus tax_regime_status(const AppState& state, const TaxRegimeArgs& args) {
  auto& pool = state.pool();
  const db::Company company = db::fetch_company(pool, args.company_id);
  const std::string first = year_first_day(args.year);
  const std::string last = year_last_day(args.year);
  auto turnover = db::sum_revenue_by_account(pool, args.company_id, first, last);
  if (!turnover)
    turnover =
        turnover_from_sum(db::sum_invoice_turnover(pool, args.company_id, first, last, false));
  const std::string year_end = fmt::format("{:04}-12-31", args.year - 1);
  if (args.eur_ron) {
    TaxRegimeStatus out =
        tax_regime_levels(company, *turnover, *args.eur_ron, util::today_local_iso());
    return out;
  }
  // The rate the company's December revaluation took, else the bank's kept for the year's end.
  std::optional<Decimal> kept =
      db::stored_month_end_rate(pool, args.company_id, "EUR", year_end.substr(0, 7));
  if (!kept) kept = db::stored_bnr_rate(pool, "EUR", year_end);
  if (kept) {
    TaxRegimeStatus out =
        tax_regime_levels(company, *turnover, kept->to_double(), util::today_local_iso());
    out.eur_rate = kept->to_string();
    out.eur_rate_date = year_end;
    return out;
  }
  TaxRegimeStatus out = tax_regime_levels(company, *turnover, 0, util::today_local_iso());
  out.eur_rate_date = year_end;
  if (company.tax_regime == "micro") {
    out.level = "none";
    out.pct = 0;
    out.ceiling_ron.clear();
    out.note = fmt::format(kNoKeptEurRate, util::iso_to_ro_dot_date(year_end));
  }
  return out;
}

VatRegistrationStatus vat_registration_status(const AppState& state,
                                              const VatRegistrationArgs& args) {
  auto& pool = state.pool();
  const db::Company company = db::fetch_company(pool, args.company_id);
  if (company.vat_payer) {
    return {false, "none", "0", std::to_string(kVatRegistrationCeiling), 0};
  }
  const Decimal turnover = turnover_from_sum(db::sum_invoice_turnover(
      pool, args.company_id, year_first_day(args.year), year_last_day(args.year), true));
  return vat_registration_levels(turnover);
}

// ---- look-ups -----------------------------------------------------------------------------

std::mutex g_lookup_mutex;
LookupSettings g_lookup_settings;

net::PostResponse post_to(const std::string& base, std::string_view path, const Json& body,
                          const LookupSettings& settings) {
  if (!net::is_permitted_base_url(base))
    throw AppError::other(fmt::format(kServiceAddressRefused, base));
  std::string url = base;
  while (!url.empty() && url.back() == '/') url.pop_back();
  url += path;
  return net::post_json(url, body.dump(), {settings.timeout, settings.ca_file});
}

std::optional<std::string> trimmed_text_or_null(const Json* object, const char* key) {
  if (object == nullptr) return std::nullopt;
  const auto it = object->find(key);
  if (it == object->end() || !it->is_string()) return std::nullopt;
  std::string text = util::trim(it->get_ref<const std::string&>());
  if (text.empty()) return std::nullopt;
  return text;
}

std::string trimmed_text(const Json* object, const char* key) {
  return trimmed_text_or_null(object, key).value_or("");
}

std::optional<bool> boolean_of(const Json* object, const char* key) {
  if (object == nullptr) return std::nullopt;
  const auto it = object->find(key);
  if (it == object->end() || !it->is_boolean()) return std::nullopt;
  return it->get<bool>();
}

const Json* object_member(const Json& parent, const char* key) {
  const auto it = parent.find(key);
  if (it == parent.end() || !it->is_object()) return nullptr;
  return &*it;
}

bool commands_companies_starts_with(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// The register's code: trimmed, upper case, one "RO" dropped, spaces removed.
std::string register_code_text(std::string_view cui) {
  std::string code = util::to_upper(util::trim(cui));
  if (commands_companies_starts_with(code, "RO")) code.erase(0, 2);
  std::erase(code, ' ');
  return code;
}

std::optional<std::uint64_t> parse_unsigned(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

CompanyLookup fetch_anaf_company_data(const CuiArgs& args) {
  const std::string code = register_code_text(args.cui);
  const auto number = parse_unsigned(code);
  if (!number) throw AppError::validation(fmt::format(kCuiNotNumber, args.cui));

  Json body = Json::array();
  body.push_back(Json{{"cui", *number}, {"data", util::today_local_iso()}});
  const LookupSettings settings = lookup_settings();
  Json answer;
  try {
    const auto response = post_to(settings.vat_register_base_url, kRegisterPath, body, settings);
    answer = Json::parse(response.body);
  } catch (const net::TransferError& e) {
    throw AppError::other(e.what());
  } catch (const Json::exception& e) {
    throw AppError::other(e.what());
  }
  if (!answer.is_object()) throw AppError::not_found();
  const auto found = answer.find("found");
  if (found == answer.end() || !found->is_array() || found->empty()) throw AppError::not_found();
  const auto not_found = answer.find("notFound");
  if (not_found != answer.end() && not_found->is_array()) {
    for (const auto& listed : *not_found) {
      const bool same_number =
          listed.is_number_unsigned() && listed.get<std::uint64_t>() == *number;
      const bool same_text = listed.is_string() && listed.get_ref<const std::string&>() == code;
      if (same_number || same_text) throw AppError::not_found();
    }
  }
  auto lookup = parse_company_lookup_json(found->front(), code);
  if (!lookup) throw AppError::not_found();
  return *std::move(lookup);
}

bool commands_companies_is_letter_or_digit(char32_t c) {
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(c))) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_ND:
    case UTF8PROC_CATEGORY_NL:
    case UTF8PROC_CATEGORY_NO:
      return true;
    default:
      return false;
  }
}

bool is_temporary_vies_code(std::string_view code) {
  static constexpr std::string_view kTemporary[] = {"TIMEOUT",
                                                    "SERVER_BUSY",
                                                    "MS_UNAVAILABLE",
                                                    "SERVICE_UNAVAILABLE",
                                                    "MS_MAX_CONCURRENT_REQ",
                                                    "GLOBAL_MAX_CONCURRENT_REQ"};
  for (auto t : kTemporary) {
    if (code == t) return true;
  }
  return false;
}

std::optional<std::string> published_text(const Json& answer, const char* key) {
  auto text = trimmed_text_or_null(&answer, key);
  if (text && *text == "---") return std::nullopt;
  return text;
}

ViesCheck validate_vies(const ViesArgs& args) {
  std::string country = util::to_upper(util::trim(args.country_code));
  if (country.size() != 2 || country[0] < 'A' || country[0] > 'Z' || country[1] < 'A' ||
      country[1] > 'Z') {
    throw AppError::validation(fmt::format(kViesCountryInvalid, args.country_code));
  }
  if (country == "GR") country = "EL";
  if (std::find(std::begin(kViesCountries), std::end(kViesCountries), country) ==
      std::end(kViesCountries))
    throw AppError::validation(fmt::format(kViesNotEu, country));

  std::string kept;
  std::string_view rest = args.vat_number;
  while (!rest.empty()) {
    const auto cp = util::decode_code_point(rest);
    if (!cp) {
      rest.remove_prefix(1);
      continue;
    }
    if (commands_companies_is_letter_or_digit(cp->value)) kept.append(rest.substr(0, cp->size));
    rest.remove_prefix(cp->size);
  }
  std::string number = util::to_upper(kept);
  if (commands_companies_starts_with(number, country)) number.erase(0, 2);

  Json body = Json::object();
  body["countryCode"] = country;
  body["vatNumber"] = number;
  const LookupSettings settings = lookup_settings();
  net::PostResponse response;
  try {
    response = post_to(settings.vies_base_url, kViesPath, body, settings);
  } catch (const net::TransferError& e) {
    if (e.response_started()) throw AppError::other(fmt::format(kViesParseError, e.what()));
    throw AppError::other(fmt::format(kViesRequestFailed, e.what()));
  }
  Json answer;
  try {
    answer = Json::parse(response.body);
  } catch (const Json::exception& e) {
    throw AppError::other(fmt::format(kViesParseError, e.what()));
  }

  ViesCheck check;
  check.country_code = country;
  check.vat_number = number;
  if (!answer.is_object()) return check;

  const auto wrappers = answer.find("errorWrappers");
  if (wrappers != answer.end() && wrappers->is_array()) {
    std::vector<std::string> codes;
    for (const auto& element : *wrappers) {
      if (!element.is_object()) continue;
      const auto error = element.find("error");
      if (error != element.end() && error->is_string() &&
          !error->get_ref<const std::string&>().empty()) {
        codes.push_back(error->get<std::string>());
      }
    }
    if (!codes.empty()) {
      const std::string text = fmt::format("VIES: {}", fmt::join(codes, ", "));
      bool all_temporary = true;
      for (const auto& c : codes) all_temporary = all_temporary && is_temporary_vies_code(c);
      if (all_temporary) throw AppError::other(fmt::format(kViesTemporary, text));
      throw AppError::validation(text);
    }
  }
  check.valid = boolean_of(&answer, "valid").value_or(false);
  check.name = published_text(answer, "name");
  check.address = published_text(answer, "address");
  return check;
}

}  // namespace

// ---- public helpers -----------------------------------------------------------------------

LookupSettings lookup_settings() {
  std::lock_guard lock(g_lookup_mutex);
  LookupSettings settings = g_lookup_settings;
  // Browser tests of the whole program point the two look-ups at loopback fakes.
  if (const char* base = std::getenv("TOVANEL_VAT_REGISTER_URL"); base != nullptr && *base != '\0')
    settings.vat_register_base_url = base;
  if (const char* base = std::getenv("TOVANEL_VIES_URL"); base != nullptr && *base != '\0')
    settings.vies_base_url = base;
  return settings;
}

void set_lookup_settings(LookupSettings settings) {
  std::lock_guard lock(g_lookup_mutex);
  g_lookup_settings = std::move(settings);
}

TaxRegimeStatus tax_regime_levels(const db::Company& company, const Decimal& turnover,
                                  double eur_ron, std::string_view today) {
  TaxRegimeStatus out;
  out.tax_regime = company.tax_regime;
  out.ytd_turnover_ron = turnover.to_string();

  // A rate far above any real one (1e308 read as a decimal would silently become 0) is
  // refused; a negative rate still counts as 0.
  if (!(eur_ron <= kMaxEurRon)) throw AppError::validation(kEurRonOutOfRange);
  const Decimal rate = db::decimal_from_sum(eur_ron < 0 ? 0.0 : eur_ron);
  const auto ceiling = rate.checked_mul(kMicroCeilingEur);
  if (!ceiling) throw AppError::validation(kEurRonOutOfRange);
  out.ceiling_ron = ceiling->to_string();

  const std::int64_t cash_ceiling = domain::threshold_on(domain::Threshold::CashVatCeiling, today);
  out.cash_vat_plafon_ron = fmt::format("{}.00", cash_ceiling);
  if (!company.cash_vat) {
    out.cash_vat_level = "na";
  } else if (turnover > Decimal(cash_ceiling)) {
    out.cash_vat_level = "exceeded";
    out.cash_vat_note = fmt::format(kCashVatExceeded, group_thousands(cash_ceiling));
  } else if (turnover * 100 >= Decimal(cash_ceiling) * 80) {
    out.cash_vat_level = "approaching";
    out.cash_vat_note = fmt::format(kCashVatApproaching, group_thousands(cash_ceiling));
  } else {
    out.cash_vat_level = "ok";
  }

  if (company.tax_regime != "micro") {
    out.level = "na";
    return out;
  }
  if (ceiling->is_zero()) {
    out.level = turnover > Decimal() ? "exceeded" : "ok";
    if (out.level == "exceeded") out.note = kMicroExceeded;
    return out;
  }
  out.pct = commands_companies_whole_percent(turnover, *ceiling, RoundingMode::HalfEven);
  if (turnover > *ceiling) {
    out.level = "exceeded";
    out.note = kMicroExceeded;
  } else if (out.pct >= 80) {
    out.level = "approaching";
    out.note = kMicroApproaching;
  } else {
    out.level = "ok";
  }
  return out;
}

VatRegistrationStatus vat_registration_levels(const Decimal& turnover) {
  VatRegistrationStatus out;
  out.applicable = true;
  out.ytd_turnover_ron = turnover.to_string();
  out.plafon_ron = std::to_string(kVatRegistrationCeiling);
  out.pct = commands_companies_whole_percent(turnover, Decimal(kVatRegistrationCeiling),
                                             RoundingMode::HalfAwayFromZero);
  if (turnover >= Decimal(kVatRegistrationCeiling)) {
    out.level = "exceeded";
  } else if (out.pct >= 80) {
    out.level = "approaching";
  } else {
    out.level = "none";
  }
  return out;
}

std::string normalize_locality(std::string_view locality) {
  std::string text = util::trim(locality);
  if (text.find("ucure") != std::string::npos) return "București";
  static constexpr std::string_view kPrefixes[] = {"Mun. ", "Municipiul ", "Oraș ", "Com. ",
                                                   "Sat "};
  for (auto prefix : kPrefixes) {
    if (commands_companies_starts_with(text, prefix))
      return util::trim(std::string_view(text).substr(prefix.size()));
  }
  return text;
}

std::optional<CompanyLookup> parse_company_lookup_json(const Json& entry, std::string_view cui) {
  if (!entry.is_object()) return std::nullopt;
  const Json* general = object_member(entry, "date_generale");
  if (general == nullptr) return std::nullopt;
  const Json* vat = object_member(entry, "inregistrare_scop_Tva");
  const Json* office = object_member(entry, "adresa_sediu_social");
  const Json* cash_vat = object_member(entry, "inregistrare_RTVAI");
  const Json* inactive = object_member(entry, "stare_inactiv");

  CompanyLookup out;
  out.cui = std::string(cui);
  out.legal_name = trimmed_text(general, "denumire");
  out.address = trimmed_text(general, "adresa");
  std::string locality;
  if (office != nullptr) {
    const auto it = office->find("sdenumire_Localitate");
    if (it != office->end() && it->is_string()) locality = it->get<std::string>();
  }
  out.city = normalize_locality(locality);
  out.county = util::to_upper(trimmed_text(office, "scod_JudetAuto"));
  out.postal_code = trimmed_text_or_null(general, "codPostal");
  out.registry_number = trimmed_text_or_null(general, "nrRegCom");
  out.phone = trimmed_text_or_null(general, "telefon");
  out.vat_payer = boolean_of(vat, "scpTVA").value_or(false);
  out.cash_vat = boolean_of(cash_vat, "statusTvaIncasare").value_or(false);
  out.efactura_registered = boolean_of(general, "statusRO_e_Factura").value_or(false);
  out.active = !boolean_of(inactive, "statusInactivi").value_or(false);
  return out;
}

void register_companies_commands(CommandRegistry& registry) {
  registry.add("list_companies", list_companies);
  registry.add("get_company", get_company);
  registry.add("create_company", create_company);
  registry.add("update_company", update_company);
  registry.add("delete_company", delete_company);
  registry.add("get_next_invoice_number", get_next_invoice_number);
  registry.add("tax_regime_status", tax_regime_status);
  registry.add("vat_registration_status", vat_registration_status);
  registry.add("fetch_anaf_company_data", fetch_anaf_company_data);
  registry.add("validate_vies", validate_vies);
}

}  // namespace tovanel
