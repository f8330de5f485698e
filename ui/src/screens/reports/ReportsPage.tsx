// The reports screen of one month: a tab per view, the view kept in the route's `view`
// so that other screens open one directly. The frame loads
// the month's VAT report, invoices, customers and received invoices for every view.
import { useQuery } from "@tanstack/react-query";
import { useNavigate, useSearch } from "@tanstack/react-router";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { api } from "../../api";
import { PageHead } from "../../components/ui";
import { MONTH_NAMES } from "../../lib/format";
import { useVatPeriod, vatRange, vatRangeLabel } from "../../lib/vatPeriod";
import { useAppState } from "../../state/appState";
import { MonthPicker } from "../../components/MonthPicker";
import { monthRange } from "../declarations/rules";
import { D394View } from "../declarations/views/D394View";
import { D301View, D390View, EtvaView } from "../declarations/views/DeclarationViews";
import { D100View, D101View, D700View, D710View } from "../declarations/views/TaxViews";
import { SaftView } from "../declarations/views/SaftView";
import { SalaryView } from "../payroll/SalaryView";
import {
  AgingView,
  AccountingExportView,
  type FrameData,
  PurchaseJournalView,
  type ReceivedRow,
  type ReportInvoice,
  SalesJournalView,
  TvaSummaryView,
  type VatReportData,
} from "./GeneralViews";
import "../declarations/declarations.css";
import "./reports.css";

export const REPORT_TABS = [
  "tva",
  "etva",
  "d390",
  "d394",
  "d101",
  "d100",
  "D301",
  "D700",
  "D710",
  "salariu",
  "saft",
  "sales-journal",
  "purchase-journal",
  "accounting-export",
  "aging",
];

