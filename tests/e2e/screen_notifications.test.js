// The notifications screen in Debian chromium against `tovanel --headless`, over rows
// written straight into the program's database (no command makes notifications): paging,
// the unread tab and search, opening a notice that names an invoice (the bell's count
// drops), deleting one and clearing the read ones.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { join } from "node:path";

import { artifacts, expectText, invoke, startWithCompany, withFailureShot } from "./harness.js";

const shot = (page, name) => page.screenshot({ path: join(artifacts, `notifications-${name}.png`), fullPage: true });

test("notifications: pages, tabs, open an invoice notice, delete and clear", async () => {
  const { page, companyId, database } = await startWithCompany();
  const contact = await invoke(page, "create_contact", {
    input: { companyId, contactType: "CUSTOMER", legalName: "Client Alfa SRL", cui: "RO18547290", country: "RO" },
  });
  const invoice = await invoke(page, "create_invoice_draft", {
    input: {
      companyId, contactId: contact.id, series: "FACT", issueDate: "2026-07-01", dueDate: "2026-07-31",
      lines: [{ name: "Servicii", quantity: 1, unit: "buc", unitPrice: 100, vatRate: 21, vatCategory: "S" }],
    },
  });

  // 24 plain notices (the older 12 read) and, newest, one that names the invoice.
  const now = Math.floor(Date.now() / 1000);
  const rows = [];
  for (let i = 1; i <= 24; i++) {
    rows.push(`('n${i}', 'general', 'Notificare ${i}', 'Corp ${i}', NULL, ${i <= 12 ? 1 : 0}, ${now - 7200 + i})`);
  }
  const data = JSON.stringify({ entityType: "invoice", entityId: invoice.id }).replaceAll("'", "''");
  rows.push(`('inv', 'auto_submit_failed', 'Trimitere automată eșuată: ${invoice.fullNumber}', 'Factura nu a putut fi trimisă.', '${data}', 0, ${now - 60})`);
  execFileSync("sqlite3", [
    database,
    `INSERT INTO notifications (id, notification_type, title, body, data, is_read, created_at) VALUES ${rows.join(", ")}`,
  ]);

  await withFailureShot(page, "notifications-list", async () => {
    await page.reload();
    await page.getByTestId("layout").waitFor();
    const badge = page.locator("[data-nav=mesaje-spv] .badge");
    await badge.getByText("13", { exact: true }).waitFor();
    await page.locator("[data-nav=mesaje-spv]").click();
    const screen = page.getByTestId("notifications");
    await screen.getByText("13 necitite · recipise, notificări, somații și decizii din SPV").waitFor();
    await screen.locator('li[data-notification="inv"]').waitFor();
    const pager = page.getByTestId("notif-pager");
    await expectText(pager, /Afișezi 1–20 din 25 mesaje · cele mai vechi expiră în 60 de zile/);
    assert.equal(await screen.locator("li.notif-row").count(), 20);
    await pager.getByRole("button", { name: "2", exact: true }).click();
    await expectText(pager, /Afișezi 21–25 din 25/);

    await screen.getByRole("tab", { name: /Necitite/ }).click();
    await expectText(pager, /Afișezi 1–13 din 13/);
    await screen.getByPlaceholder("Caută mesaje…").fill("auto_submit");
    assert.equal(await screen.locator("li.notif-row").count(), 1);
    await screen.getByText("Eroare").waitFor();
    await shot(page, "list");
  });

  await withFailureShot(page, "notifications-open", async () => {
    await page.getByTestId("notifications").locator('li[data-notification="inv"]').click();
    await page.getByTestId("invoice-number").getByText(invoice.fullNumber).waitFor();
    await page.locator("[data-nav=mesaje-spv] .badge").getByText("12", { exact: true }).waitFor();
  });

  await withFailureShot(page, "notifications-delete", async () => {
    await page.locator("[data-nav=mesaje-spv]").click();
    const screen = page.getByTestId("notifications");
    await screen.locator('li[data-notification="n24"]').getByRole("button", { name: "Șterge notificare" }).click();
    await screen.locator('li[data-notification="n24"]').waitFor({ state: "detached" });
    // The headless shell answers its own question with yes.
    await screen.getByRole("button", { name: "Șterge citite" }).click();
    await page.getByText("Notificările citite au fost șterse.").waitFor();
    await expectText(page.getByTestId("notif-pager"), /din 11 mesaje/);
    await screen.getByRole("button", { name: "Marchează toate citite" }).click();
    await page.getByText("Toate notificările marcate ca citite.").waitFor();
    await page.locator("[data-nav=mesaje-spv] .badge").waitFor({ state: "detached" });
    assert.equal(await invoke(page, "unread_notification_count"), 0);
    await shot(page, "cleared");
  });
});
