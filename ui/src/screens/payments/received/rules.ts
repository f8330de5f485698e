// What the received-invoice screens compute, apart from their markup.
import {
  add,
  div100,
  fromNumber,
  isZero,
  mul,
  parseDec,
  round,
  sub,
  toText,
  ZERO,
  type Dec,
} from "../../../lib/decimal";
import { formatUnixList, formatUnixTime, toNumber } from "../../../lib/format";

export interface ReceivedInvoice {
  id: string;
  companyId?: string;
  series?: string | null;
  number?: string | null;
  anafDownloadId: string;
  anafIndex?: string | null;
  issuerName: string;
  issuerCui: string;
  issueDate: string;
  netAmount?: string | null;
  /** Every amount in the invoice's currency; the `…Ron` figures beside them in lei. */
  vatAmount?: string | null;
  vatAmountDocument?: string | null;
  netAmountRon?: string | null;
  vatAmountRon?: string | null;
  totalAmountRon?: string | null;
  /** The total with VAT, and the part of it paid before the invoice; `totalAmount` is the rest. */
  taxInclusiveAmount?: string | null;
  prepaidAmount?: string | null;
  prepaidUncovered?: boolean;
  totalAmount: string;
  currency: string;
  exchangeRate?: number | null;
  status: string;
  isAdvance?: boolean;
  intraEuKind?: string | null;
  xmlPath?: string | null;
  pdfPath?: string | null;
  downloadedAt?: number;
  createdAt?: number;
  /** The file's name when the invoice was imported from a file by hand. */
  sourceFile?: string | null;
  /** VAT another state charged: booked with the cost, deducted in no Romanian return. */
  foreignVat?: ForeignVat[];
  /** The VAT lines the returns read. */
  vatLines?: ReceivedVatLine[];
  /** What a line without an account of its own is booked on, and the account offered. */
  defaultAccount?: string;
  suggestedAccount?: string;
}

export interface ReceivedVatLine {
  id: string;
  vatRate: string;
  vatCategory: string;
  baseAmount: string;
  vatAmount: string;
  art331Code?: string | null;
  accountCode?: string | null;
}

/** Every line the ledger books on a cost account: the VAT lines and another state's VAT. */
export function bookedLines(r: Pick<ReceivedInvoice, "vatLines" | "foreignVat">): ReceivedVatLine[] {
  return [...(r.vatLines ?? []), ...(r.foreignVat ?? [])];
}

/** The reverse-charge lines of a Romanian supplier: each takes an art. 331 category. */
export function art331Lines(r: Pick<ReceivedInvoice, "vatLines" | "issuerCui">): ReceivedVatLine[] {
  const cui = r.issuerCui.trim().toUpperCase();
  if (/^[A-Z]{2}/.test(cui) && !cui.startsWith("RO") && /\d/.test(cui)) return [];
  return (r.vatLines ?? []).filter((l) => l.vatCategory.trim() === "AE");
}

export interface ForeignVat {
  id: string;
  accountCode?: string | null;
  state: string;
  vatRate: string;
  vatCategory: string;
  baseAmount: string;
  vatAmount: string;
}

/** Whether the invoice's whole VAT is another state's: none of it is deducted here. */
export function foreignVatOnly(r: Pick<ReceivedInvoice, "foreignVat" | "vatAmount">): boolean {
  const foreign = r.foreignVat ?? [];
  if (foreign.length === 0) return false;
  const charged = parseDec(r.vatAmount ?? "");
  if (charged == null) return true;
  let sum: Dec = ZERO;
  for (const f of foreign) sum = add(sum, parseDec(f.vatAmount) ?? ZERO);
  return isZero(sub(sum, charged));
}

export interface ReceivedPage {
  items: ReceivedInvoice[];
  total: number;
}

export const STATUSES = ["NEW", "REVIEWED", "APPROVED", "REJECTED", "ARCHIVED"] as const;
export type Status = (typeof STATUSES)[number];

/**
 * How the invoice came in: from a file imported by hand, from the authority's inbox, or with
 * the data taken over from another program (whose rows carry an `import-` id).
 */
export type ReceivedOrigin = "file" | "spv" | "import";
export function receivedOrigin(r: Pick<ReceivedInvoice, "anafDownloadId" | "sourceFile">): ReceivedOrigin {
  if (importedByHand(r)) return "file";
  return r.anafDownloadId.startsWith("import-") ? "import" : "spv";
}

/** Whether the invoice came from a file imported by hand, not from the authority's inbox. */
export function importedByHand(r: Pick<ReceivedInvoice, "anafDownloadId" | "sourceFile">): boolean {
  return !!r.sourceFile || r.anafDownloadId.startsWith("manual-");
}

/** The number as the supplier wrote it (its series included), else the download id. */
export function documentLabel(r: Pick<ReceivedInvoice, "number" | "anafDownloadId">): string {
  return r.number || (receivedOrigin({ anafDownloadId: r.anafDownloadId }) !== "spv" ? "—" : r.anafDownloadId);
}

/**
 * The detail's label: the number when it carries a series, else the download id; an
 * invoice imported by hand or taken over from another program has no download id to show,
 * only its number.
 */
export function detailLabel(r: Pick<ReceivedInvoice, "series" | "number" | "anafDownloadId">): string {
  if (receivedOrigin({ anafDownloadId: r.anafDownloadId }) !== "spv") return r.number || "—";
  return r.series && r.number ? r.number : r.anafDownloadId;
}

