// Time from the start of `tovanel --headless` to the first painted form of a new data
// folder (the administrator setup, the form a first start shows), over a few runs.
// Run by hand: node bench/frontend_first_paint.mjs [runs]
import { spawn } from "node:child_process";
import { createRequire } from "node:module";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

const require = createRequire(new URL("../ui/package.json", import.meta.url));
const { chromium } = require("playwright-core");
const exe = process.env.TOVANEL_EXE ?? new URL("../build/tovanel", import.meta.url).pathname;
const runs = Number(process.argv[2] ?? 5);

const browser = await chromium.launch({
  executablePath: "/usr/bin/chromium",
  args: ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
    "--disable-background-networking", "--disable-component-update", "--disable-sync"],
});
const times = [];
for (let i = 0; i < runs; i++) {
  const dir = mkdtempSync(join(tmpdir(), "tovanel-paint-"));
  const keyFile = join(dir, "key");
  const started = performance.now();
  const proc = spawn(exe, ["--headless", "--key-file", keyFile], {
    env: { ...process.env, HOME: dir, XDG_DATA_HOME: join(dir, "data"), XDG_CONFIG_HOME: join(dir, "config") },
    stdio: ["ignore", "pipe", "ignore"],
  });
  const base = await new Promise((resolve) => {
    let out = "";
    proc.stdout.on("data", (c) => {
      out += c;
      const m = /Tovanel headless: (http:\/\/127\.0\.0\.1:\d+\/)/.exec(out);
      if (m) resolve(m[1]);
    });
  });
  const page = await browser.newPage();
  await page.goto(`${base}#key=${encodeURIComponent(readFileSync(keyFile, "utf8"))}`);
  await page.getByText("Configurare cont administrator").waitFor();
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r())));
  times.push(performance.now() - started);
  await page.close();
  proc.kill("SIGTERM");
  rmSync(dir, { recursive: true, force: true });
}
await browser.close();
times.sort((a, b) => a - b);
console.log(`first painted form: median ${times[Math.floor(times.length / 2)].toFixed(0)} ms, ` +
  `min ${times[0].toFixed(0)} ms, max ${times[times.length - 1].toFixed(0)} ms over ${runs} runs`);
