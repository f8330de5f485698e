// The register of issued invoices: tabs, search, filters, row menu, storno and bulk sending.
import { useEffect, useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useNavigate, useSearch } from "@tanstack/react-router";
import { useTranslation } from "react-i18next";
import { api, errorText } from "../../api";
import { Tabs, useDebounced } from "../../components/list";
import {
  BulkBar,
  CompanyScreen,
  RegisterFootNotes,
  RegisterNotices,
  useRegister,
  useRegisterHeadLine,
  useSelection,
} from "../../components/register";
import { PageHead } from "../../components/ui";
import { formatDec, parseDec } from "../../lib/decimal";
import { MONTH_NAMES } from "../../lib/format";
import { LIST_LIMIT, LIST_MAX } from "../../lib/paging";
import { keys } from "../../lib/queryClient";
import { openDialog as openFileDialog, saveDialog } from "../../lib/dialog";
import { toast } from "../../lib/toast";
import { useCompanyName, useContactNames } from "../../lib/names";
import { STATUSES, filterRows, footerTotals, monthsOf, type Invoice, type InvoicePage } from "./rules";
import "../../components/documents.css";
import { NumberInput } from "../../components/NumberInput";
import { useCan } from "../../components/useCan";
import { CsvImportDialog } from "../import/CsvImportDialog";
import { importedTotal } from "../import/importRules";
import { InvoicesTable } from "./InvoicesTable";
import { RowMenu } from "./RowMenu";
import { testMode } from "../../lib/testMode";
import { importCheckedXml, wasImported } from "../payments/received/xmlImport";
import { renderKeys } from "../../lib/platform";

type Tab = "all" | "VALIDATED" | "SUBMITTED" | "QUEUED" | "REJECTED" | "DRAFT" | "STORNED";
const TABS: Tab[] = ["all", "VALIDATED", "SUBMITTED", "QUEUED", "REJECTED", "DRAFT", "STORNED"];

export const invoiceKeys = {
  all: (companyId: string) => ["invoices", companyId, "all"] as const,
  rows: (companyId: string, status: string, query: string) => ["invoices", companyId, "rows", status, query] as const,
};

/** The company's contacts by id, through the contacts screen's own query. */
/** The shell's open dialog; null when cancelled. */
async function openDialog(filters: { name: string; extensions: string[] }[]): Promise<string | null> {
  return (await openFileDialog({ filters }))[0] ?? null;
}

export function InvoicesPage() {
  const { t } = useTranslation();
  return (
    <CompanyScreen testId="invoices" title={t("invoices.list.title")} notice={t("invoices.list.noCompany")}>
      {(companyId) => <InvoicesList companyId={companyId} />}
    </CompanyScreen>
  );
}

