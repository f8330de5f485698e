// Numbers typed the Romanian way on the screens that store money: every form of the same
// amount stores the same canonical value, a wrong form is refused under its field and saves
// nothing, and a payment above what remains is only recorded after the user confirms it.
import { test } from "node:test";
import assert from "node:assert/strict";

import { expectValue, invoke, scriptDialogs, startWithCompany, withFailureShot } from "./harness.js";

const FORMS = [
  ["1.234,56", "1234.56"],
  ["1234,56", "1234.56"],
  ["1234.56", "1234.56"],
  ["12,5", "12.5"],
  // The comma once dropped silently ("100050").
  ["1000,50", "1000.5"],
];
const same = (stored, canonical) => stored !== undefined && stored !== null && Number(stored) === Number(canonical);

test("numbers: every form of an amount stores one value; a wrong form is refused under the field", async () => {
  const { page, companyId } = await startWithCompany();
  // Questions get the shell's own yes unless an answer is queued here.
  const answers = [];
  const asked = await scriptDialogs(page, { confirms: answers });
  const contact = await invoke(page, "create_contact", {
    input: { companyId, contactType: "CUSTOMER", legalName: "Client Alfa SRL", cui: "RO18547290", country: "RO" },
  });
  const draft = await invoke(page, "create_invoice_draft", {
    input: {
      companyId, contactId: contact.id, series: "FACT", issueDate: "2026-03-02", dueDate: "2026-04-01",
      lines: [{ name: "Consultanță", quantity: 1, unit: "buc", unitPrice: 10000, vatRate: 21, vatCategory: "S" }],
    },
  });
  await invoke(page, "set_invoice_status", { id: draft.id, companyId, status: "QUEUED", message: "test" });
  await invoke(page, "set_invoice_status", { id: draft.id, companyId, status: "VALIDATED", message: "test" });

  const gestiune = await invoke(page, "get_default_gestiune_id", { companyId });
  await invoke(page, "create_employee", { input: { companyId, fullName: "Casier Ion", cnp: "1800101221144", grossSalary: "5000", employmentDate: "2025-01-15" } });

  const nav = async (key) => {
    const link = page.locator(`[data-nav=${key}]`);
    if (!(await link.isVisible())) await page.locator(".nav-group").nth(1).getByText("Mai multe").click();
    await link.click();
  };
  const side = (name) => page.locator(".nav-group").getByText(name, { exact: true }).click();
  const dialog = page.getByRole("dialog");

  // Each field: how its dialog opens, the field, how it saves, and what the back end then holds.
  const fields = [
    {
      name: "contract value",
      open: async (n) => {
        await nav("contracte");
        await page.getByRole("button", { name: "Contract nou" }).click();
        await dialog.locator("input[name=title]").fill(`Contract ${n}`);
      },
      field: () => dialog.locator("input[name=value]"),
      save: () => dialog.getByRole("button", { name: "Salvează" }).click(),
      stored: async () => (await invoke(page, "list_contracts", { companyId })).map((c) => c.value),
    },
    {
      name: "product price",
      open: async (n) => {
        await nav("articole");
        await page.getByRole("button", { name: "Articol nou" }).click();
        await dialog.locator("input[name=name]").fill(`Articol ${n}`);
      },
      field: () => dialog.locator("input[name=unitPrice]"),
      save: () => dialog.getByRole("button", { name: "Salvează" }).click(),
      stored: async () => (await invoke(page, "list_products", { companyId, query: null, limit: null, offset: null })).map((p) => p.unitPrice),
    },
    {
      name: "cash receipt amount",
      open: async () => {
        await nav("chitante");
        await page.getByRole("button", { name: "Chitanță nouă" }).click();
        await dialog.locator("input[name=payerName]").fill("Ion Popescu");
      },
      field: () => dialog.locator("input[name=amount]"),
      save: () => dialog.getByRole("button", { name: "Emite chitanță" }).click(),
      stored: async () => (await invoke(page, "list_receipts", { companyId })).map((r) => r.amount),
    },
    {
      name: "invoice payment",
      open: async () => {
        await nav("facturi-emise");
        await page.getByTestId("invoices").locator("tbody tr", { hasText: "FACT-0001" }).getByTitle("Vizualizează").click();
        await page.getByTestId("invoice-detail").getByRole("button", { name: "Înregistrează plata" }).click();
      },
      field: () => dialog.locator("input[name=paymentAmount]"),
      save: () => dialog.getByRole("button", { name: "Salvează plata" }).click(),
      stored: async () => (await invoke(page, "list_payments", { invoiceId: draft.id, companyId })).map((p) => p.amount),
    },
    {
      name: "provision amount",
      open: async (n) => {
        await side("Provizioane");
        await page.getByTestId("provisions").getByRole("button", { name: "Constituie" }).click();
        await dialog.getByLabel("Descriere").fill(`Litigiu ${n}`);
        for (const c of ["Obligație actuală dintr-un eveniment trecut", "Ieșire probabilă de resurse", "Estimare credibilă a valorii"])
          await dialog.getByLabel(c).check();
      },
      field: () => dialog.getByLabel("Sumă (lei)"),
      save: () => dialog.getByRole("button", { name: "Constituie" }).click(),
      stored: async () => (await invoke(page, "list_provisions", { companyId })).map((p) => p.amount),
    },
    {
      name: "accrual total",
      open: async (n) => {
        await side("Chelt./venit în avans");
        await page.getByTestId("accruals").getByRole("button", { name: "Adaugă" }).click();
        await dialog.getByLabel("Cont cheltuială (6xx)").fill("613");
        await dialog.getByLabel("Descriere").fill(`Asigurare ${n}`);
      },
      field: () => dialog.getByLabel("Sumă totală (lei)"),
      save: () => dialog.getByRole("button", { name: "Înregistrează" }).click(),
      stored: async () => (await invoke(page, "list_accruals", { companyId })).map((a) => a.totalAmount),
    },
    {
      name: "capital good VAT",
      open: async (n) => {
        await side("Bunuri de capital");
        await page.getByTestId("capital-goods").getByRole("button", { name: "Adaugă bun" }).click();
        await dialog.getByLabel("Descriere *").fill(`Hală ${n}`);
      },
      field: () => dialog.getByLabel("TVA totală a achiziției (lei) *"),
      save: () => dialog.getByRole("button", { name: "Adaugă" }).click(),
      stored: async () => (await invoke(page, "list_capital_goods", { companyId })).map((g) => g.purchaseVat),
    },
    {
      name: "fixed asset cost",
      open: async (n) => {
        await side("Mijloace fixe");
        await page.getByTestId("assets").getByRole("button", { name: "Mijloc fix nou" }).click();
        await dialog.getByLabel("Descriere *").fill(`Strung ${n}`);
        await dialog.getByLabel("Cod").fill(`MF-${n}`);
        await dialog.getByLabel("Cont (21x)").fill("2131");
        await dialog.getByLabel("Data achiziției").fill("2026-01-10");
        await dialog.getByLabel("Data punerii în funcțiune (PIF)").fill("2026-01-15");
        await dialog.getByLabel("Durată (luni)").fill("36");
      },
      field: () => dialog.getByLabel("Cost (lei)"),
      save: () => dialog.getByRole("button", { name: "Salvează" }).click(),
      stored: async () =>
        (await invoke(page, "list_fixed_assets", { companyId, query: null, limit: null, offset: null })).map((a) => a.acquisitionCost),
    },
    {
      name: "delivery note price",
      open: async (n) => {
        await nav("avize");
        await page.getByRole("button", { name: "Aviz nou" }).click();
        await dialog.locator("select[name=contactId]").selectOption(contact.id);
        await dialog.locator("input[name=lineName]").fill(`Marfă ${n}`);
      },
      field: () => dialog.locator("input[name=linePrice]"),
      save: () => dialog.getByRole("button", { name: "Creează aviz" }).click(),
      stored: async () => (await invoke(page, "list_avize", { companyId })).map((a) => a.subtotalAmount),
    },
    {
      name: "delivery note quantity",
      open: async (n) => {
        await nav("avize");
        await page.getByRole("button", { name: "Aviz nou" }).click();
        await dialog.locator("select[name=contactId]").selectOption(contact.id);
        await dialog.locator("input[name=lineName]").fill(`Marfă ${n}`);
        await dialog.locator("input[name=linePrice]").fill("2");
      },
      field: () => dialog.locator("input[name=lineQty]"),
      // Two lei a unit, so the subtotal tells this row's notes from the price row's.
      value: (canonical) => String(Number(canonical) * 2),
      save: () => dialog.getByRole("button", { name: "Creează aviz" }).click(),
      stored: async () => (await invoke(page, "list_avize", { companyId })).map((a) => a.subtotalAmount),
    },
    {
      name: "goods-received unit cost",
      open: async (n) => {
        await nav("nir");
        const back = page.getByRole("button", { name: /Înapoi la listă/ });
        if (await back.isVisible()) await back.click();
        await page.getByRole("button", { name: "NIR nou" }).click();
        await dialog.locator("select[name=gestiuneId]").selectOption(gestiune);
        await dialog.locator("input[name=denumire]").fill(`Marfă ${n}`);
      },
      field: () => dialog.locator("input[name=unitCost]"),
      save: () => dialog.getByRole("button", { name: "Salvează" }).click(),
      stored: async () => {
        const notes = await invoke(page, "list_nir", { companyId });
        const lines = await Promise.all(notes.map((d) => invoke(page, "get_nir", { companyId, nirId: d.id })));
        return lines.map((d) => d.lines[0].unitCost);
      },
    },
    {
      name: "employee gross salary",
      open: async (n) => {
        await nav("salarizare");
        await page.getByRole("button", { name: "Angajat nou" }).click();
        await dialog.getByLabel("Nume complet *").fill(`Angajat ${n}`);
        await dialog.getByLabel("CNP").fill("2850203400122");
        // Part-time: a full-time salary this low would keep the form open on its warning.
        await dialog.getByLabel("Tip contract").selectOption("P4");
      },
      field: () => dialog.getByLabel("Salariu brut *"),
      save: () => dialog.getByRole("button", { name: "Salvează" }).click(),
      stored: async () => (await invoke(page, "list_employees", { companyId })).map((e) => e.grossSalary),
    },
    {
      name: "salary addition amount",
      card: true,
      open: async (n) => {
        await nav("salarizare");
        await page.getByRole("tab", { name: "Stat de salarii" }).click();
        const items = page.getByTestId("payroll-items");
        await items.getByLabel("Angajat").selectOption({ label: "Casier Ion" });
        // One addition of a kind per employee and month.
        await items.getByLabel("Fel").fill(`spor ${n}`);
      },
      field: () => page.getByTestId("payroll-items").getByLabel("Suma"),
      save: () => page.getByTestId("payroll-items").getByRole("button", { name: "Adaugă" }).click(),
      stored: async () => {
        const now = new Date();
        const period = `${now.getFullYear()}-${String(now.getMonth() + 1).padStart(2, "0")}`;
        return (await invoke(page, "list_sporuri", { companyId, period })).map((a) => a.amount);
      },
    },
    {
      name: "treasury advance amount",
      card: true,
      open: async () => {
        await nav("deconturi");
        await page.getByTestId("grant-form").getByLabel("Angajat").selectOption({ index: 1 });
      },
      field: () => page.getByTestId("grant-form").locator("input[name=advanceAmount]"),
      save: () => page.getByRole("button", { name: "Acordă avans" }).first().click(),
      stored: async () => (await invoke(page, "list_treasury_advances", { companyId })).map((a) => a.amount),
    },
  ];

  for (const f of fields) {
    await withFailureShot(page, `numbers-${f.name.replace(/ /g, "-")}`, async () => {
      // A wrong form: the message under the field, and nothing saved.
      await f.open(0);
      const before = (await f.stored()).length;
      await f.field().fill("12,3,4");
      await f.field().blur();
      await f.save();
      // The refusal stands right under the field.
      const under = f.field().locator("xpath=following-sibling::small[contains(@class, 'error') or @role='alert'][1]");
      await under.first().waitFor();
      assert.match(await under.first().textContent(), /[a-zăâîșț]{4}/i);
      await page.waitForTimeout(300);
      assert.equal((await f.stored()).length, before, `${f.name}: a wrong form was saved`);
      if (!f.card) {
        await f.field().press("Escape");
        await dialog.waitFor({ state: "detached" });
      }

      for (const [i, [typed, canonical]] of FORMS.entries()) {
        const had = (await f.stored()).length;
        await f.open(i + 1);
        // The last save's toast, if it still shows on a slow machine, must not stand over this
        // dialog's buttons (bottom right) nor over its title: it goes bottom left.
        const position = await page.evaluate(() => {
          const toaster = document.querySelector("[data-sonner-toaster]");
          return toaster ? `${toaster.getAttribute("data-y-position")}-${toaster.getAttribute("data-x-position")}` : null;
        });
        if (i > 0 && !f.card && position !== null) assert.equal(position, "bottom-left");
        await f.field().fill(typed);
        await f.save();
        if (f.card) await expectValue(f.field(), "");
        else await dialog.waitFor({ state: "detached" });
        const values = await f.stored();
        assert.equal(values.length, had + 1, `${f.name} "${typed}" not saved`);
        const wanted = f.value ? f.value(canonical) : canonical;
        assert.ok(values.some((v) => same(v, wanted)), `${f.name} "${typed}" stored as ${JSON.stringify(values)}`);
      }
    });
  }

  // 12.100,00 less the five payments remain: 20.000,00 asks first, and declined stores nothing.
  const payment = fields.find((f) => f.name === "invoice payment");
  await withFailureShot(page, "numbers-payment-over", async () => {
    const had = (await payment.stored()).length;
    await payment.open();
    await payment.field().fill("20.000,00");
    answers.push(false);
    await payment.save();
    // The question comes after the save's own checks; a declined one is followed by nothing.
    const over = () => asked.filter((a) => a.cmd === "plugin:dialog|message" && /depășește restul de plată/.test(a.message));
    for (const until = Date.now() + 30000; over().length === 0 && Date.now() < until; ) await page.waitForTimeout(100);
    await page.waitForTimeout(300);
    assert.equal(over().length, 1, JSON.stringify(asked));
    assert.equal((await payment.stored()).length, had, "a declined payment above what remains was saved");
  });
});
