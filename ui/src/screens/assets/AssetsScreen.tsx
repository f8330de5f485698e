// The fixed-asset register of the active company: its assets, the monthly depreciation run
// with the back end's figures per asset, revaluation and disposal.
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { api, errorText } from "../../api";
import { Modal, PageHead, QueryErrorBanner } from "../../components/ui";
import { confirmDialog } from "../../lib/dialog";
import { formatAmount, formatDateShort } from "../../lib/format";
import { toast } from "../../lib/toast";
import { useAppState } from "../../state/appState";
import { NumberInput } from "../../components/NumberInput";
import { DateInput } from "../../components/DateInput";
import { MonthInput } from "../../components/MonthInput";

interface Asset {
  id: string;
  assetCode: string;
  description: string;
  accountId: string;
  dateOfAcquisition: string;
  startUpDate: string;
  acquisitionCost: string;
  lifeMonths: number;
  depreciationMethod: string;
  disposalDate: string | null;
  active: boolean;
}

interface RunState {
  assetId: string;
  assetCode: string;
  description: string;
  monthlyCharge: string;
  accumulated: string;
  bookValue: string;
  expenseAcct: string;
  amortAcct: string;
}

interface RunResult {
  states: RunState[];
  totalAmount: string;
  posted: boolean;
}

const METHODS = ["liniara", "degresiva", "accelerata", "super_accelerata"] as const;

function lastDay(month: string): string {
  const [y, m] = month.split("-").map(Number);
  const d = new Date(Date.UTC(y, m, 0)).getUTCDate();
  return `${month}-${String(d).padStart(2, "0")}`;
}

function thisMonth(): string {
  const now = new Date();
  return `${now.getFullYear()}-${String(now.getMonth() + 1).padStart(2, "0")}`;
}

export function AssetsScreen() {
  const { t } = useTranslation();
  const companyId = useAppState((s) => s.activeCompanyId);
  if (!companyId) {
    return (
      <div className="page" data-testid="assets">
        <PageHead title={t("assets.title")} />
        <p className="muted">{t("assets.noCompany")}</p>
      </div>
    );
  }
  return <Assets companyId={companyId} />;
}

