// Production: bills of materials, direct runs, planned orders executed or cancelled later,
// and one order with its consumption voucher. Costs and postings are the back end's; the
// screen computes only the voucher's quantities and the unabsorbed-overhead preview.
import { useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { api } from "../../api";
import { CompanyScreen } from "../../components/register";
import { Chip, PageHead, QueryErrorBanner } from "../../components/ui";
import { useCan } from "../../components/useCan";
import { formatDec } from "../../lib/decimal";
import { confirmDialog } from "../../lib/dialog";
import { toast } from "../../lib/toast";
import { useGestiuni } from "../stock/GestiuniPage";
import { type Bom, dec, OPEN, type Order, shortDate, TONES, useProducts, withUnit } from "./production";
import { BomForm } from "./BomForm";
import { OrderDetail } from "./OrderDetail";
import { RunForm } from "./RunForm";

type View =
  | { kind: "list" }
  | { kind: "bom"; bom: Bom | null }
  | { kind: "run" }
  | { kind: "plan" }
  | { kind: "detail"; order: Order };

export function ProductiePage() {
  const { t } = useTranslation();
  return (
    <CompanyScreen testId="productie" title={t("production.title")} notice={t("production.noCompany")}>
      {(companyId) => <ProductieScreen companyId={companyId} />}
    </CompanyScreen>
  );
}

function ProductieScreen({ companyId }: { companyId: string }) {
  const { t } = useTranslation();
  const can = useCan();
  const qc = useQueryClient();
  const [tab, setTab] = useState<"bom" | "orders">("bom");
  const [view, setView] = useState<View>({ kind: "list" });
  const boms = useQuery<Bom[]>({ queryKey: ["bom", companyId], queryFn: () => api.productie.listBom(companyId) });
  const orders = useQuery<Order[]>({
    queryKey: ["productie", companyId],
    queryFn: () => api.productie.listOrders(companyId),
  });
  const products = useProducts(companyId);
  const gestiuni = useGestiuni(companyId);
  const productName = (id: string) => (products.data ?? []).find((p) => p.id === id)?.name ?? id;
  const productUnit = (id: string) => (products.data ?? []).find((p) => p.id === id)?.unit ?? "";
  const bomName = (id: string) => (boms.data ?? []).find((b) => b.id === id)?.name ?? id;
  const gestiuneName = (id: string) => (gestiuni.data ?? []).find((g) => g.id === id)?.denumire ?? id;
  const refresh = async () => {
    await qc.invalidateQueries({ queryKey: ["productie", companyId] });
    await qc.invalidateQueries({ queryKey: ["products", companyId] });
    await qc.invalidateQueries({ queryKey: ["stockLedger", companyId] });
  };
  const back = (toTab: "bom" | "orders") => {
    setTab(toTab);
    setView({ kind: "list" });
  };

  if (view.kind === "bom")
    return <BomForm companyId={companyId} bom={view.bom} products={products.data ?? []} onBack={() => back("bom")} />;
  if (view.kind === "run" || view.kind === "plan")
    return (
      <RunForm
        companyId={companyId}
        planned={view.kind === "plan"}
        boms={boms.data ?? []}
        productName={productName}
        onBack={() => back("orders")}
        onDone={async (order) => {
          await refresh();
          if (order) setView({ kind: "detail", order });
          else back("orders");
        }}
      />
    );
  if (view.kind === "detail")
    return (
      <OrderDetail
        companyId={companyId}
        order={view.order}
        productName={productName}
        productUnit={productUnit}
        bomName={bomName}
        gestiuneName={gestiuneName}
        onBack={() => back("orders")}
      />
    );

  const bomRows = boms.data ?? [];
  const orderRows = orders.data ?? [];
  const act = async (order: Order, kind: "execute" | "cancel") => {
    const ask = kind === "execute" ? t("production.confirmExecute") : t("production.confirmCancel");
    if (!(await confirmDialog(ask, t("production.title")))) return;
    try {
      if (kind === "execute") await api.productie.executeOrder(companyId, order.id);
      else await api.productie.cancelOrder(companyId, order.id);
      toast.success(t(kind === "execute" ? "production.executed" : "production.cancelled"));
      await refresh();
    } catch (err) {
      toast.fail(err, t("production.failed"));
    }
  };
  const removeBom = async (b: Bom) => {
    if (!(await confirmDialog(t("production.confirmDeleteBom", { name: b.name }), t("production.delete")))) return;
    try {
      await api.productie.deleteBom(companyId, b.id);
      toast.success(t("production.bomDeleted"));
      await qc.invalidateQueries({ queryKey: ["bom", companyId] });
    } catch (err) {
      toast.fail(err, t("production.failed"));
    }
  };
  const editBom = async (b: Bom) => {
    try {
      setView({ kind: "bom", bom: await api.productie.getBom(companyId, b.id) });
    } catch (err) {
      toast.fail(err, t("production.failed"));
    }
  };

  return (
    <div className="page" data-testid="productie">
      <PageHead
        title={t("production.title")}
        line={
          tab === "bom"
            ? t("production.countBom", { count: bomRows.length })
            : t("production.countOrders", { count: orderRows.length })
        }
        actions={
          tab === "bom" ? (
            can("create_bom") ? (
              <button className="btn primary" onClick={() => setView({ kind: "bom", bom: null })}>
                {t("production.newBom")}
              </button>
            ) : null
          ) : (
            <>
              {can("create_planned_order") ? (
                <button className="btn" onClick={() => setView({ kind: "plan" })}>
                  {t("production.newPlanned")}
                </button>
              ) : null}
              {can("produce") ? (
                <button className="btn primary" onClick={() => setView({ kind: "run" })}>
                  {t("production.newRun")}
                </button>
              ) : null}
            </>
          )
        }
      />
      <div className="tabs" role="tablist">
        <button role="tab" aria-selected={tab === "bom"} className="tab" onClick={() => setTab("bom")}>
          {t("production.tabBom")} ({bomRows.length})
        </button>
        <button role="tab" aria-selected={tab === "orders"} className="tab" onClick={() => setTab("orders")}>
          {t("production.tabOrders")} ({orderRows.length})
        </button>
      </div>
      {boms.isError ? <QueryErrorBanner error={boms.error} label={t("production.queryLabel")} /> : null}
      {orders.isError ? <QueryErrorBanner error={orders.error} label={t("production.queryLabel")} /> : null}
      {tab === "bom" ? (
        bomRows.length === 0 ? (
          boms.isSuccess ? (
            <div className="empty">
              <b>{t("production.emptyBomTitle")}</b>
              <p className="muted">{t("production.emptyBomLine")}</p>
            </div>
          ) : null
        ) : (
          <table className="table" data-testid="bom-table">
            <thead>
              <tr>
                <th>{t("production.colFinished")}</th>
                <th>{t("production.colComponents")}</th>
                <th>{t("production.colCost")}</th>
              </tr>
            </thead>
            <tbody>
              {bomRows.map((b) => (
                <tr key={b.id} data-bom={b.name}>
                  <td>
                    {b.name} — {productName(b.productId)}
                  </td>
                  <td>—</td>
                  <td>
                    {can("update_bom") ? (
                      <button className="btn small" onClick={() => void editBom(b)}>
                        {t("production.editBom")}
                      </button>
                    ) : null}
                    {can("delete_bom") ? (
                      <button className="btn small" onClick={() => void removeBom(b)}>
                        {t("production.delete")}
                      </button>
                    ) : null}
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
        )
      ) : orderRows.length === 0 ? (
        orders.isSuccess ? (
          <div className="empty">
            <b>{t("production.emptyOrdersTitle")}</b>
            <p className="muted">{t("production.emptyOrdersLine")}</p>
          </div>
        ) : null
      ) : (
        <table className="table" data-testid="orders-table">
          <thead>
            <tr>
              <th>{t("production.colStatus")}</th>
              <th>{t("production.colDate")}</th>
              <th>{t("production.colBom")}</th>
              <th>{t("production.colFinished")}</th>
              <th>{t("production.colGestiune")}</th>
              <th className="num">{t("production.colQty")}</th>
              <th className="num">{t("production.colFullCost")}</th>
              <th />
            </tr>
          </thead>
          <tbody>
            {orderRows.map((o) => (
              <tr key={o.id} data-order={o.id} style={o.status === "cancelled" ? { opacity: 0.5 } : undefined}>
                <td>
                  <Chip tone={TONES[o.status] ?? "muted"}>
                    {OPEN.has(o.status) || o.status in TONES ? t(`production.status.${o.status}`) : o.status}
                  </Chip>
                </td>
                <td>
                  {o.status !== "finalized" && o.plannedDate
                    ? `${shortDate(o.plannedDate)}${t("production.planned")}`
                    : shortDate(o.productionDate)}
                </td>
                <td>{bomName(o.bomId)}</td>
                <td>{productName(o.productId)}</td>
                <td>{gestiuneName(o.gestiuneId)}</td>
                <td className="num">{withUnit(o.qtyProduced, productUnit(o.productId))}</td>
                <td className="num" data-col="fullCost">
                  {o.status === "finalized" ? formatDec(dec(o.fullCost), 2) : "—"}
                </td>
                <td>
                  {OPEN.has(o.status) ? (
                    <>
                      {can("execute_order") ? (
                        <button className="btn small" onClick={() => void act(o, "execute")}>
                          {t("production.execute")}
                        </button>
                      ) : null}
                      {can("cancel_order") ? (
                        <button className="btn small" onClick={() => void act(o, "cancel")}>
                          {t("production.cancelOrder")}
                        </button>
                      ) : null}
                    </>
                  ) : o.status === "finalized" ? (
                    <button className="btn small" onClick={() => setView({ kind: "detail", order: o })}>
                      {t("production.orderDetails")}
                    </button>
                  ) : null}
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
    </div>
  );
}
