// The dividends screen: a distribution to a resident individual with its withholding and net,
// a beneficiary corrected to a non-resident (which brings up D207), the D205 preview and a
// deletion; the screen looked at in 1280×800 and 1024×600.
import { test } from "node:test";
import assert from "node:assert/strict";
import { join } from "node:path";

import { artifacts, invoke, scriptDialogs, startWithCompany, withFailureShot } from "./harness.js";

/** Elements of the screen whose right edge leaves the window. */
function outside(screen) {
  return screen.evaluate((root) =>
    [...root.querySelectorAll("h3, label, input, select, button, th, td, p")]
      .filter((e) => e.getBoundingClientRect().right > window.innerWidth + 1)
      .map((e) => e.textContent.trim() || e.getAttribute("aria-label") || e.tagName),
  );
}

test("dividends: a distribution, a corrected beneficiary, the D205 preview and a deletion", async () => {
  const { page, companyId } = await startWithCompany();
  await invoke(page, "seed_standard_accounts", { companyId });
  const asked = await scriptDialogs(page, { confirms: [true] });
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
    assert.deepEqual(cells.slice(0, 6), ["Ionescu Maria", "2026-03-10", "1.000,00", "160,00", "840,00", "16%"]);
    assert.match(cells[6], /^\d{4}-\d{2}-\d{2}$/);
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
    await editor.getByText(/Editează beneficiarul dividendului — 2026-03-10 · 500,00/).waitFor();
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
    await viewer.getByText(/2850203400122/).first().waitFor();
    await page.screenshot({ path: join(artifacts, "dividends-d205-preview.png"), fullPage: true });
    await viewer.getByRole("button", { name: "Închide" }).click();
    await viewer.waitFor({ state: "detached" });
  });

  await withFailureShot(page, "dividends-delete", async () => {
    const row = rows.filter({ hasText: "John Smith" });
    await row.getByRole("button", { name: "Șterge" }).click();
    await row.waitFor({ state: "detached" });
    assert.deepEqual(
      asked.map((a) => a.message),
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
