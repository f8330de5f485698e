// The register of capital goods and the yearly adjustment of their deducted VAT; the preview
// is exact decimal, the posting the back end's.
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { capitalGoodsApi } from "../../api";
import { Modal } from "../../components/ui";
import { compare, type Dec, formatDec, mul, parseDec, round, sub, div100, ZERO } from "../../lib/decimal";
import { formatAmount, formatDateShort } from "../../lib/format";
import { toast } from "../../lib/toast";
import { NumberInput } from "../../components/NumberInput";
import { DateInput } from "../../components/DateInput";
import { MonthInput } from "../../components/MonthInput";
import {
  type ScheduleColumn,
  type DialogProps,
  ScheduleFrame,
  scheduleScreen,
} from "../../components/schedules/ScheduleFrame";
import { DeleteButton, runChange, useScheduleList, utcMonth } from "../../components/schedules/actions";

interface Good {
  id: string;
  description: string;
  kind: string;
  acquisitionDate: string;
  vatDeducted: string;
  /** The purchase's whole VAT, the base of the yearly adjustment. */
  purchaseVat: string;
  initialDeductionPct: number;
  adjustmentYears: number;
  status: string;
}

interface Adjustment {
  id: string;
  year: number;
  newDeductionPct: number;
  adjustmentAmount: string;
  period: string;
  posted: boolean;
}

/** VAT / years × (new % − initial %) / 100, to the bani. */
export function previewAdjustment(vat: string, years: number, initial: number, next: number): Dec {
  const v = parseDec(vat);
  if (!v || (years !== 5 && years !== 20)) return ZERO;
  const a = parseDec(String(initial));
  const b = parseDec(String(next));
  if (!a || !b) return ZERO;
  const share = parseDec(years === 5 ? "0.2" : "0.05") ?? ZERO;
  return round(div100(mul(mul(v, share), sub(b, a))), 2);
}

export const CapitalGoodsScreen = scheduleScreen("capital-goods", "capitalGoods", Goods);

function Goods({ companyId }: { companyId: string }) {
  const { t } = useTranslation();
  const [open, setOpen] = useState<string | null>(null);
  const { q, refresh } = useScheduleList<Good>("capitalGoods", companyId, capitalGoodsApi.list);
  const columns: ScheduleColumn<Good>[] = [
    {
      key: "description",
      head: t("capitalGoods.cols.description"),
      cell: (g) => (
        <>
          <button
            className="btn link"
            title={t("capitalGoods.toggle")}
            onClick={() => setOpen(open === g.id ? null : g.id)}
          >
            {open === g.id ? "▾" : "▸"} {g.description}
          </button>
          {open === g.id ? <AdjustmentsPanel companyId={companyId} good={g} /> : null}
        </>
      ),
    },
    {
      key: "kind",
      head: t("capitalGoods.cols.kind"),
      cell: (g) => (g.kind === "immovable" ? t("capitalGoods.immovable") : t("capitalGoods.movable")),
    },
    { key: "acquisition", head: t("capitalGoods.cols.acquisition"), cell: (g) => formatDateShort(g.acquisitionDate) },
    {
      key: "purchaseVat",
      head: t("capitalGoods.cols.purchaseVat"),
      num: true,
      cell: (g) => formatAmount(g.purchaseVat),
    },
    { key: "vat", head: t("capitalGoods.cols.vat"), num: true, cell: (g) => formatAmount(g.vatDeducted) },
    { key: "initial", head: t("capitalGoods.cols.initial"), num: true, cell: (g) => `${g.initialDeductionPct}%` },
    {
      key: "status",
      head: t("capitalGoods.cols.status"),
      cell: (g) => (g.status === "disposed" ? t("capitalGoods.disposed") : t("capitalGoods.active")),
    },
    {
      key: "actions",
      head: null,
      cell: (g) => (
        <DeleteButton area="capitalGoods" remove={() => capitalGoodsApi.delete(g.id, companyId)} after={refresh} />
      ),
    },
  ];
  return (
    <ScheduleFrame
      area="capitalGoods"
      testId="capital-goods"
      listTestId="capital-goods-list"
      companyId={companyId}
      heading={t("capitalGoods.listTitle")}
      query={q}
      loadingText={t("capitalGoods.loading")}
      errorLabel={t("capitalGoods.errorLabel")}
      columns={columns}
      dialog={CreateDialog}
      onSaved={refresh}
    />
  );
}

