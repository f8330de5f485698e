// A bill of materials: the finished product, its output quantity and its components.
import { useState } from "react";
import { useQueryClient } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { api, errorText } from "../../api";
import { PageHead } from "../../components/ui";
import { toast } from "../../lib/toast";
import type { Product } from "../partners/products/rules";
import { NumberInput } from "../../components/NumberInput";
import type { Bom } from "./production";

interface EditedLine {
  uid: number;
  componentProductId: string;
  qty: string;
  um: string;
}
let nextUid = 0;

export function BomForm({
  companyId,
  bom,
  products,
  onBack,
}: {
  companyId: string;
  bom: Bom | null;
  products: Product[];
  onBack: () => void;
}) {
  const { t } = useTranslation();
  const qc = useQueryClient();
  const [name, setName] = useState(bom?.name ?? "");
  const [productId, setProductId] = useState(bom?.productId ?? "");
  const [outputQty, setOutputQty] = useState(bom ? String(Number(bom.outputQty)) : "1");
  const [lines, setLines] = useState<EditedLine[]>(() =>
    bom?.lines?.length
      ? bom.lines.map((l) => ({ uid: nextUid++, componentProductId: l.componentProductId, qty: l.qty, um: l.um ?? "" }))
      : [{ uid: nextUid++, componentProductId: "", qty: "1", um: "" }],
  );
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string>();
  const stockable = products.filter((p) => !p.isService);
  const finished = stockable.filter((p) => p.productType === "produs_finit" || p.stockAccount === "345");
  const materials = stockable.filter(
    (p) =>
      p.productType === "materie_prima" ||
      p.productType === "material_consumabil" ||
      p.stockAccount === "301" ||
      p.stockAccount === "302",
  );
  const finishedChoice = finished.length ? finished : stockable;
  const materialChoice = materials.length ? materials : stockable;
  const setLine = (i: number, patch: Partial<EditedLine>) =>
    setLines((ls) => ls.map((l, k) => (k === i ? { ...l, ...patch } : l)));
  const save = async () => {
    setSaving(true);
    setError(undefined);
    const input = {
      productId,
      name: name.trim(),
      outputQty: outputQty.trim(),
      lines: lines.map((l, i) => ({
        componentProductId: l.componentProductId,
        qty: l.qty.trim(),
        um: l.um.trim() || undefined,
        lineNo: i + 1,
      })),
    };
    try {
      if (bom) await api.productie.updateBom(companyId, bom.id, input);
      else await api.productie.createBom(companyId, input);
      toast.success(t("production.bomSaved"));
      await qc.invalidateQueries({ queryKey: ["bom", companyId] });
      onBack();
    } catch (err) {
      setError(errorText(err, t("production.failed")));
    } finally {
      setSaving(false);
    }
  };
  return (
    <div className="page" data-testid="bom-form">
      <PageHead
        title={bom ? t("production.editBom") : t("production.newBom")}
        actions={
          <button className="btn" onClick={onBack}>
            ← {t("production.back")}
          </button>
        }
      />
      <div className="form-grid">
        <label>
          {t("production.bomName")}
          <input name="bomName" required value={name} onChange={(e) => setName(e.target.value)} />
        </label>
        <label>
          {t("production.finishedProduct")}
          <select name="productId" value={productId} onChange={(e) => setProductId(e.target.value)}>
            <option value="">{t("production.pick")}</option>
            {finishedChoice.map((p) => (
              <option key={p.id} value={p.id}>
                {p.name}
              </option>
            ))}
          </select>
        </label>
        <label>
          {t("production.outputQty")}
          <NumberInput kind="quantity" name="outputQty" value={outputQty} onChange={setOutputQty} />
        </label>
      </div>
      <h3>{t("production.components")}</h3>
      <table className="table" data-testid="bom-lines">
        <tbody>
          {lines.map((l, i) => (
            <tr key={l.uid}>
              <td>
                <select
                  name="componentProductId"
                  value={l.componentProductId}
                  onChange={(e) => setLine(i, { componentProductId: e.target.value })}
                >
                  <option value="">{t("production.pick")}</option>
                  {materialChoice.map((p) => (
                    <option key={p.id} value={p.id}>
                      {p.name}
                    </option>
                  ))}
                </select>
              </td>
              <td>
                <NumberInput kind="quantity" name="qty" value={l.qty} onChange={(qty) => setLine(i, { qty })} />
              </td>
              <td>
                <input name="um" value={l.um} onChange={(e) => setLine(i, { um: e.target.value })} />
              </td>
              <td>
                {lines.length > 1 ? (
                  <button className="btn small" onClick={() => setLines((ls) => ls.filter((_, k) => k !== i))}>
                    {t("production.remove")}
                  </button>
                ) : null}
              </td>
            </tr>
          ))}
        </tbody>
      </table>
      <button
        className="btn small"
        onClick={() => setLines((ls) => [...ls, { uid: nextUid++, componentProductId: "", qty: "1", um: "" }])}
      >
        + {t("production.addComponent")}
      </button>
      {error ? <p className="error">{error}</p> : null}
      <div className="form-foot">
        <button className="btn primary" disabled={saving || !name.trim()} onClick={() => void save()}>
          {saving ? t("production.saving") : t("production.saveBom")}
        </button>
      </div>
    </div>
  );
}
