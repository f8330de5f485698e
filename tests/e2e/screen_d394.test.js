// The D394 view against the real commands: the month's partners computed, the header
// dialog with the quarter's Z reports filled in month by month and corrected by hand, a
// quarterly statement exported through a passing validator kit, and its filing listed with
// the whole quarter locked.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";

import { artifacts, expectText, fakeDukKit, invoke, openReportsOfMarch, scriptDialogs, startWithCompany, tempFolder, withFailureShot } from "./harness.js";

test("D394 view: compute March, dialog, quarterly export validated, filing listed", async () => {
  const { page, companyId } = await startWithCompany({ TOVANEL_DUK_KIT: fakeDukKit(["D394"]) });
  const contact = (input) => invoke(page, "create_contact", { input: { companyId, contactType: "CUSTOMER", ...input } });
  const alfa = await contact({ legalName: "Client Alfa SRL", cui: "RO14399840", country: "RO", vatPayer: true });
  const kunde = await contact({ legalName: "Kunde GmbH", cui: "DE811128135", country: "DE" });
  for (const [contactId, line] of [
    [alfa.id, { unitPrice: 1000, vatRate: 21, vatCategory: "S" }],
    [kunde.id, { unitPrice: 500, vatRate: 0, vatCategory: "K" }],
  ]) {
    const draft = await invoke(page, "create_invoice_draft", {
      input: {
        companyId, contactId, series: "FACT", issueDate: "2026-03-10", dueDate: "2026-03-20",
        lines: [{ name: "Marfă", quantity: 1, unit: "buc", ...line }],
      },
    });
    await invoke(page, "set_invoice_status", { id: draft.id, companyId, status: "QUEUED", message: "test" });
    await invoke(page, "set_invoice_status", { id: draft.id, companyId, status: "VALIDATED", message: "test" });
  }
  // February's Z report: 100 + 21 on 14 receipts of one register.
  const z = await invoke(page, "create_fiscal_receipt", {
    companyId,
    input: { serieCasa: "AB1", nrZ: 1, reportDate: "2026-02-27", nrBonuri: 14, total: "121.00", numerar: "121.00", card: "0.00" },
  });
  await invoke(page, "set_fiscal_receipt_vat_lines", {
    receiptId: z.id,
    companyId,
    lines: [{ vatCategory: "S", rate: "21", baza: "100.00", tva: "21.00" }],
  });
  await invoke(page, "set_fiscal_receipt_status", { id: z.id, companyId, status: "POSTED" });
  const out = tempFolder("d394-out-");
  const dest = join(out, "d394-t1.xml");
  const asked = await scriptDialogs(page, { saves: [dest] });

  let view;
  await withFailureShot(page, "d394-compute", async () => {
    const reports = await openReportsOfMarch(page, "D394");
    const v = reports.getByTestId("view-d394");
    const sales = v.getByTestId("d394-sales");
    await expectText(sales, /RO14399840\s*Client Alfa SRL\s*S\s*21%\s*1\s*1\.000,00\s*210,00/);
    // The intra-EU supply is shown to reconcile with the journal, marked as not declared.
    await expectText(sales.locator("tr", { hasText: "Kunde GmbH" }), /nedeclarat în D394/);
    await expectText(v.getByTestId("d394-sales-total"), /TOTAL:\s*2 facturi/);
    await v.getByTestId("d394-purchases").getByText("Nicio factură primită în perioada selectată.").waitFor();
    view = v;
  });

  await withFailureShot(page, "d394-export", async () => {
    await view.getByRole("button", { name: "Export oficial ANAF" }).click();
    const dialog = page.getByTestId("d394-dialog");
    await dialog.getByText("Perioada declarată: 01.03.2026 – 31.03.2026").waitFor();
    assert.equal(await dialog.getByLabel("Denumire reprezentant").inputValue(), "Firma Test SRL");
    await dialog.getByLabel("Cod CAEN principal").fill("62");
    await dialog.getByText("Codul CAEN trebuie să aibă exact 4 cifre.").waitFor();
    assert.equal(await dialog.getByRole("button", { name: "Exportă XML oficial" }).isDisabled(), true);
    await dialog.getByLabel("Cod CAEN principal").fill("6201");
    await dialog.getByLabel("Tip D394").selectOption("T");
    await dialog.getByText("Perioada declarată: 01.01.2026 – 31.03.2026").waitFor();
    const months = dialog.getByTestId("d394-months");
    await months.locator('tbody tr[data-luna="3"]').waitFor();
    assert.deepEqual(await months.locator("tbody tr").evaluateAll((rows) => rows.map((r) => r.dataset.luna)), ["1", "2", "3"]);
    assert.equal(await months.getByLabel("Nr. case de marcat 2", { exact: true }).inputValue(), "1");
    assert.equal(await months.getByLabel("Bază 21% 2", { exact: true }).inputValue(), "100");
    await months.getByLabel("Nr. bonuri fiscale (Î1) 2", { exact: true }).fill("15");
    await dialog.getByText("Total calculat — Î1: 121,00 lei").waitFor();
    await dialog.getByRole("button", { name: "Exportă XML oficial" }).click();
    await page.getByText(`D394 oficial salvat (DUK: valid): ${dest}`).waitFor();
    await dialog.waitFor({ state: "detached" });
    assert.equal(asked[0].options.defaultPath, "d394-oficial-2026-01-01-2026-03-31.xml");
    const xml = readFileSync(dest, "utf8");
    assert.match(xml, /<declaratie394 xmlns="mfp:anaf:dgti:d394:declaratie:v5" luna="3" an="2026" tip_D394="T"/);
    assert.match(xml, /<op1 tip="L" tip_partener="1" cota="21" cuiP="14399840" denP="Client Alfa SRL" nrFact="1" baza="1000" tva="210"\/>/);
    assert.match(xml, /<op2 tip_op2="I1" luna="2" nrAMEF="1" nrBF="15" total="121" [^>]*baza21="100" TVA21="21"/);
    assert.match(xml, /nr_BF_i1="15" incasari_i1="121"/);
    // The excluded intra-EU group is reported beside the validator's answer.
    await view.getByTestId("decl-issues").locator("[data-severity=warning]", { hasText: "Kunde GmbH" }).waitFor();
    await page.screenshot({ path: join(artifacts, "d394-view.png"), fullPage: true });
  });

  await withFailureShot(page, "d394-filing", async () => {
    const filings = await invoke(page, "list_declaration_filings", { companyId });
    assert.deepEqual(filings.map((f) => [f.kind, f.period, f.filePath]), [["D394", "2026-01", dest]]);
    const locks = await invoke(page, "list_period_locks", { companyId });
    assert.deepEqual(locks.filter((l) => l.source === "declaration:D394").map((l) => l.period).sort(), [
      "2026-01",
      "2026-02",
      "2026-03",
    ]);
    await page.locator("[data-nav=declaratii]").click();
    await page.getByTestId("decl-filings").locator('tr[data-filing="D394 2026-01"]').waitFor();
  });
});

