// The informative statement D394: the period's sales and purchases per partner, the working
// extract, and the official statement through its header dialog. The official file covers
// the range its type declares (month, quarter, half-year, year), never just the page month.
import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { api } from "../../api";
import { Chip, Modal, QueryErrorBanner } from "../../components/ui";
import { openPath } from "../../components/viewers/files";
import { openXmlViewer } from "../../components/viewers/store";
import { formatDec } from "../../lib/decimal";
import { saveDialog } from "../../lib/dialog";
import { formatDateShort } from "../../lib/format";
import { toast } from "../../lib/toast";
import type { Company } from "../../lib/types";
import { IssuesList } from "../declarations/IssuesList";
import {
  caenValid,
  declaredRange,
  type ExportResult,
  type TipDecont,
  type ValidationIssue,
} from "../declarations/rules";
import { CASH_FIELDS, CASH_RATES, cashRowsOf, type CashGrid, digitsOnly, d394Totals } from "./rules";

const XML_FILTER = [{ name: "XML", extensions: ["xml"] }];
const UNDECLARED = ["K", "Z", "G", "E", "O"];

interface PartnerRow {
  partnerCui: string;
  partnerName: string;
  vatCategory: string;
  vatRate: string;
  invoiceCount: number;
  base: string;
  vat: string;
}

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

/** The period's posted Z reports: the cash-register receipts (Î1) come from them. */
interface CashRegister {
  zReports: number;
  receipts: number;
  rates: { cota: number; baza: number; tva: number }[];
}

interface D394Preview {
  xml: string;
  warnings: ValidationIssue[];
}

export interface D394Header {
  tipD394: TipDecont;
  caen: string;
  telefon: string;
  denR: string;
  functieReprez: string;
  calitateIntocmit: string;
  adresaR: string;
  tipIntocmit: number;
  cifIntocmit: string;
  denIntocmit: string;
  sistemTva: boolean;
  opEfectuate: boolean;
  optiune: boolean;
  prsAfiliat: boolean;
  solicit: boolean;
  cash: boolean;
  nrBfI1: string;
  grid: CashGrid;
}

function defaultHeader(c: Company, register?: CashRegister): D394Header {
  const grid: CashGrid = {};
  for (const r of register?.rates ?? []) {
    if ((CASH_RATES as readonly number[]).includes(r.cota))
      grid[r.cota] = { bazaI1: String(r.baza), tvaI1: String(r.tva) };
  }
  const withZ = (register?.zReports ?? 0) > 0;
  return {
    tipD394: "L",
    caen: "6201",
    telefon: (c.phone ?? "").slice(0, 15) || "0000000",
    denR: c.legalName,
    functieReprez: "DIRECTOR",
    calitateIntocmit: "Reprezentant",
    adresaR: c.address ?? "",
    tipIntocmit: 0,
    cifIntocmit: "0",
    denIntocmit: c.legalName,
    sistemTva: false,
    opEfectuate: false,
    optiune: false,
    prsAfiliat: false,
    solicit: false,
    cash: withZ,
    nrBfI1: withZ ? String(register?.receipts ?? 0) : "0",
    grid,
  };
}

function submissionOf(h: D394Header): Record<string, unknown> {
  const calitate = h.calitateIntocmit.trim();
  return {
    tipD394: h.tipD394,
    sistemTva: h.sistemTva,
    opEfectuate: h.opEfectuate,
    caen: h.caen,
    telefon: h.telefon,
    denR: h.denR,
    functieReprez: h.functieReprez,
    adresaR: h.adresaR,
    tipIntocmit: h.tipIntocmit,
    denIntocmit: h.denIntocmit,
    cifIntocmit: Number.parseInt(h.cifIntocmit, 10) || 0,
    calitateIntocmit: h.tipIntocmit === 0 && calitate !== "" ? calitate : null,
    optiune: h.optiune,
    prsAfiliat: h.prsAfiliat,
    solicit: h.solicit,
    nrBfI1: Number.parseInt(h.nrBfI1, 10) || 0,
    cashRows: cashRowsOf(h.grid),
  };
}

