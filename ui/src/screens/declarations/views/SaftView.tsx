// The SAF-T view of the reports screen: the audit file D406 of a month, the quarter of the
// chosen month or the year, with its preflight, the sales-only extract, the official
// export through the validator and the preview in the XML viewer.
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { api } from "../../../api";
import { QueryErrorBanner } from "../../../components/ui";
import { openPath } from "../../../components/viewers/files";
import { openXmlViewer } from "../../../components/viewers/store";
import { saveDialog, writeTextFile } from "../../../lib/dialog";
import { MONTH_NAMES } from "../../../lib/format";
import { toast } from "../../../lib/toast";
import { IssuesList } from "../IssuesList";
import type { ExportResult, ValidationIssue } from "../rules";
import { type Cadence, saftPeriod } from "./rules";
import {
  readSaftPage,
  SAFT_EDITOR_BYTES,
  SaftPagesDialog,
  type SaftPreviewFile,
  type SaftPreviewPage,
  saftPageKey,
} from "./SaftPagesDialog";

const XML_FILTER = [{ name: "XML", extensions: ["xml"] }];
const CADENCES: Cadence[] = ["monthly", "quarterly", "annual"];

export function SaftView({ companyId, year, month }: { companyId: string; year: number; month: number }) {
  const { t } = useTranslation();
  const qc = useQueryClient();
  const [cadence, setCadence] = useState<Cadence>("monthly");
  const [issues, setIssues] = useState<ValidationIssue[]>([]);
  const [refusedPath, setRefusedPath] = useState<string | null>(null);
  const [busy, setBusy] = useState<"extract" | "export" | "preview" | null>(null);
  const [paged, setPaged] = useState<{ file: SaftPreviewFile; name: string } | null>(null);
  const p = saftPeriod(cadence, year, month);
  const label = cadence === "monthly" ? `${MONTH_NAMES[month - 1]} ${year}` : p.label;

  const invoices = useQuery({
    queryKey: ["reports", "saft-year-invoices", companyId, year],
    queryFn: async () => {
      const page = (await api.invoices.list({
        companyId,
        // The file carries the storned invoices beside their credit notes.
        statuses: ["VALIDATED", "STORNED"],
        dateFrom: `${year}-01-01`,
        dateTo: `${year}-12-31`,
        page: { offset: 0, limit: 1 },
      })) as { total: number };
      return page.total;
    },
  });
  const preflight = useQuery<ValidationIssue[]>({
    queryKey: ["reports", "saft-preflight", companyId, p.from, p.to],
    queryFn: () => api.declarations.preflight(companyId, "D406", p.from, p.to) as Promise<ValidationIssue[]>,
    staleTime: 30_000,
  });
  const count = invoices.data ?? 0;
  const params = (destPath: string) => ({
    companyId,
    year,
    month: cadence === "monthly" ? month : null,
    quarter: cadence === "quarterly" ? p.quarter : null,
    destPath,
  });

  const extract = async () => {
    if (count === 0) {
      toast.info(t("reports.saft.noData", { year }));
      return;
    }
    try {
      const path = await saveDialog({
        title: t("reports.saft.extractSaveTitle"),
        defaultPath: `saft-d406-${year}-${String(month).padStart(2, "0")}.xml`,
        filters: XML_FILTER,
      });
      if (!path) return;
      setBusy("extract");
      const xml = (await api.saft.exportD406(companyId, year, month)) as string;
      await writeTextFile(path, xml);
      toast.success(t("reports.saft.extractSaved", { path }));
      void openPath(path).catch(() => {});
    } catch (err) {
      toast.fail(err, t("reports.saft.extractFailed"));
    } finally {
      setBusy(null);
    }
  };

  const exportOfficial = async (override: boolean) => {
    try {
      const path =
        override && refusedPath
          ? refusedPath
          : await saveDialog({
              title: t("reports.saft.officialSaveTitle"),
              defaultPath: `d406-oficial-${year}-${p.suffix}.xml`,
              filters: XML_FILTER,
            });
      if (!path) return;
      setBusy("export");
      const q = params(path);
      const r = (await api.saft.exportSaftOfficial(
        companyId,
        year,
        q.month,
        q.quarter,
        path,
        override,
      )) as ExportResult;
      if (!r.written) {
        setIssues(r.issues);
        setRefusedPath(path);
        toast.error(t("declarations.d300.dukRefused"));
        return;
      }
      setIssues(r.issues.filter((i) => i.code === "FILING"));
      setRefusedPath(null);
      toast.success(
        r.dukAvailable && r.dukPassed
          ? t("reports.saft.officialSavedValid", { path: r.path })
          : t("reports.saft.officialSavedUnvalidated", { path: r.path }),
      );
      await qc.invalidateQueries({ queryKey: ["declarations", "filings", companyId] });
      void openPath(r.path).catch(() => {});
    } catch (err) {
      toast.fail(err, t("reports.saft.officialFailed"));
    } finally {
      setBusy(null);
    }
  };

  const preview = async () => {
    setBusy("preview");
    try {
      // The file is written by the back end and read a page at a time: a small one opens
      // whole in the XML editor, a large one page by page from its first, written first.
      // The answer is the file's first page.
      const file = (await api.saft.previewSaftOfficialFile(params(""))) as SaftPreviewPage;
      const name = `d406-${year}-${p.suffix}.xml`;
      if (file.complete && file.byteCount <= SAFT_EDITOR_BYTES) {
        let xml = file.text;
        for (let k = 2; k <= file.pageCount; k++) xml += (await readSaftPage(file.previewId, k)).text;
        openXmlViewer({ xml, name, docKey: "D406" });
      } else {
        qc.setQueryData(saftPageKey(file.previewId, 1), file);
        setPaged({ file, name });
      }
    } catch (err) {
      toast.fail(err, t("reports.saft.previewFailed"));
    } finally {
      setBusy(null);
    }
  };

  return (
    <section className="card" data-testid="view-saft">
      <h2>{t("reports.saft.title")}</h2>
      <p>{t("reports.saft.obligation")}</p>
      <div className="banner warn">{t("reports.saft.postponed")}</div>
      <p data-testid="saft-period">
        <b>{t("reports.saft.selected")}</b> {label} ·{" "}
        {invoices.isError
          ? null
          : count === 0
            ? t("reports.saft.noInvoices", { year })
            : t("reports.saft.invoices", { count, year })}
      </p>
      {invoices.isError ? (
        <QueryErrorBanner
          label={t("reports.saft.yearInvoices")}
          error={invoices.error}
          onRetry={() => void invoices.refetch()}
        />
      ) : null}
      <div className="row">
        <span>{t("reports.saft.cadence")}</span>
        <div className="tabs" role="tablist">
          {CADENCES.map((c) => (
            <button
              key={c}
              role="tab"
              aria-selected={c === cadence}
              className={c === cadence ? "tab active" : "tab"}
              onClick={() => {
                setCadence(c);
                setIssues([]);
                setRefusedPath(null);
              }}
            >
              {t(`reports.saft.cadences.${c}`)}
            </button>
          ))}
        </div>
      </div>
      <h3>{t("reports.saft.generate")}</h3>
      <IssuesList issues={preflight.data ?? []} />
      <p>
        {t("reports.saft.exportFor")} <b>{label}</b>
      </p>
      <div className="row">
        <button
          className="btn"
          disabled={busy !== null}
          title={t("reports.saft.extractTip", { period: label })}
          onClick={() => void extract()}
        >
          {busy === "extract" ? t("reports.saft.extracting") : t("reports.saft.extract", { period: label })}
        </button>
        <button
          className="btn primary"
          disabled={busy !== null}
          title={t("reports.saft.officialTip", { period: label })}
          onClick={() => void exportOfficial(false)}
        >
          {busy === "export" ? t("reports.saft.exporting") : t("reports.saft.official", { period: label })}
        </button>
        <button className="btn" disabled={busy !== null} onClick={() => void preview()}>
          {busy === "preview" ? t("reports.saft.building") : t("declarations.card.viewEditXml")}
        </button>
      </div>
      {paged ? <SaftPagesDialog file={paged.file} name={paged.name} onClose={() => setPaged(null)} /> : null}
      <IssuesList
        issues={issues}
        action={
          refusedPath ? (
            <button className="btn danger" disabled={busy !== null} onClick={() => void exportOfficial(true)}>
              {t("declarations.issues.exportAnyway")}
            </button>
          ) : undefined
        }
      />
    </section>
  );
}
