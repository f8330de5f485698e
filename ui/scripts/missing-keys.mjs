// Lists text keys used in the code that the Romanian table lacks (a failure) and those
// the English table lacks (reported only).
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
process.exit(ro.length === 0 ? 0 : 1);
