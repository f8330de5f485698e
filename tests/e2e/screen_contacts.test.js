// The contacts screen: the form with the register look-up and the VIES check, the save
// rule, editing, search and paging, and deletion.
import { after, test } from "node:test";
import assert from "node:assert/strict";
import { createServer } from "node:http";
import { join } from "node:path";

import { artifacts, expectText, expectValue, fakeRegister, invoke, startWithCompany, withFailureShot } from "./harness.js";

// The EU VAT register on loopback: one German number is valid, every other one is not.
async function fakeVies() {
  const asked = [];
  const server = createServer((req, res) => {
    let body = "";
    req.on("data", (c) => (body += c));
    req.on("end", () => {
      const { countryCode, vatNumber } = JSON.parse(body);
      asked.push(`${req.url} ${countryCode} ${vatNumber}`);
      const valid = countryCode === "DE" && vatNumber === "123456789";
      res.setHeader("Content-Type", "application/json");
      res.end(JSON.stringify(valid
        ? { countryCode, vatNumber, valid: true, name: "BEISPIEL GMBH", address: "HAUPTSTR. 1\n10115 BERLIN" }
        : { countryCode, vatNumber, valid: false, name: "---", address: "---" }));
    });
  });
  await new Promise((r) => server.listen(0, "127.0.0.1", r));
  after(() => new Promise((r) => server.close(r)));
  return { url: `http://127.0.0.1:${server.address().port}`, asked };
}

