// The invoice editor shows under the notes and each line name the length the e-invoice
// allows, counted as the validation counts it, and says so when a text is over it.
import { test } from "node:test";
import assert from "node:assert/strict";

import { expectText, startWithCompany, withFailureShot } from "./harness.js";

// The hint follows the field after its render: wait for it rather than read it at once.
const shows = (hint, text) =>
  expectText(hint, new RegExp(`^${text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&")}$`), "textContent");

test("text limits: the editor shows the e-invoice length under the limited fields", async () => {
  const { page } = await startWithCompany();
  await withFailureShot(page, "text-limits", async () => {
    await page.locator("[data-nav=facturi-emise]").click();
    await page.getByRole("button", { name: /Factură nouă/ }).click();
    const form = page.getByTestId("invoice-form");
    const line = form.locator('tr[data-line="1"]');
    const nameHint = line.locator(".length-hint");
    const notesHint = form.locator("textarea[name=notes]").locator("xpath=ancestor::label[1]").locator(".length-hint");
    assert.equal(await nameHint.textContent(), "0/100 caractere");
    assert.equal(await notesHint.textContent(), "0/300 caractere");

    // Blanks at the ends are not counted and a run of blanks counts once.
    await line.locator("input[name=lineName]").fill("  Servicii   IT  ");
    await shows(nameHint, "11/100 caractere");
    for (const [length, text, over] of [
      [100, "100/100 caractere", false],
      [101, "101/100 caractere — peste limita ANAF", true],
    ]) {
      await line.locator("input[name=lineName]").fill("ă".repeat(length));
      await shows(nameHint, text);
      assert.equal(await nameHint.getAttribute("role"), over ? "alert" : null);
    }
    // The notes count what is sent: the typed notes and the payment reference after them.
    await form.locator("textarea[name=notes]").fill("n".repeat(290));
    await form.locator("input[name=reference]").fill("CMD-7");
    await shows(notesHint, "301/300 caractere — peste limita ANAF");
  });
});
