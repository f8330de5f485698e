// The chart of accounts and the VAT-rate catalogue, in Debian chromium against
// `tovanel --headless` with a fresh data folder.
import { test } from "node:test";
import assert from "node:assert/strict";
import { join } from "node:path";

import { artifacts, expectText, invoke, startWithCompany, withFailureShot } from "./harness.js";

async function openNav(page, id) {
  const entry = page.locator(`[data-nav=${id}]`);
  if (!(await entry.isVisible())) await page.locator(".nav-group").nth(1).getByText("Mai multe").click();
  await entry.click();
}

/** Counts the calls of one command the page sends. */
function countCalls(page, command) {
  const seen = { n: 0 };
  page.on("request", (r) => {
    if (r.url().endsWith("/__tovanel/ipc") && JSON.parse(r.postData() ?? "{}").cmd === command) seen.n++;
  });
  return seen;
}

test("chart of accounts and VAT rates", async () => {
  const { page, violations, companyId } = await startWithCompany();
  const updates = countCalls(page, "update_account");

  await withFailureShot(page, "accounts", async () => {
    await openNav(page, "plan-conturi");
    const screen = page.getByTestId("accounts");
    await screen.getByText("Niciun cont înregistrat.", { exact: false }).waitFor();

    // The empty chart gets the standard one from the button of the empty state.
    await screen.locator(".empty-state").getByRole("button", { name: "Populează planul standard (PCG)" }).click();
    await page.getByText("235 de conturi standard încărcate.").waitFor();
    const pager = screen.getByTestId("pager");
    await expectText(pager, /Afișezi 1–50 din 235 conturi/, "textContent");
    await expectText(screen.locator(".page-head"), /· 235 de conturi ·/, "textContent");
    assert.deepEqual(await screen.locator(".group-row").allTextContents(), [
      "1 · Conturi de capitaluri", "2 · Conturi de imobilizări",
    ]);
    const codes = () => screen.locator("tbody tr[data-code] td:first-child").allTextContents();
    assert.deepEqual((await codes()).slice(0, 11), ["101", "1011", "1012", "104", "105", "106", "1061", "1063", "1068", "117", "1171"]);
    await page.screenshot({ path: join(artifacts, "accounts.png") });

    // The second page starts with a group row of the class it continues.
    await pager.getByRole("button", { name: "2", exact: true }).click();
    assert.equal(await screen.locator("tbody tr").first().textContent(), "2 · Conturi de imobilizări");
    assert.deepEqual((await codes()).slice(0, 2), ["267", "280"]);

    // Searching goes back to the first page.
    await screen.getByPlaceholder("Cod sau denumire…").fill("tva");
    await pager.getByText("Afișezi 1–5 din 5 conturi").waitFor();
    assert.deepEqual(await codes(), ["4423", "4424", "4426", "4427", "4428"]);
    await screen.getByPlaceholder("Cod sau denumire…").fill("");
    await pager.getByText("din 235 conturi", { exact: false }).waitFor();

    // A new account: the required fields first, then the back end's refusal of a taken code.
    await screen.getByRole("button", { name: "Cont nou" }).click();
    let dialog = page.getByRole("dialog");
    await dialog.getByRole("button", { name: "Salvează" }).click();
    await dialog.getByText("Codul de cont este obligatoriu.").waitFor();
    await dialog.getByText("Denumirea este obligatorie.").waitFor();
    await dialog.locator("input[name=code]").fill(" 401 ");
    await dialog.locator("input[name=name]").fill("Furnizori");
    await dialog.getByRole("button", { name: "Salvează" }).click();
    await dialog.locator(".banner.danger").getByText("Contul cu codul '401' există deja pentru această companie.", { exact: false }).waitFor();
    await dialog.locator("input[name=code]").fill("4011");
    await dialog.locator("select[name=class]").selectOption("4");
    await dialog.locator("input[name=name]").fill("  Furnizori interni ");
    await dialog.locator("input[name=parent]").fill(" 401 ");
    await dialog.getByRole("button", { name: "Salvează" }).click();
    await page.getByText("Cont adăugat.").waitFor();
    await dialog.waitFor({ state: "detached" });
    const stored = (await invoke(page, "list_accounts", { companyId })).find((a) => a.accountCode === "4011");
    assert.deepEqual([stored.accountName, stored.accountClass, stored.parentCode, stored.active], ["Furnizori interni", 4, "401", true]);

    // Edit it.
    await screen.getByPlaceholder("Cod sau denumire…").fill("4011");
    // The search settles after a pause: until then the row stands lower in the whole list and
    // moves up under the pointer.
    await expectText(pager, /Afișezi 1–1 din 1 conturi/, "textContent");
    const row = screen.locator("tr[data-code='4011']");
    await row.getByRole("button", { name: "Editează" }).click();
    dialog = page.getByRole("dialog", { name: "Editează: 4011 — Furnizori interni" });
    await dialog.locator("input[name=name]").fill("Furnizori din țară");
    // The parent can be emptied again; a stored class cannot be taken away.
    await dialog.locator("input[name=parent]").fill("");
    assert.equal(await dialog.locator("select[name=class] option[value='']").isDisabled(), true);
    await dialog.getByRole("button", { name: "Salvează" }).click();
    await page.getByText("Cont salvat.").waitFor();
    await row.getByText("Furnizori din țară").waitFor();
    const edited = (await invoke(page, "list_accounts", { companyId })).find((a) => a.accountCode === "4011");
    assert.deepEqual([edited.accountClass, edited.parentCode], [4, ""]);

    // Two quick clicks on the switch send one change.
    const before = updates.n;
    await row.getByRole("switch", { name: "Dezactivează contul", exact: true }).evaluate((el) => {
      el.click();
      el.click();
    });
    await row.getByRole("switch", { name: "Activează contul", exact: true }).waitFor();
    assert.equal(await row.getByRole("switch").getAttribute("aria-checked"), "false");
    assert.equal(updates.n - before, 1);
    await screen.getByRole("tab", { name: /Active/ }).getByText("235").waitFor();

    // Delete through the confirmation.
    page.once("dialog", (d) => {
      assert.equal(d.message(), 'Șterge contul 4011 — "Furnizori din țară"? Această acțiune nu poate fi anulată.');
      void d.accept();
    });
    await row.getByRole("button", { name: "Șterge" }).click();
    await page.getByText("Cont șters.").waitFor();
    await screen.getByText("Niciun rezultat pentru filtrele aplicate.").waitFor();
    assert.equal((await invoke(page, "list_accounts", { companyId })).length, 235);
  });

  await withFailureShot(page, "vat-rates", async () => {
    await openNav(page, "cote-tva");
    const screen = page.getByTestId("vat-rates");
    const rates = () => screen.locator("tbody tr").evaluateAll((rows) => rows.map((r) => r.dataset.rate));
    await screen.locator("tbody tr").first().waitFor();
    assert.deepEqual(await rates(), ["21", "11", "9", "0", "19", "5"]);
    assert.deepEqual(await screen.locator("tbody tr.dimmed").evaluateAll((rows) => rows.map((r) => r.dataset.rate)), ["19", "5"]);
    await screen.getByText("· 6 cote (4 active)", { exact: false }).waitFor();
    await screen.getByText("Legea 141/2025:").waitFor();

    await screen.getByRole("button", { name: "Cotă nouă" }).click();
    const dialog = page.getByRole("dialog", { name: "Cotă TVA nouă" });
    await dialog.locator("input[name=rate]").fill("100.5");
    await dialog.locator("input[name=label]").fill("Cotă de probă");
    await dialog.getByRole("button", { name: "Salvează" }).click();
    await dialog.locator(".banner.danger").getByText("Cota TVA trebuie să fie un număr între 0 și 100.").waitFor();
    await dialog.locator("input[name=rate]").fill("7.5");
    await dialog.locator("input[name=sortOrder]").fill("3");
    await dialog.getByRole("button", { name: "Salvează" }).click();
    await page.getByText("Cotă TVA adăugată.").waitFor();
    await screen.locator("tr[data-rate='7.5']").waitFor();
    // Equal order (with the 0 %) sorts by the rate.
    assert.deepEqual(await rates(), ["21", "11", "9", "0", "7.5", "19", "5"]);
    const added = (await invoke(page, "list_vat_rates", { activeOnly: false })).find((r) => r.label === "Cotă de probă");
    assert.deepEqual([added.rate, added.sortOrder, added.active], ["7.5", 3, true]);

    const eleven = screen.locator("tr[data-rate='11']");
    await eleven.getByRole("switch", { name: "Dezactivează cota", exact: true }).click();
    await eleven.getByRole("switch", { name: "Activează cota", exact: true }).waitFor();
    assert.match(await eleven.getAttribute("class"), /dimmed/);
    await screen.getByText("· 7 cote (4 active)", { exact: false }).waitFor();
    await page.screenshot({ path: join(artifacts, "vat-rates.png") });
  });

  assert.deepEqual(violations, []);
});
