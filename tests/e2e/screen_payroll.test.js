// The payroll screen: two employees added through the dialog (an attested minimum-wage one
// and a part-time one), an addition, the month run with its totals and posted note, the
// simulator both ways and the D112 preview.
import { test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";

import {
  artifacts,
  expectText,
  expectValue,
  invoke,
  pickMonth,
  scriptDialogs,
  startWithCompany,
  tempFolder,
  withFailureShot,
} from "./harness.js";

/** Cells of a table's head and first row that leave the window. */
function cut(table) {
  return table.evaluate((t) =>
    [...t.querySelectorAll("thead th, tbody tr:first-child td")]
      .filter((e) => e.getBoundingClientRect().right > window.innerWidth + 1)
      .map((e) => e.textContent.trim() || e.cellIndex),
  );
}

test("payroll: employees, the month's run, the simulator and the D112 preview", async () => {
  const { page, companyId } = await startWithCompany();
  await invoke(page, "seed_standard_accounts", { companyId });
  const out = tempFolder("tovanel-payroll-");
  const regesPath = join(out, "registru-salariati-reges.csv");
  const d112Path = join(out, "d112-2026-07.xml");
  await scriptDialogs(page, { saves: [d112Path, regesPath] });
  await page.locator("[data-nav=salarizare]").click();
  const screen = page.getByTestId("payroll");
  await screen.getByText("Niciun angajat — adăugați angajați pentru a calcula salariile.").waitFor();
  // The month pop-over moves its year both ways; then a month of the rate table, whatever today is.
  await screen.getByTestId("decl-month").click();
  const pop = screen.locator(".popover:has(.month-picker-grid)");
  const shownYear = Number(await pop.locator(".pop-head strong").textContent());
  await pop.getByRole("button", { name: "Anul următor" }).click();
  await pop.locator(".pop-head strong").getByText(String(shownYear + 1), { exact: true }).waitFor();
  await pop.getByRole("button", { name: "Anul precedent" }).click();
  await pop.locator(".pop-head strong").getByText(String(shownYear), { exact: true }).waitFor();
  assert.equal(await pop.locator(".month-picker-grid button").nth(6).getAttribute("title"), `Iulie ${shownYear}`);
  await page.mouse.click(5, 5);
  await pop.waitFor({ state: "detached" });
  await pickMonth(screen, 2026, 7);
  await screen.getByText(/^iulie 2026 · 0 angajați activi · fond brut 0,00 RON$/).waitFor();

  const addEmployee = async (fields, contract, attested) => {
    await screen.getByRole("button", { name: "Angajat nou" }).click();
    const dialog = page.getByRole("dialog", { name: "Angajat nou" });
    await dialog.getByText("Datele alimentează statul de salarii și D112").waitFor();
    for (const [label, value] of Object.entries(fields)) await dialog.getByLabel(label).fill(value);
    await dialog.getByLabel("Tip contract").selectOption(contract);
    if (attested) await dialog.getByLabel(/Beneficiar sumă netaxabilă/).check();
    await dialog.getByRole("button", { name: "Salvează" }).click();
    await dialog.waitFor({ state: "detached" });
  };

  await withFailureShot(page, "payroll-employees", async () => {
    // A name left blank is refused in the dialog before anything is sent.
    await screen.getByRole("button", { name: "Angajat nou" }).click();
    let dialog = page.getByRole("dialog", { name: "Angajat nou" });
    await dialog.getByRole("button", { name: "Salvează" }).click();
    await dialog.getByText("Numele e obligatoriu.").waitFor();
    // The close mark closes it as "Renunță" does.
    await dialog.getByRole("button", { name: "Închide" }).click();
    await dialog.waitFor({ state: "detached" });

    await addEmployee(
      {
        "Nume complet *": "Pop Ana",
        CNP: "1800101221144",
        "Salariu brut *": "4.325,00",
        "Data angajării": "2025-01-15",
        "Funcția (denumire post)": "Contabil",
        "Cod COR (6 cifre)": "241107",
      },
      "N",
      true,
    );
    await addEmployee(
      {
        "Nume complet *": "Marin Maria",
        CNP: "2850203400122",
        "Salariu brut *": "2000",
        "Data angajării": "2025-03-01",
        "Data încetării contractului": "2026-12-31",
      },
      "P4",
      false,
    );
    const table = screen.getByTestId("payroll-employees");
    const rows = table.locator("tbody tr");
    await rows.nth(1).waitFor();
    assert.equal(await rows.count(), 2);
    assert.deepEqual(await table.locator("thead th").allTextContents(), ["Nume", "CNP", "Brut", "Deducere", ""]);
    await screen.getByText(/^iulie 2026 · 2 angajați activi · fond brut 6\.325,00 RON$/).waitFor();
    const marin = table.locator("tr", { hasText: "Marin Maria" });
    await marin.locator(".avatar").getByText("MM").waitFor();
    await marin.locator(".chip", { hasText: "P4 · 4h" }).waitFor();
    assert.equal(await marin.locator(".chip.warn").textContent(), "bază minimă CAS/CASS");
    await marin.getByText("0 persoane în întreținere").waitFor();
    // A full-time contract owes no minimum base.
    assert.equal(await table.locator("tr", { hasText: "Pop Ana" }).locator(".chip.warn").count(), 0);

    // The search looks at the name and the CNP, whatever the case.
    const search = screen.getByLabel("Caută angajat…");
    await search.fill("MARIN");
    await rows.nth(1).waitFor({ state: "detached" });
    await marin.waitFor();
    await search.fill("1800101");
    await table.locator("tr", { hasText: "Pop Ana" }).waitFor();
    assert.equal(await rows.count(), 1);
    await search.fill("Ionescu");
    await screen.getByText("Niciun angajat pentru căutarea aplicată.").waitFor();
    await search.fill("");
    await rows.nth(1).waitFor();

    // Editing: the stored dates come back in the dialog; an emptied end date is cleared, and
    // the deduction is chosen by dependants.
    await marin.getByRole("button", { name: "Editează" }).click();
    dialog = page.getByRole("dialog", { name: "Editează: Marin Maria" });
    assert.equal(await dialog.getByLabel("Data angajării").inputValue(), "01.03.2025");
    assert.equal(await dialog.getByLabel("Data încetării contractului").inputValue(), "31.12.2026");
    await dialog.getByLabel("Data încetării contractului").fill("");
    await dialog.getByLabel("Deducere personală").selectOption({ label: "1 persoană în întreținere" });
    for (const [width, height] of [
      [1024, 600],
      [1280, 800],
    ]) {
      await page.setViewportSize({ width, height });
      await page.screenshot({ path: join(artifacts, `payroll-employee-dialog-${width}x${height}.png`) });
    }
    await dialog.getByRole("button", { name: "Salvează" }).click();
    await dialog.waitFor({ state: "detached" });
    await marin.getByText("1 persoană în întreținere").waitFor();
    const stored = (await invoke(page, "list_employees", { companyId })).find((e) => e.fullName === "Marin Maria");
    assert.equal(stored.contractEndDate, null);
    assert.equal(stored.persoaneIntretinere, 1);

    // A full-time salary below the minimum wage is saved, and the form stays open to say so.
    const ana = table.locator("tr", { hasText: "Pop Ana" });
    await ana.getByRole("button", { name: "Editează" }).click();
    dialog = page.getByRole("dialog", { name: "Editează: Pop Ana" });
    await dialog.getByLabel("Salariu brut *").fill("4.000,00");
    await dialog.getByRole("button", { name: "Salvează" }).click();
    await dialog
      .getByText(/^Angajatul a fost salvat, dar salariul brut este sub salariul minim brut pe țară pentru normă întreagă: 4\.325,00 lei în [a-z]+ \d{4}\.$/)
      .waitFor();
    await ana.getByText("4.000,00").waitFor();
    await dialog.getByLabel("Salariu brut *").fill("4.325,00");
    await dialog.getByRole("button", { name: "Salvează" }).click();
    await dialog.waitFor({ state: "detached" });
    await ana.getByText("4.325,00").waitFor();

    // A retired part-timer owes no minimum base; the chip says why.
    await marin.getByRole("button", { name: "Editează" }).click();
    dialog = page.getByRole("dialog", { name: "Editează: Marin Maria" });
    await dialog.getByLabel("Pensionar (D112 A_2)").selectOption({ label: "Da" });
    await dialog.getByRole("button", { name: "Salvează" }).click();
    await dialog.waitFor({ state: "detached" });
    await marin.locator(".chip.ok", { hasText: "pensionar · art. 146(5⁷)" }).waitFor();
    assert.equal(await marin.locator(".chip.warn").count(), 0);
    for (const [width, height] of [
      [1024, 600],
      [1280, 800],
    ]) {
      await page.setViewportSize({ width, height });
      assert.deepEqual(await cut(table), [], `employees at ${width}x${height}`);
      await page.screenshot({ path: join(artifacts, `payroll-employees-${width}x${height}.png`), fullPage: true });
    }
  });

  await withFailureShot(page, "payroll-statement", async () => {
    // The month's first list of additions is read before the addition below and answers after
    // it: the addition is shown all the same.
    let added;
    const addition = new Promise((r) => (added = r));
    let first = true;
    const late = async (route) => {
      const { cmd } = JSON.parse(route.request().postData() ?? "{}");
      if (cmd === "create_spor") {
        const response = await route.fetch();
        added();
        return route.fulfill({ response });
      }
      if (cmd !== "list_sporuri" || !first) return route.fallback();
      first = false;
      const response = await route.fetch();
      await addition;
      await new Promise((r) => setTimeout(r, 500));
      return route.fulfill({ response });
    };
    await page.route("**/__tovanel/ipc", late);
    await screen.getByRole("tab", { name: "Stat de salarii" }).click();
    const items = screen.getByTestId("payroll-items");
    await items.getByLabel("Angajat").selectOption({ label: "Pop Ana" });
    await items.getByLabel("Suma").fill("500");
    await items.getByLabel("Fel").fill("vechime");
    await items.getByRole("button", { name: "Adaugă" }).click();
    await items.getByText("vechime").waitFor();
    await page.unroute("**/__tovanel/ipc", late);

    await screen.getByRole("button", { name: "Rulează stat salarii" }).click();
    await page.getByText(/Stat de salarii postat — net total [\d.]+,\d\d lei\./).waitFor();
    const states = screen.getByTestId("payroll-states");
    // Pop Ana: 4825 with the addition, so no non-taxable amount; Marin Maria: 2000.
    await states.locator("tr", { hasText: "Pop Ana" }).getByText("4.825,00").waitFor();
    const total = states.getByTestId("payroll-total");
    await total.getByText("6.825,00").waitFor();
    await screen.getByText(/Nota contabilă agregată .* a fost postată în jurnal la 31 iul\.? 2026/).waitFor();
    await screen.getByText(/datorează CAS și CASS cel puțin la salariul minim/).waitFor();
    await screen.getByRole("button", { name: "Export XLSX" }).click();
    await page.getByText("În curând.").waitFor();
    await page.screenshot({ path: join(artifacts, "payroll-statement.png"), fullPage: true });
    // The result belongs to its month: another month, and back, start without one.
    await pickMonth(screen, 2026, 6);
    await screen.getByText("Stat de salarii — iunie 2026").waitFor();
    await pickMonth(screen, 2026, 7);
    await screen.getByText(/^Apăsați „Rulează stat salarii”/).waitFor();
    assert.equal(await screen.getByTestId("payroll-states").count(), 0);

    // The run warns again for every full-time gross below the month's minimum wage.
    const low = await invoke(page, "create_employee", {
      input: { companyId, fullName: "Mic Ion", cnp: "", grossSalary: "5.20", employmentDate: "2026-01-05" },
    });
    await screen.getByRole("button", { name: "Rulează stat salarii" }).click();
    const warning = screen.getByTestId("payroll-below-min-wage");
    await warning.waitFor();
    assert.equal(
      (await warning.innerText()).trim(),
      "Mic Ion: salariul brut din contract, 5,20 lei, este sub salariul minim brut pe țară pentru normă întreagă (4.325,00 lei în iulie 2026).",
    );
    await invoke(page, "delete_employee", { id: low.id, companyId });
    await screen.getByRole("button", { name: "Rulează stat salarii" }).click();
    await warning.waitFor({ state: "detached" });
    await states.getByTestId("payroll-total").getByText("6.825,00").waitFor();
  });

  await withFailureShot(page, "payroll-simulator", async () => {
    await screen.getByRole("tab", { name: "Simulator salariu" }).click();
    const sim = screen.getByTestId("payroll-simulator");
    // The simulator keeps its own month, apart from the page's.
    await sim.getByLabel("Luna").selectOption("7");
    await sim.getByLabel("Anul").selectOption("2026");
    await sim.getByLabel("Salariu brut (lei)").fill("4.325,00");
    await sim.getByLabel("Beneficiar sumă netaxabilă").check();
    await sim.getByRole("button", { name: "Calculează" }).click();
    const employee = sim.getByTestId("payroll-sim-employee");
    await employee.getByText("Angajat (rețineri)").waitFor();
    await employee.locator("tr", { hasText: "Sumă netaxabilă" }).getByText("200,00 RON").waitFor();
    await employee.locator("tr", { hasText: "Salariu NET" }).getByText("2.699,00 RON").waitFor();
    const employer = sim.getByTestId("payroll-sim-employer");
    await employer.getByText("Angajator", { exact: true }).waitFor();
    await employer.locator("tr", { hasText: "CAM 2,25% (angajator)" }).getByText(/^\+ [\d.]+,\d\d RON$/).waitFor();
    const notes = sim.getByTestId("payroll-sim-notes");
    await notes.getByText(/^Deducerea personală [\d.]+,\d\d lei\/lună \(0 persoane în întreținere\)$/).waitFor();
    await notes.getByText(/Sumă netaxabilă 200,00 lei/).waitFor();
    await notes.getByText(/CCI 0,85% este abrogată/).waitFor();

    // The same gross in June 2026 is no minimum wage: no non-taxable amount.
    await sim.getByLabel("Luna").selectOption("6");
    await sim.getByLabel("Persoane în întreținere").selectOption("1");
    await sim.getByRole("button", { name: "Calculează" }).click();
    await notes.getByText(/\(1 persoană în întreținere\)/).waitFor();
    assert.equal(await employee.locator("tr", { hasText: "Sumă netaxabilă" }).count(), 0);

    for (const [width, height] of [
      [1024, 600],
      [1280, 800],
    ]) {
      await page.setViewportSize({ width, height });
      const cut = await sim.evaluate((box) =>
        [...box.querySelectorAll("table, input, select, button")]
          .filter((e) => e.getBoundingClientRect().right > window.innerWidth + 1)
          .map((e) => e.textContent.trim() || e.getAttribute("name") || e.tagName),
      );
      assert.deepEqual(cut, [], `simulator at ${width}x${height}`);
      await page.screenshot({ path: join(artifacts, `payroll-simulator-${width}x${height}.png`), fullPage: true });
    }

    await sim.getByRole("tab", { name: "Net → Brut" }).click();
    await sim.getByTestId("payroll-sim-result").waitFor({ state: "detached" });
    await sim.getByLabel("Net dorit (lei)").fill("3000,5");
    await sim.getByLabel("Beneficiar sumă netaxabilă").uncheck();
    await sim.getByRole("button", { name: "Calculează" }).click();
    await employee.getByText("Salariu brut (calculat)").waitFor();
    await sim.getByLabel("Net dorit (lei)").fill("30,00,0");
    await sim.getByRole("button", { name: "Calculează" }).click();
    await sim.getByText("Valoare invalidă — ex. 5000 sau 4050.50").waitFor();
    await page.screenshot({ path: join(artifacts, "payroll-simulator.png"), fullPage: true });
  });

  await withFailureShot(page, "payroll-d112", async () => {
    await screen.getByText("D112 iulie 2026 (Ordin 605/95/928/2.314/2026)").waitFor();
    // June keeps the old rules: its subtitle says so.
    await pickMonth(screen, 2026, 6);
    await screen.getByRole("button", { name: "Export D112 (XML)" }).click();
    let dialog = page.getByRole("dialog", { name: "Export D112 (XML)" });
    await dialog.getByText("iunie 2026 · reguli până în iunie 2026; regulile Ordinului 605/2026 se aplică de la luna de raportare iulie 2026").waitFor();
    assert.equal(await dialog.getByLabel("Luna de raportare").inputValue(), "iunie 2026");
    await dialog.getByRole("button", { name: "Renunță" }).click();
    await dialog.waitFor({ state: "detached" });
    await pickMonth(screen, 2026, 7);

    await screen.getByRole("button", { name: "Export D112 (XML)" }).click();
    dialog = page.getByRole("dialog", { name: "Export D112 (XML)" });
    await dialog
      .getByText("iulie 2026 · reguli iulie 2026 (Ordin 605/2026) aplicate — structură v7", { exact: true })
      .waitFor();
    assert.equal(await dialog.getByLabel("Luna de raportare").inputValue(), "iulie 2026");
    assert.equal(await dialog.getByLabel("Luna de raportare").isEditable(), false);
    await dialog.getByLabel("Cod CAEN *").fill("62");
    await dialog.getByRole("button", { name: "Previzualizare XML" }).click();
    await dialog.getByText("Cod CAEN invalid — 4 cifre (ex. 6201).").waitFor();
    await dialog.getByLabel("Cod CAEN *").fill("6201");
    // The form wants the person who signs, not the company.
    await dialog.getByRole("button", { name: "Previzualizare XML" }).click();
    await dialog.getByText("Completați numele și prenumele declarantului (persoana care semnează declarația).").waitFor();
    await dialog.getByLabel("Nume declarant *", { exact: true }).fill("Popescu");
    await dialog.getByLabel("Prenume declarant *", { exact: true }).fill("Ana");
    await dialog.getByRole("button", { name: "Previzualizare XML" }).click();
    const viewer = page.getByTestId("xml-viewer");
    await viewer.waitFor();
    await viewer.getByText("d112-2026-07.xml").first().waitFor();
    const d112 = viewer.getByTestId("declaration-view");
    await d112.getByRole("heading", { name: "Declarația 112 — contribuții sociale și impozit pe venit" }).waitFor();
    await expectText(d112.locator("[data-section='Declarant']"), /Luna raportării\s+Iulie[\s\S]*Nume declarant\s+Popescu/);
    await expectText(d112.locator("[data-section='Angajator']"), /Cod CAEN\s+6201/);
    await expectText(d112.locator("[data-section^='Obligații de plată']"), /Impozit pe salarii[\s\S]*CAS \(pensii\)[\s\S]*CASS \(sănătate\)[\s\S]*CAM/);
    for (const section of ["Total asigurați", "Contribuție asigurătorie de muncă (CAM)", "Asigurați (2)", "Impozit pe venit (pe asigurat) (2)"])
      await d112.locator(`[data-section='${section}']`).waitFor();
    await page.screenshot({ path: join(artifacts, "payroll-d112-preview.png"), fullPage: true });
    await viewer.getByRole("button", { name: "Închide" }).click();
    await dialog.getByRole("button", { name: "Exportă", exact: true }).click();
    await page.getByText(/Pentru iulie 2026 Tovanel aplică regulile iulie 2026 \(Ordin 605\/2026\)/).waitFor();
    await page
      .getByText(
        "D112 (XML) salvat, nevalidat (validatorul DUK nu este disponibil local) — antet + obligații angajator + 2 asigurați.",
        { exact: false },
      )
      .waitFor();
    await dialog.waitFor({ state: "detached" });
    assert.match(readFileSync(d112Path, "utf8"), /<asigurat idAsig="2"/);
    assert.match(readFileSync(d112Path, "utf8"), /nume_declar="Popescu" prenume_declar="Ana" functie_declar="Administrator"/);
    // The next month's dialog offers the same declarant.
    await pickMonth(screen, 2026, 8);
    await screen.getByRole("button", { name: "Export D112 (XML)" }).click();
    dialog = page.getByRole("dialog", { name: "Export D112 (XML)" });
    await expectValue(dialog.getByLabel("Nume declarant *", { exact: true }), "Popescu");
    await expectValue(dialog.getByLabel("Prenume declarant *", { exact: true }), "Ana");
    await dialog.getByRole("button", { name: "Renunță" }).click();
    await dialog.waitFor({ state: "detached" });
  });

  await withFailureShot(page, "payroll-reges", async () => {
    const reges = screen.getByRole("button", { name: "Export Registru Salariați (REGES)" });
    assert.match(await reges.getAttribute("title"), /REGES-Online.*import manual/);
    await reges.click();
    await page.getByText("Registru Salariați exportat (REGES-Online).").waitFor();
    assert.ok(existsSync(regesPath));
    const register = readFileSync(regesPath, "utf8");
    assert.match(register, /Marin Maria,2850203400122,,,CIM part-time P4,nedeterminată,2025-03-01,,/);
    assert.match(register, /Pop Ana,1800101221144,Contabil,241107,CIM normă întreagă,nedeterminată,2025-01-15,/);
  });
});
