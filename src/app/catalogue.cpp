#include "app/catalogue.hpp"

#include "commands/adjustments/accruals.hpp"
#include "commands/adjustments/fx_revaluation.hpp"
#include "commands/adjustments/provisions.hpp"
#include "commands/anaf/auth.hpp"
#include "commands/anaf/efactura.hpp"
#include "commands/anaf/etransport.hpp"
#include "commands/anaf/spv.hpp"
#include "commands/assets/assets.hpp"
#include "commands/assets/capital_goods.hpp"
#include "commands/bank/bank_accounts.hpp"
#include "commands/bank/bank_import.hpp"
#include "commands/bank/bnr.hpp"
#include "commands/bank/instruments.hpp"
#include "commands/companies/auth.hpp"
#include "commands/companies/companies.hpp"
#include "commands/declarations/declarations.hpp"
#include "commands/dividends/d205.hpp"
#include "commands/dividends/dividends.hpp"
#include "commands/gl/closing.hpp"
#include "commands/gl/gl.hpp"
#include "commands/gl/manual.hpp"
#include "commands/import/csv_import.hpp"
#include "commands/import/import_wave_c/import_wave_c.hpp"
#include "commands/import/integrations/csv_export.hpp"
#include "commands/import/integrations/smartbill_push.hpp"
#include "commands/import/ubl_import.hpp"
#include "commands/invoices/invoices.hpp"
#include "commands/invoices/ubl.hpp"
#include "commands/notifications/notifications.hpp"
#include "commands/partners/accounts.hpp"
#include "commands/partners/contacts.hpp"
#include "commands/partners/products.hpp"
#include "commands/partners/vat_rates.hpp"
#include "commands/payments/payments.hpp"
#include "commands/payments/received.hpp"
#include "commands/payroll/expense_reports.hpp"
#include "commands/payroll/payroll.hpp"
#include "commands/payroll/pontaj.hpp"
#include "commands/payroll/treasury_advances.hpp"
#include "commands/production/dezmembrari.hpp"
#include "commands/production/manufacturing.hpp"
#include "commands/reports/backup/archive.hpp"
#include "commands/reports/backup/backup.hpp"
#include "commands/reports/backup/feedback.hpp"
#include "commands/reports/documents.hpp"
#include "commands/reports/journals.hpp"
#include "commands/reports/reports.hpp"
#include "commands/reports/workbooks.hpp"
#include "commands/retail/fiscal_receipts.hpp"
#include "commands/retail/receipts.hpp"
#include "commands/sales/contracts.hpp"
#include "commands/sales/quotes.hpp"
#include "commands/settings.hpp"
#include "commands/stock/avize.hpp"
#include "commands/stock/inventory.hpp"
#include "commands/stock/nir.hpp"
#include "commands/stock/stock.hpp"
#include "commands/stock/stock_transfer.hpp"
#include "commands/system.hpp"

namespace tovanel {

// One line per domain; each domain's issue adds its own.
void register_all_commands(CommandRegistry& registry) {
  register_settings_commands(registry);
  register_system_commands(registry);
  register_auth_commands(registry);
  register_companies_commands(registry);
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
  register_anaf_auth_commands(registry);
  register_bank_import_commands(registry);
  register_bnr_commands(registry);
  register_document_commands(registry);
  register_archive_commands(registry);
  register_backup_commands(registry);
  register_feedback_commands(registry);
  register_spv_commands(registry);
  register_efactura_commands(registry);
  register_declaration_commands(registry);
  register_d205_commands(registry);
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
  register_manufacturing_commands(registry);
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
