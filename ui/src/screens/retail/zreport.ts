// Sums of a Z report computed as the back end does: exact decimals, never floats.
import { ZERO, add, compare, parseDec, sub, toText, type Dec } from "../../lib/decimal";
import { fieldNumber } from "../../lib/numbers";

/** The canonical text of a typed amount ("12,50" -> "12.50"); the text itself when no number. */
export function amountText(typed: string): string {
  return fieldNumber(typed) ?? typed.trim();
}

function dec(text: string | null | undefined): Dec {
  return parseDec(amountText(text ?? "")) ?? ZERO;
}

/** numerar + card + tichete with exactly two decimals (halves away from zero). */
export function zTotal(numerar: string, card: string, tichete: string): string {
  return fixed2(add(add(dec(numerar), dec(card)), dec(tichete)));
}

export function fixed2(value: Dec): string {
  let d = value;
  if (d.scale > 2) {
    const cut = 10n ** BigInt(d.scale - 2);
    const neg = d.digits < 0n;
    const abs = neg ? -d.digits : d.digits;
    let q = abs / cut;
    if ((abs % cut) * 2n >= cut) q += 1n;
    d = { digits: neg ? -q : q, scale: 2 };
  }
  d = { digits: d.digits * 10n ** BigInt(2 - d.scale), scale: 2 };
  return toText(d);
}

export interface VatRow {
  rate: string;
  baza: string;
  tva: string;
}

/** Σ(bază + TVA) of the lines. */
export function vatSum(lines: VatRow[]): Dec {
  return lines.reduce((s, l) => add(s, add(dec(l.baza), dec(l.tva))), ZERO);
}

/** Whether two amounts differ by at most one ban (0.01). */
export function withinBan(a: Dec, b: Dec): boolean {
  const diff = sub(a, b);
  const abs = diff.digits < 0n ? { digits: -diff.digits, scale: diff.scale } : diff;
  return compare(abs, { digits: 1n, scale: 2 }) <= 0;
}

export function decOf(text: string | null | undefined): Dec {
  return dec(text);
}

/** The VAT of the lines at one rate ("21" matches "21.00"), two decimals; null when none has it. */
export function vatOfRate(lines: VatRow[], rate: number): string | null {
  const at = lines.filter((l) => Number.parseFloat(l.rate) === rate);
  return at.length === 0 ? null : fixed2(at.reduce((s, l) => add(s, dec(l.tva)), ZERO));
}
