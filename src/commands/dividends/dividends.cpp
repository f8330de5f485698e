#include "commands/dividends/dividends.hpp"

#include <fmt/format.h>

#include "db/dividends/dividends.hpp"
#include "db/gl/posting.hpp"
#include "db/period_locks.hpp"
#include "error/app_error.hpp"
#include "state/app_state.hpp"
#include "util/cnp.hpp"
#include "util/dates.hpp"
#include "util/decimal.hpp"
#include "util/json_record.hpp"
#include "util/text.hpp"
#include "util/uuid.hpp"

namespace tovanel::db {
TOVANEL_JSON_RECORD(Dividend, id, company_id, distribution_date, payment_date, gross_amount,
                    tax_rate, tax_amount, net_amount, interim_2025, shareholder, beneficiary_cnp,
                    beneficiary_resident, beneficiary_type, beneficiary_country,
                    beneficiary_foreign_tax_id, exempt_art43_4, note, tax_deadline)
TOVANEL_JSON_RECORD(DividendRateRow, first_day, last_day, rate, source, typed, typed_by)
}  // namespace tovanel::db

namespace tovanel {
namespace {

using util::Decimal;
using util::RoundingMode;

constexpr std::string_view kBadDistributionDate =
    "Data distribuirii trebuie să fie o dată calendaristică validă (AAAA-LL-ZZ).";
constexpr std::string_view kBadGross = "Sumă brută dividende invalidă.";
constexpr std::string_view kGrossNotPositive = "Suma brută a dividendelor trebuie să fie > 0.";
constexpr std::string_view kCommandsDividendsBadCnp =
    "CNP beneficiar invalid — 13 cifre cu cifra de control corectă.";
constexpr std::string_view kExemptOnlyResidentPj =
    "Scutirea art. 43 alin. (4) se aplică doar dividendelor către o persoană juridică rezidentă "
    "(participație ≥10% deținută ≥1 an).";
constexpr std::string_view kBadPaymentDate =
    "Data plății trebuie să fie o dată calendaristică validă (AAAA-LL-ZZ).";
constexpr std::string_view kPaymentBeforeDistribution =
    "Data plății nu poate fi înaintea datei distribuirii.";
constexpr std::string_view kCommandsDividendsLockedOnDelete =
    "Perioada {} este blocată ({lock}) — dividendul nu poate fi șters. Deblocați "
    "perioada pentru a înregistra o corecție.";
constexpr std::string_view kCommandsDividendsNoteText = "Repartizare dividende {} (impozit {}%)";
constexpr std::string_view kExemptNoteText =
    "Repartizare dividende {} (scutit art. 43 alin. (4) C.fisc.)";

constexpr std::string_view kCommandsDividendsSource = "DIVIDEND";
constexpr std::string_view kCommandsDividendsJournal = "DIVERSE";
constexpr std::string_view kRetainedEarnings = "117";
constexpr std::string_view kDividendsPayable = "457";
constexpr std::string_view kTaxWithheld = "446";

struct DividendInput {
  std::string company_id;
  std::string distribution_date;
  std::optional<std::string> payment_date;
  std::string gross_amount;
  std::optional<bool> interim_2025;
  std::optional<std::string> shareholder;
  std::optional<std::string> beneficiary_cnp;
  std::optional<bool> beneficiary_resident;
  std::optional<std::string> beneficiary_type;
  std::optional<std::string> beneficiary_country;
  std::optional<std::string> beneficiary_foreign_tax_id;
  std::optional<bool> exempt_art43_4;
  std::optional<std::string> note;
};
TOVANEL_JSON_RECORD(DividendInput, company_id, distribution_date, payment_date, gross_amount,
                    interim_2025, shareholder, beneficiary_cnp, beneficiary_resident,
                    beneficiary_type, beneficiary_country, beneficiary_foreign_tax_id,
                    exempt_art43_4, note)

struct CreateDividendArgs {
  DividendInput input;
};
TOVANEL_JSON_RECORD(CreateDividendArgs, input)

struct DividendBeneficiaryUpdate {
  std::string id;
  std::string company_id;
  std::optional<std::string> payment_date;
  std::optional<std::string> shareholder;
  std::optional<std::string> beneficiary_cnp;
  std::optional<bool> beneficiary_resident;
  std::optional<std::string> beneficiary_type;
  std::optional<std::string> beneficiary_country;
  std::optional<std::string> beneficiary_foreign_tax_id;
  std::optional<std::string> note;
};
TOVANEL_JSON_RECORD(DividendBeneficiaryUpdate, id, company_id, payment_date, shareholder,
                    beneficiary_cnp, beneficiary_resident, beneficiary_type, beneficiary_country,
                    beneficiary_foreign_tax_id, note)

struct UpdateDividendArgs {
  DividendBeneficiaryUpdate update;
};
TOVANEL_JSON_RECORD(UpdateDividendArgs, update)

struct DeleteDividendArgs {
  std::string id;
  std::string company_id;
};
TOVANEL_JSON_RECORD(DeleteDividendArgs, id, company_id)

struct ListDividendsArgs {
  std::string company_id;
};
TOVANEL_JSON_RECORD(ListDividendsArgs, company_id)

std::optional<std::string> trimmed_or_null(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::string t = util::trim(*text);
  if (t.empty()) return std::nullopt;
  return t;
}

std::optional<std::string> checked_cnp(const std::optional<std::string>& text) {
  auto cnp = trimmed_or_null(text);
  if (cnp && !util::validate_cnp(*cnp))
    throw AppError::validation(std::string(kCommandsDividendsBadCnp));
  return cnp;
}

std::string beneficiary_type(const std::optional<std::string>& text) {
  return text && *text == "PJ" ? "PJ" : "PF";
}

// A payment date, when given, is a real date on or after the distribution.
std::optional<std::string> checked_payment_date(const std::optional<std::string>& text,
                                                std::string_view distribution_date) {
  auto date = trimmed_or_null(text);
  if (!date) return std::nullopt;
  if (!util::parse_iso_date(*date)) throw AppError::validation(std::string(kBadPaymentDate));
  if (*date < distribution_date) {
    throw AppError::validation(std::string(kPaymentBeforeDistribution));
  }
  return date;
}

void require_exemption_allowed(const db::Dividend& d) {
  if (d.beneficiary_type != "PJ" || !d.beneficiary_resident) {
    throw AppError::validation(std::string(kExemptOnlyResidentPj));
  }
}

Decimal commands_dividends_parse_amount(std::string_view text) {
  if (auto plain = Decimal::parse(text)) return *plain;
  if (text.find_first_of("eE") != std::string_view::npos) {
    if (auto sci = Decimal::parse_with_exponent(text)) return *sci;
  }
  throw AppError::validation(std::string(kBadGross));
}

std::vector<db::GlNoteLine> commands_dividends_note_lines(const Decimal& gross, const Decimal& tax,
                                                          const Decimal& net, bool exempt) {
  std::vector<db::GlNoteLine> lines = {
      {std::string(kRetainedEarnings), gross, Decimal()},
      {std::string(kDividendsPayable), Decimal(), net},
  };
  if (!exempt) lines.push_back({std::string(kTaxWithheld), Decimal(), tax});
  return lines;
}

db::Dividend create_dividend(const AppState& state, const CreateDividendArgs& args) {
  const DividendInput& in = args.input;
  db::Dividend d;
  d.distribution_date = util::trim(in.distribution_date);
  if (d.distribution_date.size() != 10 || !util::parse_iso_date(d.distribution_date)) {
    throw AppError::validation(std::string(kBadDistributionDate));
  }
  Decimal gross = commands_dividends_parse_amount(util::trim(in.gross_amount));
  if (gross.scale() > 2) gross = gross.round_dp(2, RoundingMode::HalfAwayFromZero);
  if (!(gross > Decimal())) throw AppError::validation(std::string(kGrossNotPositive));
  d.beneficiary_cnp = checked_cnp(in.beneficiary_cnp);
  d.beneficiary_type = beneficiary_type(in.beneficiary_type);
  d.beneficiary_resident = in.beneficiary_resident.value_or(true);
  d.exempt_art43_4 = in.exempt_art43_4.value_or(false);
  d.interim_2025 = in.interim_2025.value_or(false);
  if (d.exempt_art43_4) {
    require_exemption_allowed(d);
    d.tax_rate = 0;
  } else {
    d.tax_rate = db::dividend_tax_rate(state.pool(), d.distribution_date, d.interim_2025);
  }
  const Decimal tax =
      (gross * Decimal::from_scaled(d.tax_rate, 2)).round_dp(2, RoundingMode::HalfAwayFromZero);
  const Decimal net = gross - tax;
  d.gross_amount = gross.to_string();
  d.tax_amount = tax.to_string_fixed(2, RoundingMode::HalfAwayFromZero);
  d.net_amount = net.to_string_fixed(2, RoundingMode::HalfAwayFromZero);
  d.payment_date = checked_payment_date(in.payment_date, d.distribution_date);
  d.beneficiary_country = trimmed_or_null(in.beneficiary_country);
  d.beneficiary_foreign_tax_id = trimmed_or_null(in.beneficiary_foreign_tax_id);
  d.shareholder = in.shareholder;
  d.note = in.note;
  d.company_id = in.company_id;
  d.id = util::uuid_v7();

  const db::GlNote note{
      d.company_id,
      std::string(kCommandsDividendsJournal),
      std::string(kCommandsDividendsSource),
      std::string(kCommandsDividendsSource),
      d.id,
      d.distribution_date,
      d.exempt_art43_4
          ? fmt::format(fmt::runtime(kExemptNoteText), d.distribution_date)
          : fmt::format(fmt::runtime(kCommandsDividendsNoteText), d.distribution_date, d.tax_rate),
      std::nullopt,
      std::nullopt,
  };
  // The row and its note commit together: a refused note leaves no unposted dividend.
  auto conn = state.pool().acquire();
  db::Transaction tx(*conn);
  db::insert_dividend(*conn, d, util::unix_seconds_now());
  db::post_gl_note(*conn, note, commands_dividends_note_lines(gross, tax, net, d.exempt_art43_4));
  db::Dividend stored = db::get_dividend(*conn, d.id, d.company_id);
  tx.commit();
  return stored;
}

db::Dividend update_dividend_beneficiary(const AppState& state, const UpdateDividendArgs& args) {
  const DividendBeneficiaryUpdate& in = args.update;
  const auto cnp = checked_cnp(in.beneficiary_cnp);
  auto conn = state.pool().acquire();
  db::Transaction tx(*conn);
  db::Dividend d = db::get_dividend(*conn, in.id, in.company_id);
  d.beneficiary_cnp = cnp;
  d.beneficiary_type = beneficiary_type(in.beneficiary_type);
  d.beneficiary_resident = in.beneficiary_resident.value_or(true);
  // The exempt row keeps rate 0, so its beneficiary must stay a resident legal person.
  if (d.exempt_art43_4) require_exemption_allowed(d);
  d.payment_date = checked_payment_date(in.payment_date, d.distribution_date);
  d.beneficiary_country = trimmed_or_null(in.beneficiary_country);
  d.beneficiary_foreign_tax_id = trimmed_or_null(in.beneficiary_foreign_tax_id);
  d.shareholder = in.shareholder;
  d.note = in.note;
  if (!db::update_dividend_beneficiary(*conn, d)) throw AppError::not_found();
  db::Dividend stored = db::get_dividend(*conn, d.id, d.company_id);
  tx.commit();
  return stored;
}

void delete_dividend(const AppState& state, const DeleteDividendArgs& args) {
  auto conn = state.pool().acquire();
  db::Transaction tx(*conn);
  for (const auto& month : db::dividend_note_months(*conn, args.company_id, args.id)) {
    db::refuse_locked_booking(*conn, args.company_id, month, kCommandsDividendsLockedOnDelete,
                              db::Booking::kPayroll);
  }
  if (!db::delete_dividend(*conn, args.id, args.company_id)) throw AppError::not_found();
  db::delete_gl_note(*conn, args.company_id, kCommandsDividendsSource, args.id);
  tx.commit();
}

std::vector<db::Dividend> list_dividends(const AppState& state, const ListDividendsArgs& args) {
  return db::list_dividends_for_period(state.pool(), args.company_id);
}

constexpr std::string_view kRateBadYear = "Anul trebuie să fie între 2000 și 9999.";
constexpr std::string_view kRateBuiltIn =
    "Anul {} are cota impozitului pe dividende în tabelul programului; ea nu poate fi "
    "înlocuită.";
constexpr std::string_view kRateOutOfRange =
    "Cota trebuie să fie un procent întreg între 0 și 100.";
constexpr std::string_view kRateNoSource =
    "Introduceți sursa legală a cotei (actul normativ care o stabilește).";
constexpr std::string_view kRateYearUsed =
    "Au fost deja distribuite dividende în {}; cota anului nu mai poate fi schimbată.";

struct DividendRateInput {
  std::int32_t year = 0;
  std::int64_t rate = -1;
  std::string source;
};
TOVANEL_JSON_RECORD(DividendRateInput, year, rate, source)

struct SetDividendRateArgs {
  DividendRateInput input;
};
TOVANEL_JSON_RECORD(SetDividendRateArgs, input)

std::vector<db::DividendRateRow> list_dividend_rates(const AppState& state) {
  return db::list_dividend_rates(state.pool());
}

void set_dividend_rate(const AppState& state, const SetDividendRateArgs& args) {
  const auto& in = args.input;
  if (in.year < 2000 || in.year > 9999) throw AppError::validation(std::string(kRateBadYear));
  if (db::dividend_year_built_in(in.year)) {
    throw AppError::validation(fmt::format(fmt::runtime(kRateBuiltIn), in.year));
  }
  if (in.rate < 0 || in.rate > 100) throw AppError::validation(std::string(kRateOutOfRange));
  const std::string source = util::trim(in.source);
  if (source.empty()) throw AppError::validation(std::string(kRateNoSource));
  const auto user = current_session_user(state);
  if (!db::store_typed_dividend_rate(state.pool(), in.year, in.rate, source,
                                     user ? user->username : "")) {
    throw AppError::validation(fmt::format(fmt::runtime(kRateYearUsed), in.year));
  }
}

}  // namespace

void register_dividend_commands(CommandRegistry& registry) {
  registry.add("create_dividend", create_dividend);
  registry.add("update_dividend_beneficiary", update_dividend_beneficiary);
  registry.add("delete_dividend", delete_dividend);
  registry.add("list_dividends", list_dividends);
  registry.add("list_dividend_rates", list_dividend_rates);
  registry.add("set_dividend_rate", set_dividend_rate);
}

}  // namespace tovanel
