#include "commands/payments/received.hpp"

#include <filesystem>
#include <iterator>
#include <unordered_set>

#include <fmt/format.h>

#include "commands/payments/received_import.hpp"
#include "core/kept_file.hpp"
#include "core/log.hpp"
#include "db/bank/bnr_rates.hpp"
#include "db/payments/received.hpp"
#include "db/period_locks.hpp"
#include "error/app_error.hpp"
#include "state/archive_dir.hpp"
#include "ubl/received_reader.hpp"
#include "ubl/received_totals.hpp"
#include "util/csv.hpp"
#include "util/dates.hpp"
#include "util/decimal.hpp"
#include "util/json_record.hpp"
#include "util/text.hpp"

namespace tovanel::db {
TOVANEL_JSON_RECORD(ReceivedForeignVat, id, state, vat_rate, vat_category, base_amount, vat_amount,
                    account_code)
TOVANEL_JSON_RECORD(ReceivedVatLine, id, vat_rate, vat_category, base_amount, vat_amount,
                    art331_code, account_code)
TOVANEL_JSON_RECORD(ReceivedInvoice, id, company_id, anaf_download_id, anaf_index, issuer_cui,
                    issuer_name, series, number, total_amount, net_amount, vat_amount,
                    vat_amount_document, net_amount_ron, vat_amount_ron, total_amount_ron,
                    tax_inclusive_amount, prepaid_amount, prepaid_uncovered, currency,
                    exchange_rate, issue_date, xml_path, pdf_path, status, intra_eu_kind,
                    is_advance, downloaded_at, created_at, source_file, foreign_vat, vat_lines,
                    default_account, suggested_account)
}  // namespace tovanel::db