function Amount({ value }: { value: Dec }) {
  const sign = compare(value, ZERO);
  return (
    <b className={sign < 0 ? "danger" : sign > 0 ? "ok" : undefined}>
      {sign > 0 ? "+" : ""}
      {formatDec(value)}
    </b>
  );
}

function AdjustmentsPanel({ companyId, good }: { companyId: string; good: Good }) {
  const { t } = useTranslation();
  const [recording, setRecording] = useState(false);
  const q = useQuery<Adjustment[]>({
    queryKey: ["capitalGoods", companyId, good.id],
    queryFn: () => capitalGoodsApi.listAdjustments(good.id, companyId),
  });
  const slice = round(
    mul(parseDec(good.purchaseVat) ?? ZERO, parseDec(good.adjustmentYears === 5 ? "0.2" : "0.05") ?? ZERO),
    2,
  );
  return (
    <div className="panel" data-testid="capital-good-adjustments">
      <p className="muted">
        {t("capitalGoods.panel.line", {
          vat: formatAmount(good.purchaseVat),
          years: good.adjustmentYears,
          slice: formatDec(slice),
        })}{" "}
        <button className="btn small" onClick={() => setRecording(true)}>
          {t("capitalGoods.panel.record")}
        </button>
      </p>
      {(q.data ?? []).length === 0 ? (
        <p className="muted">{t("capitalGoods.panel.empty")}</p>
      ) : (
        <table className="table">
          <thead>
            <tr>
              <th>{t("capitalGoods.panel.year")}</th>
              <th className="num">{t("capitalGoods.panel.pct")}</th>
              <th className="num">{t("capitalGoods.panel.amount")}</th>
              <th>{t("capitalGoods.panel.period")}</th>
              <th>GL</th>
            </tr>
          </thead>
          <tbody>
            {(q.data ?? []).map((a) => (
              <tr key={a.id}>
                <td>
                  {a.year}/{good.adjustmentYears}
                </td>
                <td className="num">{a.newDeductionPct}%</td>
                <td className="num">
                  <Amount value={parseDec(a.adjustmentAmount) ?? ZERO} />
                </td>
                <td>{a.period}</td>
                <td>{a.posted ? <span className="chip ok">{t("capitalGoods.panel.posted")}</span> : "—"}</td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
      {recording ? <RecordDialog companyId={companyId} good={good} onClose={() => setRecording(false)} /> : null}
    </div>
  );
}

function CreateDialog({ companyId, onClose, onSaved }: DialogProps) {
  const { t } = useTranslation();
  const [v, setV] = useState({
    description: "",
    kind: "immovable",
    acquisitionDate: new Date().toISOString().slice(0, 10),
    baseValue: "",
    purchaseVat: "",
    initial: "100",
  });
  const submit = () => {
    const pct = Number.parseFloat(v.initial);
    return runChange(
      () =>
        capitalGoodsApi.create({
          companyId,
          description: v.description,
          kind: v.kind,
          acquisitionDate: v.acquisitionDate,
          baseValue: v.baseValue || "0",
          purchaseVat: v.purchaseVat,
          initialDeductionPct: Number.isFinite(pct) ? pct : 100,
        }),
      t("capitalGoods.create.done"),
      t("capitalGoods.create.failed"),
      async () => onSaved(),
    );
  };
  return (
    <Modal title={t("capitalGoods.create.title")} onClose={onClose} width={520}>
      <p className="muted">{t("capitalGoods.create.sub")}</p>
      <label>
        {t("capitalGoods.create.description")} *
        <input value={v.description} onChange={(e) => setV({ ...v, description: e.target.value })} />
      </label>
      <label>
        {t("capitalGoods.create.kind")}
        <select value={v.kind} onChange={(e) => setV({ ...v, kind: e.target.value })}>
          <option value="immovable">{t("capitalGoods.create.immovable")}</option>
          <option value="movable">{t("capitalGoods.create.movable")}</option>
        </select>
      </label>
      <label>
        {t("capitalGoods.create.date")}
        <DateInput value={v.acquisitionDate} onChange={(x) => setV({ ...v, acquisitionDate: x })} />
      </label>
      <label>
        {t("capitalGoods.create.base")}
        <NumberInput name="baseValue" value={v.baseValue} onChange={(baseValue) => setV({ ...v, baseValue })} />
      </label>
      <label>
        {t("capitalGoods.create.purchaseVat")} *
        <NumberInput name="purchaseVat" value={v.purchaseVat} onChange={(purchaseVat) => setV({ ...v, purchaseVat })} />
      </label>
      <label>
        {t("capitalGoods.create.initial")}
        <NumberInput name="initial" value={v.initial} onChange={(initial) => setV({ ...v, initial })} />
      </label>
      <div className="actions">
        <button
          className="btn primary"
          disabled={!v.description.trim() || !v.purchaseVat}
          onClick={() => void submit()}
        >
          {t("capitalGoods.create.button")}
        </button>
      </div>
    </Modal>
  );
}

function RecordDialog({ companyId, good, onClose }: { companyId: string; good: Good; onClose: () => void }) {
  const { t } = useTranslation();
  const qc = useQueryClient();
  const [year, setYear] = useState("2");
  const [pct, setPct] = useState("0");
  const [period, setPeriod] = useState(utcMonth());
  const [busy, setBusy] = useState(false);
  const y = Number.parseInt(year, 10);
  const next = Number.parseFloat(pct);
  const preview = previewAdjustment(
    good.purchaseVat,
    good.adjustmentYears,
    good.initialDeductionPct,
    Number.isFinite(next) ? next : 0,
  );
  const sign = compare(preview, ZERO);
  const submit = async () => {
    setBusy(true);
    try {
      await capitalGoodsApi.recordAdjustment({
        companyId,
        capitalGoodId: good.id,
        year: y,
        newDeductionPct: Number.isFinite(next) ? next : 0,
        period,
      });
      toast.success(t("capitalGoods.record.done"));
      await qc.invalidateQueries({ queryKey: ["capitalGoods", companyId, good.id] });
      onClose();
    } catch (err) {
      toast.fail(err, t("capitalGoods.record.failed"));
    } finally {
      setBusy(false);
    }
  };
  return (
    <Modal title={t("capitalGoods.record.title")} onClose={onClose} width={480}>
      <p className="muted">
        {t("capitalGoods.record.sub", {
          description: good.description,
          years: good.adjustmentYears,
          pct: good.initialDeductionPct,
        })}
      </p>
      <label>
        {t("capitalGoods.record.year", { years: good.adjustmentYears })}
        <input value={year} onChange={(e) => setYear(e.target.value.replace(/\D/g, ""))} />
      </label>
      <label>
        {t("capitalGoods.record.pct")}
        <NumberInput kind="quantity" name="pct" value={pct} onChange={setPct} />
      </label>
      <label>
        {t("capitalGoods.record.period")}
        <MonthInput value={period} onChange={(x) => setPeriod(x)} />
      </label>
      <p>
        {t("capitalGoods.record.preview", { years: good.adjustmentYears })}{" "}
        <span data-testid="capital-good-preview">
          <Amount value={preview} />
        </span>
      </p>
      <p className="muted">
        {sign < 0
          ? t("capitalGoods.record.clawback")
          : sign > 0
            ? t("capitalGoods.record.extra")
            : t("capitalGoods.record.none")}
      </p>
      <div className="actions">
        <button
          className="btn primary"
          disabled={busy || !(y >= 1 && y <= good.adjustmentYears)}
          onClick={() => void submit()}
        >
          {busy ? t("capitalGoods.record.running") : t("capitalGoods.record.button")}
        </button>
      </div>
    </Modal>
  );
}
