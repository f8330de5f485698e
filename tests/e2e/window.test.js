// The desktop window under Xvfb: the page reaches the back end through the script message
// handler, messages without the right key never reach the gate, a second start hands over.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { spawn, spawnSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { exe, removeFolder, spawnHeadless } from "./program.js";

const artifacts = process.env.TOVANEL_ARTIFACTS ?? new URL("./artifacts", import.meta.url).pathname;
let display;
let xvfb;

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function waitFor(check, ms, what, proc) {
  const shot = () => spawnSync("import", ["-display", display, "-window", "root", join(artifacts, "timeout.png")]);
  const end = Date.now() + ms;
  while (Date.now() < end) {
    const v = check();
    if (v) return v;
    if (proc && (proc.exitCode !== null || proc.signalCode !== null)) {
      shot();
      throw Object.assign(new Error(`the window ended (exit ${proc.exitCode}, signal ${proc.signalCode}) while waiting for ${what}\n${proc.output.slice(-4000)}`), { ended: true });
    }
    await sleep(200);
  }
  shot();
  throw new Error(`timed out waiting for ${what}` + (proc ? `\n${proc.output}` : ""));
}

function start(dir, extraEnv = {}) {
  mkdirSync(join(dir, "run"), { recursive: true, mode: 0o700 });
  const env = {
    ...process.env,
    DISPLAY: display,
    HOME: dir,
    XDG_DATA_HOME: join(dir, "data"),
    XDG_CONFIG_HOME: join(dir, "config"),
    XDG_RUNTIME_DIR: join(dir, "run"),
    TOVANEL_WINDOW_PROBE: join(dir, "probe.json"),
    NO_COLOR: "1",
    // No session bus: the tray and notifications fail fast instead of auto-launching one.
    DBUS_SESSION_BUS_ADDRESS: `unix:path=${join(dir, "no-bus")}`,
    // WebKit's own sandbox cannot start as root in CI; the test only.
    WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS: "1",
    // Software rendering on the virtual display.
    WEBKIT_DISABLE_DMABUF_RENDERER: "1",
    WEBKIT_DISABLE_COMPOSITING_MODE: "1",
    LIBGL_ALWAYS_SOFTWARE: "1",
    ...extraEnv,
  };
  const proc = spawn(exe, [], { env, cwd: dir, stdio: ["ignore", "pipe", "pipe"] });
  proc.output = "";
  proc.stdout.on("data", (c) => (proc.output += c));
  proc.stderr.on("data", (c) => (proc.output += c));
  proc.exited = new Promise((resolve) => proc.on("exit", (code) => resolve(code)));
  proc.env = env;
  return proc;
}

// The first WebKit start on a fresh virtual display sometimes never maps its window; a
// start that shows nothing within 25 s is retried (at most three times in all).
async function startReady(dir, extraEnv = {}, ms = 40000) {
  for (let attempt = 1; ; attempt++) {
    const proc = start(dir, extraEnv);
    try {
      const result = await waitFor(() => probe(dir), ms, "the window's page", proc);
      return { proc, result };
    } catch (e) {
      proc.kill("SIGKILL");
      await proc.exited;
      if (attempt === 3 || e.ended) throw e;
    }
  }
}

function probe(dir) {
  const file = join(dir, "probe.json");
  return existsSync(file) ? JSON.parse(readFileSync(file, "utf8")) : null;
}

before(async () => {
  // Xvfb picks a free display itself and names it on the extra pipe.
  xvfb = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", "1600x1000x24", "-nolisten", "tcp"], {
    stdio: ["ignore", "ignore", "ignore", "pipe"],
  });
  display = await new Promise((resolve, reject) => {
    let text = "";
    xvfb.stdio[3].on("data", (c) => {
      text += c;
      if (text.includes("\n")) resolve(`:${text.trim()}`);
    });
    xvfb.on("exit", (code) => reject(new Error(`Xvfb exited with ${code}`)));
  });
  mkdirSync(artifacts, { recursive: true });
});

after(() => xvfb?.kill("SIGTERM"));

