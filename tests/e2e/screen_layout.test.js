// The frame as a new user meets it, in Debian chromium against `tovanel --headless`: the
// dark first paint, the shortcuts and the palette's searches, long names at 1280 and
// 1024 px, sorting, the unsaved-changes question, deleting the active company, the
// password reset and a read-only user's lists.
import { test } from "node:test";
import assert from "node:assert/strict";
import { join } from "node:path";

import { MOTION, artifacts, expectText, expectValue, invoke, login, scriptDialogs, startProgram, startWithCompany, withFailureShot } from "./harness.js";

const STATE = "tavirodex-app-state";

test("a dark theme, stored or followed from the system, paints dark before any script of the page runs", async () => {
  const { page, violations } = await startProgram({}, MOTION);
  await page.getByText("Configurare cont administrator").waitFor();
  // Without the main chunk only the inline pre-paint script can set the theme.
  await page.route(/\/assets\/index-[^/]*\.js$/, (route) => route.abort());
  const firstPaint = async (theme, scheme) => {
    await page.emulateMedia({ colorScheme: scheme });
    await page.evaluate(([key, t]) => localStorage.setItem(key, JSON.stringify({ state: { theme: t }, version: 2 })), [STATE, theme]);
    await page.reload();
    return page.evaluate(() => ({
      dark: document.documentElement.classList.contains("dark"),
      bg: getComputedStyle(document.body).backgroundColor,
      lang: document.documentElement.lang,
      icon: document.querySelector("link[rel=icon]")?.getAttribute("href"),
    }));
  };
  const dark = await firstPaint("dark", "light");
  assert.deepEqual(dark, { dark: true, bg: "rgb(20, 21, 24)", lang: "en", icon: "/tovanel.png" });
  assert.equal((await firstPaint("system", "dark")).dark, true);
  assert.equal((await firstPaint("system", "light")).dark, false);
  assert.equal((await firstPaint("light", "dark")).dark, false);
  const icon = await page.request.get(new URL("/tovanel.png", page.url()).href);
  assert.equal(icon.headers()["content-type"], "image/png");
  assert.deepEqual(violations, []);
});

test("a pressed button or link moves its icon, for the primary pointer only and never under reduced motion", async () => {
  const { page, violations } = await startWithCompany({}, {}, MOTION);
  await withFailureShot(page, "icon-press", async () => {
    // The durations of the icon's running animations while the pointer is held on `target`.
    const held = async (target, icon, button = "left") => {
      const box = await target.boundingBox();
      await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
      await page.mouse.down({ button });
      const running = await icon.evaluate((el) => el.getAnimations().map((a) => a.effect.getTiming().duration));
      await page.mouse.up({ button });
      await page.waitForFunction((el) => el.getAnimations().length === 0, await icon.elementHandle());
      return running;
    };
    const bell = page.getByTestId("bell");
    const bellIcon = bell.locator("svg[data-icon=bell]");
    assert.deepEqual(await held(bell, bellIcon, "right"), []);
    await page.emulateMedia({ reducedMotion: "reduce" });
    assert.deepEqual(await held(bell, bellIcon), []);
    await page.keyboard.press("Escape");
    await page.emulateMedia({ reducedMotion: "no-preference" });
    assert.deepEqual(await held(bell, bellIcon), [850]);
    await page.keyboard.press("Escape");
    // In the sidebar a bell-like icon swings longer, the rest for 900 ms.
    const spv = page.locator("[data-nav=mesaje-spv]");
    assert.deepEqual(await held(spv, spv.locator("[data-icon]")), [1300]);
    const overview = page.locator("[data-nav=privire]");
    assert.deepEqual(await held(overview, overview.locator("[data-icon]")), [900]);
    const sync = page.locator("[data-spv-sync]");
    assert.deepEqual(await held(sync, sync.locator("[data-icon]")), [1500]);
    // A plain secondary button and a disabled one keep their icons still; a main one moves.
    await page.evaluate(() => {
      const svg = '<svg class="icon" data-icon="refresh" width="16" height="16"><circle cx="8" cy="8" r="6"/></svg>';
      const box = document.createElement("div");
      box.id = "press-probe";
      box.style.cssText = "position:fixed;top:200px;left:400px;z-index:9999;display:flex;gap:8px";
      box.innerHTML = `<button class="btn" data-probe="secondary">${svg}</button><button class="btn primary" disabled data-probe="disabled">${svg}</button><button class="btn primary" data-probe="main">${svg}</button>`;
      document.body.append(box);
    });
    for (const [probe, expected] of [["secondary", []], ["disabled", []], ["main", [900]]]) {
      const button = page.locator(`[data-probe=${probe}]`);
      assert.deepEqual(await held(button, button.locator("svg")), expected, probe);
    }
    await page.evaluate(() => document.getElementById("press-probe").remove());
  });
  assert.deepEqual(violations, []);
});

