// A count line typed by hand, for what the pre-fill from the books did not list.
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { api, errorText } from "../../api";
import { FormFoot, Modal } from "../../components/ui";
import { NumberInput } from "../../components/NumberInput";
import { CauseOptions } from "./CountLineRow";
import type { Session } from "./inventory";
import { GestiuneSelect, ProductSelect, stockProducts, useProducts, useSubmit } from "./DocumentFrame";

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
  const products = useProducts(companyId);
  const [productId, setProductId] = useState("");
  const [gestiuneId, setGestiuneId] = useState("");
  const [qty, setQty] = useState("");
  const [price, setPrice] = useState("");
  const [cause, setCause] = useState("");
  const { saving, error, setError, submit } = useSubmit((err) => errorText(err, t("inventory.failed")));
  const save = async () => {
    if (!productId || !qty.trim()) {
      setError(t("inventory.addForm.invalid"));
      return;
    }
    await submit(async () => {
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
    });
  };
  return (
    <Modal title={t("inventory.addForm.title")} onClose={onClose}>
      <div className="form-grid">
        <label>
          {t("inventory.addForm.product")} *
          <ProductSelect
            products={stockProducts(products.data)}
            value={productId}
            onChange={setProductId}
            none={t("inventory.addForm.choose")}
          />
        </label>
        {session.gestiuneId ? null : (
          <label>
            {t("inventory.addForm.gestiune")}
            <GestiuneSelect
              companyId={companyId}
              value={gestiuneId}
              onChange={setGestiuneId}
              none={t("inventory.form.allGestiuni")}
            />
          </label>
        )}
        <label>
          {t("inventory.addForm.qtyFaptic")} *
          <NumberInput
            kind="quantity"
            name="qtyFaptic"
            aria-label={t("inventory.addForm.qtyFaptic")}
            value={qty}
            onChange={setQty}
          />
        </label>
        <label>
          {t("inventory.addForm.price")}
          <NumberInput name="unitPrice" aria-label={t("inventory.addForm.price")} value={price} onChange={setPrice} />
        </label>
        <label>
          {t("inventory.addForm.cause")}
          <select name="diffCause" value={cause} onChange={(e) => setCause(e.target.value)}>
            <CauseOptions />
          </select>
        </label>
      </div>
      <FormFoot
        error={error}
        saving={saving}
        closeLabel={t("inventory.cancel")}
        onClose={onClose}
        busyLabel="…"
        saveLabel={t("inventory.addForm.save")}
        onSave={save}
      />
    </Modal>
  );
}
