// The headless shell from the outside: time from start to the first answered call on a
// fresh data folder, resident memory once idle, and call round trips per second.
// Run by hand after a build: node bench/shell_headless.mjs [runs]
import { readFileSync } from "node:fs";
import { spawnHeadless } from "../tests/e2e/program.js";

const runs = Number(process.argv[2] ?? 5);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function start() {
  const started = performance.now();
  const { proc, base, key, stop } = await spawnHeadless({}, { stderr: "ignore" });
  const call = async (cmd, payload = {}) => {
    const r = await fetch(`${base}__tovanel/ipc`, {
      method: "POST",
      headers: { "X-Tovanel-Key": encodeURIComponent(key), "Content-Type": "application/json", Origin: base.slice(0, -1) },
      body: JSON.stringify({ cmd, payload }),
    });
    const body = await r.json();
    if (!body.ok) throw new Error(`${cmd}: ${JSON.stringify(body.value)}`);
    return body.value;
  };
  await call("get_app_info");
  const firstCall = performance.now() - started;
  return { proc, call, firstCall, stop };
}

function rssMb(pid) {
  const m = /VmRSS:\s+(\d+) kB/.exec(readFileSync(`/proc/${pid}/status`, "utf8"));
  return m ? Number(m[1]) / 1024 : Number.NaN;
}

const firsts = [];
let rss = 0;
let rate = 0;
for (let i = 0; i < runs; i++) {
  const p = await start();
  firsts.push(p.firstCall);
  if (i === runs - 1) {
    await sleep(2000);
    rss = rssMb(p.proc.pid);
    const until = performance.now() + 2000;
    let n = 0;
    while (performance.now() < until) {
      await p.call("get_app_info");
      n++;
    }
    rate = n / 2;
  }
  p.stop();
}
firsts.sort((a, b) => a - b);
console.log(`start to first answered call: median ${firsts[Math.floor(runs / 2)].toFixed(0)} ms, ` +
  `min ${firsts[0].toFixed(0)} ms, max ${firsts[runs - 1].toFixed(0)} ms over ${runs} runs`);
console.log(`idle resident memory: ${rss.toFixed(1)} MB`);
console.log(`sequential call round trips: ${rate.toFixed(0)} per second`);
