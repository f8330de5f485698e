// A start that takes a while, in Debian chromium against `tovanel --headless`: the window
// answers at once with the start's step and share done while an older file is upgraded, the
// calls it makes meanwhile wait for the start instead of failing, and the page turns into the
// interface once the upgrade is done; a start that fails shows its message instead.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { mkdirSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";

import { exe, invoke, startProgram, tempFolder, withFailureShot } from "./harness.js";
import { launchChromium, spawnHeadless } from "./program.js";

const writer = join(dirname(exe), "tests", "tovanel_older_schema");

// A file as a build of an older schema left it: every migration but the last `pending`.
function olderSchema(database, pending) {
  execFileSync(writer, [database, String(pending)], { stdio: ["ignore", "ignore", "inherit"] });
}

// Another program holding the file's write lock: the upgrade waits for it (up to the
// database's busy timeout of 5 s), so the start lasts as long as the test needs.
async function holdWriteLock(database) {
  const cli = spawn("sqlite3", [database], { stdio: ["pipe", "pipe", "inherit"] });
  await new Promise((resolve) => {
    let out = "";
    cli.stdout.on("data", (c) => {
      out += c;
      if (out.includes("held")) resolve();
    });
    cli.stdin.write("BEGIN IMMEDIATE;\nSELECT 'held';\n");
  });
  return () => new Promise((resolve) => {
    cli.on("exit", resolve);
    cli.stdin.end("COMMIT;\n.quit\n");
  });
}

test("an upgrade start shows its step and share, holds the page's calls, then the interface", async (t) => {
  const home = tempFolder("tovanel-upgrade-");
  const folder = join(home, "com.vardoni.zelvoran");
  mkdirSync(folder, { recursive: true, mode: 0o700 });
  const database = join(folder, "data.db");
  olderSchema(database, 3);
  const release = await holdWriteLock(database);
  let released = false;
  try {
    // The page opens while the start is still under way.
    const [program, browser] = await Promise.all([
      spawnHeadless({ XDG_DATA_HOME: home }, { ready: false }),
      launchChromium({ shell: true }),
    ]);
    t.after(async () => {
      await browser.close();
      program.stop();
    });
    const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
    const violations = [];
    page.on("console", (m) => /Content Security Policy/i.test(m.text()) && violations.push(m.text()));
    await page.goto(`${program.base}#key=${encodeURIComponent(program.key)}`);
    await withFailureShot(page, "startup-upgrade", async () => {
      const shown = page.getByTestId("startup");
      await shown.waitFor({ timeout: 4000 });
      assert.match(await shown.innerText(), /Actualizare bază de date/);
      assert.match(await shown.innerText(), /\d+% finalizat/);
      const bar = shown.getByRole("progressbar");
      const percent = Number(await bar.getAttribute("aria-valuenow"));
      assert.ok(percent >= 0 && percent < 100, `share done ${percent}`);

      // The start's question tells the step and share and nothing else, and only to a
      // caller with the key.
      const progress = await invoke(page, "plugin:app|startup");
      assert.deepEqual(Object.keys(progress).sort(), ["percent", "state", "step"]);
      assert.equal(progress.state, "starting");
      assert.equal(progress.step, "upgrading");
      const refused = await page.evaluate(async () => {
        const r = await fetch("/__tovanel/ipc", {
          method: "POST",
          headers: { "Content-Type": "application/json", "X-Tovanel-Key": "x" },
          body: JSON.stringify({ cmd: "plugin:app|startup", payload: {} }),
        });
        return { status: r.status, body: await r.text() };
      });
      assert.equal(refused.status, 403);
      assert.doesNotMatch(refused.body, /upgrading|percent/);

      // A call made while the books are being upgraded waits for them.
      const early = invoke(page, "auth_status");
      await release();
      released = true;
      const status = await early;
      assert.equal(status.authenticated, false);

      await page.getByText("Configurare cont administrator").waitFor();
      assert.equal(await shown.count(), 0);
      assert.deepEqual(await invoke(page, "plugin:app|startup"), { state: "ready" });
    });
    assert.deepEqual(violations, []);
  } finally {
    if (!released) await release();
  }
});

test("a start that cannot open the books shows why instead of the interface", async () => {
  const home = tempFolder("tovanel-nostart-");
  // A file where the data folder belongs: it can be neither created nor opened.
  writeFileSync(join(home, "com.vardoni.zelvoran"), "");
  const { page } = await startProgram({ XDG_DATA_HOME: home });
  await withFailureShot(page, "startup-failed", async () => {
    const alert = page.getByRole("alert");
    await alert.getByText("Programul nu a putut porni").waitFor();
    assert.match(await alert.innerText(), /Baza de date nu a putut fi deschisă sau actualizată\./);
    assert.equal(await page.getByText("Configurare cont administrator").count(), 0);
    assert.equal(await page.getByPlaceholder("Nume utilizator").count(), 0);
  });
});
