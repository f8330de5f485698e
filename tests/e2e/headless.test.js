// The start page in Debian chromium against `tovanel --headless`.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { spawn, spawnSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, symlinkSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { request } from "node:http";
import { brotliDecompressSync } from "node:zlib";
import { exe, launchChromium, spawnHeadless } from "./program.js";

let program, base, key, browser;

before(async () => {
  program = await spawnHeadless();
  ({ base, key } = program);
  browser = await launchChromium({ shell: true });
});

after(async () => {
  await browser?.close();
  program?.stop();
});

async function openStartPage() {
  const page = await browser.newPage();
  const violations = [];
  page.on("console", (m) => {
    if (/Content Security Policy/i.test(m.text())) violations.push(m.text());
  });
  await page.goto(`${base}#key=${encodeURIComponent(key)}`);
  await page.waitForSelector("h1");
  return { page, violations };
}

test("the start page loads, runs its hashed theme script and reaches the back end", async () => {
  const { page } = await openStartPage();
  // A new data folder: the front end asks for the first administrator.
  assert.equal(await page.textContent("h1"), "Configurare cont administrator");
  // No stored theme: the pre-paint script leaves the page light.
  assert.equal(await page.evaluate(() => document.documentElement.classList.contains("dark")), false);
  // The key leaves the address bar as soon as the bridge has read it.
  assert.equal(new URL(page.url()).hash, "");
  const info = await page.evaluate(() => window.__TOVANEL_IPC__.invoke("get_app_info"));
  assert.equal(info.name, "Tovanel");
  assert.equal(info.version, "0.9.0");
  // Both rejection forms reach the page as they are.
  const refused = await page.evaluate(() => window.__TOVANEL_IPC__.invoke("list_invoices", {}).catch((e) => e));
  assert.equal(refused, "UNAUTHORIZED");
  await page.close();
});

test("a front-end route loads the entry page with the policy", async () => {
  const page = await browser.newPage();
  const response = await page.goto(`${base}invoices/42`);
  assert.equal(response.status(), 200);
  assert.match(response.headers()["content-security-policy"], /script-src 'self' 'wasm-unsafe-eval' 'sha256-/);
  await page.waitForSelector("#root > *");
  await page.close();
});

test("an inline script without its hash does not run", async () => {
  const { page, violations } = await openStartPage();
  const ran = await page.evaluate(() => {
    window.__injected = false;
    const s = document.createElement("script");
    s.textContent = "window.__injected = true;";
    document.body.appendChild(s);
    return window.__injected;
  });
  assert.equal(ran, false);
  assert.ok(violations.length > 0, "a CSP violation is reported");
  await page.close();
});

test("a fetch to a foreign host is refused by the policy", async () => {
  const { page } = await openStartPage();
  const outcome = await page.evaluate(() =>
    fetch("https://example.invalid/steal").then(() => "fetched", (e) => "refused: " + e.message),
  );
  assert.match(outcome, /^refused/);
  await page.close();
});

// A plain request with the given Accept-Encoding: its status, headers and raw body bytes.
function rawGet(path, acceptEncoding, { method = "GET", body, headers = {} } = {}) {
  const url = new URL(path, base);
  return new Promise((resolve, reject) => {
    const req = request({ host: url.hostname, port: url.port, path: url.pathname, method,
      headers: { "Accept-Encoding": acceptEncoding, ...headers } }, (res) => {
      const chunks = [];
      res.on("data", (c) => chunks.push(c));
      res.on("end", () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks) }));
    });
    req.on("error", reject);
    req.end(body);
  });
}

test("built files go out as their stored brotli stream when taken, plain otherwise; answers are never compressed", async () => {
  const dist = new URL("../../ui/dist/", import.meta.url);
  const script = /src="\/(assets\/index-[^"]+\.js)"/.exec(readFileSync(new URL("index.html", dist), "utf8"))[1];
  const expected = readFileSync(new URL(script, dist));
  for (const [accept, encoding] of [["gzip, deflate, br, zstd", "br"], ["br", "br"], ["gzip, deflate", undefined],
    ["br;q=0, gzip", undefined], ["", undefined]]) {
    const res = await rawGet(`/${script}`, accept);
    assert.equal(res.status, 200, accept);
    assert.equal(res.headers["content-encoding"], encoding, accept);
    assert.deepEqual(encoding ? brotliDecompressSync(res.body) : res.body, expected, accept);
  }
  // The entry page carries the bridge's tag, so it is sent as text.
  const page = await rawGet("/", "br");
  assert.equal(page.headers["content-encoding"], undefined);
  assert.match(page.body.toString(), /<script src="\/__tovanel\/bridge.js">/);
  const answer = await rawGet("/__tovanel/ipc", "gzip, br", {
    method: "POST", body: JSON.stringify({ cmd: "get_app_info", payload: {} }), headers: { "X-Tovanel-Key": encodeURIComponent(key) },
  });
  assert.equal(answer.headers["content-encoding"], undefined);
  assert.equal(JSON.parse(answer.body).value.name, "Tovanel");
});

