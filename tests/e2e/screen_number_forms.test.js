// What a Romanian types into a salary, a price, a quantity and an exchange rate reaches the
// SQLite file as meant: "5.200" is five thousand two hundred, never 5,20; a quantity or a rate
// typed "1.250" can be read two ways and is refused with both readings named, saving nothing.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";

import { expectText, invoke, startWithCompany, withFailureShot } from "./harness.js";

// Typed, then what an amount and a quantity store; null: refused as ambiguous.
const FORMS = [
  ["5.200", "5200", null],
  ["5.200,50", "5200.5", "5200.5"],
  ["5200", "5200", "5200"],
  ["5,2", "5.2", "5.2"],
  ["1.250", "1250", null],
  ["0,001", "0.001", "0.001"],
  ["1.500.000", "1500000", "1500000"],
  ["12.500", "12500", null],
  ["7,123", "7.123", "7.123"],
];

test("number forms: each typed form is stored as a Romanian means it", async () => {
  const { page, companyId, database } = await startWithCompany();
  const sql = (query) =>
    execFileSync("sqlite3", ["-cmd", ".timeout 5000", database, query]).toString().trim().split("\n").filter(Boolean);
  await invoke(page, "create_contact", {
    input: { companyId, contactType: "CUSTOMER", legalName: "Client Alfa SRL", cui: "RO18547290", country: "RO" },
  });
  const nav = async (key) => {
    const link = page.locator(`[data-nav=${key}]`);
    if (!(await link.isVisible())) await page.locator(".nav-group").nth(1).getByText("Mai multe").click();
    await link.click();
  };
  const dialog = page.getByRole("dialog");
  // A field of a new product, stored in its own column.
  const product = (name, kind, input, column) => ({
    name,
    kind,
    open: async (n) => {
      await nav("articole");
      await page.getByRole("button", { name: "Articol nou" }).click();
      await dialog.locator("input[name=name]").fill(`Articol ${n}`);
    },
    field: () => dialog.locator(`input[name=${input}]`),
    save: () => dialog.getByRole("button", { name: "Salvează" }).click(),
    stored: (n) => sql(`SELECT ${column} FROM products WHERE name = 'Articol ${n}'`),
  });

  const fields = [
    {
      name: "salary",
      kind: "amount",
      open: async (n) => {
        await nav("salarizare");
        await page.getByRole("button", { name: "Angajat nou" }).click();
        await dialog.getByLabel("Nume complet *").fill(`Angajat ${n}`);
        // Part-time, so that a low amount saves without the minimum-wage warning.
        await dialog.getByLabel("Tip contract").selectOption("P4");
      },
      field: () => dialog.getByLabel("Salariu brut *"),
      save: () => dialog.getByRole("button", { name: "Salvează" }).click(),
      stored: (n) => sql(`SELECT gross_salary FROM employees WHERE full_name = 'Angajat ${n}'`),
    },
    product("price", "amount", "unitPrice", "unit_price"),
    product("quantity", "quantity", "stockQty", "stock_qty"),
    {
      name: "exchange rate",
      kind: "quantity",
      open: async (n) => {
        await nav("avize");
        await page.getByRole("button", { name: "Aviz nou" }).click();
        await dialog.locator("select[name=contactId]").selectOption({ label: "Client Alfa SRL" });
        await dialog.locator("select[name=currency]").selectOption("EUR");
        await dialog.locator("input[name=lineName]").fill(`Curs ${n}`);
        await dialog.locator("input[name=linePrice]").fill("10");
      },
      field: () => dialog.locator("input[name=exchangeRate]"),
      save: () => dialog.getByRole("button", { name: "Creează aviz" }).click(),
      stored: (n) =>
        sql(`SELECT a.exchange_rate FROM avize a JOIN aviz_lines l ON l.aviz_id = a.id WHERE l.name = 'Curs ${n}'`),
    },
  ];

  for (const f of fields) {
    for (const [i, [typed, amount, quantity]] of FORMS.entries()) {
      const wanted = f.kind === "amount" ? amount : quantity;
      const n = `${f.name.replace(/ /g, "-")}-${i}`;
      await withFailureShot(page, `number-forms-${n}`, async () => {
        await f.open(n);
        await f.field().fill(typed);
        await f.field().blur();
        if (wanted === null) {
          // Both readings are named under the field, and nothing is saved.
          const hint = f.field().locator("xpath=following-sibling::small[@role='alert'][1]");
          await hint.waitFor();
          const text = await hint.textContent();
          const [whole, frac] = typed.split(".");
          assert.ok(text.includes(`${whole},${frac}`) && text.includes(`${whole}${frac}`), `${f.name} "${typed}": ${text}`);
          await f.save();
          await page.waitForTimeout(300);
          assert.deepEqual(f.stored(n), [], `${f.name} "${typed}" was saved`);
          await f.field().press("Escape");
          await dialog.waitFor({ state: "detached" });
          return;
        }
        await f.save();
        await dialog.waitFor({ state: "detached" });
        const values = f.stored(n);
        assert.equal(values.length, 1, `${f.name} "${typed}" not saved`);
        assert.equal(Number(values[0]), Number(wanted), `${f.name} "${typed}" stored as ${values[0]}`);
      });
    }
  }

  // A stored value shows the Romanian way and saves back unchanged.
  await withFailureShot(page, "number-forms-reopen", async () => {
    await nav("articole");
    const row = page.locator("tbody tr", { hasText: "Articol price-0" });
    await row.getByRole("button", { name: "Editează" }).click();
    await expectText(dialog.locator("input[name=unitPrice]"), /^5\.200(,00)?$/, "inputValue");
    await dialog.getByRole("button", { name: "Salvează" }).click();
    await dialog.waitFor({ state: "detached" });
    assert.equal(Number(sql("SELECT unit_price FROM products WHERE name = 'Articol price-0'")[0]), 5200);
  });
});
