// Forms as a Romanian accountant types into them: dates typed day first whatever the
// browser's language, dialogs that fit 1280×800 and 1024×600 with every control reachable by
// Tab, and screens that show no ISO date, no internal id and no English word.
import { test } from "node:test";
import assert from "node:assert/strict";

import { MOTION, expectText, expectValue, invoke, startWithCompany, withFailureShot } from "./harness.js";

// Entries folded under "Mai multe", by an entry always shown in their group.
const FOLDED = { inventariere: "gestiuni", dividende: "salarizare" };

/** Opens a sidebar entry, unfolding its group's "Mai multe" when the entry is folded away. */
async function go(page, key) {
  const entry = page.locator(`[data-nav=${key}]`);
  if (!(await entry.isVisible())) {
    const group = page.locator(".nav-group").filter({ has: page.locator(`[data-nav=${FOLDED[key] ?? key}]`) });
    await group.getByText("Mai multe").click();
  }
  await entry.click();
}

/** Types into a date field, leaves it, and answers what it shows. */
async function typeDate(field, text) {
  await field.click();
  await field.fill("");
  await field.pressSequentially(text);
  await field.blur();
  return field.inputValue();
}

async function seed(page, companyId) {
  const product = await invoke(page, "create_product", {
    companyId,
    input: { name: "Vopsea albă", code: "VA-10", unit: "kg", unitPrice: "25.50", vatRate: "21", stockQty: "0" },
  });
  const main = await invoke(page, "get_default_gestiune_id", { companyId });
  await invoke(page, "create_gestiune", { companyId, input: { cod: "DEP2", denumire: "Depozit Nord" } });
  const [, second] = await invoke(page, "list_gestiuni", { companyId });
  await invoke(page, "record_stock_receipt", {
    input: { companyId, productId: product.id, gestiuneId: main, entryDate: "2026-11-02", qty: "50", unitCost: "25.50" },
  });
  return { product, main, second };
}

