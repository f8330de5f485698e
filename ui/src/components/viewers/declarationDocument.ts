// A declaration drawn as the form reads: its title, then titled sections of the root's
// attributes or tables of repeated elements, with the fields named as the form names them.
import { rowField, rowFieldLabel } from "../../lib/d300Rows";
import { MONTH_NAMES } from "../../lib/format";
import type { DocKey } from "./store";

type Section =
  | { kind: "kv"; element: string; title: string; attrs?: string[] }
  | { kind: "table"; element: string; title: string; columns?: string[] };

interface Description {
  title: string;
  root: string;
  sections: Section[];
}

const D300_HEADER = [
  "luna",
  "an",
  "depusReprezentant",
  "bifa_interne",
  "temei",
  "nume_declar",
  "prenume_declar",
  "functie_declar",
  "cui",
  "den",
  "adresa",
  "banca",
  "cont",
  "caen",
  "tip_decont",
  "pro_rata",
  "bifa_cereale",
  "bifa_mob",
  "bifa_disp",
  "bifa_cons",
  "solicit_ramb",
  "nr_evid",
];
const D300_COLLECTED = (
  "R1_1 R9_1 R9_2 R10_1 R10_2 R11_1 R11_2 R12_1 R12_2 R12_1_1 R12_1_2 R12_2_1 R12_2_2 R13_1 " +
  "R16_1 R16_2 R17_1 R17_2"
).split(" ");
const D300_DEDUCTIBLE = (
  "R5_1 R5_2 R7_1 R7_2 R7_1_1 R7_1_2 R18_1 R18_2 R20_1 R20_2 R20_1_1 R20_1_2 R22_1 R22_2 R23_1 " +
  "R23_2 R25_1 R25_2 R25_1_1 R25_1_2 R25_2_1 R25_2_2 R27_1 R27_2 R28_2"
).split(" ");

const DESCRIPTIONS: Partial<Record<DocKey, Description>> = {
  D300: {
    title: "Decont de taxă pe valoarea adăugată (D300)",
    root: "declaratie300",
    sections: [
      { kind: "kv", element: "declaratie300", title: "Antet și date de identificare", attrs: D300_HEADER },
      { kind: "kv", element: "declaratie300", title: "TVA colectată", attrs: D300_COLLECTED },
      { kind: "kv", element: "declaratie300", title: "TVA deductibilă", attrs: D300_DEDUCTIBLE },
      { kind: "kv", element: "declaratie300", title: "Regularizări (cote vechi)", attrs: ["R30_1", "R30_2"] },
      {
        kind: "kv",
        element: "declaratie300",
        title: "Totaluri și solduri",
        attrs: ["R32_2", "R33_2", "R34_2", "R37_2", "R40_2", "R41_2", "R42_2", "totalPlata_A"],
      },
    ],
  },
  D390: {
    title: "Declarație recapitulativă VIES (D390)",
    root: "declaratie390",
    sections: [
      { kind: "kv", element: "declaratie390", title: "Antet și date contribuabil" },
      { kind: "kv", element: "rezumat", title: "Rezumat — totaluri pe coduri" },
      {
        kind: "table",
        element: "operatie",
        title: "Operațiuni intracomunitare",
        columns: ["tip", "tara", "codO", "denO", "baza"],
      },
    ],
  },
  D394: {
    title: "Declarația 394 — livrări/achiziții pe teritoriul național",
    root: "declaratie394",
    sections: [
      { kind: "kv", element: "declaratie394", title: "Antet și identificare" },
      { kind: "kv", element: "informatii", title: "Rezumat general" },
      { kind: "table", element: "rezumat1", title: "Rezumat pe tip partener și cotă" },
      { kind: "table", element: "detaliu", title: "Detalii art. 331" },
      { kind: "table", element: "rezumat2", title: "Rezumat pe cotă TVA" },
      { kind: "table", element: "serieFacturi", title: "Serii de facturi" },
      { kind: "table", element: "op1", title: "Operațiuni pe partener" },
      { kind: "table", element: "op11", title: "Detalii operațiuni art. 331" },
    ],
  },
};

