#include "ubl/records.hpp"

#include <algorithm>
#include <fstream>
#include <sstream>

#include <fmt/format.h>

#include "core/kept_file.hpp"
#include "core/paths.hpp"
#include "error/app_error.hpp"
#include "util/decimal.hpp"
#include "util/hash.hpp"
#include "util/private_file.hpp"
#include "util/text.hpp"

namespace tovanel::ubl {
namespace {

using util::Decimal;

Decimal stored(std::string_view text) { return Decimal::parse(util::trim(text)).value_or(0); }

std::string money_text(const Decimal& value) {
  return value.to_string_fixed(2, util::RoundingMode::HalfAwayFromZero);
}

// 2026-03-05 -> 05.03.2026; any other text as it is.
std::string ro_date(const std::string& iso) {
  if (iso.size() != 10 || iso[4] != '-' || iso[7] != '-') return iso;
  return iso.substr(8, 2) + "." + iso.substr(5, 2) + "." + iso.substr(0, 4);
}

}  // namespace

UblInvoiceData document_from_records(const db::Invoice& invoice,
                                     const std::vector<db::InvoiceLine>& lines,
                                     const db::Company& company, const db::Contact& customer,
                                     const std::optional<std::string>& billing_reference,
                                     const std::optional<std::string>& billing_reference_date) {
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
  if (billing_reference) data.billing_reference_date = billing_reference_date;
  return data;
}

void add_advance_deductions(UblInvoiceData& data, const std::vector<db::SettledAdvance>& advances) {
  std::int64_t position = 0;
  for (const InvoiceDocLine& line : data.lines) position = std::max(position, line.position);
  Decimal subtotal = stored(data.invoice.subtotal_amount);
  Decimal vat = stored(data.invoice.vat_amount);
  Decimal total = stored(data.invoice.total_amount);
  for (const db::SettledAdvance& advance : advances) {
    const Decimal base = stored(advance.base);
    const Decimal tax = stored(advance.vat);
    const std::string category = advance.vat_category.empty() ? "S" : advance.vat_category;
    InvoiceDocLine line;
    line.position = ++position;
    line.name = "Regularizare avans factură " + advance.full_number;
    line.note =
        fmt::format("Avans factură {} din {}", advance.full_number, ro_date(advance.issue_date));
    line.quantity = "-1";
    line.unit = "buc";
    line.unit_price = money_text(base);
    line.vat_rate = category == "S" ? util::trim(advance.vat_rate) : "0";
    line.vat_category = category;
    line.subtotal_amount = money_text(-base);
    line.vat_amount = money_text(-tax);
    data.lines.push_back(std::move(line));
    data.advances.push_back({advance.full_number, advance.issue_date});
    subtotal -= base;
    vat -= tax;
    total -= base + tax;
  }
  if (advances.empty()) return;
  data.invoice.subtotal_amount = money_text(subtotal);
  data.invoice.vat_amount = money_text(vat);
  data.invoice.total_amount = money_text(total);
}

std::optional<Fingerprint> fingerprint_file(const std::filesystem::path& path,
                                            const std::vector<std::filesystem::path>& roots) {
  std::string bytes;
  try {
    bytes = read_kept_file(path.string(), kKeptFileMaxBytes, roots);
  } catch (const AppError&) {
    return std::nullopt;
  }
  return Fingerprint{util::to_hex(util::sha256(bytes)), static_cast<std::int64_t>(bytes.size())};
}

std::filesystem::path invoice_output_dir(const std::string& company_id) {
  return app_data_dir() / "invoices" / company_id;
}

void write_whole_file(const std::filesystem::path& path, const std::string& bytes) {
  util::write_private(path, bytes);
}

}  // namespace tovanel::ubl
