// Which company is active after signing in: the file's only company without any remembered
// choice, and, with several, the one the user worked in last, also when the browser
// profile remembers nothing or another user's choice.
import { test } from "node:test";
import assert from "node:assert/strict";

import { expectText, invoke, login, startWithCompany, withFailureShot } from "./harness.js";

test("company choice: the only company at sign-in, then the user's last one", async () => {
  const { page, companyId } = await startWithCompany();
  const switcher = page.getByTestId("company-switcher");
  const signInAgain = async (user, password, forget = true) => {
    await page.getByTestId("profile").click();
    await page.getByTestId("logout").click();
    if (forget) await page.evaluate(() => localStorage.removeItem("tavirodex-app-state"));
    await page.reload();
    await login(page, user, password);
    await page.getByTestId("layout").waitFor();
  };

  await withFailureShot(page, "company-choice-one", async () => {
    // One company, and no choice remembered anywhere: it is the active one.
    await signInAgain("admin", "parola-sigura");
    await expectText(switcher, /Firma Test SRL/, "textContent");
    await page.locator("[data-nav=privire]").click();
    assert.equal(await page.getByText("Nicio companie activă").count(), 0);
  });

  const second = await invoke(page, "create_company", {
    input: { cui: "RO14399840", legalName: "Alta Firmă SRL", address: "Str. B 2", city: "Cluj-Napoca", county: "CJ" },
  });
  await invoke(page, "create_user", { input: { username: "oana", password: "parola-oana-1", role: "viewer" } });
  // Made behind the screens' back: the page is loaded again to list it.
  await page.reload();
  await page.getByTestId("layout").waitFor();

  await withFailureShot(page, "company-choice-last", async () => {
    // The admin works in the second company; a new browser profile starts there again.
    await switcher.click();
    await page.locator(".popover").getByText("Alta Firmă SRL").click();
    await expectText(switcher, /Alta Firmă SRL/, "textContent");
    await signInAgain("admin", "parola-sigura");
    await expectText(switcher, /Alta Firmă SRL/, "textContent");
    assert.equal(await page.evaluate(() => JSON.parse(localStorage.getItem("tavirodex-app-state")).state.activeCompanyId), second.id);

    // Another user of the same profile, who never chose, finds no choice made for them; the
    // one they make is theirs, and the admin's stays the admin's.
    await signInAgain("oana", "parola-oana-1", true);
    await expectText(switcher, /Selectați|Nicio companie/, "textContent");
    await switcher.click();
    await page.locator(".popover").getByText("Firma Test SRL").click();
    await expectText(switcher, /Firma Test SRL/, "textContent");
    await signInAgain("admin", "parola-sigura", false);
    await expectText(switcher, /Alta Firmă SRL/, "textContent");
    await signInAgain("oana", "parola-oana-1", false);
    await expectText(switcher, /Firma Test SRL/, "textContent");
  });
  assert.ok(companyId);
});
