#pragma once
// A company's issued invoices of a period (validated, and stornoed ones in the month they
// were issued in) as CSV files another accounting program imports: export_saga_csv (one
// row per invoice) and export_winmentor_csv (one row per VAT rate of each invoice). Both files
// begin with the UTF-8 byte-order mark and join their lines with CR LF; a refused path leaves no
// file.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/partners/contacts.hpp"
#include "ipc/dispatcher.hpp"

namespace tovanel {

// The columns of an invoice the files use.
struct ExportedInvoiceFields {
  std::string id, contact_id, series, full_number, issue_date, due_date, currency;
  std::int64_t number = 0;
  std::optional<double> exchange_rate;
  std::string subtotal_amount, vat_amount, total_amount;
  std::optional<std::string> notes;
};

// One invoice with its partner and, for WinMentor, its lines' (rate, net, VAT, total). The
// invoice and the partner are the caller's, so a partner of many invoices is held once.
struct ExportedInvoice {
  const ExportedInvoiceFields& invoice;
  const db::Contact& contact;
  struct Line {
    std::string vat_rate, subtotal, vat, total;
  };
  std::vector<Line> lines;
};

// The file texts; pure.
std::string saga_csv_text(const std::vector<ExportedInvoice>& invoices);
std::string winmentor_csv_text(const std::vector<ExportedInvoice>& invoices);

// "2024-03-05" -> "05/03/2024"; any text that does not split into three parts at "-" is
// answered unchanged.
std::string iso_to_ro_slash_date(std::string_view text);

void register_csv_export_commands(CommandRegistry& registry);

}  // namespace tovanel
