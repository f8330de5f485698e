// What the Z report screens share: the records, the list's key, the status badge and amounts.
import { useTranslation } from "react-i18next";
import { formatAmount } from "../../lib/format";

export interface ZReport {
  id: string;
  serieCasa: string;
  nrZ: number;
  reportDate: string;
  nrBonuri: number;
  total: string;
  numerar: string;
  card: string;
  tichete: string;
  status: string;
  notes: string | null;
}

export interface VatLine {
  vatCategory: string;
  rate: string;
  baza: string;
  tva: string;
}

export interface Link {
  id: string;
  invoiceId: string;
  amount: string;
  payMeans: string;
}

export interface Detail {
  receipt: ZReport;
  vatLines: VatLine[];
  invoiceLinks: Link[];
}

export interface Rate {
  rate: string;
  label: string;
}

export const listKey = (companyId: string) => ["fiscal-receipts", companyId] as const;

export function StatusBadge({ status }: { status: string }) {
  const { t } = useTranslation();
  const cls = status === "POSTED" ? "chip ok" : status === "STORNAT" ? "chip danger" : "chip";
  return <span className={cls}>{t(`zreports.status.${status}`, { defaultValue: status })}</span>;
}

export const money = (text: string | null | undefined) => formatAmount(text ?? "0");
