// The first-run path, the layout, companies and users, logout, lock-out and idle expiry,
// in Debian chromium against `tovanel --headless` with a fresh data folder each.
import { test } from "node:test";
import assert from "node:assert/strict";
import { join } from "node:path";

import { artifacts, expectText, fakeRegister, login, openProfileItem, startProgram, withFailureShot } from "./harness.js";

test("first run, layout, companies, users, logout, login and lock-out", async () => {
  const register = await fakeRegister();
  const { page, violations } = await startProgram({ TOVANEL_VAT_REGISTER_URL: register });
  await withFailureShot(page, "first-run", async () => {

  await page.getByText("Configurare cont administrator").waitFor();
  await page.getByPlaceholder("Nume utilizator (ex: admin)").fill("  admin  ");
  await page.getByPlaceholder("Parolă (minim 8 caractere)").fill("parola-sigura");
  await page.getByPlaceholder("Confirmare parolă").fill("parola-sigura ");
  await page.getByRole("button", { name: "Creați contul" }).click();
  await page.getByText("Parolele nu corespund.").waitFor();
  await page.getByPlaceholder("Confirmare parolă").fill("parola-sigura");
  await page.getByRole("button", { name: "Creați contul" }).click();
  await page.getByText("Cont administrator creat cu succes!").waitFor();
  const wizardOrLogin = await Promise.race([
    page.getByTestId("wizard").waitFor().then(() => "wizard"),
    page.getByRole("heading", { name: "Autentificare" }).waitFor().then(() => "login"),
  ]);
  if (wizardOrLogin === "login") await login(page, "admin", "parola-sigura");

  await page.getByText("Bun venit la Tovanel").waitFor();
  await page.getByRole("button", { name: "Începe configurarea" }).click();
  await page.getByRole("button", { name: "Continuă" }).click();
  await page.getByText("CUI este obligatoriu.").waitFor();
  await page.locator("input[name=cui]").fill("RO12345674");
  await page.getByRole("button", { name: "Caută la ANAF" }).click();
  await page.getByText("Date preluate din registrul ANAF").waitFor();
  assert.equal(await page.inputValue("input[name=legalName]"), "EXEMPLU SOFT SRL");
  assert.equal(await page.inputValue("select[name=county]"), "CJ");
  assert.equal(await page.inputValue("select[name=vatPayer]"), "da");
  assert.equal(await page.inputValue("input[name=city]"), "Cluj-Napoca");
  await page.screenshot({ path: join(artifacts, "wizard-company.png") });
  await page.getByRole("button", { name: "Continuă" }).click();
  await page.getByText("Spațiul Privat Virtual").waitFor();
  assert.equal(await page.getByRole("button", { name: "Înapoi" }).isDisabled(), true);
  await page.getByText("Poți face asta mai târziu →").click();
  await page.locator("input[name=series]").fill("  fct ");
  assert.equal(await page.getByTestId("series-preview").textContent(), "FCT-0001");
  // A next number that is no whole number from 1 stops the step.
  for (const bad of ["abc", "-5", "0"]) {
    await page.locator("input[name=nextNumber]").fill(bad);
    await page.getByRole("button", { name: "Continuă" }).click();
    await page.getByText("Numărul următor trebuie să fie un număr întreg de la 1 (ex: 0001).").waitFor();
  }
  await page.locator("input[name=nextNumber]").fill("0001");
  await page.getByRole("button", { name: "Continuă" }).click();
  await page.getByText("Gata de pornire").waitFor();
  await page.getByRole("button", { name: "Intră în aplicație" }).click();

  await page.getByTestId("layout").waitFor();
  await page.getByTestId("company-switcher").getByText("EXEMPLU SOFT SRL").waitFor();
  await page.screenshot({ path: join(artifacts, "layout.png") });

  // Companies are among the extra entries of their group.
  await page.locator(".nav-group").nth(1).getByText("Mai multe").click();
  await page.locator("[data-nav=companii]").click();
  const row = page.getByTestId("companies-list").locator("tbody tr").first();
  await row.getByText("Activă", { exact: true }).waitFor();
  await expectText(row, /FCT/, "textContent");
  await expectText(row, /CJ/, "textContent");
  // The register's trade-register number was kept with the company.
  await expectText(row, /J12\/345\/2020/, "textContent");
  // The ceiling monitor of the active company: no invoices yet, no bank rate kept, which it
  // says with the way to fetch it; a VAT payer has no registration ceiling.
  const monitor = page.getByTestId("ceiling-monitor");
  await monitor.getByText("Monitorizare plafoane — EXEMPLU SOFT SRL").waitFor();
  const cards = monitor.getByTestId("ceiling-card");
  assert.equal(await cards.count(), 3);
  await expectText(cards.nth(0), /cursul BNR din 31\.12\.\d{4} nu este păstrat în program\./, "textContent");
  await cards.nth(0).getByRole("button", { name: "Preia cursul de la BNR" }).waitFor();
  assert.doesNotMatch(await cards.nth(0).textContent(), /5,0985/);
  await expectText(cards.nth(1), /compania este deja înregistrată în scopuri de TVA/, "textContent");
  await expectText(cards.nth(2), /5\.000\.000 lei/, "textContent");
  await page.screenshot({ path: join(artifacts, "companies.png") });

  // A second account, for the lock-out.
  await openProfileItem(page, "Utilizatori");
  await page.getByRole("button", { name: "+ Utilizator nou" }).click();
  const dialog = page.getByRole("dialog");
  await dialog.getByPlaceholder("Nume utilizator").fill("ion");
  await dialog.getByPlaceholder("Parolă (minim 8 caractere)").fill("parola-ion-1");
  await dialog.getByRole("button", { name: "Creați contul" }).click();
  await page.locator("tr[data-user=ion]").waitFor();
  await expectText(page.locator("tr[data-user=admin]"), /\(tu\)/, "textContent");
  await expectText(page.locator("tr[data-user=ion]"), /Niciodată/, "textContent");

  await openProfileItem(page, "Deconectare");
  await page.getByRole("heading", { name: "Autentificare" }).waitFor();

  let lockShown = false;
  for (let i = 0; i < 8 && !lockShown; i++) {
    await login(page, "ion", "gresit-" + i);
    const error = page.locator(".form-error");
    await error.waitFor();
    await page.waitForFunction(() => !document.querySelector("button[type=submit]")?.disabled);
    lockShown = /Contul este blocat temporar/.test(await error.textContent());
  }
  assert.ok(lockShown, "the lock message after five wrong passwords");

  // Nothing read before the sign-out is shown to whoever signs in next: with the users'
  // list held back, the screen waits for it instead of showing the last one read.
  let release;
  const held = new Promise((r) => (release = r));
  await page.route("**/__tovanel/ipc", async (route) => {
    if (JSON.parse(route.request().postData() ?? "{}").cmd === "list_users") await held;
    return route.continue();
  });
  await login(page, "admin", "parola-sigura");
  await page.getByTestId("layout").waitFor();
  await openProfileItem(page, "Utilizatori");
  await page.getByRole("button", { name: "+ Utilizator nou" }).waitFor();
  assert.equal(await page.locator("tr[data-user=ion]").count(), 0, "the list read before the sign-out");
  release();
  await page.locator("tr[data-user=ion]").waitFor();
  await page.unroute("**/__tovanel/ipc");
  assert.deepEqual(violations, []);
  });
});

