import { useState } from "react";
import { useCan } from "../../../components/useCan";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { api, errorText } from "../../../api";
import { Switch } from "../../../components/list";
import { FormFoot, Modal, PageHead, QueryErrorBanner } from "../../../components/ui";
import { confirmDialog } from "../../../lib/dialog";
import { formatInteger } from "../../../lib/format";
import { keys } from "../../../lib/queryClient";
import { toast } from "../../../lib/toast";
import { sortVatRates, valuesOf, vatRateError, vatRateInput, type VatRate, type VatRateValues } from "./vatRateRules";
import { NumberInput } from "../../../components/NumberInput";
import { formatRate } from "../../../lib/numbers";

export function VatRatesScreen() {
  const can = useCan();
  const { t } = useTranslation();
  const qc = useQueryClient();
  const [editing, setEditing] = useState<VatRate | "new" | null>(null);
  const q = useQuery<VatRate[]>({ queryKey: keys.vatRateList(false), queryFn: () => api.vatRates.list(false) });
  // The line editor's drop-down reads its own list of active rates; refresh it too.
  const refresh = () => qc.invalidateQueries({ queryKey: keys.vatRates });
  const rows = sortVatRates(q.data ?? []);
  const active = rows.filter((r) => r.active).length;

  const toggle = async (r: VatRate) => {
    try {
      await api.vatRates.setActive(r.id, !r.active);
      await refresh();
    } catch (err) {
      toast.fail(err, t("vatRates.toggleFailed"));
    }
  };
  const remove = async (r: VatRate) => {
    const yes = await confirmDialog(
      t("vatRates.confirmDelete", { label: r.label, rate: r.rate }),
      t("vatRates.confirmTitle"),
    );
    if (!yes) return;
    try {
      await api.vatRates.delete(r.id);
      toast.success(t("vatRates.deleted"));
      await refresh();
    } catch (err) {
      toast.fail(err, t("vatRates.deleteFailed"));
    }
  };

  return (
    <div className="page" data-testid="vat-rates">
      <PageHead
        title={t("vatRates.title")}
        line={
          t("vatRates.sub") +
          (rows.length > 0 ? t("vatRates.subCount", { n: formatInteger(rows.length), a: formatInteger(active) }) : "")
        }
        actions={
          <>
            <button className="btn" onClick={() => void q.refetch()}>
              {t("vatRates.refresh")}
            </button>
            <button className="btn primary" hidden={!can("create_vat_rate")} onClick={() => setEditing("new")}>
              {t("vatRates.add")}
            </button>
          </>
        }
      />
      <div className="banner warn">
        <span>
          <b>{t("vatRates.lawBold")}</b> {t("vatRates.law")}
        </span>
      </div>
      {q.isPending ? <p className="muted">{t("vatRates.loading")}</p> : null}
      {q.isError ? (
        <QueryErrorBanner error={q.error} label={t("vatRates.queryLabel")} onRetry={() => void q.refetch()} />
      ) : null}
      {q.isSuccess && rows.length === 0 ? <p className="muted">{t("vatRates.empty")}</p> : null}
      {rows.length > 0 && (
        <table className="table">
          <thead>
            <tr>
              <th>{t("vatRates.col.rate")}</th>
              <th>{t("vatRates.col.label")}</th>
              <th>{t("vatRates.col.active")}</th>
              <th />
            </tr>
          </thead>
          <tbody>
            {rows.map((r) => (
              <tr key={r.id} data-rate={r.rate} className={r.active ? undefined : "dimmed"}>
                <td className="mono">{r.active ? <b>{formatRate(r.rate)}%</b> : `${formatRate(r.rate)}%`}</td>
                <td>{r.label}</td>
                <td>
                  <Switch
                    on={r.active}
                    label={r.active ? t("vatRates.deactivate") : t("vatRates.activate")}
                    onToggle={() => toggle(r)}
                    disabled={!can("set_vat_rate_active")}
                  />
                </td>
                <td>
                  <div className="row-actions">
                    {can("update_vat_rate") && (
                      <button className="btn small" onClick={() => setEditing(r)}>
                        {t("vatRates.edit")}
                      </button>
                    )}
                    {can("delete_vat_rate") && (
                      <button className="btn small danger" onClick={() => void remove(r)}>
                        {t("vatRates.delete")}
                      </button>
                    )}
                  </div>
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
      {editing && (
        <VatRateDialog rate={editing === "new" ? null : editing} onClose={() => setEditing(null)} onSaved={refresh} />
      )}
    </div>
  );
}

function VatRateDialog({
  rate,
  onClose,
  onSaved,
}: {
  rate: VatRate | null;
  onClose: () => void;
  onSaved: () => Promise<unknown>;
}) {
  const { t } = useTranslation();
  const [values, setValues] = useState<VatRateValues>(() => valuesOf(rate));
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState("");
  const set = <K extends keyof VatRateValues>(k: K, v: VatRateValues[K]) => setValues((s) => ({ ...s, [k]: v }));

  const submit = async (e: React.FormEvent) => {
    e.preventDefault();
    const check = vatRateError(values);
    if (check) return setError(t(check));
    setError("");
    setBusy(true);
    try {
      if (rate) await api.vatRates.update(rate.id, vatRateInput(values));
      else await api.vatRates.create(vatRateInput(values));
      toast.success(rate ? t("vatRates.form.saved") : t("vatRates.form.added"));
      await onSaved();
      onClose();
    } catch (err) {
      setError(errorText(err, rate ? t("vatRates.form.saveFailed") : t("vatRates.form.addFailed")));
    } finally {
      setBusy(false);
    }
  };
  return (
    <Modal
      title={rate ? t("vatRates.form.titleEdit", { label: rate.label }) : t("vatRates.form.titleNew")}
      onClose={onClose}
      width={520}
    >
      <p className="muted">{t("vatRates.form.sub")}</p>
      <form className="form-grid" noValidate onSubmit={submit}>
        <label className="field">
          {t("vatRates.form.rate")} *
          <NumberInput kind="quantity" name="rate" value={values.rate} onChange={(v) => set("rate", v)} />
        </label>
        <label className="field">
          {t("vatRates.form.sortOrder")}
          <input
            name="sortOrder"
            type="number"
            min={0}
            step={1}
            value={values.sortOrder}
            onChange={(e) => set("sortOrder", e.target.value)}
          />
        </label>
        <label className="field wide">
          {t("vatRates.form.label")} *
          <input
            name="label"
            placeholder={t("vatRates.form.labelPlaceholder")}
            value={values.label}
            onChange={(e) => set("label", e.target.value)}
          />
        </label>
        <label className="check wide">
          <input
            type="checkbox"
            name="active"
            checked={values.active}
            onChange={(e) => set("active", e.target.checked)}
          />
          {t("vatRates.form.active")}
        </label>
        <FormFoot
          error={error}
          saving={busy}
          closeLabel={t("vatRates.form.cancel")}
          onClose={onClose}
          busyLabel={t("vatRates.form.saving")}
          saveLabel={t("vatRates.form.save")}
          wide
        />
      </form>
    </Modal>
  );
}
