// Run in the desktop window's page (as the body of an async function): signs in, then walks
// every screen of the sidebar and opens a dialog on each, `rounds` times over. Native dialogs
// (file choosers, message boxes, the opener) are answered in the page, so nothing blocks the walk.
// Returns null until the page is ready; the answer names what was walked.
if (document.readyState !== "complete" || !window.__TOVANEL_IPC__) return null;
const ipc = window.__TOVANEL_IPC__;
const invokeAgain = (cmd) => ipc.invoke(cmd, {}).catch(() => null);
if (!ipc.__walked) {
  ipc.__walked = true;
  const invoke = ipc.invoke.bind(ipc);
  ipc.invoke = (cmd, args) => (/^plugin:(dialog|opener)\|/.test(cmd) ? Promise.resolve(null) : invoke(cmd, args));
  window.confirm = () => false;
  window.alert = () => {};
  window.prompt = () => null;
  window.print = () => {};
}
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const until = async (what, check, ms = 20000) => {
  const end = Date.now() + ms;
  for (;;) {
    const v = check();
    if (v) return v;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(40);
  }
};
const visible = (el) => el && el.offsetParent !== null && !el.disabled;
const type = (input, text) => {
  const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
  setter.call(input, text);
  input.dispatchEvent(new Event("input", { bubbles: true }));
};
const modal = () => document.querySelector(".modal");
const ROUNDS = __ROUNDS__;
// Buttons that would send, delete, export or leave are not pressed.
const AVOID = /Șterge|Trimite|Depune|Sincroniz|Export|Descarcă|Salvează|Import|Încarcă|Deschide|Ieșire|Deconect|Anulează|Stornează|Blochează|Închide|Restaur|Copie|Tipăr|Imprim|PDF|Verifică|Generează|Validează|Rulează|Calculează|Aprobă|Plătește|Emite|Închei/i;

const user = await until("the sign-in", () => document.querySelector('input[placeholder="Nume utilizator"]'), 30000);
type(user, "admin");
type(document.querySelector('input[placeholder="Parolă"]'), "parola-sigura");
[...document.querySelectorAll("button")].find((b) => b.textContent.trim() === "Autentificare").click();
await until("the layout", () => document.querySelector('[data-testid="layout"] .nav a[data-nav]'), 30000);

const screens = new Set();
const openers = new Map();
// Besides what the screens ask for, each visit asks the same few things again, as a page left
// open long does: the answers are what the window has to outlive.
const CALLS = __CALLS__;
const again = async () => {
  for (let i = 0; i < CALLS; i++) await Promise.all([invokeAgain("get_app_info"), invokeAgain("list_companies")]);
};
let dialogs = 0;
for (let round = 0; round < ROUNDS; round++) {
  for (const more of document.querySelectorAll(".nav-more")) if (/Mai multe/.test(more.textContent)) more.click();
  await sleep(50);
  const keys = [...document.querySelectorAll(".nav a[data-nav]")].map((a) => a.dataset.nav);
  for (const key of keys) {
    const link = document.querySelector(`.nav a[data-nav="${key}"]`);
    if (!link) continue;
    link.click();
    screens.add(key);
    await until(`the screen ${key}`, () => link.classList.contains("active"), 10000).catch(() => {});
    await Promise.all([sleep(200), again()]);
    const content = document.querySelector("main.content");
    const candidates = content ? [...content.querySelectorAll("button")].filter((b) => visible(b) && !AVOID.test(b.textContent)) : [];
    // The button that opened this screen's dialog in an earlier round is tried first.
    // A screen where none opened one is not searched again.
    const known = openers.get(key);
    const order = known === undefined ? candidates.slice(0, 4) : known < 0 ? [] : [candidates[known], ...candidates.slice(0, 4)];
    if (known === undefined) openers.set(key, -1);
    for (const button of order) {
      if (!button || !link.classList.contains("active")) continue;
      button.click();
      const opened = await until("a dialog", modal, 500).catch(() => null);
      if (!opened) continue;
      openers.set(key, candidates.indexOf(button));
      dialogs++;
      await sleep(150);
      opened.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }));
      await until("the dialog to close", () => !modal(), 3000).catch(() => {
        const backdrop = document.querySelector(".modal-backdrop");
        backdrop?.dispatchEvent(new MouseEvent("mousedown", { bubbles: true }));
      });
      await until("the dialog to close", () => !modal(), 3000).catch(() => {});
      break;
    }
    if (modal()) throw new Error(`a dialog of ${key} stayed open`);
  }
}
return JSON.stringify({ screens: screens.size, dialogs, rounds: ROUNDS });
