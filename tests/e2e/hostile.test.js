// Hostile local clients against `tovanel --headless`: without the key, or with it but sending
// what no page sends. The program must keep answering, keep its memory and keep its files.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { get } from "node:http";
import net from "node:net";
import { readFileSync, statSync } from "node:fs";
import { join } from "node:path";
import { spawnHeadless } from "./program.js";

let program, base, port, key, origin;

before(async () => {
  // The common umask: files made without an explicit mode would be readable by everyone.
  process.umask(0o022);
  program = await spawnHeadless({}, { stderr: "ignore" });
  ({ base, key } = program);
  port = Number(new URL(base).port);
  origin = base.slice(0, -1);
});

after(() => program?.stop());

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// One call as a page makes it; `timeout` only keeps a starved call from hanging the test.
async function call(cmd, payload = {}, { timeout = 10000, raw } = {}) {
  const r = await fetch(`${base}__tovanel/ipc`, {
    method: "POST",
    headers: { "X-Tovanel-Key": encodeURIComponent(key), "Content-Type": "application/json", Origin: origin },
    body: raw ?? JSON.stringify({ cmd, payload }),
    signal: AbortSignal.timeout(timeout),
  });
  return { status: r.status, headers: r.headers, body: await r.json() };
}

// A raw exchange: the head, then `bodySize` bytes of `fill` (or `body`) written as fast as the
// server takes them, until the answer's status line arrives or the connection ends.
function exchange({ head, body, bodySize = 0, fill = "x" }) {
  return new Promise((resolve) => {
    const socket = net.connect(port, "127.0.0.1");
    let answer = "";
    let sent = 0;
    let done = false;
    const finish = () => {
      if (done) return;
      done = true;
      socket.destroy();
      const m = /^HTTP\/1\.1 (\d{3})/.exec(answer);
      resolve({ status: m ? Number(m[1]) : 0, text: answer, sent });
    };
    const block = Buffer.alloc(1 << 20, fill);
    const pump = () => {
      while (!done && sent < bodySize) {
        const n = Math.min(block.length, bodySize - sent);
        sent += n;
        if (!socket.write(n === block.length ? block : block.subarray(0, n))) return socket.once("drain", pump);
      }
    };
    socket.on("connect", () => {
      socket.write(head);
      if (body !== undefined) {
        socket.write(body);
        sent = body.length;
      } else pump();
    });
    socket.on("data", (d) => {
      answer += d;
      if (/\r\n\r\n/.test(answer) && /^HTTP\/1\.1 \d{3}/.test(answer)) {
        const len = /content-length: (\d+)/i.exec(answer);
        const bodyStart = answer.indexOf("\r\n\r\n") + 4;
        if (len && answer.length - bodyStart >= Number(len[1])) finish();
      }
    });
    socket.on("error", finish);
    socket.on("close", finish);
  });
}

const ipcHead = (length, { withKey = false, extra = "" } = {}) =>
  `POST /__tovanel/ipc HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\nContent-Type: application/json\r\n` +
  (withKey ? `X-Tovanel-Key: ${encodeURIComponent(key)}\r\n` : "") +
  (length === null ? "" : `Content-Length: ${length}\r\n`) + extra + "\r\n";

function rssMb() {
  const m = /VmRSS:\s+(\d+) kB/.exec(readFileSync(`/proc/${program.proc.pid}/status`, "utf8"));
  return Number(m[1]) / 1024;
}

test("a body nested 70,000 levels deep is refused for its key, and deep text with the key as malformed", async () => {
  const nested = "[".repeat(70000) + "]".repeat(70000);
  const body = `{"cmd":"get_app_info","payload":${nested}}`;
  const withoutKey = await exchange({ head: ipcHead(Buffer.byteLength(body)), body });
  assert.equal(withoutKey.status, 403);
  assert.match(withoutKey.text, /"invalid invoke key"/);
  const withKey = await call(null, null, { raw: body });
  assert.equal(withKey.status, 400);
  assert.deepEqual(withKey.body, { ok: false, value: "invalid message" });
  const info = await call("get_app_info");
  assert.equal(info.body.value.name, "Tovanel");
});

test("a key given twice is refused with the argument error", async () => {
  const r = await call(null, null, {
    raw: '{"cmd":"auth_login","payload":{"username":"ana","username":"ion","password":"parola-lunga"}}',
  });
  assert.equal(r.status, 200);
  assert.deepEqual(r.body, {
    ok: false,
    value:
      "Date invalide pentru câmpul „username” al comenzii auth_login: câmp dat de două ori " +
      "(duplicate field `username`)",
  });
});

test("a poll flag that is not a boolean gets 400 and the usual rejection body", async () => {
  const r = await call(null, null, { raw: '{"cmd":"list_notifications","payload":{},"poll":"yes"}' });
  assert.equal(r.status, 400);
  assert.deepEqual(r.body, { ok: false, value: "invalid message" });
  for (const [name, value] of r.headers) assert.doesNotMatch(`${name}: ${value}`, /exception|type_error|json\./i);
});

