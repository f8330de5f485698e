// The benchmarks' company-year: a program started on a folder, called through its invoke
// address, and the folder built once (close_bench's year, filled by its BM_FillFolder, the
// year's notes generated through the program's own command) and marked ready for reuse.
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { spawnHeadless } from "../tests/e2e/program.js";

export const user = { username: "admin", password: "parola-sigura" };

/** The program on `data`, its calls bounded by `limitMs` each, and a stop that kills it if late. */
export async function startOn(data, limitMs) {
  const program = await spawnHeadless({ XDG_DATA_HOME: data }, { stderr: "ignore" });
  const call = async (cmd, payload, ms = limitMs) => {
    const answer = await fetch(`${program.base}__tovanel/ipc`, {
      method: "POST",
      headers: { "Content-Type": "application/json", "X-Tovanel-Key": encodeURIComponent(program.key) },
      body: JSON.stringify({ cmd, payload }),
      signal: AbortSignal.timeout(ms),
    }).then((r) => r.json(), (e) => {
      throw new Error(`${cmd}: no answer within ${ms / 1000} s (${e.message})`);
    });
    if (!answer.ok) throw new Error(`${cmd}: ${JSON.stringify(answer.value)}`);
    return answer.value;
  };
  const exited = new Promise((r) => program.proc.once("exit", r));
  const stop = async () => {
    program.stop();
    let timer;
    const late = new Promise((r) => (timer = setTimeout(r, limitMs, "late")));
    if ((await Promise.race([exited, late])) === "late") {
      console.log(`the program did not stop within ${limitMs / 1000} s: killed`);
      program.proc.kill("SIGKILL");
      await exited;
    }
    clearTimeout(timer);
  };
  return { program, call, stop };
}

/** Builds the year of `invoices` invoices in `folder` unless it is marked ready. */
export async function ensureYearFolder({ folder, invoices, closeBench, start, limitMs }) {
  if (existsSync(join(folder, "ready"))) return;
  rmSync(folder, { recursive: true, force: true });
  mkdirSync(folder, { recursive: true });
  console.log(`building ${folder} (${invoices} invoices)…`);
  let p = await start();
  await p.call("auth_setup_admin", user);
  await p.stop();
  const database = join(folder, "data", "com.vardoni.zelvoran", "data.db");
  const filled = execFileSync(closeBench, [`--benchmark_filter=BM_FillFolder/${invoices}/`], {
    env: { ...process.env, TOVANEL_CLOSE_FOLDER: database, TOVANEL_CLOSE_SIZES: String(invoices) },
    stdio: ["ignore", "pipe", "inherit"],
    timeout: limitMs,
  }).toString();
  if (!/BM_FillFolder\/\d+\/iterations:1\s+\d/.test(filled)) throw new Error(`the fill failed:\n${filled}`);
  p = await start();
  await p.call("auth_login", user);
  const started = performance.now();
  await p.call("generate_gl_entries", { companyId: "c-co", periodFrom: "2026-01-01", periodTo: "2026-12-31" }, limitMs);
  console.log(`year generated in ${((performance.now() - started) / 1000).toFixed(1)} s`);
  // The register's search rows follow the generation's answer; a search of the year waits
  // for them, so the program stopped next leaves none for its next start to write (an older
  // program that refuses the search has none to write).
  await p.call("load_journal_register_page", { companyId: "c-co", periodFrom: "2026-01-01", periodTo: "2026-12-31",
    offset: 0, limit: 1, search: "factură" }, limitMs).catch(() => {});
  await p.stop();
  writeFileSync(join(folder, "ready"), "");
}
