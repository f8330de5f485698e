// The tax-declaration desk of one reporting month: the VAT return computed, corrected and
// exported through the validator here; a card for every other declaration, computed in
// the reports screen; and the filings with their status kept by hand.
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useNavigate } from "@tanstack/react-router";
import { type ReactNode, useState } from "react";
import { useTranslation } from "react-i18next";
import { api } from "../../api";
import { NumberInput } from "../../components/NumberInput";
import { Chip, PageHead, QueryErrorBanner } from "../../components/ui";
import { useCan } from "../../components/useCan";
import { openPath } from "../../components/viewers/files";
import { openXmlViewer } from "../../components/viewers/store";
import { compare, formatDec, formatMoneyText, isZero, parseDec } from "../../lib/decimal";
import { saveDialog, confirmDialog } from "../../lib/dialog";
import { formatDateList, formatUnixDateTime, localToday, MONTH_NAMES } from "../../lib/format";
import { keys } from "../../lib/queryClient";
import type { Company } from "../../lib/types";
import { toast } from "../../lib/toast";
import { useAppState } from "../../state/appState";
import { d300Rows } from "../../lib/d300Rows";
import { ExportDialog } from "./ExportDialog";
import { IssuesList } from "./IssuesList";
import { MonthPicker } from "../../components/MonthPicker";
import {
  computedOverrides,
  d100Due,
  d101Due,
  d300Balance,
  type D300Header,
  type D300Result,
  declaredRange,
  type ExportResult,
  FILING_STATUSES,
  type Filing,
  type IntrastatStatus,
  intrastatLevel,
  monthlyDue,
  monthRange,
  officialFileName,
  type Overrides,
  preflightLine,
  rateText,
  submissionOf,
  type ValidationIssue,
  wholeText,
  writtenOutcome,
} from "./rules";
import "./declarations.css";

const XML_FILTER = [{ name: "XML", extensions: ["xml"] }];

export function DeclarationsPage() {
  const { t } = useTranslation();
  const companyId = useAppState((s) => s.activeCompanyId);
  if (!companyId) {
    return (
      <div className="page" data-testid="declarations">
        <PageHead title={t("declarations.title")} />
        <p className="muted">{t("declarations.noCompany")}</p>
      </div>
    );
  }
  return <Desk companyId={companyId} />;
}

