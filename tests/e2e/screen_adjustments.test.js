// The month-end adjustment screens: a capital good with a VAT adjustment, an accrual with a
// month recognised, and a provision constituted and reversed.
import { test } from "node:test";
import assert from "node:assert/strict";

import { invoke, startWithCompany, withFailureShot } from "./harness.js";

test("capital goods, accruals and provisions", async () => {
  const { page, companyId } = await startWithCompany();
  const nav = (name) => page.locator(".nav-group").getByText(name, { exact: true }).click();
  const month = new Date().toISOString().slice(0, 7);

  await withFailureShot(page, "capital-goods", async () => {
    // The register first read slowly and refused, then read again empty.
    const refuse = async (route) => {
      const { cmd } = JSON.parse(route.request().postData() ?? "{}");
      if (cmd !== "list_capital_goods") return route.fallback();
      await new Promise((r) => setTimeout(r, 1000));
      return route.fulfill({
        contentType: "application/json",
        body: JSON.stringify({ ok: false, value: { kind: "Database", message: "disk I/O error" } }),
      });
    };
    await page.route("**/__tovanel/ipc", refuse);
    await nav("Bunuri de capital");
    const screen = page.getByTestId("capital-goods");
    await screen.getByText("Se încarcă…", { exact: true }).waitFor();
    await screen.getByRole("alert").getByText(/^Nu s-au putut încărca bunurile de capital\. /).waitFor();
    await page.unroute("**/__tovanel/ipc", refuse);
    await nav("Privire generală");
    await nav("Bunuri de capital");
    await screen.getByRole("heading", { name: "Registrul bunurilor de capital" }).waitFor();
    await screen.getByText("0 bunuri · ajustare TVA art. 305 (5 ani mobil / 20 ani imobil)").waitFor();
    await screen
      .getByText("Niciun bun de capital. Înregistrați imobilizările cu TVA dedusă supusă ajustării (art. 305).")
      .waitFor();
    await screen.getByRole("button", { name: "Adaugă bun" }).click();
    let dialog = page.getByRole("dialog");
    await dialog.getByLabel("Descriere *").fill("Utilaj CNC");
    await dialog.getByLabel("Tip").selectOption("movable");
    await dialog.getByLabel("TVA totală a achiziției (lei) *").fill("38000");
    await dialog.getByLabel("% deducere inițial").fill("50");
    await dialog.getByRole("button", { name: "Adaugă" }).click();
    await page.getByText("Bun de capital înregistrat.").waitFor();
    await screen.getByRole("button", { name: /Utilaj CNC/ }).click();
    await screen.getByText("Bază TVA 38.000,00 · perioada de ajustare 5 ani · tranșă anuală 7.600,00").waitFor();
    await screen.getByRole("button", { name: "Înregistrează ajustare" }).click();
    dialog = page.getByRole("dialog");
    await dialog.getByLabel("An din perioadă (1–5)").fill("3");
    await dialog.getByLabel("% deducere nou").fill("75");
    // A fifth of the purchase's 38,000 VAT times 50 % → 75 %: 1,900.00 more deducted.
    await dialog.getByTestId("capital-good-preview").getByText("1.900,00").waitFor();
    await dialog.getByText("Deducere suplimentară — D 4426 / C 635.").waitFor();
    await dialog.getByRole("button", { name: "Înregistrează + postează" }).click();
    await page.getByText("Ajustare înregistrată și postată în GL.").waitFor();
    const row = screen.getByTestId("capital-good-adjustments").locator("tbody tr");
    await row.getByText("postat").waitFor();
    assert.match(await row.innerText(), /3\/5.*75%.*1\.900,00/s);
  });

  await withFailureShot(page, "accruals", async () => {
    await nav("Chelt./venit în avans");
    const screen = page.getByTestId("accruals");
    await screen.getByRole("button", { name: "Adaugă" }).click();
    const dialog = page.getByRole("dialog");
    await dialog.getByLabel("Cont cheltuială (6xx)").fill("613");
    await dialog.getByLabel("Descriere").fill("Asigurare RCA");
    await dialog.getByLabel("Sumă totală (lei)").fill("1200");
    await dialog.getByRole("button", { name: "Înregistrează" }).click();
    await page.getByText("Accrual înregistrat — constituirea a fost postată.").waitFor();
    await screen.getByRole("button", { name: "Recunoaște luna" }).click();
    await page.getByText(`Recunoaștere ${month}: 100,00 RON postați.`).waitFor();
  });

  await withFailureShot(page, "provisions", async () => {
    await nav("Provizioane");
    const screen = page.getByTestId("provisions");
    await screen.getByText("Constituiți un provizion când cele 3 condiții (OMFP 1802 pct. 374) sunt îndeplinite cumulativ.").waitFor();
    await screen.getByRole("button", { name: "Constituie" }).click();
    const dialog = page.getByRole("dialog");
    await dialog.getByLabel("Sumă (lei)").fill("5000");
    await dialog.getByLabel("Descriere").fill("Litigiu comercial");
    await dialog.getByLabel("Obligație actuală dintr-un eveniment trecut").check();
    await dialog.getByLabel("Ieșire probabilă de resurse").check();
    const button = dialog.getByRole("button", { name: "Constituie" });
    assert.equal(await button.isDisabled(), true);
    await dialog.getByLabel("Estimare credibilă a valorii").check();
    await button.click();
    await page.getByText("Provizion constituit (D 6812 / C 15x).").waitFor();
    await screen.getByRole("button", { name: `Reluare în ${month}` }).click();
    await page.getByText("Provizion reluat (D 15x / C 7812).").waitFor();
    await screen.getByText(`reluat ${month}`).waitFor();
    const [p] = await invoke(page, "list_provisions", { companyId });
    assert.equal(p.status, "reversed");
  });
});
