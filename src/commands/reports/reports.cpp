#include "commands/reports/reports.hpp"

#include <optional>
#include <string>

#include <fmt/format.h>

#include "commands/kept_answer.hpp"
#include "commands/reports/report_dates.hpp"
#include "db/payments/aging.hpp"
#include "db/reports/reports.hpp"
#include "error/app_error.hpp"
#include "state/app_state.hpp"
#include "util/csv.hpp"
#include "util/dates.hpp"
#include "util/decimal.hpp"
#include "util/export_path.hpp"
#include "util/json.hpp"
#include "util/json_record.hpp"
#include "util/private_file.hpp"
#include "util/text.hpp"
#include "util/vat_category.hpp"

namespace tovanel::db {
TOVANEL_JSON_RECORD(VatReportGroup, rate, vat_category, base_amount, vat_amount, invoice_count)
TOVANEL_JSON_RECORD(VatReport, date_from, date_to, company_id, total_base, total_vat, total_amount,
                    invoice_count, vat_groups, generated_at)
TOVANEL_JSON_RECORD(AgingRow, partner_cui, partner_name, total_outstanding, current, d130, d3160,
                    d6190, over90)
}  // namespace tovanel::db

namespace tovanel {

namespace {
constexpr std::string_view kReportsBadDate =
    "{} invalidă: '{}' — folosiți o dată calendaristică reală (AAAA-LL-ZZ).";
}  // namespace

std::string checked_report_date(std::string_view text, std::string_view label) {
  std::string trimmed = util::trim(text);
  if (!util::parse_iso_date(trimmed)) {
    throw AppError::validation(fmt::format(fmt::runtime(kReportsBadDate), label, text));
  }
  return trimmed;
}

namespace {

constexpr std::string_view kReportsBom = "\xEF\xBB\xBF";
constexpr std::string_view kUnknownReport = "Tip raport necunoscut: ";
constexpr std::string_view kBadDirection = "Direcție invalidă: ";
constexpr std::string_view kVatCsvHeader =
    "Cotă TVA,Cod categorie,Categorie,Bază impozabilă,TVA,Total,Nr. Facturi\r\n";
constexpr std::string_view kAgingTitle = "Balanță cu vechime sold — ";
constexpr std::string_view kAgingReceivable = "Clienți (Creanțe)";
constexpr std::string_view kAgingPayable = "Furnizori (Datorii)";
constexpr std::string_view kAgingAsOf = " — la ";
constexpr std::string_view kAgingHeader =
    "CUI Partener,Denumire Partener,Total restant,Curent (neajuns),1-30 zile,31-60 zile,"
    "61-90 zile,Peste 90 zile\r\n";
constexpr const char* kDefaultFrom = "2000-01-01";
constexpr const char* kDefaultTo = "2099-12-31";

struct VatReportArgs {
  std::string date_from;
  std::string date_to;
  std::optional<std::string> company_id;
};
TOVANEL_JSON_RECORD(VatReportArgs, date_from, date_to, company_id)

struct ExportReportParams {
  std::optional<std::string> date_from;
  std::optional<std::string> date_to;
  std::optional<std::string> company_id;
};
TOVANEL_JSON_RECORD(ExportReportParams, date_from, date_to, company_id)

struct ExportReportArgs {
  std::string report_type;
  ExportReportParams params;
  std::string format;
  std::string output_path;
};
TOVANEL_JSON_RECORD(ExportReportArgs, report_type, params, format, output_path)

struct AgingArgs {
  std::string company_id;
  std::string direction;
  std::string as_of;
  // The totals line alone, for a screen that shows no partner (the rows answer empty).
  std::optional<bool> totals_only;
};
TOVANEL_JSON_RECORD(AgingArgs, company_id, direction, as_of, totals_only)

struct AgingCsvArgs {
  std::string company_id;
  std::string direction;
  std::string as_of;
  std::string output_path;
};
TOVANEL_JSON_RECORD(AgingCsvArgs, company_id, direction, as_of, output_path)

struct AgingAnswer {
  std::string as_of;
  std::string direction;
  std::vector<db::AgingRow> rows;
  db::AgingRow totals;
};
TOVANEL_JSON_RECORD(AgingAnswer, as_of, direction, rows, totals)

// The company is checked before any date: without one there is nothing to report on.
db::VatReport vat_report(const AppState& state, const std::string& from, const std::string& to,
                         const std::optional<std::string>& company_id) {
  if (!company_id || company_id->empty()) {
    throw AppError::validation(std::string(kSelectCompany));
  }
  const std::string checked_from = checked_report_date(from, kDateFromLabel);
  const std::string checked_to = checked_report_date(to, kDateToLabel);
  auto report = db::vat_totals_by_rate(state.pool(), checked_from, checked_to, *company_id);
  report.date_from = from;
  report.date_to = to;
  return report;
}

db::VatReport generate_vat_report(const AppState& state, const VatReportArgs& a) {
  return vat_report(state, a.date_from, a.date_to, a.company_id);
}

// One row per rate and category, every amount with two decimals as the other CSV files
// write them; the gross is base plus VAT.
std::string vat_report_csv(const db::VatReport& r) {
  const auto amount = [](const std::string& text) {
    return util::Decimal::parse(text)
        .value_or(util::Decimal())
        .to_string_fixed(2, util::RoundingMode::HalfAwayFromZero);
  };
  const auto gross = [](const std::string& base, const std::string& vat) {
    return (util::Decimal::parse(base).value_or(util::Decimal()) +
            util::Decimal::parse(vat).value_or(util::Decimal()))
        .to_string_fixed(2, util::RoundingMode::HalfAwayFromZero);
  };
  std::string out(kReportsBom);
  out += kVatCsvHeader;
  for (const auto& g : r.vat_groups) {
    const std::string rate =
        util::Decimal::parse(g.rate).value_or(util::Decimal()).normalize().to_string();
    out += fmt::format("{}%,{},{},{},{},{},{}\r\n", rate, g.vat_category,
                       util::vat_category_name(g.vat_category), amount(g.base_amount),
                       amount(g.vat_amount), gross(g.base_amount, g.vat_amount), g.invoice_count);
  }
  out += fmt::format("TOTAL,,,{},{},{},{}\r\n", amount(r.total_base), amount(r.total_vat),
                     amount(r.total_amount), r.invoice_count);
  return out;
}

std::string export_report(const AppState& state, const ExportReportArgs& a) {
  const auto dest = util::validate_export_path(a.output_path);
  const std::string from = a.params.date_from.value_or(kDefaultFrom);
  const std::string to = a.params.date_to.value_or(kDefaultTo);
  if (a.report_type != "vat") {
    throw AppError::other(std::string(kUnknownReport) + a.report_type);
  }
  const auto report = vat_report(state, from, to, a.params.company_id);
  const std::string content =
      a.format == "json" ? util::Json(report).dump(2) : vat_report_csv(report);
  util::write_private(dest, content);
  return a.output_path;
}

struct AgingRequest {
  db::AgingDirection direction;
  std::string as_of;
};

AgingRequest check_aging(const std::string& company_id, const std::string& direction,
                         const std::string& as_of) {
  if (util::trim(company_id).empty()) throw AppError::validation(std::string(kSelectCompany));
  const auto parsed = db::parse_aging_direction(util::trim(direction));
  if (!parsed) throw AppError::validation(std::string(kBadDirection) + direction);
  return {*parsed, checked_report_date(as_of, kAsOfLabel)};
}

// The totals alone are the overview's, read at every opening of it: kept while the books
// stay as they are.
JsonText aging_report(const AppState& state, const AgingArgs& a) {
  const auto req = check_aging(a.company_id, a.direction, a.as_of);
  const std::string direction(db::aging_direction_word(req.direction));
  if (a.totals_only.value_or(false)) {
    const auto key =
        util::Json::array({"aging_report", a.company_id, direction, req.as_of, "totals"});
    return kept_answer(state.pool(), key, [&] {
      return util::encode_json(AgingAnswer{
          a.as_of,
          direction,
          {},
          db::compute_aging_totals(state.pool(), a.company_id, req.as_of, req.direction)});
    });
  }
  auto report = db::compute_aging_buckets(state.pool(), a.company_id, req.as_of, req.direction);
  return JsonText::of_tree(util::encode_json(
      AgingAnswer{a.as_of, direction, std::move(report.rows), std::move(report.totals)}));
}

std::string aging_amounts(const db::AgingRow& r) {
  std::string out;
  for (const auto* v : {&r.total_outstanding, &r.current, &r.d130, &r.d3160, &r.d6190, &r.over90}) {
    out += ',' + util::csv_amount_cell(*v);
  }
  return out;
}

std::string export_aging_csv(const AppState& state, const AgingCsvArgs& a) {
  const auto dest = util::validate_export_path(a.output_path);
  const auto req = check_aging(a.company_id, a.direction, a.as_of);
  const auto report =
      db::compute_aging_buckets(state.pool(), a.company_id, req.as_of, req.direction);
  std::string out(kReportsBom);
  out += kAgingTitle;
  out += req.direction == db::AgingDirection::Receivable ? kAgingReceivable : kAgingPayable;
  out += kAgingAsOf;
  out += a.as_of;
  out += "\r\n";
  out += kAgingHeader;
  for (const auto& r : report.rows) {
    out += util::csv_quote_cell(r.partner_cui) + ',' + util::csv_quote_cell(r.partner_name) +
           aging_amounts(r) + "\r\n";
  }
  out += "TOTAL," + aging_amounts(report.totals) + "\r\n";
  util::write_private(dest, out);
  return a.output_path;
}

}  // namespace

void keep_overview_agings(const AppState& state, const std::string& company_id,
                          const std::string& as_of) {
  for (const char* direction : {"RECEIVABLE", "PAYABLE"})
    aging_report(state, AgingArgs{company_id, direction, as_of, true});
}

void register_report_commands(CommandRegistry& registry) {
  registry.add("generate_vat_report", generate_vat_report);
  registry.add("export_report", export_report);
  registry.add("aging_report", aging_report);
  registry.add("export_aging_csv", export_aging_csv);
}

}  // namespace tovanel
