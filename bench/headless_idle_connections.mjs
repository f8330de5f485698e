// Call round trips of the headless shell while idle connections (sockets that never send)
// are held open, and once more with eight open event streams beside the idle ones. Reports
// calls per second and the 99th percentile of one round trip; the figures should stay close.
// Run by hand after a build: node bench/headless_idle_connections.mjs [seconds per count]
import { get } from "node:http";
import net from "node:net";
import { spawnHeadless } from "../tests/e2e/program.js";

const seconds = Number(process.argv[2] ?? 3);
const runs = [[0, 0], [8, 0], [200, 0], [200, 8]];
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const { base, key, stop } = await spawnHeadless({}, { stderr: "ignore" });
const port = Number(new URL(base).port);
const call = async () => {
  const r = await fetch(`${base}__tovanel/ipc`, {
    method: "POST",
    headers: { "X-Tovanel-Key": encodeURIComponent(key), "Content-Type": "application/json", Origin: base.slice(0, -1) },
    body: JSON.stringify({ cmd: "get_app_info", payload: {} }),
  });
  const body = await r.json();
  if (!body.ok) throw new Error(JSON.stringify(body.value));
};

// Idle sockets are cut by the server after a few seconds: they are reopened as they close,
// so the count holds for the whole measurement.
function holdIdle(n) {
  const open = new Set();
  let stopped = false;
  const one = () => {
    const s = net.connect(port, "127.0.0.1");
    open.add(s);
    s.on("error", () => {});
    s.on("close", () => {
      open.delete(s);
      if (!stopped) one();
    });
  };
  for (let i = 0; i < n; i++) one();
  return () => {
    stopped = true;
    for (const s of open) s.destroy();
  };
}

function holdStreams(n) {
  const reqs = [];
  for (let i = 0; i < n; i++) {
    const req = get({ host: "127.0.0.1", port, path: `/__tovanel/events?key=${encodeURIComponent(key)}`, agent: false }, (res) => res.resume());
    req.on("error", () => {});
    reqs.push(req);
  }
  return () => reqs.forEach((r) => r.destroy());
}

try {
  for (let i = 0; i < 200; i++) await call(); // warm up
  for (const [n, streams] of runs) {
    const releaseIdle = holdIdle(n);
    const releaseStreams = holdStreams(streams);
    await sleep(500);
    const times = [];
    const until = performance.now() + seconds * 1000;
    while (performance.now() < until) {
      const t = performance.now();
      await call();
      times.push(performance.now() - t);
    }
    releaseIdle();
    releaseStreams();
    times.sort((a, b) => a - b);
    const p99 = times[Math.floor(times.length * 0.99)];
    console.log(`${String(n).padStart(3)} idle connections, ${streams} event streams: ` +
      `${(times.length / seconds).toFixed(0)} calls/s, p99 ${p99.toFixed(2)} ms`);
    await sleep(500);
  }
} finally {
  stop();
}
