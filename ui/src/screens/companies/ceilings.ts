// Rules of the tax-ceiling monitor, apart from its display.

export type Level = "ok" | "approaching" | "exceeded" | "na" | "none";

export interface TaxRegimeStatus {
  taxRegime: string;
  ytdTurnoverRon: string;
  ceilingRon: string;
  pct: number;
  level: Level;
  note?: string | null;
  cashVatPlafonRon: string;
  cashVatLevel: Level;
  cashVatNote?: string | null;
  /** The EUR rate kept for the previous year's end (decimal text), none when not kept. */
  eurRate?: string | null;
  eurRateDate?: string | null;
}

export interface VatRegistrationStatus {
  applicable: boolean;
  level: Level;
  ytdTurnoverRon: string;
  plafonRon: string;
  pct: number;
}

/** The rate out of the bank's answer (a number, a decimal text or a record with `rate`). */
export function rateFromAnswer(answer: unknown): number | null {
  const raw = typeof answer === "object" && answer !== null ? (answer as { rate?: unknown }).rate : answer;
  const n = typeof raw === "number" ? raw : typeof raw === "string" ? Number(raw) : Number.NaN;
  return Number.isFinite(n) && n > 0 ? n : null;
}

export function meterWidth(pct: number | null): number {
  if (pct === null || !Number.isFinite(pct)) return 0;
  return Math.min(100, Math.max(0, pct));
}

/** Cash-VAT share of the ceiling, in whole percent; none when it does not apply. */
export function cashVatPct(status: TaxRegimeStatus): number | null {
  if (status.cashVatLevel === "na") return null;
  const ceiling = Number(status.cashVatPlafonRon);
  if (!Number.isFinite(ceiling) || ceiling <= 0) return null;
  return Math.round((Number(status.ytdTurnoverRon) / ceiling) * 100);
}

/** "4.9855" style: up to four decimals, Romanian comma. */
export function formatRate(rate: number): string {
  return new Intl.NumberFormat("ro-RO", { maximumFractionDigits: 4, useGrouping: false }).format(rate);
}

/** The chip's text key of a level: ok, approaching and exceeded name themselves; any other level reads "na". */
export function levelChip(level: string): "ok" | "approaching" | "exceeded" | "na" {
  return level === "ok" || level === "approaching" || level === "exceeded" ? level : "na";
}
