// What the general views of the reports screen share: the month's data the page reads once,
// amounts as decimals, and the export that asks for a file and opens what was written.
import { useState } from "react";
import { openPath } from "../../components/viewers/files";
import { add, formatDec, parseDec, ZERO, type Dec } from "../../lib/decimal";
import { saveDialog } from "../../lib/dialog";
import { toast } from "../../lib/toast";

export const CSV_FILTER = [{ name: "CSV", extensions: ["csv"] }];
export const XLSX_FILTER = [{ name: "Excel", extensions: ["xlsx"] }];

export interface VatGroupRow {
  rate: string;
  vatCategory: string;
  baseAmount: string;
  vatAmount: string;
}

export interface VatReportData {
  vatGroups: VatGroupRow[];
  totalBase: string;
  totalVat: string;
  totalAmount: string;
}

export interface ReportInvoice {
  id: string;
  fullNumber: string;
  contactId?: string | null;
  issueDate: string;
  status: string;
  subtotalAmount: string;
  vatAmount: string;
  totalAmount: string;
  currency?: string | null;
}

/** Only invoices the authority validated (or their stornos) are in the VAT report's totals. */
export function countedInTotals(status: string): boolean {
  return status === "VALIDATED" || status === "STORNED";
}

export interface ReceivedRow {
  id: string;
  issuerName: string;
  issuerCui?: string | null;
  series?: string | null;
  number?: string | null;
  issueDate: string;
  netAmount?: string | null;
  vatAmount?: string | null;
  totalAmount: string;
  currency?: string | null;
}

export interface FrameData {
  companyId: string;
  year: number;
  month: number;
  dateFrom: string;
  dateTo: string;
  /** The period the dates cover, when it is not the month: "Trimestrul IV 2026". */
  periodName?: string;
  vat: { data?: VatReportData; error: unknown; refetch: () => void };
  monthInvoices: ReportInvoice[];
  /** The invoices have been read: before, `monthInvoices` is empty whatever the period holds. */
  invoicesLoaded: boolean;
  invoicesError: unknown;
  refetchInvoices: () => void;
  contactName: (id: string | null | undefined) => string;
  received: ReceivedRow[];
  receivedError: unknown;
  refetchReceived: () => void;
}

export const decOf = (v: unknown): Dec => parseDec(String(v ?? "").trim()) ?? ZERO;
export const money = (v: unknown) => formatDec(decOf(v));
export const sum = (values: unknown[]) => values.reduce<Dec>((acc, v) => add(acc, decOf(v)), ZERO);

/**
 * The period has no invoice to hand over. Asked before its invoices are read, it does not know
 * yet: the export goes ahead and the back end writes what the period holds.
 */
export const knownWithoutInvoices = (frame: Pick<FrameData, "invoicesLoaded" | "monthInvoices">) =>
  frame.invoicesLoaded && frame.monthInvoices.length === 0;

/** Journal invoices: those the tax authority validated, reversed ones included. */
export function journalInvoices(invoices: ReportInvoice[]): ReportInvoice[] {
  return invoices.filter((i) => i.status === "VALIDATED" || i.status === "STORNED");
}

/** Asks for a file, runs the export, opens what was written. */
export async function runExport(options: {
  title: string;
  name: string;
  filters: { name: string; extensions: string[] }[];
  run: (path: string) => Promise<unknown>;
  saved: (path: string) => string;
  failed: string;
}) {
  try {
    const path = await saveDialog({ title: options.title, defaultPath: options.name, filters: options.filters });
    if (!path) return;
    const answer = await options.run(path);
    const written = typeof answer === "string" ? answer : path;
    toast.success(options.saved(written));
    void openPath(written).catch(() => {});
  } catch (err) {
    toast.fail(err, options.failed);
  }
}

export function useExport() {
  const [busy, setBusy] = useState<string | null>(null);
  const run = async (key: string, body: () => Promise<void>) => {
    setBusy(key);
    try {
      await body();
    } finally {
      setBusy(null);
    }
  };
  return { busy, run };
}
