// Prepaid expenses (471) and deferred income (472): the schedules, their creation with the
// deferral note, and the monthly recognition run by the back end.
import { useQueryClient } from "@tanstack/react-query";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { accrualsApi } from "../../api";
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
import { DeleteButton, runChange, useScheduleList, utcMonth } from "../../components/schedules/actions";

interface Accrual {
  id: string;
  kind: string;
  description: string;
  counterAcct: string;
  totalAmount: string;
  startPeriod: string;
  months: number;
}

export const AccrualsScreen = scheduleScreen("accruals", "accruals", Accruals);

function Accruals({ companyId }: { companyId: string }) {
  const { t } = useTranslation();
  const [month, setMonth] = useState(utcMonth());
  const [busy, setBusy] = useState(false);
  const { q, qc, refresh } = useScheduleList<Accrual>("accruals", companyId, accrualsApi.list);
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
  const columns: ScheduleColumn<Accrual>[] = [
    {
      key: "kind",
      head: t("accruals.cols.kind"),
      cell: (a) => (a.kind === "prepaid" ? t("accruals.expense") : t("accruals.income")),
    },
    { key: "description", head: t("accruals.cols.description"), cell: (a) => a.description },
    { key: "account", head: t("accruals.cols.account"), cell: (a) => a.counterAcct },
    { key: "total", head: t("accruals.cols.total"), num: true, cell: (a) => formatAmount(a.totalAmount) },
    { key: "start", head: t("accruals.cols.start"), cell: (a) => a.startPeriod },
    { key: "months", head: t("accruals.cols.months"), num: true, cell: (a) => a.months },
    {
      key: "actions",
      head: null,
      cell: (a) => <DeleteButton area="accruals" remove={() => accrualsApi.delete(a.id, companyId)} after={refresh} />,
    },
  ];
  return (
    <ScheduleFrame
      area="accruals"
      testId="accruals"
      listTestId="accruals-list"
      companyId={companyId}
      actions={
        <>
          <MonthInput ariaLabel={t("accruals.month")} value={month} onChange={(x) => setMonth(x)} />
          <button className="btn" disabled={busy} onClick={() => void recognise()}>
            {t("accruals.run.button")}
          </button>
        </>
      }
      query={q}
      errorLabel={t("accruals.loadLabel")}
      loadingText={t("accruals.loading")}
      columns={columns}
      dialog={CreateDialog}
      onSaved={refresh}
    />
  );
}

function CreateDialog({ companyId, onClose, onSaved }: DialogProps) {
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
  const bind = bindField(v, setV);
  const prepaid = v.kind === "prepaid";
  const submit = () => {
    const months = Number.parseInt(v.months, 10);
    return runChange(
      () =>
        accrualsApi.create({
          companyId,
          kind: v.kind,
          description: v.description,
          counterAcct: v.counterAcct,
          totalAmount: v.totalAmount,
          startPeriod: v.startPeriod,
          months: Number.isFinite(months) ? months : 1,
        }),
      t("accruals.create.done"),
      t("accruals.create.failed"),
      async () => {
        await qc.invalidateQueries({ queryKey: ["gl"] });
        onSaved();
      },
    );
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
      <TextField
        label={t("accruals.create.description")}
        placeholder={t("accruals.create.descriptionHint")}
        {...bind("description")}
      />
      <AmountField label={t("accruals.create.total")} name="totalAmount" {...bind("totalAmount")} />
      <MonthField label={t("accruals.create.start")} {...bind("startPeriod")} />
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