function InvoicesList({ companyId }: { companyId: string }) {
  const { t, i18n } = useTranslation();
  const can = useCan();
  const qc = useQueryClient();
  const navigate = useNavigate();
  const search = useSearch({ strict: false }) as { view?: string };
  const [tab, setTab] = useState<Tab>(search.view === "storned" ? "STORNED" : "all");
  const [text, setText] = useState("");
  const query = useDebounced(text, 250);
  const [month, setMonth] = useState("all");
  const [errorsOnly, setErrorsOnly] = useState(false);
  const [min, setMin] = useState("");
  const [max, setMax] = useState("");
  const [pop, setPop] = useState<"none" | "period" | "filters" | "export">("none");
  const [menu, setMenu] = useState<{ invoice: Invoice; rect: DOMRect } | null>(null);
  const [bulkBusy, setBulkBusy] = useState(false);
  const [csvOpen, setCsvOpen] = useState(false);

  const status = errorsOnly ? "REJECTED" : tab === "all" ? "" : tab;
  const register = useRegister<InvoicePage>({
    allKey: invoiceKeys.all(companyId),
    rowsKey: invoiceKeys.rows(companyId, status, query),
    read: (filter) => api.invoices.list({ companyId, ...filter, page: { offset: 0, limit: LIST_LIMIT } }),
    status,
    query,
  });
  const { all, filtered, total, refresh } = register;
  const summaries = useQuery<{ invoiceId: string; paymentStatus: string }[]>({
    queryKey: ["payment_summaries", companyId],
    queryFn: () => api.payments.listSummaries(companyId),
    retry: false,
  });
  const names = useContactNames(companyId);
  const companyName = useCompanyName(companyId);

  useEffect(() => {
    if (pop === "none") return;
    const close = (e: MouseEvent) => {
      if (!(e.target as HTMLElement).closest(".pop-anchor")) setPop("none");
    };
    document.addEventListener("mousedown", close);
    return () => document.removeEventListener("mousedown", close);
  }, [pop]);

  const items = all.data?.items ?? [];
  const received = filtered.data?.items ?? [];
  const rows = filterRows(received, { month, min, max });
  const shown = rows.slice(0, LIST_MAX);
  const foot = footerTotals(rows);
  const selection = useSelection(rows);
  const { selected } = selection;
  const payment = new Map(
    (Array.isArray(summaries.data) ? summaries.data : []).map((s) => [s.invoiceId, s.paymentStatus]),
  );
  const invalidate = () => qc.invalidateQueries({ queryKey: ["invoices"] });
  const open = (id: string) => void navigate({ to: "/invoices/$id", params: { id } });
  const exportSaga = async () => {
    setPop("none");
    try {
      const path = await saveDialog({
        defaultPath: "facturi-saga.csv",
        filters: [{ name: "CSV", extensions: ["csv"] }],
      });
      if (!path) return;
      const today = new Date().toISOString().slice(0, 10);
      const written = await api.integrations.exportSagaCsv(companyId, `${today.slice(0, 4)}-01-01`, today, path);
      toast.success(t("invoices.export.sagaSaved", { path: typeof written === "string" && written ? written : path }));
    } catch (err) {
      toast.error(errorText(err, t("invoices.export.sagaFailed")));
    }
  };
  const exportXlsx = async () => {
    setPop("none");
    try {
      const path = await saveDialog({
        defaultPath: "facturi.xlsx",
        filters: [{ name: "Excel", extensions: ["xlsx"] }],
      });
      if (!path) return;
      await api.integrations.exportInvoicesXlsx({ companyId }, path);
      toast.success(t("invoices.export.xlsxSaved", { path }));
    } catch (err) {
      toast.error(errorText(err, t("invoices.export.xlsxFailed")));
    }
  };
  const importXml = async () => {
    setPop("none");
    try {
      const path = await openDialog([{ name: "XML e-Factura", extensions: ["xml"] }]);
      if (!path) return;
      const r = await importCheckedXml(path, companyId, t);
      if (!r) return;
      if (wasImported(r)) {
        toast.success(
          t("invoices.export.xmlImported", {
            number: r.invoiceNumber || "?",
            supplier: r.supplierName || "?",
            file: path.split(/[\\/]/).pop() ?? path,
            total: importedTotal(r.totalAmount, t("invoices.export.noAmount")),
          }),
        );
        await qc.invalidateQueries({ queryKey: ["received"] });
      } else {
        toast.error(t("invoices.export.xmlRefused", { errors: (r.errors ?? []).join("; ") }));
      }
    } catch (err) {
      toast.error(errorText(err, t("invoices.export.xmlFailed")));
    }
  };
  const exports: [string, () => void][] = [
    ["saga", () => void exportSaga()],
    ["xlsx", () => void exportXlsx()],
    ["importXml", () => void importXml()],
    [
      "importCsv",
      () => {
        setPop("none");
        setCsvOpen(true);
      },
    ],
  ];

  const count = (k: Tab) => (k === "all" ? total : items.filter((i) => i.status === k).length);
  const activeFilters = (errorsOnly ? 1 : 0) + (min ? 1 : 0) + (max ? 1 : 0);
  const headLine = useRegisterHeadLine("invoices.list", rows.length, total, companyName);
  const months = monthsOf(items);
  const monthLabel = (m: string) => {
    const [y, mm] = m.split("-");
    const name =
      i18n.language === "en"
        ? new Date(Number(y), Number(mm) - 1, 1).toLocaleString("en", { month: "long" })
        : MONTH_NAMES[Number(mm) - 1];
    return `${name} ${y}`;
  };

  const bulkSend = async () => {
    setBulkBusy(true);
    const test = await testMode();
    let ok = 0;
    const errors: string[] = [];
    for (const id of selected) {
      try {
        await api.anaf.submitInvoice(companyId, id, test);
        ok++;
      } catch (err) {
        errors.push(errorText(err, t("invoices.bulk.failed")));
      }
    }
    await invalidate();
    selection.clear();
    setBulkBusy(false);
    if (errors.length > 0)
      toast.error(t("invoices.bulk.someFailed", { ok, errors: errors.length, details: errors.slice(0, 3).join("; ") }));
    else toast.success(t("invoices.bulk.sent", { count: ok }));
  };

  return (
    <div className="page" data-testid="invoices">
      <PageHead
        title={t("invoices.list.title")}
        line={all.isSuccess ? headLine : undefined}
        actions={
          <>
            <button className="btn" onClick={refresh}>
              {t("invoices.list.refresh")}
            </button>
            <span className="pop-anchor menu-wrap">
              <button className="btn" onClick={() => setPop(pop === "export" ? "none" : "export")}>
                {t("invoices.list.exportImport")}
              </button>
              {pop === "export" ? (
                <div className="row-menu" data-testid="export-pop">
                  {exports.map(([k, run]) => (
                    <button key={k} onClick={run}>
                      {t(`invoices.export.${k}`)}
                    </button>
                  ))}
                </div>
              ) : null}
            </span>
            {can("create_invoice_draft") ? (
              <button className="btn primary" onClick={() => void navigate({ to: "/invoices/new" })}>
                {t("invoices.list.new")} <kbd>{renderKeys("Ctrl+N")}</kbd>
              </button>
            ) : null}
          </>
        }
      />
      <div className="toolbar">
        <Tabs
          tabs={TABS.map((k) => [k, t(`invoices.tabs.${k}`), count(k)])}
          value={errorsOnly ? null : tab}
          onChange={(k) => {
            setTab(k);
            setErrorsOnly(false);
          }}
        />
        <input
          className="search-input"
          placeholder={t("invoices.list.search")}
          value={text}
          onChange={(e) => setText(e.target.value)}
        />
        <span className="pop-anchor menu-wrap">
          <button className="btn" onClick={() => setPop(pop === "period" ? "none" : "period")}>
            {month === "all" ? t("invoices.list.allMonths") : monthLabel(month)}
          </button>
          {pop === "period" ? (
            <div className="row-menu">
              {["all", ...months].map((m) => (
                <button
                  key={m}
                  onClick={() => {
                    setMonth(m);
                    setPop("none");
                  }}
                >
                  {m === "all" ? t("invoices.list.allMonths") : monthLabel(m)}
                </button>
              ))}
            </div>
          ) : null}
        </span>
        <span className="pop-anchor menu-wrap">
          <button className="btn" onClick={() => setPop(pop === "filters" ? "none" : "filters")}>
            {t("invoices.list.filters")} {activeFilters > 0 ? <span className="badge">{activeFilters}</span> : null}
          </button>
          {pop === "filters" ? (
            <div className="row-menu" style={{ width: 260 }}>
              <label className="field check">
                <span>
                  <input
                    type="checkbox"
                    checked={errorsOnly}
                    onChange={(e) => {
                      setErrorsOnly(e.target.checked);
                      if (e.target.checked) setTab("all");
                    }}
                  />{" "}
                  {t("invoices.list.errorsOnly")}
                </span>
              </label>
              <label className="field">
                {t("invoices.list.min")}
                <NumberInput name="min" value={min} onChange={setMin} />
              </label>
              <label className="field">
                {t("invoices.list.max")}
                <NumberInput name="max" value={max} onChange={setMax} />
              </label>
              <button
                onClick={() => {
                  setErrorsOnly(false);
                  setMin("");
                  setMax("");
                }}
              >
                {t("invoices.list.resetFilters")}
              </button>
            </div>
          ) : null}
        </span>
      </div>
      <BulkBar texts="invoices" selection={selection}>
        {can("anaf_submit_invoice") ? (
          <button className="btn small" disabled={bulkBusy} onClick={() => void bulkSend()}>
            {t("invoices.bulk.send")}
          </button>
        ) : null}
        <button className="btn small" onClick={() => window.print()}>
          {t("invoices.bulk.print")}
        </button>
      </BulkBar>
      <RegisterNotices texts="invoices.list" register={register} rows={rows.length} />
      {shown.length > 0 ? (
        <InvoicesTable
          rows={shown}
          selection={selection}
          names={names}
          payment={payment}
          onOpen={open}
          onMenu={(invoice, rect) => setMenu({ invoice, rect })}
        />
      ) : null}
      {rows.length > 0 ? (
        <div className="list-foot muted" data-testid="list-foot">
          <span>
            {t("invoices.foot.totals")} {formatDec(foot.net)} · {t("invoices.foot.vat")} {formatDec(foot.vat)} ·{" "}
            {t("invoices.foot.total")} <b>{formatDec(foot.total)}</b>
          </span>
          <RegisterFootNotes texts="invoices" rows={rows.length} otherCurrency={foot.otherCurrency} />
        </div>
      ) : null}
      {csvOpen ? (
        <CsvImportDialog
          kind="invoices"
          companyId={companyId}
          onClose={() => setCsvOpen(false)}
          onImported={() => {
            void invalidate();
            setCsvOpen(false);
          }}
        />
      ) : null}
      {menu ? (
        <RowMenu
          companyId={companyId}
          invoice={menu.invoice}
          rect={menu.rect}
          onClose={() => setMenu(null)}
          onOpen={open}
          onChanged={invalidate}
        />
      ) : null}
    </div>
  );
}

export { STATUSES };
