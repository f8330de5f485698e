// The informative statement D394: the period's sales and purchases per partner, the working
// extract, and the official statement through its header dialog. The official file covers
// the range its type declares (month, quarter, half-year, year), never just the page month.
import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { api } from "../../../api";
import { QueryErrorBanner } from "../../../components/ui";
import { openPath } from "../../../components/viewers/files";
import { openXmlViewer } from "../../../components/viewers/store";
import { formatDec } from "../../../lib/decimal";
import { saveDialog } from "../../../lib/dialog";
import { toast } from "../../../lib/toast";
import type { Company } from "../../../lib/types";
import { IssuesList } from "../IssuesList";
import { declaredRange, type ExportResult, type ValidationIssue } from "../rules";
import { type CashRegister, D394Dialog, type D394Header, submissionOf } from "./D394Dialog";
import { type PartnerRow, PartnerTable } from "./PartnerTable";
import { d394Totals } from "./rules";

const XML_FILTER = [{ name: "XML", extensions: ["xml"] }];

interface D394Data {
  partners: PartnerRow[];
  purchasePartners: PartnerRow[];
  invoiceCount: number;
  totalBase: string;
  totalVat: string;
  totalPurchaseBase: string;
  totalPurchaseVat: string;
  purchaseUnparsedCount: number;
  purchaseInvoiceCount: number;
  cashRegister?: CashRegister;
}

interface D394Preview {
  xml: string;
  warnings: ValidationIssue[];
}

