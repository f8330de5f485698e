#include "commands/payments/received_import.hpp"

#include <utf8proc.h>

#include <fstream>

#include <fmt/format.h>

#include "core/log.hpp"
#include "db/bank/bnr_rates.hpp"
#include "db/payments/received.hpp"
#include "db/sqlite.hpp"
#include "error/app_error.hpp"
#include "ubl/invoice_archive.hpp"
#include "ubl/received_totals.hpp"
#include "util/dates.hpp"
#include "util/private_file.hpp"
#include "util/text.hpp"
#include "util/uuid.hpp"

namespace tovanel {
namespace {

// The SPV background module's target, shared with the archive reader's lines.
constexpr std::string_view kReceivedImportTarget = "zelvoran_desktop_lib::background::spv";

std::string year_text(std::string_view data_creare) {
  if (data_creare.size() < 4) return "0000";
  if (data_creare.size() > 4 && (static_cast<unsigned char>(data_creare[4]) & 0xC0) == 0x80)
    return "0000";
  return std::string(data_creare.substr(0, 4));
}

bool write_file(const std::filesystem::path& path, std::string_view bytes, std::string& error) {
  try {
    util::write_private(path, bytes);
  } catch (const AppError& e) {
    error = e.text();
    return false;
  }
  return true;
}

void remove_quietly(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::remove(path, ec);
}

}  // namespace

std::optional<std::filesystem::path> received_message_dir(const std::filesystem::path& root,
                                                          std::string_view company_cui,
                                                          const ReceivedMessage& message) {
  const std::string_view id = message.id;
  if (id.empty() || id == "." || id == ".." ||
      id.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos) {
    return std::nullopt;
  }
  const std::string segments[] = {sanitize_path_component(company_cui),
                                  sanitize_path_component(year_text(message.data_creare)),
                                  sanitize_path_component(id)};
  std::filesystem::path dir = root / "received";
  for (const auto& s : segments) {
    if (s == "." || s == "..") return std::nullopt;
    if (!s.empty()) dir /= s;
  }
  if (segments[2].empty()) return std::nullopt;
  // Compared folder by folder: the directory must lie under the root.
  const auto normal_root = root.lexically_normal();
  const auto normal_dir = dir.lexically_normal();
  auto r = normal_root.begin();
  auto d = normal_dir.begin();
  for (; r != normal_root.end() && !r->empty(); ++r, ++d) {
    if (d == normal_dir.end() || *r != *d) return std::nullopt;
  }
  return dir;
}

ReceivedImportResult import_received_archive(
    db::Pool& pool, const std::filesystem::path& archive_root, const std::string& company_id,
    const std::string& company_cui, const ReceivedMessage& message, std::string_view archive_bytes,
    const ExchangeRateLookup& rate_lookup) {
  ReceivedImportResult result;
  const auto xml = ubl::read_anaf_zip(archive_bytes);
  if (!xml) {
    log::warn(kReceivedImportTarget, fmt::format("No XML found in ZIP for message {}", message.id));
    result.outcome = ReceivedImportOutcome::NoXml;
    return result;
  }
  const auto dir = received_message_dir(archive_root, company_cui, message);
  if (!dir) {
    log::error(kReceivedImportTarget,
               fmt::format("Archive path escape attempt for msg {}: {}", log::printable(message.id),
                           archive_root.string()));
    result.outcome = ReceivedImportOutcome::PathRefused;
    return result;
  }
  auto parsed = ubl::read_received_ubl(*xml);
  if (parsed.unreadable) {
    // Nothing of an unreadable document is stored: no amount was read from it.
    log::warn(kReceivedImportTarget, "SPV: factura primită nu poate fi citită — nu se importă",
              {{"anaf_download_id", message.id}, {"reason", *parsed.unreadable}});
    result.outcome = ReceivedImportOutcome::Unreadable;
    result.error = *parsed.unreadable;
    return result;
  }
  if (auto refusal = ubl::addressee_refusal(parsed, company_cui)) {
    log::warn(kReceivedImportTarget, "SPV: factura primită nu este adresată companiei",
              {{"anaf_download_id", message.id}, {"reason", *refusal}});
    result.outcome = ReceivedImportOutcome::OtherCompany;
    result.error = std::move(*refusal);
    return result;
  }
  // A date outside the calendar would put the invoice outside every period: it waits, with
  // its reason, for a corrected document.
  if (!util::parse_iso_date(parsed.issue_date)) {
    const std::string why =
        parsed.issue_date.empty()
            ? std::string("data emiterii lipsește din factură")
            : fmt::format("data emiterii '{}' nu este o dată calendaristică validă (AAAA-LL-ZZ)",
                          util::lossy_utf8(parsed.issue_date));
    log::warn(kReceivedImportTarget, "SPV: factura primită nu se importă",
              {{"anaf_download_id", message.id}, {"reason", why}});
    result.outcome = ReceivedImportOutcome::Unreadable;
    result.error = why;
    return result;
  }
  const auto xml_path = *dir / "invoice.xml";
  const auto zip_path = *dir / "original.zip";

  db::NewReceivedInvoice row;
  row.id = util::uuid_v4();
  row.company_id = company_id;
  row.anaf_download_id = message.id;
  row.anaf_index = message.id_solicitare;
  row.issuer_cui = parsed.issuer_cui;
  row.issuer_name = parsed.issuer_name;
  row.series = parsed.series;
  row.number = parsed.number;
  row.total_amount = parsed.total_amount;
  row.currency = parsed.currency;
  row.issue_date = parsed.issue_date;
  row.xml_path = xml_path.string();
  row.exchange_rate = parsed.exchange_rate;
  const bool lei = parsed.currency.size() == 3 && util::ascii_upper(parsed.currency) == "RON";
  // A document without its own rate takes the bank's of its date: a kept one first.
  if (!lei && !row.exchange_rate)
    if (const auto kept = db::stored_bnr_rate(pool, parsed.currency, parsed.issue_date))
      row.exchange_rate = kept->to_double();
  if (!lei && !row.exchange_rate && rate_lookup) {
    row.exchange_rate = rate_lookup(parsed.currency, parsed.issue_date);
    if (row.exchange_rate)
      if (const auto exact = util::Decimal::from_double(*row.exchange_rate))
        db::store_bnr_rate(pool, parsed.currency, parsed.issue_date, *exact);
  }
  if (!lei && !row.exchange_rate)
    log::warn(kReceivedImportTarget,
              "Factura primită în valută fără curs — nu intră în jurnal până la curs",
              {{"anaf_download_id", message.id}, {"currency", parsed.currency}});
  row.totals = ubl::received_totals_of(parsed, row.exchange_rate);
  row.now = util::unix_seconds_now();
  for (const auto& l : parsed.vat_lines) {
    row.lines.push_back({l.vat_rate, l.vat_category, l.base_amount, l.vat_amount});
  }

  bool files_written = false;
  try {
    auto conn = pool.acquire();
    db::Transaction tx(*conn);
    if (!db::insert_received_invoice(*conn, row)) {
      result.outcome = ReceivedImportOutcome::Duplicate;
      return result;
    }
    std::error_code ec;
    std::filesystem::create_directories(*dir, ec);
    if (ec)
      throw AppError::io(
          fmt::format("Failed to create archive dir for msg {}: {}", message.id, ec.message()));
    std::string error;
    files_written = true;
    if (!write_file(xml_path, *xml, error)) {
      throw AppError::io(
          fmt::format("Failed to write XML archive for msg {}: {}", message.id, error));
    }
    if (!write_file(zip_path, archive_bytes, error)) {
      // The invoice stands without its copy of the archive.
      log::warn(kReceivedImportTarget,
                fmt::format("Failed to write ZIP archive for msg {}: {}", message.id, error));
      remove_quietly(zip_path);
    }
    tx.commit();
  } catch (const AppError& e) {
    if (files_written) {
      remove_quietly(xml_path);
      remove_quietly(zip_path);
    }
    log::error(kReceivedImportTarget,
               "Failed to store received invoice — the message stays for the next sync",
               {{"anaf_download_id", message.id}, {"error", e.text()}});
    result.outcome = ReceivedImportOutcome::Failed;
    result.error = e.text();
    return result;
  }
  result.outcome = ReceivedImportOutcome::Imported;
  result.received_invoice_id = row.id;
  result.parsed = std::move(parsed);
  return result;
}

}  // namespace tovanel
