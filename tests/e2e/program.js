// Starting `tovanel --headless` on a fresh data folder, and Debian chromium to drive it.
// Shared by the browser tests and the benchmarks that measure the built program.
import { spawn } from "node:child_process";
import { createRequire } from "node:module";
import { copyFileSync, existsSync, mkdirSync, mkdtempSync, readFileSync, renameSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

export const exe = process.env.TOVANEL_EXE ?? new URL("../../build/tovanel", import.meta.url).pathname;

/**
 * Removes a folder a program or its browser may still be writing into for a moment after it
 * was stopped: the removal tries again over a folder that was not empty yet.
 */
export function removeFolder(dir) {
  rmSync(dir, { recursive: true, force: true, maxRetries: 20, retryDelay: 50 });
}

/**
 * Waits until the program's start has ended (ready or failed): it answers before that. A poll
 * that loses its connection (a kept-alive one the server closed as it was reused) is asked
 * again; a start that has not ended within `limitMs` fails.
 */
export async function untilStarted(base, key, limitMs = 120000) {
  const until = Date.now() + limitMs;
  for (;;) {
    const answer = await fetch(`${base}__tovanel/ipc`, {
      method: "POST",
      headers: { "Content-Type": "application/json", "X-Tovanel-Key": encodeURIComponent(key) },
      body: JSON.stringify({ cmd: "plugin:app|startup", payload: {} }),
    })
      .then((r) => r.json())
      .catch((e) => {
        if (Date.now() > until) throw e;
        return { ok: true, value: { state: "starting" } };
      });
    if (!answer.ok || answer.value.state !== "starting") return;
    if (Date.now() > until) throw new Error(`still starting after ${limitMs} ms`);
    await new Promise((r) => setTimeout(r, 20));
  }
}

/** The books' file in a data folder of the program's. */
export function booksFile(dataHome) {
  return join(dataHome, "com.vardoni.zelvoran", "data.db");
}

/**
 * The books as a first start leaves them, made once per build of the program and kept in the
 * temporary folder for every scenario after: creating the tables of a fresh file took about
 * half a second of processor time at each start, nearly all of the start. The file is copied
 * once the program that made it has stopped, and published under its name by a rename, so a
 * scenario beside it never copies half of it.
 */
let template;
function startedBooks() {
  if (!template) {
    template = (async () => {
      const { size, mtimeMs } = statSync(exe);
      const file = join(tmpdir(), `tovanel-e2e-books-${size}-${Math.trunc(mtimeMs)}.db`);
      if (existsSync(file)) return file;
      const first = await spawnHeadless({}, { stderr: "ignore" });
      await new Promise((resolve) => {
        first.proc.once("exit", resolve);
        first.proc.kill("SIGTERM");
      });
      const made = booksFile(join(first.dir, "data"));
      // A stop that left its log behind would leave part of the books in it.
      if (existsSync(`${made}-wal`)) throw new Error("the first start left its books' log");
      const staged = `${file}.${process.pid}`;
      copyFileSync(made, staged);
      renameSync(staged, file);
      await first.stop();
      return file;
    })();
  }
  return template;
}

/**
 * The program with its own data folder; resolves once it names its address and, unless
 * `ready` is false, its start has ended (its books are open). Without a key file the key
 * comes from the printed address's fragment (`fragment` keeps it as printed). With `started`,
 * the folder begins with the books a first start leaves (unless `extraEnv` names a data folder
 * of its own), so the program opens them instead of creating them.
 */
export async function spawnHeadless(extraEnv = {}, { stderr = "inherit", keyFile: useKeyFile = true, ready = true, started = false } = {}) {
  const books = started && !("XDG_DATA_HOME" in extraEnv) ? await startedBooks() : null;
  const dir = mkdtempSync(join(tmpdir(), "tovanel-"));
  if (books) {
    const file = booksFile(join(dir, "data"));
    mkdirSync(join(file, ".."), { recursive: true, mode: 0o700 });
    copyFileSync(books, file);
  }
  const keyFile = join(dir, "key");
  const proc = spawn(exe, ["--headless", ...(useKeyFile ? ["--key-file", keyFile] : [])], {
    // The BNR's rates and the release server's forms catalogue are asked of a closed loopback
    // port unless a test brings its own: a start asks for both, and the internet's answer (or
    // a failed name look-up) takes a time of its own.
    env: { TOVANEL_BNR_URL: "https://127.0.0.1:9", TOVANEL_RELEASE_URL: "https://127.0.0.1:9", ...process.env, HOME: dir, XDG_DATA_HOME: join(dir, "data"), XDG_CONFIG_HOME: join(dir, "config"), ...extraEnv },
    stdio: ["ignore", "pipe", stderr],
  });
  // A loaded machine (the whole suite at once) can take a while to create a fresh database.
  let timer;
  const [base, fragment] = await new Promise((resolve, reject) => {
    let out = "";
    proc.stdout.on("data", (chunk) => {
      out += chunk;
      const m = /Tovanel headless: (http:\/\/127\.0\.0\.1:\d+\/)(#\S*)?\n/.exec(out);
      if (m) resolve([m[1], m[2] ?? ""]);
    });
    proc.on("exit", (code) => reject(new Error(`tovanel exited with ${code}`)));
    timer = setTimeout(() => reject(new Error("tovanel did not start")), 60000);
    timer.unref();
  }).catch((e) => {
    // A program that never named its address is stopped here: left running, it holds the
    // test run open until the runner's own time limit.
    proc.kill("SIGKILL");
    rmSync(dir, { recursive: true, force: true });
    throw e;
  }).finally(() => clearTimeout(timer));
  const key = useKeyFile ? readFileSync(keyFile, "utf8") : decodeURIComponent(fragment.replace(/^#key=/, ""));
  // The folder goes once the program has ended: until then it may still write its last log
  // lines and the statistics it refreshes as it closes. One that does not end is killed.
  const stop = async () => {
    if (proc.exitCode === null && proc.signalCode === null) {
      const exited = new Promise((resolve) => proc.once("exit", resolve));
      proc.kill("SIGTERM");
      const killer = setTimeout(() => proc.kill("SIGKILL"), 15000);
      await exited;
      clearTimeout(killer);
    }
    removeFolder(dir);
  };
  if (ready) {
    const exited = new Promise((_, reject) => proc.once("exit", (code) => reject(new Error(`exited with ${code}`))));
    await Promise.race([untilStarted(base, key), exited]).catch(async (e) => {
      await stop();
      throw new Error(`tovanel did not end its start: ${e.cause ?? e}`);
    });
  }
  return { proc, dir, base, key, fragment, stop };
}

// playwright-core is installed beside the tests; the benchmarks run from elsewhere.
const require = createRequire(import.meta.url);

/**
 * Debian's chromium; with `shell`, its headless shell: the same engine without the browser's
 * own layer above the pages, in which a scenario takes about a third less processor time. The
 * tests use the shell; the benchmarks keep the whole browser their figures were taken in.
 */
export function launchChromium({ shell = false } = {}) {
  const { chromium } = require("playwright-core");
  return chromium.launch({
    executablePath: shell ? "/usr/bin/chromium-headless-shell" : "/usr/bin/chromium",
    args: ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
      "--disable-background-networking", "--disable-component-update", "--disable-sync"],
  });
}
