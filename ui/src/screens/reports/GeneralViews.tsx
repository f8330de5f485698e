// The general views of the reports screen: the month's VAT summary, the sales and purchase
// journals and the ageing of open amounts, with their exports.
export { AccountingExportView } from "./AccountingExportView";
export { AgingView } from "./AgingView";
export { PurchaseJournalView } from "./PurchaseJournalView";
export { SalesJournalView } from "./SalesJournalView";
export { TvaSummaryView } from "./TvaSummaryView";
export {
  countedInTotals,
  decOf,
  type FrameData,
  journalInvoices,
  type ReceivedRow,
  type ReportInvoice,
  type VatGroupRow,
  type VatReportData,
} from "./reportFrame";