test("a call without the key, or with a wrong one, is refused", async () => {
  const page = await browser.newPage();
  await page.goto(base);
  await page.waitForSelector("#root > *");
  const answers = await page.evaluate(async () => {
    const call = (k) =>
      fetch("/__tovanel/ipc", {
        method: "POST",
        headers: k === null ? {} : { "X-Tovanel-Key": k },
        body: JSON.stringify({ cmd: "get_app_info", payload: {} }),
      }).then(async (r) => [r.status, await r.json()]);
    return [await call(null), await call("00000000000000000000")];
  });
  for (const [status, body] of answers) {
    assert.equal(status, 403);
    assert.deepEqual(body, { ok: false, value: "invalid invoke key" });
  }
  // Without the key in its address the page's own bridge is refused too.
  const viaBridge = await page.evaluate(() => window.__TOVANEL_IPC__.invoke("get_app_info").catch((e) => e));
  assert.equal(viaBridge, "invalid invoke key");
  await page.close();
});

test("calls asked for together go as one request and each settles with its own answer; a batch is judged like a call", async () => {
  const { page } = await openStartPage();
  const sent = [];
  page.on("request", (r) => r.url().includes("/__tovanel/ipc") && sent.push(new URL(r.url()).pathname));
  const answers = await page.evaluate(async () => {
    const ipc = window.__TOVANEL_IPC__;
    const settled = (p) => p.then((v) => ["ok", v], (e) => ["refused", e]);
    const group = [
      settled(ipc.invoke("get_app_info", {}, { together: "a" })),
      // Not signed in: refused by the gate, the others answered all the same.
      settled(ipc.invoke("list_companies", {}, { together: "a" })),
      settled(ipc.invoke("auth_status", {}, { together: "a" })),
      // Alone in its group: sent as a call of its own.
      settled(ipc.invoke("get_app_info", {}, { together: "b" })),
    ];
    return Promise.all(group);
  });
  assert.deepEqual(answers.map(([state]) => state), ["ok", "refused", "ok", "ok"]);
  assert.deepEqual(answers[0][1], answers[3][1]);
  assert.equal(answers[1][1], "UNAUTHORIZED");
  assert.equal(typeof answers[2][1].authenticated, "boolean");
  assert.deepEqual(sent.sort(), ["/__tovanel/ipc", "/__tovanel/ipc-batch"]);
  const batch = (k, body) =>
    fetch(`${base}__tovanel/ipc-batch`, { method: "POST", headers: { "X-Tovanel-Key": k }, body }).then(
      async (r) => [r.status, await r.json()],
    );
  const line = JSON.stringify({ cmd: "get_app_info", payload: {} });
  assert.deepEqual(await batch("00000000000000000000", `${line}\n${line}`), [403, { ok: false, value: "invalid invoke key" }]);
  // One unreadable line refuses the whole batch, before any of it runs; so do none, or too many.
  for (const body of [`${line}\n{"cmd":`, `${line}\n[1]`, "\n", Array(65).fill(line).join("\n")]) {
    assert.deepEqual(await batch(encodeURIComponent(key), body), [400, { ok: false, value: "invalid message" }]);
  }
  const [status, both] = await batch(encodeURIComponent(key), `${line}\n${line}\n`);
  assert.equal(status, 200);
  assert.deepEqual(both, [{ ok: true, value: answers[0][1] }, { ok: true, value: answers[0][1] }]);
  await page.close();
});

test("the key arrives whole whatever characters it holds, sent percent-encoded", async () => {
  // Every character as %XX: what a drawn key holding "%" and two hex digits needs.
  const encoded = Array.from(Buffer.from(key), (b) => `%${b.toString(16).padStart(2, "0")}`).join("");
  const call = (k) => fetch(`${base}__tovanel/ipc`, {
    method: "POST",
    headers: { "X-Tovanel-Key": k, Origin: base.slice(0, -1) },
    body: JSON.stringify({ cmd: "get_app_info", payload: {} }),
  });
  assert.equal((await call(encoded)).status, 200);
  assert.equal((await call(encodeURIComponent(key))).status, 200);
  // The same bytes under another key stay refused.
  assert.equal((await call(encoded.replace(/%..$/, "%00"))).status, 403);
});