for (const locale of ["en-US", "ro-RO"]) {
  test(`date fields read the day first in a ${locale} browser`, async () => {
    const { page, companyId } = await startWithCompany({}, {}, { locale });
    const { product, main, second } = await seed(page, companyId);
    assert.equal(await page.evaluate(() => navigator.language), locale);

    await withFailureShot(page, `dates-${locale}`, async () => {
      // NIR, typed with dots: the case that was stored as 12 May.
      await go(page, "nir");
      await page.getByRole("button", { name: "NIR nou" }).click();
      let dialog = page.getByRole("dialog");
      assert.equal(await page.locator("input[type=date]").count(), 0);
      const nirDate = dialog.locator("input[name=nirDate]");
      // Each way of typing the day, and what is no day.
      for (const [typed, shown, invalid] of [
        ["5.12.2026", "05.12.2026", false],
        ["05122026", "05.12.2026", false],
        ["31.02.2026", "31.02.2026", true],
        ["12/31/2026", "12/31/2026", true],
        ["05.12.2026", "05.12.2026", false],
      ]) {
        assert.equal(await typeDate(nirDate, typed), shown, typed);
        assert.equal((await nirDate.getAttribute("aria-invalid")) === "true", invalid, typed);
      }
      await dialog.locator("select[name=gestiuneId]").selectOption(main);
      await dialog.getByTestId("nir-lines").locator("input[name=denumire]").fill("Marfă");
      await dialog.getByRole("button", { name: "Salvează" }).click();
      await page.getByText("NIR salvat.").first().waitFor();
      const [nir] = await invoke(page, "list_nir", { companyId });
      assert.equal(nir.nirDate, "2026-12-05");
      await page.getByTestId("nir-detail").getByText(/Formular 14-3-1A .*05\.12\.2026/).waitFor();

      // Transfer, picked from the calendar: the day after the typed one, by keyboard.
      await go(page, "transfer");
      await page.getByRole("button", { name: "Transfer nou" }).click();
      dialog = page.getByRole("dialog");
      await dialog.locator("select[name=productId]").selectOption(product.id);
      await dialog.locator("select[name=fromGestiuneId]").selectOption(main);
      await dialog.locator("select[name=toGestiuneId]").selectOption(second.id);
      await dialog.locator("input[name=qty]").fill("12,5");
      const transferDate = dialog.locator("input[name=transferDate]");
      await typeDate(transferDate, "05.12.2026");
      await dialog.getByRole("button", { name: "Deschide calendarul" }).click();
      const calendar = page.locator(".date-calendar");
      await calendar.getByText("Decembrie 2026").waitFor();
      await page.keyboard.press("ArrowRight");
      await page.keyboard.press("Enter");
      await calendar.waitFor({ state: "detached" });
      await expectValue(transferDate, "06.12.2026");
      // Esc in the calendar closes the calendar only.
      await dialog.getByRole("button", { name: "Deschide calendarul" }).click();
      await page.keyboard.press("Escape");
      await calendar.waitFor({ state: "detached" });
      assert.equal(await dialog.isVisible(), true);
      await dialog.getByRole("button", { name: "Efectuează transferul" }).click();
      await page.getByText("Transfer efectuat cu succes.").waitFor();
      const [transfer] = await invoke(page, "list_stock_transfers", { companyId });
      assert.equal(transfer.transferDate, "2026-12-06");
      // The note in Romanian figures: 12,5 at 25,50 is 318,75.
      await expectText(page.getByTestId("transfer-print"), /Data: 06\.12\.2026[\s\S]*VA-10[\s\S]*kg\s*12,5\s*25,50\s*318,75/, "textContent");

      // Count session, typed without separators.
      await go(page, "inventariere");
      await page.getByRole("button", { name: "Sesiune nouă" }).click();
      dialog = page.getByRole("dialog");
      assert.equal(await typeDate(dialog.locator("input[name=referenceDate]"), "07122026"), "07.12.2026");
      await dialog.locator("input[name=fiscalYear]").fill("2026");
      await dialog.locator("select[name=gestiuneId]").selectOption(main);
      await dialog.getByRole("button", { name: "Creează sesiunea" }).click();
      await page.getByText("Sesiunea din 07.12.2026").waitFor();
      const [session] = await invoke(page, "list_inventory_sessions", { companyId });
      assert.equal(session.referenceDate, "2026-12-07");

      // Dividend, on a form of the page itself.
      await go(page, "dividende");
      const form = page.getByTestId("dividend-form");
      await typeDate(form.getByLabel("Data distribuirii"), "10.03.2026");
      await form.getByLabel("Sumă brută (lei)").fill("1.000,00");
      await form.getByRole("button", { name: "Adaugă dividend" }).click();
      await page.getByText("Dividend înregistrat + notă contabilă postată.").first().waitFor();
      const dividends = await invoke(page, "list_dividends", { companyId });
      assert.equal(dividends[0].distributionDate, "2026-03-10");
    });
  });
}