export function D394View({ companyId, dateFrom, dateTo }: { companyId: string; dateFrom: string; dateTo: string }) {
  const { t } = useTranslation();
  const year = Number(dateFrom.slice(0, 4));
  const month = Number(dateFrom.slice(5, 7));
  const [dialog, setDialog] = useState(false);
  const [header, setHeader] = useState<D394Header | null>(null);
  const [busy, setBusy] = useState(false);
  const [issues, setIssues] = useState<ValidationIssue[]>([]);
  const [refused, setRefused] = useState<{ path: string; header: D394Header } | null>(null);
  const q = useQuery<D394Data>({
    queryKey: ["reports", "d394", companyId, dateFrom, dateTo],
    queryFn: () => api.d394.compute(companyId, dateFrom, dateTo),
  });
  const company = useQuery<Company>({ queryKey: ["company", companyId], queryFn: () => api.companies.get(companyId) });
  const preflight = useQuery<ValidationIssue[]>({
    queryKey: ["declarations", "preflight", companyId, "D394", dateFrom, dateTo],
    queryFn: () => api.declarations.preflight(companyId, "D394", dateFrom, dateTo),
    staleTime: 30_000,
  });
  const d = q.data;
  const purchaseCount = (d?.purchasePartners ?? []).reduce((n, r) => n + r.invoiceCount, 0);

  const extract = async () => {
    if (!d || (d.partners.length === 0 && d.purchasePartners.length === 0)) {
      toast.info(t("reports.d394.nothing"));
      return;
    }
    try {
      const path = await saveDialog({
        title: t("reports.d394.extractTitle"),
        defaultPath: `d394-${dateFrom}-${dateTo}.xml`,
        filters: XML_FILTER,
      });
      if (!path) return;
      const written = (await api.d394.export(companyId, dateFrom, dateTo, path)) as string;
      toast.success(t("reports.d394.extractSaved", { path: written }));
      void openPath(written).catch(() => {});
    } catch (err) {
      toast.fail(err, t("reports.d394.extractFailed"));
    }
  };
  const preview = async (h: D394Header) => {
    setHeader(h);
    const range = declaredRange(h.tipD394, year, month);
    setBusy(true);
    try {
      const r = (await api.d394.previewD394Xml(companyId, range.from, range.to, submissionOf(h))) as D394Preview;
      setIssues(r.warnings);
      openXmlViewer({ xml: r.xml, name: `d394-${range.from}-${range.to}.xml`, docKey: "D394", declKind: "D394" });
    } catch (err) {
      toast.fail(err, t("reports.d394.previewFailed"));
    } finally {
      setBusy(false);
    }
  };
  const exportOfficial = async (h: D394Header, override: boolean) => {
    setHeader(h);
    setDialog(false);
    const range = declaredRange(h.tipD394, year, month);
    try {
      const path =
        override && refused
          ? refused.path
          : await saveDialog({
              title: t("reports.d394.officialTitle"),
              defaultPath: `d394-oficial-${range.from}-${range.to}.xml`,
              filters: XML_FILTER,
            });
      if (!path) return;
      setBusy(true);
      const r = (await api.d394.exportD394Official(
        companyId,
        range.from,
        range.to,
        submissionOf(h),
        path,
        override,
      )) as ExportResult;
      setIssues(r.issues);
      if (!r.written) {
        setRefused({ path, header: h });
        toast.error(t("declarations.d300.dukRefused"));
        return;
      }
      setRefused(null);
      toast.success(
        r.dukAvailable && r.dukPassed
          ? t("reports.d394.officialValid", { path: r.path })
          : t("reports.d394.officialSaved", { path: r.path }),
      );
      void openPath(r.path).catch(() => {});
    } catch (err) {
      toast.fail(err, t("reports.d394.officialFailed"));
    } finally {
      setBusy(false);
    }
  };

  return (
    <section className="card" data-testid="view-d394">
      <h2>{t("reports.d394.title")}</h2>
      {q.isError ? (
        <QueryErrorBanner error={q.error} label={t("reports.d394.queryLabel")} onRetry={() => void q.refetch()} />
      ) : null}
      {(preflight.data ?? []).length > 0 ? (
        <div data-testid="d394-preflight">
          {(preflight.data ?? []).map((i, n) => (
            <div key={`${i.code}-${n}`} className={i.severity === "error" ? "banner danger" : "banner warn"}>
              {i.message}
            </div>
          ))}
        </div>
      ) : null}
      <div className="row">
        <button className="btn" disabled={busy} title={t("reports.d394.extractTip")} onClick={() => void extract()}>
          {t("reports.d394.extract")}
        </button>
        <button
          className="btn primary"
          disabled={!company.data || busy}
          title={t("reports.d394.officialTip")}
          onClick={() => setDialog(true)}
        >
          {t("reports.d394.official")}
        </button>
        <button className="btn" disabled={!company.data || busy} onClick={() => setDialog(true)}>
          {t("declarations.dialog.preview")}
        </button>
      </div>
      {d ? (
        d.partners.length === 0 ? (
          <p className="muted">{t("reports.d394.salesEmpty")}</p>
        ) : (
          <>
            <PartnerTable rows={d.partners} cuiLabel={t("reports.d394.partnerCui")} testId="d394-sales" />
            <p data-testid="d394-sales-total">
              <b>{t("reports.d394.total")}</b> {t("reports.d394.invoiceCount", { count: d.invoiceCount })} ·{" "}
              {t("reports.d394.baseWord")} {formatDec(d394Totals.dec(d.totalBase))} · {t("reports.d394.vatWord")}{" "}
              {formatDec(d394Totals.dec(d.totalVat))}
            </p>
          </>
        )
      ) : null}
      {d ? (
        <section className="card" data-testid="d394-purchases">
          <h3>{t("reports.d394.purchasesTitle")}</h3>
          {d.purchaseUnparsedCount > 0 ? (
            <div className="banner warn">
              {t("reports.d394.unparsed", { count: d.purchaseUnparsedCount })} {t("reports.d394.unparsedAdvice")}
            </div>
          ) : null}
          {d.purchasePartners.length === 0 ? (
            <p className="muted">
              {d.purchaseInvoiceCount === 0 ? t("reports.d394.purchasesNone") : t("reports.d394.purchasesUnparsed")}
            </p>
          ) : (
            <>
              <PartnerTable
                rows={d.purchasePartners}
                cuiLabel={t("reports.d394.supplierCui")}
                testId="d394-purchase-rows"
              />
              <p>
                <b>{t("reports.d394.purchaseTotal")}</b> {t("reports.d394.invoiceCount", { count: purchaseCount })} ·{" "}
                {formatDec(d394Totals.dec(d.totalPurchaseBase))} · {formatDec(d394Totals.dec(d.totalPurchaseVat))}
              </p>
            </>
          )}
        </section>
      ) : null}
      <IssuesList
        issues={issues}
        action={
          refused ? (
            <button className="btn danger" disabled={busy} onClick={() => void exportOfficial(refused.header, true)}>
              {t("declarations.issues.exportAnyway")}
            </button>
          ) : undefined
        }
      />
      {dialog && company.data ? (
        <D394Dialog
          company={company.data}
          register={d?.cashRegister}
          initial={header}
          year={year}
          month={month}
          busy={busy}
          onClose={() => setDialog(false)}
          onPreview={(h) => void preview(h)}
          onExport={(h) => void exportOfficial(h, false)}
        />
      ) : null}
    </section>
  );
}