const YES_NO: Record<string, string> = { "0": "Nu", "1": "Da" };
const DA_NU: Record<string, string> = { D: "Da", N: "Nu" };
const PERIOD_TYPES: Record<string, string> = { L: "Lunar", T: "Trimestrial", S: "Semestrial", A: "Anual" };

interface Field {
  label: string;
  values?: Record<string, string>;
}

const COMMON: Record<string, Field> = {
  cui: { label: "Cod fiscal (CUI)" },
  cif: { label: "Cod fiscal (CIF)" },
  den: { label: "Denumire" },
  adresa: { label: "Adresă" },
  an: { label: "An" },
  luna: { label: "Lună" },
  d_rec: { label: "Tip declarație", values: { "0": "Inițială", "1": "Rectificativă" } },
  nume_declar: { label: "Nume declarant" },
  prenume_declar: { label: "Prenume declarant" },
  functie_declar: { label: "Funcție declarant" },
};

const FIELDS: Partial<Record<DocKey, Record<string, Field>>> = {
  D300: {
    depusReprezentant: {
      label: "Depusă de",
      values: { "0": "Depusă de titular", "1": "Depusă de reprezentant/împuternicit" },
    },
    bifa_interne: { label: "Operațiuni interne", values: YES_NO },
    temei: { label: "Temei", values: { "0": "Declarație curentă", "2": "Conform unui act normativ" } },
    banca: { label: "Bancă" },
    cont: { label: "Cont IBAN" },
    caen: { label: "Cod CAEN" },
    tip_decont: { label: "Tip decont", values: PERIOD_TYPES },
    pro_rata: { label: "Pro-rata (%)" },
    bifa_cereale: { label: "Operațiuni cu cereale", values: DA_NU },
    bifa_mob: { label: "Telefoane mobile / dispozitive", values: DA_NU },
    bifa_disp: { label: "Dispozitive electronice", values: DA_NU },
    bifa_cons: { label: "Construcții", values: DA_NU },
    solicit_ramb: { label: "Solicită rambursare", values: DA_NU },
    nr_evid: { label: "Nr. de evidență a plății" },
    totalPlata_A: { label: "Suma de control" },
  },
  D390: {
    telefon: { label: "Telefon" },
    mail: { label: "E-mail" },
    totalPlata_A: { label: "Suma de control" },
    nr_pag: { label: "Nr. pagini" },
    nrOPI: { label: "Nr. operatori intracomunitari" },
    bazaL: { label: "Bază L" },
    bazaT: { label: "Bază T" },
    bazaA: { label: "Bază A" },
    bazaP: { label: "Bază P" },
    bazaS: { label: "Bază S" },
    bazaR: { label: "Bază R" },
    total_baza: { label: "Total bază" },
    tip: {
      label: "Tip",
      values: {
        L: "Livrări intracomunitare de bunuri",
        T: "Livrări ulterioare în operațiuni triunghiulare",
        A: "Achiziții intracomunitare de bunuri",
        P: "Prestări intracomunitare de servicii",
        S: "Achiziții intracomunitare de servicii",
        R: "Livrări intracomunitare de bunuri (regim special agricultori)",
      },
    },
    tara: { label: "Țara" },
    codO: { label: "Cod operator" },
    denO: { label: "Denumire operator" },
    baza: { label: "Bază" },
  },
  D394: {
    tip_D394: { label: "Tip D394", values: PERIOD_TYPES },
    sistemTVA: { label: "Sistem TVA", values: { "0": "Standard", "1": "La încasare" } },
    op_efectuate: { label: "Operațiuni efectuate", values: YES_NO },
    tip_partener: {
      label: "Tip partener",
      values: {
        "1": "Pers. înregistrată în scop TVA",
        "2": "Pers. juridică neînregistrată",
        "3": "Persoană fizică",
        "4": "Nerezident",
      },
    },
    cota: { label: "Cotă (%)" },
    cuiP: { label: "CUI partener" },
    denP: { label: "Denumire partener" },
    nrFact: { label: "Nr. facturi" },
    baza: { label: "Bază" },
    tva: { label: "TVA" },
    nrFactPR: { label: "Nr. facturi (art. 331)" },
    codPR: { label: "Cod bun (art. 331)" },
    bazaPR: { label: "Bază (art. 331)" },
    tvaPR: { label: "TVA (art. 331)" },
    nr_BF_i1: { label: "Nr. bonuri fiscale (I1)" },
    incasari_i1: { label: "Încasări prin casa de marcat (I1)" },
    incasari_i2: { label: "Alte încasări (I2)" },
  },
};

