// The program under test: `tovanel --headless` with a fresh data folder, driven by Debian
// chromium, with the loopback fakes of outside services the screens reach.
import { after } from "node:test";
import { createServer } from "node:http";
import assert from "node:assert/strict";
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { booksFile, exe, launchChromium, removeFolder, spawnHeadless } from "./program.js";

export { exe };
export const artifacts = join(process.env.TOVANEL_ARTIFACTS ?? new URL("../../test-artifacts", import.meta.url).pathname, "frontend");
mkdirSync(artifacts, { recursive: true });
const cleanups = [];
// Each cleanup runs whatever an earlier one threw: a browser left open would hold the test
// file open until the runner's time limit.
after(async () => {
  const failed = [];
  for (const f of cleanups.reverse()) await Promise.resolve().then(f).catch((e) => failed.push(e));
  if (failed.length > 0) throw failed[0];
});

/** A folder of the test file's own in the temporary folder, removed when the file ends. */
export function tempFolder(prefix) {
  const dir = mkdtempSync(join(tmpdir(), prefix));
  cleanups.push(() => removeFolder(dir));
  return dir;
}

// The VAT-payer register, answered on loopback.
export async function fakeRegister() {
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

// One chromium serves every scenario of a file: each start opens a page in a context of its
// own (no cookies or storage carried over), and the browser is closed after the last.
let chromium;
function sharedChromium() {
  if (!chromium) {
    chromium = launchChromium({ shell: true });
    const started = chromium;
    cleanups.push(async () => {
      const browser = await started.catch(() => null);
      if (browser) await browser.close();
    });
  }
  return chromium;
}

// The program and chromium start side by side; whichever started is stopped at the end.
async function launch(extraEnv) {
  const [program, browser] = await Promise.allSettled([spawnHeadless(extraEnv, { started: true }), sharedChromium()]);
  cleanups.push(async () => {
    if (program.status === "fulfilled") await program.value.stop();
  });
  for (const started of [program, browser]) if (started.status === "rejected") throw started.reason;
  return { program: program.value, browser: browser.value };
}

/**
 * Pages ask for reduced motion unless `pageOptions` say otherwise: the dialogs' and toasts'
 * opening and closing animations are then left out, which took about a third of a scenario's
 * processor time (every frame composited in software) and 140 ms at each close. The scenarios
 * about motion and about the dialogs themselves keep it (`MOTION`).
 */
export const MOTION = { reducedMotion: "no-preference" };

async function openPage({ program, browser }, pageOptions = {}) {
  const { base, key } = program;
  const page = await browser.newPage({ viewport: { width: 1280, height: 800 }, reducedMotion: "reduce", ...pageOptions });
  // Closed before its program stops, as the whole browser was when each start had its own.
  cleanups.push(() => page.context().close().catch(() => {}));
  const violations = [];
  page.on("console", (m) => /Content Security Policy/i.test(m.text()) && violations.push(m.text()));
  page.on("pageerror", (e) => console.error(`page error: ${e.message}`));
  await page.goto(`${base}#key=${encodeURIComponent(key)}`);
  return { page, violations, database: booksFile(join(program.dir, "data")) };
}

export async function startProgram(extraEnv = {}, pageOptions = {}) {
  return openPage(await launch(extraEnv), pageOptions);
}

export async function login(page, username, password) {
  await page.getByPlaceholder("Nume utilizator").fill(username);
  await page.getByPlaceholder("Parolă").fill(password);
  await page.getByRole("button", { name: "Autentificare" }).click();
}

export async function openProfileItem(page, name) {
  await page.getByTestId("profile").click();
  await page.locator(".popover").getByText(name, { exact: true }).click();
}

// Keeps a picture of the page where a step failed.
export async function withFailureShot(page, name, body) {
  try {
    await body();
  } catch (e) {
    await page.screenshot({ path: join(artifacts, `failed-${name}.png`) }).catch(() => {});
    const text = await page.locator(".form-error, [role=alert]").allTextContents().catch(() => []);
    throw new Error(`${e.message}\nshown: ${text.join(" | ")}`);
  }
}


/**
 * A first administrator, logged in, with one company chosen as the active one. `pageOptions`
 * go to the browser's new page (its locale, its viewport).
 */
export async function startWithCompany(extraEnv = {}, company = {}, pageOptions = {}) {
  const launched = await launch(extraEnv);
  const input = { cui: "RO12345674", legalName: "Firma Test SRL", address: "Str. A 1", city: "București", county: "B", ...company };
  // Made through the host's own call address before the page opens, so the page loads once,
  // straight into the logged-in layout.
  const { base, key } = launched.program;
  const call = async (cmd, payload) => {
    const answer = await fetch(`${base}__tovanel/ipc`, {
      method: "POST",
      headers: { "Content-Type": "application/json", "X-Tovanel-Key": encodeURIComponent(key) },
      body: JSON.stringify({ cmd, payload }),
    }).then((r) => r.json());
    if (!answer.ok) throw new Error(`setup failed: ${cmd}: ${JSON.stringify(answer.value)}`);
    return answer.value;
  };
  await call("auth_setup_admin", { username: "admin", password: "parola-sigura" });
  await call("auth_login", { username: "admin", password: "parola-sigura" });
  const { id } = await call("create_company", { input });
  const started = await openPage(launched, pageOptions);
  const { page } = started;
  await withFailureShot(page, "start", () => page.getByTestId("layout").waitFor());
  // The file's only company is chosen at sign-in: the switcher names it.
  await page.getByTestId("company-switcher").getByText(input.legalName).waitFor();
  await page.locator(".nav-group").nth(1).getByText("Mai multe").click();
  return { ...started, companyId: id };
}

/**
 * A validator kit of the tax authority as the program looks for it: the integrator, a validator
 * archive for each of `forms` and a Java runtime that is `script` run by sh (its $5 is the form,
 * $6 the file checked, $7 the result file). The default finds every file without errors.
 */
export function fakeDukKit(forms, script = `printf 'ok\\n' > "$7"\necho 'Validare fara erori'\n`, root = tempFolder("duk-kit-")) {
  mkdirSync(join(root, "duk", "lib"), { recursive: true });
  mkdirSync(join(root, "jre-min", "bin"), { recursive: true });
  writeFileSync(join(root, "duk", "DUKIntegrator.jar"), "");
  for (const form of forms) writeFileSync(join(root, "duk", "lib", `${form}Validator.jar`), "");
  const java = join(root, "jre-min", "bin", "java");
  writeFileSync(java, `#!/bin/sh\n${script}`);
  chmodSync(java, 0o755);
  return root;
}

/**
 * A command called the way the page calls it. A refusal, the program's error record, comes back
 * as an error naming the command and the record (the browser would report only "Object").
 */
export function invoke(page, command, args = {}) {
  return page.evaluate(([c, a]) => window.__TOVANEL_IPC__.invoke(c, a).catch((e) => {
    throw new Error(`${c}: ${JSON.stringify(e)}`);
  }), [command, args]);
}

/**
 * Answers the shell's dialogs the way a user would: each save dialog takes the next path of
 * `saves` (none left: cancelled), each question the next answer of `confirms` (none left:
 * the headless shell's own yes). Returns the dialogs asked, in order.
 */
export async function scriptDialogs(page, { saves = [], confirms = [] } = {}) {
  const asked = [];
  await page.route("**/__tovanel/ipc", async (route) => {
    const { cmd, payload } = JSON.parse(route.request().postData() ?? "{}");
    if (cmd === "plugin:dialog|save") {
      asked.push({ cmd, options: payload.options });
      return route.fulfill({ contentType: "application/json", body: JSON.stringify({ ok: true, value: saves.shift() ?? null }) });
    }
    if (cmd === "plugin:dialog|message" && confirms.length > 0) {
      asked.push({ cmd, message: payload.message, title: payload.title });
      return route.fulfill({ contentType: "application/json", body: JSON.stringify({ ok: true, value: confirms.shift() }) });
    }
    if (cmd === "plugin:dialog|message") asked.push({ cmd, message: payload.message, title: payload.title });
    return route.continue();
  });
  return asked;
}

/** Waits until a field shows `expected`: fields filled from a query fill in after the page shows. */
export async function expectValue(locator, expected, timeout = 30000) {
  const until = Date.now() + timeout;
  let value = await locator.inputValue();
  while (value !== expected && Date.now() < until) {
    await new Promise((r) => setTimeout(r, 100));
    value = await locator.inputValue();
  }
  assert.equal(value, expected);
}

/** Waits until an element's text matches `pattern`: counts and lists refresh after the action's toast. */
export async function expectText(locator, pattern, read = "innerText") {
  const until = Date.now() + 30000;
  let text = await locator[read]();
  while (!pattern.test(text) && Date.now() < until) {
    await new Promise((r) => setTimeout(r, 100));
    text = await locator[read]();
  }
  assert.match(text, pattern);
}

/** XDG data folders in which the default mail program appends its argument to `log`. */
export function mailRecorder() {
  const dir = tempFolder("mail-recorder-");
  const share = join(dir, "share");
  mkdirSync(join(share, "applications"), { recursive: true });
  const log = join(dir, "mail.log");
  const script = join(dir, "record.sh");
  writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${log}'\n`);
  chmodSync(script, 0o755);
  writeFileSync(
    join(share, "applications", "test-mail.desktop"),
    `[Desktop Entry]\nType=Application\nName=Mail\nExec=${script} %u\nMimeType=x-scheme-handler/mailto;\nNoDisplay=true\n`,
  );
  writeFileSync(join(share, "applications", "mimeapps.list"), "[Default Applications]\nx-scheme-handler/mailto=test-mail.desktop\n");
  return { dir, log, env: { XDG_DATA_DIRS: `${share}:/usr/local/share:/usr/share` } };
}

/** XDG data folders in which the default program for HTML files appends its argument to `log`. */
export function htmlRecorder(dir) {
  const share = join(dir, "share");
  mkdirSync(join(share, "applications"), { recursive: true });
  const log = join(dir, "opened.log");
  const script = join(dir, "record.sh");
  writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${log}'\n`);
  chmodSync(script, 0o755);
  writeFileSync(
    join(share, "applications", "test-recorder.desktop"),
    `[Desktop Entry]\nType=Application\nName=Recorder\nExec=${script} %f\nMimeType=text/html;\nNoDisplay=true\n`,
  );
  writeFileSync(join(share, "applications", "mimeapps.list"), "[Default Applications]\ntext/html=test-recorder.desktop\n");
  return { env: { XDG_DATA_DIRS: `${share}:/usr/local/share:/usr/share` }, log };
}

/** The lines of `log` once the HTML program has been started `count` times. */
export async function openedFiles(log, count) {
  for (let i = 0; i < 100; i++) {
    if (existsSync(log)) {
      const lines = readFileSync(log, "utf8").split("\n").filter(Boolean);
      if (lines.length >= count) return lines;
    }
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error(`the HTML program was not started ${count} time(s)`);
}

/** A month "2026-12" as the program's messages write it: "decembrie 2026". */
export function monthInWords(period) {
  const names = ["ianuarie", "februarie", "martie", "aprilie", "mai", "iunie", "iulie", "august", "septembrie", "octombrie", "noiembrie", "decembrie"];
  return `${names[Number(period.slice(5, 7)) - 1]} ${period.slice(0, 4)}`;
}

/** Picks a month in a screen's month pop-over, moving its year with the arrows. */
// The reports screen's tab of a declaration for March 2026, the month the seeded books fill.
export async function openReportsOfMarch(page, tab) {
  const link = page.locator("[data-nav=rapoarte]");
  if (!(await link.isVisible())) await page.locator(".nav-group").getByText("Mai multe").first().click();
  await link.click();
  const reports = page.getByTestId("reports");
  await reports.getByTestId("decl-month").click();
  await reports.locator(".popover").getByRole("button", { name: "Mar", exact: true }).click();
  await reports.getByTestId("decl-month").getByText("Martie 2026").waitFor();
  await reports.getByRole("tab", { name: tab, exact: true }).click();
  return reports;
}

export async function pickMonth(scope, year, month) {
  await scope.getByTestId("decl-month").click();
  const pop = scope.locator(".popover:has(.month-picker-grid)");
  const shown = pop.locator(".pop-head strong");
  for (let y = Number(await shown.textContent()); y !== year; y += y < year ? 1 : -1) {
    await pop.getByRole("button", { name: y < year ? "Anul următor" : "Anul precedent" }).click();
    await shown.getByText(String(y < year ? y + 1 : y - 1), { exact: true }).waitFor();
  }
  await pop.locator(".month-picker-grid button").nth(month - 1).click();
  await pop.waitFor({ state: "detached" });
}

/** Waits until `locator` matches `count` elements: a tab's list is replaced after the click. */
export async function expectCount(locator, count, timeout = 30000) {
  const until = Date.now() + timeout;
  let seen = await locator.count();
  while (seen !== count && Date.now() < until) {
    await new Promise((r) => setTimeout(r, 100));
    seen = await locator.count();
  }
  assert.equal(seen, count);
}
