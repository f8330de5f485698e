// The rows of the VAT return D300 as the form numbers and names them. A row field is named
// R<row>[_<sub-row>]_<column>: column 1 is the base, column 2 the VAT (R12_1_2 is row 12.1,
// VAT). The detail screen and the XML viewer both label the return's figures from here.

export const D300_ROW_LABELS: Record<string, string> = {
  "1": "Livrări intracomunitare de bunuri, scutite conform art. 294 alin. (2) lit. a) și d)",
  "2": "Regularizări livrări intracomunitare scutite",
  "3": "Livrări de bunuri / prestări de servicii cu locul în afara României, cu drept de deducere",
  "3.1": "Prestări de servicii intracomunitare, nescutite în statul membru în care taxa este datorată",
  "4": "Regularizări privind prestările de servicii intracomunitare",
  "5": "Achiziții intracomunitare de bunuri pentru care cumpărătorul plătește TVA (taxare inversă)",
  "5.1": "din care: de la furnizori înregistrați în scopuri de TVA în statul membru de plecare",
  "6": "Regularizări privind achizițiile intracomunitare de bunuri",
  "7": "Achiziții de bunuri și servicii, altele decât rd. 5 și 6, cu TVA plătită de beneficiar (taxare inversă)",
  "7.1": "din care: achiziții de servicii intracomunitare",
  "8": "Regularizări privind achizițiile de servicii intracomunitare",
  "9": "Livrări de bunuri și prestări de servicii taxabile cu cota 21%",
  "10": "Livrări de bunuri și prestări de servicii taxabile cu cota 11%",
  "11": "Livrări de bunuri și prestări de servicii taxabile cu cota 9%",
  "12": "Achiziții în taxare inversă pe teritoriul național (art. 331), TVA datorată de beneficiar",
  "12.1": "din care: cu cota 21%",
  "12.2": "din care: cu cota 11%",
  "13": "Livrări de bunuri și prestări de servicii în taxare inversă (art. 331)",
  "14": "Livrări și prestări scutite cu drept de deducere, altele decât rd. 1–3 (inclusiv export)",
  "15": "Livrări și prestări scutite fără drept de deducere",
  "16": "Regularizări taxă colectată",
  "17": "TOTAL TAXĂ COLECTATĂ",
  "18": "Achiziții intracomunitare de bunuri (taxare inversă) — taxă deductibilă",
  "18.1": "din care: de la furnizori înregistrați în scopuri de TVA în statul membru de plecare",
  "19": "Regularizări privind achizițiile intracomunitare de bunuri",
  "20": "Achiziții în taxare inversă, altele decât rd. 18 și 19 — taxă deductibilă",
  "20.1": "din care: achiziții de servicii intracomunitare",
  "21": "Regularizări privind achizițiile de servicii intracomunitare",
  "22": "Achiziții de bunuri și servicii taxabile cu cota 21%, altele decât cele de la rd. 25",
  "23": "Achiziții de bunuri și servicii taxabile cu cota 11%, altele decât cele de la rd. 25",
  "24": "Achiziții de bunuri și servicii taxabile cu cota 9%, altele decât cele de la rd. 25",
  "25": "Achiziții în taxare inversă pe teritoriul național (art. 331) — taxă deductibilă",
  "25.1": "din care: cu cota 21%",
  "25.2": "din care: cu cota 11%",
  "26": "Achiziții de bunuri și servicii scutite de taxă sau neimpozabile",
  "26.1": "din care: achiziții de servicii intracomunitare scutite",
  "27": "TOTAL TAXĂ DEDUCTIBILĂ",
  "28": "SUB-TOTAL TAXĂ DEDUSĂ (art. 297–298 sau pro-rata, art. 300)",
  "29": "TVA restituită cumpărătorilor străini",
  "30": "Regularizări taxă dedusă",
  "31": "Ajustări de taxă dedusă (pro-rata, bunuri de capital)",
  "32": "TOTAL TAXĂ DEDUSĂ",
  "33": "Suma negativă a TVA în perioada de raportare (rd. 32 − rd. 17)",
  "34": "Taxă de plată în perioada de raportare (rd. 17 − rd. 32)",
  "35": "Sold TVA de plată din decontul perioadei precedente, neachitat",
  "36": "Regularizări ale soldului de plată",
  "37": "TVA de plată cumulat (rd. 34 + rd. 35 + rd. 36)",
  "38": "Sold negativ al TVA reportat din perioada precedentă, nesolicitat la rambursare",
  "39": "Regularizări ale soldului negativ",
  "40": "Suma negativă a TVA cumulată (rd. 33 + rd. 38 + rd. 39)",
  "41": "Sold de plată al taxei la sfârșitul perioadei (rd. 37 − rd. 40)",
  "42": "Sold negativ al taxei la sfârșitul perioadei (rd. 40 − rd. 37)",
};

