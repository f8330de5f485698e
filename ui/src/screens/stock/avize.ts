// The delivery note as the screens hold it, the rules of its list, and the contacts it names.
import { useQuery } from "@tanstack/react-query";
import { api } from "../../api";

export interface Aviz {
  id: string;
  contactId: string;
  fullNumber: string;
  series?: string;
  number?: number;
  subtotalAmount?: string;
  vatAmount?: string;
  destination?: string | null;
  transportMeans?: string | null;
  driverName?: string | null;
  vehiclePlate?: string | null;
  notes?: string | null;
  avizDate: string;
  status: string;
  invoiceId: string | null;
  gestiuneId: string | null;
  currency: string;
  exchangeRate?: number | null;
  totalAmount: string;
}

export interface AvizLine {
  id: string;
  position: number;
  name: string;
  description?: string | null;
  unit?: string;
  vatRate?: string;
  totalAmount?: string;
  quantity: string;
  unitPrice: string;
  subtotalAmount: string;
  vatCategory?: string;
  revenueKind?: string;
}

/** The draft invoice that bills a delivery note's lines, dated `today`. */
export function invoiceFromAviz(
  companyId: string,
  series: string,
  today: string,
  a: Aviz,
  lines: AvizLine[],
): Record<string, unknown> {
  const input: Record<string, unknown> = {
    companyId,
    contactId: a.contactId,
    series,
    issueDate: today,
    dueDate: today,
    currency: a.currency,
    lines: lines.map((l) => ({
      name: l.name,
      description: l.description ?? undefined,
      quantity: Number(l.quantity),
      unit: l.unit ?? "",
      unitPrice: Number(l.unitPrice),
      vatRate: Number(l.vatRate ?? 0),
      vatCategory: l.vatCategory ?? "S",
      revenueKind: l.revenueKind ?? "goods",
    })),
  };
  if (a.currency !== "RON" && a.exchangeRate) input.exchangeRate = a.exchangeRate;
  return input;
}

export type AvizTab = "all" | "draft" | "invoiced";

/** The note's number as printed: the stored full number, else series-0007. */
export function avizNumber(a: Pick<Aviz, "fullNumber" | "series" | "number">): string {
  return a.fullNumber || `${a.series ?? ""}-${String(a.number ?? 0).padStart(4, "0")}`;
}

/** The notes of a tab whose number, client name or destination holds the search text. */
export function filterAvize(notes: Aviz[], tab: AvizTab, search: string, clientName: (a: Aviz) => string): Aviz[] {
  const needle = search.trim().toLowerCase();
  return notes.filter(
    (a) =>
      (tab === "all" || (tab === "draft" ? a.status === "DRAFT" : a.status === "ISSUED" || a.status === "INVOICED")) &&
      (!needle ||
        avizNumber(a).toLowerCase().includes(needle) ||
        clientName(a).toLowerCase().includes(needle) ||
        (a.destination ?? "").toLowerCase().includes(needle)),
  );
}

export function useContacts(companyId: string) {
  return useQuery<{ id: string; legalName: string }[]>({
    queryKey: ["contacts", companyId, "all-for-docs"],
    queryFn: () => api.contacts.list({ companyId }),
    staleTime: 60_000,
  });
}
