// One finished order: its costs, its consumption voucher and the voucher's print.
import { useQuery } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { api } from "../../api";
import { PageHead } from "../../components/ui";
import { compare, formatDec, round, ZERO } from "../../lib/decimal";
import { scaledQty } from "./rules";
import { formatQuantity } from "../../lib/numbers";
import { type Bom, dec, formatQtyDec, type Order, shortDate, withUnit } from "./production";

export function OrderDetail({
  companyId,
  order,
  productName,
  productUnit,
  bomName,
  gestiuneName,
  onBack,
}: {
  companyId: string;
  order: Order;
  productName: (id: string) => string;
  productUnit: (id: string) => string;
  bomName: (id: string) => string;
  gestiuneName: (id: string) => string;
  onBack: () => void;
}) {
  const { t } = useTranslation();
  const bom = useQuery<Bom>({
    queryKey: ["bom", companyId, order.bomId],
    queryFn: () => api.productie.getBom(companyId, order.bomId),
  });
  const money = (text: string) => `${formatDec(dec(text), 2)} RON`;
  const unabsorbed = dec(order.overheadUnabsorbed);
  const print = (kind: "consumption" | "handover") => {
    const lines =
      kind === "consumption"
        ? (bom.data?.lines ?? []).map((l, i) => [
            String(i + 1),
            productName(l.componentProductId),
            "",
            l.um || productUnit(l.componentProductId),
            formatQtyDec(round(scaledQty(l.qty, order.qtyProduced, bom.data?.outputQty ?? "1"), 6)),
            "—",
            "—",
          ])
        : [
            [
              "1",
              productName(order.productId),
              "",
              productUnit(order.productId) || "buc",
              formatQuantity(order.qtyProduced),
              formatDec(dec(order.unitCost), 2),
              formatDec(dec(order.totalMaterialCost), 2),
            ],
          ];
    if (kind === "consumption" && !bom.data) return;
    printVoucher({
      title: t(kind === "consumption" ? "production.printConsumption" : "production.printHandover"),
      heading: t(kind === "consumption" ? "production.voucherTitle" : "production.handoverTitle"),
      head: [
        `${t("production.printDate")}: ${shortDate(order.productionDate)}`,
        `${t("production.colGestiune")}: ${gestiuneName(order.gestiuneId)}`,
        `${t("production.printRef")}: ${order.id.slice(-8).toUpperCase()}`,
      ],
      columns: [
        t("production.colNo"),
        t("production.colMaterial"),
        t("production.colCode"),
        t("production.colUm"),
        t("production.colQuantity"),
        t("production.colUnitPrice"),
        t("production.colValue"),
      ],
      lines,
      total: `${t("production.total")}: ${formatDec(dec(order.totalMaterialCost), 2)}`,
      signatures: [t("production.released"), t("production.received")],
      signature: t("production.signature"),
    });
  };
  return (
    <div className="page" data-testid="order-detail">
      <PageHead
        title={t("production.orderDetails")}
        actions={
          <>
            <button className="btn" onClick={onBack}>
              ← {t("production.back")}
            </button>
            <button className="btn" disabled={!bom.data} onClick={() => print("consumption")}>
              {t("production.printConsumption")}
            </button>
            <button className="btn" onClick={() => print("handover")}>
              {t("production.printHandover")}
            </button>
          </>
        }
      />
      <dl className="card">
        <dt>{t("production.productionDate")}</dt>
        <dd>{shortDate(order.productionDate)}</dd>
        <dt>{t("production.colBom")}</dt>
        <dd>{bomName(order.bomId)}</dd>
        <dt>{t("production.colFinished")}</dt>
        <dd>{productName(order.productId)}</dd>
        <dt>{t("production.colGestiune")}</dt>
        <dd>{gestiuneName(order.gestiuneId)}</dd>
        <dt>{t("production.colQty")}</dt>
        <dd>{withUnit(order.qtyProduced, productUnit(order.productId))}</dd>
        <dt>{t("production.materialCost")}</dt>
        <dd>{money(order.totalMaterialCost)}</dd>
        <dt>{t("production.labourShort")}</dt>
        <dd>{money(order.labourCost)}</dd>
        <dt>{t("production.absorbed")}</dt>
        <dd>{money(order.overheadAbsorbed)}</dd>
        {compare(unabsorbed, ZERO) > 0 ? (
          <>
            <dt>{t("production.unabsorbedShort")}</dt>
            <dd className="warn">
              {money(order.overheadUnabsorbed)} {t("production.unabsorbedHint")}
            </dd>
          </>
        ) : null}
        <dt>{t("production.fullCost")}</dt>
        <dd data-testid="full-cost">{money(order.fullCost)}</dd>
        <dt>{t("production.fullUnitCost")}</dt>
        <dd>{money(order.fullUnitCost)}</dd>
      </dl>
      {order.notes ? <p>{order.notes}</p> : null}
      <p className="muted">{t("production.fullCostNote")}</p>
      {bom.data ? (
        <section className="card">
          <h3>{t("production.voucherTitle")}</h3>
          <table className="table" data-testid="consumption">
            <thead>
              <tr>
                <th>{t("production.colNo")}</th>
                <th>{t("production.colMaterial")}</th>
                <th>{t("production.colUm")}</th>
                <th className="num">{t("production.colQuantity")}</th>
              </tr>
            </thead>
            <tbody>
              {(bom.data.lines ?? []).map((l, i) => (
                <tr key={l.id}>
                  <td>{i + 1}</td>
                  <td>{productName(l.componentProductId)}</td>
                  <td>{l.um || productUnit(l.componentProductId)}</td>
                  <td className="num" data-col="qty">
                    {formatQtyDec(scaledQty(l.qty, order.qtyProduced, bom.data.outputQty))}
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
        </section>
      ) : null}
    </div>
  );
}

const escapeHtml = (text: string) =>
  text.replace(/[&<>"']/g, (c) => ({ "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&#39;" })[c] ?? c);

/** A voucher in a window of its own, printed from the browser. */
function printVoucher(v: {
  title: string;
  heading: string;
  head: string[];
  columns: string[];
  lines: string[][];
  total: string;
  signatures: string[];
  signature: string;
}) {
  const rows = v.lines.map((l) => `<tr>${l.map((c) => `<td>${escapeHtml(c)}</td>`).join("")}</tr>`).join("");
  const signs = v.signatures
    .map((s) => `<div class="sign"><b>${escapeHtml(s)}</b><br><br>${escapeHtml(v.signature)}: ________</div>`)
    .join("");
  const html = `<!doctype html><html><head><meta charset="utf-8"><title>${escapeHtml(v.title)}</title><style>body{font-family:sans-serif;font-size:12px}table{width:100%;border-collapse:collapse}td,th{border:1px solid #999;padding:4px}.sign{display:inline-block;width:45%;margin-top:24px}</style></head><body>
<h3>${escapeHtml(v.heading)}</h3>
<p>${v.head.map(escapeHtml).join(" &nbsp; ")}</p>
<table><tr>${v.columns.map((c) => `<th>${escapeHtml(c)}</th>`).join("")}</tr>${rows}</table>
<p><b>${escapeHtml(v.total)}</b></p>
${signs}
</body></html>`;
  const win = window.open("", "_blank", "width=800,height=600");
  if (!win) return;
  win.document.write(html);
  win.document.close();
  win.print();
}
