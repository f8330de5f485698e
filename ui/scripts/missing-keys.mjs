// Lists text keys used in the code that the Romanian table lacks (a failure) and those
// the English table lacks (reported only); then the Romanian texts written in the code
// itself rather than looked up, which an English interface would show untranslated
// (reported only), and the English entries left in Romanian.
import { readdirSync, readFileSync, statSync } from "node:fs";
import { join } from "node:path";

const root = new URL("../src/", import.meta.url).pathname;
const files = [];
(function walk(dir) {
  for (const name of readdirSync(dir)) {
    const p = join(dir, name);
    if (statSync(p).isDirectory()) walk(p);
    else if (/\.tsx?$/.test(name) && !/\.test\.tsx?$/.test(name)) files.push(p);
  }
})(root);

function load(lang) {
  const table = {};
  const dir = join(root, "locales", lang);
  for (const name of readdirSync(dir))
    table[name.replace(/\.json$/, "")] = JSON.parse(readFileSync(join(dir, name), "utf8"));
  return table;
}
const tables = { ro: load("ro"), en: load("en") };
const areas = Object.keys(tables.ro);

function has(table, key) {
  const lookup = (k) =>
    k.split(".").reduce((node, part) => (node && typeof node === "object" ? node[part] : undefined), table);
  if (typeof lookup(key) === "string") return true;
  // A block's name, handed to a shared piece that reads its keys below it.
  if (typeof lookup(key) === "object") return true;
  return ["_one", "_few", "_other"].some((s) => typeof lookup(key + s) === "string");
}

const used = new Set();
const pattern = new RegExp(`["'\`]((?:${areas.join("|")})\\.[A-Za-z0-9_.]+)["'\`]`, "g");
for (const f of files) for (const m of readFileSync(f, "utf8").matchAll(pattern)) used.add(m[1]);
// Keys built from a prefix and a variable part are checked by their literal prefix only.
for (const f of files) for (const m of readFileSync(f, "utf8").matchAll(/`((?:[a-zA-Z]+\.)+)\$\{/g)) used.delete(m[1]);

const missing = (lang) => [...used].filter((k) => !has(tables[lang], k)).sort();
const ro = missing("ro");
const en = missing("en");
console.log(`${used.size} keys used in the code`);
for (const k of en) console.log(`en: missing ${k}`);
for (const k of ro) console.log(`ro: MISSING ${k}`);
console.log(`missing in ro: ${ro.length}, missing in en: ${en.length}`);

// Texts Romanian in both languages by design: the refusal outside the desktop shell, the
// error texts derived from error kinds, county names, official forms and documents drawn
// as filed, and texts sent to others (e-mails, payment notes).
const ROMANIAN_BY_DESIGN = [
  "Root.tsx",
  "api/client.ts",
  "lib/counties.ts",
  "lib/d300Rows.ts",
  "components/viewers/",
  "screens/invoices/rules.ts",
  "screens/payments/supplierPayments.ts",
  "screens/settings/TemplateCard.tsx",
];
const ROMANIAN = /[ăâîșțşţĂÂÎȘȚŞŢ]/;
// Comments out, lines kept; then string literals and the text between JSX tags.
const uncommented = (text) =>
  text.replace(/\/\*[\s\S]*?\*\//g, (c) => c.replace(/[^\n]/g, " ")).replace(/(^|[^:"'`\\])\/\/.*$/gm, "$1");
const literal = /"((?:[^"\\\n]|\\.)*)"|'((?:[^'\\\n]|\\.)*)'|`((?:[^`\\]|\\.)*)`|>([^<>{}\n]+)</g;
let built = 0;
for (const f of files) {
  const rel = f.slice(root.length);
  if (rel.startsWith("locales/") || ROMANIAN_BY_DESIGN.some((d) => rel.startsWith(d))) continue;
  const text = uncommented(readFileSync(f, "utf8"));
  for (const m of text.matchAll(literal)) {
    const s = m[1] ?? m[2] ?? m[3] ?? m[4];
    // A character class of letters, not a text.
    if (!ROMANIAN.test(s) || /^\[|\]$/.test(s) || /[\\^]\[|\[\^/.test(s)) continue;
    const line = text.slice(0, m.index).split("\n").length;
    console.log(`code: ${rel}:${line} ${s.trim().slice(0, 80)}`);
    built++;
  }
}
let untranslated = 0;
const walkSame = (ro, en, path) => {
  for (const [k, v] of Object.entries(en ?? {})) {
    const key = path ? `${path}.${k}` : k;
    if (v && typeof v === "object") walkSame(ro?.[k], v, key);
    else if (typeof v === "string" && v === ro?.[k] && ROMANIAN.test(v)) {
      console.log(`en: Romanian ${key} "${v.slice(0, 60)}"`);
      untranslated++;
    }
  }
};
walkSame(tables.ro, tables.en, "");
console.log(`Romanian texts built in code: ${built}, English entries left in Romanian: ${untranslated}`);
process.exit(ro.length === 0 ? 0 : 1);
