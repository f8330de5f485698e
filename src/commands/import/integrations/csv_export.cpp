#include "commands/import/integrations/csv_export.hpp"

#include <map>
#include <unordered_map>

#include <fmt/format.h>

#include "commands/reports/report_dates.hpp"
#include "core/log.hpp"
#include "db/companies/companies.hpp"
#include "db/invoices/invoices.hpp"
#include "db/row.hpp"
#include "error/app_error.hpp"
#include "state/app_state.hpp"
#include "util/csv.hpp"
#include "util/dates.hpp"
#include "util/decimal.hpp"
#include "util/export_path.hpp"
#include "util/json_record.hpp"
#include "util/private_file.hpp"
#include "util/text.hpp"

namespace tovanel {
namespace {

using util::Decimal;
using util::RoundingMode;

constexpr std::string_view kCsvExportTarget = "zelvoran_desktop_lib::commands::integrations";
constexpr std::string_view kCsvExportBom = "\xEF\xBB\xBF";
constexpr std::string_view kCsvExportCrLf = "\r\n";

constexpr std::string_view kSagaHeader =
    "\"TIP\";\"SERIE\";\"NUMAR\";\"DATA\";\"CUI\";\"DENUMIRE\";\"ADRESA\";\"LOCALITATE\";"
    "\"JUDET\";\"TARA\";\"TVA\";\"SUMA_NET\";\"SUMA_TVA\";\"SUMA_TOTAL\";\"MONEDA\";\"CURS\";"
    "\"SCADENTA\";\"OBSERVATII\"";
constexpr std::string_view kWinMentorHeader =
    "Tip;Serie;Numar;Data;CUI_Partener;Denumire_Partener;Suma_Net;Cota_TVA;Suma_TVA;Total;"
    "Moneda;Curs;Scadenta;Observatii";

constexpr std::string_view kCsvExportNoLines =
    "WinMentor export: no line items found, rate taken from the invoice's VAT and net amounts";
constexpr std::string_view kRateGroups =
    "WinMentor export: invoice has {} VAT rate groups — emitting one row per group";

Decimal decimal_or_zero(std::string_view text) {
  return Decimal::parse(util::trim(text)).value_or(Decimal());
}

// Always in quotes: the guard, then every quote doubled. Appended in place: an export
// writes tens of thousands of rows.
void append_saga_text(std::string& out, std::string_view value) {
  out += '"';
  if (util::csv_cell_needs_guard(value)) out += '\'';
  for (char c : value) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

// A bare field: the guard, and no separator or line break left to split the row.
std::string winmentor_text(std::string_view value) {
  std::string out = util::sanitize_csv_cell(value);
  for (char& c : out) {
    if (c == ';' || c == '\r' || c == '\n') c = ' ';
  }
  return out;
}

// Digits without a needless leading zero, a point and two digits: the form amounts are
// stored in, and already what cut_amount makes of them.
bool two_place_amount(std::string_view text) {
  constexpr std::size_t kCsvExportMaxDigits = 15;
  if (text.size() < 4 || text.size() > kCsvExportMaxDigits + 3) return false;
  const std::size_t point = text.size() - 3;
  if (text[point] != '.' || (text[0] == '0' && point != 1)) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i != point && (text[i] < '0' || text[i] > '9')) return false;
  }
  return true;
}

std::string cut_amount(std::string_view text) {
  if (two_place_amount(text)) return std::string(text);
  return decimal_or_zero(text).to_string_fixed(2, RoundingMode::TowardZero);
}

std::string rounded_amount(const Decimal& value) {
  return value.to_string_fixed(2, RoundingMode::HalfAwayFromZero);
}

std::string rate_text(const std::optional<double>& rate) {
  if (!rate) return "1";
  const auto value = Decimal::from_double(*rate);
  return value ? value->normalize().to_string() : "1";
}

std::string currency_of(const ExportedInvoiceFields& invoice) {
  return invoice.currency.empty() ? "RON" : invoice.currency;
}

std::string country_of(const db::Contact& contact) {
  const std::string country = util::trim(contact.country);
  return country.empty() ? "RO" : country;
}

std::string padded_number(std::int64_t number) {
  std::string digits = std::to_string(number);
  if (number >= 0 && digits.size() < 7) digits.insert(0, 7 - digits.size(), '0');
  return digits;
}

std::int64_t rate_key(const Decimal& rate) {
  return rate.round_dp(0, RoundingMode::HalfEven).to_int64().value_or(0);
}

struct CsvExportGroup {
  Decimal net, vat, total;
};

std::map<std::int64_t, CsvExportGroup> rate_groups(const ExportedInvoice& e) {
  std::map<std::int64_t, CsvExportGroup> groups;
  for (const auto& line : e.lines) {
    CsvExportGroup& g = groups[rate_key(decimal_or_zero(line.vat_rate))];
    g.net += decimal_or_zero(line.subtotal);
    g.vat += decimal_or_zero(line.vat);
    g.total += decimal_or_zero(line.total);
  }
  if (groups.empty()) {
    // Without lines the invoice's own amounts tell its rate.
    const CsvExportGroup g{decimal_or_zero(e.invoice.subtotal_amount),
                           decimal_or_zero(e.invoice.vat_amount),
                           decimal_or_zero(e.invoice.total_amount)};
    const auto ratio =
        g.net.is_zero() ? std::optional<Decimal>(Decimal()) : (g.vat * 100).checked_div(g.net);
    const std::int64_t key = rate_key(ratio.value_or(Decimal()));
    log::warn(kCsvExportTarget, kCsvExportNoLines,
              {{"invoice_id", e.invoice.id}, {"rate", std::to_string(key)}});
    groups.emplace(key, g);
  }
  if (groups.size() > 1) {
    log::warn(kCsvExportTarget, fmt::format(fmt::runtime(kRateGroups), groups.size()),
              {{"invoice_id", e.invoice.id},
               {"full_number", e.invoice.full_number},
               {"rate_count", std::to_string(groups.size())}});
  }
  return groups;
}

}  // namespace