/** Tabs through the dialog until the focus comes back; every stop visible and uncovered. */
async function tabThrough(page, dialog, name) {
  await dialog.evaluate((d) => {
    for (const el of d.querySelectorAll("[data-tabbed]")) delete el.dataset.tabbed;
  });
  for (let i = 0; i < 120; i++) {
    await page.keyboard.press("Tab");
    const stop = await page.evaluate(() => {
      const el = document.activeElement;
      const box = el?.closest(".modal");
      if (!el || !box) return { outside: true };
      const again = el.dataset.tabbed === "1";
      el.dataset.tabbed = "1";
      const r = el.getBoundingClientRect();
      const d = box.getBoundingClientRect();
      const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
      return {
        again,
        what: el.getAttribute("name") || el.getAttribute("aria-label") || el.textContent.trim().slice(0, 30) || el.tagName,
        inside: r.left >= d.left - 1 && r.right <= d.right + 1 && r.top >= d.top - 1 && r.bottom <= d.bottom + 1,
        inWindow: r.left >= 0 && r.top >= 0 && r.right <= window.innerWidth && r.bottom <= window.innerHeight,
        uncovered: !!hit && (hit === el || el.contains(hit) || hit.contains(el)),
      };
    });
    assert.ok(!stop.outside, `${name}: Tab left the dialog`);
    if (stop.again) break;
    assert.ok(stop.inside && stop.inWindow && stop.uncovered, `${name}: ${stop.what} is cut off or covered`);
  }
  const missed = await dialog.evaluate((d) =>
    [...d.querySelectorAll("input, select, textarea, button")]
      .filter((el) => !el.disabled && el.offsetParent !== null && el.tabIndex >= 0 && el.dataset.tabbed !== "1")
      .map((el) => el.getAttribute("name") || el.getAttribute("aria-label") || el.textContent.trim()),
  );
  assert.deepEqual(missed, [], `${name}: not reachable by Tab`);
}

