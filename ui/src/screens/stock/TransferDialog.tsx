// A new transfer of one product between two warehouses, with the stock on hand at the source.
import { useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { api } from "../../api";
import { FormFoot, Modal } from "../../components/ui";
import { localToday } from "../../lib/format";
import { formatQuantity } from "../../lib/numbers";
import { toast } from "../../lib/toast";
import type { Product } from "../partners/products/rules";
import { NumberInput } from "../../components/NumberInput";
import { DateInput } from "../../components/DateInput";
import type { StockTransfer } from "./transfer";
import { GestiuneSelect, nameAndCode, ProductSelect, useStockRefresh } from "./DocumentFrame";

export function TransferDialog({
  companyId,
  products,
  onClose,
  onDone,
}: {
  companyId: string;
  products: Product[];
  onClose: () => void;
  onDone: (t: StockTransfer) => void;
}) {
  const { t } = useTranslation();
  const refresh = useStockRefresh(companyId);
  const [productId, setProductId] = useState("");
  const [from, setFrom] = useState("");
  const [to, setTo] = useState("");
  const [qty, setQty] = useState("");
  const [date, setDate] = useState(localToday());
  const [ref, setRef] = useState("");
  const [notes, setNotes] = useState("");
  const [busy, setBusy] = useState(false);
  const onHand = useQuery<[string, string]>({
    queryKey: ["stockOnHand", companyId, productId, from],
    queryFn: () => api.gestiuni.stockOnHand(companyId, productId, from),
    enabled: Boolean(productId && from),
  });
  const ready = productId && from && to && date && Number.parseFloat(qty) >= 0.000001;
  const submit = async () => {
    if (!ready) return;
    setBusy(true);
    try {
      const done: StockTransfer = await api.stockTransfer.transfer(companyId, {
        productId,
        fromGestiuneId: from,
        toGestiuneId: to,
        transferDate: date,
        qty,
        transferRef: ref.trim() || undefined,
        notes: notes.trim() || undefined,
      });
      toast.success(t("stock.transfer.done"));
      await refresh(["stockTransfers", companyId], ["stockOnHand", companyId]);
      onDone(done);
    } catch (err) {
      toast.fail(err);
    } finally {
      setBusy(false);
    }
  };
  return (
    <Modal title={t("stock.transfer.new")} onClose={onClose} width={600}>
      <div className="banner">{t("stock.transfer.neutral")}</div>
      <div className="form-grid">
        <label>
          {t("stock.transfer.fieldProduct")}
          <ProductSelect
            products={products}
            value={productId}
            onChange={setProductId}
            none={t("stock.transfer.pickProduct")}
            withCode
          />
        </label>
        <label>
          {t("stock.transfer.fieldFrom")}
          <GestiuneSelect
            name="fromGestiuneId"
            companyId={companyId}
            value={from}
            onChange={setFrom}
            none={t("stock.transfer.pickGestiune")}
            show={nameAndCode}
          />
          {onHand.data ? (
            <span className="muted small" data-testid="on-hand">
              {t("stock.transfer.onHand")}
              {formatQuantity(onHand.data[0])}
            </span>
          ) : null}
        </label>
        <label>
          {t("stock.transfer.fieldTo")}
          <GestiuneSelect
            name="toGestiuneId"
            companyId={companyId}
            value={to}
            onChange={setTo}
            none={t("stock.transfer.pickGestiune")}
            show={nameAndCode}
            except={from}
          />
        </label>
        <label>
          {t("stock.transfer.fieldQty")}
          <NumberInput kind="quantity" name="qty" value={qty} onChange={setQty} />
        </label>
        <label>
          {t("stock.transfer.fieldDate")}
          <DateInput name="transferDate" value={date} onChange={setDate} />
        </label>
        <label>
          {t("stock.transfer.fieldRef")}
          <input name="transferRef" placeholder="BON-001" value={ref} onChange={(e) => setRef(e.target.value)} />
        </label>
        <label>
          {t("stock.transfer.fieldNotes")}
          <input name="notes" value={notes} onChange={(e) => setNotes(e.target.value)} />
        </label>
      </div>
      <FormFoot
        saving={busy}
        canSave={!!ready}
        closeLabel={t("stock.cancel")}
        onClose={onClose}
        busyLabel={t("stock.transfer.processing")}
        saveLabel={t("stock.transfer.submit")}
        onSave={submit}
      />
    </Modal>
  );
}
