// The computed VAT return in detail: its rows, the collected and deductible VAT per rate, and the
// figures the user may correct before export (the deductible total, regularisations, carried amounts).
import type { ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { NumberInput } from "../../components/NumberInput";
import { compare, formatDec, formatMoneyText, isZero, parseDec } from "../../lib/decimal";
import { d300Rows } from "../../lib/d300Rows";
import { wholeLei } from "./D300Card";
import { computedOverrides, type D300Result, type Overrides, rateText, returnPosition, wholeText } from "./rules";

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

export function D300Detail({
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
  const position = returnPosition(result, overrides);
  const shown = position ? (position.end ?? position.period) : 0;
  const recover = position !== null && position.period < 0;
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

      {position ? (
        <div className={shown > 0 ? "banner warn decl-balance" : "banner ok decl-balance"} data-testid="d300-balance">
          <span>{recover ? t("declarations.d300.toRecover") : t("declarations.d300.toPay")}</span>{" "}
          <b data-testid="d300-balance-period">{wholeLei(position.period)}</b>
          {position.end !== null ? (
            <>
              {" · "}
              <span>{position.end < 0 ? t("declarations.d300.endRecover") : t("declarations.d300.endPay")}</span>{" "}
              <b data-testid="d300-balance-end">{wholeLei(position.end)}</b>
            </>
          ) : null}
        </div>
      ) : null}
    </section>
  );
}
