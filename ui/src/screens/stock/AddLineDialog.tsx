// A count line typed by hand, for what the pre-fill from the books did not list.
import { useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { api, errorText } from "../../api";
import { FormFoot, Modal } from "../../components/ui";
import { useGestiuni } from "./GestiuniPage";
import { NumberInput } from "../../components/NumberInput";
import { LIST_LIMIT } from "../../lib/paging";
import { keys } from "../../lib/queryClient";
import { CAUSES, type ProductOption, type Session } from "./inventory";

/** A line the prefill did not list: a surplus of a product the books hold none of, say. */
export function AddLine({
  companyId,
  session,
  onClose,
  onAdded,
}: {
  companyId: string;
  session: Session;
  onClose: () => void;
  onAdded: () => Promise<void>;
}) {
  const { t } = useTranslation();
  const gestiuni = useGestiuni(companyId);
  const products = useQuery<ProductOption[]>({
    queryKey: keys.products(companyId),
    queryFn: () => api.products.list(companyId, null, LIST_LIMIT, 0),
  });
  const [productId, setProductId] = useState("");
  const [gestiuneId, setGestiuneId] = useState("");
  const [qty, setQty] = useState("");
  const [price, setPrice] = useState("");
  const [cause, setCause] = useState("");
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string>();
  const save = async () => {
    if (!productId || !qty.trim()) {
      setError(t("inventory.addForm.invalid"));
      return;
    }
    setSaving(true);
    setError(undefined);
    try {
      await api.inventory.addLine({
        companyId,
        sessionId: session.id,
        productId,
        qtyFaptic: qty,
        unitPrice: price.trim() ? price : undefined,
        gestiuneId: session.gestiuneId ? undefined : gestiuneId || undefined,
        diffCause: cause || undefined,
      });
      await onAdded();
    } catch (err) {
      setError(errorText(err, t("inventory.failed")));
    } finally {
      setSaving(false);
    }
  };
  return (
    <Modal title={t("inventory.addForm.title")} onClose={onClose}>
      <div className="form-grid">
        <label>
          {t("inventory.addForm.product")} *
          <select name="productId" value={productId} onChange={(e) => setProductId(e.target.value)}>
            <option value="">{t("inventory.addForm.choose")}</option>
            {(products.data ?? [])
              .filter((p) => !p.isService)
              .map((p) => (
                <option key={p.id} value={p.id}>
                  {p.name}
                </option>
              ))}
          </select>
        </label>
        {session.gestiuneId ? null : (
          <label>
            {t("inventory.addForm.gestiune")}
            <select name="gestiuneId" value={gestiuneId} onChange={(e) => setGestiuneId(e.target.value)}>
              <option value="">{t("inventory.form.allGestiuni")}</option>
              {(gestiuni.data ?? []).map((g) => (
                <option key={g.id} value={g.id}>
                  {g.denumire}
                </option>
              ))}
            </select>
          </label>
        )}
        <label>
          {t("inventory.addForm.qtyFaptic")} *
          <NumberInput name="qtyFaptic" aria-label={t("inventory.addForm.qtyFaptic")} value={qty} onChange={setQty} />
        </label>
        <label>
          {t("inventory.addForm.price")}
          <NumberInput name="unitPrice" aria-label={t("inventory.addForm.price")} value={price} onChange={setPrice} />
        </label>
        <label>
          {t("inventory.addForm.cause")}
          <select name="diffCause" value={cause} onChange={(e) => setCause(e.target.value)}>
            {CAUSES.map((c) => (
              <option key={c} value={c}>
                {t(`inventory.causes.${c || "none"}`)}
              </option>
            ))}
          </select>
        </label>
      </div>
      <FormFoot
        error={error}
        saving={saving}
        closeLabel={t("inventory.cancel")}
        onClose={onClose}
        saveLabel={saving ? "…" : t("inventory.addForm.save")}
        onSave={save}
      />
    </Modal>
  );
}
