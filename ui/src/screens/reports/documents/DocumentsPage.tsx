// The active company's archived files: the XML and PDF of issued and received invoices and
// the signed receipts, the archive's integrity check, single files opened or saved, the
// whole archive as a ZIP, and a summary of the invoice template and recurring templates.
import { useEffect, useMemo, useRef, useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { Link, useNavigate } from "@tanstack/react-router";
import { useTranslation } from "react-i18next";
import { api, errorText } from "../../../api";
import { Tabs } from "../../../components/list";
import { CompanyScreen } from "../../../components/register";
import { Chip, PageHead, QueryErrorBanner } from "../../../components/ui";
import { useCan } from "../../../components/useCan";
import { fileSize, openPath, readFileBytes, writeFileBytes } from "../../../components/viewers/files";
import { saveDialog } from "../../../lib/dialog";
import { formatDateList, formatInteger } from "../../../lib/format";
import { PAGE_SIZE, pageCount, pageSlice } from "../../../lib/paging";
import { keys } from "../../../lib/queryClient";
import { toast } from "../../../lib/toast";
import type { Company } from "../../../lib/types";
import type { RecurringInvoice } from "../../invoices/rules";
import { readTemplate, TEMPLATE_KEYS } from "../../settings/templateRules";
import {
  buildRows,
  type DocKind,
  type DocRow,
  fileName,
  type IssuedFiles,
  pageButtons,
  type ReceivedFiles,
} from "./rows";
import { formatSize } from "../../../lib/format";

interface IntegrityReport {
  checked: number;
  missing: string[];
  ok: boolean;
  missingUnderRetention: number;
}

type Tab = "all" | DocKind;

export function DocumentsPage() {
  const { t } = useTranslation();
  return (
    <CompanyScreen testId="documents" title={t("documents.title")} notice={t("documents.noCompany")}>
      {(companyId) => <DocumentsScreen companyId={companyId} />}
    </CompanyScreen>
  );
}

function DocumentsScreen({ companyId }: { companyId: string }) {
  const { t, i18n } = useTranslation();
  const can = useCan();
  const issued = useQuery<{ items: IssuedFiles[] }>({
    queryKey: ["documents", companyId, "issued"],
    queryFn: () => api.invoices.list({ companyId, page: { offset: 0, limit: 10000 } }),
  });
  const received = useQuery<{ items: ReceivedFiles[] }>({
    queryKey: ["documents", companyId, "received"],
    queryFn: () => api.received.list({ companyId, page: { offset: 0, limit: 10000 } }),
  });
  const companies = useQuery<Company[]>({ queryKey: keys.companies, queryFn: () => api.companies.list() });
  const integrity = useQuery<IntegrityReport>({
    queryKey: ["archive-integrity", companyId],
    queryFn: () => api.archive.verifyIntegrity(companyId),
    staleTime: 60_000,
  });
  const company = (companies.data ?? []).find((c) => c.id === companyId);
  const [tab, setTab] = useState<Tab>("all");
  const [month, setMonth] = useState<string | null>(null);
  const [search, setSearch] = useState("");
  const [page, setPage] = useState(1);
  const [exporting, setExporting] = useState(false);
  // Sizes are read once per path for as long as the screen lives.
  const [sizes, setSizes] = useState<Record<string, number | null>>({});
  const asked = useRef(new Set<string>());

  const rows = useMemo(
    () => buildRows(issued.data?.items ?? [], received.data?.items ?? []),
    [issued.data, received.data],
  );
  const months = useMemo(
    () => [...new Set(rows.map((r) => r.date.slice(0, 7)).filter((m) => /^\d{4}-\d{2}$/.test(m)))].sort().reverse(),
    [rows],
  );
  const needle = search.trim().toLowerCase();
  const inPeriod = rows.filter(
    (r) =>
      (!month || r.date.startsWith(month)) &&
      (!needle ||
        t(`documents.types.${r.type}`).toLowerCase().includes(needle) ||
        r.associated.toLowerCase().includes(needle)),
  );
  const filtered = tab === "all" ? inPeriod : inPeriod.filter((r) => r.kind === tab);
  const pages = pageCount(filtered.length);
  const current = Math.min(page, pages);
  const shown = pageSlice(filtered, current);
  const count = (k: DocKind) => inPeriod.filter((r) => r.kind === k).length;

  useEffect(() => {
    for (const r of shown) {
      if (asked.current.has(r.path)) continue;
      asked.current.add(r.path);
      fileSize(r.path)
        .then((n) => setSizes((s) => ({ ...s, [r.path]: n })))
        .catch(() => setSizes((s) => ({ ...s, [r.path]: null })));
    }
  }, [shown]);

  const monthLabel = (m: string) =>
    new Date(Number(m.slice(0, 4)), Number(m.slice(5, 7)) - 1, 1).toLocaleDateString(
      i18n.language === "en" ? "en-GB" : "ro-RO",
      {
        month: "long",
        year: "numeric",
      },
    );

  const exportZip = async () => {
    setExporting(true);
    try {
      const path: string = await api.archive.exportZip(companyId);
      toast.success(t("documents.exported", { path }));
      openPath(path).catch(() => undefined);
    } catch (err) {
      toast.fail(err, t("documents.exportFailed"));
    } finally {
      setExporting(false);
    }
  };

  const open = async (r: DocRow) => {
    try {
      await openPath(r.path);
    } catch (err) {
      toast.error(errorText(err, t("documents.openFailed")));
    }
  };

  const download = async (r: DocRow) => {
    try {
      const target = await saveDialog({ defaultPath: fileName(r.path) });
      if (!target) return;
      await writeFileBytes(target, await readFileBytes(r.path));
      toast.success(t("documents.saved", { path: target }));
    } catch (err) {
      toast.fail(err, t("documents.downloadFailed"));
    }
  };

  const reset = () => setPage(1);
  return (
    <div className="page" data-testid="documents">
      <PageHead
        title={t("documents.title")}
        line={company ? `${t("documents.line")} · ${company.legalName}` : t("documents.line")}
        actions={
          can("export_invoices_zip") ? (
            <button className="btn primary" disabled={exporting} onClick={() => void exportZip()}>
              {exporting ? t("documents.exporting") : t("documents.export")}
            </button>
          ) : null
        }
      />
      {integrity.data ? <IntegrityBanner report={integrity.data} onRecheck={() => void integrity.refetch()} /> : null}
      {issued.isPending ? <p className="muted">{t("documents.loading")}</p> : null}
      {issued.isError ? (
        <QueryErrorBanner
          error={issued.error}
          label={t("documents.queryLabel")}
          onRetry={() => void issued.refetch()}
        />
      ) : null}
      {issued.isSuccess ? (
        <section className="card">
          <Tabs<Tab>
            tabs={[
              ["all", t("documents.tabs.all"), inPeriod.length],
              ["invoice", t("documents.tabs.invoices"), count("invoice")],
              ["declaration", t("documents.tabs.declarations"), count("declaration")],
              ["receipt", t("documents.tabs.receipts"), count("receipt")],
            ]}
            value={tab}
            onChange={(k) => {
              setTab(k);
              reset();
            }}
          >
            <input
              className="search"
              type="search"
              placeholder={t("documents.search")}
              aria-label={t("documents.search")}
              value={search}
              onChange={(e) => {
                setSearch(e.target.value);
                reset();
              }}
            />
            <MonthPicker
              months={months}
              value={month}
              label={monthLabel}
              onPick={(m) => {
                setMonth(m);
                reset();
              }}
            />
          </Tabs>
          {rows.length === 0 ? (
            <p className="muted">{t("documents.empty")}</p>
          ) : filtered.length === 0 ? (
            <p className="muted">{t("documents.noneFiltered")}</p>
          ) : (
            <>
              <table className="table" data-testid="documents-table">
                <thead>
                  <tr>
                    <th>{t("documents.colType")}</th>
                    <th>{t("documents.colAssociated")}</th>
                    <th>{t("documents.colDate")}</th>
                    <th className="num">{t("documents.colSize")}</th>
                    <th />
                  </tr>
                </thead>
                <tbody>
                  {shown.map((r) => (
                    <tr key={r.id} data-doc={r.id}>
                      <td>
                        <span className="avatar small">{r.avatar}</span> {t(`documents.types.${r.type}`)}
                      </td>
                      <td>{r.associated}</td>
                      <td>{formatDateList(r.date)}</td>
                      <td className="num" data-col="size">
                        {formatSize(sizes[r.path])}
                      </td>
                      <td className="doc-actions">
                        <button className="btn small" onClick={() => void open(r)}>
                          {t("documents.open")}
                        </button>
                        <button className="btn small" onClick={() => void download(r)}>
                          {t("documents.download")}
                        </button>
                      </td>
                    </tr>
                  ))}
                </tbody>
              </table>
              <DocPager page={current} pages={pages} total={filtered.length} onPage={setPage} />
            </>
          )}
        </section>
      ) : null}
      <Templates companyId={companyId} />
    </div>
  );
}

function IntegrityBanner({ report, onRecheck }: { report: IntegrityReport; onRecheck: () => void }) {
  const { t } = useTranslation();
  const complete = report.ok && report.missing.length === 0;
  const recheck = (
    <button className="btn small" onClick={onRecheck}>
      {t("documents.integrity.recheck")}
    </button>
  );
  if (complete) {
    return (
      <div className="banner" data-testid="integrity">
        <b>{t("documents.integrity.label")}</b>{" "}
        {t("documents.integrity.complete", { n: formatInteger(report.checked) })} {recheck}
      </div>
    );
  }
  return (
    <div className="banner warn" data-testid="integrity">
      <b>{t("documents.integrity.missing", { count: report.missing.length })}</b>{" "}
      {t("documents.integrity.of", { n: formatInteger(report.checked) })}
      {report.missingUnderRetention > 0 ? (
        <>
          {t("documents.integrity.whereof")} <b>{formatInteger(report.missingUnderRetention)}</b>{" "}
          {t("documents.integrity.underRetention")} <b>{t("documents.integrity.years")}</b>{" "}
          {t("documents.integrity.refetch")}
        </>
      ) : null}{" "}
      {recheck}
    </div>
  );
}

function MonthPicker({
  months,
  value,
  label,
  onPick,
}: {
  months: string[];
  value: string | null;
  label: (m: string) => string;
  onPick: (m: string | null) => void;
}) {
  const { t } = useTranslation();
  const [open, setOpen] = useState(false);
  const anchor = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (!open) return;
    const outside = (e: MouseEvent) => {
      if (anchor.current && !anchor.current.contains(e.target as Node)) setOpen(false);
    };
    document.addEventListener("mousedown", outside);
    return () => document.removeEventListener("mousedown", outside);
  }, [open]);
  const pick = (m: string | null) => {
    onPick(m);
    setOpen(false);
  };
  return (
    <div className="doc-month" ref={anchor}>
      <button
        className="btn"
        aria-haspopup="dialog"
        aria-expanded={open}
        data-testid="documents-month"
        onClick={() => setOpen(!open)}
      >
        {value ? label(value) : t("documents.allMonths")} <span aria-hidden="true">▾</span>
      </button>
      {open ? (
        <div className="popover right" role="dialog" aria-label={t("documents.period")}>
          <div className="pop-head">
            <strong>{t("documents.period")}</strong>
          </div>
          {[null, ...months].map((m) => (
            <button
              key={m ?? "all"}
              className={m === value ? "pop-item selected" : "pop-item"}
              aria-pressed={m === value}
              onClick={() => pick(m)}
            >
              {m ? label(m) : t("documents.allMonths")} {m === value ? <span aria-hidden="true">✓</span> : null}
            </button>
          ))}
        </div>
      ) : null}
    </div>
  );
}

