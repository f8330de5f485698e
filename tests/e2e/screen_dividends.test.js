// The dividends screen: a distribution to a resident individual with its withholding and net,
// a beneficiary corrected to a non-resident (which brings up D207), the D205 preview, both
// statements exported through a validator kit that refuses, passes or lacks the form, and a
// deletion; the screen looked at in 1280×800 and 1024×600.
import { test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { artifacts, expectText, fakeDukKit, invoke, scriptDialogs, startWithCompany, tempFolder, withFailureShot } from "./harness.js";

// A validator kit that notes the form it was asked to check and finds a checksum error while
// it holds a "refuse" file, none otherwise. It starts with the D205 validator only.
function dividendKit() {
  const root = fakeDukKit(
    ["D205"],
    `kit="$(dirname "$0")/../.."
echo "$5" >> "$kit/runs"
if [ -e "$kit/refuse" ]; then printf 'E: Suma de control invalidă\\n' > "$7"; echo Erori; exit 0; fi
printf 'ok\\n' > "$7"
echo 'Validare fara erori'
`,
  );
  const runs = () => (existsSync(join(root, "runs")) ? readFileSync(join(root, "runs"), "utf8").split("\n").filter(Boolean) : []);
  return { root, runs };
}

/** Elements of the screen whose right edge leaves the window. */
function outside(screen) {
  return screen.evaluate((root) =>
    [...root.querySelectorAll("h3, label, input, select, button, th, td, p")]
      .filter((e) => e.getBoundingClientRect().right > window.innerWidth + 1)
      .map((e) => e.textContent.trim() || e.getAttribute("aria-label") || e.tagName),
  );
}

test("dividends: a distribution, a corrected beneficiary, the D205 preview, both exports and a deletion", async () => {
  const kit = dividendKit();
  const { page, companyId } = await startWithCompany({ TOVANEL_DUK_KIT: kit.root });
  await invoke(page, "seed_standard_accounts", { companyId });
  const out = tempFolder("dividends-out-");
  const saved = {
    d205Refused: join(out, "d205-refused.xml"),
    d205Forced: join(out, "d205-forced.xml"),
    d205Valid: join(out, "d205-valid.xml"),
    d205NoKit: join(out, "d205-no-kit.xml"),
    d207NoKit: join(out, "d207-no-kit.xml"),
    d207Refused: join(out, "d207-refused.xml"),
    d207Valid: join(out, "d207-valid.xml"),
  };
  const asked = await scriptDialogs(page, { saves: Object.values(saved), confirms: [true] });
  const link = page.locator("[data-nav=dividende]");
  if (!(await link.isVisible())) await page.locator(".nav-group").nth(1).getByText("Mai multe").click();
  await link.click();
  const screen = page.getByTestId("dividends");
  await screen.getByText("Nicio distribuire de dividende.").waitFor();
  assert.equal(await screen.getByTestId("d207-card").count(), 0, "no non-resident yet: no D207 card");
  const form = screen.getByTestId("dividend-form");
  const rows = screen.getByTestId("dividend-list").locator("tbody tr");

  await withFailureShot(page, "dividends-create", async () => {
    const add = form.getByRole("button", { name: "Adaugă dividend" });
    assert.equal(await add.isDisabled(), true, "no amount yet");
    // The exemption box belongs to a resident legal person only.
    const exempt = form.getByLabel(/Scutit art\. 43 alin\. \(4\)/);
    assert.equal(await exempt.count(), 0);
    await form.getByLabel("Tip beneficiar").selectOption({ label: "Persoană juridică (art. 43)" });
    await exempt.waitFor();
    await form.getByLabel("Tip beneficiar").selectOption({ label: "Persoană fizică (art. 97)" });
    await exempt.waitFor({ state: "detached" });

    await form.getByLabel("Data distribuirii").fill("2026-03-10");
    await form.getByLabel("Sumă brută (lei)").fill("1.000,00");
    await form.getByLabel("Beneficiar — nume (opțional)").fill("Ionescu Maria");
    await form.getByLabel("CNP beneficiar (D205)").fill("2850-2034-00122x");
    assert.equal(await form.getByLabel("CNP beneficiar (D205)").inputValue(), "2850203400122");
    await add.click();
    await page.getByText("Dividend înregistrat + notă contabilă postată.").first().waitFor();
    const row = rows.filter({ hasText: "Ionescu Maria" });
    await row.waitFor();
    const cells = await row.locator("td").allInnerTexts();
    // Unpaid in its year, the tax falls due on 25 January of the next one.
    assert.deepEqual(cells.slice(0, 7), ["Ionescu Maria", "10.03.2026", "1.000,00", "160,00", "840,00", "16%", "25.01.2027"]);
    assert.equal(await form.getByLabel("Sumă brută (lei)").inputValue(), "", "the amount is cleared");
    assert.equal(await form.getByLabel("CNP beneficiar (D205)").inputValue(), "");
    await screen.getByText("1 distribuire · Firma Test SRL").waitFor();

    await form.getByLabel("Sumă brută (lei)").fill("500");
    await form.getByLabel("Beneficiar — nume (opțional)").fill("John Smith");
    await add.click();
    await rows.filter({ hasText: "John Smith" }).waitFor();
    await screen.getByText("2 distribuiri · Firma Test SRL").waitFor();
  });

  await withFailureShot(page, "dividends-beneficiary", async () => {
    const row = rows.filter({ hasText: "John Smith" });
    await row.getByRole("button", { name: "Editează beneficiarul" }).click();
    const editor = screen.getByTestId("beneficiary-editor");
    await editor.getByText(/Editează beneficiarul dividendului — 10.03.2026 · 500,00/).waitFor();
    assert.equal(await editor.getByLabel("Țara de rezidență (D207)").count(), 0);
    await editor.getByLabel("Beneficiar rezident fiscal în România").uncheck();
    await editor.getByLabel("Țara de rezidență (D207)").fill("g1b");
    assert.equal(await editor.getByLabel("Țara de rezidență (D207)").inputValue(), "GB");
    await editor.getByLabel("NIF / cod fiscal străin (D207)").fill("GB123456789");
    await editor.getByRole("button", { name: "Salvează" }).click();
    await page.getByText("Beneficiar actualizat.").first().waitFor();
    await editor.waitFor({ state: "detached" });
    await row.getByTitle(/D207/).waitFor();
    await screen.getByTestId("d207-card").waitFor();
    await screen.getByText(/1 dividend\(e\) către nerezidenți NU intră în D205/).waitFor();
    const stored = (await invoke(page, "list_dividends", { companyId })).find((d) => d.shareholder === "John Smith");
    assert.equal(stored.beneficiaryResident, false);
    assert.equal(stored.beneficiaryCountry, "GB");
    assert.equal(stored.beneficiaryForeignTaxId, "GB123456789");
  });

  await withFailureShot(page, "dividends-d205", async () => {
    const card = screen.getByTestId("d205-card");
    const year = card.getByLabel("An de venit");
    const before = await year.inputValue();
    assert.match(before, /^\d{4}$/);
    await year.fill("20ab");
    assert.equal(await year.inputValue(), before, "letters keep the previous year");
    await year.fill("2026");
    await card.getByRole("button", { name: "Vizualizează / Editează XML" }).click();
    const viewer = page.getByTestId("xml-viewer");
    await viewer.waitFor();
    await viewer.getByText("d205-2026.xml").first().waitFor();
    // The statement read as the form reads: its sections, the beneficiary's row named, its
    // codes written out and its amounts as whole lei.
    const view = viewer.getByTestId("declaration-view");
    await view
      .getByRole("heading", { name: "Declarația 205 — informativă privind impozitul reținut la sursă (dividende)" })
      .waitFor();
    await expectText(view.locator("[data-section='Declarant']"), /Lună\s+Decembrie[\s\S]*An\s+2026[\s\S]*Tip declarație\s+Inițială/);
    await expectText(view.locator("[data-section='Recapitulație (dividende)']"), /Tip venit\s+Dividende[\s\S]*Număr beneficiari\s+1[\s\S]*Total impozit reținut\s+160 lei/);
    const beneficiaries = view.locator("[data-section='Beneficiari']");
    assert.deepEqual(await beneficiaries.locator("th").allInnerTexts(), [
      "Nr. crt.", "CNP / CIF beneficiar", "Beneficiar", "Rezidență", "Tip plată", "Bază de calcul", "Impozit reținut",
      "Dividende distribuite", "Dividende plătite",
    ]);
    assert.deepEqual(await beneficiaries.locator("tbody td").allInnerTexts(), [
      "1", "2850203400122", "Ionescu Maria", "Rezident", "Finală", "1.000 lei", "160 lei", "1.000 lei", "840 lei",
    ]);
    await page.screenshot({ path: join(artifacts, "dividends-d205-preview.png"), fullPage: true });
    await viewer.getByRole("button", { name: "Închide" }).click();
    await viewer.waitFor({ state: "detached" });
  });

  await withFailureShot(page, "dividends-d205-export", async () => {
    const card = screen.getByTestId("d205-card");
    const exportButton = card.getByRole("button", { name: "Export D205 (XML)" });
    const preview = (await invoke(page, "preview_d205_xml", { companyId, year: 2026, isRectificative: false }));
    // The kit refuses: nothing is written, its finding stands in the card with the way round it.
    writeFileSync(join(kit.root, "refuse"), "");
    await exportButton.click();
    await card.getByTestId("duk-issues").getByText(/Suma de control invalidă/).waitFor();
    assert.equal(existsSync(saved.d205Refused), false);
    assert.equal(asked.find((a) => a.cmd === "plugin:dialog|save").options.defaultPath, "d205-2026.xml");
    await card.getByRole("button", { name: "Exportă oricum (ignoră DUK)" }).click();
    await page.getByText(`D205 salvat fără validare DUK reușită (exportat forțat): ${saved.d205Forced}`).first().waitFor();
    assert.equal(readFileSync(saved.d205Forced, "utf8"), preview);
    await card.getByTestId("duk-issues").waitFor({ state: "detached" });
    // The kit passes the file.
    rmSync(join(kit.root, "refuse"));
    await exportButton.click();
    await page.getByText(`D205 salvat + validat DUK: ${saved.d205Valid}`).first().waitFor();
    assert.equal(readFileSync(saved.d205Valid, "utf8"), preview);
    assert.deepEqual(kit.runs(), ["D205", "D205", "D205"]);
    // Without the form's validator the file is written and said to be unchecked.
    rmSync(join(kit.root, "duk", "lib", "D205Validator.jar"));
    await exportButton.click();
    await page.getByText(`D205 salvat (DUK indisponibil — validați în PDF inteligent): ${saved.d205NoKit}`).first().waitFor();
    assert.equal(readFileSync(saved.d205NoKit, "utf8"), preview);
    assert.equal(await page.getByText(`validat DUK: ${saved.d205NoKit}`).count(), 0);
    assert.equal(kit.runs().length, 3, "no kit, no run");
  });

  await withFailureShot(page, "dividends-d207-export", async () => {
    const card = screen.getByTestId("d207-card");
    await card.getByLabel("An de venit").fill("2026");
    const exportButton = card.getByRole("button", { name: "Export D207 (XML)" });
    await exportButton.click();
    await page
      .getByText(`D207 salvat, nevalidat (validator D207 indisponibil — validați în PDF inteligent): ${saved.d207NoKit}`)
      .first()
      .waitFor();
    const written = readFileSync(saved.d207NoKit, "utf8");
    assert.match(written, /<declaratie207 [^>]*an="2026"/);
    assert.match(written, /<benef [^>]*den1="John Smith" Stat_R="GB" cifS="GB123456789" baza1="500" imp1="80"/);
    assert.equal(await page.getByText(/validat XSD/).count(), 0);
    assert.equal(kit.runs().length, 3, "no D207 validator, no run");

    writeFileSync(join(kit.root, "duk", "lib", "D207Validator.jar"), "");
    writeFileSync(join(kit.root, "refuse"), "");
    await exportButton.click();
    await page.getByText(/Suma de control invalidă/).first().waitFor();
    assert.equal(existsSync(saved.d207Refused), false);
    assert.equal(await page.getByText(/validat XSD/).count(), 0);

    rmSync(join(kit.root, "refuse"));
    await exportButton.click();
    await page.getByText(`D207 salvat (validat XSD ANAF): ${saved.d207Valid}`).first().waitFor();
    assert.equal(readFileSync(saved.d207Valid, "utf8"), written);
    assert.deepEqual(kit.runs().slice(3), ["D207", "D207"]);
    const filings = (await invoke(page, "list_declaration_filings", { companyId })).map((f) => `${f.kind} ${f.period}`);
    // Each written file is a filing: three of D205 (forced, valid, unchecked), two of D207.
    assert.deepEqual(filings.sort(), ["D205 2026", "D205 2026", "D205 2026", "D207 2026", "D207 2026"]);
    await page.screenshot({ path: join(artifacts, "dividends-exports.png"), fullPage: true });
  });

  await withFailureShot(page, "dividends-delete", async () => {
    const row = rows.filter({ hasText: "John Smith" });
    await row.getByRole("button", { name: "Șterge" }).click();
    await row.waitFor({ state: "detached" });
    assert.deepEqual(
      asked.filter((a) => a.cmd === "plugin:dialog|message").map((a) => a.message),
      ["Ștergeți acest dividend? Se elimină și nota contabilă asociată."],
    );
    await screen.getByTestId("d207-card").waitFor({ state: "detached" });
    assert.equal((await invoke(page, "list_dividends", { companyId })).length, 1);
  });

  for (const [width, height] of [
    [1280, 800],
    [1024, 600],
  ]) {
    const size = `${width}x${height}`;
    await page.setViewportSize({ width, height });
    await withFailureShot(page, `dividends-${size}`, async () => {
      await rows.first().waitFor();
      assert.deepEqual(await outside(screen), [], `the screen at ${size}`);
      await page.screenshot({ path: join(artifacts, `dividends-${size}.png`), fullPage: true });
    });
  }
});
