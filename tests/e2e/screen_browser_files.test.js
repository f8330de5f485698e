// In a browser page against the headless run no one answers a file dialog: a save lands in
// the downloads folder under its proposed name, and a pick of a file says in Romanian that
// it needs the program's window instead of doing nothing.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync } from "node:fs";
import { dirname, join } from "node:path";

import { invoke, openProfileItem, startWithCompany, withFailureShot } from "./harness.js";

test("browser page: backups are downloaded, a restore asks for the window", async () => {
  const { page, database } = await startWithCompany();
  const downloads = join(dirname(dirname(dirname(database))), "Downloads");
  const card = page.locator("[data-card=backup]");
  await withFailureShot(page, "browser-files", async () => {
    await openProfileItem(page, "Setări");
    await card.getByText(/arhivă: \d/).waitFor();
    const toasts = page.getByText(new RegExp(`^Backup salvat: ${downloads.replace(/[.*+?^${}()|[\]\\]/g, "\\$&")}/`));
    for (let i = 0; i < 2; i++) {
      await card.getByRole("button", { name: "Descarcă" }).click();
      await toasts.nth(i).waitFor();
    }
    const saved = (await toasts.allInnerTexts()).map((t) => t.replace("Backup salvat: ", "")).sort((a, b) => a.length - b.length);
    assert.match(saved[0], /\/zelvoran_backup_\d{8}\.zip$/);
    assert.equal(saved[1], saved[0].replace(/\.zip$/, " (1).zip"));
    for (const path of saved) {
      assert.ok(existsSync(path));
      assert.match(execFileSync("unzip", ["-l", path], { encoding: "utf8" }), /data\.db/);
    }

    await card.getByRole("button", { name: "Încarcă ZIP" }).click();
    await page.getByText("Alegerea unui fișier sau a unui dosar cere fereastra programului", { exact: false }).waitFor();
    assert.equal((await invoke(page, "list_companies")).length, 1);
  });
});