function Desk({ companyId }: { companyId: string }) {
  const { t } = useTranslation();
  const qc = useQueryClient();
  const navigate = useNavigate();
  const today = new Date();
  const [year, setYear] = useState(today.getFullYear());
  const [month, setMonth] = useState(today.getMonth() + 1);
  const [pickerOpen, setPickerOpen] = useState(false);
  const [result, setResult] = useState<D300Result | null>(null);
  const [manual, setManual] = useState("0.00");
  const [overrides, setOverrides] = useState<Overrides | null>(null);
  const [issues, setIssues] = useState<ValidationIssue[]>([]);
  const [lastHeader, setLastHeader] = useState<D300Header | null>(null);
  // What the dialog was last filled with, offered again when it reopens.
  const [typedHeader, setTypedHeader] = useState<D300Header | null>(null);
  const [dialogOpen, setDialogOpen] = useState(false);
  const [busy, setBusy] = useState<"compute" | "all" | "extract" | "official" | "preview" | null>(null);

  const { from, to } = monthRange(year, month);
  const label = `${MONTH_NAMES[month - 1]} ${year}`;
  const thisYear = today.getFullYear();

  const company = useQuery<Company>({ queryKey: keys.company(companyId), queryFn: () => api.companies.get(companyId) });
  const preflight = useQuery<ValidationIssue[]>({
    queryKey: ["declarations", "preflight", companyId, from, to],
    queryFn: () => api.declarations.preflight(companyId, "D300", from, to),
    staleTime: 30_000,
  });
  const intrastat = useQuery<IntrastatStatus>({
    queryKey: ["declarations", "intrastat", companyId, thisYear],
    queryFn: () => api.declarations.intrastatStatus(companyId, localToday()),
    staleTime: 5 * 60_000,
    retry: false,
  });
  const filings = useQuery<Filing[]>({
    queryKey: ["declarations", "filings", companyId],
    queryFn: () => api.declarations.listFilings(companyId),
    staleTime: 60_000,
  });

  const clear = () => {
    setResult(null);
    setOverrides(null);
    setIssues([]);
    setLastHeader(null);
  };
  const choose = (y: number, m: number) => {
    setYear(y);
    setMonth(m);
    clear();
    setPickerOpen(false);
  };

  const compute = async (all: boolean) => {
    setBusy(all ? "all" : "compute");
    clear();
    try {
      const r = (await api.declarations.compute(companyId, from, to)) as D300Result;
      setResult(r);
      setManual(r.totalDeductibleVat);
      setOverrides(computedOverrides(r));
      if (r.invoiceCount === 0 && r.purchaseInvoiceCount === 0) toast.info(t("declarations.d300.nilReturn"));
      else if (r.invoiceCount === 0) toast.info(t("declarations.d300.noData"));
      if (all) {
        await intrastat.refetch();
      }
    } catch (err) {
      toast.fail(err, t("declarations.d300.computeFailed"));
    } finally {
      setBusy(null);
    }
  };

  const hasData = result !== null && (result.invoiceCount > 0 || result.purchaseInvoiceCount > 0);
  // A VAT payer files a return for a month without operations too: a nil one.
  const nil = result !== null && !hasData;
  const canOfficial = result !== null && company.data !== undefined;

  const extract = async () => {
    if (!hasData) {
      toast.info(t("declarations.d300.nothingToExport"));
      return;
    }
    try {
      const path = await saveDialog({
        title: t("declarations.d300.extractTitle"),
        defaultPath: `d300-${from}-${to}.xml`,
        filters: XML_FILTER,
      });
      if (!path) return;
      setBusy("extract");
      const written = (await api.declarations.export(companyId, from, to, path, manual.trim() || null)) as string;
      toast.success(t("declarations.d300.extractDone", { path: written }));
      void openPath(written).catch(() => {});
    } catch (err) {
      toast.fail(err, t("declarations.d300.extractFailed"));
    } finally {
      setBusy(null);
    }
  };

  const preview = async (h: D300Header) => {
    const range = declaredRange(h.tipDecont, year, month);
    setBusy("preview");
    try {
      const xml = (await api.declarations.previewD300Xml(
        companyId,
        range.from,
        range.to,
        submissionOf(h, overrides ?? computedOverrides(result!)),
      )) as string;
      openXmlViewer({ xml, name: officialFileName(range), docKey: "D300", declKind: "D300" });
    } catch (err) {
      toast.fail(err, t("declarations.d300.previewFailed"));
    } finally {
      setBusy(null);
    }
  };

  const official = async (h: D300Header, override: boolean) => {
    const range = declaredRange(h.tipDecont, year, month);
    try {
      const path = await saveDialog({
        title: t("declarations.d300.officialTitle"),
        defaultPath: officialFileName(range),
        filters: XML_FILTER,
      });
      if (!path) return;
      setBusy("official");
      const r = (await api.declarations.exportD300Official(
        companyId,
        range.from,
        range.to,
        submissionOf(h, overrides ?? computedOverrides(result!)),
        path,
        override,
      )) as ExportResult;
      if (!r.written) {
        setIssues(r.issues);
        setLastHeader(h);
        toast.error(t("declarations.d300.dukRefused"));
        return;
      }
      setIssues([]);
      setLastHeader(null);
      const outcome = writtenOutcome(r);
      const text =
        outcome === "valid"
          ? "declarations.d300.officialValid"
          : outcome === "overridden"
            ? "declarations.d300.officialOverridden"
            : "declarations.d300.officialUnvalidated";
      toast.success(t(text, { path: r.path }));
      await qc.invalidateQueries({ queryKey: ["declarations", "filings", companyId] });
      void openPath(r.path).catch(() => {});
    } catch (err) {
      toast.fail(err, t("declarations.d300.officialFailed"));
    } finally {
      setBusy(null);
    }
  };

  const toReports = (view: string) => void navigate({ to: "/reports", search: { view } });

  return (
    <div className="page" data-testid="declarations">
      <PageHead
        title={t("declarations.title")}
        line={t("declarations.line")}
        actions={
          <>
            <MonthPicker
              year={year}
              month={month}
              open={pickerOpen}
              setOpen={setPickerOpen}
              onYear={(y) => choose(y, month)}
              onPick={(m) => choose(year, m)}
            />
            <button className="btn" onClick={() => toast.info(t("declarations.comingSoon"))}>
              {t("declarations.calendar")}
            </button>
            <button className="btn primary" disabled={busy !== null} onClick={() => void compute(true)}>
              {busy === "all" ? t("declarations.recomputing") : t("declarations.recomputeAll")}
            </button>
          </>
        }
      />

      <div className="decl-cards">
        <D300Card
          label={label}
          due={monthlyDue(year, month)}
          result={result}
          manual={manual}
          refused={issues.length > 0}
          preflight={preflight}
          busy={busy}
          hasData={hasData}
          nil={nil}
          canOfficial={canOfficial}
          onCompute={() => void compute(false)}
          onExtract={() => void extract()}
          onDialog={() => setDialogOpen(true)}
        />
        <LinkCard
          code="D390"
          title={t("declarations.cards.d390")}
          period={label}
          due={monthlyDue(year, month)}
          chip={<Chip tone="warn">{t("declarations.card.toFile")}</Chip>}
          third={<ReportsLine text={t("declarations.card.computeExport")} view="D390" />}
        >
          <button className="btn" onClick={() => toReports("d390")}>
            {t("declarations.card.compute")}
          </button>
          <button className="btn" onClick={() => toReports("d390")}>
            {t("declarations.card.exportXml")}
          </button>
        </LinkCard>
        <LinkCard
          code="D394"
          title={t("declarations.cards.d394")}
          period={label}
          due={monthlyDue(year, month)}
          chip={<Chip tone="warn">{t("declarations.card.toFile")}</Chip>}
          third={<ReportsLine text={t("declarations.card.computeExport")} view="D394" />}
        >
          <button className="btn" onClick={() => toReports("d394")}>
            {t("declarations.card.compute")}
          </button>
          <button className="btn" onClick={() => toReports("d394")}>
            {t("declarations.card.exportXml")}
          </button>
        </LinkCard>
        <LinkCard
          code="D406"
          title={t("declarations.cards.d406")}
          period={label}
          due={monthlyDue(year, month, true)}
          chip={<Chip tone="warn">{t("declarations.card.toFile")}</Chip>}
          third={<ReportsLine text={t("declarations.card.generateValidate")} view="D406 SAF-T" />}
        >
          <button className="btn" onClick={() => toReports("saft")}>
            {t("declarations.card.generate")}
          </button>
          <button className="btn" onClick={() => toReports("saft")}>
            {t("declarations.card.validate")}
          </button>
          <button className="btn" onClick={() => toReports("saft")}>
            {t("declarations.card.exportXml")}
          </button>
        </LinkCard>
        {(() => {
          const d100 = d100Due(year, month);
          return (
            <LinkCard
              code="D100"
              title={t("declarations.cards.d100")}
              period={t("declarations.cards.d100Period", { q: d100.quarter, year })}
              due={d100.due}
              chip={<Chip tone="warn">{t("declarations.card.estimated")}</Chip>}
              third={<ReportsLine text={t("declarations.card.computeExport")} view="D100" />}
            >
              <button className="btn" onClick={() => toReports("d100")}>
                {t("declarations.card.compute")}
              </button>
              <button className="btn" onClick={() => toReports("d100")}>
                {t("declarations.card.exportXml")}
              </button>
            </LinkCard>
          );
        })()}
        {(() => {
          const d101 = d101Due(year);
          return (
            <LinkCard
              code="D101"
              title={t("declarations.cards.d101")}
              period={String(d101.year)}
              due={d101.due}
              chip={<Chip tone="accent">{t("declarations.card.year", { year: d101.year })}</Chip>}
              third={<ReportsLine text={t("declarations.cards.d101Sheet")} view="D101" />}
            >
              <button className="btn" onClick={() => toast.info(t("declarations.comingSoon"))}>
                {t("declarations.cards.seeReceipt")}
              </button>
              <button className="btn" onClick={() => toReports("d101")}>
                {t("declarations.cards.seeXml")}
              </button>
            </LinkCard>
          );
        })()}
        <LinkCard
          code="e-TVA"
          title={t("declarations.cards.etva")}
          period={label}
          due={monthlyDue(year, month)}
          chip={<Chip tone="warn">{t("declarations.card.toReconcile")}</Chip>}
          third={
            <>
              <div>
                {t("declarations.cards.etvaPrefilled")}{" "}
                <span className="muted">{t("declarations.cards.etvaFromSpv")}</span>
              </div>
              <ReportsLine text={t("declarations.cards.etvaReconcile")} view="e-TVA" />
            </>
          }
        >
          <button className="btn" onClick={() => toReports("etva")}>
            {t("declarations.cards.etvaSee")}
          </button>
          <button className="btn" onClick={() => toast.info(t("declarations.comingSoon"))}>
            {t("declarations.cards.etvaSend")}
          </button>
        </LinkCard>
        <IntrastatCard query={intrastat} year={thisYear} />
        <LinkCard
          code="D301"
          title={t("declarations.cards.d301")}
          period={label}
          third={
            <>
              <div>{t("declarations.cards.d301Sec1")}</div>
              <div>{t("declarations.cards.d301Sec4")}</div>
            </>
          }
          warning={t("declarations.cards.d301Warning")}
        >
          <button className="btn" onClick={() => toReports("D301")}>
            {t("declarations.card.viewEditXml")}
          </button>
        </LinkCard>
        <LinkCard
          code="D700"
          title={t("declarations.cards.d700")}
          period={label}
          third={<div>{t("declarations.cards.d700Sections")}</div>}
          warning={t("declarations.cards.d700Warning")}
        >
          <button className="btn" onClick={() => toReports("D700")}>
            {t("declarations.card.viewEditXml")}
          </button>
        </LinkCard>
        <LinkCard
          code="D710"
          title={t("declarations.cards.d710")}
          period={label}
          third={<div>{t("declarations.cards.d710Obligations")}</div>}
          warning={t("declarations.cards.d710Warning")}
        >
          <button className="btn" onClick={() => toReports("D710")}>
            {t("declarations.card.viewEditXml")}
          </button>
        </LinkCard>
      </div>

      <IssuesList
        issues={issues}
        action={
          lastHeader ? (
            <button className="btn danger" disabled={busy !== null} onClick={() => void official(lastHeader, true)}>
              {t("declarations.issues.exportAnyway")}
            </button>
          ) : undefined
        }
      />

      {busy === "compute" || busy === "all" || result ? (
        <D300Detail
          label={label}
          result={result}
          computing={busy === "compute" || busy === "all"}
          manual={manual}
          setManual={setManual}
          overrides={overrides}
          setOverrides={setOverrides}
        />
      ) : null}

      <Filings companyId={companyId} query={filings} />

      {dialogOpen && company.data ? (
        <ExportDialog
          company={company.data}
          filings={filings.data}
          initial={typedHeader}
          year={year}
          month={month}
          busy={busy !== null}
          onClose={() => setDialogOpen(false)}
          onPreview={(h) => {
            setTypedHeader(h);
            setDialogOpen(false);
            void preview(h);
          }}
          onExport={(h) => {
            setTypedHeader(h);
            setDialogOpen(false);
            void official(h, false);
          }}
        />
      ) : null}
    </div>
  );
}