test("open event streams, slow clients and 2,000 idle connections leave calls answered", async () => {
  const held = [];
  for (let i = 0; i < 8; i++) {
    await new Promise((resolve, reject) => {
      const req = get({ host: "127.0.0.1", port, path: `/__tovanel/events?key=${encodeURIComponent(key)}`, agent: false }, (res) => {
        assert.equal(res.statusCode, 200);
        resolve();
      });
      req.on("error", reject);
      held.push(req);
    });
  }
  const sockets = [];
  const head = ipcHead(40, { withKey: true });
  for (let i = 0; i < 8; i++) {
    const s = net.connect(port, "127.0.0.1");
    s.on("error", () => {});
    let at = 0;
    const drip = setInterval(() => { if (at < head.length) s.write(head[at++]); }, 1000);
    s.on("close", () => clearInterval(drip));
    sockets.push({ s, drip });
  }
  await Promise.all(Array.from({ length: 2000 }, () => new Promise((resolve) => {
    const s = net.connect(port, "127.0.0.1", resolve);
    s.on("error", resolve);
    sockets.push({ s });
  })));
  try {
    await sleep(1500);
    for (let i = 0; i < 5; i++) {
      const r = await call("get_app_info", {}, { timeout: 3000 });
      assert.equal(r.body.value.name, "Tovanel");
    }
  } finally {
    for (const { s, drip } of sockets) {
      if (drip) clearInterval(drip);
      s.destroy();
    }
    for (const req of held) req.destroy();
  }
});

test("an oversized body gets 413 and memory stays flat; without the key it gets 403 unread", async () => {
  await call("get_app_info");
  const before = rssMb();
  const announced = await exchange({ head: ipcHead(1 << 30, { withKey: true }), bodySize: 1 << 30 });
  assert.equal(announced.status, 413);
  const noKey = await exchange({ head: ipcHead(1 << 30), bodySize: 1 << 30 });
  assert.equal(noKey.status, 403);
  // Without a length the cap is counted while reading.
  const chunked = [];
  const piece = "x".repeat(1 << 20);
  for (let i = 0; i < 66; i++) chunked.push(`${(1 << 20).toString(16)}\r\n${piece}\r\n`);
  const unannounced = await exchange({
    head: ipcHead(null, { withKey: true, extra: "Transfer-Encoding: chunked\r\n" }),
    body: chunked.join("") + "0\r\n\r\n",
  });
  assert.equal(unannounced.status, 413);
  await sleep(500);
  assert.ok(rssMb() - before < 48, `resident memory grew from ${before} MB to ${rssMb()} MB`);
  assert.equal((await call("get_app_info")).body.value.name, "Tovanel");
});

test("a refused 20 MB name leaves a short log line and the log keeps its limit", async () => {
  const name = "plugin:x\nFAKE [ERROR] forged line " + "n".repeat(20 * 1024 * 1024);
  const body = JSON.stringify({ cmd: name, payload: {} });
  const withoutKey = await exchange({ head: ipcHead(Buffer.byteLength(body)), body });
  assert.equal(withoutKey.status, 403);
  const withKey = await call(null, null, { raw: body });
  assert.equal(withKey.body.ok, false);
  const log = join(program.dir, "data", "com.vardoni.zelvoran", "logs", "zelvoran.log");
  const text = readFileSync(log, "utf8");
  assert.ok(text.length <= 40000, `log of ${text.length} bytes`);
  const lines = text.split("\n");
  assert.ok(lines.every((l) => l.length < 400), "every line stays short");
  assert.ok(!lines.some((l) => l.startsWith("FAKE")), "no line is forged");
  assert.match(text, /plugin command refused command=plugin:x\\nFAKE/);
});

test("resident memory after 50 logins stays within 20 MB of idle", async () => {
  const setup = await call("auth_setup_admin", { username: "admin", password: "parola-foarte-lunga" });
  assert.equal(setup.body.ok, true, JSON.stringify(setup.body));
  await call("auth_logout");
  await sleep(300);
  const idle = rssMb();
  const attempts = [];
  for (let i = 0; i < 50; i++) {
    const username = i % 3 === 0 ? "nimeni" : "admin";
    const password = i % 2 === 0 ? "parola-foarte-lunga" : "gresita-gresita";
    attempts.push(() => call("auth_login", { username, password }));
  }
  // Ten at a time, so the hashes run on many worker threads.
  for (let i = 0; i < attempts.length; i += 10) await Promise.all(attempts.slice(i, i + 10).map((f) => f()));
  await sleep(300);
  const after = rssMb();
  assert.ok(after - idle <= 20, `idle ${idle.toFixed(1)} MB, after 50 logins ${after.toFixed(1)} MB`);
});

test("the data folder is 0700 and the database, its WAL and shared memory and the log are 0600", () => {
  const data = join(program.dir, "data", "com.vardoni.zelvoran");
  const mode = (p) => statSync(p).mode & 0o777;
  assert.equal(mode(data), 0o700);
  assert.equal(mode(join(data, "logs")), 0o700);
  for (const file of ["data.db", "data.db-wal", "data.db-shm", "logs/zelvoran.log"]) {
    assert.equal(mode(join(data, file)), 0o600, file);
  }
});