function PartnerTable({ rows, cuiLabel, testId }: { rows: PartnerRow[]; cuiLabel: string; testId: string }) {
  const { t } = useTranslation();
  return (
    <table className="table" data-testid={testId}>
      <thead>
        <tr>
          <th>{cuiLabel}</th>
          <th>{t("reports.d394.name")}</th>
          <th>{t("reports.d394.type")}</th>
          <th className="num">{t("reports.d394.rate")}</th>
          <th className="num">{t("reports.d394.invoices")}</th>
          <th className="num">{t("reports.d394.base")}</th>
          <th className="num">{t("reports.d394.vat")}</th>
        </tr>
      </thead>
      <tbody>
        {rows.map((r, i) => {
          const undeclared = UNDECLARED.includes(r.vatCategory);
          return (
            <tr key={`${r.partnerCui}-${r.vatCategory}-${r.vatRate}-${i}`} className={undeclared ? "muted" : undefined}>
              <td>{r.partnerCui || "—"}</td>
              <td>{r.partnerName}</td>
              <td>
                <Chip tone="accent">{r.vatCategory}</Chip>{" "}
                {undeclared ? (
                  <span className="badge" title={t("reports.d394.undeclaredTip")}>
                    {t("reports.d394.undeclared")}
                  </span>
                ) : null}
              </td>
              <td className="num">{r.vatRate}%</td>
              <td className="num">{r.invoiceCount}</td>
              <td className="num">{formatDec(d394Totals.dec(r.base))}</td>
              <td className="num">{formatDec(d394Totals.dec(r.vat))}</td>
            </tr>
          );
        })}
      </tbody>
    </table>
  );
}

