// Starts the program the way the README tells a user to (scripts/start, headless), asks it one
// question through its host and stops it. Data and settings go to a folder of its own.
import { spawn } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, mkdirSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

const root = new URL("..", import.meta.url).pathname;
const dir = mkdtempSync(join(tmpdir(), "tovanel-start-"));
const keyFile = join(dir, "key");
for (const sub of ["data", "config", "run"]) mkdirSync(join(dir, sub), { mode: 0o700 });
const proc = spawn(join(root, "scripts/start"), ["--headless", "--key-file", keyFile], {
  env: { ...process.env, XDG_DATA_HOME: join(dir, "data"), XDG_CONFIG_HOME: join(dir, "config"), XDG_RUNTIME_DIR: join(dir, "run") },
  stdio: ["ignore", "pipe", "inherit"],
});
const fail = (why) => {
  console.error(`start check: ${why}`);
  proc.kill("SIGKILL");
  rmSync(dir, { recursive: true, force: true });
  process.exit(1);
};
// The start may have to build the program first.
const timer = setTimeout(() => fail("no address within 30 minutes"), 30 * 60 * 1000);
const base = await new Promise((resolve) => {
  let out = "";
  proc.stdout.on("data", (chunk) => {
    out += chunk;
    process.stdout.write(chunk);
    const m = /Tovanel headless: (http:\/\/127\.0\.0\.1:\d+\/)\n/.exec(out);
    if (m) resolve(m[1]);
  });
  proc.on("exit", (code) => fail(`scripts/start ended with ${code} before serving`));
});
clearTimeout(timer);
proc.removeAllListeners("exit");
const key = readFileSync(keyFile, "utf8");
const answer = await fetch(`${base}__tovanel/ipc`, {
  method: "POST",
  headers: { "Content-Type": "application/json", "X-Tovanel-Key": encodeURIComponent(key) },
  body: JSON.stringify({ cmd: "get_app_info", payload: {} }),
})
  .then((r) => r.json())
  .catch((e) => fail(`get_app_info: ${e.message}`));
if (!answer?.ok || typeof answer.value?.version !== "string") fail(`get_app_info answered ${JSON.stringify(answer)}`);
const exited = new Promise((resolve) => proc.on("exit", resolve));
proc.kill("SIGTERM");
// The limit's timer is unref'd: once the program has stopped it must not hold node for 15 s.
const code = await Promise.race([exited, new Promise((r) => setTimeout(() => r("timeout"), 15000).unref())]);
rmSync(dir, { recursive: true, force: true });
if (code === "timeout") fail("the program did not stop within 15 s of SIGTERM");
console.log(`start check: scripts/start served get_app_info (version ${answer.value.version}) and stopped`);
