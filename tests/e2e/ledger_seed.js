// What the ledger screens start from: one customer and an invoice of 1000 lei plus 21% VAT,
// issued on the first of the current month and validated, so the month has notes to show.
import { invoke } from "./harness.js";

/** Answers the month ("YYYY-MM") the invoice falls in. */
export async function validatedInvoiceThisMonth(page, companyId) {
  const contact = await invoke(page, "create_contact", {
    input: { companyId, contactType: "CUSTOMER", legalName: "Client Alfa SRL", cui: "RO18547290", country: "RO" },
  });
  const now = new Date();
  const month = `${now.getFullYear()}-${String(now.getMonth() + 1).padStart(2, "0")}`;
  const draft = await invoke(page, "create_invoice_draft", {
    input: {
      companyId, contactId: contact.id, series: "FACT", issueDate: `${month}-01`, dueDate: `${month}-01`,
      lines: [{ name: "Consultanță", quantity: 1, unit: "buc", unitPrice: 1000, vatRate: 21, vatCategory: "S" }],
    },
  });
  await invoke(page, "set_invoice_status", { id: draft.id, companyId, status: "QUEUED", message: "test" });
  await invoke(page, "set_invoice_status", { id: draft.id, companyId, status: "VALIDATED", message: "test" });
  return month;
}
