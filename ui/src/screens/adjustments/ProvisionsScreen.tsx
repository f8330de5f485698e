// Provisions of class 15x: constitution (6812 / 15x), reversal in a chosen month (15x / 7812)
// and deletion, all posted by the back end.
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { provisionsApi } from "../../api";
import { Modal } from "../../components/ui";
import { formatAmount } from "../../lib/format";
import { toast } from "../../lib/toast";
import { MonthInput } from "../../components/MonthInput";
import { AmountField, bindField, MonthField, TextField } from "../../components/schedules/fields";
import {
  type ScheduleColumn,
  type DialogProps,
  ScheduleFrame,
  scheduleScreen,
} from "../../components/schedules/ScheduleFrame";
import { runChange, utcMonth } from "../../components/schedules/actions";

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

export const ProvisionsScreen = scheduleScreen("provisions", "provisions", Provisions);

function Provisions({ companyId }: { companyId: string }) {
  const { t } = useTranslation();
  const qc = useQueryClient();
  const [month, setMonth] = useState(utcMonth());
  const q = useQuery<Provision[]>({
    queryKey: ["provisions", companyId],
    queryFn: () => provisionsApi.list(companyId),
  });
  const refresh = async () => {
    await qc.invalidateQueries({ queryKey: ["provisions", companyId] });
    await qc.invalidateQueries({ queryKey: ["gl"] });
  };
  const act = (run: () => Promise<unknown>, done: string, failed: string) => runChange(run, done, failed, refresh);
  const columns: ScheduleColumn<Provision>[] = [
    { key: "account", head: t("provisions.cols.account"), cell: (p) => p.account15x },
    { key: "description", head: t("provisions.cols.description"), cell: (p) => p.description },
    { key: "amount", head: t("provisions.cols.amount"), num: true, cell: (p) => formatAmount(p.amount) },
    {
      key: "deductible",
      head: t("provisions.cols.deductible"),
      cell: (p) => (
        <span className="chip">{p.deductible ? t("provisions.deductible") : t("provisions.nondeductible")}</span>
      ),
    },
    {
      key: "status",
      head: t("provisions.cols.status"),
      cell: (p) =>
        p.status === "reversed" ? t("provisions.reversed", { period: p.reversedPeriod ?? "" }) : t("provisions.active"),
    },
    {
      key: "actions",
      head: null,
      cell: (p) => (
        <>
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
        </>
      ),
    },
  ];
  return (
    <ScheduleFrame
      area="provisions"
      testId="provisions"
      listTestId="provisions-list"
      companyId={companyId}
      actions={
        <MonthInput
          ariaLabel={t("provisions.month")}
          title={t("provisions.month")}
          value={month}
          onChange={(x) => setMonth(x)}
        />
      }
      query={q}
      columns={columns}
      dialog={CreateDialog}
      onSaved={refresh}
    />
  );
}

function CreateDialog({ companyId, onClose, onSaved }: DialogProps) {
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
  const bind = bindField(v, setV);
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
      <AmountField label={t("provisions.create.amount")} name="amount" {...bind("amount")} />
      <TextField
        label={t("provisions.create.description")}
        placeholder={t("provisions.create.descriptionHint")}
        {...bind("description")}
      />
      <AmountField label={t("provisions.create.probability")} name="probability" {...bind("probability")} />
      <MonthField label={t("provisions.create.period")} {...bind("createdPeriod")} />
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
