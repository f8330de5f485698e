// Settings' backup and personal-data cards in Debian chromium against `tovanel --headless`:
// a full backup, the personal-data export, the total wipe with its typed confirmation, and
// the restore through its dialog bringing the company back.
import { test, after } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { invoke, login, openProfileItem, startWithCompany, withFailureShot } from "./harness.js";

const today = new Date().toISOString().slice(0, 10);

async function expectEnabled(button) {
  while (await button.isDisabled()) await new Promise((r) => setTimeout(r, 100));
}

test("settings: backup, personal-data export, wipe, restore", async () => {
  const { page, companyId } = await startWithCompany();
  // A document of this year: the wipe asks before erasing what the law says to keep.
  const contact = await invoke(page, "create_contact", {
    input: { companyId, contactType: "CUSTOMER", legalName: "Client Alfa SRL", cui: "RO18547290", country: "RO" },
  });
  await invoke(page, "create_invoice_draft", {
    input: {
      companyId, contactId: contact.id, series: "FACT", issueDate: today, dueDate: today,
      lines: [{ name: "Servicii", quantity: 1, unit: "buc", unitPrice: 100, vatRate: 21, vatCategory: "S" }],
    },
  });
  const out = mkdtempSync(join(tmpdir(), "tovanel-backup-"));
  after(() => rmSync(out, { recursive: true, force: true }));
  const backup = join(out, "copie.zip");
  const gdpr = join(out, "date.zip");
  const saves = [backup, gdpr];
  const asked = [];
  const answers = [];
  await page.route("**/__tovanel/ipc", async (route) => {
    const { cmd, payload } = JSON.parse(route.request().postData() ?? "{}");
    const answer = (value) => route.fulfill({ contentType: "application/json", body: JSON.stringify({ ok: true, value }) });
    if (cmd === "plugin:dialog|save") return answer(saves.shift() ?? null);
    if (cmd === "plugin:dialog|open") return answer(backup);
    if (cmd === "plugin:dialog|message") {
      asked.push(payload.message);
      return answer(answers.length > 0 ? answers.shift() : true);
    }
    return route.continue();
  });
  const card = (id) => page.locator(`[data-card=${id}]`);

  await withFailureShot(page, "backup", async () => {
    await openProfileItem(page, "Setări");
    await card("backup").getByText(/arhivă: \d/).waitFor();
    await card("backup").getByRole("button", { name: "Descarcă" }).click();
    await page.getByText(`Backup salvat: ${backup}`).waitFor();
    assert.ok(existsSync(backup));

    await card("gdpr").getByRole("button", { name: "Exportă" }).click();
    await page.getByText(`Date exportate cu succes: ${gdpr}`).waitFor();
    assert.ok(existsSync(gdpr));

    // The wipe waits for the typed word and the retention answer, then erases everything
    // and the session with it.
    await card("gdpr").getByRole("button", { name: "Șterge tot" }).click();
    const dialog = page.getByRole("dialog", { name: "Ștergere totală — confirmare" });
    const confirm = dialog.getByRole("button", { name: "Șterge definitiv" });
    assert.equal(await confirm.isDisabled(), true);
    await dialog.getByLabel("STERGE").fill("sterge");
    const retention = () => asked.filter((m) => /termenul legal de păstrare \(10 ani/.test(m));
    // Declined: nothing erased, the dialog stays.
    answers.push(false);
    await confirm.click();
    while (retention().length === 0) await page.waitForTimeout(100);
    await expectEnabled(confirm);
    assert.equal((await invoke(page, "list_companies")).length, 1);
    await confirm.click();
    await page.getByText("Configurare cont administrator").waitFor({ timeout: 30000 });
    assert.equal(retention().length, 2, JSON.stringify(asked));
    assert.match(retention()[0], /Confirmați că ați exportat documentele/);
    assert.doesNotMatch(retention()[0], /\[retention\]/);
    assert.deepEqual(await page.evaluate(() => window.__TOVANEL_IPC__.invoke("list_companies", {}).catch(() => "refused")), "refused");

    // A new administrator restores the backup; its own administrator then signs in again.
    await page.evaluate(async () => {
      await window.__TOVANEL_IPC__.invoke("auth_setup_admin", { username: "nou", password: "parola-noua-1" });
      await window.__TOVANEL_IPC__.invoke("auth_login", { username: "nou", password: "parola-noua-1" });
      const input = { cui: "RO12345674", legalName: "Alta SRL", address: "Str. B 2", city: "Cluj", county: "CJ" };
      await window.__TOVANEL_IPC__.invoke("create_company", { input });
    });
    await page.reload();
    await page.getByTestId("layout").waitFor();
    await openProfileItem(page, "Setări");
    await card("backup").getByRole("button", { name: "Încarcă ZIP" }).click();
    await page.getByText("Backup restaurat. Autentificați-vă din nou.").waitFor();
    assert.ok(asked.some((m) => m.startsWith("Aceasta va înlocui baza de date curentă")));
    await page.getByPlaceholder("Nume utilizator").waitFor({ timeout: 30000 });
    await login(page, "admin", "parola-sigura");
    await page.getByTestId("layout").waitFor();
    const companies = await invoke(page, "list_companies");
    assert.deepEqual(
      companies.map((c) => c.legalName),
      ["Firma Test SRL"],
    );
  });
});
