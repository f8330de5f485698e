// The company's VAT period: a quarterly payer files, closes and looks at its VAT by the
// quarter that holds the month shown, a monthly payer by the month.
import { useQuery } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { api } from "../api";
import { MONTH_NAMES } from "./format";
import { keys } from "./queryClient";
import type { Company } from "./types";

export type VatPeriod = "monthly" | "quarterly";

export interface VatRange {
  from: string;
  to: string;
  /** 1 to 4 for a quarter, null for a month. */
  quarter: number | null;
  /** The range's last month, 1 to 12: its return is due on the 25th of the month after. */
  lastMonth: number;
}

const ROMAN = ["I", "II", "III", "IV"];
const two = (n: number) => String(n).padStart(2, "0");
const lastDay = (year: number, month: number) => new Date(year, month, 0).getDate();

export function vatPeriodOf(company: Pick<Company, "vatPeriod"> | null | undefined): VatPeriod {
  return company?.vatPeriod === "quarterly" ? "quarterly" : "monthly";
}

/** The VAT period that holds the month: the month itself, or its calendar quarter. */
export function vatRange(period: VatPeriod, year: number, month: number): VatRange {
  const quarter = period === "quarterly" ? Math.floor((month - 1) / 3) + 1 : null;
  const first = quarter ? quarter * 3 - 2 : month;
  const last = quarter ? quarter * 3 : month;
  return {
    from: `${year}-${two(first)}-01`,
    to: `${year}-${two(last)}-${two(lastDay(year, last))}`,
    quarter,
    lastMonth: last,
  };
}

/** The period that holds a day given as YYYY-MM-DD. */
export function vatRangeOfDay(period: VatPeriod, day: string): VatRange {
  return vatRange(period, Number(day.slice(0, 4)), Number(day.slice(5, 7)));
}

/** The period named as the screens name it: "Trimestrul IV 2026" or "Decembrie 2026". */
export function vatRangeLabel(
  t: (key: string, o?: Record<string, unknown>) => string,
  range: VatRange,
  year: number,
  months: readonly string[] = MONTH_NAMES,
): string {
  if (range.quarter) return t("shared.vatQuarter", { q: ROMAN[range.quarter - 1], year });
  return `${months[range.lastMonth - 1]} ${year}`;
}

/** The active company's VAT period and cash-VAT flag, as its record says. */
export function useVatPeriod(companyId: string | null | undefined): {
  period: VatPeriod;
  cashVat: boolean;
  known: boolean;
} {
  const company = useQuery<Company>({
    queryKey: keys.company(companyId ?? ""),
    queryFn: () => api.companies.get(companyId ?? "") as Promise<Company>,
    enabled: !!companyId,
  });
  return {
    period: vatPeriodOf(company.data),
    cashVat: company.data?.cashVat === true,
    known: !!company.data || company.isError,
  };
}

/** The translated label of a range, for components. */
export function useVatRangeLabel(range: VatRange, year: number): string {
  const { t } = useTranslation();
  return vatRangeLabel(t as never, range, year);
}
