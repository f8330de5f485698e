// Provisions of class 15x: constitution (6812 / 15x), reversal in a chosen month (15x / 7812)
// and deletion, all posted by the back end.
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { provisionsApi } from "../../api";
import { Modal, PageHead, QueryErrorBanner } from "../../components/ui";
import { formatAmount } from "../../lib/format";
import { toast } from "../../lib/toast";
import { useAppState } from "../../state/appState";
import { NumberInput } from "../../components/NumberInput";
import { MonthInput } from "../../components/MonthInput";

interface Provision {
  id: string;
  account15x: string;
  description: string;
  amount: string;
  deductible: boolean;
  status: string;
  reversedPeriod: string | null;
}

const ACCOUNTS = ["1511", "1512", "1513", "1514", "1515", "1518"] as const;
const utcMonth = () => new Date().toISOString().slice(0, 7);

export function ProvisionsScreen() {
  const { t } = useTranslation();
  const companyId = useAppState((s) => s.activeCompanyId);
  if (!companyId) {
    return (
      <div className="page" data-testid="provisions">
        <PageHead title={t("provisions.title")} />
        <p className="muted">{t("provisions.noCompany")}</p>
      </div>
    );
  }
  return <Provisions companyId={companyId} />;
}

function Provisions({ companyId }: { companyId: string }) {
  const { t } = useTranslation();
  const qc = useQueryClient();
  const [month, setMonth] = useState(utcMonth());
  const [creating, setCreating] = useState(false);
  const q = useQuery<Provision[]>({
    queryKey: ["provisions", companyId],
    queryFn: () => provisionsApi.list(companyId),
  });
  const refresh = async () => {
    await qc.invalidateQueries({ queryKey: ["provisions", companyId] });
    await qc.invalidateQueries({ queryKey: ["gl"] });
  };
  const rows = q.data ?? [];
  const act = async (run: () => Promise<unknown>, done: string, failed: string) => {
    try {
      await run();
      toast.success(done);
      await refresh();
    } catch (err) {
      toast.fail(err, failed);
    }
  };
  return (
    <div className="page" data-testid="provisions">
      <PageHead
        title={t("provisions.title")}
        line={t("provisions.subtitle", { count: rows.length })}
        actions={
          <>
            <MonthInput
              ariaLabel={t("provisions.month")}
              title={t("provisions.month")}
              value={month}
              onChange={(x) => setMonth(x)}
            />
            <button className="btn primary" onClick={() => setCreating(true)}>
              {t("provisions.add")}
            </button>
          </>
        }
      />
      {q.error ? <QueryErrorBanner error={q.error} /> : null}
      <section className="card">
        {rows.length === 0 && !q.isLoading ? (
          <p className="muted">
            {t("provisions.empty")} {t("provisions.emptyHint")}
          </p>
        ) : (
          <table className="table" data-testid="provisions-list">
            <thead>
              <tr>
                <th>{t("provisions.cols.account")}</th>
                <th>{t("provisions.cols.description")}</th>
                <th className="num">{t("provisions.cols.amount")}</th>
                <th>{t("provisions.cols.deductible")}</th>
                <th>{t("provisions.cols.status")}</th>
                <th />
              </tr>
            </thead>
            <tbody>
              {rows.map((p) => (
                <tr key={p.id}>
                  <td>{p.account15x}</td>
                  <td>{p.description}</td>
                  <td className="num">{formatAmount(p.amount)}</td>
                  <td>
                    <span className="chip">
                      {p.deductible ? t("provisions.deductible") : t("provisions.nondeductible")}
                    </span>
                  </td>
                  <td>
                    {p.status === "reversed"
                      ? t("provisions.reversed", { period: p.reversedPeriod ?? "" })
                      : t("provisions.active")}
                  </td>
                  <td>
                    {p.status !== "reversed" ? (
                      <button
                        className="btn small"
                        title={t("provisions.reverse", { period: month })}
                        onClick={() =>
                          void act(
                            () => provisionsApi.reverse(p.id, companyId, month),
                            t("provisions.reverseDone"),
                            t("provisions.reverseFailed"),
                          )
                        }
                      >
                        {t("provisions.reverse", { period: month })}
                      </button>
                    ) : null}{" "}
                    <button
                      className="btn small"
                      onClick={() =>
                        void act(
                          () => provisionsApi.delete(p.id, companyId),
                          t("provisions.deleted"),
                          t("provisions.deleteFailed"),
                        )
                      }
                    >
                      {t("provisions.delete")}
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
  const [v, setV] = useState({
    account15x: "1511",
    amount: "",
    description: "",
    probability: "probabil",
    createdPeriod: utcMonth(),
    deductible: false,
    obligationPresent: false,
    outflowProbable: false,
    estimateReliable: false,
  });
  const [busy, setBusy] = useState(false);
  const all = v.obligationPresent && v.outflowProbable && v.estimateReliable;
  const submit = async () => {
    setBusy(true);
    try {
      await provisionsApi.create({ companyId, ...v });
      toast.success(t("provisions.create.done"));
      onSaved();
    } catch (err) {
      toast.fail(err, t("provisions.create.failed"));
    } finally {
      setBusy(false);
    }
  };
  const check = (k: "deductible" | "obligationPresent" | "outflowProbable" | "estimateReliable", label: string) => (
    <label>
      <input type="checkbox" checked={v[k]} onChange={(e) => setV({ ...v, [k]: e.target.checked })} /> {label}
    </label>
  );
  return (
    <Modal title={t("provisions.create.title")} onClose={onClose} width={560}>
      <p className="muted">{t("provisions.create.sub")}</p>
      <label>
        {t("provisions.create.account")}
        <select value={v.account15x} onChange={(e) => setV({ ...v, account15x: e.target.value })}>
          {ACCOUNTS.map((a) => (
            <option key={a} value={a}>
              {a} — {t(`provisions.accounts.a${a}`)}
            </option>
          ))}
        </select>
      </label>
      <label>
        {t("provisions.create.amount")}
        <NumberInput name="amount" value={v.amount} onChange={(amount) => setV({ ...v, amount })} />
      </label>
      <label>
        {t("provisions.create.description")}
        <input
          placeholder={t("provisions.create.descriptionHint")}
          value={v.description}
          onChange={(e) => setV({ ...v, description: e.target.value })}
        />
      </label>
      <label>
        {t("provisions.create.probability")}
        <NumberInput name="probability" value={v.probability} onChange={(probability) => setV({ ...v, probability })} />
      </label>
      <label>
        {t("provisions.create.period")}
        <MonthInput value={v.createdPeriod} onChange={(x) => setV({ ...v, createdPeriod: x })} />
      </label>
      {check("deductible", t("provisions.create.deductible"))}
      <p>{t("provisions.create.conditions")}</p>
      {check("obligationPresent", t("provisions.create.obligation"))}
      {check("outflowProbable", t("provisions.create.outflow"))}
      {check("estimateReliable", t("provisions.create.estimate"))}
      <div className="actions">
        <button className="btn primary" disabled={busy || !all} onClick={() => void submit()}>
          {busy ? t("provisions.create.running") : t("provisions.create.button")}
        </button>
      </div>
    </Modal>
  );
}