test("contacts: register look-up, edit, paging and search, VIES, save rule, delete", async () => {
  const register = await fakeRegister();
  const vies = await fakeVies();
  const { page, companyId, violations } = await startWithCompany({ TOVANEL_VAT_REGISTER_URL: register, TOVANEL_VIES_URL: vies.url });
  await withFailureShot(page, "contacts", async () => {
    await page.locator("[data-nav=clienti]").click();
    const screen = page.getByTestId("contacts");
    await screen.getByText("Niciun contact. Adăugați primul client sau furnizor cu butonul „Contact nou”.").waitFor();
    await screen.getByRole("button", { name: "Import CSV" }).click();
    const csv = page.getByRole("dialog", { name: "Import Contacte din CSV" });
    await csv.getByText("Importați contacte dintr-un fișier CSV.").waitFor();
    await csv.getByRole("button", { name: "Închide" }).last().click();
    await csv.waitFor({ state: "detached" });

    // The save rules, then a contact filled from the register.
    await screen.getByRole("button", { name: "Contact nou" }).click();
    const dialog = page.getByRole("dialog");
    const input = (name) => dialog.locator(`[name=${name}]`);
    // From the keyboard: the toasts of earlier steps may still cover the button's corner.
    const save = () => dialog.getByRole("button", { name: "Salvează contact" }).press("Enter");
    await dialog.getByText("Datele se completează automat din registrul ANAF").waitFor();
    await save();
    await dialog.getByText("Denumirea este obligatorie.").waitFor();
    await input("legalName").fill("Partener");
    await input("cui").fill("RO 123");
    await save();
    await dialog.getByText("CUI invalid — trebuie să conțină 2-10 cifre (ex: RO12345678 sau 12345678)").waitFor();

    await input("cui").fill("RO18590303");
    await dialog.getByRole("button", { name: "ANAF ↓" }).click();
    await page.getByText("Date preluate din ANAF: EXEMPLU SOFT SRL").waitFor();
    await expectValue(input("legalName"), "EXEMPLU SOFT SRL");
    await expectValue(input("city"), "Cluj-Napoca");
    await expectValue(input("county"), "CJ");
    await expectValue(input("vatPayer"), "da");
    assert.equal(await dialog.getByTestId("cui-status").textContent(), "Găsit în ANAF · activ");
    await input("email").fill(" office@exemplu.ro ");
    await input("paymentTermDays").fill("30");
    await page.screenshot({ path: join(artifacts, "contacts-form.png") });
    await save();
    await dialog.waitFor({ state: "detached" });
    const row = screen.locator("tbody tr", { hasText: "RO18590303" });
    await expectText(row, /ES EXEMPLU SOFT SRL.*Client.*Cluj-Napoca.*CJ.*✓.*office@exemplu\.ro/, "textContent");

    // Editing: the type changes and the emptied e-mail is cleared, the rest is kept.
    await row.getByRole("button", { name: "Editează" }).click();
    await dialog.getByRole("heading", { name: "Editează: EXEMPLU SOFT SRL" }).waitFor();
    await input("contactType").selectOption("SUPPLIER");
    await input("email").fill("");
    await save();
    await dialog.waitFor({ state: "detached" });
    await row.getByText("Furnizor").waitFor();
    const id = await row.getAttribute("data-contact");
    const stored = await invoke(page, "get_contact", { id, companyId });
    assert.deepEqual([stored.contactType, stored.email, stored.paymentTermDays, stored.cui], ["SUPPLIER", "", 30, "RO18590303"]);

    // 51 contacts make two pages; a search goes back to the first.
    for (let i = 1; i <= 50; i++) {
      await invoke(page, "create_contact", { input: { companyId, contactType: "CUSTOMER", legalName: `Partener ${String(i).padStart(2, "0")}` } });
    }
    await screen.getByRole("button", { name: "Reîmprospătează" }).click();
    await screen.getByText("51 de contacte · Firma Test SRL").waitFor();
    const pager = screen.getByTestId("pager");
    await pager.getByText("Afișezi 1–50 din 51 contacte").waitFor();
    await pager.getByRole("button", { name: "Pagina următoare" }).click();
    await pager.getByText("Afișezi 51–51 din 51 contacte").waitFor();
    assert.equal(await screen.locator("tbody tr").count(), 1);
    await page.screenshot({ path: join(artifacts, "contacts-list.png") });
    await screen.getByPlaceholder("Nume sau CUI…").fill("1859");
    await pager.getByText("Afișezi 1–1 din 1 contacte").waitFor();
    await row.waitFor();
    await screen.getByPlaceholder("Nume sau CUI…").fill("nimeni");
    await screen.getByText("Niciun rezultat pentru filtrele aplicate.").waitFor();
    await screen.getByPlaceholder("Nume sau CUI…").fill("");
    await screen.getByRole("tab", { name: "Furnizori 1" }).click();
    await pager.getByText("Afișezi 1–1 din 1 contacte").waitFor();
    await screen.getByRole("tab", { name: "Toți 51" }).click();

    // A German partner is checked in VIES; its number with the country prefix fails the save rule.
    await screen.getByRole("button", { name: "Contact nou" }).click();
    await input("country").selectOption("DE");
    await input("cui").fill("123456789");
    await dialog.getByRole("button", { name: "Validează VIES" }).click();
    await page.getByText("Cod TVA UE valid în VIES.").waitFor();
    assert.equal(await dialog.getByTestId("cui-status").textContent(), "Cod TVA UE VALID în VIES");
    await expectValue(input("legalName"), "BEISPIEL GMBH");
    await expectValue(input("address"), "HAUPTSTR. 1, 10115 BERLIN");
    await expectValue(input("vatPayer"), "da");
    await input("cui").fill("999999999");
    await dialog.getByRole("button", { name: "Validează VIES" }).click();
    await page.getByText("Cod TVA UE NU este valid în VIES.").waitFor();
    assert.equal(await dialog.getByTestId("cui-status").textContent(), "Cod TVA UE INVALID în VIES");
    const path = "/taxation_customs/vies/rest-api/check-vat-number";
    assert.deepEqual(vies.asked, [`${path} DE 123456789`, `${path} DE 999999999`]);
    // A foreign number is written with its letters; only one the country cannot have is refused.
    await input("cui").fill("DEABCDEFG");
    await save();
    await dialog.getByText("Cod TVA invalid — prefixul țării (opțional) urmat de 2-12 litere și cifre", { exact: false }).waitFor();
    await input("cui").fill("DE123456789");
    await save();
    await dialog.waitFor({ state: "detached" });
    await screen.locator("tbody tr", { hasText: "BEISPIEL GMBH" }).waitFor();

    // Deleting goes through the shell's warning dialog, which the headless program answers with OK.
    await row.getByRole("button", { name: "Șterge" }).click();
    await row.waitFor({ state: "detached" });
    await screen.getByText("51 de contacte · Firma Test SRL").waitFor();
  });
  assert.deepEqual(violations, []);
});
