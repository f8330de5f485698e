// The header dialog of the official D394: the statement's type and options, the company's
// representative and preparer, and the cash-register receipts month by month, filled from the
// declared range's posted Z reports and editable.
import { useQuery } from "@tanstack/react-query";
import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { api } from "../../../api";
import { FormFoot, Modal } from "../../../components/ui";
import { formatAmount, formatDateShort } from "../../../lib/format";
import type { Company } from "../../../lib/types";
import { vatPeriodOf } from "../../../lib/vatPeriod";
import { caenValid, declaredRange, type TipDecont } from "../rules";
import {
  CASH_FIELDS,
  CASH_RATES,
  type CashGrid,
  type CashMonth,
  cashMonthRates,
  cashMonthsOf,
  cashRowsOf,
  digitsOnly,
  d394Totals,
  op2Of,
  type RegisterMonth,
} from "./rules";

/** The period's posted Z reports: the cash-register receipts (Î1) come from them, month by month. */
export interface CashRegister {
  zReports: number;
  receipts: number;
  rates: { cota: number; baza: number; tva: number }[];
  months: RegisterMonth[];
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
  grid: CashGrid;
  /** The declared range the months were filled for ("from/to"); another range fills them again. */
  monthsRange: string;
  months: CashMonth[];
}

function defaultHeader(c: Company, register?: CashRegister): D394Header {
  const withZ = (register?.zReports ?? 0) > 0;
  return {
    // A quarterly VAT payer files the statement for the quarter.
    tipD394: vatPeriodOf(c) === "quarterly" ? "T" : "L",
    caen: "6201",
    telefon: (c.phone ?? "").slice(0, 15) || "0000000",
    denR: c.legalName,
    functieReprez: "DIRECTOR",
    calitateIntocmit: "Reprezentant",
    adresaR: c.address ?? "",
    tipIntocmit: 0,
    cifIntocmit: "0",
    denIntocmit: c.legalName,
    sistemTva: c.cashVat === true,
    opEfectuate: false,
    optiune: false,
    prsAfiliat: false,
    solicit: false,
    cash: withZ,
    grid: {},
    monthsRange: "",
    months: [],
  };
}

export function submissionOf(h: D394Header): Record<string, unknown> {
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
    nrBfI1: 0,
    cashRows: h.cash ? cashRowsOf(h.grid) : [],
    op2: h.cash ? op2Of(h.months) : [],
  };
}

export function D394Dialog({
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
  const rangeKey = `${range.from}/${range.to}`;
  // The months come from the declared range's own Z reports, not the page's month.
  const books = useQuery<{ cashRegister: CashRegister }>({
    queryKey: ["reports", "d394", company.id, range.from, range.to],
    queryFn: () => api.d394.compute(company.id, range.from, range.to) as Promise<{ cashRegister: CashRegister }>,
  });
  const booked = books.data?.cashRegister;
  useEffect(() => {
    if (!booked) return;
    setH((o) =>
      o.monthsRange === rangeKey
        ? o
        : {
            ...o,
            cash: o.cash || booked.zReports > 0,
            monthsRange: rangeKey,
            months: cashMonthsOf(Number(range.from.slice(5, 7)), Number(range.to.slice(5, 7)), booked.months),
          },
    );
  }, [booked, rangeKey, range.from, range.to]);
  const setMonth = (luna: number, change: (m: CashMonth) => CashMonth) =>
    set(
      "months",
      h.months.map((m) => (m.luna === luna ? change(m) : m)),
    );
  const monthRates = cashMonthRates(h.months);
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
  const totals = d394Totals.receipts(h.grid, h.months);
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
              <p className="muted">{t("reports.d394.dialog.monthsTitle")}</p>
              <table className="table small" data-testid="d394-months">
                <thead>
                  <tr>
                    <th>{t("reports.d394.dialog.luna")}</th>
                    <th>{t("reports.d394.dialog.registers")}</th>
                    <th>{t("reports.d394.dialog.nrBfI1")}</th>
                    {monthRates.map((rate) => (
                      <th key={rate} colSpan={2}>
                        {t("reports.d394.dialog.atRate", { rate })}
                      </th>
                    ))}
                  </tr>
                </thead>
                <tbody>
                  {h.months.map((m) => (
                    <tr key={m.luna} data-luna={m.luna}>
                      <td>{m.luna}</td>
                      {(["registers", "receipts"] as const).map((key) => (
                        <td key={key}>
                          <input
                            className="narrow"
                            value={m[key]}
                            aria-label={`${t(`reports.d394.dialog.${key === "receipts" ? "nrBfI1" : key}`)} ${m.luna}`}
                            onChange={(e) => setMonth(m.luna, (o) => ({ ...o, [key]: digitsOnly(e.target.value) }))}
                          />
                        </td>
                      ))}
                      {monthRates.flatMap((rate) =>
                        (["baza", "tva"] as const).map((key) => (
                          <td key={`${rate}-${key}`}>
                            <input
                              className="narrow"
                              value={m.rates[rate]?.[key] ?? ""}
                              aria-label={`${t(`reports.d394.dialog.${key}`)} ${rate}% ${m.luna}`}
                              onChange={(e) =>
                                setMonth(m.luna, (o) => ({
                                  ...o,
                                  rates: {
                                    ...o.rates,
                                    [rate]: { ...(o.rates[rate] ?? {}), [key]: digitsOnly(e.target.value) },
                                  },
                                }))
                              }
                            />
                          </td>
                        )),
                      )}
                    </tr>
                  ))}
                </tbody>
              </table>
              <p className="muted">
                {t("reports.d394.dialog.cashTotals", { i1: formatAmount(totals.i1), i2: formatAmount(totals.i2) })}
              </p>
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
        <FormFoot
          saving={busy}
          canSave={valid}
          closeLabel={t("declarations.dialog.cancel")}
          onClose={onClose}
          extra={
            <button className="btn" disabled={!valid || busy} onClick={() => onPreview(h)}>
              {busy ? t("reports.d394.generating") : t("declarations.dialog.preview")}
            </button>
          }
          saveLabel={t("declarations.dialog.export")}
          onSave={() => onExport(h)}
        />
      </div>
    </Modal>
  );
}
