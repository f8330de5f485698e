#include "commands/retail/fiscal_receipts.hpp"

#include "db/retail/fiscal_receipts.hpp"
#include "state/app_state.hpp"
#include "util/json_record.hpp"

namespace tovanel::db {

TOVANEL_JSON_RECORD(FiscalReceipt, id, company_id, serie_casa, nr_z, report_date, nr_bonuri, total,
                    numerar, card, tichete, status, retail_method, notes, created_at)
TOVANEL_JSON_RECORD(FiscalReceiptVatLine, id, receipt_id, vat_category, rate, baza, tva)
TOVANEL_JSON_RECORD(FiscalReceiptInvoiceLink, id, receipt_id, invoice_id, amount, pay_means)
TOVANEL_JSON_RECORD(FiscalReceiptDetail, receipt, vat_lines, invoice_links)
TOVANEL_JSON_RECORD(FiscalReceiptInput, serie_casa, nr_z, report_date, nr_bonuri, total, numerar,
                    card, tichete, retail_method, notes)
TOVANEL_JSON_RECORD(VatLineInput, vat_category, rate, baza, tva)
TOVANEL_JSON_RECORD(InvoiceLinkInput, invoice_id, amount, pay_means)

}  // namespace tovanel::db

namespace tovanel {
namespace {

struct CommandsFiscalReceiptsCreateArgs {
  std::string company_id;
  db::FiscalReceiptInput input;
};
TOVANEL_JSON_RECORD(CommandsFiscalReceiptsCreateArgs, company_id, input)

struct CommandsFiscalReceiptsUpdateArgs {
  std::string id;
  std::string company_id;
  db::FiscalReceiptInput input;
};
TOVANEL_JSON_RECORD(CommandsFiscalReceiptsUpdateArgs, id, company_id, input)

struct ReportKey {
  std::string id;
  std::string company_id;
};
TOVANEL_JSON_RECORD(ReportKey, id, company_id)

struct CommandsFiscalReceiptsListArgs {
  std::string company_id;
  std::optional<std::string> date_from;
  std::optional<std::string> date_to;
};
TOVANEL_JSON_RECORD(CommandsFiscalReceiptsListArgs, company_id, date_from, date_to)

struct VatLinesArgs {
  std::string receipt_id;
  std::string company_id;
  std::vector<db::VatLineInput> lines;
};
TOVANEL_JSON_RECORD(VatLinesArgs, receipt_id, company_id, lines)

struct AddLinkArgs {
  std::string receipt_id;
  std::string company_id;
  db::InvoiceLinkInput input;
};
TOVANEL_JSON_RECORD(AddLinkArgs, receipt_id, company_id, input)

struct RemoveLinkArgs {
  std::string link_id;
  std::string receipt_id;
  std::string company_id;
};
TOVANEL_JSON_RECORD(RemoveLinkArgs, link_id, receipt_id, company_id)

struct CommandsFiscalReceiptsStatusArgs {
  std::string id;
  std::string company_id;
  std::string status;
};
TOVANEL_JSON_RECORD(CommandsFiscalReceiptsStatusArgs, id, company_id, status)

struct SettleArgs {
  std::string id;
  std::string company_id;
  std::optional<std::string> commission;
};
TOVANEL_JSON_RECORD(SettleArgs, id, company_id, commission)

db::FiscalReceipt create_fiscal_receipt(const AppState& state,
                                        const CommandsFiscalReceiptsCreateArgs& a) {
  return db::create_fiscal_receipt(state.pool(), a.company_id, a.input);
}

db::FiscalReceipt update_fiscal_receipt(const AppState& state,
                                        const CommandsFiscalReceiptsUpdateArgs& a) {
  return db::update_fiscal_receipt(state.pool(), a.id, a.company_id, a.input);
}

db::FiscalReceiptDetail get_fiscal_receipt(const AppState& state, const ReportKey& a) {
  return db::get_fiscal_receipt(state.pool(), a.id, a.company_id);
}

std::vector<db::FiscalReceipt> list_fiscal_receipts(const AppState& state,
                                                    const CommandsFiscalReceiptsListArgs& a) {
  return db::list_fiscal_receipts(state.pool(), a.company_id, a.date_from, a.date_to);
}

void delete_fiscal_receipt(const AppState& state, const ReportKey& a) {
  db::delete_fiscal_receipt(state.pool(), a.id, a.company_id);
}

std::vector<db::FiscalReceiptVatLine> set_fiscal_receipt_vat_lines(const AppState& state,
                                                                   const VatLinesArgs& a) {
  return db::set_fiscal_receipt_vat_lines(state.pool(), a.receipt_id, a.company_id, a.lines);
}

db::FiscalReceiptInvoiceLink add_fiscal_receipt_invoice_link(const AppState& state,
                                                             const AddLinkArgs& a) {
  return db::add_fiscal_receipt_invoice_link(state.pool(), a.receipt_id, a.company_id, a.input);
}

void remove_fiscal_receipt_invoice_link(const AppState& state, const RemoveLinkArgs& a) {
  db::remove_fiscal_receipt_invoice_link(state.pool(), a.link_id, a.receipt_id, a.company_id);
}

db::FiscalReceipt set_fiscal_receipt_status(const AppState& state,
                                            const CommandsFiscalReceiptsStatusArgs& a) {
  return db::set_fiscal_receipt_status(state.pool(), a.id, a.company_id, a.status);
}

db::FiscalReceipt settle_fiscal_receipt_pos(const AppState& state, const SettleArgs& a) {
  return db::settle_fiscal_receipt_pos(state.pool(), a.id, a.company_id, a.commission);
}

}  // namespace

void register_fiscal_receipt_commands(CommandRegistry& registry) {
  registry.add("create_fiscal_receipt", create_fiscal_receipt);
  registry.add("update_fiscal_receipt", update_fiscal_receipt);
  registry.add("get_fiscal_receipt", get_fiscal_receipt);
  registry.add("list_fiscal_receipts", list_fiscal_receipts);
  registry.add("delete_fiscal_receipt", delete_fiscal_receipt);
  registry.add("set_fiscal_receipt_vat_lines", set_fiscal_receipt_vat_lines);
  registry.add("add_fiscal_receipt_invoice_link", add_fiscal_receipt_invoice_link);
  registry.add("remove_fiscal_receipt_invoice_link", remove_fiscal_receipt_invoice_link);
  registry.add("set_fiscal_receipt_status", set_fiscal_receipt_status);
  registry.add("settle_fiscal_receipt_pos", settle_fiscal_receipt_pos);
}

}  // namespace tovanel