test("layout: shortcuts, palette search, long names, sorting, unsaved changes, deleting the active company, users", async () => {
  const { page, companyId, violations } = await startWithCompany({}, {}, MOTION);
  // Questions are answered by the headless shell's yes unless an answer is queued here.
  const confirms = [];
  const asked = await scriptDialogs(page, { confirms });
  const longName = `${"Societatea Comercială De Distribuție ".repeat(8)}SRL`.slice(0, 300);

  await withFailureShot(page, "layout", async () => {
    // The search box names the shortcut as this platform writes it.
    await expectText(page.locator(".topbar .search kbd"), /^Ctrl\+K$/, "textContent");

    await invoke(page, "create_contact", { input: { companyId, contactType: "BOTH", legalName: "Exemplu Distribuție SRL", country: "RO" } });
    await invoke(page, "create_product", { companyId, input: { name: "Exemplu șurub M8", unit: "buc", unitPrice: "7.123", vatRate: "21", vatCategory: "S" } });
    const second = await invoke(page, "create_company", {
      input: { cui: "RO18590303", legalName: longName, address: "Str. B 2", city: "Cluj-Napoca", county: "CJ" },
    });

    // "G C" and "G D", as the palette lists them.
    await page.locator("body").press("g");
    await page.locator("body").press("c");
    await page.getByTestId("contacts").waitFor();
    // "Ambele" is both a customer and a supplier.
    for (const tab of ["Clienți", "Furnizori"]) {
      await page.getByRole("tab", { name: new RegExp(`^${tab}`) }).click();
      await page.getByTestId("contacts").locator("tbody tr", { hasText: "Exemplu Distribuție SRL" }).waitFor();
    }
    await page.locator("body").press("g");
    await page.locator("body").press("d");
    await page.getByTestId("dashboard").getByRole("heading", { name: "Privire generală" }).waitFor();

    // The palette finds contacts and products by what is typed.
    await page.keyboard.press("Control+k");
    const palette = page.getByTestId("palette");
    await palette.locator("input").fill("Exemplu");
    await palette.getByText("Exemplu Distribuție SRL").waitFor();
    await palette.getByText("Exemplu șurub M8").waitFor();
    await palette.getByText("Exemplu șurub M8").click();
    await page.getByTestId("products").waitFor();
    // A price stored with three decimals shows all three.
    await expectText(page.locator('tr[data-product="Exemplu șurub M8"]'), /7,123/, "textContent");

    // A 300-character name wraps in its cell; the actions stay on the row's line; nothing
    // is cut at 1280 or 1024 px.
    // The group's extra entries were opened at the start.
    await page.locator("[data-nav=companii]").click();
    const list = page.getByTestId("companies-list");
    // The second company was made behind the screen's back: fetch the list again.
    await list.getByRole("button", { name: "Reîncarcă" }).click();
    const longRow = list.locator("tbody tr", { hasText: "Societatea Comercială" });
    await longRow.waitFor();
    for (const width of [1280, 1024]) {
      await page.setViewportSize({ width, height: 800 });
      const fit = await page.evaluate(() => {
        const content = document.querySelector(".content");
        const table = document.querySelector("[data-testid=companies-list] table");
        return { scroll: content.scrollWidth, client: content.clientWidth, table: table.getBoundingClientRect().right, doc: document.documentElement.scrollWidth };
      });
      assert.ok(fit.scroll <= fit.client, `content overflows at ${width}: ${JSON.stringify(fit)}`);
      assert.ok(fit.doc <= width, `page wider than ${width}`);
      const rowBox = await longRow.boundingBox();
      for (const button of await longRow.locator(".row-actions > *").all()) {
        const b = await button.boundingBox();
        assert.ok(b.y >= rowBox.y && b.y + b.height <= rowBox.y + rowBox.height, "action outside its row");
      }
      const tops = await Promise.all((await longRow.locator(".row-actions > *").all()).map(async (b) => (await b.boundingBox()).y));
      assert.equal(new Set(tops).size, 1, "actions on more than one line");
      await page.screenshot({ path: join(artifacts, `layout-long-name-${width}.png`) });
    }
    await page.setViewportSize({ width: 1280, height: 800 });

    // Columns sort: by name, then the other way.
    const names = async () =>
      (await list.locator("tbody tr td:nth-child(2)").allTextContents()).map((n) => (n.includes("Firma Test") ? "F" : "S"));
    await list.getByRole("button", { name: "Denumire" }).click();
    assert.deepEqual(await names(), ["F", "S"]);
    await list.getByRole("button", { name: "Denumire" }).click();
    assert.deepEqual(await names(), ["S", "F"]);

    // An unsaved edit asks before leaving; declining stays, accepting leaves.
    await list.locator("tbody tr", { hasText: "Firma Test SRL" }).getByRole("link", { name: "Editează" }).click();
    const edit = page.getByTestId("company-edit");
    await edit.locator("input[name=city]").fill("Brașov");
    asked.length = 0;
    confirms.push(false);
    await page.locator("[data-nav=clienti]").click();
    await page.waitForTimeout(300);
    await edit.waitFor();
    await expectValue(edit.locator("input[name=city]"), "Brașov");
    confirms.push(true);
    await page.locator("[data-nav=clienti]").click();
    await page.getByTestId("contacts").waitFor();
    assert.deepEqual(
      asked.map((a) => a.message),
      Array(2).fill("Aveți modificări nesalvate. Sigur părăsiți pagina? Modificările se vor pierde."),
    );

    // Deleting the active company leaves the other one active, in the list and the switcher.
    await page.locator("[data-nav=companii]").click();
    const longOne = list.locator("tbody tr", { hasText: "Societatea Comercială" });
    await longOne.getByRole("button", { name: "Setează ca activă" }).click();
    await longOne.getByText("Activă", { exact: true }).waitFor();
    await longOne.getByRole("button", { name: "Șterge" }).click();
    await page.getByText(/^Compania Societatea Comercială .* a fost ștearsă\.$/).waitFor();
    await list.locator("tbody tr", { hasText: "Firma Test SRL" }).getByText("Activă", { exact: true }).waitFor();
    await expectText(page.getByTestId("company-switcher"), /Firma Test SRL12345674$/, "textContent");
    assert.ok(second.id);

    // Users: the reset asks for the password twice; the last login shows its time.
    await invoke(page, "create_user", { input: { username: "ana", password: "parola-ana-1", role: "viewer" } });
    await page.getByTestId("profile").click();
    await page.locator(".popover").getByText("Utilizatori", { exact: true }).click();
    await expectText(page.locator("tr[data-user=admin]"), /\d{2}\.\d{2}\.\d{4} \d{2}:\d{2}/, "textContent");
    await page.locator("tr[data-user=ana]").getByRole("button", { name: "Resetare parolă" }).click();
    const dialog = page.getByRole("dialog");
    await dialog.getByPlaceholder("Introduceți parola nouă").fill("parola-ana-2");
    await dialog.getByPlaceholder("Confirmare parolă").fill("parola-ana-3");
    await dialog.getByRole("button", { name: "Resetați parola" }).click();
    await dialog.getByText("Parolele nu corespund.").waitFor();
    await dialog.getByPlaceholder("Confirmare parolă").fill("parola-ana-2");
    await dialog.getByRole("button", { name: "Resetați parola" }).click();
    await page.getByText("Parola utilizatorului ana a fost resetată.").waitFor();

    // A read-only user is offered no action the gate would refuse.
    await page.getByTestId("profile").click();
    await page.getByTestId("logout").click();
    await login(page, "ana", "parola-ana-2");
    await page.getByTestId("layout").waitFor();
    await page.locator("[data-nav=clienti]").click();
    await page.getByTestId("contacts").locator("tbody tr", { hasText: "Exemplu Distribuție SRL" }).waitFor();
    for (const name of ["Contact nou", "Editează", "Șterge"])
      assert.equal(await page.getByTestId("contacts").getByRole("button", { name }).count(), 0, name);
    await page.locator("[data-nav=articole]").click();
    await page.locator('tr[data-product="Exemplu șurub M8"]').waitFor();
    for (const name of ["Articol nou", "Editează", "Șterge"])
      assert.equal(await page.getByTestId("products").getByRole("button", { name }).count(), 0, name);
    await page.screenshot({ path: join(artifacts, "layout-viewer.png") });
  });
  assert.deepEqual(violations, []);
});
