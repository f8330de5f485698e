// Every dialog of the stock, invoice, contact, payroll and bank screens opened at 1280×800 and
// 1024×600: its closing buttons lie inside the window and nothing covers them, a toast
// included, and no toast covers its title; a picture of each under test-artifacts.
import { test } from "node:test";
import assert from "node:assert/strict";
import { join } from "node:path";

import { MOTION, artifacts, fakeRegister, startWithCompany, withFailureShot } from "./harness.js";

/** Each dialog: the screen's navigation key, the steps that open it, its closing button. */
const DIALOGS = [
  ["nir", "nir", async (screen) => screen.getByRole("button", { name: "NIR nou" }).click()],
  ["aviz", "avize", async (screen) => screen.getByRole("button", { name: "Aviz nou" }).click()],
  ["transfer", "transfer", async (screen) => screen.getByRole("button", { name: "Transfer nou" }).click()],
  ["gestiune", "gestiuni", async (screen) => screen.getByRole("button", { name: "Gestiune nouă" }).click()],
  ["inventory", "inventariere", async (screen) => screen.getByRole("button", { name: "Sesiune nouă" }).click()],
  [
    "invoices-csv",
    "facturi-emise",
    async (screen) => {
      await screen.getByRole("button", { name: "Export / import" }).click();
      await screen.getByTestId("export-pop").getByRole("button", { name: "Import CSV" }).click();
    },
  ],
  [
    "contact-after-lookup",
    "clienti",
    async (screen, page) => {
      await screen.getByRole("button", { name: "Contact nou" }).click();
      const dialog = page.getByRole("dialog");
      await dialog.locator("[name=cui]").fill("RO18590303");
      await dialog.getByRole("button", { name: "ANAF ↓" }).click();
      // The look-up's toast is up while the buttons and the title are looked at.
      await page.getByText("Date preluate din ANAF: EXEMPLU SOFT SRL").last().waitFor();
    },
  ],
  ["contacts-csv", "clienti", async (screen) => screen.getByRole("button", { name: "Import CSV" }).click()],
  ["contacts-other", "clienti", async (screen) => screen.getByRole("button", { name: "Import din alt program" }).click()],
  ["employee", "salarizare", async (screen) => screen.getByRole("button", { name: "Angajat nou" }).click()],
  ["d112", "salarizare", async (screen) => screen.getByRole("button", { name: "Export D112 (XML)" }).click()],
  [
    "leave",
    "salarizare",
    async (screen) => {
      await screen.getByRole("tab", { name: /Concedii medicale/ }).click();
      await screen.getByRole("button", { name: "Adaugă certificat" }).click();
    },
  ],
  [
    "office",
    "salarizare",
    async (screen) => {
      await screen.getByRole("tab", { name: /Sedii secundare/ }).click();
      await screen.getByRole("button", { name: "Adaugă sediu secundar" }).click();
    },
  ],
  ["instrument", "cecuri", async (screen) => screen.getByRole("button", { name: "Instrument nou" }).click()],
  [
    "bank-account",
    "import-bancar",
    async (screen) => {
      await screen.getByTestId("bank-accounts-toggle").click();
      await screen.getByRole("button", { name: "Adaugă cont bancar" }).click();
    },
  ],
];

/** What is wrong with the open dialog: footer buttons outside the window or covered, a covered title. */
async function faultsOf(dialog) {
  return dialog.evaluate((box) => {
    const faults = [];
    const covered = (el) => {
      const r = el.getBoundingClientRect();
      const x = r.left + r.width / 2;
      const y = r.top + r.height / 2;
      const top = document.elementFromPoint(x, y);
      return !top || !(el === top || el.contains(top));
    };
    const rows = box.querySelectorAll(".row.end");
    const foot = rows[rows.length - 1];
    const buttons = foot ? [...foot.querySelectorAll("button")] : [];
    if (buttons.length === 0) faults.push("no buttons in a footer");
    for (const b of buttons) {
      const r = b.getBoundingClientRect();
      const name = b.textContent.trim();
      if (r.top < 0 || r.left < 0 || r.bottom > window.innerHeight || r.right > window.innerWidth) {
        faults.push(`${name}: outside the window (${Math.round(r.bottom)} > ${window.innerHeight})`);
      } else if (covered(b)) faults.push(`${name}: covered by ${document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2)?.className}`);
    }
    const title = box.querySelector("h2");
    if (title && covered(title)) faults.push("title covered");
    return faults;
  });
}

test("dialogs keep their buttons in view and uncovered at 1280×800 and 1024×600", async () => {
  const register = await fakeRegister();
  const { page } = await startWithCompany({ TOVANEL_VAT_REGISTER_URL: register }, {}, MOTION);
  const nav = async (key) => {
    const link = page.locator(`[data-nav=${key}]`);
    for (const group of await page.locator(".nav-group").all()) {
      if (await link.isVisible()) break;
      const more = group.getByText("Mai multe");
      if (await more.isVisible()) await more.click();
    }
    await link.click();
  };
  const faults = [];
  for (const [width, height] of [
    [1280, 800],
    [1024, 600],
  ]) {
    await page.setViewportSize({ width, height });
    for (const [name, key, open] of DIALOGS) {
      const size = `${width}x${height}`;
      await withFailureShot(page, `dialog-${name}-${size}`, async () => {
        await nav(key);
        const screen = page.locator(".content");
        await open(screen, page);
        const dialog = page.getByRole("dialog").last();
        await dialog.waitFor();
        // The opening animation ends before the boxes are measured, and they are measured as
        // the dialog opens, at its top: the driver's own clicks may have scrolled its body.
        await page.waitForTimeout(250);
        await dialog.evaluate((box) => box.scrollTo(0, 0));
        for (const fault of await faultsOf(dialog)) faults.push(`${name} at ${size}: ${fault}`);
        await page.screenshot({ path: join(artifacts, `dialog-${name}-${size}.png`) });
        await page.keyboard.press("Escape");
        await dialog.waitFor({ state: "detached" });
      });
    }
  }
  assert.deepEqual(faults, []);
});
