// Month-end closings of the chosen month: the VAT settlement, the close of classes 6 and 7
// into 121 (with the yearly carry to 117) and the income tax. Each action posts one note
// and refreshes the ledger's registers.
import { useCan } from "../../components/useCan";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { api } from "../../api";
import { QueryErrorBanner } from "../../components/ui";
import { confirmDialog } from "../../lib/dialog";
import { formatAmount, formatDateShort, toNumber } from "../../lib/format";
import { toast } from "../../lib/toast";
import { useVatPeriod, vatRangeLabel, vatRangeOfDay } from "../../lib/vatPeriod";
import {
  vatDueDate,
  type AnnualCloseResult,
  type IncomeTaxResult,
  type PeriodCloseResult,
  type ProfitAndLoss,
  type VatCloseResult,
} from "./closing";
import { FxRevaluationCard } from "./FxRevaluationCard";
import { pnlQuery } from "./PnlTab";

interface Props {
  companyId: string;
  from: string;
  to: string;
  label: string;
}

type TabProps = Props & { active: boolean };

function Row({ label, account, note, amount }: { label: string; account: string; note?: string; amount: string }) {
  return (
    <tr>
      <td>
        {label} <b>{account}</b> {note ? <span className="muted">{note}</span> : null}
      </td>
      <td className="num">{amount}</td>
    </tr>
  );
}

export function ClosingsTab({ companyId, from, to, label, active }: TabProps) {
  const { t } = useTranslation();
  return (
    <div data-testid="gl-closings">
      <section className="card">
        <h2>{t("gl_close.checklist.title", { period: label })}</h2>
        <p className="muted">{t("gl_close.checklist.hint")}</p>
        <ol>
          {[1, 2, 3, 4, 5, 6, 7, 8].map((i) => (
            <li key={i}>{t(`gl_close.checklist.steps.s${i}`)}</li>
          ))}
        </ol>
        <div className="banner warn">{t("gl_close.checklist.warning")}</div>
      </section>
      <VatCloseCard companyId={companyId} from={from} to={to} label={label} />
      <ResultAndTaxCards companyId={companyId} from={from} to={to} label={label} active={active} />
      <FxRevaluationCard companyId={companyId} period={from.slice(0, 7)} />
    </div>
  );
}

// The VAT settlement closes the company's VAT period that holds the month: a quarterly
// payer's whole quarter, so that no month of it stays open on 4426 and 4427.
function VatCloseCard({ companyId, from: monthFrom, label: monthLabel }: Props) {
  const { t } = useTranslation();
  const { period } = useVatPeriod(companyId);
  const vat = vatRangeOfDay(period, monthFrom);
  const { from, to } = vat;
  const label = vat.quarter ? vatRangeLabel(t, vat, Number(from.slice(0, 4))) : monthLabel;
  const can = useCan();
  const qc = useQueryClient();
  const [busy, setBusy] = useState(false);
  const [r, setR] = useState<VatCloseResult | null>(null);
  const run = async () => {
    setBusy(true);
    try {
      const res = (await api.gl.closeVat(companyId, from, to)) as VatCloseResult;
      setR(res);
      if (!res.posted) {
        toast.info(t("gl_close.vat.empty"));
        return;
      }
      if (toNumber(res.dePlata) > 0) toast.success(t("gl_close.vat.donePay", { amount: formatAmount(res.dePlata) }));
      else if (toNumber(res.deRecuperat) > 0)
        toast.success(t("gl_close.vat.doneRecover", { amount: formatAmount(res.deRecuperat) }));
      else toast.success(t("gl_close.vat.doneZero"));
      await qc.invalidateQueries({ queryKey: ["gl"] });
    } catch (err) {
      toast.fail(err, t("gl_close.vat.failed"));
    } finally {
      setBusy(false);
    }
  };
  const chip = !r ? (
    <span className="chip">{t("gl_close.vat.notRun")}</span>
  ) : r.posted ? (
    <span className="chip ok">{t("gl_close.vat.run")}</span>
  ) : (
    <span className="chip">{t("gl_close.vat.nothing")}</span>
  );
  const side = r?.posted ? t("gl_close.vat.closed") : t("gl_close.vat.periodBalance");
  const recover = r !== null && toNumber(r.deRecuperat) > 0;
  return (
    <section className="card" data-testid="gl-vat-close">
      <h2>
        {t("gl_close.vat.title", { period: label })} {chip}
      </h2>
      <table className="table">
        <tbody>
          <Row
            label={t("gl_close.vat.collected")}
            account="4427"
            note={side}
            amount={r ? formatAmount(r.collected) : "—"}
          />
          <Row
            label={t("gl_close.vat.deductible")}
            account="4426"
            note={side}
            amount={r ? formatAmount(r.deductible) : "—"}
          />
          {recover ? (
            <Row label={t("gl_close.vat.recover")} account="4424" amount={formatAmount(r.deRecuperat)} />
          ) : (
            <Row
              label={t("gl_close.vat.pay")}
              account="4423"
              note={t("gl_close.vat.due", { date: formatDateShort(vatDueDate(to)) })}
              amount={r ? formatAmount(r.dePlata) : "—"}
            />
          )}
        </tbody>
      </table>
      {can("close_vat_period") ? (
        <button className="btn primary" disabled={busy} onClick={() => void run()}>
          {busy ? t("gl_close.vat.running") : r?.posted ? t("gl_close.vat.again") : t("gl_close.vat.button")}
        </button>
      ) : null}
    </section>
  );
}

