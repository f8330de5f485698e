#include "commands/retail/receipts.hpp"

#include <filesystem>
#include <fstream>

#include "core/paths.hpp"
#include "db/companies/companies.hpp"
#include "db/invoices/invoices.hpp"
#include "db/partners/contacts.hpp"
#include "db/retail/receipts.hpp"
#include "error/app_error.hpp"
#include "state/app_state.hpp"
#include "ubl/receipt_pdf.hpp"
#include "util/json_record.hpp"
#include "util/private_file.hpp"
#include "util/text.hpp"

namespace tovanel::db {

TOVANEL_JSON_RECORD(Receipt, id, company_id, series, number, contact_id, invoice_id, amount,
                    currency, issue_date, payer_name, notes, pdf_path, created_at)
TOVANEL_JSON_RECORD(ReceiptInput, series, contact_id, invoice_id, amount, currency, issue_date,
                    payer_name, notes)

}  // namespace tovanel::db

namespace tovanel {
namespace {

constexpr std::string_view kPathNotUtf8 = "Cale fișier invalidă UTF-8";

struct CommandsReceiptsCreateArgs {
  std::string company_id;
  db::ReceiptInput input;
};
TOVANEL_JSON_RECORD(CommandsReceiptsCreateArgs, company_id, input)

struct ReceiptKey {
  std::string id;
  std::string company_id;
};
TOVANEL_JSON_RECORD(ReceiptKey, id, company_id)

struct CommandsReceiptsCompanyArgs {
  std::string company_id;
};
TOVANEL_JSON_RECORD(CommandsReceiptsCompanyArgs, company_id)

db::Receipt create_receipt(const AppState& state, const CommandsReceiptsCreateArgs& a) {
  return db::create_receipt(state.pool(), a.company_id, a.input);
}

db::Receipt get_receipt(const AppState& state, const ReceiptKey& a) {
  return db::fetch_receipt(state.pool(), a.id, a.company_id);
}

std::vector<db::Receipt> list_receipts(const AppState& state,
                                       const CommandsReceiptsCompanyArgs& a) {
  return db::list_receipts(state.pool(), a.company_id);
}

void delete_receipt(const AppState& state, const ReceiptKey& a) {
  db::delete_receipt(state.pool(), a.id, a.company_id);
}

std::filesystem::path commands_receipts_data_folder() {
  try {
    return app_data_dir();
  } catch (const AppError&) {
    return ".";
  }
}

std::string generate_receipt_pdf(const AppState& state, const ReceiptKey& a) {
  db::Pool& pool = state.pool();
  const db::Receipt receipt = db::fetch_receipt(pool, a.id, a.company_id);
  const db::Company company = db::fetch_company(pool, receipt.company_id);
  std::optional<std::string> contact_name;
  if (receipt.contact_id) {
    try {
      contact_name = db::fetch_contact(pool, *receipt.contact_id, receipt.company_id).legal_name;
    } catch (const AppError&) {
      // A contact gone or of another company prints as no contact.
    }
  }
  std::optional<std::string> invoice_number;
  if (receipt.invoice_id) {
    try {
      invoice_number =
          db::fetch_company_invoice(pool, *receipt.invoice_id, receipt.company_id).full_number;
    } catch (const AppError&) {
    }
  }

  // The stored row names the file: its ids are UUIDs made by the program, never text the
  // caller chose.
  const std::filesystem::path folder =
      commands_receipts_data_folder() / "receipts" / receipt.company_id;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  const std::filesystem::path file = folder / (receipt.id + ".pdf");

  const std::string bytes = ubl::render_receipt_pdf(receipt, company, contact_name, invoice_number);
  util::write_private(file, bytes);
  const std::string path = file.string();
  if (!util::is_valid_utf8(path)) throw AppError::pdf(std::string(kPathNotUtf8));
  db::set_receipt_pdf_path(pool, receipt.id, receipt.company_id, path);
  return path;
}

}  // namespace

void register_receipt_commands(CommandRegistry& registry) {
  registry.add("create_receipt", create_receipt);
  registry.add("get_receipt", get_receipt);
  registry.add("list_receipts", list_receipts);
  registry.add("delete_receipt", delete_receipt);
  registry.add("generate_receipt_pdf", generate_receipt_pdf);
}

}  // namespace tovanel