function DocPager({
  page,
  pages,
  total,
  onPage,
}: {
  page: number;
  pages: number;
  total: number;
  onPage: (p: number) => void;
}) {
  const { t } = useTranslation();
  const first = (page - 1) * PAGE_SIZE + 1;
  const last = Math.min(total, page * PAGE_SIZE);
  return (
    <nav className="pager" data-testid="pager">
      <span className="muted">
        {t("documents.pager.shown")}{" "}
        <b>
          {formatInteger(first)}–{formatInteger(last)}
        </b>{" "}
        {t("documents.pager.of")} <b>{formatInteger(total)}</b> {t("documents.pager.noun")}
      </span>
      <span className="row">
        <button
          className="btn small"
          aria-label={t("shared.list.prev")}
          disabled={page <= 1}
          onClick={() => onPage(page - 1)}
        >
          ‹
        </button>
        {pageButtons(page, pages).map((p, i) =>
          p === null ? (
            // biome-ignore lint/suspicious/noArrayIndexKey: a gap has no identity of its own
            <button key={`gap-${i}`} className="btn small" disabled>
              …
            </button>
          ) : (
            <button
              key={p}
              className={p === page ? "btn small primary" : "btn small"}
              aria-current={p === page ? "page" : undefined}
              onClick={() => onPage(p)}
            >
              {p}
            </button>
          ),
        )}
        <button
          className="btn small"
          aria-label={t("shared.list.next")}
          disabled={page >= pages}
          onClick={() => onPage(page + 1)}
        >
          ›
        </button>
      </span>
    </nav>
  );
}

