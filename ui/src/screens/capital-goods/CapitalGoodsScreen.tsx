// The register of capital goods and the yearly adjustment of their deducted VAT; the preview
// is exact decimal, the posting the back end's.
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { capitalGoodsApi } from "../../api";
import { Modal, PageHead, QueryErrorBanner } from "../../components/ui";
import { compare, type Dec, formatDec, mul, parseDec, round, sub, div100, ZERO } from "../../lib/decimal";
import { formatAmount, formatDateShort } from "../../lib/format";
import { toast } from "../../lib/toast";
import { useAppState } from "../../state/appState";
import { NumberInput } from "../../components/NumberInput";
import { DateInput } from "../../components/DateInput";
import { MonthInput } from "../../components/MonthInput";

interface Good {
  id: string;
  description: string;
  kind: string;
  acquisitionDate: string;
  vatDeducted: string;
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

const utcMonth = () => new Date().toISOString().slice(0, 7);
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

export function CapitalGoodsScreen() {
  const { t } = useTranslation();
  const companyId = useAppState((s) => s.activeCompanyId);
  if (!companyId) {
    return (
      <div className="page" data-testid="capital-goods">
        <PageHead title={t("capitalGoods.title")} />
        <p className="muted">{t("capitalGoods.noCompany")}</p>
      </div>
    );
  }
  return <Goods companyId={companyId} />;
}

function Goods({ companyId }: { companyId: string }) {
  const { t } = useTranslation();
  const qc = useQueryClient();
  const [creating, setCreating] = useState(false);
  const [open, setOpen] = useState<string | null>(null);
  const q = useQuery<Good[]>({
    queryKey: ["capitalGoods", companyId],
    queryFn: () => capitalGoodsApi.list(companyId),
  });
  const refresh = () => qc.invalidateQueries({ queryKey: ["capitalGoods", companyId] });
  const rows = q.data ?? [];
  const remove = async (g: Good) => {
    try {
      await capitalGoodsApi.delete(g.id, companyId);
      toast.success(t("capitalGoods.deleted"));
      await refresh();
    } catch (err) {
      toast.fail(err, t("capitalGoods.deleteFailed"));
    }
  };
  return (
    <div className="page" data-testid="capital-goods">
      <PageHead
        title={t("capitalGoods.title")}
        line={t("capitalGoods.subtitle", { count: rows.length })}
        actions={
          <button className="btn primary" onClick={() => setCreating(true)}>
            {t("capitalGoods.add")}
          </button>
        }
      />
      {q.error ? <QueryErrorBanner error={q.error} /> : null}
      <section className="card">
        <table className="table" data-testid="capital-goods-list">
          <thead>
            <tr>
              <th>{t("capitalGoods.cols.description")}</th>
              <th>{t("capitalGoods.cols.kind")}</th>
              <th>{t("capitalGoods.cols.acquisition")}</th>
              <th className="num">{t("capitalGoods.cols.vat")}</th>
              <th className="num">{t("capitalGoods.cols.initial")}</th>
              <th>{t("capitalGoods.cols.status")}</th>
              <th />
            </tr>
          </thead>
          <tbody>
            {rows.map((g) => (
              <tr key={g.id}>
                <td>
                  <button
                    className="btn link"
                    title={t("capitalGoods.toggle")}
                    onClick={() => setOpen(open === g.id ? null : g.id)}
                  >
                    {open === g.id ? "▾" : "▸"} {g.description}
                  </button>
                  {open === g.id ? <AdjustmentsPanel companyId={companyId} good={g} /> : null}
                </td>
                <td>{g.kind === "immovable" ? t("capitalGoods.immovable") : t("capitalGoods.movable")}</td>
                <td>{formatDateShort(g.acquisitionDate)}</td>
                <td className="num">{formatAmount(g.vatDeducted)}</td>
                <td className="num">{g.initialDeductionPct}%</td>
                <td>{g.status === "disposed" ? t("capitalGoods.disposed") : t("capitalGoods.active")}</td>
                <td>
                  <button className="btn small" onClick={() => void remove(g)}>
                    {t("capitalGoods.delete")}
                  </button>
                </td>
              </tr>
            ))}
          </tbody>
        </table>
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
    mul(parseDec(good.vatDeducted) ?? ZERO, parseDec(good.adjustmentYears === 5 ? "0.2" : "0.05") ?? ZERO),
    2,
  );
  return (
    <div className="panel" data-testid="capital-good-adjustments">
      <p className="muted">
        {t("capitalGoods.panel.line", {
          vat: formatAmount(good.vatDeducted),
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
    description: "",
    kind: "immovable",
    acquisitionDate: new Date().toISOString().slice(0, 10),
    baseValue: "",
    vatDeducted: "",
    initial: "100",
  });
  const submit = async () => {
    const pct = Number.parseFloat(v.initial);
    try {
      await capitalGoodsApi.create({
        companyId,
        description: v.description,
        kind: v.kind,
        acquisitionDate: v.acquisitionDate,
        baseValue: v.baseValue || "0",
        vatDeducted: v.vatDeducted,
        initialDeductionPct: Number.isFinite(pct) && pct !== 0 ? pct : 100,
      });
      toast.success(t("capitalGoods.create.done"));
      onSaved();
    } catch (err) {
      toast.fail(err, t("capitalGoods.create.failed"));
    }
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
        {t("capitalGoods.create.vat")} *
        <NumberInput name="vatDeducted" value={v.vatDeducted} onChange={(vatDeducted) => setV({ ...v, vatDeducted })} />
      </label>
      <label>
        {t("capitalGoods.create.initial")}
        <NumberInput name="initial" value={v.initial} onChange={(initial) => setV({ ...v, initial })} />
      </label>
      <div className="actions">
        <button
          className="btn primary"
          disabled={!v.description.trim() || !v.vatDeducted}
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
    good.vatDeducted,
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
        <NumberInput name="pct" value={pct} onChange={setPct} />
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
