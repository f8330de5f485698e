#include "app/catalogue.hpp"

#include "commands/accounts.hpp"
#include "commands/accruals.hpp"
#include "commands/anaf/auth.hpp"
#include "commands/anaf/efactura.hpp"
#include "commands/anaf/spv.hpp"
#include "commands/assets.hpp"
#include "commands/auth.hpp"
#include "commands/avize.hpp"
#include "commands/backup/archive.hpp"
#include "commands/backup/backup.hpp"
#include "commands/backup/feedback.hpp"
#include "commands/bank_accounts.hpp"
#include "commands/bank_import.hpp"
#include "commands/bnr.hpp"
#include "commands/capital_goods.hpp"
#include "commands/companies.hpp"
#include "commands/contacts.hpp"
#include "commands/contracts.hpp"
#include "commands/declarations/declarations.hpp"
#include "commands/dezmembrari.hpp"
#include "commands/dividends.hpp"
#include "commands/documents.hpp"
#include "commands/etransport.hpp"
#include "commands/expense_reports.hpp"
#include "commands/fiscal_receipts.hpp"
#include "commands/fx_revaluation.hpp"
#include "commands/gl/closing.hpp"
#include "commands/gl/gl.hpp"
#include "commands/gl/manual.hpp"
#include "commands/import/csv_import.hpp"
#include "commands/import/ubl_import.hpp"
#include "commands/import_wave_c/import_wave_c.hpp"
#include "commands/instruments.hpp"
#include "commands/integrations/csv_export.hpp"
#include "commands/integrations/smartbill_push.hpp"
#include "commands/inventory.hpp"
#include "commands/invoices/invoices.hpp"
#include "commands/journals.hpp"
#include "commands/nir.hpp"
#include "commands/notifications.hpp"
#include "commands/payments.hpp"
#include "commands/payroll/payroll.hpp"
#include "commands/pontaj.hpp"
#include "commands/productie.hpp"
#include "commands/products.hpp"
#include "commands/provisions.hpp"
#include "commands/quotes.hpp"
#include "commands/receipts.hpp"
#include "commands/received.hpp"
#include "commands/reports.hpp"
#include "commands/settings.hpp"
#include "commands/stock.hpp"
#include "commands/stock_transfer.hpp"
#include "commands/system.hpp"
#include "commands/treasury_advances.hpp"
#include "commands/ubl.hpp"
#include "commands/vat_rates.hpp"
#include "commands/workbooks.hpp"

namespace tovanel {

// One line per domain; each domain's issue adds its own.
void register_all_commands(CommandRegistry& registry) {
  register_settings_commands(registry);
  register_system_commands(registry);
  commands::register_auth_commands(registry);
  commands::register_companies_commands(registry);
  register_contact_commands(registry);
  register_product_commands(registry);
  register_vat_rate_commands(registry);
  register_dividend_commands(registry);
  register_pontaj_commands(registry);
  register_treasury_advance_commands(registry);
  register_expense_report_commands(registry);
  register_account_commands(registry);
  register_invoice_commands(registry);
  register_ubl_commands(registry);
  register_recurring_commands(registry);
  register_advance_settlement_commands(registry);
  register_ledger_commands(registry);
  register_ledger_close_commands(registry);
  register_manual_journal_commands(registry);
  register_payment_commands(registry);
  register_quote_commands(registry);
  register_contract_commands(registry);
  register_receipt_commands(registry);
  register_fiscal_receipt_commands(registry);
  register_received_commands(registry);
  register_notification_commands(registry);
  register_etransport_commands(registry);
  register_bank_account_commands(registry);
  register_instrument_commands(registry);
  commands::register_anaf_auth_commands(registry);
  register_bank_import_commands(registry);
  register_bnr_commands(registry);
  register_document_commands(registry);
  register_archive_commands(registry);
  register_backup_commands(registry);
  register_feedback_commands(registry);
  commands::register_spv_commands(registry);
  commands::register_efactura_commands(registry);
  register_declaration_commands(registry);
  register_payroll_simulation_commands(registry);
  register_payroll_employee_commands(registry);
  register_payroll_monthly_item_commands(registry);
  register_payroll_run_commands(registry);
  register_payroll_d112_commands(registry);
  register_payroll_register_commands(registry);
  register_payroll_medical_leave_commands(registry);
  register_payroll_rates_commands(registry);
  register_stock_commands(registry);
  register_stock_transfer_commands(registry);
  register_nir_commands(registry);
  register_productie_commands(registry);
  register_dezmembrari_commands(registry);
  register_aviz_commands(registry);
  register_fixed_asset_commands(registry);
  register_capital_good_commands(registry);
  register_fx_revaluation_commands(registry);
  register_inventory_commands(registry);
  register_provision_commands(registry);
  register_accrual_commands(registry);
  register_journal_commands(registry);
  register_report_commands(registry);
  register_workbook_commands(registry);
  register_import_wave_c_commands(registry);
  register_ubl_import_commands(registry);
  register_csv_import_commands(registry);
  register_csv_export_commands(registry);
  register_smartbill_commands(registry);
}

const CommandRegistry& command_catalogue() {
  static const CommandRegistry registry = [] {
    CommandRegistry r;
    register_all_commands(r);
    return r;
  }();
  return registry;
}

}  // namespace tovanel
