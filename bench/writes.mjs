// The writes a user makes in a large company-year, timed through `tovanel --headless`'s own
// commands: an invoice drafted (three lines), queued and validated, then paid in full. Each
// round writes K invoices, step by step (all drafts, then all queued, all validated, all
// payments), so each step's processor time is the program's over K calls of it: on a loaded
// machine the wall time mostly measures the wait for a core. "validated" is queued plus
// validated, the invoice's way from its draft to the books.
//
// The year is close_bench's (N validated invoices of three lines over 2,000 partners, N/10
// received, payments on 70 %, all in 2026), in a folder per N and program built as
// bench/browser_screens.mjs builds its own: the program makes its database and its
// administrator, close_bench's BM_FillFolder fills it, and the program generates the year's
// notes through its own command. A folder marked ready is reused; each round adds its K
// invoices and payments to it, so two programs paired run the same rounds on folders of the
// same size. The fill leaves the planner's statistics as the program gathers them on a file
// that has none (sampled, as at its start).
//
// Run by hand after a build (`ninja -C build tovanel close_bench`, and `npm ci` in tests/e2e):
//   node bench/writes.mjs
// Variables: TOVANEL_WRITES_INVOICES (N, 5000 by default; 200000 the target),
//   TOVANEL_WRITES_ROUNDS (3 by default), TOVANEL_WRITES_EACH (K, 40 by default),
//   TOVANEL_EXE (the program timed: an older build's binary pairs the figures against it),
//   TOVANEL_CLOSE_BENCH (the close_bench that fills the folder, this tree's by default),
//   TOVANEL_WRITES_DIR (where the folders are kept, the temporary folder by default),
//   TOVANEL_WRITES_FOLDER (the folder itself: a newer build of the program upgrades it).
import { createHash } from "node:crypto";
import { readdirSync, readFileSync, statSync } from "node:fs";
import { loadavg, tmpdir } from "node:os";
import { join } from "node:path";

import { exe } from "../tests/e2e/program.js";
import { ensureYearFolder, startOn, user } from "./year_folder.mjs";

const invoices = Number(process.env.TOVANEL_WRITES_INVOICES ?? 5000);
const rounds = Number(process.env.TOVANEL_WRITES_ROUNDS ?? 3);
const each = Number(process.env.TOVANEL_WRITES_EACH ?? 40);
const closeBench =
  process.env.TOVANEL_CLOSE_BENCH ?? new URL("../build/bench/close_bench", import.meta.url).pathname;
const limitMs = 10 * 60 * 1000;
const buildLimitMs = 60 * 60 * 1000;

const built = statSync(exe);
const tag = createHash("sha256").update(`${exe}:${built.size}:${built.mtimeMs}`).digest("hex").slice(0, 12);
const folder =
  process.env.TOVANEL_WRITES_FOLDER ??
  join(process.env.TOVANEL_WRITES_DIR ?? tmpdir(), `tovanel-writes-${invoices}-${tag}`);
const data = join(folder, "data");

// The program's processor time so far, in ms, summed over its threads in nanoseconds (the
// process's own count moves in ticks of 10 ms, coarser than a call).
function cpuMs(pid) {
  let ns = 0;
  for (const task of readdirSync(`/proc/${pid}/task`)) {
    try {
      ns += Number(readFileSync(`/proc/${pid}/task/${task}/schedstat`, "utf8").split(" ")[0]);
    } catch {
      // a thread that ended meanwhile
    }
  }
  return ns / 1e6;
}

const start = () => startOn(data, limitMs);

await ensureYearFolder({ folder, invoices, closeBench, start, limitMs: buildLimitMs });

const { program, call, stop } = await start();
// A failed call stops the program before the error is shown: left running, it holds the folder.
process.on("uncaughtException", async (e) => {
  console.error(e);
  await stop();
  process.exit(1);
});
await call("auth_login", user);
const steps = ["draft", "queued", "validated_alone", "payment"];
const wall = Object.fromEntries(steps.map((s) => [s, []]));
const cpu = Object.fromEntries(steps.map((s) => [s, []]));
// Each step over the round's invoices, timed call by call, its processor time over all of them.
async function step(name, ids, act) {
  const before = cpuMs(program.proc.pid);
  const answers = [];
  for (const id of ids) {
    const started = performance.now();
    answers.push(await act(id));
    wall[name].push(performance.now() - started);
  }
  cpu[name].push((cpuMs(program.proc.pid) - before) / ids.length);
  return answers;
}
const companyId = "c-co";
const stamp = Date.now() % 1e9;
for (let round = 0; round < rounds; round++) {
  const keys = Array.from({ length: each }, (_, k) => k);
  const drafts = await step("draft", keys, (k) =>
    call("create_invoice_draft", {
      input: {
        companyId, contactId: `k${1 + ((stamp + round * each + k) % 1999)}`, series: "W",
        issueDate: "2026-12-15", dueDate: "2026-12-30",
        lines: [0, 1, 2].map((n) => ({
          name: `Articol ${n}`, quantity: 2, unit: "buc", unitPrice: 500, vatRate: n === 2 ? 11 : 21, vatCategory: "S",
        })),
      },
    }));
  const ids = drafts.map((d) => d.id);
  await step("queued", ids, (id) => call("set_invoice_status", { id, companyId, status: "QUEUED", message: "bench" }));
  await step("validated_alone", ids, (id) =>
    call("set_invoice_status", { id, companyId, status: "VALIDATED", message: "bench" }));
  await step("payment", drafts, (d) =>
    call("add_payment", {
      args: { invoiceId: d.id, companyId, amount: d.totalAmount,
        paidAt: "2026-12-20", method: "transfer", reference: d.id },
    }));
}
await stop();

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const load = loadavg().map((x) => x.toFixed(1)).join(" ");
console.log(`${invoices} invoices, ${rounds} rounds of ${each}, ${exe}; load average ${load}`);
for (const s of steps)
  console.log(`${s}: median ${median(wall[s]).toFixed(2)} ms, cpu ${median(cpu[s]).toFixed(2)} ms a call`);
const validated = (f) => median(f.queued) + median(f.validated_alone);
console.log(`validated: median ${validated(wall).toFixed(2)} ms, cpu ${validated(cpu).toFixed(2)} ms a call`);