function field(key: DocKey, name: string): Field {
  const own = FIELDS[key]?.[name] ?? COMMON[name];
  if (own) return own;
  if (key === "D300" && rowField(name)) return { label: rowFieldLabel(name) };
  return { label: name };
}

function shown(key: DocKey, name: string, value: string): string {
  const f = field(key, name);
  if (name === "luna") {
    const m = Number.parseInt(value, 10);
    if (m >= 1 && m <= 12) return MONTH_NAMES[m - 1];
  }
  return f.values?.[value] ?? value;
}

export type DeclSection =
  | { kind: "kv"; title: string; rows: [string, string][] }
  | { kind: "table"; title: string; columns: string[]; rows: string[][] };

export interface DeclarationView {
  title: string;
  sections: DeclSection[];
}

const attrNames = (el: Element) =>
  Array.from(el.attributes)
    .map((a) => a.name)
    .filter((n) => n !== "xmlns" && !n.startsWith("xmlns:"));

/** The titled view of a declaration the viewer knows; null for any other document. */
export function declarationView(doc: Document, key: DocKey | string | null | undefined): DeclarationView | null {
  const d = key ? DESCRIPTIONS[key as DocKey] : undefined;
  const root = doc.documentElement;
  if (!d || root.localName !== d.root) return null;
  const k = key as DocKey;
  const all = [root, ...Array.from(root.getElementsByTagName("*"))];
  const sections: DeclSection[] = [];
  const covered = new Set<string>();
  for (const s of d.sections) {
    const els = all.filter((e) => e.localName === s.element);
    covered.add(s.element);
    if (els.length === 0) continue;
    if (s.kind === "kv") {
      const el = els[0];
      const names = (s.attrs ?? attrNames(el)).filter((n) => el.hasAttribute(n));
      if (names.length === 0) continue;
      sections.push({
        kind: "kv",
        title: s.title,
        rows: names.map((n) => [field(k, n).label, shown(k, n, el.getAttribute(n) ?? "")]),
      });
    } else {
      const columns = s.columns ?? [...new Set(els.flatMap(attrNames))];
      sections.push({
        kind: "table",
        title: els.length > 1 ? `${s.title} (${els.length})` : s.title,
        columns: columns.map((c) => field(k, c).label),
        rows: els.map((e) => columns.map((c) => (e.hasAttribute(c) ? shown(k, c, e.getAttribute(c) ?? "") : ""))),
      });
    }
  }
  // Attributes of an element whose sections each list their own, and that none lists:
  // shown too, so no figure of the file is hidden.
  for (const element of new Set(d.sections.filter((s) => s.kind === "kv" && s.attrs).map((s) => s.element))) {
    const el = all.find((e) => e.localName === element);
    if (!el) continue;
    const listed = new Set(
      d.sections.flatMap((s) => (s.kind === "kv" && s.element === element ? (s.attrs ?? []) : [])),
    );
    const rest = attrNames(el).filter((n) => !listed.has(n));
    if (rest.length > 0)
      sections.push({
        kind: "kv",
        title: "Alte câmpuri",
        rows: rest.map((n) => [field(k, n).label, shown(k, n, el.getAttribute(n) ?? "")]),
      });
  }
  // Any other element type with attributes, in order of first appearance.
  const others = new Map<string, Element[]>();
  for (const e of all)
    if (!covered.has(e.localName) && attrNames(e).length > 0)
      others.set(e.localName, [...(others.get(e.localName) ?? []), e]);
  for (const [name, els] of others) {
    const columns = [...new Set(els.flatMap(attrNames))];
    sections.push({
      kind: "table",
      title: name,
      columns: columns.map((c) => field(k, c).label),
      rows: els.map((e) => columns.map((c) => shown(k, c, e.getAttribute(c) ?? ""))),
    });
  }
  return { title: d.title, sections };
}
