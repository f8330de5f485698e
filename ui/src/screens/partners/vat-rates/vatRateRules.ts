// The VAT-rate form's checks and the catalogue's list order. The rate stays decimal text
// all the way to the back end; only the range check reads its digits.
import { toNumber } from "../../../lib/format";

export interface VatRate {
  id: string;
  rate: string;
  label: string;
  active: boolean;
  sortOrder: number;
}

export interface VatRateValues {
  rate: string;
  label: string;
  sortOrder: string;
  active: boolean;
}

export interface VatRateInput {
  rate: string;
  label: string;
  active: boolean;
  sortOrder: number;
}

/** A plain decimal from 0 to 100, compared digit by digit so nothing is rounded. */
export function isPercent(text: string): boolean {
  const m = /^(\d+)(?:\.(\d+))?$/.exec(text);
  if (!m) return false;
  const whole = m[1].replace(/^0+(?=\d)/, "");
  const fraction = m[2] ?? "";
  if (whole.length < 3) return true;
  return whole === "100" && /^0*$/.test(fraction);
}

/** The first failed check, as a text key, or null. */
export function vatRateError(v: VatRateValues): string | null {
  const rate = v.rate.trim();
  if (!rate) return "vatRates.form.errRate";
  if (!v.label.trim()) return "vatRates.form.errLabel";
  if (!isPercent(rate)) return "vatRates.form.errRange";
  return null;
}

/** A whole number of at least 0; anything else counts as 0. */
export function sortOrderOf(text: string): number {
  const t = text.trim();
  if (!/^\d+$/.test(t)) return 0;
  const n = Number.parseInt(t, 10);
  return Number.isSafeInteger(n) ? n : 0;
}

export function vatRateInput(v: VatRateValues): VatRateInput {
  return { rate: v.rate.trim(), label: v.label.trim(), active: v.active, sortOrder: sortOrderOf(v.sortOrder) };
}

export function valuesOf(r: VatRate | null): VatRateValues {
  if (!r) return { rate: "", label: "", sortOrder: "0", active: true };
  return { rate: r.rate, label: r.label, sortOrder: String(r.sortOrder), active: r.active };
}

export function sortVatRates(rows: VatRate[]): VatRate[] {
  return [...rows].sort((a, b) => a.sortOrder - b.sortOrder || toNumber(a.rate) - toNumber(b.rate));
}