/** The rendered text of the page holds no ISO date, no id and no English word. */
async function scanText(page, where) {
  const text = await page.locator("body").innerText();
  const iso = text.match(/\b\d{4}-\d{2}-\d{2}\b/);
  assert.equal(iso, null, `${where}: ISO date ${iso}`);
  const id = text.match(/\b[0-9a-f]{8}-[0-9a-f]{4}\b|#[0-9a-f]{8}\b/i);
  assert.equal(id, null, `${where}: internal id ${id}`);
  const english = text.match(
    /\b(Qty|Save|Cancel|Loading|Delete|Edit|Close|Search|Amount|Quantity|Warehouse|part-time|carve-out|January|February|March|April|June|July|September|October|November|December)\b/,
  );
  assert.equal(english, null, `${where}: English word ${english}`);
  const clipped = await page.evaluate(() =>
    [...document.querySelectorAll("button, input, select, [role=tab], th")]
      .filter((el) => el.offsetParent !== null)
      .filter((el) => el.getBoundingClientRect().right > window.innerWidth + 1)
      .map((el) => el.getAttribute("name") || el.textContent.trim().slice(0, 30)),
  );
  assert.deepEqual(clipped, [], `${where}: past the window's right edge`);
}

test("dialogs fit both window sizes, answer Tab, Enter and Esc, and the screens read Romanian", async () => {
  const { page, companyId } = await startWithCompany({}, {}, MOTION);
  const { product, main } = await seed(page, companyId);
  await invoke(page, "create_employee", {
    input: { companyId, fullName: "Pop Ana", cnp: "1800101221144", grossSalary: "4050", employmentDate: "2025-01-15" },
  });
  await invoke(page, "create_inventory_session", {
    input: { companyId, referenceDate: "2026-12-07", fiscalYear: 2026, gestiuneId: main, type: "ANUAL" },
  }).catch(() => null);

  for (const [width, height] of [
    [1280, 800],
    [1024, 600],
  ]) {
    const size = `${width}×${height}`;
    await page.setViewportSize({ width, height });
    await withFailureShot(page, `dialogs-${width}`, async () => {
      // A new warehouse: every field by Tab, and Enter in a field saves it.
      await go(page, "gestiuni");
      await page.getByRole("button", { name: "Gestiune nouă" }).click();
      let dialog = page.getByRole("dialog");
      await tabThrough(page, dialog, `warehouse ${size}`);
      await dialog.locator("input[name=cod]").fill(`D${width}`);
      await dialog.locator("input[name=denumire]").fill(`Depozit ${width}`);
      await dialog.locator("input[name=denumire]").press("Enter");
      await page.getByText("Gestiune adăugată.").first().waitFor();
      await dialog.waitFor({ state: "detached" });
      // Its toast goes first: a wide dialog's lower left is where toasts stand while it is open.
      await page.getByText("Gestiune adăugată.").first().waitFor({ state: "detached", timeout: 15000 });

      // NIR: the lines table inside the dialog, its catalogue button reached by Tab.
      await go(page, "nir");
      await page.getByRole("button", { name: "NIR nou" }).click();
      dialog = page.getByRole("dialog");
      await dialog.locator("input[name=retailMode]").check();
      await tabThrough(page, dialog, `NIR ${size}`);
      const pick = dialog.getByTestId("nir-lines").getByRole("button", { name: "Alege din catalog" });
      await pick.focus();
      await page.keyboard.press("Enter");
      await dialog.getByPlaceholder("Caută articol…").pressSequentially("Vops");
      await dialog.getByRole("option", { name: /Vopsea albă/ }).waitFor();
      await page.keyboard.press("Enter");
      await expectText(dialog.getByTestId("nir-lines").locator("input[name=denumire]"), /^Vopsea albă$/, "inputValue");
      assert.equal(await dialog.getByTestId("nir-no-product").count(), 0, "the line is linked to its product");
      await page.keyboard.press("Escape");
      await dialog.waitFor({ state: "detached" });

      // Transfer: the right-hand column inside the dialog.
      await go(page, "transfer");
      await page.getByRole("button", { name: "Transfer nou" }).click();
      dialog = page.getByRole("dialog");
      await dialog.locator("select[name=productId]").selectOption(product.id);
      await dialog.locator("select[name=fromGestiuneId]").selectOption(main);
      await expectText(dialog.getByTestId("on-hand"), /^Stoc disponibil: 50$/, "textContent");
      await tabThrough(page, dialog, `transfer ${size}`);
      await page.keyboard.press("Escape");
      await dialog.waitFor({ state: "detached" });
      await scanText(page, `transfers ${size}`);

      // Medical leave: the whole dialog in the window, Esc closes it.
      await go(page, "salarizare");
      await page.getByTestId("payroll").getByRole("tab", { name: "Concedii medicale" }).click();
      await page.getByRole("button", { name: "Adaugă certificat" }).click();
      dialog = page.getByRole("dialog", { name: "Adaugă certificat de concediu medical" });
      const title = await dialog.locator("h2").boundingBox();
      assert.ok(title && title.y >= 0, `leave ${size}: title cut`);
      await dialog.getByLabel("Angajat *").selectOption({ label: "Pop Ana" });
      await tabThrough(page, dialog, `leave ${size}`);
      await page.locator("body").click({ position: { x: 2, y: 2 } }).catch(() => {});
      await page.keyboard.press("Escape");
      await dialog.waitFor({ state: "detached" });
      await scanText(page, `payroll ${size}`);

      // The count: the cause of each difference stays in the window.
      await go(page, "inventariere");
      const sessions = page.locator("[data-testid=inventory-sessions] tbody tr");
      if ((await sessions.count()) > 0) {
        await sessions.first().click();
        const view = page.getByTestId("inventory-session");
        const prefill = view.getByRole("button", { name: "Pre-completează din stoc" });
        if ((await view.locator("tr[data-line]").count()) === 0) {
          await prefill.click();
          await view.locator("tr[data-line]").first().waitFor();
        }
        await scanText(page, `count ${size}`);
        await view.getByRole("button", { name: "Înapoi" }).click();
      }

      // Report tabs and the declarations screen.
      await go(page, "rapoarte");
      await page.getByTestId("reports").getByRole("tablist").waitFor();
      await scanText(page, `reports ${size}`);
      await go(page, "declaratii");
      await page.getByTestId("declarations").waitFor();
      await scanText(page, `declarations ${size}`);
      await go(page, "nir");
      await scanText(page, `NIR ${size}`);
      await go(page, "avize");
      await scanText(page, `avize ${size}`);
    });
  }
});
