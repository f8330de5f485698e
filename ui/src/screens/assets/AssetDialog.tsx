// The fixed-asset form, new or edited, with its depreciation method.
import { useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { api, errorText } from "../../api";
import { Modal } from "../../components/ui";
import { NumberInput } from "../../components/NumberInput";
import { DateInput } from "../../components/DateInput";
import type { Asset } from "./assetTypes";

const METHODS = ["liniara", "degresiva", "accelerata", "super_accelerata"] as const;

export function AssetDialog({
  companyId,
  asset,
  onClose,
  onSaved,
}: {
  companyId: string;
  asset: Asset | null;
  onClose: () => void;
  onSaved: () => void;
}) {
  const { t } = useTranslation();
  const [v, setV] = useState({
    description: asset?.description ?? "",
    assetCode: asset?.assetCode ?? "",
    accountId: asset?.accountId ?? "213",
    dateOfAcquisition: asset?.dateOfAcquisition ?? "",
    startUpDate: asset?.startUpDate ?? "",
    acquisitionCost: asset?.acquisitionCost ?? "",
    lifeMonths: asset ? String(asset.lifeMonths) : "60",
    depreciationMethod: (asset?.depreciationMethod ?? "liniara") as string,
    subgroup: asset?.subgroup ?? "",
    isNew: asset?.isNew ?? true,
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
      if (asset) await api.assets.update(asset.id, companyId, input);
      else await api.assets.create(companyId, input);
      onSaved();
    } catch (err) {
      setError(errorText(err) || t("assets.form.saveFailed"));
    } finally {
      inFlight.current = false;
      setSaving(false);
    }
  };
  return (
    <Modal
      title={asset ? t("assets.form.editTitle", { desc: asset.description }) : t("assets.new")}
      onClose={onClose}
      width={560}
    >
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
        <fieldset className="method-choices">
          <legend>{t("assets.form.method")}</legend>
          {METHODS.map((m) => (
            // The hint stays beside the label, so each choice is named by its method alone.
            <div key={m} className="method-choice">
              <label>
                <input
                  type="radio"
                  name="method"
                  checked={v.depreciationMethod === m}
                  onChange={() => setV({ ...v, depreciationMethod: m })}
                />{" "}
                {t(`assets.methods.${m}`)}
              </label>
              {m === "liniara" ? null : <span className="muted"> {t(`assets.methodHints.${m}`)}</span>}
            </div>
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
