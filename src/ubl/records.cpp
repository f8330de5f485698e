#include "ubl/records.hpp"

#include <fstream>
#include <sstream>

#include "core/paths.hpp"
#include "error/app_error.hpp"
#include "util/hash.hpp"

namespace tovanel::ubl {

UblInvoiceData document_from_records(const db::Invoice& invoice,
                                     const std::vector<db::InvoiceLine>& lines,
                                     const db::Company& company, const db::Contact& customer,
                                     const std::optional<std::string>& billing_reference) {
  UblInvoiceData data;
  InvoiceDocHeader& h = data.invoice;
  h.full_number = invoice.full_number;
  h.series = invoice.series;
  h.number = invoice.number;
  h.issue_date = invoice.issue_date;
  h.due_date = invoice.due_date;
  h.currency = invoice.currency;
  h.exchange_rate = invoice.exchange_rate;
  h.subtotal_amount = invoice.subtotal_amount;
  h.vat_amount = invoice.vat_amount;
  h.total_amount = invoice.total_amount;
  h.payment_means_code = invoice.payment_means_code;
  h.notes = invoice.notes;
  for (const db::InvoiceLine& l : lines) {
    data.lines.push_back({l.position, l.name, l.description, l.quantity, l.unit, l.unit_price,
                          l.vat_rate, l.vat_category, l.subtotal_amount, l.vat_amount});
  }
  data.company = company;
  data.customer = customer;
  data.billing_reference = billing_reference;
  return data;
}

std::optional<Fingerprint> fingerprint_file(const std::filesystem::path& path) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (in.bad()) return std::nullopt;
  const std::string bytes = buffer.str();
  return Fingerprint{util::to_hex(util::sha256(bytes)), static_cast<std::int64_t>(bytes.size())};
}

std::filesystem::path invoice_output_dir(const std::string& company_id) {
  return app_data_dir() / "invoices" / company_id;
}

void write_whole_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw AppError::io("cannot open " + path.string());
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) throw AppError::io("cannot write " + path.string());
}

}  // namespace tovanel::ubl
