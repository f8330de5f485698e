// The first start on a kept file, from the outside: the time to the window's first answer
// (the page served), to ready (a call of the program answered: calls wait for the start), the
// processor time the start took, the progress the page was shown, and each upgrade step's
// time from the console. Each run starts on a fresh copy of the file, so an older file is
// upgraded every time. Pair two builds by alternating them in the same minutes:
//
//   node bench/upgrade_start.mjs SOURCE_DB EXE [EXE...]   (TOVANEL_UPGRADE_RUNS=2 rounds)
//
// A build that predates the progress answers its page only once it is ready.
import { spawn } from "node:child_process";
import { copyFileSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

const [source, ...exes] = process.argv.slice(2);
if (!source || exes.length === 0) {
  console.error("usage: node bench/upgrade_start.mjs SOURCE_DB EXE [EXE...]");
  process.exit(2);
}
const rounds = Number(process.env.TOVANEL_UPGRADE_RUNS ?? 2);

async function once(exe) {
  const home = mkdtempSync(join(process.env.TOVANEL_UPGRADE_DIR ?? tmpdir(), "tovanel-upgrade-"));
  const folder = join(home, "data", "com.vardoni.zelvoran");
  mkdirSync(folder, { recursive: true, mode: 0o700 });
  copyFileSync(source, join(folder, "data.db"));
  if (existsSync(`${source}-wal`)) copyFileSync(`${source}-wal`, join(folder, "data.db-wal"));
  const started = performance.now();
  const since = () => Math.round(performance.now() - started);
  const proc = spawn(exe, ["--headless", "--key-file", join(home, "key")], {
    env: { ...process.env, HOME: home, XDG_DATA_HOME: join(home, "data"), XDG_CONFIG_HOME: join(home, "config"), NO_COLOR: "1" },
    stdio: ["ignore", "pipe", "ignore"],
  });
  let out = "";
  const base = await new Promise((resolve, reject) => {
    proc.stdout.on("data", (chunk) => {
      out += chunk;
      const m = /Tovanel headless: (http:\/\/127\.0\.0\.1:\d+\/)/.exec(out);
      if (m) resolve(m[1]);
    });
    proc.on("exit", (code) => reject(new Error(`${exe} exited with ${code}`)));
  });
  await (await fetch(base)).text();
  const page = since();
  const key = readFileSync(join(home, "key"), "utf8");
  const call = (cmd) =>
    fetch(`${base}__tovanel/ipc`, {
      method: "POST",
      headers: { "Content-Type": "application/json", "X-Tovanel-Key": encodeURIComponent(key) },
      body: JSON.stringify({ cmd, payload: {} }),
    }).then((r) => r.json());
  const shown = [];
  let waiting = true;
  const watcher = (async () => {
    while (waiting) {
      const answer = await call("plugin:app|startup");
      if (!answer.ok || answer.value.state !== "starting") break;
      const seen = `${answer.value.step} ${answer.value.percent}%`;
      if (shown.at(-1)?.seen !== seen) shown.push({ at: since(), seen });
      await new Promise((r) => setTimeout(r, 100));
    }
  })();
  const status = await call("auth_status");
  const ready = since();
  waiting = false;
  await watcher;
  const stat = readFileSync(`/proc/${proc.pid}/stat`, "utf8");
  const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
  const cpuS = (Number(fields[11]) + Number(fields[12])) / 100;  // clock ticks of 10 ms
  proc.kill("SIGTERM");
  await new Promise((r) => proc.on("exit", r));
  rmSync(home, { recursive: true, force: true });
  const steps = out
    .split("\n")
    .filter((l) => l.includes("step done"))
    .map((l) => l.replace(/^.*step=(\S+).*ms=(\d+).*$/, "$1:$2ms"));
  return { exe, page_ms: page, ready_ms: ready, cpu_s: cpuS, answered: status.ok, shown, steps };
}

for (let round = 0; round < rounds; ++round) {
  // Swapped every other round, so neither build always runs first.
  const order = round % 2 === 0 ? exes : [...exes].reverse();
  for (const exe of order) console.log(JSON.stringify(await once(exe)));
}