// Every field a D394 may carry, by the element it sits on, and the yes/no ones among them.
const D394_FIELDS = {
  declaratie394: [
    "luna", "an", "tip_D394", "sistemTVA", "op_efectuate", "cui", "caen", "den", "adresa", "telefon",
    "totalPlata_A", "denR", "functie_reprez", "adresaR", "tip_intocmit", "den_intocmit", "cif_intocmit",
    "calitate_intocmit", "optiune", "prsAfiliat",
  ],
  informatii: [
    "nrCui1", "nrCui2", "nrCui3", "nrCui4", "nr_BF_i1", "incasari_i1", "incasari_i2", "nrFacturi_terti",
    "nrFacturi_benef", "nrFacturi", "nrFacturiL_PF", "nrFacturiLS_PF", "val_LS_PF", "solicit",
    ...["tvaCol", "tvaDed", "tvaDedAI"].flatMap((p) => [24, 21, 11, 20, 19, 9, 5].map((r) => `${p}${r}`)),
    "efectuat",
  ],
  rezumat1: [
    "tip_partener", "cota", "facturiL", "bazaL", "tvaL", "facturiLS", "bazaLS", "facturiA", "bazaA", "tvaA",
    "facturiAI", "bazaAI", "tvaAI", "facturiAS", "bazaAS", "facturiV", "bazaV", "facturiC", "bazaC", "tvaC",
    "facturiN", "document_N", "bazaN",
  ],
  detaliu: ["bun", "nrLivV", "bazaLivV", "nrAchizC", "bazaAchizC", "tvaAchizC"],
  rezumat2: [
    "bazaFSLcod", "TVAFSLcod", "bazaFSL", "TVAFSL", "bazaFSA", "TVAFSA", "bazaFSAI", "TVAFSAI", "bazaBFAI",
    "TVABFAI", "nrFacturiL", "nrFacturiA", "nrFacturiAI", "baza_incasari_i1", "tva_incasari_i1",
    "baza_incasari_i2", "tva_incasari_i2", "bazaL_PF", "tvaL_PF",
  ],
  serieFacturi: ["tip", "nrI"],
  op1: ["cuiP", "denP", "nrFact", "baza", "tva"],
  op11: ["nrFactPR", "codPR", "bazaPR", "tvaPR"],
};
const YES_NO = { op_efectuate: "Operațiuni efectuate", optiune: "Opțiune de raportare detaliată", prsAfiliat: "Tranzacții cu persoane afiliate", solicit: "Solicită rambursarea TVA", efectuat: "Operațiuni efectuate în perioadă" };