test("the window answers through the page, refuses bad keys, hands over a second start", async () => {
  const dir = mkdtempSync(join(tmpdir(), "tovanel-win-"));
  const { proc: first, result } = await startReady(dir);
  try {
    assert.equal(result.info.resolved.name, "Tovanel");
    assert.equal(result.info.resolved.version, "0.9.0");
    assert.equal(result.invoices.rejected, "UNAUTHORIZED");
    assert.deepEqual(result.wrong, { ok: false, value: "invalid invoke key" });
    assert.deepEqual(result.none, { ok: false, value: "invalid invoke key" });
    // The style sheet applied: the page's own background, not the browser's white.
    assert.equal(result.background, "rgb(246, 247, 249)");
    // The start page's own two (the session and the companies, sent together) and the
    // probe's two: the refused messages never got there.
    assert.equal(result.handedToProgram, 4);
    assert.equal(result.refusedKeys, 2);

    spawnSync("import", ["-display", display, "-window", "root", join(artifacts, "window.png")]);

    const second = spawnSync(exe, [], { env: first.env, cwd: dir, timeout: 20000 });
    assert.equal(second.status, 0);
    await waitFor(() => first.output.includes("second start handed over"), 10000, "the hand-over");
    assert.equal(first.exitCode, null, "the first window stays");

    first.kill("SIGTERM");
    assert.equal(await first.exited, 0);
  } finally {
    first.kill("SIGKILL");
    // WebKit's helper processes may still write into the home after the program has exited.
    removeFolder(dir);
  }
});

test("without a usable data folder the window opens and gated commands are unavailable", async () => {
  const dir = mkdtempSync(join(tmpdir(), "tovanel-win-"));
  mkdirSync(join(dir, "data"), { recursive: true });
  // A file where the data folder belongs: it can be neither created nor opened, even as root.
  writeFileSync(join(dir, "data", "com.vardoni.zelvoran"), "");
  const { proc, result } = await startReady(dir);
  try {
    assert.equal(result.invoices.rejected, "SERVICE_UNAVAILABLE");
    assert.match(proc.output, /Failed to initialize SQLite pool/);
    proc.kill("SIGTERM");
    assert.equal(await proc.exited, 0);
  } finally {
    proc.kill("SIGKILL");
    removeFolder(dir);
  }
});

// Signed in, every screen of the sidebar and a dialog on each, several rounds over: thousands
// of answers through the bridge, and the window must outlive them all.
test("the window outlives a signed-in walk through every screen", async () => {
  const dir = mkdtempSync(join(tmpdir(), "tovanel-win-"));
  const data = join(dir, "data");
  // Every outside service the screens may reach is asked of a closed loopback port.
  const offline = Object.fromEntries(
    ["BNR", "RELEASE", "VAT_REGISTER", "VIES", "ANAF_API", "ANAF_OAUTH", "ANAF_SPV", "SMARTBILL"].map((s) => [`TOVANEL_${s}_URL`, "https://127.0.0.1:9"]),
  );
  const seed = await spawnHeadless({ ...offline, XDG_DATA_HOME: data });
  try {
    const call = async (cmd, payload) => {
      const answer = await fetch(`${seed.base}__tovanel/ipc`, {
        method: "POST",
        headers: { "Content-Type": "application/json", "X-Tovanel-Key": encodeURIComponent(seed.key) },
        body: JSON.stringify({ cmd, payload }),
      }).then((r) => r.json());
      assert.ok(answer.ok, `${cmd}: ${JSON.stringify(answer.value)}`);
    };
    await call("auth_setup_admin", { username: "admin", password: "parola-sigura" });
    await call("auth_login", { username: "admin", password: "parola-sigura" });
    await call("create_company", { input: { cui: "RO12345674", legalName: "Firma Test SRL", address: "Str. A 1", city: "București", county: "B" } });
  } finally {
    const exited = new Promise((r) => seed.proc.once("exit", r));
    seed.stop();
    await exited;
  }
  const rounds = Number(process.env.TOVANEL_WALK_ROUNDS ?? 3);
  const drive = join(dir, "walk.js");
  writeFileSync(drive, readFileSync(new URL("./window_walk.js", import.meta.url), "utf8").replace("__ROUNDS__", String(rounds)).replace("__CALLS__", "10"));
  const started = Date.now();
  const { proc, result } = await startReady(dir, { ...offline, TOVANEL_WINDOW_DRIVE: drive }, 300000);
  try {
    assert.equal(result.error, undefined, `${result.error}\n${proc.output}`);
    assert.equal(proc.exitCode, null, "the window is still up");
    assert.ok(result.screens >= 20, `only ${result.screens} screens walked`);
    assert.ok(result.dialogs >= result.screens, `only ${result.dialogs} dialogs opened`);
    assert.ok(result.handedToProgram >= 2000, `only ${result.handedToProgram} answers`);
    console.log(`walked ${result.screens} screens ${rounds} times, ${result.dialogs} dialogs, ${result.handedToProgram} answers, ${Math.round((Date.now() - started) / 1000)} s`);
    proc.kill("SIGTERM");
    assert.equal(await proc.exited, 0);
  } finally {
    proc.kill("SIGKILL");
    removeFolder(dir);
  }
});
