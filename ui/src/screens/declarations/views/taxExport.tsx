// The pieces the income-tax views share: the company's header, the quarter of a month,
// and the official export that keeps a refused run's findings for a second try.
import { useQuery } from "@tanstack/react-query";
import { type ReactNode, useState } from "react";
import { useTranslation } from "react-i18next";
import { api } from "../../../api";
import { openPath } from "../../../components/viewers/files";
import { formatDec, parseDec, round } from "../../../lib/decimal";
import { saveDialog } from "../../../lib/dialog";
import { keys } from "../../../lib/queryClient";
import { toast } from "../../../lib/toast";
import type { Company } from "../../../lib/types";
import { vatRangeOfDay } from "../../../lib/vatPeriod";
import { IssuesList } from "../IssuesList";
import type { ExportResult, ValidationIssue } from "../rules";

/** The declaration's XML as the browser shows a text page. */
export async function showXml(xml: string, name: string) {
  const esc = xml.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");
  await api.declarations.openDocInBrowser(
    `<pre style="white-space:pre-wrap;font:13px monospace;padding:16px">${esc}</pre>`,
    name,
  );
}

const XML_FILTER = [{ name: "XML", extensions: ["xml"] }];

export interface ViewProps {
  companyId: string;
  dateFrom: string;
  dateTo: string;
}

/** Whole lei of a decimal text; unreadable as 0. */
export function wholeLei(v: unknown): string {
  const d = parseDec(String(v ?? "").trim());
  return d ? formatDec(round(d, 0), 0).replace(/\./g, "") : "0";
}

export function companyHeader(c: Company) {
  return {
    cui: (c.cui ?? "").replace(/\D/g, ""),
    den: c.legalName,
    adresa: [c.address, c.city, c.county].filter((p) => p).join(", "),
  };
}

export function quarterOf(dateFrom: string) {
  const { quarter, from, to } = vatRangeOfDay("quarterly", dateFrom);
  return { year: Number(dateFrom.slice(0, 4)), q: quarter ?? 1, from, to };
}

export const dmy = (iso: string) => `${iso.slice(8, 10)}.${iso.slice(5, 7)}.${iso.slice(0, 4)}`;

export function useCompany(companyId: string) {
  return useQuery<Company>({ queryKey: keys.company(companyId), queryFn: () => api.companies.get(companyId) });
}

/** The validator pattern shared by the views: save, export, keep a refused run's issues. */
export function useOfficialExport() {
  const { t } = useTranslation();
  const [issues, setIssues] = useState<ValidationIssue[]>([]);
  const [refusedPath, setRefusedPath] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const run = async (
    override: boolean,
    dialog: { title: string; defaultPath: string },
    call: (path: string, override: boolean) => Promise<unknown>,
    texts: { valid: string; unvalidated: string; failed: string },
  ) => {
    const path = override && refusedPath ? refusedPath : await saveDialog({ ...dialog, filters: XML_FILTER });
    if (!path) return;
    setBusy(true);
    try {
      const r = (await call(path, override)) as ExportResult;
      if (!r.written) {
        setIssues(r.issues);
        setRefusedPath(path);
        toast.error(t("declarations.d300.dukRefused"));
        return;
      }
      setIssues(r.issues);
      setRefusedPath(null);
      toast.success(
        r.dukAvailable && r.dukPassed
          ? t(texts.valid, { path: r.path })
          : r.dukAvailable
            ? t("reports.taxForms.savedOverridden", { path: r.path })
            : t(texts.unvalidated, { path: r.path }),
      );
      void openPath(r.path).catch(() => {});
    } catch (err) {
      toast.fail(err, t(texts.failed));
    } finally {
      setBusy(false);
    }
  };
  return { issues, refusedPath, busy, run };
}

export interface D100Result {
  applicable: boolean;
  note: string | null;
  codOblig: string;
  label: string;
  base: string;
  ratePct: string;
  sumaDatorata: string;
  sumaDePlata: string;
  scadenta: string;
  dividendObligations: { codOblig: string; label: string; count: number; amount: string; deadline: string }[];
}

export function computeD100(
  companyId: string,
  dateFrom: string,
  prior: string,
  caen: string,
  eurRate?: { value: string; date: string },
) {
  const qr = quarterOf(dateFrom);
  return api.declarations.computeD100(
    companyId,
    qr.from,
    qr.to,
    qr.q,
    qr.year,
    prior.trim() || "0",
    caen.trim() || null,
    eurRate?.value,
    eurRate?.date,
  ) as Promise<D100Result>;
}

/** The ticked box that lets an official export go; it turns green once ticked. */
export function ConfirmCheck({
  checked,
  onChange,
  children,
}: {
  checked: boolean;
  onChange: (checked: boolean) => void;
  children: ReactNode;
}) {
  return (
    <label className={checked ? "check ok-text" : "check"}>
      <input type="checkbox" checked={checked} onChange={(e) => onChange(e.target.checked)} /> {children}
    </label>
  );
}

/** The validator's findings of the last run, with the way past a refusal while its path is kept. */
export function ExportIssues({
  exp,
  onOverride,
}: {
  exp: { issues: ValidationIssue[]; refusedPath: string | null; busy: boolean };
  onOverride: () => void;
}) {
  const { t } = useTranslation();
  return (
    <IssuesList
      issues={exp.issues}
      action={
        exp.refusedPath ? (
          <button className="btn danger" disabled={exp.busy} onClick={onOverride}>
            {t("declarations.issues.exportAnyway")}
          </button>
        ) : undefined
      }
    />
  );
}
