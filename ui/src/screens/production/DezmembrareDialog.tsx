// A new disassembly: the product taken apart, its recovered components at fair value, and a
// preview of the ledger note its posting writes.
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { api, errorText } from "../../api";
import { DateInput } from "../../components/DateInput";
import { FormFoot, Modal } from "../../components/ui";
import { add, compare, formatDec, fromNumber, mul, round, ZERO } from "../../lib/decimal";
import { toast } from "../../lib/toast";
import type { Product } from "../partners/products/rules";
import { NumberInput, numberOfCanonical } from "../../components/NumberInput";
import { accountOf, money, stockExpenseAccount } from "./dezmembrari";
import { GestiuneSelect, ProductSelect, RemoveRowButton } from "../stock/DocumentFrame";
import { localToday } from "../../lib/format";

interface EditedRow {
  key: string;
  productId: string;
  qty: number;
  unitFairValue: number;
}

const newRow = (): EditedRow => ({ key: Math.random().toString(36).slice(2), productId: "", qty: 1, unitFairValue: 0 });
const readNumber = (text: string) => {
  const n = Number(text);
  return Number.isFinite(n) ? n : 0;
};
const rowTotal = (r: EditedRow) => round(mul(fromNumber(r.qty), fromNumber(r.unitFairValue)), 2);