function ReportsLine({ text, view }: { text: string; view: string }) {
  const { t } = useTranslation();
  return (
    <div>
      {text} <span className="muted">{t("declarations.card.inReports", { view })}</span>
    </div>
  );
}

function LinkCard({
  code,
  title,
  period,
  due,
  chip,
  third,
  warning,
  children,
}: {
  code: string;
  title: string;
  period: string;
  due?: string;
  chip?: ReactNode;
  third: ReactNode;
  warning?: string;
  children: ReactNode;
}) {
  const { t } = useTranslation();
  return (
    <section className="card decl-card" data-decl={code}>
      <div className="card-head">
        <h2>
          <span className="decl-code">{code}</span> {title}
        </h2>
        {chip}
      </div>
      <dl>
        <dt>{t("declarations.card.period")}</dt>
        <dd>{period}</dd>
        {due ? (
          <>
            <dt>{t("declarations.card.due")}</dt>
            <dd data-testid={`due-${code}`}>{formatDateList(due)}</dd>
          </>
        ) : null}
      </dl>
      <div className="decl-third">{third}</div>
      {warning ? <p className="small warn-text">{warning}</p> : null}
      <div className="row">{children}</div>
    </section>
  );
}

function D300Card({
  label,
  due,
  result,
  manual,
  refused,
  preflight,
  busy,
  hasData,
  nil,
  canOfficial,
  onCompute,
  onExtract,
  onDialog,
}: {
  label: string;
  due: string;
  result: D300Result | null;
  manual: string;
  refused: boolean;
  preflight: { data?: ValidationIssue[]; isError: boolean; error: unknown; refetch: () => unknown };
  busy: string | null;
  hasData: boolean;
  nil: boolean;
  canOfficial: boolean;
  onCompute: () => void;
  onExtract: () => void;
  onDialog: () => void;
}) {
  const { t } = useTranslation();
  const balance = result ? d300Balance(result.totalVat, manual) : null;
  const recover = balance !== null && balance.digits < 0n;
  const line = preflightLine(preflight.data);
  return (
    <section className="card decl-card" data-decl="D300" data-testid="d300-card">
      <div className="card-head">
        <h2>
          <span className="decl-code">D300</span> {t("declarations.d300.title")}
        </h2>
        {refused ? (
          <Chip tone="danger">{t("declarations.card.dukErrors")}</Chip>
        ) : result ? (
          <Chip tone="warn">{t("declarations.card.toFile")}</Chip>
        ) : (
          <Chip>{t("declarations.card.notComputed")}</Chip>
        )}
      </div>
      <dl>
        <dt>{t("declarations.card.period")}</dt>
        <dd>{label}</dd>
        <dt>{t("declarations.card.due")}</dt>
        <dd data-testid="due-D300">{formatDateList(due)}</dd>
        <dt>{recover ? t("declarations.d300.toRecover") : t("declarations.d300.toPay")}</dt>
        <dd data-testid="d300-card-balance">
          {balance ? `${formatDec(recover ? { digits: -balance.digits, scale: balance.scale } : balance)} RON` : "—"}
        </dd>
      </dl>
      <div className="decl-third" data-testid="d300-preflight">
        {preflight.isError ? (
          <QueryErrorBanner error={preflight.error} onRetry={() => void preflight.refetch()} />
        ) : line.kind === "clean" ? (
          <span className="ok-text">{t("declarations.d300.preflightClean")}</span>
        ) : line.kind === "errors" ? (
          <span className="danger-text">{t("declarations.d300.preflightErrors", { count: line.count })}</span>
        ) : (
          <span className="ok-text">{t("declarations.d300.preflightWarnings", { count: line.count })}</span>
        )}
      </div>
      <div className="row">
        <button className="btn primary" disabled={busy !== null} onClick={onCompute}>
          {busy === "compute" ? t("declarations.card.computing") : t("declarations.card.compute")}
        </button>
        <button
          className="btn"
          disabled={!hasData || busy !== null}
          title={t("declarations.d300.extractTip")}
          onClick={onExtract}
        >
          {t("declarations.d300.extract")}
        </button>
        <button className="btn" disabled={!canOfficial || busy !== null} onClick={onDialog}>
          {t("declarations.card.viewEditXml")}
        </button>
        <button
          className="btn"
          disabled={!canOfficial || busy !== null}
          title={t("declarations.d300.officialTip")}
          onClick={onDialog}
        >
          {t("declarations.d300.official")}
        </button>
      </div>
      {nil ? (
        <p className="muted small" data-testid="d300-nil">
          {t("declarations.d300.nilNote")}
        </p>
      ) : null}
    </section>
  );
}

