// Operator and viewer over the document screens: an action whose command the gate refuses
// to the role is not offered, and the actions it lets through still are.
import { test } from "node:test";
import assert from "node:assert/strict";
import { join } from "node:path";

import { artifacts, invoke, login, startWithCompany, withFailureShot } from "./harness.js";

test("roles: operator and viewer are offered only what the gate lets them do", async () => {
  const { page, companyId } = await startWithCompany();
  const contact = await invoke(page, "create_contact", {
    input: { companyId, contactType: "CUSTOMER", legalName: "Client Alfa SRL", cui: "RO18547290", country: "RO" },
  });
  const line = { name: "Consultanță", quantity: 1, unit: "buc", unitPrice: 1000, vatRate: 21, vatCategory: "S" };
  const draft = await invoke(page, "create_invoice_draft", {
    input: { companyId, contactId: contact.id, series: "FACT", issueDate: "2026-03-02", dueDate: "2026-04-01", lines: [line] },
  });
  await invoke(page, "set_invoice_status", { id: draft.id, companyId, status: "QUEUED", message: "test" });
  await invoke(page, "set_invoice_status", { id: draft.id, companyId, status: "VALIDATED", message: "test" });
  await invoke(page, "create_contract", {
    args: { companyId, contactId: contact.id, title: "Mentenanță anuală", startDate: "2026-01-01", value: "12000.00", status: "active" },
  });
  await invoke(page, "create_quote", { args: { companyId, contactId: contact.id, issueDate: "2026-03-02", lines: [line] } });
  await invoke(page, "create_order", { args: { companyId, contactId: contact.id, orderDate: "2026-03-02", lines: [line] } });
  await invoke(page, "create_payment_instrument", {
    args: { companyId, kind: "CEC", direction: "received", amount: "500.00", issueDate: "2026-03-02", number: "CEC-7" },
  });
  await invoke(page, "create_user", { input: { username: "oana", password: "parola-oana-1", role: "operator" } });
  await invoke(page, "create_user", { input: { username: "vlad", password: "parola-vlad-1", role: "viewer" } });

  const nav = async (key) => {
    const link = page.locator(`[data-nav=${key}]`);
    if (!(await link.isVisible())) await page.locator(".nav-group").nth(1).getByText("Mai multe").click();
    await link.click();
  };
  const names = async (scope) =>
    (await scope.getByRole("button").evaluateAll((els) => els.filter((e) => e.offsetParent).map((e) => e.textContent.trim())))
      .concat(await scope.getByRole("menuitem").allTextContents());
  // A button's name with its key hint after it ("Factură nouă Ctrl+N") is that button.
  const has = (seen, name) => seen.some((s) => s === name || s.startsWith(`${name} `));
  const menu = (scope) => scope.getByRole("button", { name: "Acțiuni" });

  // Each screen: where it is, how to reach its row actions, and what each role may and may not see.
  const screens = [
    {
      name: "contracts",
      open: async () => {
        await nav("contracte");
        const row = page.getByTestId("contracts").locator('tr[data-contract="Mentenanță anuală"]');
        await row.waitFor();
        return page.getByTestId("contracts");
      },
      operator: { shown: ["Contract nou", "Editează", "Reziliați"], hidden: ["Șterge"] },
      viewer: { shown: [], hidden: ["Contract nou", "Editează", "Reziliați", "Șterge"] },
    },
    ...["quotes", "orders"].map((twin) => ({
      name: twin,
      open: async () => {
        await nav(twin === "quotes" ? "oferte" : "comenzi");
        const scope = page.getByTestId(twin);
        await scope.locator("tbody tr").first().waitFor();
        if ((await menu(scope).count()) > 0) await menu(scope).first().click();
        return scope;
      },
      operator: { shown: [twin === "quotes" ? "Ofertă nouă" : "Comandă nouă", "Editează", "Marchează trimisă"], hidden: ["Șterge"] },
      viewer: { shown: [], hidden: [twin === "quotes" ? "Ofertă nouă" : "Comandă nouă", "Acțiuni", "Editează", "Șterge"] },
    })),
    {
      name: "invoice-list",
      open: async () => {
        await nav("facturi-emise");
        const scope = page.getByTestId("invoices");
        await scope.locator("tbody tr", { hasText: "FACT-0001" }).getByRole("button", { name: "Mai multe" }).click();
        await page.getByTestId("row-menu").waitFor();
        return page.locator("main");
      },
      operator: { shown: ["Factură nouă", "Descarcă PDF", "Storno", "Duplică"], hidden: ["Trimite la ANAF"] },
      viewer: { shown: ["Vizualizează"], hidden: ["Factură nouă", "Descarcă PDF", "Descarcă XML (UBL)", "Storno", "Duplică"] },
    },
    {
      name: "invoice-detail",
      open: async () => {
        await nav("facturi-emise");
        await page.getByTestId("invoices").locator("tbody tr", { hasText: "FACT-0001" }).getByTitle("Vizualizează").click();
        const scope = page.getByTestId("invoice-detail");
        await scope.getByTestId("invoice-number").waitFor();
        await scope.getByRole("button", { name: "Mai multe acțiuni" }).click();
        return scope;
      },
      operator: {
        shown: ["PDF", "Storno", "Înregistrează plata", "Duplică", "Șablon recurent"],
        hidden: ["Regularizare avans", "Devalidează", "Trimite la ANAF"],
      },
      viewer: {
        shown: ["Mai multe acțiuni"],
        hidden: ["PDF", "XML", "Storno", "Regularizare avans", "Devalidează", "Înregistrează plata", "Duplică", "Șablon recurent", "Trimite la ANAF"],
      },
    },
    {
      name: "instruments",
      open: async () => {
        await nav("cecuri");
        const scope = page.getByTestId("payment-instruments");
        await scope.locator('tr[data-instrument="CEC-7"]').waitFor();
        return scope;
      },
      operator: { shown: [], hidden: ["Instrument nou", "Depune la bancă", "Editează", "Șterge"] },
      viewer: { shown: [], hidden: ["Instrument nou", "Depune la bancă", "Editează", "Șterge"] },
    },
  ];

  for (const [user, password, role] of [
    ["oana", "parola-oana-1", "operator"],
    ["vlad", "parola-vlad-1", "viewer"],
  ]) {
    await page.getByTestId("profile").click();
    await page.getByTestId("logout").click();
    await login(page, user, password);
    await page.getByTestId("layout").waitFor();
    for (const screen of screens) {
      await withFailureShot(page, `roles-${role}-${screen.name}`, async () => {
        const scope = await screen.open();
        const seen = await names(scope);
        for (const name of screen[role].shown) assert.ok(has(seen, name), `${role} ${screen.name}: "${name}" missing`);
        for (const name of screen[role].hidden) assert.ok(!has(seen, name), `${role} ${screen.name}: "${name}" offered`);
        await page.keyboard.press("Escape");
      });
    }
    await page.screenshot({ path: join(artifacts, `roles-${role}.png`) });
  }
});
