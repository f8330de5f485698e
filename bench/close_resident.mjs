// The program's resident memory around the December close, measured from outside on a real
// `tovanel --headless`: once idle after its start, after the close run through its commands
// (December regenerated, its trial balance, D300 and D394, and the fourth quarter's D406
// written to a file), and after eight year-long general ledgers asked at once. Each figure
// is VmRSS with its file pages (RssFile), read from /proc two seconds after the last answer.
// The year is built once in TOVANEL_RESIDENT_FOLDER (as bench/browser_screens.mjs builds its
// folder) and reused by the next run.
// Run by hand after a build: TOVANEL_RESIDENT_INVOICES=200000 node bench/close_resident.mjs
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { ensureYearFolder, startOn, user } from "./year_folder.mjs";

const invoices = Number(process.env.TOVANEL_RESIDENT_INVOICES ?? 10000);
const closeBench =
  process.env.TOVANEL_CLOSE_BENCH ?? new URL("../build/bench/close_bench", import.meta.url).pathname;
const folder = process.env.TOVANEL_RESIDENT_FOLDER ?? join(tmpdir(), `tovanel-resident-${invoices}`);
const data = join(folder, "data");
const limitMs = 60 * 60 * 1000;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const start = () => startOn(data, limitMs);

function memory(pid) {
  const status = readFileSync(`/proc/${pid}/status`, "utf8");
  const mb = (field) => Number(new RegExp(`${field}:\\s+(\\d+) kB`).exec(status)?.[1] ?? 0) / 1024;
  return { rssMb: Math.round(mb("VmRSS")), fileMb: Math.round(mb("RssFile")), anonMb: Math.round(mb("RssAnon")) };
}

await ensureYearFolder({ folder, invoices, closeBench, start, limitMs });

// A filed quarter is locked: the next run closes it again from the same books.
execFileSync("sqlite3", [join(data, "com.vardoni.zelvoran", "data.db"),
  "DELETE FROM period_locks; DELETE FROM declaration_filings;"]);
const { program, call, stop } = await start();
const pid = program.proc.pid;
await call("auth_login", user);
await sleep(2000);
const figures = { idle: memory(pid) };
const december = { companyId: "c-co", periodFrom: "2026-12-01", periodTo: "2026-12-31" };
await call("generate_gl_entries", december);
await call("trial_balance", december);
await call("compute_d300", december);
await call("compute_d394", december);
await call("export_saft_official", {
  params: { companyId: "c-co", year: 2026, month: null, quarter: 4, destPath: join(folder, "d406.xml") },
  skipDukOverride: false,
});
await sleep(2000);
figures.afterClose = memory(pid);
const year = { companyId: "c-co", periodFrom: "2026-01-01", periodTo: "2026-12-31" };
let peak = 0;
const sampler = setInterval(() => (peak = Math.max(peak, memory(pid).rssMb)), 20);
// Each answer is read as it comes and dropped: parsing them here would stall the reading of
// the others past the host's limit for an unread answer.
const drained = async () => {
  const r = await fetch(`${program.base}__tovanel/ipc`, {
    method: "POST",
    headers: { "Content-Type": "application/json", "X-Tovanel-Key": encodeURIComponent(program.key) },
    body: JSON.stringify({ cmd: "general_ledger", payload: year }),
    signal: AbortSignal.timeout(limitMs),
  });
  let head = "";
  let bytes = 0;
  for await (const chunk of r.body) {
    if (head.length < 16) head += Buffer.from(chunk).toString("utf8", 0, 16);
    bytes += chunk.length;
  }
  if (!head.startsWith('{"ok":true')) throw new Error(`general_ledger: ${head}`);
  return bytes;
};
const answered = await Promise.all(Array.from({ length: 8 }, drained));
clearInterval(sampler);
await sleep(2000);
figures.afterLedgers = { ...memory(pid), peakRssMb: peak, answerMb: Math.round(answered[0] / 2 ** 20) };
console.log(JSON.stringify({ invoices, ...figures }));
await stop();