std::string iso_to_ro_slash_date(std::string_view text) {
  const std::size_t first = text.find('-');
  if (first == std::string_view::npos) return std::string(text);
  const std::size_t second = text.find('-', first + 1);
  if (second == std::string_view::npos || text.find('-', second + 1) != std::string_view::npos) {
    return std::string(text);
  }
  return fmt::format("{}/{}/{}", text.substr(second + 1),
                     text.substr(first + 1, second - first - 1), text.substr(0, first));
}

std::string saga_csv_text(const std::vector<ExportedInvoice>& invoices) {
  std::string out(kCsvExportBom);
  out += kSagaHeader;
  out.reserve(out.size() + invoices.size() * 192);
  auto text = [&out](std::string_view value) {
    append_saga_text(out, value);
    out += ';';
  };
  for (const auto& e : invoices) {
    const ExportedInvoiceFields& inv = e.invoice;
    const db::Contact& c = e.contact;
    out += kCsvExportCrLf;
    out += "\"FC\";";
    text(inv.series);
    out += '"';
    out += padded_number(inv.number);
    out += "\";\"";
    out += util::iso_to_ro_dot_date(inv.issue_date);
    out += "\";";
    text(c.cui.value_or(""));
    text(c.legal_name);
    text(c.address.value_or(""));
    text(c.city.value_or(""));
    text(c.county.value_or(""));
    text(country_of(c));
    out += "1;";
    for (const std::string* amount : {&inv.subtotal_amount, &inv.vat_amount, &inv.total_amount}) {
      out += cut_amount(*amount);
      out += ';';
    }
    text(currency_of(inv));
    out += rate_text(inv.exchange_rate);
    out += ";\"";
    out += util::iso_to_ro_dot_date(inv.due_date);
    out += "\";";
    append_saga_text(out, inv.notes.value_or(""));
  }
  return out;
}

std::string winmentor_csv_text(const std::vector<ExportedInvoice>& invoices) {
  std::string out(kCsvExportBom);
  out += kWinMentorHeader;
  for (const auto& e : invoices) {
    const ExportedInvoiceFields& inv = e.invoice;
    for (const auto& [key, g] : rate_groups(e)) {
      out += kCsvExportCrLf;
      out += fmt::format(
          "FACT;{};{};{};{};{};{};{};{};{};{};{};{};{}", winmentor_text(inv.series), inv.number,
          iso_to_ro_slash_date(inv.issue_date), winmentor_text(e.contact.cui.value_or("")),
          winmentor_text(e.contact.legal_name), rounded_amount(g.net), key, rounded_amount(g.vat),
          rounded_amount(g.total), winmentor_text(currency_of(inv)), rate_text(inv.exchange_rate),
          iso_to_ro_slash_date(inv.due_date), winmentor_text(inv.notes.value_or("")));
    }
  }
  return out;
}