function ResultAndTaxCards({ companyId, from, to, label, active }: TabProps) {
  const { t } = useTranslation();
  const can = useCan();
  const qc = useQueryClient();
  const [busy, setBusy] = useState(false);
  const q = useQuery<ProfitAndLoss>({ ...pnlQuery(companyId, from, to), enabled: active });
  const pnl = q.data;
  const year = Number(to.slice(0, 4));

  const act = async (run: () => Promise<void>) => {
    setBusy(true);
    try {
      await run();
    } finally {
      setBusy(false);
    }
  };

  const closePeriod = () =>
    act(async () => {
      const ok = await confirmDialog(t("gl_close.result.closeConfirm", { from, to }), t("gl_close.result.closeTitle"));
      if (!ok) return;
      try {
        const r = (await api.gl.closePeriod(companyId, from, to)) as PeriodCloseResult;
        if (!r.posted) {
          toast.info(t("gl_close.result.nothing"));
          return;
        }
        toast.success(t("gl_close.result.closed", { result: formatAmount(r.result), n: r.entriesCount }));
        await qc.invalidateQueries({ queryKey: ["gl"] });
      } catch (err) {
        toast.fail(err, t("gl_close.result.failed"));
      }
    });

  const annualClose = () =>
    act(async () => {
      const ok = await confirmDialog(
        t("gl_close.result.annualConfirm", { year, nextYear: year + 1 }),
        t("gl_close.result.annualTitle"),
      );
      if (!ok) return;
      try {
        const r = (await api.gl.postAnnualClose(companyId, year)) as AnnualCloseResult;
        if (!r.posted) {
          toast.info(t("gl_close.result.annualZero"));
          return;
        }
        const kind = r.kind === "profit" ? t("gl_close.result.annualProfit") : t("gl_close.result.annualLoss");
        toast.success(t("gl_close.result.annualDone", { year, kind, amount: formatAmount(r.result121) }));
        await qc.invalidateQueries({ queryKey: ["gl"] });
      } catch (err) {
        toast.fail(err, t("gl_close.result.annualFailed"));
      }
    });

  const postTax = () =>
    act(async () => {
      const ok = await confirmDialog(t("gl_close.tax.confirm", { from, to }), t("gl_close.tax.confirmTitle"));
      if (!ok) return;
      try {
        const r = (await api.gl.postIncomeTax(companyId, from, to, null)) as IncomeTaxResult;
        if (!r.posted) {
          toast.info(t("gl_close.tax.zero"));
          return;
        }
        const args = { amount: formatAmount(r.amount), expense: r.expenseAccount, payable: r.payableAccount };
        toast.success(t(r.estimated ? "gl_close.tax.postedEstimated" : "gl_close.tax.posted", args));
        await qc.invalidateQueries({ queryKey: ["gl"] });
      } catch (err) {
        toast.fail(err, t("gl_close.tax.failed"));
      }
    });

  const resultChip = q.isLoading ? (
    <span className="chip">{t("gl_close.result.computing")}</span>
  ) : !pnl ? (
    <span className="chip">{t("gl_close.result.notComputed")}</span>
  ) : toNumber(pnl.netResult) >= 0 ? (
    <span className="chip ok">{t("gl_close.result.profit")}</span>
  ) : (
    <span className="chip danger">{t("gl_close.result.loss")}</span>
  );
  const net = pnl ? toNumber(pnl.netResult) : 0;
  const micro = pnl?.taxRegime === "micro";
  // Before the tax is booked the row shows what the button posts: a year's cumulative tax.
  const profitDue = pnl?.incomeTaxEstimated ? pnl.incomeTaxDue : undefined;
  const taxChip = !pnl ? (
    <span className="chip">{t("gl_close.tax.notComputed")}</span>
  ) : pnl.incomeTaxEstimated ? (
    <span className="chip warn">{t("gl_close.tax.estimated")}</span>
  ) : (
    <span className="chip ok">{t("gl_close.tax.booked")}</span>
  );

  return (
    <>
      {q.error ? <QueryErrorBanner error={q.error} label={t("gl_close.result.loadFailed")} /> : null}
      <section className="card" data-testid="gl-result-close">
        <h2>
          {t("gl_close.result.title", { period: label })} {resultChip}
        </h2>
        <table className="table">
          <tbody>
            <Row
              label={t("gl_close.result.revenue")}
              account={t("gl_close.result.revenueAccounts")}
              amount={pnl ? formatAmount(pnl.totalRevenue) : "—"}
            />
            <Row
              label={t("gl_close.result.expense")}
              account={t("gl_close.result.expenseAccounts")}
              amount={pnl ? formatAmount(pnl.totalExpense) : "—"}
            />
            <Row
              label={`${t("gl_close.result.net")} ${net >= 0 ? t("gl_close.result.netProfit") : t("gl_close.result.netLoss")}`}
              account="121"
              note={net >= 0 ? t("gl_close.result.creditBalance") : t("gl_close.result.debitBalance")}
              amount={pnl ? `${net >= 0 ? "+" : ""}${formatAmount(pnl.netResult)}` : "—"}
            />
          </tbody>
        </table>
        {can("close_period") ? (
          <button className="btn primary" disabled={busy} onClick={() => void closePeriod()}>
            {t("gl_close.result.close")}
          </button>
        ) : null}{" "}
        {can("post_annual_close") ? (
          <button className="btn" disabled={busy} onClick={() => void annualClose()}>
            {t("gl_close.result.annual")}
          </button>
        ) : null}
      </section>
      <section className="card" data-testid="gl-income-tax">
        <h2>
          {t("gl_close.tax.title", { period: label })} {taxChip}
        </h2>
        <table className="table">
          <tbody>
            <Row
              label={t("gl_close.tax.micro")}
              account="698 = 4418"
              note={
                !pnl
                  ? undefined
                  : micro
                    ? t("gl_close.tax.microBase", { amount: formatAmount(pnl.totalRevenue) })
                    : t("gl_close.tax.microNa")
              }
              amount={pnl && micro ? formatAmount(pnl.incomeTax) : "—"}
            />
            <Row
              label={t("gl_close.tax.profit")}
              account="691 = 4411"
              note={
                !pnl
                  ? undefined
                  : micro
                    ? t("gl_close.tax.profitNa")
                    : t(
                        profitDue && profitDue !== pnl.incomeTax ? "gl_close.tax.profitDue" : "gl_close.tax.profitBase",
                        {
                          amount: formatAmount(pnl.grossResult),
                        },
                      )
              }
              amount={pnl && !micro ? formatAmount(profitDue ?? pnl.incomeTax) : "—"}
            />
          </tbody>
        </table>
        {can("post_income_tax") ? (
          <button className="btn primary" disabled={busy} onClick={() => void postTax()}>
            {t("gl_close.tax.button")}
          </button>
        ) : null}
      </section>
    </>
  );
}