function GroupsTable({ groups, foot, testId }: { groups: D300Result["groups"]; foot: ReactNode; testId: string }) {
  const { t } = useTranslation();
  return (
    <table className="table" data-testid={testId}>
      <thead>
        <tr>
          <th>{t("declarations.detail.rate")}</th>
          <th>{t("declarations.detail.category")}</th>
          <th className="num">{t("declarations.detail.base")}</th>
          <th className="num">{t("declarations.detail.vat")}</th>
        </tr>
      </thead>
      <tbody>
        {groups.map((g, i) => (
          <tr key={`${g.vatRate}-${g.vatCategory}-${i}`}>
            <td>{rateText(g.vatRate)}%</td>
            <td title={categoryName(t, g.vatCategory)}>{g.vatCategory}</td>
            <td className="num">{formatMoneyText(g.base)}</td>
            <td className="num">{formatMoneyText(g.vat)}</td>
          </tr>
        ))}
      </tbody>
      <tfoot>{foot}</tfoot>
    </table>
  );
}

function categoryName(t: (key: string) => string, code: string): string {
  return ["S", "Z", "E", "AE", "K", "G", "O"].includes(code) ? t(`declarations.detail.categories.${code}`) : code;
}

function WholeField({ label, value, onChange }: { label: string; value: string; onChange: (v: string) => void }) {
  return (
    <label className="field">
      <span>{label}</span>
      <NumberInput value={value} onChange={onChange} aria-label={label} />
    </label>
  );
}