namespace tovanel {
namespace {

constexpr std::string_view kCommandsReceivedTarget = "zelvoran_desktop_lib::commands::received";
constexpr const char* kNoCompany = "Selectați o companie activă.";

// One of the five review words, matched exactly.
struct ReceivedStatusWord {
  std::string word;
};

void to_json(util::Json& j, const ReceivedStatusWord& s) { j = s.word; }
void from_json(const util::Json& j, ReceivedStatusWord& s) {
  if (!j.is_string()) throw util::JsonFieldError::wrong_type(j, "a string");
  const auto& text = j.get_ref<const std::string&>();
  for (const char* word : db::kReceivedStatuses) {
    if (text == word) {
      s.word = text;
      return;
    }
  }
  throw util::JsonFieldError::bad_value(
      fmt::format("unknown variant `{}`, expected one of `NEW`, `REVIEWED`, `APPROVED`, "
                  "`REJECTED`, `ARCHIVED`",
                  text));
}

struct ReceivedPageRequest {
  std::int64_t limit = 0;
  std::int64_t offset = 0;
};
TOVANEL_JSON_RECORD(ReceivedPageRequest, limit, offset)

struct ReceivedFilter {
  std::optional<std::string> company_id;
  std::optional<std::vector<ReceivedStatusWord>> statuses;
  std::optional<ReceivedPageRequest> page;
};
TOVANEL_JSON_RECORD(ReceivedFilter, company_id, statuses, page)

struct CommandsReceivedListArgs {
  std::optional<ReceivedFilter> filter;
};
TOVANEL_JSON_RECORD(CommandsReceivedListArgs, filter)

struct ReceivedInvoicePage {
  std::vector<db::ReceivedInvoice> items;
  std::int64_t total = 0;
  std::int64_t offset = 0;
  std::int64_t limit = 0;
};
TOVANEL_JSON_RECORD(ReceivedInvoicePage, items, total, offset, limit)

struct GetArgs {
  std::string id;
  std::string company_id;
};
TOVANEL_JSON_RECORD(GetArgs, id, company_id)

struct CandidatesArgs {
  std::string company_id;
  std::string issuer_cui;
  std::string exclude_id;
};
TOVANEL_JSON_RECORD(CandidatesArgs, company_id, issuer_cui, exclude_id)

struct CommandsReceivedStatusArgs {
  std::string id;
  std::string company_id;
  ReceivedStatusWord status;
};
TOVANEL_JSON_RECORD(CommandsReceivedStatusArgs, id, company_id, status)

struct KindArgs {
  std::string received_invoice_id;
  std::string company_id;
  std::string kind;
};
TOVANEL_JSON_RECORD(KindArgs, received_invoice_id, company_id, kind)

struct Art331Args {
  std::string received_invoice_id;
  std::string company_id;
  std::string line_id;
  std::optional<std::string> code;
};
TOVANEL_JSON_RECORD(Art331Args, received_invoice_id, company_id, line_id, code)

struct LineAccountArgs {
  std::string received_invoice_id;
  std::string company_id;
  std::string line_id;
  std::optional<std::string> account;
};
TOVANEL_JSON_RECORD(LineAccountArgs, received_invoice_id, company_id, line_id, account)

struct AdvanceArgs {
  std::string received_invoice_id;
  std::string company_id;
  bool is_advance = false;
};
TOVANEL_JSON_RECORD(AdvanceArgs, received_invoice_id, company_id, is_advance)

struct ReparseArgs {
  std::optional<std::string> company_id;
};
TOVANEL_JSON_RECORD(ReparseArgs, company_id)

struct CommandsReceivedExportArgs {
  std::string company_id;
  std::vector<std::string> ids;
};
TOVANEL_JSON_RECORD(CommandsReceivedExportArgs, company_id, ids)

ReceivedInvoicePage list_received_invoices(const AppState& state,
                                           const CommandsReceivedListArgs& args) {
  const ReceivedFilter filter = args.filter.value_or(ReceivedFilter{});
  if (!filter.company_id || filter.company_id->empty()) throw AppError::validation(kNoCompany);
  db::ReceivedQuery q;
  q.company_id = *filter.company_id;
  if (filter.statuses) {
    for (const auto& s : *filter.statuses) q.statuses.push_back(s.word);
  }
  if (filter.page) {
    q.limit = filter.page->limit;
    q.offset = filter.page->offset;
  }
  auto page = db::list_received_invoices(state.pool(), q);
  return {std::move(page.items), page.total, q.offset, q.limit};
}

db::ReceivedInvoice get_received_invoice(const AppState& state, const GetArgs& args) {
  return db::fetch_received_invoice(state.pool(), args.id, args.company_id);
}

std::vector<db::ReceivedInvoice> list_received_advance_candidates(const AppState& state,
                                                                  const CandidatesArgs& args) {
  if (args.company_id.empty()) throw AppError::validation(kNoCompany);
  return db::list_received_advance_candidates(state.pool(), args.company_id, args.issuer_cui,
                                              args.exclude_id);
}

void update_received_status(const AppState& state, const CommandsReceivedStatusArgs& args) {
  if (!db::update_received_status(state.pool(), args.id, args.company_id, args.status.word)) {
    throw AppError::not_found();
  }
}

void set_received_intra_eu_kind(const AppState& state, const KindArgs& args) {
  if (args.kind != "goods" && args.kind != "services") {
    throw AppError::validation("intra_eu_kind trebuie să fie 'goods' sau 'services', primit: '" +
                               args.kind + "'");
  }
  if (!db::set_received_intra_eu_kind(state.pool(), args.received_invoice_id, args.company_id,
                                      args.kind)) {
    throw AppError::not_found();
  }
}

void set_received_art331_code(const AppState& state, const Art331Args& args) {
  if (args.company_id.empty()) throw AppError::validation(kNoCompany);
  db::set_received_art331_code(state.pool(), args.received_invoice_id, args.company_id,
                               args.line_id, args.code);
}

void set_received_line_account(const AppState& state, const LineAccountArgs& args) {
  if (args.company_id.empty()) throw AppError::validation(kNoCompany);
  db::set_received_line_account(state.pool(), args.received_invoice_id, args.company_id,
                                args.line_id, args.account);
}

constexpr std::string_view kRateNotPositive =
    "Cursul de schimb „{}” nu este valid — introduceți un număr pozitiv, de ex. 4,9775.";
constexpr std::string_view kRateOfLei = "Factura primită este în lei — nu are curs de schimb.";
constexpr std::string_view kRateLocked =
    "Perioada {} este blocată ({}) — cursul facturii primite nu poate fi schimbat. Deblocați "
    "perioada pentru a-l corecta.";

struct ExchangeRateArgs {
  std::string company_id;
  std::string received_invoice_id;
  std::string exchange_rate;
};
TOVANEL_JSON_RECORD(ExchangeRateArgs, company_id, received_invoice_id, exchange_rate)

// The rate a foreign invoice is taken to lei at, entered or corrected by the user; the
// month's journal and returns then read it.
db::ReceivedInvoice set_received_exchange_rate(const AppState& state,
                                               const ExchangeRateArgs& args) {
  const auto rate = util::Decimal::parse(util::trim(args.exchange_rate));
  if (!rate || !(*rate > 0) || rate->to_double() > 1e6)
    throw AppError::validation(fmt::format(kRateNotPositive, args.exchange_rate));
  const db::ReceivedInvoice invoice =
      db::fetch_received_invoice(state.pool(), args.received_invoice_id, args.company_id);
  if (util::ascii_upper(util::trim(invoice.currency)) == "RON")
    throw AppError::validation(std::string(kRateOfLei));
  const std::string month = invoice.issue_date.substr(0, 7);
  if (db::check_period_lock(state.pool(), args.company_id, month, db::Booking::kVat))
    throw AppError::validation(
        fmt::format(kRateLocked, util::iso_to_ro_month(month),
                    db::period_lock_kind(state.pool(), args.company_id, month, db::Booking::kVat)));
  if (!db::set_received_exchange_rate(state.pool(), args.received_invoice_id, args.company_id,
                                      rate->to_double()))
    throw AppError::not_found();
  return db::fetch_received_invoice(state.pool(), args.received_invoice_id, args.company_id);
}

void set_received_advance_flag(const AppState& state, const AdvanceArgs& args) {
  if (!db::set_received_advance_flag(state.pool(), args.received_invoice_id, args.company_id,
                                     args.is_advance)) {
    throw AppError::not_found();
  }
}

}  // namespace

std::optional<ReceivedFigures> read_received_again(
    db::Pool& pool, const db::ReceivedXmlRef& ref, std::string_view what,
    const std::vector<std::filesystem::path>& roots) {
  std::string bytes;
  try {
    bytes = read_kept_file(ref.xml_path, kKeptXmlMaxBytes, roots);
  } catch (const AppError& e) {
    log::warn(kCommandsReceivedTarget,
              fmt::format("{}: nu s-a putut citi fișierul XML — se omite", what),
              {{"id", ref.id}, {"path", ref.xml_path}, {"error", e.text()}});
    return std::nullopt;
  }
  const auto parsed = ubl::read_received_ubl(bytes);
  if (parsed.unreadable) {
    log::warn(kCommandsReceivedTarget,
              fmt::format("{}: fișierul XML nu este o factură lizibilă — se omite", what),
              {{"id", ref.id}, {"path", ref.xml_path}, {"reason", *parsed.unreadable}});
    return std::nullopt;
  }
  // The document's own rate first; without one, the bank's kept rate of its date, then
  // the rate the row has.
  std::optional<double> rate = parsed.exchange_rate;
  if (!rate && ref.currency != "RON")
    if (const auto kept = db::stored_bnr_rate(pool, ref.currency, ref.issue_date))
      rate = kept->to_double();
  if (!rate) rate = ref.exchange_rate;
  ReceivedFigures figures{
      ref.id, ubl::received_totals_of(parsed, rate), {}, rate, ref.exchange_rate};
  for (const auto& l : parsed.vat_lines) {
    figures.lines.push_back({l.vat_rate, l.vat_category, l.base_amount, l.vat_amount});
  }
  return figures;
}

namespace {

std::int64_t reparse_received_vat(const AppState& state, const ReparseArgs& args) {
  std::int64_t count = 0;
  const auto roots = kept_file_roots(state);
  for (const auto& ref : db::list_received_without_net(state.pool(), args.company_id)) {
    const auto figures = read_received_again(state.pool(), ref, "reparse_received_vat", roots);
    if (!figures) continue;
    try {
      db::replace_received_vat(state.pool(), figures->id, figures->totals, figures->lines,
                               figures->rate, figures->rate_as_read);
      ++count;
    } catch (const AppError& e) {
      log::warn(kCommandsReceivedTarget, "reparse_received_vat: UPDATE eșuat — se omite",
                {{"id", ref.id}, {"error", e.text()}});
    }
  }
  return count;
}

std::string export_received_csv(const AppState& state, const CommandsReceivedExportArgs& args) {
  if (args.ids.empty()) throw AppError::validation("Selectați cel puțin o factură pentru export.");
  return received_csv(db::list_received_for_export(state.pool(), args.company_id), args.ids);
}

}  // namespace

std::string received_csv(const std::vector<db::ReceivedCsvRow>& rows,
                         const std::vector<std::string>& ids) {
  const std::unordered_set<std::string> wanted(ids.begin(), ids.end());
  std::string out =
      "\xEF\xBB\xBF"
      "Furnizor,CUI,Serie-Număr,Dată,Net,TVA,Total,Monedă,Status\r\n";
  for (const auto& r : rows) {
    if (!wanted.contains(r.id)) continue;
    out += fmt::format("{},{},{},{},{},{},{},{},{}\r\n", util::csv_quote_cell(r.issuer_name),
                       util::csv_quote_cell(r.issuer_cui),
                       util::csv_quote_cell(r.number.empty() ? r.series : r.number),
                       util::csv_quote_cell(r.issue_date), util::csv_amount_cell(r.net_amount),
                       util::csv_amount_cell(r.vat_amount), util::csv_amount_cell(r.total_amount),
                       util::csv_quote_cell(r.currency), util::csv_quote_cell(r.status));
  }
  return out;
}

void register_received_commands(CommandRegistry& registry) {
  registry.add("list_received_invoices", list_received_invoices);
  registry.add("get_received_invoice", get_received_invoice);
  registry.add("list_received_advance_candidates", list_received_advance_candidates);
  registry.add("update_received_status", update_received_status);
  registry.add("set_received_intra_eu_kind", set_received_intra_eu_kind);
  registry.add("set_received_art331_code", set_received_art331_code);
  registry.add("set_received_line_account", set_received_line_account);
  registry.add("set_received_advance_flag", set_received_advance_flag);
  registry.add("set_received_exchange_rate", set_received_exchange_rate);
  registry.add("reparse_received_vat", reparse_received_vat);
  registry.add("export_received_csv", export_received_csv);
}

}  // namespace tovanel