namespace {

struct CsvExportArgs {
  std::string company_id;
  std::string date_from;
  std::string date_to;
  std::string output_path;
};
TOVANEL_JSON_RECORD(CsvExportArgs, company_id, date_from, date_to, output_path)

// The issued invoices of the company dated in the period, newest first, each with its
// partner (a missing one fails the export) and, when asked, its lines. The rows refer to the
// invoices and partners held here.
struct CsvExportSelection {
  std::vector<ExportedInvoiceFields> invoices;
  std::unordered_map<std::string, db::Contact> contacts;  // nodes: the rows' references hold
  std::vector<ExportedInvoice> rows;
};

// The columns the files use, newest first as the invoice list orders them. Reading the
// invoice's other columns cost more than the rest of the export. A stornoed invoice stays
// in the month it was issued in and its credit note, validated, in its own: the other
// program's months then hold what the returns declared.
constexpr const char* kCsvExportInvoices =
    "SELECT id, contact_id, series, number, full_number, issue_date, due_date, currency, "
    "exchange_rate, subtotal_amount, vat_amount, total_amount, notes FROM invoices WHERE "
    "company_id = ?1 AND issue_date >= ?2 AND issue_date <= ?3 AND status IN ('VALIDATED', "
    "'STORNED') ORDER BY issue_date DESC, number DESC";

void select_invoices(db::Pool& pool, const CsvExportArgs& args, bool with_lines,
                     CsvExportSelection& out) {
  if (util::trim(args.company_id).empty()) throw AppError::validation(std::string(kSelectCompany));
  const std::string date_from = checked_report_date(args.date_from, kDateFromLabel);
  const std::string date_to = checked_report_date(args.date_to, kDateToLabel);
  db::fetch_company(pool, args.company_id);
  {
    // The invoices, then their partners, through one connection.
    auto conn = pool.acquire();
    auto st = conn->prepare(kCsvExportInvoices);
    st.bind(1, args.company_id).bind(2, date_from).bind(3, date_to);
    while (st.step()) {
      ExportedInvoiceFields& i = out.invoices.emplace_back();
      i.id = db::text(st, 0, "id");
      i.contact_id = db::text(st, 1, "contact_id");
      i.series = db::text(st, 2, "series");
      i.number = db::int64(st, 3, "number");
      i.full_number = db::text(st, 4, "full_number");
      i.issue_date = db::text(st, 5, "issue_date");
      i.due_date = db::text(st, 6, "due_date");
      i.currency = db::text(st, 7, "currency");
      if (!st.is_null(8)) i.exchange_rate = st.real(8);
      i.subtotal_amount = db::text(st, 9, "subtotal_amount");
      i.vat_amount = db::text(st, 10, "vat_amount");
      i.total_amount = db::text(st, 11, "total_amount");
      i.notes = st.optional_text(12);
    }
    for (const auto& invoice : out.invoices) {
      if (out.contacts.contains(invoice.contact_id)) continue;
      out.contacts.emplace(invoice.contact_id,
                           db::fetch_contact(*conn, invoice.contact_id, args.company_id));
    }
  }
  out.rows.reserve(out.invoices.size());
  for (const auto& invoice : out.invoices) {
    ExportedInvoice e{invoice, out.contacts.at(invoice.contact_id), {}};
    if (with_lines) {
      for (const auto& l : db::fetch_invoice_lines(pool, invoice.id)) {
        e.lines.push_back({l.vat_rate, l.subtotal_amount, l.vat_amount, l.total_amount});
      }
    }
    out.rows.push_back(std::move(e));
  }
}

// The arguments are checked before anything is read, so a refused path or period leaves
// no file and costs no query.
std::string export_csv(const AppState& state, const CsvExportArgs& args, bool winmentor) {
  const auto path = util::validate_export_path(args.output_path);
  CsvExportSelection selection;
  select_invoices(state.pool(), args, winmentor, selection);
  util::write_private(
      path, winmentor ? winmentor_csv_text(selection.rows) : saga_csv_text(selection.rows));
  return path.string();
}

std::string export_saga_csv(const AppState& state, const CsvExportArgs& args) {
  return export_csv(state, args, false);
}

std::string export_winmentor_csv(const AppState& state, const CsvExportArgs& args) {
  return export_csv(state, args, true);
}

}  // namespace

void register_csv_export_commands(CommandRegistry& registry) {
  registry.add("export_saga_csv", export_saga_csv);
  registry.add("export_winmentor_csv", export_winmentor_csv);
}

}  // namespace tovanel