/** The return as the form has it: each row by its number and name, base and VAT. */
function ReturnRows({ fields }: { fields: { name: string; value: number }[] }) {
  const { t } = useTranslation();
  const rows = d300Rows(fields);
  const whole = (v: number | null) => (v === null ? "—" : formatDec({ digits: BigInt(v), scale: 0 }, 0));
  return (
    <>
      <h3>{t("declarations.detail.rowsTitle")}</h3>
      {rows.length === 0 ? (
        <p className="muted">{t("declarations.detail.rowsNil")}</p>
      ) : (
        <table className="table" data-testid="d300-rows">
          <thead>
            <tr>
              <th>{t("declarations.detail.row")}</th>
              <th>{t("declarations.detail.rowLabel")}</th>
              <th className="num">{t("declarations.detail.base")}</th>
              <th className="num">{t("declarations.detail.vat")}</th>
            </tr>
          </thead>
          <tbody>
            {rows.map((r) => (
              <tr key={r.row} data-row={r.row}>
                <td>
                  <b>{t("declarations.detail.rowNumber", { row: r.row })}</b>
                </td>
                <td>{r.label}</td>
                <td className="num">{whole(r.base)}</td>
                <td className="num">{whole(r.vat)}</td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
    </>
  );
}

function D300Detail({
  label,
  result,
  computing,
  manual,
  setManual,
  overrides,
  setOverrides,
}: {
  label: string;
  result: D300Result | null;
  computing: boolean;
  manual: string;
  setManual: (v: string) => void;
  overrides: Overrides | null;
  setOverrides: (o: Overrides) => void;
}) {
  const { t } = useTranslation();
  const set = (key: keyof Overrides) => (v: string) => overrides && setOverrides({ ...overrides, [key]: v });
  const computed = result ? computedOverrides(result) : null;
  const showReg =
    result !== null &&
    (!isZero(parseDec(result.regColectataTva) ?? { digits: 0n, scale: 0 }) ||
      !isZero(parseDec(result.regDedusaTva) ?? { digits: 0n, scale: 0 }));
  const balance = result ? d300Balance(result.totalVat, manual) : null;
  const positive = balance !== null && balance.digits > 0n;
  const recover = balance !== null && balance.digits < 0n;
  const manualDiffers =
    result !== null &&
    compare(
      parseDec(manual) ?? { digits: 0n, scale: 0 },
      parseDec(result.totalDeductibleVat) ?? { digits: 0n, scale: 0 },
    ) !== 0;
  const differs = (a: keyof Overrides, b: keyof Overrides) =>
    overrides !== null &&
    computed !== null &&
    (wholeText(overrides[a]) !== computed[a] || wholeText(overrides[b]) !== computed[b]);
  return (
    <section className="card" data-testid="d300-detail">
      <h2>{t("declarations.detail.title", { period: label })}</h2>
      {result?.rows ? <ReturnRows fields={result.rows} /> : null}
      <h3>{t("declarations.detail.collected")}</h3>
      {computing ? (
        <p className="muted">{t("declarations.detail.computing")}</p>
      ) : !result || result.invoiceCount === 0 ? (
        <p className="muted">{t("declarations.detail.noInvoices")}</p>
      ) : (
        <>
          <p>
            {t("declarations.detail.cui")} <b>{result.companyCui}</b> · {t("declarations.detail.invoices")}{" "}
            <b>{result.invoiceCount}</b>
          </p>
          <GroupsTable
            testId="d300-sales"
            groups={result.groups}
            foot={
              <tr>
                <td colSpan={2}>{t("declarations.detail.totalCollected")}</td>
                <td className="num">{formatMoneyText(result.totalBase)}</td>
                <td className="num">{formatMoneyText(result.totalVat)}</td>
              </tr>
            }
          />
        </>
      )}

      <h3>{t("declarations.detail.deductible")}</h3>
      {!result ? (
        <p className="muted">{t("declarations.detail.computeFirst")}</p>
      ) : (
        <>
          {result.purchaseUnparsedCount > 0 ? (
            <p>
              <b>{t("declarations.detail.unparsed", { count: result.purchaseUnparsedCount })}</b>{" "}
              {t("declarations.detail.unparsedAdvice")}
            </p>
          ) : null}
          {result.purchaseGroups.length === 0 ? (
            <p className="muted">{t("declarations.detail.noPurchases")}</p>
          ) : (
            <GroupsTable
              testId="d300-purchases"
              groups={result.purchaseGroups}
              foot={
                <tr>
                  <td colSpan={2}>{t("declarations.detail.totalDeductible")}</td>
                  <td className="num">{formatMoneyText(result.totalDeductibleBase)}</td>
                  <td className="num">{formatMoneyText(result.totalDeductibleVat)}</td>
                </tr>
              }
            />
          )}
          <div className="row">
            <label className="field">
              <span>{t("declarations.detail.manual")}</span>
              <NumberInput value={manual} onChange={setManual} aria-label={t("declarations.detail.manual")} />
            </label>
            {manualDiffers ? (
              <button className="btn small" onClick={() => setManual(result.totalDeductibleVat)}>
                {t("declarations.detail.resetManual")}
              </button>
            ) : null}
          </div>
        </>
      )}
      {result?.warnings && result.warnings.length > 0 ? (
        <div className="banner warn" data-testid="d300-ledger-warnings">
          <div>
            <b>{t("declarations.detail.ledgerWarnings")}</b>
            <ul>
              {result.warnings.map((w) => (
                <li key={w}>{w}</li>
              ))}
            </ul>
          </div>
        </div>
      ) : null}

      {showReg && overrides ? (
        <div data-testid="d300-reg">
          <h3>{t("declarations.detail.regTitle")}</h3>
          <fieldset>
            <legend>{t("declarations.detail.r16")}</legend>
            <div className="row">
              <WholeField
                label={t("declarations.detail.regBase")}
                value={overrides.r16Base}
                onChange={set("r16Base")}
              />
              <WholeField
                label={t("declarations.detail.regVatCollected")}
                value={overrides.r16Vat}
                onChange={set("r16Vat")}
              />
              {differs("r16Base", "r16Vat") ? (
                <button
                  className="btn small"
                  onClick={() => setOverrides({ ...overrides, r16Base: computed!.r16Base, r16Vat: computed!.r16Vat })}
                >
                  {t("declarations.detail.resetComputed")}
                </button>
              ) : null}
            </div>
          </fieldset>
          <fieldset>
            <legend>{t("declarations.detail.r30")}</legend>
            <div className="row">
              <WholeField
                label={t("declarations.detail.regBase")}
                value={overrides.r30Base}
                onChange={set("r30Base")}
              />
              <WholeField
                label={t("declarations.detail.regVatDeducted")}
                value={overrides.r30Vat}
                onChange={set("r30Vat")}
              />
              {differs("r30Base", "r30Vat") ? (
                <button
                  className="btn small"
                  onClick={() => setOverrides({ ...overrides, r30Base: computed!.r30Base, r30Vat: computed!.r30Vat })}
                >
                  {t("declarations.detail.resetComputed")}
                </button>
              ) : null}
            </div>
          </fieldset>
        </div>
      ) : null}

      {overrides ? (
        <div>
          <h3>{t("declarations.detail.carryTitle")}</h3>
          <p className="muted small">{t("declarations.detail.carryNote")}</p>
          <fieldset>
            <legend>{t("declarations.detail.carryPay")}</legend>
            <div className="row">
              <WholeField label={t("declarations.detail.row35")} value={overrides.row35} onChange={set("row35")} />
              <WholeField label={t("declarations.detail.row36")} value={overrides.row36} onChange={set("row36")} />
            </div>
          </fieldset>
          <fieldset>
            <legend>{t("declarations.detail.carryNegative")}</legend>
            <div className="row">
              <WholeField label={t("declarations.detail.row38")} value={overrides.row38} onChange={set("row38")} />
              <WholeField label={t("declarations.detail.row39")} value={overrides.row39} onChange={set("row39")} />
            </div>
          </fieldset>
        </div>
      ) : null}

      {balance ? (
        <div className={positive ? "banner warn decl-balance" : "banner ok decl-balance"} data-testid="d300-balance">
          <span>{recover ? t("declarations.d300.toRecover") : t("declarations.d300.toPay")}</span>{" "}
          <b>{`${formatDec(recover ? { digits: -balance.digits, scale: balance.scale } : balance)} RON`}</b>
        </div>
      ) : null}
    </section>
  );
}

function Filings({
  companyId,
  query,
}: {
  companyId: string;
  query: { data?: Filing[]; isError: boolean; error: unknown; refetch: () => unknown };
}) {
  const { t } = useTranslation();
  const qc = useQueryClient();
  const can = useCan();
  const refresh = () => qc.invalidateQueries({ queryKey: ["declarations", "filings", companyId] });
  const setStatus = async (f: Filing, status: string) => {
    try {
      await api.declarations.setFilingStatus(f.id, companyId, status);
    } catch (err) {
      toast.fail(err, t("declarations.filings.statusFailed"));
    }
    await refresh();
  };
  const remove = async (f: Filing) => {
    if (!(await confirmDialog(t("declarations.filings.confirmDelete"), t("declarations.filings.title")))) return;
    try {
      await api.declarations.deleteFiling(f.id, companyId);
    } catch (err) {
      toast.fail(err, t("declarations.filings.deleteFailed"));
    }
    await refresh();
  };
  const rows = query.data ?? [];
  return (
    <section className="card" data-testid="decl-filings">
      <h2>{t("declarations.filings.title")}</h2>
      {query.isError ? (
        <QueryErrorBanner
          error={query.error}
          label={t("declarations.filings.queryLabel")}
          onRetry={() => void query.refetch()}
        />
      ) : rows.length === 0 ? (
        <p className="muted">{t("declarations.filings.empty")}</p>
      ) : (
        <table className="table">
          <thead>
            <tr>
              <th>{t("declarations.filings.kind")}</th>
              <th>{t("declarations.filings.period")}</th>
              <th>{t("declarations.filings.filedAt")}</th>
              <th>{t("declarations.filings.rectificative")}</th>
              <th>{t("declarations.filings.status")}</th>
              <th />
            </tr>
          </thead>
          <tbody>
            {rows.map((f) => (
              <tr key={f.id} data-filing={`${f.kind} ${f.period}`}>
                <td>{f.kind}</td>
                <td>{f.period}</td>
                <td>{filedAtText(f.filedAt)}</td>
                <td>{f.isRectificative ? <Chip tone="accent">{t("declarations.filings.rectBadge")}</Chip> : null}</td>
                <td>
                  <select
                    value={f.anafStatus}
                    title={t("declarations.filings.statusTip")}
                    aria-label={t("declarations.filings.status")}
                    disabled={!can("set_declaration_filing_status")}
                    onChange={(e) => void setStatus(f, e.target.value)}
                  >
                    {FILING_STATUSES.map((s) => (
                      <option key={s} value={s}>
                        {s}
                      </option>
                    ))}
                  </select>
                </td>
                <td>
                  {can("delete_declaration_filing") ? (
                    <button
                      className="btn small danger"
                      aria-label={t("declarations.filings.delete")}
                      onClick={() => void remove(f)}
                    >
                      ×
                    </button>
                  ) : null}
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
    </section>
  );
}

/** "16 dec 2026 14:05": the list date with the hour. */
function filedAtText(seconds: number): string {
  const full = formatUnixDateTime(seconds);
  return full ? `${formatDateList(new Date(seconds * 1000))} ${full.slice(-5)}` : "—";
}

function IntrastatCard({
  query,
  year,
}: {
  query: {
    data?: IntrastatStatus;
    isError: boolean;
    error: unknown;
    refetch: () => Promise<{ isError: boolean; error: unknown }>;
  };
  year: number;
}) {
  const { t } = useTranslation();
  const [checking, setChecking] = useState(false);
  const level = intrastatLevel(query.data);
  const check = async () => {
    setChecking(true);
    try {
      const r = await query.refetch();
      if (r.isError) toast.fail(r.error);
      else toast.success(t("declarations.cards.thresholdsUpdated"));
    } finally {
      setChecking(false);
    }
  };
  const s = query.data;
  return (
    <section className="card decl-card" data-decl="Intrastat">
      <div className="card-head">
        <h2>
          <span className="decl-code">Intrastat</span> {t("declarations.cards.intrastat")}
        </h2>
        {level === "exceeded" ? (
          <Chip tone="danger">{t("declarations.cards.overThreshold")}</Chip>
        ) : level === "approaching" ? (
          <Chip tone="warn">{t("declarations.cards.nearThreshold")}</Chip>
        ) : (
          <Chip tone="accent">{t("declarations.cards.underThreshold")}</Chip>
        )}
      </div>
      <dl>
        <dt>{t("declarations.cards.arrivals", { year })}</dt>
        <dd>{s ? `${formatMoneyText(s.arrivals.ytdRon)} lei` : "—"}</dd>
        <dt>{t("declarations.cards.dispatches", { year })}</dt>
        <dd>{s ? `${formatMoneyText(s.dispatches.ytdRon)} lei` : "—"}</dd>
        <dt>{t("declarations.cards.threshold")}</dt>
        <dd>{s ? `${formatMoneyText(s.thresholdRon)} lei` : "1.000.000,00 lei"}</dd>
      </dl>
      {query.isError ? <QueryErrorBanner error={query.error} label={t("declarations.cards.intrastatLabel")} /> : null}
      <div className="row">
        <button className="btn" disabled={checking} onClick={() => void check()}>
          {checking ? t("declarations.cards.checking") : t("declarations.cards.checkThresholds")}
        </button>
        <button className="btn" disabled>
          {level === "exceeded" ? t("declarations.cards.exportSoon") : t("declarations.cards.exportNotNeeded")}
        </button>
      </div>
    </section>
  );
}