function fullD394(flag) {
  const el = (name) => `<${name} ${D394_FIELDS[name].map((a) => `${a}="${a in YES_NO ? flag : a === "cota" ? "21" : "1"}"`).join(" ")}/>`;
  const inner = Object.keys(D394_FIELDS).filter((n) => n !== "declaratie394").map(el).join("");
  return el("declaratie394").replace("/>", ` xmlns="mfp:anaf:dgti:d394:declaratie:v5">${inner}</declaratie394>`);
}

// Each label of the drawn declaration with its (first) value.
const drawnCells = (viewer) => viewer.getByTestId("declaration-view").evaluate((view) => {
  const cells = {};
  for (const table of view.querySelectorAll("table")) {
    if (table.classList.contains("xml-kv")) {
      for (const tr of table.querySelectorAll("tr")) cells[tr.querySelector("th").textContent] = tr.querySelector("td").textContent;
    } else {
      const first = [...(table.querySelector("tbody tr")?.children ?? [])];
      table.querySelectorAll("thead th").forEach((th, i) => (cells[th.textContent] = first[i]?.textContent ?? ""));
    }
  }
  return cells;
});

test("D394 in the viewer: every field labelled, yes/no fields read Nu or Da", async () => {
  const { page, companyId } = await startWithCompany();
  const alfa = await invoke(page, "create_contact", { input: { companyId, contactType: "CUSTOMER", legalName: "Client Alfa SRL", cui: "RO14399840", country: "RO", vatPayer: true } });
  const draft = await invoke(page, "create_invoice_draft", {
    input: {
      companyId, contactId: alfa.id, series: "FACT", issueDate: "2026-03-10", dueDate: "2026-03-20",
      lines: [{ name: "Marfă", quantity: 1, unit: "buc", unitPrice: 1000, vatRate: 21, vatCategory: "S" }],
    },
  });
  for (const status of ["QUEUED", "VALIDATED"]) await invoke(page, "set_invoice_status", { id: draft.id, companyId, status, message: "test" });
  const dest = join(tempFolder("d394-view-"), "d394.xml");
  await scriptDialogs(page, { saves: [dest] });
  const viewer = page.getByTestId("xml-viewer");

  const openPreview = async () => {
    const dialog = page.getByTestId("d394-dialog");
    if (!(await dialog.isVisible())) {
      await page.getByTestId("view-d394").getByRole("button", { name: "Vizualizează / Editează XML" }).click();
      await dialog.getByLabel("Cod CAEN principal").fill("6201");
    }
    await dialog.getByRole("button", { name: "Vizualizează / Editează XML" }).click();
    await viewer.getByTestId("declaration-view").waitFor();
  };

  await withFailureShot(page, "d394-viewer", async () => {
    await openReportsOfMarch(page, "D394");
    await openPreview();

    // The program's own statement: none of its attributes is shown under its XML name.
    await viewer.getByRole("button", { name: "Salvează", exact: true }).click();
    await page.getByText("XML salvat").first().waitFor();
    const names = new Set([...readFileSync(dest, "utf8").matchAll(/\s([A-Za-z_][\w]*)="/g)].map((m) => m[1]).filter((n) => n !== "xmlns"));
    assert.ok(names.size > 40, `only ${names.size} fields in the statement`);
    const own = await drawnCells(viewer);
    assert.deepEqual(Object.keys(own).filter((label) => names.has(label)), []);
    assert.equal(own["Operațiuni efectuate"], "Da");
    for (const label of Object.values(YES_NO)) if (label in own) assert.match(own[label], /^(Nu|Da)$/, label);
    await viewer.getByRole("button", { name: "Închide" }).first().click();
    await viewer.waitFor({ state: "detached" });

    // A statement carrying every field, as another program may have written it.
    for (const [flag, word] of [["0", "Nu"], ["1", "Da"]]) {
      await page.route("**/__tovanel/ipc", async (route) => {
        if (JSON.parse(route.request().postData() ?? "{}").cmd !== "preview_d394_xml") return route.continue();
        await route.fulfill({ contentType: "application/json", body: JSON.stringify({ ok: true, value: { xml: fullD394(flag), warnings: [] } }) });
      });
      await openPreview();
      const cells = await drawnCells(viewer);
      const all = Object.values(D394_FIELDS).flat();
      assert.equal(all.length, 115);
      assert.deepEqual(Object.keys(cells).filter((label) => all.includes(label)), []);
      assert.equal(Object.keys(cells).length, 115, "each field under a label of its own");
      for (const label of Object.values(YES_NO)) assert.equal(cells[label], word, label);
      assert.equal(cells["Cotă TVA"], "21%");
      await page.unroute("**/__tovanel/ipc");
      await viewer.getByRole("button", { name: "Închide" }).first().click();
      await viewer.waitFor({ state: "detached" });
    }
  });
});
