#include "commands/import/ubl_import.hpp"

#include <filesystem>
#include <fstream>
#include <iterator>

#include <fmt/format.h>

#include "core/paths.hpp"
#include "db/bank/bnr_rates.hpp"
#include "db/companies/companies.hpp"
#include "db/payments/received.hpp"
#include "state/app_state.hpp"
#include "state/archive_dir.hpp"
#include "ubl/european_rules.hpp"
#include "ubl/national_rules.hpp"
#include "ubl/received_reader.hpp"
#include "ubl/received_totals.hpp"
#include "util/dates.hpp"
#include "util/hash.hpp"
#include "util/json_record.hpp"
#include "util/private_file.hpp"
#include "util/text.hpp"
#include "util/uuid.hpp"

namespace tovanel {
namespace {

constexpr const char* kNotXml = "Fișierul trebuie să aibă extensia .xml.";
constexpr const char* kCannotAccess = "Nu se poate accesa fișierul: {}";
constexpr const char* kUblImportTooLarge = "Fișierul XML depășește limita maximă de 10 MiB.";
constexpr const char* kUblImportCannotRead = "Nu se poate citi fișierul: {}";
constexpr const char* kUblImportNotUtf8 = "textul nu este UTF-8 valid";
constexpr const char* kParseError = "Eroare parsare XML: {}";
constexpr const char* kUblImportNoNumber = "Numărul facturii lipsește din XML.";
constexpr const char* kUblImportNoDate =
    "Data emiterii (IssueDate) lipsește din XML — factura nu a fost importată.";
constexpr const char* kUblImportBadDate =
    "Data emiterii (IssueDate) '{}' nu este o dată calendaristică validă (AAAA-LL-ZZ) — factura "
    "nu a fost importată.";
constexpr const char* kUblImportBadPayable =
    "Suma de plată '{}' din XML nu este un număr valid — factura nu a fost importată.";
constexpr const char* kSameFile = "Factura {} a fost deja importată (același fișier XML).";
constexpr const char* kKnownInvoice =
    "Factura {} a furnizorului {} din {} există deja în registrul facturilor primite.";
constexpr const char* kUblImportCopyFailed = "Copia XML a facturii nu a putut fi scrisă: {}";

constexpr std::uintmax_t kMaxXmlFile = 10'485'760;

constexpr const char* kSameDownloadId =
    "SELECT id FROM received_invoices WHERE anaf_download_id = ?1 AND company_id = ?2 LIMIT 1";
// The same supplier, number and date, whichever road brought it (the authority's download
// or an earlier hand import of another copy of the file).
constexpr const char* kSameInvoice =
    "SELECT id FROM received_invoices WHERE company_id = ?1 AND number = ?2 AND issue_date = ?3 "
    "AND TRIM(UPPER(issuer_cui)) IN (?4, 'RO' || ?4) LIMIT 1";

struct UblImportResult {
  bool imported = false;
  std::optional<std::string> invoice_number;
  std::optional<std::string> supplier_name;
  std::optional<std::string> supplier_cui;
  std::optional<std::string> issue_date;
  std::optional<std::string> total_amount;
  std::vector<std::string> errors;
  // The national rules the file fails: the authority would refuse it, yet it is the
  // supplier's document, so the user decides.
  std::vector<std::string> warnings;
};
TOVANEL_JSON_RECORD(UblImportResult, imported, invoice_number, supplier_name, supplier_cui,
                    issue_date, total_amount, errors, warnings)

// A dry run checks everything and writes nothing: what the user sees before confirming.
struct FileArgs {
  std::string file_path;
  std::string company_id;
  std::optional<bool> dry_run;
};
TOVANEL_JSON_RECORD(FileArgs, file_path, company_id, dry_run)

struct TextArgs {
  std::string xml_content;
  std::string company_id;
  std::optional<bool> dry_run;
};
TOVANEL_JSON_RECORD(TextArgs, xml_content, company_id, dry_run)

UblImportResult result_of(const ubl::ParsedReceivedInvoice& p) {
  UblImportResult r;
  r.invoice_number = p.number;
  r.supplier_name = p.issuer_name;
  r.supplier_cui = p.issuer_cui;
  r.issue_date = p.issue_date;
  r.total_amount = p.total_amount;
  return r;
}

UblImportResult refused(UblImportResult r, std::string why) {
  r.errors.push_back(std::move(why));
  return r;
}

UblImportResult import_ubl_invoice(db::Pool& pool, const std::filesystem::path& archive_dir,
                                   std::string_view xml, const std::string& company_id,
                                   bool dry_run,
                                   const std::optional<std::string>& source_file = std::nullopt) {
  while (xml.starts_with("\xEF\xBB\xBF")) xml.remove_prefix(3);
  const auto parsed = ubl::read_received_ubl(xml);
  if (parsed.unreadable && parsed.total_amount_valid) {
    return refused({}, fmt::format(fmt::runtime(kParseError), *parsed.unreadable));
  }
  if (!parsed.number) return refused({}, kUblImportNoNumber);
  UblImportResult result = result_of(parsed);
  if (!parsed.issue_date_given) {
    result.issue_date.reset();
    return refused(std::move(result), kUblImportNoDate);
  }
  // A date outside the calendar would put the invoice outside every period.
  if (!util::parse_iso_date(parsed.issue_date)) {
    return refused(std::move(result), fmt::format(fmt::runtime(kUblImportBadDate),
                                                  util::lossy_utf8(parsed.issue_date)));
  }
  if (!parsed.total_amount_valid) {
    result.total_amount.reset();
    return refused(std::move(result),
                   fmt::format(fmt::runtime(kUblImportBadPayable),
                               util::lossy_utf8(parsed.bad_payable_amount.value_or(""))));
  }
  const std::string digest = util::to_hex(util::sha256(xml));
  const std::string download_id = "manual-" + digest.substr(0, 32);
  {
    auto conn = pool.acquire();
    auto st = conn->prepare(kSameDownloadId);
    st.bind(1, download_id).bind(2, company_id);
    if (st.step()) {
      return refused(std::move(result), fmt::format(fmt::runtime(kSameFile), *parsed.number));
    }
    auto same = conn->prepare(kSameInvoice);
    same.bind(1, company_id)
        .bind(2, *parsed.number)
        .bind(3, parsed.issue_date)
        .bind(4, ubl::strip_ro_prefix(parsed.issuer_cui));
    if (same.step()) {
      return refused(std::move(result), fmt::format(fmt::runtime(kKnownInvoice), *parsed.number,
                                                    parsed.issuer_name, parsed.issue_date));
    }
  }
  const auto company = db::fetch_company(pool, company_id);
  if (auto refusal = ubl::addressee_refusal(parsed, company.cui))
    return refused(std::move(result), std::move(*refusal));
  // The rules the authority applies, with its own texts: what it would refuse the file for.
  for (auto& finding : ubl::check_european_rules(xml))
    result.warnings.push_back(std::move(finding.text));
  for (auto& finding : ubl::check_national_rules(xml))
    result.warnings.push_back(std::move(finding.text));
  if (dry_run) return result;

  const std::string year = parsed.issue_date.substr(0, 4);
  const auto dir =
      archive_dir / "received" / "manual" / (year.empty() ? "unknown" : year) / util::uuid_v7();
  const auto path = dir / "invoice.xml";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  try {
    if (ec) throw util::io_error(dir, ec);
    util::write_private(path, xml);
  } catch (const AppError& e) {
    throw AppError::io(fmt::format(fmt::runtime(kUblImportCopyFailed), e.text()), e.code());
  }
  db::NewReceivedInvoice row;
  row.id = util::uuid_v7();
  row.company_id = company_id;
  row.anaf_download_id = download_id;
  row.issuer_cui = parsed.issuer_cui;
  row.issuer_name = parsed.issuer_name;
  row.series = parsed.series;
  row.number = parsed.number;
  row.total_amount = parsed.total_amount;
  row.currency = parsed.currency;
  row.issue_date = parsed.issue_date;
  row.xml_path = path.string();
  row.source_file = source_file;
  row.exchange_rate = parsed.exchange_rate;
  // A foreign document without its own rate takes the bank's rate of its date, as kept.
  const bool lei = parsed.currency.size() == 3 && util::ascii_upper(parsed.currency) == "RON";
  if (!lei && !row.exchange_rate)
    if (const auto kept = db::stored_bnr_rate(pool, parsed.currency, parsed.issue_date))
      row.exchange_rate = kept->to_double();
  row.totals = ubl::received_totals_of(parsed, row.exchange_rate);
  row.now = util::unix_seconds_now();
  for (const auto& l : parsed.vat_lines) {
    row.lines.push_back({l.vat_rate, l.vat_category, l.base_amount, l.vat_amount});
  }
  // The copy is on disk before the row exists; a row that is not stored takes it away.
  bool stored = false;
  try {
    auto conn = pool.acquire();
    db::Transaction tx(*conn);
    stored = db::insert_received_invoice(*conn, row);
    if (stored) tx.commit();
  } catch (...) {
    std::filesystem::remove_all(dir, ec);
    throw;
  }
  if (!stored) {
    std::filesystem::remove_all(dir, ec);
    return refused(std::move(result), fmt::format(fmt::runtime(kSameFile), *parsed.number));
  }
  result.imported = true;
  return result;
}

// The archive folder in use, where the backup looks for the files: a moved archive gets
// the copies of imported invoices too.
std::filesystem::path ubl_import_archive_folder(const AppState& state) {
  try {
    (void)app_data_dir();
  } catch (const AppError& e) {
    throw AppError::other(e.text());
  }
  return resolve_archive_dir(state);
}

UblImportResult import_invoice_xml_from_file(const AppState& state, const FileArgs& args) {
  if (!util::ascii_lower(args.file_path).ends_with(".xml")) throw AppError::validation(kNotXml);
  std::error_code ec;
  const auto size = std::filesystem::file_size(args.file_path, ec);
  if (ec) {
    throw AppError::other(fmt::format(fmt::runtime(kCannotAccess),
                                      util::file_error_text(args.file_path, ec.value())));
  }
  if (size > kMaxXmlFile) throw AppError::validation(kUblImportTooLarge);
  std::ifstream in(args.file_path, std::ios::binary);
  if (!in) {
    throw AppError::other(fmt::format(fmt::runtime(kUblImportCannotRead),
                                      util::file_error_text(args.file_path, errno)));
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!util::is_valid_utf8(text)) {
    throw AppError::other(fmt::format(fmt::runtime(kUblImportCannotRead), kUblImportNotUtf8));
  }
  return import_ubl_invoice(
      state.pool(), ubl_import_archive_folder(state), text, args.company_id,
      args.dry_run.value_or(false),
      util::lossy_utf8(std::filesystem::path(args.file_path).filename().string()));
}

UblImportResult import_invoice_xml(const AppState& state, const TextArgs& args) {
  return import_ubl_invoice(state.pool(), ubl_import_archive_folder(state), args.xml_content,
                            args.company_id, args.dry_run.value_or(false));
}

}  // namespace

void register_ubl_import_commands(CommandRegistry& registry) {
  registry.add("import_invoice_xml_from_file", import_invoice_xml_from_file);
  registry.add("import_invoice_xml", import_invoice_xml);
}

}  // namespace tovanel
