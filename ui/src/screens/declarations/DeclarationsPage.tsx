// The tax-declaration desk of one reporting month: the VAT return computed, corrected and
// exported through the validator here; a card for every other declaration, computed in
// the reports screen; and the filings with their status kept by hand.
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useNavigate } from "@tanstack/react-router";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { api } from "../../api";
import { Chip, PageHead } from "../../components/ui";
import { openPath } from "../../components/viewers/files";
import { openXmlViewer } from "../../components/viewers/store";
import { saveDialog } from "../../lib/dialog";
import { localToday, MONTH_NAMES } from "../../lib/format";
import { keys } from "../../lib/queryClient";
import type { Company } from "../../lib/types";
import { toast } from "../../lib/toast";
import { vatPeriodOf, vatRange, vatRangeLabel } from "../../lib/vatPeriod";
import { useAppState } from "../../state/appState";
import { D300Card } from "./D300Card";
import { D300Detail } from "./D300Detail";
import { ExportDialog } from "./ExportDialog";
import { Filings } from "./Filings";
import { IntrastatCard } from "./IntrastatCard";
import { IssuesList } from "./IssuesList";
import { LinkCard, ReportsLine } from "./LinkCard";
import { MonthPicker } from "../../components/MonthPicker";
import {
  computedOverrides,
  d100Due,
  d101Due,
  taxedOnProfit,
  type D300Header,
  type D300Result,
  declaredRange,
  type ExportResult,
  type Filing,
  type IntrastatStatus,
  monthlyDue,
  officialFileName,
  type Overrides,
  submissionOf,
  type ValidationIssue,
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

  const label = `${MONTH_NAMES[month - 1]} ${year}`;
  const thisYear = today.getFullYear();

  const company = useQuery<Company>({ queryKey: keys.company(companyId), queryFn: () => api.companies.get(companyId) });
  // The VAT return, its statements and its due dates follow the company's VAT period: a
  // quarterly payer sees the quarter that holds the month picked.
  const vat = vatRange(vatPeriodOf(company.data), year, month);
  const { from, to } = vat;
  const vatLabel = vatRangeLabel(t, vat, year);
  const vatDue = monthlyDue(year, vat.lastMonth);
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
  // The profit-tax return follows the regime of the year it covers: a company micro now may
  // have booked profit tax (691, 4411) in that year, or filed its D101.
  const d101Year = d101Due(year).year;
  const microNow = company.data?.taxRegime === "micro";
  const d101Books = useQuery<{ rows: { accountCode: string }[] }>({
    queryKey: ["gl", "trialBalance", companyId, `${d101Year}-01-01`, `${d101Year}-12-31`],
    queryFn: () => api.gl.trialBalance(companyId, `${d101Year}-01-01`, `${d101Year}-12-31`),
    enabled: microNow,
    staleTime: 60_000,
    retry: false,
  });
  const profitYear = taxedOnProfit(microNow, d101Year, filings.data ?? [], d101Books.data?.rows ?? []);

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
          label={vatLabel}
          due={vatDue}
          result={result}
          overrides={overrides}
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
          period={vatLabel}
          due={vatDue}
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
          period={vatLabel}
          due={monthlyDue(year, vat.lastMonth, true)}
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
        {/* The profit tax return is no micro-enterprise's year. */}
        {(() => {
          if (!company.data || !profitYear) return null;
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
          period={vatLabel}
          due={vatDue}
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
        {/* The special VAT return is filed only by a company not registered for VAT. */}
        {company.data && !company.data.vatPayer ? (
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
        ) : null}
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
          label={vatLabel}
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