export function CreateDialog({
  companyId,
  products,
  onClose,
  onSaved,
}: {
  companyId: string;
  products: Product[];
  onClose: () => void;
  onSaved: () => Promise<void>;
}) {
  const { t } = useTranslation();
  const [date, setDate] = useState(localToday());
  const [gestiuneId, setGestiuneId] = useState("");
  const [productId, setProductId] = useState("");
  const [qty, setQty] = useState("");
  const [rows, setRows] = useState<EditedRow[]>(() => [newRow()]);
  const [notes, setNotes] = useState("");
  const [preview, setPreview] = useState(false);
  const [saving, setSaving] = useState(false);
  const byId = (id: string) => products.find((p) => p.id === id);
  const setRow = (i: number, patch: Partial<EditedRow>) =>
    setRows((rs) => rs.map((r, k) => (k === i ? { ...r, ...patch } : r)));
  const total = rows.reduce((s, r) => add(s, rowTotal(r)), ZERO);
  const previewRows = rows.filter((r) => r.productId && r.qty > 0);
  const dismantledAccount = accountOf(byId(productId));

  const save = async () => {
    if (!productId) return toast.error(t("dezmembrari.needProduct"));
    const quantity = readNumber(qty);
    if (!(quantity > 0)) return toast.error(t("dezmembrari.needQty"));
    if (rows.some((r) => Number.isNaN(r.qty) || Number.isNaN(r.unitFairValue)))
      return toast.error(t("shared.number.invalid"));
    const kept = rows.filter((r) => r.productId && r.qty > 0 && r.unitFairValue >= 0);
    if (kept.length === 0) return toast.error(t("dezmembrari.needComponent"));
    setSaving(true);
    try {
      await api.dezmembrari.create({
        companyId,
        gestiuneId: gestiuneId || null,
        dismantledProductId: productId,
        dismantledQty: quantity,
        dezmembrareDate: date,
        notes: notes.trim() || null,
        lines: kept.map((r) => ({ productId: r.productId, qty: r.qty, unitFairValue: r.unitFairValue })),
      });
      toast.success(t("dezmembrari.created"));
      await onSaved();
    } catch (err) {
      toast.error(`${t("dezmembrari.createFailed")} ${errorText(err, "")}`.trim());
    } finally {
      setSaving(false);
    }
  };

  return (
    <Modal title={t("dezmembrari.new")} onClose={onClose} width={900}>
      <div className="form-grid">
        <div className="field" role="group">
          {t("dezmembrari.date")}
          <DateInput name="dezmembrareDate" value={date} onChange={setDate} />
        </div>
        <label>
          {t("dezmembrari.gestiune")}
          <GestiuneSelect
            companyId={companyId}
            value={gestiuneId}
            onChange={setGestiuneId}
            none={t("dezmembrari.defaultGestiune")}
          />
        </label>
        <label>
          {t("dezmembrari.product")}
          <ProductSelect
            name="dismantledProductId"
            products={products}
            value={productId}
            onChange={setProductId}
            none={t("dezmembrari.pickProduct")}
          />
        </label>
        <label>
          {t("dezmembrari.qty")}
          <NumberInput kind="quantity" name="dismantledQty" value={qty} onChange={setQty} />
        </label>
      </div>
      <h3>{t("dezmembrari.components")}</h3>
      <table className="table" data-testid="dezmembrare-lines">
        <thead>
          <tr>
            <th>{t("dezmembrari.colComponent")}</th>
            <th>{t("dezmembrari.colQty")}</th>
            <th>{t("dezmembrari.colFair")}</th>
            <th className="num">{t("dezmembrari.colTotal")}</th>
            <th />
          </tr>
        </thead>
        <tbody>
          {rows.map((r, i) => (
            <tr key={r.key}>
              <td>
                <ProductSelect
                  products={products}
                  value={r.productId}
                  onChange={(id) => setRow(i, { productId: id })}
                  none={t("dezmembrari.pick")}
                />
              </td>
              <td>
                <NumberInput
                  kind="quantity"
                  name="qty"
                  value={r.qty}
                  onChange={(v) => setRow(i, { qty: numberOfCanonical(v) })}
                />
              </td>
              <td>
                <NumberInput
                  name="unitFairValue"
                  value={r.unitFairValue}
                  onChange={(v) => setRow(i, { unitFairValue: numberOfCanonical(v) })}
                />
              </td>
              <td className="num">{formatDec(rowTotal(r), 2)}</td>
              <td>
                <RemoveRowButton
                  only={rows.length === 1}
                  onRemove={() => setRows((rs) => rs.filter((_, k) => k !== i))}
                />
              </td>
            </tr>
          ))}
        </tbody>
      </table>
      <button className="btn small" onClick={() => setRows((rs) => [...rs, newRow()])}>
        {t("dezmembrari.addComponent")}
      </button>
      <p>
        {t("dezmembrari.totalComponents")}: <b data-testid="components-total">{money(total)}</b>
      </p>
      <button className="btn small" onClick={() => setPreview((p) => !p)}>
        {preview ? "▲" : "▼"} {t("dezmembrari.preview")}
      </button>
      {preview && productId ? (
        <table className="table" data-testid="gl-preview">
          <thead>
            <tr>
              <th>{t("dezmembrari.colDebit")}</th>
              <th>{t("dezmembrari.colCredit")}</th>
              <th>{t("dezmembrari.colExplanation")}</th>
              <th className="num">{t("dezmembrari.colAmount")}</th>
            </tr>
          </thead>
          <tbody>
            <tr>
              <td>{stockExpenseAccount(dismantledAccount)}</td>
              <td>{dismantledAccount}</td>
              <td>
                {byId(productId)?.name}
                {t("dezmembrari.carryingCost")}
              </td>
              <td className="num">{t("dezmembrari.atPosting")}</td>
            </tr>
            {previewRows.map((r) => {
              const account = accountOf(byId(r.productId));
              return (
                <tr key={r.key}>
                  <td>{account}</td>
                  <td>{stockExpenseAccount(account)}</td>
                  <td>{byId(r.productId)?.name}</td>
                  <td className="num">{money(rowTotal(r))}</td>
                </tr>
              );
            })}
            {compare(total, ZERO) > 0 ? (
              <tr>
                <td>
                  {[...new Set(previewRows.map((r) => stockExpenseAccount(accountOf(byId(r.productId)))))].join(", ")}
                </td>
                <td>7588</td>
                <td>{t("dezmembrari.valueDifference")}</td>
                <td className="num">{money(total)}</td>
              </tr>
            ) : null}
          </tbody>
        </table>
      ) : null}
      <label>
        {t("dezmembrari.notes")}
        <input name="notes" value={notes} onChange={(e) => setNotes(e.target.value)} />
      </label>
      <FormFoot
        saving={saving}
        closeLabel={t("dezmembrari.cancel")}
        onClose={onClose}
        busyLabel={t("dezmembrari.saving")}
        saveLabel={t("dezmembrari.create")}
        onSave={save}
      />
    </Modal>
  );
}
