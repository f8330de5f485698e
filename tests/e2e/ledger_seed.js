// What the ledger screens start from: one customer and an invoice of 1000 lei plus 21% VAT,
// issued on the first of the current month and validated, so the month has notes to show.
import { execFileSync } from "node:child_process";
import { dirname, join } from "node:path";

import { exe, invoke } from "./harness.js";

const samples = new URL("../../../shared/validation/samples/", import.meta.url).pathname;
const seeder = join(dirname(exe), "tests", "tovanel_seed_received");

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

/**
 * Files a supplier's e-invoice (index 3001001, from RO12345674) from the authority's archive,
 * as the synchronisation does, building the archive in `work`.
 */
export function receivedFromArchive(database, companyId, work) {
  const zip = join(work, "3001001.zip");
  execFileSync("python3", [
    "-c",
    `import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w") as z:
    z.writestr("semnatura_3001001.xml", "<Signature/>")
    z.write(sys.argv[2], "3001001.xml")`,
    zip,
    join(samples, "ubl-tc434-example1.xml"),
  ]);
  execFileSync(seeder, [database, join(dirname(database), "archive"), companyId, "RO12345674", "3001001", zip]);
}
