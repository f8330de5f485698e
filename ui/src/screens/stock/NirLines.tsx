// The lines of a new goods-received note: typed, or taken from the catalogue (which links the
// line to its product, so it enters stock).
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { NumberInput } from "../../components/NumberInput";
import { ProductCombobox } from "../../components/pickers";
import { RemoveRowButton } from "./DocumentFrame";
import type { LineInput } from "./nir";

// A line's identity on the screen, so editing its text keeps its inputs.
let nextUid = 0;
export type EditedLine = LineInput & { uid: number };
export const withUid = (l: LineInput): EditedLine => ({ ...l, uid: nextUid++ });

export const emptyLine = (n: number): EditedLine => ({
  uid: nextUid++,
  productId: null,
  denumire: "",
  um: "buc",
  qty: "1.000000",
  unitCost: "0.00",
  vatRate: "21",
  adaosPct: null,
  lineNo: n,
});

export const renumber = (ls: EditedLine[]) => ls.map((l, i) => ({ ...l, lineNo: i + 1 }));

export function NirLines({
  companyId,
  lines,
  onChange: setLines,
  retailMode,
}: {
  companyId: string;
  lines: EditedLine[];
  onChange: (update: (ls: EditedLine[]) => EditedLine[]) => void;
  retailMode: boolean;
}) {
  const { t } = useTranslation();
  const [picking, setPicking] = useState<number | null>(null);
  const setLine = (i: number, patch: Partial<LineInput>) =>
    setLines((ls) => ls.map((l, k) => (k === i ? { ...l, ...patch } : l)));
  return (
    <>
      <table className="table lines-fit" data-testid="nir-lines">
        <colgroup>
          <col style={{ width: 44 }} />
          <col />
          <col style={{ width: 64 }} />
          <col style={{ width: 104 }} />
          <col style={{ width: 104 }} />
          <col style={{ width: 76 }} />
          {retailMode ? <col style={{ width: 84 }} /> : null}
          <col style={{ width: 48 }} />
        </colgroup>
        <thead>
          <tr>
            <th>{t("stock.nir.colLineNo")}</th>
            <th>{t("stock.nir.colName")}</th>
            <th>{t("stock.nir.colUm")}</th>
            <th>{t("stock.nir.colQty")}</th>
            <th>{t("stock.nir.colUnitCost")}</th>
            <th>{t("stock.nir.colVat")}</th>
            {retailMode ? <th>{t("stock.nir.colAdaos")}</th> : null}
            <th />
          </tr>
        </thead>
        <tbody>
          {lines.map((l, i) => (
            <tr key={l.uid} data-line={l.lineNo}>
              <td>{i + 1}</td>
              <td>
                {picking === l.uid ? (
                  <div className="row">
                    <ProductCombobox
                      companyId={companyId}
                      autoFocus
                      placeholder={t("shared.lineItems.pickPlaceholder")}
                      onSelect={(p) => {
                        setLine(i, { productId: p.id, denumire: p.name, um: p.unit, vatRate: p.vatRate });
                        setPicking(null);
                      }}
                    />
                    <button type="button" className="btn small" onClick={() => setPicking(null)}>
                      {t("shared.lineItems.closePick")}
                    </button>
                  </div>
                ) : (
                  <div className="row">
                    <input
                      name="denumire"
                      value={l.denumire}
                      onChange={(e) => setLine(i, { denumire: e.target.value })}
                    />
                    {l.productId ? null : (
                      <span title={t("stock.nir.noProduct")} data-testid="nir-no-product">
                        ⚠
                      </span>
                    )}
                    <button
                      type="button"
                      className="icon-btn"
                      title={t("shared.lineItems.pick")}
                      aria-label={t("shared.lineItems.pick")}
                      onClick={() => setPicking(l.uid)}
                    >
                      ▣
                    </button>
                  </div>
                )}
              </td>
              <td>
                <input name="um" value={l.um ?? ""} onChange={(e) => setLine(i, { um: e.target.value })} />
              </td>
              <td>
                <NumberInput kind="quantity" name="qty" value={l.qty} onChange={(v) => setLine(i, { qty: v })} />
              </td>
              <td>
                <NumberInput name="unitCost" value={l.unitCost} onChange={(v) => setLine(i, { unitCost: v })} />
              </td>
              <td>
                <NumberInput
                  kind="quantity"
                  name="vatRate"
                  value={l.vatRate}
                  onChange={(v) => setLine(i, { vatRate: v })}
                />
              </td>
              {retailMode ? (
                <td>
                  <NumberInput
                    kind="quantity"
                    name="adaosPct"
                    value={l.adaosPct ?? ""}
                    onChange={(v) => setLine(i, { adaosPct: v })}
                  />
                </td>
              ) : null}
              <td>
                <RemoveRowButton
                  label={t("stock.avize.removeLine")}
                  only={lines.length === 1}
                  onRemove={() => setLines((ls) => renumber(ls.filter((_, k) => k !== i)))}
                />
              </td>
            </tr>
          ))}
        </tbody>
      </table>
      <button className="btn small" onClick={() => setLines((ls) => [...ls, emptyLine(ls.length + 1)])}>
        + {t("stock.nir.addLine")}
      </button>
    </>
  );
}