const PRESETS = ["clasic", "modern", "minimal"];
const FREQUENCIES = ["monthly", "quarterly", "annual"];

function Templates({ companyId }: { companyId: string }) {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const settings = useQuery({
    queryKey: ["documents", "template-settings"],
    queryFn: async () => {
      const [preset, accent, showWords] = await Promise.all([
        api.settings.get(TEMPLATE_KEYS.preset),
        api.settings.get(TEMPLATE_KEYS.accent),
        api.settings.get(TEMPLATE_KEYS.showWords),
      ]);
      return readTemplate({ preset, accent, showWords });
    },
  });
  const recurring = useQuery<RecurringInvoice[]>({
    queryKey: ["recurring", companyId],
    queryFn: () => api.recurring.list(companyId),
  });
  const contacts = useQuery<{ id: string; legalName: string }[]>({
    queryKey: ["contacts", companyId, "all-for-docs"],
    queryFn: () => api.contacts.list({ companyId }),
  });
  const o = settings.data;
  const known = o && PRESETS.includes(o.preset);
  const templates = recurring.data ?? [];
  const client = (id: string) => (contacts.data ?? []).find((c) => c.id === id)?.legalName ?? "—";
  const frequency = (f: string) => (FREQUENCIES.includes(f) ? t(`documents.templates.freq.${f}`) : f);
  const rest = templates.length - 3;
  return (
    <section className="doc-templates">
      <h2>{t("documents.templates.title")}</h2>
      <div className="cards">
        <div className="card" data-testid="template-card">
          <div className="row">
            <b>{t("documents.templates.invoice")}</b>
            {o ? <Chip tone="accent">{known ? t(`documents.templates.preset.${o.preset}`) : o.preset}</Chip> : null}
          </div>
          {o ? (
            <p className="muted">
              {t("documents.templates.presetAccent")}:{" "}
              {known ? t(`documents.templates.presetDesc.${o.preset}`) : o.preset} · {t("documents.templates.accent")}{" "}
              {o.accent} · {t("documents.templates.words")} {o.showWords ? "ON" : "OFF"}
            </p>
          ) : null}
          <button className="btn small" onClick={() => void navigate({ to: "/settings" })}>
            {t("documents.templates.edit")}
          </button>
        </div>
        <div className="card" data-testid="recurring-card">
          <div className="row">
            <b>{t("documents.templates.recurring")}</b>
            <Link className="btn small" to="/recurring">
              {t("documents.templates.all")}
            </Link>
          </div>
          {recurring.isSuccess && templates.length === 0 ? (
            <p className="muted">{t("documents.templates.none")}</p>
          ) : null}
          {templates.slice(0, 3).map((r) => (
            <div className="row" key={r.id}>
              <span>
                <b>{r.templateName}</b>{" "}
                <span className="muted">
                  {client(r.clientId)} · {frequency(r.frequency)}
                </span>
              </span>
              {r.active ? (
                <Chip tone="ok">✓ {t("documents.templates.active")}</Chip>
              ) : (
                <Chip>◷ {t("documents.templates.inactive")}</Chip>
              )}
            </div>
          ))}
          {rest > 0 ? (
            <p className="muted">
              {t("documents.templates.more", { count: rest })} ·{" "}
              {t("documents.templates.activeCount", { n: formatInteger(templates.filter((r) => r.active).length) })}
            </p>
          ) : null}
        </div>
      </div>
    </section>
  );
}
