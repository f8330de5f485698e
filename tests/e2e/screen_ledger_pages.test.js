// The ledger screen reads a large month a page at a time: the journal register's pages and
// its search come from the back end with the whole month's totals, and an account card
// shows its first entries with a "mai multe" control for the rest, its running balance
// carried across the pages.
import { test } from "node:test";
import assert from "node:assert/strict";
import { join } from "node:path";

import { artifacts, expectText, invoke, startWithCompany, withFailureShot } from "./harness.js";

// A company with the standard accounts and 210 manual notes this month, note k (from 1)
// made of `note(k)`'s description and lines.
async function startWithNotes(note) {
  const { page, companyId } = await startWithCompany();
  await invoke(page, "seed_standard_accounts", { companyId });
  const now = new Date();
  const month = `${now.getFullYear()}-${String(now.getMonth() + 1).padStart(2, "0")}`;
  const notes = Array.from({ length: 210 }, (_, i) => ({
    companyId,
    date: `${month}-${String(1 + ((i + 1) % 28)).padStart(2, "0")}`,
    ...note(i + 1),
  }));
  await page.evaluate(async (all) => {
    for (const n of all) await window.__TOVANEL_IPC__.invoke("create_manual_journal", n);
  }, notes);
  return page;
}

test("ledger: a month of 420 lines is read in pages, totals of the whole month", async () => {
  // 210 notes of 5311 against 1012, of 1, 2, … 210 lei: 420 register rows, 210 entries on each card.
  const page = await startWithNotes((k) => ({
    description: k === 137 ? "Depunere numerar Șoimul" : `Aport ${k}`,
    lines: [
      { accountCode: "5311", debit: `${k}.00`, credit: "0" },
      { accountCode: "1012", debit: "0", credit: `${k}.00` },
    ],
  }));

  await withFailureShot(page, "ledger-pages", async () => {
    await page.locator(".nav-group").getByText("Jurnal contabil", { exact: true }).click();
    const screen = page.getByTestId("ledger");
    const journal = screen.getByTestId("gl-journal");
    const pager = journal.getByTestId("gl-journal-pager");
    await expectText(pager, /1–100\s*din\s*420/, "textContent");
    assert.equal(await journal.locator("tbody tr:not(.total-row)").count(), 100);
    // The total row is the whole month's, on every page: 1 + 2 + … + 210 = 22.155 lei a side.
    await expectText(journal.locator(".total-row"), /22\.155,00.*22\.155,00/, "textContent");
    await pager.getByRole("button", { name: "5", exact: true }).click();
    await expectText(pager, /401–420\s*din\s*420/, "textContent");
    assert.equal(await journal.locator("tbody tr:not(.total-row)").count(), 20);
    await expectText(journal.locator(".total-row"), /22\.155,00/, "textContent");
    // The search runs over the whole month, in any case, and starts again on page 1.
    await journal.getByLabel("Caută nota…").fill("șoimul");
    await expectText(pager, /1–2\s*din\s*2/, "textContent");
    await journal.locator("tbody tr", { hasText: "Depunere numerar Șoimul" }).first().waitFor();
    await journal.getByLabel("Caută nota…").fill("");
    await expectText(pager, /1–100\s*din\s*420/, "textContent");
    await page.screenshot({ path: join(artifacts, "ledger-pages-journal.png") });

    await screen.getByRole("tab", { name: "Cartea mare" }).click();
    const card = screen.getByTestId("gl-ledger").locator("[data-card-account='5311']");
    await card.waitFor();
    const rows = card.locator("tbody tr:not(.total-row):not(.more-row)");
    assert.equal(await rows.count(), 200);
    // The card's totals are the whole month's before its last entries are read.
    await expectText(card.locator(".total-row"), /22\.155,00 D/, "textContent");
    await card.getByRole("button", { name: "Mai multe mișcări (200 din 210 afișate)" }).click();
    await expectText(rows.nth(209), /22\.155,00 D/, "textContent");
    assert.equal(await rows.count(), 210);
    assert.equal(await card.getByRole("button", { name: /Mai multe mișcări/ }).count(), 0);
    await page.screenshot({ path: join(artifacts, "ledger-pages-card.png"), fullPage: true });
  });
});

test("ledger: the first cards paint before the month's other cards are drawn, all in account order", async () => {
  // 210 notes of 5311 against 1012 and 4551: three cards of 200 first entries each, more
  // rows than one frame draws.
  const page = await startWithNotes((k) => ({
    description: `Aport ${k}`,
    lines: [
      { accountCode: "5311", debit: `${2 * k}.00`, credit: "0" },
      { accountCode: "1012", debit: "0", credit: `${k}.00` },
      { accountCode: "4551", debit: "0", credit: `${k}.00` },
    ],
  }));

  await withFailureShot(page, "ledger-cards-frames", async () => {
    await page.locator(".nav-group").getByText("Jurnal contabil", { exact: true }).click();
    const screen = page.getByTestId("ledger");
    await screen.getByTestId("gl-journal-pager").waitFor();
    // The cards on the page when the first one appears.
    await page.evaluate(() => {
      const seen = new MutationObserver(() => {
        const cards = document.querySelectorAll("[data-card-account]");
        if (cards.length === 0) return;
        window.__firstCards = [...cards].map((c) => c.getAttribute("data-card-account"));
        seen.disconnect();
      });
      seen.observe(document.body, { childList: true, subtree: true });
    });
    await screen.getByRole("tab", { name: "Cartea mare" }).click();
    const ledger = screen.getByTestId("gl-ledger");
    await ledger.locator("[data-card-account='5311']").waitFor();
    assert.deepEqual(await page.evaluate(() => window.__firstCards), ["1012", "4551"]);
    const cards = ledger.locator("[data-card-account]");
    assert.deepEqual(
      await cards.evaluateAll((all) => all.map((c) => c.getAttribute("data-card-account"))),
      ["1012", "4551", "5311"],
    );
    for (const [code, total] of [["1012", /22\.155,00 C/], ["4551", /22\.155,00 C/], ["5311", /44\.310,00 D/]]) {
      const card = ledger.locator(`[data-card-account='${code}']`);
      assert.equal(await card.locator("tbody tr:not(.total-row):not(.more-row)").count(), 200);
      await expectText(card.locator(".total-row"), total, "textContent");
    }
  });
});