test("an idle session returns to the login form with the notice; polls do not keep it alive", async () => {
  // The gate counts whole seconds: a session is over once more than `idle` of them lie
  // between its last real call and the next one.
  const idle = 5;
  const { page } = await startProgram({ TOVANEL_IDLE_TIMEOUT_SECS: String(idle) });
  // When the last real call (one not sent as a poll) left and when it ended, and which are
  // still out: the clock below runs from there, not from a screen's text, as a loaded machine
  // may send a screen's last calls well after it is drawn. The gate saw that call in between:
  // the polls are timed from its leaving, the expiry from its end.
  let lastSent = Date.now();
  let lastReal = lastSent;
  const pending = new Set();
  const real = (r) =>
    new URL(r.url()).pathname.startsWith("/__tovanel/ipc") &&
    (r.postData() ?? "")
      .split("\n")
      .filter(Boolean)
      .some((line) => !JSON.parse(line).poll);
  page.on("request", (r) => {
    if (!real(r)) return;
    pending.add(r);
    lastSent = Date.now();
  });
  const ended = (r) => {
    if (pending.delete(r)) lastReal = Date.now();
  };
  page.on("requestfinished", ended);
  page.on("requestfailed", ended);
  const quiet = async () => {
    for (const until = Date.now() + 30000; pending.size > 0 && Date.now() < until; )
      await page.waitForTimeout(50);
  };
  const after = async (stamp, ms) => {
    await quiet();
    const left = stamp() + ms - Date.now();
    if (left > 0) await page.waitForTimeout(left);
  };

  await page.getByText("Configurare cont administrator").waitFor();
  const setup = await page.evaluate(async () => {
    const ipc = window.__TOVANEL_IPC__;
    try {
      await ipc.invoke("auth_setup_admin", { username: "admin", password: "parola-sigura" });
      await ipc.invoke("auth_login", { username: "admin", password: "parola-sigura" });
      await ipc.invoke("create_company", {
        input: { cui: "RO12345674", legalName: "Firma Test SRL", address: "Str. A 1", city: "București", county: "B" },
      });
      return "ok";
    } catch (e) {
      return JSON.stringify(e);
    }
  });
  assert.equal(setup, "ok");
  await page.reload();
  // On a slow machine the short timeout may end the session before the client list is read:
  // then it signs in again.
  const layout = page.getByTestId("layout");
  const form = page.getByPlaceholder("Nume utilizator");
  const empty = page.getByText("Niciun contact.", { exact: false });
  for (let tries = 0; ; tries++) {
    await layout.or(form).first().waitFor();
    if (await form.isVisible()) {
      await login(page, "admin", "parola-sigura");
      await layout.waitFor();
    }
    await page.locator("[data-nav=clienti]").click();
    await empty.or(form).first().waitFor();
    if (await empty.isVisible()) break;
    assert.ok(tries < 3, "the client list read within the idle window");
  }

  // Polls inside the window are accepted and do not renew the timer.
  for (const at of [1500, 3000]) {
    await after(() => lastSent, at);
    const answer = await page.evaluate(() =>
      window.__TOVANEL_IPC__.invoke("unread_notification_count", {}, { poll: true }).then(() => "ok", (e) => e),
    );
    assert.equal(answer, "ok");
  }
  // Past the window by a whole second more than the gate's rounding can take, counted from
  // the last real call; the last poll is well inside it, so only a renewal by a poll keeps
  // the session.
  await after(() => lastReal, (idle + 1) * 1000 + 300);
  // F5 reads the screen's answers again: the gate answers the expiry.
  await page.keyboard.press("F5");
  await page.getByTestId("session-expired").waitFor();
  await expectText(page.getByTestId("session-expired"), /Sesiunea a expirat din cauza inactivității/, "textContent");
  assert.equal(await page.getByTestId("layout").count(), 0);
});
