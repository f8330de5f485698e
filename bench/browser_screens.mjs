// The screens a user waits for on a large company-year, timed in chromium against
// `tovanel --headless`: the dashboard (the first screen after sign-in), the first paint of
// the journal register, a search in it, the first
// cards of "Cartea mare" and a card's next rows ("Mai multe mișcări"), the trial balance,
// D300 computed on its screen and the first page of the quarter's audit-file (D406) preview.
// Each figure runs from the click to the frame painted after what it waits for, on a fresh
// page of the same program (so nothing is cached in the page), over a few runs. The
// dashboard's runs from the page's navigation, signed in, until every figure, the trend and
// the latest invoices with their partners are shown and every call it made has answered;
// its slowest calls are listed beside it, and its time from the layout's first paint (the
// program's start in the page, the session check and the companies behind it).
//
// The year is close_bench's: N validated invoices of three lines over 2,000 partners, N/10
// received, payments on 70 %, all in 2026 (December is the month the screens show). Its folder
// is built once per N and program: the program makes its database and its administrator,
// close_bench's BM_FillFolder fills it, and the program generates the year's notes through
// its own command. A folder marked ready is reused.
//
// Run by hand after a build (`ninja -C build tovanel close_bench`, and `npm ci` in tests/e2e):
//   node bench/browser_screens.mjs
// Variables: TOVANEL_BROWSER_INVOICES (N, 5000 by default; 200000 the target),
//   TOVANEL_BROWSER_RUNS (5 by default), TOVANEL_EXE (the program timed: an older build's
//   binary pairs the figures against it), TOVANEL_CLOSE_BENCH (the close_bench that fills the
//   folder, this tree's by default; its fill writes only tables every build has),
//   TOVANEL_BROWSER_DIR (where the folders are kept, the temporary folder by default),
//   TOVANEL_BROWSER_FOLDER (the folder itself: two builds of one schema may share it),
//   TOVANEL_BROWSER_SEARCH (the term searched, "Partener 1234" by default),
//   TOVANEL_BROWSER_LIMIT_S (how long any one wait of a screen may take, 120 s by default),
//   TOVANEL_BROWSER_SCREENS ("dashboard" times the dashboard alone, for many runs of it).
// Every wait is bounded: a call, a screen or the program's exit that takes longer fails the
// run with what it waited for, and a dashboard that is not whole in time (an older program's
// may never be, to the dashboard's own reckoning) is left out of the figures with what it
// showed, the other screens still being timed.
import { execFileSync } from "node:child_process";
import { createHash } from "node:crypto";
import { statSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { exe, launchChromium } from "../tests/e2e/program.js";
import { ensureYearFolder, startOn, user } from "./year_folder.mjs";

const invoices = Number(process.env.TOVANEL_BROWSER_INVOICES ?? 5000);
const runs = Number(process.env.TOVANEL_BROWSER_RUNS ?? 5);
const term = process.env.TOVANEL_BROWSER_SEARCH ?? "Partener 1234";
const closeBench =
  process.env.TOVANEL_CLOSE_BENCH ?? new URL("../build/bench/close_bench", import.meta.url).pathname;
const limitMs = 1000 * Number(process.env.TOVANEL_BROWSER_LIMIT_S ?? 120);
const dashboardOnly = process.env.TOVANEL_BROWSER_SCREENS === "dashboard";
// The fill and the year's first generation take minutes at 200,000 invoices.
const buildLimitMs = 60 * 60 * 1000;

// A folder per N and per program binary: another schema would refuse the other's database.
const built = statSync(exe);
const tag = createHash("sha256").update(`${exe}:${built.size}:${built.mtimeMs}`).digest("hex").slice(0, 12);
const folder =
  process.env.TOVANEL_BROWSER_FOLDER ??
  join(process.env.TOVANEL_BROWSER_DIR ?? tmpdir(), `tovanel-browser-${invoices}-${tag}`);
const data = join(folder, "data");

const start = () => startOn(data, limitMs);

await ensureYearFolder({ folder, invoices, closeBench, start, limitMs: buildLimitMs });

const { program, call, stop } = await start();
await call("auth_login", user);
const browser = await launchChromium();
const times = {};
// From the click (or the key typed) that starts a step to the frame painted after the page
// shows `until`, timed in the page: what the user waits for, without the driver's own waits.
// `until` is any of {selector, atLeast (1), textNot, text}: that many elements, or the first
// one's text not `textNot` any more, or holding `text`.
async function timed(page, name, act, ...until) {
  await page.evaluate(([conditions, ms]) => {
    window.__benchStep = new Promise((resolve, reject) => {
      let started = 0;
      const start = () => (started ||= performance.now());
      document.addEventListener("click", start, { capture: true, once: true });
      document.addEventListener("input", start, { capture: true, once: true });
      const met = ({ selector, atLeast = 1, textNot, text }) => {
        const all = document.querySelectorAll(selector);
        if (textNot !== undefined) return all.length > 0 && all[0].textContent !== textNot;
        if (text !== undefined) return [...all].some((e) => e.textContent.includes(text));
        return all.length >= atLeast;
      };
      const check = () => {
        if (!started || !conditions.some(met)) return;
        seen.disconnect();
        clearTimeout(limit);
        requestAnimationFrame(() => setTimeout(() => resolve(performance.now() - started)));
      };
      const seen = new MutationObserver(check);
      seen.observe(document, { subtree: true, childList: true, characterData: true, attributes: true });
      const limit = setTimeout(() => reject(new Error(`not shown: ${JSON.stringify(conditions)}`)), ms);
    });
  }, [until, limitMs]);
  await act();
  const ms = await page.evaluate(() => window.__benchStep).catch(async (e) => {
    const shown = await page.locator("[data-sonner-toast], [role=alert], .form-error").allTextContents();
    throw new Error(`${name}: ${e.message}\nshown: ${shown.join(" | ")}`);
  });
  (times[name] ??= []).push(ms);
}
const long = { timeout: limitMs };

// Installed before the page's own scripts: the calls to the program are counted and timed,
// and the promise settles at the frame after the dashboard is whole with no call pending, or
// after `ms` with what was missing then.
function watchDashboard(ms) {
  const calls = (window.__benchCalls = []);
  let pending = 0;
  let check = () => {};
  const send = window.fetch.bind(window);
  window.fetch = (url, init) => {
    if (!String(url).includes("__tovanel/ipc")) return send(url, init);
    // A batch of calls is one request, an envelope a line: each of its commands is counted
    // with the request's time.
    const cmds = String(init.body).split("\n").map((line) => JSON.parse(line).cmd);
    const started = performance.now();
    pending++;
    return send(url, init).finally(() => {
      pending--;
      for (const cmd of cmds) calls.push({ cmd, ms: performance.now() - started });
      check();
    });
  };
  const whole = () => {
    const figures = [...document.querySelectorAll("[data-figure] .dash-number")];
    const partners = [...document.querySelectorAll("[data-testid=dash-invoices] tbody td:first-child")];
    return (
      figures.length === 6 &&
      figures.every((f) => f.textContent !== "—") &&
      document.querySelector("[data-testid=dash-trend] .dash-chart") !== null &&
      partners.length > 0 &&
      partners.every((p) => !p.textContent.endsWith("—"))
    );
  };
  window.__benchDashboard = new Promise((resolve) => {
    const limit = setTimeout(() => {
      check = () => {};
      seen.disconnect();
      const figures = [...document.querySelectorAll("[data-figure] .dash-number")];
      resolve({
        missing: `${figures.filter((f) => f.textContent !== "—").length} of ${figures.length} figures shown ` +
          `(6 looked for), ${pending} calls unanswered, trend ` +
          `${document.querySelector("[data-testid=dash-trend] .dash-chart") ? "shown" : "missing"}`,
      });
    }, ms);
    const seen = new MutationObserver(() => {
      window.__benchLayout ??= document.querySelector("[data-testid=layout]") ? performance.now() : undefined;
      check();
    });
    check = () => {
      if (pending > 0 || !whole()) return;
      check = () => {};
      seen.disconnect();
      clearTimeout(limit);
      requestAnimationFrame(() => setTimeout(() => resolve(performance.now())));
    };
    seen.observe(document, { subtree: true, childList: true, characterData: true, attributes: true });
  });
}
const dashboardCalls = {};

// A step that fails stops the program and chromium all the same.
try {
  for (let run = 0; run < runs; run++) {
    const first = await browser.newPage({ viewport: { width: 1280, height: 800 } });
    first.setDefaultTimeout(limitMs);
    await first.addInitScript(watchDashboard, limitMs);
    // The figure is read through the protocol itself: the driver's own evaluation would first
    // load its helper script into the page, on the page's thread, while the dashboard draws.
    const devtools = await first.context().newCDPSession(first);
    await first.goto(`${program.base}#key=${encodeURIComponent(program.key)}`);
    const { result, exceptionDetails } = await devtools.send("Runtime.evaluate", {
      expression: "(async () => [await window.__benchDashboard, window.__benchLayout])()",
      awaitPromise: true,
      returnByValue: true,
    });
    if (exceptionDetails) throw new Error(`dashboard: ${exceptionDetails.text}`);
    const [shown, layout] = result.value;
    await devtools.detach();
    if (typeof shown === "number") {
      (times.dashboard ??= []).push(shown);
      (times.dashboard_after_layout ??= []).push(shown - layout);
    } else {
      console.log(`run ${run + 1}: the dashboard was not whole within ${limitMs / 1000} s: ${shown.missing}`);
    }
    // Each command's slowest call of the run (the ageing is asked for both directions).
    const slowest = {};
    for (const { cmd, ms } of await first.evaluate(() => window.__benchCalls)) {
      slowest[cmd] = { ms: Math.max(ms, slowest[cmd]?.ms ?? 0), count: (slowest[cmd]?.count ?? 0) + 1 };
    }
    for (const [cmd, { ms, count }] of Object.entries(slowest)) (dashboardCalls[cmd] ??= []).push([ms, count]);
    await first.close();
    if (dashboardOnly) continue;
    const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
    page.setDefaultTimeout(limitMs);
    await page.goto(`${program.base}#key=${encodeURIComponent(program.key)}`);
    await page.getByTestId("layout").waitFor(long);
    // A build that does not choose the file's only company at sign-in has it chosen here.
    const switcher = page.getByTestId("company-switcher");
    if (!(await switcher.getByText("Inchidere SRL").waitFor({ timeout: 5000 }).then(() => true, () => false))) {
      await switcher.click();
      await page.locator(".popover .pop-item", { hasText: "Inchidere SRL" }).click();
      await switcher.getByText("Inchidere SRL").waitFor(long);
    }
    const screen = page.getByTestId("ledger");
    const journal = screen.getByTestId("gl-journal");
    const pager = journal.getByTestId("gl-journal-pager");
    await timed(
      page, "journal_first_paint",
      () => page.locator(".nav-group").getByText("Jurnal contabil", { exact: true }).click(),
      { selector: "[data-testid=gl-journal] tbody tr:not(.total-row)" },
    );
    await pager.getByText(/din/).waitFor(long);
    const whole = await pager.textContent();
    await timed(
      page, "journal_search",
      () => journal.getByLabel("Caută nota…").fill(term),
      { selector: "[data-testid=gl-journal-pager]", textNot: whole },
      { selector: "[data-testid=gl-journal]", text: "Nicio notă pentru căutarea aplicată." },
    );
    const ledger = screen.getByTestId("gl-ledger");
    await timed(
      page, "ledger_cards",
      () => screen.getByRole("tab", { name: "Cartea mare" }).click(),
      { selector: "[data-testid=gl-ledger] [data-card-account] tbody tr" },
    );
    const moreButton = page.getByRole("button", { name: /Mai multe mișcări/ });
    const card = ledger.locator("[data-card-account]").filter({ has: moreButton }).first();
    const more = card.getByRole("button", { name: /Mai multe mișcări/ });
    await more.waitFor(long);
    const rows = card.locator("tbody tr:not(.total-row):not(.more-row)");
    const before = await rows.count();
    const code = await card.getAttribute("data-card-account");
    // A user scrolls to the button before clicking it.
    await more.scrollIntoViewIfNeeded();
    await timed(page, "ledger_more_rows", () => more.click(), {
      selector: `[data-card-account="${code}"] tbody tr:not(.total-row):not(.more-row)`,
      atLeast: before + 1,
    });
    await timed(
      page, "trial_balance",
      () => screen.getByRole("tab", { name: "Balanță" }).click(),
      { selector: "[data-testid=gl-balance] tbody tr[data-account]" },
    );
    const declarations = page.getByTestId("declarations");
    const d300 = declarations.getByTestId("d300-card");
    await page.locator("[data-nav=declaratii]").click();
    await d300.getByRole("button", { name: "Calculează" }).waitFor(long);
    await timed(
      page, "d300",
      () => d300.getByRole("button", { name: "Calculează" }).click(),
      { selector: '[data-testid=d300-rows] tr[data-row="9"]' },
    );
    const reportsLink = page.locator("[data-nav=rapoarte]");
    if (!(await reportsLink.isVisible())) await page.locator(".nav-group").getByText("Mai multe").first().click();
    await reportsLink.click();
    const reports = page.getByTestId("reports");
    await reports.getByRole("tab", { name: "D406 SAF-T", exact: true }).click();
    const view = reports.getByTestId("view-saft");
    await view.getByRole("tab", { name: "Trimestrial", exact: true }).click();
    await timed(
      page, "saft_preview_first_page",
      () => view.getByRole("button", { name: "Vizualizează / Editează XML" }).click(),
      // A small file opens whole in the XML editor, a large one on its first page.
      { selector: "[role=dialog]", text: "d406-2026-T4.xml" },
    );
    await page.close();
  }
} finally {
  await browser.close();
  await stop();
}

const load = execFileSync("uptime").toString().trim().replace(/.*load average: /, "");
console.log(`${invoices} invoices, ${runs} runs, ${exe}; load average ${load}`);
const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];
for (const [name, list] of Object.entries(times)) {
  const m = median(list);
  // The dashboard's runs in the order they ran too: its spread on a loaded machine is wide.
  const runsInOrder = name.startsWith("dashboard") ? ` (runs: ${list.map((ms) => ms.toFixed(0)).join(", ")})` : "";
  console.log(`${name}: median ${m.toFixed(0)} ms, ` +
    `min ${Math.min(...list).toFixed(0)} ms, max ${Math.max(...list).toFixed(0)} ms${runsInOrder}`);
}
const slowest = Object.entries(dashboardCalls)
  .map(([cmd, list]) => [cmd, median(list.map(([ms]) => ms)), list[0][1]])
  .sort((a, b) => b[1] - a[1]);
console.log(`dashboard: ${slowest.reduce((n, [, , each]) => n + each, 0)} calls; the slowest of each ` +
  `command (median ms): ${slowest.slice(0, 6).map(([cmd, ms, each]) => `${cmd}${each > 1 ? ` ×${each}` : ""} ${ms.toFixed(0)}`).join(", ")}`);
