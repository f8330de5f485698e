// How an SPV message of the company's inbox is shown: its category's chip.

export interface SpvMessage {
  id: string;
  tip: string;
  dataCreare: string;
  cif: string;
  idSolicitare: string | null;
  detalii: string | null;
  category: string;
}

export type ChipTone = "ok" | "warn" | "danger" | "muted";

const KNOWN = ["recipisa", "notificare", "somatie", "decizie", "factura", "altele"] as const;

/** The tone of a category: demands red, receipts green, decisions and notices amber. */
export function categoryTone(category: string): ChipTone {
  if (category === "somatie") return "danger";
  if (category === "recipisa") return "ok";
  if (category === "decizie" || category === "notificare") return "warn";
  return "muted";
}

/** The locale key of a known category's label, or null for a word shown as it is. */
export function categoryLabelKey(category: string): string | null {
  return (KNOWN as readonly string[]).includes(category) ? `spv.category.${category}` : null;
}

export const INBOX_PERIODS = [7, 30, 60] as const;
export const DEFAULT_PERIOD = 30;
