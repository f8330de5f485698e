// Prepaid expenses (471) and deferred income (472): the schedules, their creation with the
// deferral note, and the monthly recognition run by the back end.
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { accrualsApi } from "../../api";
import { Modal, PageHead, QueryErrorBanner } from "../../components/ui";
import { formatAmount } from "../../lib/format";
import { toast } from "../../lib/toast";
import { useAppState } from "../../state/appState";
import { NumberInput } from "../../components/NumberInput";
import { MonthInput } from "../../components/MonthInput";

interface Accrual {
  id: string;
  kind: string;
  description: string;
  counterAcct: string;
  totalAmount: string;
  startPeriod: string;
  months: number;
}

const utcMonth = () => new Date().toISOString().slice(0, 7);

export function AccrualsScreen() {
  const { t } = useTranslation();
  const companyId = useAppState((s) => s.activeCompanyId);
  if (!companyId) {
    return (
      <div className="page" data-testid="accruals">
        <PageHead title={t("accruals.title")} />
        <p className="muted">{t("accruals.noCompany")}</p>
      </div>
    );
  }
  return <Accruals companyId={companyId} />;
}

function Accruals({ companyId }: { companyId: string }) {
  const { t } = useTranslation();
  const qc = useQueryClient();
  const [month, setMonth] = useState(utcMonth());
  const [busy, setBusy] = useState(false);
  const [creating, setCreating] = useState(false);
  const q = useQuery<Accrual[]>({ queryKey: ["accruals", companyId], queryFn: () => accrualsApi.list(companyId) });
  const refresh = () => qc.invalidateQueries({ queryKey: ["accruals", companyId] });
  const rows = q.data ?? [];
  const recognise = async () => {
    setBusy(true);
    try {
      const r = (await accrualsApi.run(companyId, month)) as { posted: boolean; total: string };
      toast.success(
        r.posted
          ? t("accruals.run.posted", { period: month, amount: formatAmount(r.total) })
          : t("accruals.run.none", { period: month }),
      );
      await qc.invalidateQueries({ queryKey: ["gl"] });
    } catch (err) {
      toast.fail(err, t("accruals.run.failed"));
    } finally {
      setBusy(false);
    }
  };
  const remove = async (a: Accrual) => {
    try {
      await accrualsApi.delete(a.id, companyId);
      toast.success(t("accruals.deleted"));
      await refresh();
    } catch (err) {
      toast.fail(err, t("accruals.deleteFailed"));
    }
  };
  return (
    <div className="page" data-testid="accruals">
      <PageHead
        title={t("accruals.title")}
        line={t("accruals.subtitle", { count: rows.length })}
        actions={
          <>
            <MonthInput ariaLabel={t("accruals.month")} value={month} onChange={(x) => setMonth(x)} />
            <button className="btn" disabled={busy} onClick={() => void recognise()}>
              {t("accruals.run.button")}
            </button>
            <button className="btn primary" onClick={() => setCreating(true)}>
              {t("accruals.add")}
            </button>
          </>
        }
      />
      {q.error ? <QueryErrorBanner error={q.error} label={t("accruals.loadLabel")} /> : null}
      <section className="card">
        {q.isLoading ? (
          <p className="muted">{t("accruals.loading")}</p>
        ) : rows.length === 0 ? (
          <p className="muted">
            {t("accruals.empty")} {t("accruals.emptyHint")}
          </p>
        ) : (
          <table className="table" data-testid="accruals-list">
            <thead>
              <tr>
                <th>{t("accruals.cols.kind")}</th>
                <th>{t("accruals.cols.description")}</th>
                <th>{t("accruals.cols.account")}</th>
                <th className="num">{t("accruals.cols.total")}</th>
                <th>{t("accruals.cols.start")}</th>
                <th className="num">{t("accruals.cols.months")}</th>
                <th />
              </tr>
            </thead>
            <tbody>
              {rows.map((a) => (
                <tr key={a.id}>
                  <td>{a.kind === "prepaid" ? t("accruals.expense") : t("accruals.income")}</td>
                  <td>{a.description}</td>
                  <td>{a.counterAcct}</td>
                  <td className="num">{formatAmount(a.totalAmount)}</td>
                  <td>{a.startPeriod}</td>
                  <td className="num">{a.months}</td>
                  <td>
                    <button className="btn small" onClick={() => void remove(a)}>
                      {t("accruals.delete")}
                    </button>
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
        )}
      </section>
      {creating ? (
        <CreateDialog
          companyId={companyId}
          onClose={() => setCreating(false)}
          onSaved={() => {
            setCreating(false);
            void refresh();
          }}
        />
      ) : null}
    </div>
  );
}

function CreateDialog({
  companyId,
  onClose,
  onSaved,
}: {
  companyId: string;
  onClose: () => void;
  onSaved: () => void;
}) {
  const { t } = useTranslation();
  const qc = useQueryClient();
  const [v, setV] = useState({
    kind: "prepaid",
    description: "",
    counterAcct: "",
    totalAmount: "",
    startPeriod: utcMonth(),
    months: "12",
  });
  const prepaid = v.kind === "prepaid";
  const submit = async () => {
    const months = Number.parseInt(v.months, 10);
    try {
      await accrualsApi.create({
        companyId,
        kind: v.kind,
        description: v.description,
        counterAcct: v.counterAcct,
        totalAmount: v.totalAmount,
        startPeriod: v.startPeriod,
        months: Number.isFinite(months) ? months : 1,
      });
      toast.success(t("accruals.create.done"));
      await qc.invalidateQueries({ queryKey: ["gl"] });
      onSaved();
    } catch (err) {
      toast.fail(err, t("accruals.create.failed"));
    }
  };
  return (
    <Modal title={t("accruals.create.title")} onClose={onClose} width={520}>
      <p className="muted">{t("accruals.create.sub")}</p>
      <label>
        {t("accruals.create.kind")}
        <select value={v.kind} onChange={(e) => setV({ ...v, kind: e.target.value })}>
          <option value="prepaid">{t("accruals.create.prepaid")}</option>
          <option value="deferred">{t("accruals.create.deferred")}</option>
        </select>
      </label>
      <label>
        {prepaid ? t("accruals.create.expenseAccount") : t("accruals.create.incomeAccount")}
        <input
          placeholder={prepaid ? "ex. 613" : "ex. 706"}
          value={v.counterAcct}
          onChange={(e) => setV({ ...v, counterAcct: e.target.value })}
        />
      </label>
      <label>
        {t("accruals.create.description")}
        <input
          placeholder={t("accruals.create.descriptionHint")}
          value={v.description}
          onChange={(e) => setV({ ...v, description: e.target.value })}
        />
      </label>
      <label>
        {t("accruals.create.total")}
        <NumberInput name="totalAmount" value={v.totalAmount} onChange={(totalAmount) => setV({ ...v, totalAmount })} />
      </label>
      <label>
        {t("accruals.create.start")}
        <MonthInput value={v.startPeriod} onChange={(x) => setV({ ...v, startPeriod: x })} />
      </label>
      <label>
        {t("accruals.create.months")}
        <input type="number" min={1} value={v.months} onChange={(e) => setV({ ...v, months: e.target.value })} />
      </label>
      <div className="actions">
        <button className="btn primary" onClick={() => void submit()}>
          {t("accruals.create.button")}
        </button>
      </div>
    </Modal>
  );
}
