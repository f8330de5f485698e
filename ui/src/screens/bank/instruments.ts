// Rules of the payment instruments screen: which operations a row offers, the tab and
// search filters and the dialog's validation.

export interface PaymentInstrument {
  id: string;
  kind: string;
  direction: string;
  partnerCui: string | null;
  number: string | null;
  amount: string;
  currency: string;
  issueDate: string | null;
  scadenta: string | null;
  status: string;
  notes: string | null;
}

export type Tab = "all" | "received" | "issued" | "active" | "settled";
export type EventType = "deposit" | "collect" | "dishonor" | "pay";
export type RowAction = EventType | "discount" | "edit";

const ACTIVE = ["registered", "deposited"];
const SETTLED = ["discounted", "collected", "paid", "dishonored"];

export function inTab(p: PaymentInstrument, tab: Tab): boolean {
  switch (tab) {
    case "received":
    case "issued":
      return p.direction === tab;
    case "active":
      return ACTIVE.includes(p.status);
    case "settled":
      return SETTLED.includes(p.status);
    default:
      return true;
  }
}

/** The operations of a row, in the order they are shown (delete is always there after them). */
export function rowActions(p: PaymentInstrument): RowAction[] {
  const out: RowAction[] = [];
  const received = p.direction === "received";
  if (received && p.status === "registered") out.push("deposit");
  if (received && p.status === "deposited") out.push("collect", "dishonor");
  if (received && p.kind === "BO" && ACTIVE.includes(p.status)) out.push("discount");
  if (p.direction === "issued" && p.status === "registered") out.push("pay");
  if (p.status === "registered") out.push("edit");
  return out;
}

export function matchesSearch(p: PaymentInstrument, search: string, kindLabel: string): boolean {
  const q = search.trim().toLowerCase();
  if (!q) return true;
  return (
    (p.number ?? "").toLowerCase().includes(q) ||
    (p.partnerCui ?? "").toLowerCase().includes(q) ||
    p.amount.includes(q) ||
    kindLabel.toLowerCase().includes(q)
  );
}

export interface InstrumentDraft {
  kind: string;
  amount: string;
  issueDate: string;
  scadenta: string;
}

export type DraftErrors = Partial<Record<"amount" | "issueDate" | "scadenta", string>>;

/** The message keys (within `bank.pi.`) of a draft that cannot be saved. */
export function draftErrors(d: InstrumentDraft): DraftErrors {
  const errors: DraftErrors = {};
  const amount = Number(d.amount);
  if (d.amount.trim() === "" || !Number.isFinite(amount) || amount <= 0) errors.amount = "errAmount";
  if (!/^\d{4}-\d{2}-\d{2}$/.test(d.issueDate)) errors.issueDate = "errIssueDate";
  if (d.kind === "BO" && !d.scadenta) errors.scadenta = "errBoMaturity";
  if (d.kind === "CEC" && d.scadenta) errors.scadenta = "errCecMaturity";
  return errors;
}
