// What the bank statement tests start from: a day relative to today, and an issued invoice of
// 1,210.00 lei (1,000.00 and 21 % VAT) to Client Banca SRL, validated, for a line to pay.
import { invoke } from "./harness.js";

export function isoDay(offsetDays) {
  return new Date(Date.now() + offsetDays * 86_400_000).toISOString().slice(0, 10);
}

export async function invoiceToPay(page, companyId, issueDate) {
  const contact = await invoke(page, "create_contact", {
    input: { companyId, contactType: "CUSTOMER", legalName: "Client Banca SRL", cui: "RO18547290", country: "RO" },
  });
  const inv = await invoke(page, "create_invoice_draft", {
    input: {
      companyId,
      contactId: contact.id,
      series: "FACT",
      issueDate,
      dueDate: isoDay(30),
      lines: [{ name: "Servicii", quantity: 1, unit: "buc", unitPrice: 1000, vatRate: 21, vatCategory: "S" }],
    },
  });
  await invoke(page, "set_invoice_status", { id: inv.id, companyId, status: "QUEUED", message: "test" });
  await invoke(page, "set_invoice_status", { id: inv.id, companyId, status: "VALIDATED", message: "test" });
  return inv;
}
