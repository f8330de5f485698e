// The first-run path, the layout, companies and users, logout, lock-out and idle expiry,
// in Debian chromium against `tovanel --headless` with a fresh data folder each.
import { test, after } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { createServer } from "node:http";
import { mkdirSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { chromium } from "playwright-core";

const exe = process.env.TOVANEL_EXE ?? new URL("../../build/tovanel", import.meta.url).pathname;
const artifacts = join(process.env.TOVANEL_ARTIFACTS ?? new URL("../../test-artifacts", import.meta.url).pathname, "frontend");
mkdirSync(artifacts, { recursive: true });
const cleanups = [];
after(async () => {
  for (const f of cleanups.reverse()) await f();
});

// The VAT-payer register, answered on loopback.
async function fakeRegister() {
  const server = createServer((req, res) => {
    let body = "";
    req.on("data", (c) => (body += c));
    req.on("end", () => {
      const [{ cui }] = JSON.parse(body);
      res.setHeader("Content-Type", "application/json");
      res.end(JSON.stringify({
        found: [{
          date_generale: { cui, denumire: "EXEMPLU SOFT SRL", adresa: "STR. MEMORANDUMULUI NR. 28", nrRegCom: "J12/345/2020" },
          adresa_sediu_social: { sdenumire_Localitate: "Cluj-Napoca", scod_JudetAuto: "CJ" },
          inregistrare_scop_Tva: { scpTVA: true },
          inregistrare_RTVAI: { statusTvaIncasare: false },
        }],
        notFound: [],
      }));
    });
  });
  await new Promise((r) => server.listen(0, "127.0.0.1", r));
  cleanups.push(() => new Promise((r) => server.close(r)));
  return `http://127.0.0.1:${server.address().port}`;
}

async function startProgram(extraEnv = {}) {
  const dir = mkdtempSync(join(tmpdir(), "tovanel-fe-"));
  const keyFile = join(dir, "key");
  const proc = spawn(exe, ["--headless", "--key-file", keyFile], {
    env: { ...process.env, HOME: dir, XDG_DATA_HOME: join(dir, "data"), XDG_CONFIG_HOME: join(dir, "config"), ...extraEnv },
    stdio: ["ignore", "pipe", "inherit"],
  });
  const base = await new Promise((resolve, reject) => {
    let out = "";
    proc.stdout.on("data", (chunk) => {
      out += chunk;
      const m = /Tovanel headless: (http:\/\/127\.0\.0\.1:\d+\/)/.exec(out);
      if (m) resolve(m[1]);
    });
    proc.on("exit", (code) => reject(new Error(`tovanel exited with ${code}`)));
    setTimeout(() => reject(new Error("tovanel did not start")), 20000).unref();
  });
  const key = readFileSync(keyFile, "utf8");
  const browser = await chromium.launch({
    executablePath: "/usr/bin/chromium",
    args: ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
      "--disable-background-networking", "--disable-component-update", "--disable-sync"],
  });
  cleanups.push(async () => {
    await browser.close();
    proc.kill("SIGTERM");
    rmSync(dir, { recursive: true, force: true });
  });
  const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
  const violations = [];
  page.on("console", (m) => /Content Security Policy/i.test(m.text()) && violations.push(m.text()));
  await page.goto(`${base}#key=${encodeURIComponent(key)}`);
  return { page, violations };
}

async function login(page, username, password) {
  await page.getByPlaceholder("Nume utilizator").fill(username);
  await page.getByPlaceholder("Parolă").fill(password);
  await page.getByRole("button", { name: "Autentificare" }).click();
}

async function openProfileItem(page, name) {
  await page.getByTestId("profile").click();
  await page.locator(".popover").getByText(name, { exact: true }).click();
}

// Keeps a picture of the page where a step failed.
async function withFailureShot(page, name, body) {
  try {
    await body();
  } catch (e) {
    await page.screenshot({ path: join(artifacts, `failed-${name}.png`) }).catch(() => {});
    const text = await page.locator(".form-error, [role=alert]").allTextContents().catch(() => []);
    throw new Error(`${e.message}\nshown: ${text.join(" | ")}`);
  }
}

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
  assert.equal(await page.inputValue("input[name=county]"), "CJ");
  assert.equal(await page.inputValue("input[name=city]"), "Cluj-Napoca");
  await page.screenshot({ path: join(artifacts, "wizard-company.png") });
  await page.getByRole("button", { name: "Continuă" }).click();
  await page.getByText("Spațiul Privat Virtual").waitFor();
  assert.equal(await page.getByRole("button", { name: "Înapoi" }).isDisabled(), true);
  await page.getByText("Poți face asta mai târziu →").click();
  await page.locator("input[name=series]").fill("  fct ");
  assert.equal(await page.getByTestId("series-preview").textContent(), "FCT-0001");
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
  assert.match(await row.textContent(), /FCT/);
  assert.match(await row.textContent(), /CJ/);
  await page.screenshot({ path: join(artifacts, "companies.png") });

  // A second account, for the lock-out.
  await openProfileItem(page, "Utilizatori");
  await page.getByRole("button", { name: "+ Utilizator nou" }).click();
  const dialog = page.getByRole("dialog");
  await dialog.getByPlaceholder("Nume utilizator").fill("ion");
  await dialog.getByPlaceholder("Parolă (minim 8 caractere)").fill("parola-ion-1");
  await dialog.getByRole("button", { name: "Creați contul" }).click();
  await page.locator("tr[data-user=ion]").waitFor();
  assert.match(await page.locator("tr[data-user=admin]").textContent(), /\(tu\)/);
  assert.match(await page.locator("tr[data-user=ion]").textContent(), /Niciodată/);

  await openProfileItem(page, "Deconectare");
  await page.getByRole("heading", { name: "Autentificare" }).waitFor();

  let lockShown = false;
  for (let i = 0; i < 6 && !lockShown; i++) {
    await login(page, "ion", "gresit-" + i);
    const error = page.locator(".form-error");
    await error.waitFor();
    await page.waitForFunction(() => !document.querySelector("button[type=submit]")?.disabled);
    lockShown = /Contul este blocat temporar/.test(await error.textContent());
  }
  assert.ok(lockShown, "the lock message after five wrong passwords");

  await login(page, "admin", "parola-sigura");
  await page.getByTestId("layout").waitFor();
  assert.deepEqual(violations, []);
  });
});

test("an idle session returns to the login form with the notice; polls do not keep it alive", async () => {
  const { page } = await startProgram({ TOVANEL_IDLE_TIMEOUT_SECS: "3" });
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
  await page.getByTestId("layout").waitFor();
  await page.locator("[data-nav=clienti]").click(); // last real activity

  // Polls inside the window are accepted and do not renew the timer.
  for (let i = 0; i < 2; i++) {
    await page.waitForTimeout(1000);
    const answer = await page.evaluate(() =>
      window.__TOVANEL_IPC__.invoke("get_app_info", {}, { poll: true }).then(() => "ok", (e) => e),
    );
    assert.equal(answer, "ok");
  }
  await page.waitForTimeout(2000);
  // F5 refetches the bell's count, sent as a poll: the gate answers the expiry.
  await page.keyboard.press("F5");
  await page.getByTestId("session-expired").waitFor();
  assert.match(await page.getByTestId("session-expired").textContent(), /Sesiunea a expirat din cauza inactivității/);
  assert.equal(await page.getByTestId("layout").count(), 0);
});
