// Idle CPU of the program with every background task scheduled: `tovanel --headless` on a
// fresh data folder (the supervisor starts its eight tasks once the database is open), left
// alone, measured from /proc as CPU seconds per wall second after a settling pause, and
// the thread count. Run by hand after a build: node bench/background_idle.mjs [seconds]
import { readFileSync } from "node:fs";
import { spawnHeadless } from "../tests/e2e/program.js";

const seconds = Number(process.argv[2] ?? 30);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const ticks = 100; // USER_HZ on Linux

function cpuSeconds(pid) {
  const fields = readFileSync(`/proc/${pid}/stat`, "utf8").split(") ")[1].split(" ");
  return (Number(fields[11]) + Number(fields[12])) / ticks; // utime + stime
}
function threads(pid) {
  return Number(/Threads:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, "utf8"))[1]);
}

const { proc, base, key, stop } = await spawnHeadless({ TOVANEL_LOG: "warn" }, { stderr: "ignore" });
const r = await fetch(`${base}__tovanel/ipc`, {
  method: "POST",
  headers: { "X-Tovanel-Key": encodeURIComponent(key), "Content-Type": "application/json", Origin: base.slice(0, -1) },
  body: JSON.stringify({ cmd: "get_app_info", payload: {} }),
});
if (!(await r.json()).ok) throw new Error("the program did not answer");
await sleep(3000);
const before = cpuSeconds(proc.pid);
const started = performance.now();
await sleep(seconds * 1000);
const used = cpuSeconds(proc.pid) - before;
const wall = (performance.now() - started) / 1000;
console.log(`idle ${wall.toFixed(1)} s: ${used.toFixed(3)} CPU s (${((100 * used) / wall).toFixed(3)} % of one core), ${threads(proc.pid)} threads`);
stop();