test("a request naming another host or coming from another origin is refused", async () => {
  const port = new URL(base).port;
  const rebinding = await new Promise((resolve, reject) => {
    const req = request({ host: "127.0.0.1", port, path: "/", headers: { Host: `attacker.example:${port}` } },
      (res) => { res.resume(); resolve(res.statusCode); });
    req.on("error", reject);
    req.end();
  });
  assert.equal(rebinding, 403);
  const foreign = await fetch(`${base}__tovanel/ipc`, {
    method: "POST",
    headers: { Origin: "http://attacker.example", "X-Tovanel-Key": key },
    body: JSON.stringify({ cmd: "get_app_info" }),
  });
  assert.equal(foreign.status, 403);
});

test("the printed address carries the key whole, whatever characters it holds", async () => {
  // Half of all keys hold "#", "&" or "%"; a few starts meet some.
  for (let i = 0; i < 4; i++) {
    const program = await spawnHeadless({}, { stderr: "ignore", keyFile: false });
    try {
      assert.match(program.fragment, /^#key=[A-Za-z0-9._~%-]+$/);
      const page = await browser.newPage();
      await page.goto(program.base + program.fragment);
      const info = await page.evaluate(() => window.__TOVANEL_IPC__.invoke("get_app_info").then((v) => v.name, (e) => e));
      assert.equal(info, "Tovanel", `key ${JSON.stringify(program.key)}`);
      await page.close();
    } finally {
      program.stop();
    }
  }
});

// The shell's log keeps one previous file at its limit; below it the file is appended to.
async function startOnce(env) {
  const p = spawn(exe, ["--headless", "--key-file", join(env.HOME, "key")], { env, stdio: ["ignore", "pipe", "ignore"] });
  await new Promise((resolve, reject) => {
    let out = "";
    p.stdout.on("data", (c) => { out += c; if (out.includes("Tovanel headless:")) resolve(); });
    p.on("exit", (code) => reject(new Error(`exited ${code}`)));
  });
  p.kill("SIGTERM");
  await new Promise((r) => p.on("exit", r));
}

// Every writer keeps the limit: a 39999-byte file is not rotated at open, but the program's
// first record would pass the limit, so it begins a new file too (the open boundary itself is
// covered by the shell log's unit test). A small file is appended to.
test("a 40000-byte log is kept as zelvoran.log.1, and so is one of 39999 bytes once a record would pass the limit", async () => {
  for (const [size, rotated] of [[40000, true], [39999, true], [1000, false]]) {
    const home = mkdtempSync(join(tmpdir(), "tovanel-log-"));
    const logs = join(home, "data", "com.vardoni.zelvoran", "logs");
    mkdirSync(logs, { recursive: true });
    const old = "x".repeat(size - 1) + "\n";
    writeFileSync(join(logs, "zelvoran.log"), old);
    await startOnce({ ...process.env, HOME: home, XDG_DATA_HOME: join(home, "data") });
    const now = readFileSync(join(logs, "zelvoran.log"), "utf8");
    if (rotated) {
      assert.equal(readFileSync(join(logs, "zelvoran.log.1"), "utf8"), old, `${size}: previous file kept`);
      assert.ok(!now.startsWith("xxx"), `${size}: a new file was begun`);
      assert.match(now, /File logging enabled/);
    } else {
      assert.ok(!existsSync(join(logs, "zelvoran.log.1")), `${size}: no rotation`);
      assert.ok(now.startsWith(old), `${size}: appended to`);
      assert.match(now.slice(old.length), /File logging enabled/);
    }
    rmSync(home, { recursive: true, force: true });
  }
});

// One process per data folder: a second headless host on the same books, named through a
// link, is refused in Romanian with a status of its own, and so is a window start that finds
// a headless host it cannot hand over to. Once the first has stopped, a start runs.
test("a second start on the same data folder is refused while the first runs", async () => {
  const first = await spawnHeadless();
  try {
    const link = join(first.dir, "link");
    symlinkSync(join(first.dir, "data"), link);
    const env = { ...process.env, HOME: first.dir, XDG_DATA_HOME: link, XDG_RUNTIME_DIR: join(first.dir, "run") };
    delete env.DISPLAY;
    delete env.WAYLAND_DISPLAY;
    for (const args of [["--headless"], []]) {
      const second = spawnSync(exe, args, { env, encoding: "utf8", timeout: 30000 });
      assert.equal(second.status, 75, `${args}: ${second.stderr}`);
      assert.match(second.stderr, /folderul de date .* este folosit de alt proces Tovanel care rulează/);
    }
    assert.equal(first.proc.exitCode, null, "the first host still runs");
    first.proc.kill("SIGTERM");
    await new Promise((r) => first.proc.on("exit", r));
    await startOnce(env);
  } finally {
    first.stop();
  }
});

test("--help and --version answer without a display; an unknown option is an error", () => {
  const env = { ...process.env };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  const run = (...args) => spawnSync(exe, args, { env, encoding: "utf8", timeout: 10000 });

  const help = run("--help");
  assert.equal(help.status, 0);
  assert.match(help.stdout, /Utilizare: tovanel/);
  assert.match(help.stdout, /--headless/);
  assert.equal(run("-h").status, 0);

  const version = run("--version");
  assert.equal(version.status, 0);
  assert.match(version.stdout, /^tovanel \d+\.\d+\.\d+\n$/);

  for (const args of [["--bogus"], ["--port"], ["--port", "abc"], ["--key-file"]]) {
    const wrong = run(...args);
    assert.notEqual(wrong.status, 0, args.join(" "));
    assert.equal(wrong.stdout, "", args.join(" "));
    assert.match(wrong.stderr, /^tovanel: /, args.join(" "));
  }
  assert.match(run("--bogus").stderr, /opțiune necunoscută: --bogus/);
});

// Stored paths are outside input too: received invoices queued for the start-up re-read whose
// kept XML is a FIFO, a folder, a link out of the data folder or a file past the cap never hold
// the start. The program answers, and the re-read behind it names each row it skipped in the
// log and empties the list.
test("a start serves whatever the received invoices' stored paths name, and logs the rows it skipped", async () => {
  const home = mkdtempSync(join(tmpdir(), "tovanel-paths-"));
  const env = { ...process.env, HOME: home, XDG_DATA_HOME: join(home, "data"), XDG_CONFIG_HOME: join(home, "config") };
  const folder = join(home, "data", "com.vardoni.zelvoran");
  const received = join(folder, "archive", "received");
  try {
    await startOnce(env);
    mkdirSync(join(received, "dir.xml"), { recursive: true });
    assert.equal(spawnSync("mkfifo", [join(received, "fifo.xml")]).status, 0);
    writeFileSync(join(home, "outside.xml"), "<Invoice/>");
    symlinkSync(join(home, "outside.xml"), join(received, "link.xml"));
    writeFileSync(join(received, "huge.xml"), "");
    assert.equal(spawnSync("truncate", ["-s", String(50 * 1024 * 1024 + 1), join(received, "huge.xml")]).status, 0);
    const rows = ["fifo", "dir", "link", "huge"];
    const script =
      "import sqlite3,sys\n" +
      "c=sqlite3.connect(sys.argv[1])\n" +
      "c.execute(\"INSERT INTO companies (id, cui, legal_name, address, city, county) VALUES ('c1','RO12345678','Firma SRL','Str. 1','Cluj','CJ')\")\n" +
      "for r in sys.argv[3:]:\n" +
      "  c.execute(\"INSERT INTO received_invoices (id, company_id, anaf_download_id, issuer_cui, issuer_name, total_amount, currency, issue_date, xml_path, status) VALUES (?, 'c1', ?, 'RO1', 'Furnizor', '1.00', 'RON', '2025-01-01', ?, 'NEW')\", ('row-'+r, 'dl-'+r, sys.argv[2]+'/'+r+'.xml'))\n" +
      "  c.execute('INSERT INTO received_reread_pending VALUES (?)', ('row-'+r,))\n" +
      "c.commit()\n";
    const seeded = spawnSync("python3", ["-c", script, join(folder, "data.db"), received, ...rows], { encoding: "utf8" });
    assert.equal(seeded.status, 0, seeded.stderr);

    const p = spawn(exe, ["--headless", "--key-file", join(home, "key")], { env, stdio: ["ignore", "pipe", "ignore"] });
    try {
      await new Promise((resolve, reject) => {
        let out = "";
        p.stdout.on("data", (c) => { out += c; if (out.includes("Tovanel headless:")) resolve(); });
        p.on("exit", (code) => reject(new Error(`exited ${code}`)));
      });
      const log = join(folder, "logs", "zelvoran.log");
      let text = "";
      for (let i = 0; i < 200 && !/Received invoices read again/.test(text); ++i) {
        await new Promise((r) => setTimeout(r, 100));
        text = existsSync(log) ? readFileSync(log, "utf8") : "";
      }
      assert.match(text, /Received invoices read again from their XML.*skipped=4/);
      for (const r of rows) assert.match(text, new RegExp(`nu s-a putut citi fișierul XML.*row-${r}`), r);
    } finally {
      p.kill("SIGTERM");
      await new Promise((r) => p.on("exit", r));
    }
    const left = spawnSync("python3", ["-c", "import sqlite3,sys;print(sqlite3.connect(sys.argv[1]).execute('SELECT COUNT(*) FROM received_reread_pending').fetchone()[0])", join(folder, "data.db")], { encoding: "utf8" });
    assert.equal(left.stdout.trim(), "0");
  } finally {
    rmSync(home, { recursive: true, force: true });
  }
});