export interface RowField {
  /** The form's row number, "9" or "12.1". */
  row: string;
  /** 1 the base, 2 the VAT. */
  column: 1 | 2;
}

/** The row and column a field names; null for any other attribute. */
export function rowField(name: string): RowField | null {
  const m = /^R(\d+)(?:_(\d+))?_([12])$/.exec(name);
  if (!m) return null;
  return { row: m[2] ? `${m[1]}.${m[2]}` : m[1], column: m[3] === "1" ? 1 : 2 };
}

/** "Rd. 9 — Livrări … 21% · bază" for R9_1; other names unchanged. */
export function rowFieldLabel(name: string): string {
  const f = rowField(name);
  if (!f) return name;
  const label = D300_ROW_LABELS[f.row];
  return `Rd. ${f.row}${label ? ` — ${label}` : ""} · ${f.column === 1 ? "bază" : "TVA"}`;
}

export interface D300Row {
  row: string;
  label: string;
  base: number | null;
  vat: number | null;
}

function rowOrder(row: string): number[] {
  return row.split(".").map((p) => Number.parseInt(p, 10));
}

/**
 * The fields of a return joined into its rows, in the form's order; a row whose base and
 * VAT are both absent or 0 is left out unless `all`.
 */
export function d300Rows(fields: { name: string; value: number }[], all = false): D300Row[] {
  const rows = new Map<string, D300Row>();
  for (const f of fields) {
    const rf = rowField(f.name);
    if (!rf) continue;
    const r = rows.get(rf.row) ?? { row: rf.row, label: D300_ROW_LABELS[rf.row] ?? "", base: null, vat: null };
    if (rf.column === 1) r.base = f.value;
    else r.vat = f.value;
    rows.set(rf.row, r);
  }
  return [...rows.values()]
    .filter((r) => all || (r.base ?? 0) !== 0 || (r.vat ?? 0) !== 0)
    .sort((a, b) => {
      const x = rowOrder(a.row);
      const y = rowOrder(b.row);
      return x[0] - y[0] || (x[1] ?? 0) - (y[1] ?? 0);
    });
}

/** Whole-lei figures typed over the return's own: regularisations and carried balances. */
export interface D300Corrections {
  r16Vat?: number | null;
  r30Vat?: number | null;
  row35?: number | null;
  row36?: number | null;
  row38?: number | null;
  row39?: number | null;
}

export interface D300Position {
  /** Row 17 and row 32: total collected and total deducted VAT. */
  collected: number;
  deducted: number;
  /** Row 34 when positive, else row 33 as a negative number. */
  period: number;
  /** Row 41 when positive, else row 42 as a negative number; null without carried balances. */
  end: number | null;
}

/**
 * What the return declares to pay (positive) or to recover (negative): rows 34 / 33 of the
 * computed fields, with typed regularisations and carried balances worked in as the form
 * adds them (rows 37, 40, 41, 42). Null when the return has no rows.
 */
export function d300Position(
  fields: { name: string; value: number }[] | null | undefined,
  typed: D300Corrections = {},
): D300Position | null {
  if (!fields || fields.length === 0) return null;
  const value = (name: string) => fields.find((f) => f.name === name)?.value ?? 0;
  const over = (v: number | null | undefined, computed: number) => (v === null || v === undefined ? computed : v);
  const collected = value("R17_2") - value("R16_2") + over(typed.r16Vat, value("R16_2"));
  const deducted = value("R32_2") - value("R30_2") + over(typed.r30Vat, value("R30_2"));
  const period = collected - deducted;
  const carried = [typed.row35, typed.row36, typed.row38, typed.row39].some((v) => (v ?? 0) !== 0);
  if (!carried) return { collected, deducted, period, end: null };
  const r37 = Math.max(period, 0) + (typed.row35 ?? 0) + (typed.row36 ?? 0);
  const r40 = Math.max(-period, 0) + (typed.row38 ?? 0) + (typed.row39 ?? 0);
  return { collected, deducted, period, end: r37 - r40 };
}