function D394Dialog({
  company,
  register,
  initial,
  year,
  month,
  busy,
  onClose,
  onPreview,
  onExport,
}: {
  company: Company;
  register?: CashRegister;
  initial: D394Header | null;
  year: number;
  month: number;
  busy: boolean;
  onClose: () => void;
  onPreview: (h: D394Header) => void;
  onExport: (h: D394Header) => void;
}) {
  const { t } = useTranslation();
  const [h, setH] = useState<D394Header>(() => initial ?? defaultHeader(company, register));
  const set = <K extends keyof D394Header>(key: K, value: D394Header[K]) => setH((o) => ({ ...o, [key]: value }));
  const range = declaredRange(h.tipD394, year, month);
  const valid = caenValid(h.caen) && h.denR.trim() !== "" && h.denIntocmit.trim() !== "";
  const text = (
    key: "telefon" | "denR" | "functieReprez" | "adresaR" | "denIntocmit",
    label: string,
    required = false,
  ) => (
    <label className="field">
      <span>
        {label}
        {required ? " *" : ""}
      </span>
      <input
        value={h[key]}
        maxLength={key === "telefon" ? 15 : undefined}
        aria-label={label}
        onChange={(e) => set(key, e.target.value)}
      />
    </label>
  );
  const totals = d394Totals.receipts(h.grid);
  return (
    <Modal title={t("reports.d394.dialog.title")} onClose={onClose} width={720}>
      <div data-testid="d394-dialog">
        <button className="btn small modal-x" aria-label={t("declarations.dialog.close")} onClick={onClose}>
          ×
        </button>
        <p className="muted">{t("reports.d394.dialog.subtitle")}</p>
        <p>
          <b>
            {t("declarations.dialog.declared", { from: formatDateShort(range.from), to: formatDateShort(range.to) })}
          </b>
        </p>
        <div className="form-grid">
          <label className="field">
            <span>{t("reports.d394.dialog.tip")}</span>
            <select
              value={h.tipD394}
              aria-label={t("reports.d394.dialog.tip")}
              onChange={(e) => set("tipD394", e.target.value as TipDecont)}
            >
              {(["L", "T", "S", "A"] as const).map((k) => (
                <option key={k} value={k}>
                  {t(`declarations.dialog.tip${k}`)}
                </option>
              ))}
            </select>
          </label>
          <label className="field">
            <span>{t("declarations.dialog.caen")} *</span>
            <input
              value={h.caen}
              maxLength={4}
              aria-label={t("declarations.dialog.caen")}
              onChange={(e) => set("caen", e.target.value)}
            />
            {h.caen.trim() !== "" && !caenValid(h.caen) ? (
              <small className="field-error" role="alert">
                {t("declarations.dialog.caenInvalid")}
              </small>
            ) : null}
          </label>
          {text("telefon", t("reports.d394.dialog.telefon"))}
        </div>
        <fieldset>
          <legend>{t("reports.d394.dialog.representative")}</legend>
          <div className="form-grid">
            {text("denR", t("reports.d394.dialog.denR"), true)}
            {text("functieReprez", t("reports.d394.dialog.functieReprez"))}
            <label className="field">
              <span>{t("reports.d394.dialog.calitate")}</span>
              <input
                value={h.calitateIntocmit}
                disabled={h.tipIntocmit !== 0}
                aria-label={t("reports.d394.dialog.calitate")}
                onChange={(e) => set("calitateIntocmit", e.target.value)}
              />
            </label>
            {text("adresaR", t("reports.d394.dialog.adresaR"))}
          </div>
        </fieldset>
        <fieldset>
          <legend>{t("reports.d394.dialog.preparer")}</legend>
          <div className="form-grid">
            <label className="field">
              <span>{t("reports.d394.dialog.tipIntocmit")}</span>
              <select
                value={h.tipIntocmit}
                aria-label={t("reports.d394.dialog.tipIntocmit")}
                onChange={(e) => set("tipIntocmit", Number(e.target.value))}
              >
                <option value={0}>{t("reports.d394.dialog.tipIntocmit0")}</option>
                <option value={1}>{t("reports.d394.dialog.tipIntocmit1")}</option>
              </select>
            </label>
            <label className="field">
              <span>{t("reports.d394.dialog.cifIntocmit")}</span>
              <input
                value={h.cifIntocmit}
                aria-label={t("reports.d394.dialog.cifIntocmit")}
                onChange={(e) => set("cifIntocmit", e.target.value)}
              />
            </label>
            {text("denIntocmit", t("reports.d394.dialog.denIntocmit"), true)}
          </div>
        </fieldset>
        <fieldset>
          <legend>{t("declarations.dialog.options")}</legend>
          {(["sistemTva", "opEfectuate", "optiune", "prsAfiliat", "solicit"] as const).map((k) => (
            <label key={k} className="check">
              <input type="checkbox" checked={h[k]} onChange={(e) => set(k, e.target.checked)} />{" "}
              {t(`reports.d394.dialog.${k}`)}
            </label>
          ))}
        </fieldset>
        <fieldset>
          <legend>{t("reports.d394.dialog.cashTitle")}</legend>
          <label className="check">
            <input type="checkbox" checked={h.cash} onChange={(e) => set("cash", e.target.checked)} />{" "}
            {t("reports.d394.dialog.cashToggle")}
          </label>
          {h.cash ? (
            <div data-testid="d394-cash">
              <label className="field">
                <span>{t("reports.d394.dialog.nrBfI1")}</span>
                <input
                  value={h.nrBfI1}
                  aria-label={t("reports.d394.dialog.nrBfI1")}
                  onChange={(e) => set("nrBfI1", digitsOnly(e.target.value))}
                />
              </label>
              <p className="muted">{t("reports.d394.dialog.cashTotals", totals)}</p>
              <table className="table small">
                <thead>
                  <tr>
                    <th />
                    {CASH_FIELDS.map(([key]) => (
                      <th key={key}>{t(`reports.d394.cash.${key}`)}</th>
                    ))}
                  </tr>
                </thead>
                <tbody>
                  {CASH_RATES.map((rate) => (
                    <tr key={rate}>
                      <td>{rate}%</td>
                      {CASH_FIELDS.map(([key]) => (
                        <td key={key}>
                          <input
                            className="narrow"
                            value={h.grid[rate]?.[key] ?? ""}
                            aria-label={`${t(`reports.d394.cash.${key}`)} ${rate}%`}
                            onChange={(e) =>
                              set("grid", {
                                ...h.grid,
                                [rate]: { ...(h.grid[rate] ?? {}), [key]: digitsOnly(e.target.value) },
                              })
                            }
                          />
                        </td>
                      ))}
                    </tr>
                  ))}
                </tbody>
              </table>
            </div>
          ) : null}
        </fieldset>
        <p className="muted small">{t("reports.d394.dialog.noCorrective")}</p>
        <div className="row end">
          <button className="btn" onClick={onClose}>
            {t("declarations.dialog.cancel")}
          </button>
          <button className="btn" disabled={!valid || busy} onClick={() => onPreview(h)}>
            {busy ? t("reports.d394.generating") : t("declarations.dialog.preview")}
          </button>
          <button className="btn primary" disabled={!valid || busy} onClick={() => onExport(h)}>
            {t("declarations.dialog.export")}
          </button>
        </div>
      </div>
    </Modal>
  );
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
              <b>{t("reports.d394.total")}</b> {d.invoiceCount} {t("reports.d394.invoicesWord")} ·{" "}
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
                <b>{t("reports.d394.purchaseTotal")}</b> {purchaseCount} {t("reports.d394.invoicesWord")} ·{" "}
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
