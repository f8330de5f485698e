#include "commands/invoices/ubl.hpp"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include <fmt/format.h>

#include "core/kept_file.hpp"
#include "db/companies/companies.hpp"
#include "db/invoices/advance_settlements.hpp"
#include "db/invoices/invoice_files.hpp"
#include "db/invoices/invoices.hpp"
#include "db/partners/contacts.hpp"
#include "db/period_locks.hpp"
#include "db/settings.hpp"
#include "error/app_error.hpp"
#include "state/app_state.hpp"
#include "state/archive_dir.hpp"
#include "ubl/generator.hpp"
#include "ubl/pdf.hpp"
#include "ubl/records.hpp"
#include "ubl/rocius_rules.hpp"
#include "ubl/validator.hpp"
#include "util/dates.hpp"
#include "util/json_record.hpp"
#include "util/text.hpp"

namespace tovanel {
namespace {

namespace fs = std::filesystem;

struct InvoiceIdArgs {
  std::string invoice_id;
  std::string company_id;
};
TOVANEL_JSON_RECORD(InvoiceIdArgs, invoice_id, company_id)

struct UblIdArgs {
  std::string id;
  std::string company_id;
};
TOVANEL_JSON_RECORD(UblIdArgs, id, company_id)

struct UblPreviewArgs {
  std::string company_id;
  std::string preset;
  std::string accent_hex;
  std::string header_note;
  std::string footer_note;
  bool show_words = true;
  bool show_vat_detail = true;
};
TOVANEL_JSON_RECORD(UblPreviewArgs, company_id, preset, accent_hex, header_note, footer_note,
                    show_words, show_vat_detail)

struct XmlReport {
  bool valid = true;
  std::vector<std::string> errors;
  std::vector<std::string> warnings;
};
TOVANEL_JSON_RECORD(XmlReport, valid, errors, warnings)

struct InvoiceCheck {
  bool is_valid = true;
  std::vector<std::string> errors;
  std::vector<std::string> warnings;
};
TOVANEL_JSON_RECORD(InvoiceCheck, is_valid, errors, warnings)

struct InvoiceFileCheck {
  std::string xml;
  std::string pdf;
};
TOVANEL_JSON_RECORD(InvoiceFileCheck, xml, pdf)

ubl::UblInvoiceData load_document(db::Pool& pool, const db::InvoiceDetail& detail) {
  const db::Invoice& invoice = detail.invoice;
  const db::Company company = db::fetch_company(pool, invoice.company_id);
  const db::Contact customer = db::fetch_contact(pool, invoice.contact_id, invoice.company_id);
  const std::optional<std::string> reference = db::load_company_invoice(pool, invoice);
  ubl::UblInvoiceData data =
      ubl::document_from_records(invoice, detail.lines, company, customer, reference,
                                 db::load_corrected_invoice_date(pool, invoice));
  ubl::add_advance_deductions(data,
                              db::list_settled_advances(pool, invoice.company_id, invoice.id));
  return data;
}

std::string path_text(const fs::path& path, ErrorKind kind) {
  const std::string text = path.string();
  if (!util::is_valid_utf8(text)) {
    throw AppError(kind, "Cale fişier invalidă UTF-8");
  }
  return text;
}

std::string generate_invoice_xml(const AppState& state, const InvoiceIdArgs& args) {
  db::Pool& pool = state.pool();
  const db::InvoiceDetail detail =
      db::fetch_invoice_with_lines(pool, args.invoice_id, args.company_id);
  const ubl::UblInvoiceData data = load_document(pool, detail);
  const fs::path dir = ubl::invoice_output_dir(detail.invoice.company_id);
  std::error_code ec;
  fs::create_directories(dir, ec);
  const fs::path path = dir / (args.invoice_id + ".xml");
  ubl::write_whole_file(path, ubl::write_ubl_invoice(data));
  const std::string text = path_text(path, ErrorKind::Xml);
  if (text.empty()) throw AppError::validation("Calea fișierului XML nu poate fi goală.");
  const auto print = ubl::fingerprint_file(path);
  const std::int64_t changed = db::store_invoice_xml_file(
      pool, args.invoice_id, args.company_id, text,
      print ? std::optional(print->sha256) : std::nullopt,
      print ? std::optional(print->size) : std::nullopt, util::unix_seconds_now());
  if (changed == 0) throw AppError::not_found();
  return text;
}

XmlReport validate_invoice_xml(const AppState& state, const InvoiceIdArgs& args) {
  db::Pool& pool = state.pool();
  const db::InvoiceDetail detail =
      db::fetch_invoice_with_lines(pool, args.invoice_id, args.company_id);
  if (!detail.invoice.xml_path) {
    throw AppError::validation("XML nu a fost generat încă pentru această factură.");
  }
  const std::string xml =
      read_kept_file(*detail.invoice.xml_path, kKeptXmlMaxBytes, kept_file_roots(state));
  if (!util::is_valid_utf8(xml)) throw AppError::io("invoice XML is not UTF-8");
  const ubl::ValidationReport checked =
      ubl::check_invoice_document(xml, load_document(pool, detail));
  return XmlReport{checked.valid, checked.errors, checked.warnings};
}

InvoiceCheck validate_invoice_draft(const AppState& state, const UblIdArgs& args) {
  db::Pool& pool = state.pool();
  const db::InvoiceDetail detail = db::fetch_invoice_detail(pool, args.id);
  if (detail.invoice.company_id != args.company_id) throw AppError::not_found();
  const ubl::UblInvoiceData data = load_document(pool, detail);
  std::string xml;
  try {
    xml = ubl::write_ubl_invoice(data);
  } catch (const AppError& error) {
    if (error.kind() != ErrorKind::Xml) throw;
    return InvoiceCheck{false, {error.display_text()}, {}};
  }
  // The same check as the written file's: a rule the structure already reported is said once.
  const ubl::ValidationReport checked = ubl::check_invoice_document(xml, data);
  InvoiceCheck check{true, checked.errors, checked.warnings};
  const std::string& date = detail.invoice.issue_date;
  if (date.size() >= 7 && util::is_valid_utf8(std::string_view(date).substr(0, 7))) {
    const std::string period = date.substr(0, 7);
    if (db::check_period_lock(pool, detail.invoice.company_id, period, db::Booking::kVat)) {
      check.warnings.push_back(fmt::format(
          "Factura este datată în perioada {}, BLOCATĂ ({lock}). Înregistrarea în "
          "contabilitate nu se va posta până la deblocarea perioadei și depunerea unei declarații "
          "rectificative.",
          util::iso_to_ro_month(period),
          fmt::arg("lock", db::period_lock_kind(pool, detail.invoice.company_id, period,
                                                db::Booking::kVat))));
    }
  }
  // One counter numbers every series, so a draft dated before the series' last issued
  // invoice would get a larger number with an earlier date.
  if (detail.invoice.status == "DRAFT") {
    if (const auto later = db::later_issued_in_series(
            pool, detail.invoice.company_id, detail.invoice.series, date, detail.invoice.id))
      check.warnings.push_back(fmt::format(
          "Factura este datată {}, înaintea facturii {} din {}, emisă deja în seria {}: numărul "
          "ei nu ar mai urma ordinea datelor din serie. Verificați data facturii.",
          util::iso_to_ro_dot_date(date), later->full_number,
          util::iso_to_ro_dot_date(later->issue_date), detail.invoice.series));
  }
  check.is_valid = check.errors.empty();
  return check;
}

std::string judge_file(const std::optional<std::string>& path,
                       const std::optional<std::string>& sha256,
                       const std::optional<std::int64_t>& size,
                       const std::vector<std::filesystem::path>& roots) {
  if (!path || path->empty()) return "not_applicable";
  if (!sha256 || !size) return "not_fingerprinted";
  const auto print = ubl::fingerprint_file(*path, roots);
  if (!print) return "missing";
  return print->sha256 == *sha256 && print->size == *size ? "ok" : "corrupted";
}

InvoiceFileCheck verify_invoice_files(const AppState& state, const UblIdArgs& args) {
  db::Pool& pool = state.pool();
  (void)db::fetch_company_invoice(pool, args.id, args.company_id);
  const db::InvoiceFileColumns files =
      db::fetch_invoice_file_columns(pool, args.id, args.company_id);
  const auto roots = kept_file_roots(state);
  return {judge_file(files.xml_path, files.xml_sha256, files.xml_size, roots),
          judge_file(files.pdf_path, files.pdf_sha256, files.pdf_size, roots)};
}

std::optional<std::string> read_template_setting(db::Pool& pool, std::string_view key) {
  try {
    return db::get_setting_value(pool, key);
  } catch (const AppError&) {
    return std::nullopt;
  }
}

ubl::InvoiceTemplateOptions template_options(db::Pool& pool) {
  ubl::InvoiceTemplateOptions o;
  auto text = [&](std::string_view key, std::string& field) {
    if (auto v = read_template_setting(pool, key)) field = *v;
  };
  auto flag = [&](std::string_view key, bool& field) {
    if (auto v = read_template_setting(pool, key)) field = !(*v == "false" || *v == "0");
  };
  text("invoice_template_preset", o.preset);
  text("invoice_template_accent", o.accent_hex);
  text("invoice_template_header_note", o.header_note);
  text("invoice_template_footer_note", o.footer_note);
  flag("invoice_template_show_words", o.show_words);
  flag("invoice_template_show_vat_detail", o.show_vat_detail);
  return o;
}

std::string generate_invoice_pdf(const AppState& state, const InvoiceIdArgs& args) {
  db::Pool& pool = state.pool();
  const db::InvoiceDetail detail =
      db::fetch_invoice_with_lines(pool, args.invoice_id, args.company_id);
  const db::Invoice& invoice = detail.invoice;
  const ubl::UblInvoiceData data = load_document(pool, detail);
  const ubl::InvoiceTemplateOptions options = template_options(pool);
  const fs::path dir = ubl::invoice_output_dir(invoice.company_id);
  std::error_code ec;
  fs::create_directories(dir, ec);
  const fs::path path = dir / (args.invoice_id + ".pdf");
  ubl::write_whole_file(path, ubl::render_invoice_pdf(data, options));
  const std::string text = path_text(path, ErrorKind::Pdf);
  if (text.empty()) throw AppError::validation("Calea fișierului PDF nu poate fi goală.");
  const auto print = ubl::fingerprint_file(path);
  const std::int64_t changed = db::store_invoice_pdf_file(
      pool, args.invoice_id, args.company_id, text,
      print ? std::optional(print->sha256) : std::nullopt,
      print ? std::optional(print->size) : std::nullopt, util::unix_seconds_now());
  if (changed == 0) throw AppError::not_found();
  return text;
}

ubl::InvoiceDocLine preview_line(std::int64_t position, std::string name, std::string quantity,
                                 std::string price, std::string rate, std::string subtotal,
                                 std::string vat) {
  return {position,         std::move(name), std::nullopt, std::move(quantity), "H87",
          std::move(price), std::move(rate), "S",          std::move(subtotal), std::move(vat)};
}

std::string preview_invoice_template(const AppState& state, const UblPreviewArgs& args) {
  db::Pool& pool = state.pool();
  ubl::UblInvoiceData data;
  data.company = db::fetch_company(pool, args.company_id);
  db::Contact& c = data.customer;
  c.id = "preview-client";
  c.company_id = args.company_id;
  c.contact_type = "CUSTOMER";
  c.cui = "RO12345674";
  c.legal_name = "Client Demo SRL";
  c.address = "Str. Exemplu nr. 10";
  c.city = "Cluj-Napoca";
  c.county = "Cluj";
  c.country = "RO";
  ubl::InvoiceDocHeader& h = data.invoice;
  h.series = data.company.invoice_series;
  h.full_number = fmt::format("{}-DEMO-0001", data.company.invoice_series);
  h.issue_date = "2026-06-15";
  h.due_date = "2026-07-15";
  h.currency = "RON";
  h.subtotal_amount = "1200.00";
  h.vat_amount = "232.00";
  h.total_amount = "1432.00";
  h.notes = "Previzualizare șablon — factură demonstrativă, nu se emite.";
  h.payment_means_code = "30";
  data.lines = {
      preview_line(1, "Servicii consultanță (demo)", "10.00", "100.00", "21.00", "1000.00",
                   "210.00"),
      preview_line(2, "Materiale tipărite (demo)", "5.00", "40.00", "11.00", "200.00", "22.00")};
  const ubl::InvoiceTemplateOptions options{args.preset,      args.accent_hex,
                                            args.header_note, args.footer_note,
                                            args.show_words,  args.show_vat_detail};
  const fs::path path =
      fs::temp_directory_path() / fmt::format("tovanel-sablon-preview-{}.pdf", args.company_id);
  ubl::write_whole_file(path, ubl::render_invoice_pdf(data, options));
  return path_text(path, ErrorKind::Pdf);
}

}  // namespace

void register_ubl_commands(CommandRegistry& registry) {
  registry.add("generate_invoice_xml", generate_invoice_xml);
  registry.add("validate_invoice_xml", validate_invoice_xml);
  registry.add("generate_invoice_pdf", generate_invoice_pdf);
  registry.add("preview_invoice_template", preview_invoice_template);
  registry.add("validate_invoice_draft", validate_invoice_draft);
  registry.add("verify_invoice_files", verify_invoice_files);
}

}  // namespace tovanel
