// An issued invoice's detail before and after the authority's validation: the draft says that
// booking waits for it and the journal generation counts what waits, the mail to the client
// reaches the system's mail program, the XML viewer prints and exports its tables, and once
// validated the invoice is booked.
import { test, after } from "node:test";
import assert from "node:assert/strict";
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { execFileSync } from "node:child_process";
import { dirname, join } from "node:path";

import { invoke, startWithCompany, withFailureShot } from "./harness.js";

// XDG data folders in which the default mail program and the default HTML program each
// append their argument to a log of their own.
function recorders() {
  const dir = mkdtempSync(join(tmpdir(), "detail-recorders-"));
  const share = join(dir, "share");
  mkdirSync(join(share, "applications"), { recursive: true });
  const entry = (name, arg, mime) => {
    const log = join(dir, `${name}.log`);
    const script = join(dir, `${name}.sh`);
    writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${log}'\n`);
    chmodSync(script, 0o755);
    writeFileSync(
      join(share, "applications", `test-${name}.desktop`),
      `[Desktop Entry]\nType=Application\nName=${name}\nExec=${script} ${arg}\nMimeType=${mime};\nNoDisplay=true\n`,
    );
    return log;
  };
  const mail = entry("mail", "%u", "x-scheme-handler/mailto");
  const html = entry("html", "%f", "text/html");
  writeFileSync(
    join(share, "applications", "mimeapps.list"),
    "[Default Applications]\nx-scheme-handler/mailto=test-mail.desktop\ntext/html=test-html.desktop\n",
  );
  return { dir, mail, html, env: { XDG_DATA_DIRS: `${share}:/usr/local/share:/usr/share` } };
}

async function firstLine(log, what) {
  for (let i = 0; i < 200; i++) {
    if (existsSync(log)) {
      const [line] = readFileSync(log, "utf8").split("\n").filter(Boolean);
      if (line) return line;
    }
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error(`the ${what} program was not started`);
}

test("invoice detail: booking waits for validation, mail to the client, booked once validated", async () => {
  const rec = recorders();
  after(() => rmSync(rec.dir, { recursive: true, force: true }));
  const { page, companyId, database } = await startWithCompany(rec.env);
  const now = new Date();
  const month = `${now.getFullYear()}-${String(now.getMonth() + 1).padStart(2, "0")}`;
  const day = `${month}-01`;
  const contact = await invoke(page, "create_contact", {
    input: {
      companyId, contactType: "CUSTOMER", legalName: "Client Gama SRL", cui: "RO18547290", country: "RO",
      address: "Str. Lungă 3", city: "Brașov", county: "Brașov", vatPayer: true, email: "contabilitate@gama.ro",
    },
  });
  const draft = await invoke(page, "create_invoice_draft", {
    input: {
      companyId, contactId: contact.id, series: "FACT", issueDate: day, dueDate: day,
      lines: [{ name: "Servicii", quantity: 2, unit: "buc", unitPrice: 500, vatRate: 21, vatCategory: "S" }],
    },
  });
  const detail = page.getByTestId("invoice-detail");
  const openDetail = async () => {
    const link = page.locator("[data-nav=facturi-emise]");
    if (!(await link.isVisible())) await page.locator(".nav-group").nth(1).getByText("Mai multe").click();
    await link.click();
    await page.locator(`tr[data-invoice="${draft.fullNumber}"]`).click();
    await detail.getByText(draft.fullNumber).first().waitFor();
  };
  const generate = async () => {
    await page.locator(".nav-group").getByText("Jurnal contabil", { exact: true }).click();
    await page.getByTestId("ledger").getByRole("button", { name: /Generează notele pe/ }).click();
  };

  await withFailureShot(page, "detail-waits", async () => {
    await openDetail();
    await detail.getByTestId("booking-waits").getByText("Înregistrarea în contabilitate așteaptă validarea ANAF", { exact: false }).waitFor();

    await detail.getByRole("button", { name: "Mai multe acțiuni" }).click();
    await page.getByTestId("detail-menu").getByRole("button", { name: "Email către client" }).click();
    const link = await firstLine(rec.mail, "mail");
    const [head, query] = link.split("?");
    assert.equal(head, "mailto:contabilitate@gama.ro");
    const params = new URLSearchParams(query);
    assert.equal(params.get("subject"), `Factură ${draft.fullNumber}`);
    assert.equal(
      params.get("body"),
      `Bună ziua,\n\nVă transmitem factura ${draft.fullNumber} din data ${day}, în valoare de 1.210,00 RON.\n\nCu stimă`,
    );

    // The XML viewer: a printable page handed to the browser, the tables as a workbook.
    await detail.getByRole("button", { name: "Vezi XML" }).click();
    const viewer = page.getByTestId("xml-viewer");
    await viewer.getByTestId("invoice-summary").waitFor();
    await viewer.getByRole("button", { name: "Printează / Salvează PDF" }).click();
    await page.getByText("Documentul s-a deschis în browser — folosiți „Salvează ca PDF” din dialogul de printare.").waitFor();
    const printed = readFileSync(await firstLine(rec.html, "HTML"), "utf8");
    assert.match(printed, /^<!doctype html><html lang="ro">/);
    assert.match(printed, new RegExp(`<title>${draft.fullNumber}\\.xml</title>`));
    assert.match(printed, /Linii factură.*Servicii/s);
    assert.match(printed, /window\.print\(\)/);
    await viewer.getByRole("button", { name: "Export tabel (XLSX)" }).click();
    await page.getByText("Tabel XLSX salvat.").waitFor();
    const workbook = join(dirname(dirname(dirname(database))), "Downloads", `${draft.fullNumber}.xlsx`);
    assert.ok(existsSync(workbook), workbook);
    const cells = execFileSync("unzip", ["-p", workbook], { encoding: "utf8" });
    for (const text of ["Linii factură", "Detalierea TVA", "Totaluri", "Servicii", "Client Gama SRL"]) assert.ok(cells.includes(text), text);
    await viewer.getByRole("button", { name: "Închide" }).click();

    await generate();
    await page.getByText("O factură emisă în perioadă așteaptă validarea ANAF", { exact: false }).waitFor();
    await page.getByText("Niciun document de înregistrat", { exact: false }).waitFor();
  });

  await withFailureShot(page, "detail-validated", async () => {
    // Validated without an upload through the status command: it reaches the books.
    await invoke(page, "set_invoice_status", { id: draft.id, companyId, status: "QUEUED", message: "test" });
    await invoke(page, "set_invoice_status", { id: draft.id, companyId, status: "VALIDATED", message: "test" });
    await generate();
    await page.getByText(/^GL generat: 1 jurnale/).waitFor();
    const { from, to } = { from: day, to: `${month}-28` };
    assert.equal((await invoke(page, "generate_gl_entries", { companyId, periodFrom: from, periodTo: to })).awaitingValidation, 0);
    await page.reload();
    await page.getByTestId("layout").waitFor();
    await openDetail();
    await detail.getByText("Validată ANAF").first().waitFor();
    await detail.getByTestId("booking-waits").waitFor({ state: "detached" });
  });
});