function Assets({ companyId }: { companyId: string }) {
  const { t } = useTranslation();
  const qc = useQueryClient();
  const [month, setMonth] = useState(thisMonth());
  const [creating, setCreating] = useState(false);
  const [revaluing, setRevaluing] = useState<Asset | null>(null);
  const [disposing, setDisposing] = useState<Asset | null>(null);
  const [run, setRun] = useState<RunResult | null>(null);
  const [busy, setBusy] = useState(false);
  const q = useQuery<Asset[]>({
    queryKey: ["assets", companyId],
    queryFn: () => api.assets.list(companyId, null, 1001, 0),
  });
  const refresh = () => qc.invalidateQueries({ queryKey: ["assets", companyId] });
  const rows = q.data ?? [];

  const runMonth = async () => {
    setBusy(true);
    try {
      const r = (await api.assets.runDepreciation(companyId, `${month}-01`, lastDay(month))) as RunResult;
      setRun(r);
      if (r.posted) toast.success(t("assets.run.posted", { total: formatAmount(r.totalAmount) }));
      else toast.info(t("assets.run.nothing"));
      await qc.invalidateQueries({ queryKey: ["gl"] });
    } catch (err) {
      toast.fail(err, t("assets.run.failed"));
    } finally {
      setBusy(false);
    }
  };

  const remove = async (a: Asset) => {
    if (!(await confirmDialog(t("assets.confirmDelete", { name: a.description }), t("assets.title")))) return;
    try {
      await api.assets.delete(a.id, companyId);
      await refresh();
    } catch (err) {
      toast.fail(err, t("assets.deleteFailed"));
    }
  };

  return (
    <div className="page" data-testid="assets">
      <PageHead
        title={t("assets.title")}
        line={t("assets.subtitle")}
        actions={
          <>
            <button className="btn" onClick={() => setCreating(true)}>
              {t("assets.new")}
            </button>
            <MonthInput ariaLabel={t("assets.run.month")} value={month} onChange={(x) => setMonth(x)} />
            <button className="btn primary" disabled={busy} onClick={() => void runMonth()}>
              {busy ? t("assets.run.running") : t("assets.run.button", { month })}
            </button>
          </>
        }
      />
      {q.error ? <QueryErrorBanner error={q.error} /> : null}
      <section className="card">
        {rows.length === 0 && !q.isLoading ? (
          <p className="muted">{t("assets.empty")}</p>
        ) : (
          <table className="table" data-testid="assets-list">
            <thead>
              <tr>
                <th>{t("assets.cols.code")}</th>
                <th>{t("assets.cols.description")}</th>
                <th>{t("assets.cols.account")}</th>
                <th>{t("assets.cols.startUp")}</th>
                <th className="num">{t("assets.cols.cost")}</th>
                <th className="num">{t("assets.cols.life")}</th>
                <th>{t("assets.cols.method")}</th>
                <th />
              </tr>
            </thead>
            <tbody>
              {rows.map((a) => (
                <tr key={a.id} className={a.active ? undefined : "muted"} data-code={a.assetCode}>
                  <td>{a.assetCode}</td>
                  <td>
                    {a.description} {a.active ? null : <span className="chip">{t("assets.disposedChip")}</span>}
                  </td>
                  <td>{a.accountId}</td>
                  <td>{formatDateShort(a.startUpDate || a.dateOfAcquisition)}</td>
                  <td className="num">{formatAmount(a.acquisitionCost)}</td>
                  <td className="num">{a.lifeMonths}</td>
                  <td>{t(`assets.methods.${a.depreciationMethod}`, { defaultValue: a.depreciationMethod })}</td>
                  <td>
                    {a.active ? (
                      <>
                        <button className="btn small" onClick={() => setRevaluing(a)}>
                          {t("assets.revalue.action")}
                        </button>{" "}
                        <button className="btn small" onClick={() => setDisposing(a)}>
                          {t("assets.dispose.action")}
                        </button>{" "}
                      </>
                    ) : null}
                    <button className="btn small" onClick={() => void remove(a)}>
                      {t("assets.delete")}
                    </button>
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
        )}
      </section>
      <section className="card" data-testid="assets-run">
        <h2>{t("assets.run.stateTitle", { period: month })}</h2>
        {!run ? (
          <p className="muted">{t("assets.run.before")}</p>
        ) : run.states.length === 0 ? (
          <p className="muted">{t("assets.run.empty")}</p>
        ) : (
          <table className="table">
            <thead>
              <tr>
                <th>{t("assets.cols.code")}</th>
                <th>{t("assets.cols.description")}</th>
                <th className="num">{t("assets.run.charge")}</th>
                <th className="num">{t("assets.run.accumulated")}</th>
                <th className="num">{t("assets.run.bookValue")}</th>
                <th>{t("assets.run.note")}</th>
              </tr>
            </thead>
            <tbody>
              {run.states.map((s) => (
                <tr key={s.assetId}>
                  <td>{s.assetCode}</td>
                  <td>{s.description}</td>
                  <td className="num">{formatAmount(s.monthlyCharge)}</td>
                  <td className="num">{formatAmount(s.accumulated)}</td>
                  <td className="num">{formatAmount(s.bookValue)}</td>
                  <td>
                    {s.expenseAcct} = {s.amortAcct}
                  </td>
                </tr>
              ))}
              <tr>
                <td colSpan={2}>{t("assets.run.total", { period: month })}</td>
                <td className="num">{formatAmount(run.totalAmount)}</td>
                <td colSpan={3}>
                  <span className="chip">{run.posted ? t("assets.run.postedChip") : t("assets.run.nothingChip")}</span>
                </td>
              </tr>
            </tbody>
          </table>
        )}
      </section>
      {creating ? (
        <AssetDialog
          companyId={companyId}
          onClose={() => setCreating(false)}
          onSaved={() => {
            setCreating(false);
            void refresh();
          }}
        />
      ) : null}
      {revaluing ? (
        <RevalueDialog
          companyId={companyId}
          asset={revaluing}
          defaultDate={lastDay(month)}
          onClose={() => setRevaluing(null)}
        />
      ) : null}
      {disposing ? (
        <DisposeDialog
          companyId={companyId}
          asset={disposing}
          defaultDate={lastDay(month)}
          onClose={() => setDisposing(null)}
          onDone={() => {
            setDisposing(null);
            void refresh();
          }}
        />
      ) : null}
    </div>
  );
}

function AssetDialog({ companyId, onClose, onSaved }: { companyId: string; onClose: () => void; onSaved: () => void }) {
  const { t } = useTranslation();
  const [v, setV] = useState({
    description: "",
    assetCode: "",
    accountId: "213",
    dateOfAcquisition: "",
    startUpDate: "",
    acquisitionCost: "",
    lifeMonths: "60",
    depreciationMethod: "liniara" as string,
    subgroup: "",
    isNew: true,
  });
  const [error, setError] = useState<string | null>(null);
  // One save at a time: the dialog stays open until the answer, and a second click or Enter
  // meanwhile would register the asset again (the code check does not hold two at once).
  const [saving, setSaving] = useState(false);
  const inFlight = useRef(false);
  const set = (k: keyof typeof v) => (e: React.ChangeEvent<HTMLInputElement>) =>
    setV({ ...v, [k]: e.target.type === "checkbox" ? e.target.checked : e.target.value });
  const submit = async (e: React.FormEvent) => {
    e.preventDefault();
    if (inFlight.current) return;
    if (!v.description.trim()) {
      setError(t("assets.form.descriptionRequired"));
      return;
    }
    const life = Number.parseInt(v.lifeMonths, 10);
    const input = {
      assetCode: v.assetCode.trim() || "MF",
      description: v.description.trim(),
      accountId: v.accountId.trim() || "213",
      dateOfAcquisition: v.dateOfAcquisition || v.startUpDate,
      startUpDate: v.startUpDate || v.dateOfAcquisition,
      acquisitionCost: v.acquisitionCost.trim() || "0",
      lifeMonths: Number.isFinite(life) ? life : 0,
      depreciationMethod: v.depreciationMethod,
      isNew: v.isNew,
      subgroup: v.depreciationMethod === "super_accelerata" ? v.subgroup.trim() || null : null,
    };
    inFlight.current = true;
    setSaving(true);
    try {
      await api.assets.create(companyId, input);
      onSaved();
    } catch (err) {
      setError(errorText(err) || t("assets.form.saveFailed"));
    } finally {
      inFlight.current = false;
      setSaving(false);
    }
  };
  return (
    <Modal title={t("assets.new")} onClose={onClose} width={560}>
      <p className="muted">{t("assets.form.sub")}</p>
      <form className="form-grid" noValidate onSubmit={(e) => void submit(e)}>
        <label>
          {t("assets.form.description")} *
          <input value={v.description} onChange={set("description")} />
        </label>
        <label>
          {t("assets.form.code")}
          <input value={v.assetCode} onChange={set("assetCode")} />
        </label>
        <label>
          {t("assets.form.account")}
          <input value={v.accountId} onChange={set("accountId")} />
        </label>
        <label>
          {t("assets.form.acquisition")}
          <DateInput value={v.dateOfAcquisition} onChange={(x) => setV({ ...v, dateOfAcquisition: x })} />
        </label>
        <label>
          {t("assets.form.startUp")}
          <DateInput value={v.startUpDate} onChange={(x) => setV({ ...v, startUpDate: x })} />
        </label>
        <label>
          {t("assets.form.cost")}
          <NumberInput
            name="acquisitionCost"
            value={v.acquisitionCost}
            onChange={(acquisitionCost) => setV({ ...v, acquisitionCost })}
          />
        </label>
        <label>
          {t("assets.form.life")}
          <input value={v.lifeMonths} onChange={set("lifeMonths")} />
        </label>
        <fieldset>
          <legend>{t("assets.form.method")}</legend>
          {METHODS.map((m) => (
            <label key={m}>
              <input
                type="radio"
                name="method"
                checked={v.depreciationMethod === m}
                onChange={() => setV({ ...v, depreciationMethod: m })}
              />{" "}
              {t(`assets.methods.${m}`)}
            </label>
          ))}
        </fieldset>
        {v.depreciationMethod === "super_accelerata" ? (
          <>
            <label>
              {t("assets.form.subgroup")}
              <input placeholder="2.1" value={v.subgroup} onChange={set("subgroup")} />
            </label>
            <label>
              <input type="checkbox" checked={v.isNew} onChange={set("isNew")} /> {t("assets.form.isNew")}
            </label>
          </>
        ) : null}
        {error ? (
          <div className="banner danger" role="alert">
            {error}
          </div>
        ) : null}
        <div className="actions">
          <button type="button" className="btn" onClick={onClose}>
            {t("assets.form.cancel")}
          </button>
          <button type="submit" className="btn primary" disabled={saving}>
            {t("assets.form.save")}
          </button>
        </div>
      </form>
    </Modal>
  );
}

const DATE = /^\d{4}-\d{2}-\d{2}$/;

function RevalueDialog({
  companyId,
  asset,
  defaultDate,
  onClose,
}: {
  companyId: string;
  asset: Asset;
  defaultDate: string;
  onClose: () => void;
}) {
  const { t } = useTranslation();
  const qc = useQueryClient();
  const [value, setValue] = useState("");
  const [date, setDate] = useState(defaultDate);
  const earlier = useQuery<{ id: string; revaluationDate: string; fairValue: string }[]>({
    queryKey: ["assets", companyId, "revaluations", asset.id],
    queryFn: () => api.assets.listRevaluations(companyId, asset.id),
  });
  const fair = value.replace(",", ".").trim();
  const ok = DATE.test(date) && Number(fair) > 0;
  const submit = async () => {
    try {
      await api.assets.revalue(companyId, asset.id, fair, date);
      toast.success(t("assets.revalue.done"));
      await qc.invalidateQueries({ queryKey: ["gl"] });
      onClose();
    } catch (err) {
      toast.fail(err, t("assets.revalue.failed"));
    }
  };
  return (
    <Modal title={t("assets.revalue.title")} onClose={onClose} width={480}>
      <p className="muted">{t("assets.revalue.sub", { desc: asset.description, code: asset.assetCode })}</p>
      <label>
        {t("assets.revalue.value")} *
        <NumberInput name="value" value={value} onChange={setValue} />
      </label>
      <label>
        {t("assets.revalue.date")} *
        <DateInput value={date} onChange={setDate} />
      </label>
      {earlier.data && earlier.data.length > 0 ? (
        <>
          <h3>{t("assets.revalue.earlier")}</h3>
          <ul>
            {earlier.data.map((r) => (
              <li key={r.id}>
                {r.revaluationDate} · {formatAmount(r.fairValue)}
              </li>
            ))}
          </ul>
        </>
      ) : null}
      <div className="actions">
        <button className="btn primary" disabled={!ok} onClick={() => void submit()}>
          {t("assets.revalue.action")}
        </button>
      </div>
    </Modal>
  );
}

function DisposeDialog({
  companyId,
  asset,
  defaultDate,
  onClose,
  onDone,
}: {
  companyId: string;
  asset: Asset;
  defaultDate: string;
  onClose: () => void;
  onDone: () => void;
}) {
  const { t } = useTranslation();
  const qc = useQueryClient();
  const [date, setDate] = useState(defaultDate);
  const submit = async () => {
    try {
      await api.assets.dispose(companyId, asset.id, date);
      toast.success(t("assets.dispose.done"));
      await qc.invalidateQueries({ queryKey: ["gl"] });
      onDone();
    } catch (err) {
      toast.fail(err, t("assets.dispose.failed"));
    }
  };
  return (
    <Modal title={t("assets.dispose.title")} onClose={onClose} width={480}>
      <p className="muted">{t("assets.dispose.sub", { desc: asset.description, code: asset.assetCode })}</p>
      <label>
        {t("assets.dispose.date")} *
        <DateInput value={date} onChange={setDate} />
      </label>
      <div className="actions">
        <button className="btn primary" disabled={!DATE.test(date)} onClick={() => void submit()}>
          {t("assets.dispose.button")}
        </button>
      </div>
    </Modal>
  );
}