/**
 * Whether the intra-EU choice concerns the invoice: one from a supplier of another member
 * state, whose VAT code carries that state's prefix. Every import stores a kind, so the
 * stored one says nothing.
 */
export function offersIntraEu(r: Pick<ReceivedInvoice, "issuerCui">): boolean {
  const code = (r.issuerCui ?? "").trim().toUpperCase();
  return /^[A-Z]{2}/.test(code) && !code.startsWith("RO");
}

/** An amount was paid before the invoice (its prepaid part is not zero). */
export function hasPrepaid(r: Pick<ReceivedInvoice, "prepaidAmount">): boolean {
  const d = r.prepaidAmount == null ? null : parseDec(r.prepaidAmount);
  return d != null && !isZero(d);
}

export function lacksVat(r: Pick<ReceivedInvoice, "netAmount" | "vatAmount">): boolean {
  return r.netAmount == null || r.vatAmount == null;
}

type Tone = "ok" | "warn" | "danger" | "muted";
const CHIPS: Record<Status, { tone: Tone; icon: string }> = {
  NEW: { tone: "muted", icon: "•" },
  REVIEWED: { tone: "warn", icon: "◷" },
  APPROVED: { tone: "ok", icon: "✓" },
  REJECTED: { tone: "danger", icon: "✕" },
  ARCHIVED: { tone: "muted", icon: "▣" },
};

/** An unknown status looks like NEW. */
export function statusChip(status: string): { key: Status; tone: Tone; icon: string } {
  const key = (STATUSES as readonly string[]).includes(status) ? (status as Status) : "NEW";
  return { key, ...CHIPS[key] };
}

/** Supplier initials in the list: first letters of the first two words, or the first two letters of one word. */
export function listInitials(name: string): string {
  const words = name.trim().split(/\s+/).filter(Boolean);
  if (words.length === 0) return "";
  if (words.length === 1) return Array.from(words[0]).slice(0, 2).join("").toUpperCase();
  return (Array.from(words[0])[0] + Array.from(words[1])[0]).toUpperCase();
}

/** Rows whose label, issuer name or CUI contains the (trimmed, lower-case) text. */
export function searchRows(rows: ReceivedInvoice[], text: string): ReceivedInvoice[] {
  const q = text.trim().toLowerCase();
  if (!q) return rows;
  return rows.filter(
    (r) =>
      documentLabel(r).toLowerCase().includes(q) ||
      r.issuerName.toLowerCase().includes(q) ||
      r.issuerCui.toLowerCase().includes(q),
  );
}

function dec(text: string | null | undefined): Dec {
  return parseDec(text ?? "") ?? ZERO;
}

/** Footer sums in RON over the rows (absent amounts count 0), and the rows in another currency. */
export function footerTotals(rows: ReceivedInvoice[]): { net: Dec; vat: Dec; total: Dec; otherCurrency: number } {
  let net = ZERO;
  let vat = ZERO;
  let total = ZERO;
  let otherCurrency = 0;
  for (const r of rows) {
    if (r.currency !== "RON") {
      otherCurrency++;
      continue;
    }
    net = add(net, dec(r.netAmount));
    vat = add(vat, dec(r.vatAmount));
    total = add(total, dec(r.totalAmount));
  }
  return { net, vat, total, otherCurrency };
}

export type RowAction = "approve" | "reject" | "reexamineVat" | "archive" | "reexamine";

/** What a row offers besides "Vizualizează". */
export function rowActions(r: ReceivedInvoice): RowAction[] {
  const s = statusChip(r.status).key;
  if (s === "NEW" || s === "REVIEWED")
    return lacksVat(r) ? ["approve", "reject", "reexamineVat"] : ["approve", "reject"];
  if (s === "APPROVED") return ["archive"];
  if (s === "REJECTED") return ["reexamine"];
  return [];
}

export const ACTION_STATUS: Record<Exclude<RowAction, "reexamineVat">, Status> = {
  approve: "APPROVED",
  reject: "REJECTED",
  archive: "ARCHIVED",
  reexamine: "REVIEWED",
};

/** Exactly two decimals, point-separated: "1234.50". */
export function fixed2(d: Dec): string {
  const r = round(d, 2);
  return toText({ digits: r.digits * 10n ** BigInt(2 - r.scale), scale: 2 });
}

/**
 * A received advance's settlement: its rate (VAT ÷ net as a percentage to two decimals, 0
 * without a positive net), the base typed (first comma as a point) or else the advance's
 * net, and the VAT at that rate rounded to cents.
 */
export function advanceSettlement(
  candidate: { netAmount?: string | null; vatAmount?: string | null },
  typedBase: string,
): { base: string; vat: string; rate: string } {
  const net = toNumber(candidate.netAmount);
  const rate = net > 0 ? round(fromNumber((toNumber(candidate.vatAmount) / net) * 100), 2) : ZERO;
  const typed = typedBase.replace(",", ".").trim();
  const base = (typed ? parseDec(typed) : null) ?? parseDec(candidate.netAmount ?? "") ?? ZERO;
  const vat = round(div100(mul(base, rate)), 2);
  return { base: fixed2(base), vat: fixed2(vat), rate: fixed2(rate) };
}

/** A stored moment (seconds) as date and time, "—" when there is none. */
export function when(seconds: number | null | undefined): string {
  return seconds ? `${formatUnixList(seconds)}, ${formatUnixTime(seconds)}` : "—";
}