export function ReportsPage() {
  const { t } = useTranslation();
  const companyId = useAppState((s) => s.activeCompanyId);
  const search = useSearch({ strict: false }) as { view?: string };
  const navigate = useNavigate();
  const today = new Date();
  const [year, setYear] = useState(today.getFullYear());
  const [month, setMonth] = useState(today.getMonth() + 1);
  const [open, setOpen] = useState(false);
  const { from, to } = monthRange(year, month);
  const enabled = !!companyId;
  // The VAT views (the summary, e-TVA, D394) cover the company's VAT period that holds the
  // month: a quarterly payer's quarter.
  const vatPeriod = useVatPeriod(companyId);
  const vatR = vatRange(vatPeriod.period, year, month);
  const vat = useQuery<VatReportData>({
    queryKey: ["reports", "vat", companyId, vatR.from, vatR.to],
    queryFn: () => api.reports.generateVatReport(vatR.from, vatR.to, companyId) as Promise<VatReportData>,
    staleTime: 60_000,
    enabled,
  });
  const invoices = useQuery<{ items: ReportInvoice[]; total: number }>({
    queryKey: ["reports", "invoices", companyId],
    queryFn: () =>
      api.invoices.list({ companyId, page: { offset: 0, limit: 10000 } }) as Promise<{
        items: ReportInvoice[];
        total: number;
      }>,
    enabled,
  });
  const contacts = useQuery<{ id: string; legalName: string }[]>({
    queryKey: ["reports", "contacts", companyId],
    queryFn: async () => {
      const answer = (await api.contacts.list({ companyId })) as unknown;
      const list = Array.isArray(answer) ? answer : ((answer as { items?: unknown[] })?.items ?? []);
      return list as { id: string; legalName: string }[];
    },
    enabled,
  });
  const received = useQuery<ReceivedRow[]>({
    queryKey: ["reports", "received", companyId],
    queryFn: async () => {
      const answer = (await api.received.list({ companyId })) as unknown;
      const list = Array.isArray(answer) ? answer : ((answer as { items?: unknown[] })?.items ?? []);
      return list as ReceivedRow[];
    },
    staleTime: 60_000,
    enabled,
  });
  if (!companyId) {
    return (
      <div className="page" data-testid="reports">
        <PageHead title={t("reports.title")} />
        <p className="muted">{t("reports.noCompany")}</p>
      </div>
    );
  }
  const view = REPORT_TABS.some((v) => v === search.view) ? (search.view as string) : "tva";
  const props = { companyId, dateFrom: from, dateTo: to };
  const prefix = `${year}-${String(month).padStart(2, "0")}`;
  const items = invoices.data?.items ?? [];
  const names = new Map((contacts.data ?? []).map((c) => [c.id, c.legalName]));
  const frame: FrameData = {
    companyId,
    year,
    month,
    dateFrom: from,
    dateTo: to,
    vat: { data: vat.data, error: vat.error, refetch: () => void vat.refetch() },
    monthInvoices: items.filter((i) => i.issueDate.startsWith(prefix)),
    invoicesLoaded: invoices.data !== undefined,
    invoicesError: invoices.error,
    refetchInvoices: () => void invoices.refetch(),
    contactName: (id) => (id ? (names.get(id) ?? id) : ""),
    received: received.data ?? [],
    receivedError: received.error,
    refetchReceived: () => void received.refetch(),
  };
  const vatFrame: FrameData = {
    ...frame,
    dateFrom: vatR.from,
    dateTo: vatR.to,
    periodName: vatRangeLabel(t, vatR, year),
    monthInvoices: items.filter((i) => vatR.from <= i.issueDate && i.issueDate <= vatR.to),
  };
  const vatProps = { companyId, dateFrom: vatR.from, dateTo: vatR.to };
  const monthName = MONTH_NAMES[month - 1];
  const shownTotal = invoices.data?.total ?? 0;
  return (
    <div className="page" data-testid="reports">
      <PageHead
        title={t("reports.title")}
        line={t("reports.subtitle", { count: frame.monthInvoices.length, month: monthName, year })}
        actions={
          <MonthPicker
            year={year}
            month={month}
            open={open}
            setOpen={setOpen}
            onYear={(y) => {
              setYear(y);
              setOpen(false);
            }}
            onPick={(m) => {
              setMonth(m);
              setOpen(false);
            }}
          />
        }
      />
      {shownTotal > items.length ? (
        <div className="banner" data-testid="reports-truncated">
          {t("reports.truncated", {
            shown: items.length.toLocaleString("ro-RO"),
            total: shownTotal.toLocaleString("ro-RO"),
          })}
        </div>
      ) : null}
      <div className="tabs" role="tablist">
        {REPORT_TABS.map((v) => (
          <button
            key={v}
            role="tab"
            aria-selected={v === view}
            className={v === view ? "tab active" : "tab"}
            onClick={() => void navigate({ to: "/reports", search: { view: v } })}
          >
            {t(`reports.tabs.${v}`)}
          </button>
        ))}
      </div>
      {view === "tva" ? (
        <TvaSummaryView frame={vatFrame} />
      ) : view === "sales-journal" ? (
        <SalesJournalView frame={frame} />
      ) : view === "purchase-journal" ? (
        <PurchaseJournalView frame={frame} />
      ) : view === "aging" ? (
        <AgingView frame={frame} />
      ) : view === "etva" ? (
        <EtvaView key={vatR.from} {...vatProps} />
      ) : view === "d390" ? (
        <D390View {...props} />
      ) : view === "d394" ? (
        <D394View key={vatR.from} {...vatProps} />
      ) : view === "D301" ? (
        <D301View key={from} {...props} />
      ) : view === "d100" ? (
        <D100View key={from} {...props} />
      ) : view === "d101" ? (
        <D101View key={to} {...props} />
      ) : view === "D710" ? (
        <D710View key={from} {...props} />
      ) : view === "D700" ? (
        <D700View {...props} />
      ) : view === "saft" ? (
        <SaftView companyId={companyId} year={year} month={month} />
      ) : view === "accounting-export" ? (
        <AccountingExportView frame={frame} />
      ) : (
        <SalaryView />
      )}
    </div>
  );
}
