// Production: bills of materials, direct runs, planned orders executed or cancelled later,
// and one order with its consumption voucher. Costs and postings are the back end's; the
// screen computes only the voucher's quantities and the unabsorbed-overhead preview.
import { useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { api, errorText } from "../../api";
import { DateInput } from "../../components/DateInput";
import { CompanyScreen } from "../../components/register";
import { Chip, PageHead, QueryErrorBanner } from "../../components/ui";
import { useCan } from "../../components/useCan";
import { compare, type Dec, formatDec, parseDec, round, ZERO } from "../../lib/decimal";
import { confirmDialog } from "../../lib/dialog";
import { LIST_LIMIT } from "../../lib/paging";
import { keys } from "../../lib/queryClient";
import { toast } from "../../lib/toast";
import type { Product } from "../products/rules";
import { useGestiuni } from "../stock/GestiuniPage";
import { scaledQty, unabsorbedPreview } from "./rules";
import { NumberInput } from "../../components/NumberInput";

interface BomLine {
  id: string;
  lineNo: number;
  componentProductId: string;
  qty: string;
  um: string | null;
}

interface Bom {
  id: string;
  name: string;
  productId: string;
  outputQty: string;
  lines?: BomLine[];
}

interface Order {
  id: string;
  status: string;
  plannedDate: string | null;
  productionDate: string;
  bomId: string;
  productId: string;
  gestiuneId: string;
  qtyProduced: string;
  unitCost: string;
  totalMaterialCost: string;
  labourCost: string;
  overheadAbsorbed: string;
  overheadUnabsorbed: string;
  fullCost: string;
  fullUnitCost: string;
  notes: string | null;
}

type View =
  | { kind: "list" }
  | { kind: "bom"; bom: Bom | null }
  | { kind: "run" }
  | { kind: "plan" }
  | { kind: "detail"; order: Order };

const today = () => new Date().toISOString().slice(0, 10);
const dec = (text: string | null | undefined) => parseDec((text ?? "").trim()) ?? ZERO;
const OPEN = new Set(["draft", "planned", "in_progress"]);
const TONES: Record<string, "ok" | "accent" | "warn" | "danger" | "muted"> = {
  finalized: "ok",
  planned: "accent",
  in_progress: "warn",
  cancelled: "danger",
  draft: "muted",
};

export function ProductiePage() {
  const { t } = useTranslation();
  return (
    <CompanyScreen testId="productie" title={t("productie.title")} notice={t("productie.noCompany")}>
      {(companyId) => <ProductieScreen companyId={companyId} />}
    </CompanyScreen>
  );
}

function useProducts(companyId: string) {
  return useQuery<Product[]>({
    queryKey: keys.products(companyId),
    queryFn: () => api.products.list(companyId, null, LIST_LIMIT, 0),
  });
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
        bomName={bomName}
        gestiuneName={gestiuneName}
        onBack={() => back("orders")}
      />
    );

  const bomRows = boms.data ?? [];
  const orderRows = orders.data ?? [];
  const act = async (order: Order, kind: "execute" | "cancel") => {
    const ask = kind === "execute" ? t("productie.confirmExecute") : t("productie.confirmCancel");
    if (!(await confirmDialog(ask, t("productie.title")))) return;
    try {
      if (kind === "execute") await api.productie.executeOrder(companyId, order.id);
      else await api.productie.cancelOrder(companyId, order.id);
      toast.success(t(kind === "execute" ? "productie.executed" : "productie.cancelled"));
      await refresh();
    } catch (err) {
      toast.fail(err, t("productie.failed"));
    }
  };
  const removeBom = async (b: Bom) => {
    if (!(await confirmDialog(t("productie.confirmDeleteBom", { name: b.name }), t("productie.delete")))) return;
    try {
      await api.productie.deleteBom(companyId, b.id);
      toast.success(t("productie.bomDeleted"));
      await qc.invalidateQueries({ queryKey: ["bom", companyId] });
    } catch (err) {
      toast.fail(err, t("productie.failed"));
    }
  };
  const editBom = async (b: Bom) => {
    try {
      setView({ kind: "bom", bom: await api.productie.getBom(companyId, b.id) });
    } catch (err) {
      toast.fail(err, t("productie.failed"));
    }
  };

  return (
    <div className="page" data-testid="productie">
      <PageHead
        title={t("productie.title")}
        line={
          tab === "bom"
            ? t("productie.countBom", { count: bomRows.length })
            : t("productie.countOrders", { count: orderRows.length })
        }
        actions={
          tab === "bom" ? (
            can("create_bom") ? (
              <button className="btn primary" onClick={() => setView({ kind: "bom", bom: null })}>
                {t("productie.newBom")}
              </button>
            ) : null
          ) : (
            <>
              {can("create_planned_order") ? (
                <button className="btn" onClick={() => setView({ kind: "plan" })}>
                  {t("productie.newPlanned")}
                </button>
              ) : null}
              {can("produce") ? (
                <button className="btn primary" onClick={() => setView({ kind: "run" })}>
                  {t("productie.newRun")}
                </button>
              ) : null}
            </>
          )
        }
      />
      <div className="tabs" role="tablist">
        <button role="tab" aria-selected={tab === "bom"} className="tab" onClick={() => setTab("bom")}>
          {t("productie.tabBom")} ({bomRows.length})
        </button>
        <button role="tab" aria-selected={tab === "orders"} className="tab" onClick={() => setTab("orders")}>
          {t("productie.tabOrders")} ({orderRows.length})
        </button>
      </div>
      {boms.isError ? <QueryErrorBanner error={boms.error} label={t("productie.queryLabel")} /> : null}
      {orders.isError ? <QueryErrorBanner error={orders.error} label={t("productie.queryLabel")} /> : null}
      {tab === "bom" ? (
        bomRows.length === 0 ? (
          boms.isSuccess ? (
            <div className="empty">
              <b>{t("productie.emptyBomTitle")}</b>
              <p className="muted">{t("productie.emptyBomLine")}</p>
            </div>
          ) : null
        ) : (
          <table className="table" data-testid="bom-table">
            <thead>
              <tr>
                <th>{t("productie.colFinished")}</th>
                <th>{t("productie.colComponents")}</th>
                <th>{t("productie.colCost")}</th>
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
                        {t("productie.editBom")}
                      </button>
                    ) : null}
                    {can("delete_bom") ? (
                      <button className="btn small" onClick={() => void removeBom(b)}>
                        {t("productie.delete")}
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
            <b>{t("productie.emptyOrdersTitle")}</b>
            <p className="muted">{t("productie.emptyOrdersLine")}</p>
          </div>
        ) : null
      ) : (
        <table className="table" data-testid="orders-table">
          <thead>
            <tr>
              <th>{t("productie.colStatus")}</th>
              <th>{t("productie.colDate")}</th>
              <th>{t("productie.colBom")}</th>
              <th>{t("productie.colFinished")}</th>
              <th>{t("productie.colGestiune")}</th>
              <th className="num">{t("productie.colQty")}</th>
              <th className="num">{t("productie.colFullCost")}</th>
              <th />
            </tr>
          </thead>
          <tbody>
            {orderRows.map((o) => (
              <tr key={o.id} data-order={o.id} style={o.status === "cancelled" ? { opacity: 0.5 } : undefined}>
                <td>
                  <Chip tone={TONES[o.status] ?? "muted"}>
                    {OPEN.has(o.status) || o.status in TONES ? t(`productie.status.${o.status}`) : o.status}
                  </Chip>
                </td>
                <td>
                  {o.status !== "finalized" && o.plannedDate
                    ? `${shortDate(o.plannedDate)}${t("productie.planned")}`
                    : shortDate(o.productionDate)}
                </td>
                <td>{bomName(o.bomId)}</td>
                <td>{productName(o.productId)}</td>
                <td>{gestiuneName(o.gestiuneId)}</td>
                <td className="num">{formatQty(o.qtyProduced)}</td>
                <td className="num" data-col="fullCost">
                  {o.status === "finalized" ? formatDec(dec(o.fullCost), 2) : "—"}
                </td>
                <td>
                  {OPEN.has(o.status) ? (
                    <>
                      {can("execute_order") ? (
                        <button className="btn small" onClick={() => void act(o, "execute")}>
                          {t("productie.execute")}
                        </button>
                      ) : null}
                      {can("cancel_order") ? (
                        <button className="btn small" onClick={() => void act(o, "cancel")}>
                          {t("productie.cancelOrder")}
                        </button>
                      ) : null}
                    </>
                  ) : o.status === "finalized" ? (
                    <button className="btn small" onClick={() => setView({ kind: "detail", order: o })}>
                      {t("productie.orderDetails")}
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

function shortDate(iso: string): string {
  const m = /^(\d{4})-(\d{2})-(\d{2})/.exec(iso);
  return m ? `${m[3]}.${m[2]}.${m[1]}` : iso;
}

/** Romanian format with 2 to 6 decimals. */
function formatQty(text: string): string {
  return formatQtyDec(dec(text));
}

function formatQtyDec(d: Dec): string {
  let shown = formatDec(d, 6);
  while (/,\d{3,}$/.test(shown) && shown.endsWith("0")) shown = shown.slice(0, -1);
  return shown;
}

interface EditedLine {
  uid: number;
  componentProductId: string;
  qty: string;
  um: string;
}
let nextUid = 0;

function BomForm({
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
      toast.success(t("productie.bomSaved"));
      await qc.invalidateQueries({ queryKey: ["bom", companyId] });
      onBack();
    } catch (err) {
      setError(errorText(err, t("productie.failed")));
    } finally {
      setSaving(false);
    }
  };
  return (
    <div className="page" data-testid="bom-form">
      <PageHead
        title={bom ? t("productie.editBom") : t("productie.newBom")}
        actions={
          <button className="btn" onClick={onBack}>
            ← {t("productie.back")}
          </button>
        }
      />
      <div className="form-grid">
        <label>
          {t("productie.bomName")}
          <input name="bomName" required value={name} onChange={(e) => setName(e.target.value)} />
        </label>
        <label>
          {t("productie.finishedProduct")}
          <select name="productId" value={productId} onChange={(e) => setProductId(e.target.value)}>
            <option value="">{t("productie.pick")}</option>
            {finishedChoice.map((p) => (
              <option key={p.id} value={p.id}>
                {p.name}
              </option>
            ))}
          </select>
        </label>
        <label>
          {t("productie.outputQty")}
          <NumberInput name="outputQty" value={outputQty} onChange={setOutputQty} />
        </label>
      </div>
      <h3>{t("productie.components")}</h3>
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
                  <option value="">{t("productie.pick")}</option>
                  {materialChoice.map((p) => (
                    <option key={p.id} value={p.id}>
                      {p.name}
                    </option>
                  ))}
                </select>
              </td>
              <td>
                <NumberInput name="qty" value={l.qty} onChange={(qty) => setLine(i, { qty })} />
              </td>
              <td>
                <input name="um" value={l.um} onChange={(e) => setLine(i, { um: e.target.value })} />
              </td>
              <td>
                {lines.length > 1 ? (
                  <button className="btn small" onClick={() => setLines((ls) => ls.filter((_, k) => k !== i))}>
                    {t("productie.remove")}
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
        + {t("productie.addComponent")}
      </button>
      {error ? <p className="error">{error}</p> : null}
      <div className="form-foot">
        <button className="btn primary" disabled={saving || !name.trim()} onClick={() => void save()}>
          {saving ? t("productie.saving") : t("productie.saveBom")}
        </button>
      </div>
    </div>
  );
}

function BomBox({
  companyId,
  bomId,
  productName,
}: {
  companyId: string;
  bomId: string;
  productName: (id: string) => string;
}) {
  const { t } = useTranslation();
  const bom = useQuery<Bom>({
    queryKey: ["bom", companyId, bomId],
    queryFn: () => api.productie.getBom(companyId, bomId),
    enabled: !!bomId,
  });
  if (!bomId || !bom.data) return null;
  return (
    <div className="card" data-testid="bom-box">
      {(bom.data.lines ?? []).map((l) => (
        <div key={l.id}>
          {l.lineNo}. {productName(l.componentProductId)} × {formatQty(l.qty)} {l.um ?? ""}
        </div>
      ))}
      <div className="muted">
        {t("productie.outputQty")}: {formatQty(bom.data.outputQty)}
      </div>
    </div>
  );
}

function RunForm({
  companyId,
  planned,
  boms,
  productName,
  onBack,
  onDone,
}: {
  companyId: string;
  planned: boolean;
  boms: Bom[];
  productName: (id: string) => string;
  onBack: () => void;
  onDone: (order: Order | null) => Promise<void>;
}) {
  const { t } = useTranslation();
  const gestiuni = useGestiuni(companyId);
  const [bomId, setBomId] = useState("");
  const [gestiuneId, setGestiuneId] = useState("");
  const [qty, setQty] = useState("");
  const [date, setDate] = useState(today());
  const [notes, setNotes] = useState("");
  const [labour, setLabour] = useState("0");
  const [overhead, setOverhead] = useState("0");
  const [advanced, setAdvanced] = useState(false);
  const [fixed, setFixed] = useState("");
  const [variable, setVariable] = useState("");
  const [capacity, setCapacity] = useState("");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string>();
  const gest = gestiuneId || gestiuni.data?.[0]?.id || "";
  const unabsorbed = advanced ? unabsorbedPreview(fixed, capacity, qty) : ZERO;
  const submit = async () => {
    setBusy(true);
    setError(undefined);
    const common = {
      bomId,
      gestiuneId: gest,
      qtyProduced: qty.trim(),
      notes: notes.trim() || undefined,
      labourCost: labour.trim() || "0",
      overheadCost: overhead.trim() || "0",
    };
    try {
      if (planned) {
        await api.productie.createPlannedOrder(companyId, { ...common, plannedDate: date });
        toast.success(t("productie.plannedCreated"));
        await onDone(null);
      } else {
        const extra: Record<string, string> = {};
        if (advanced) {
          if (fixed.trim()) extra.overheadFixed = fixed.trim();
          if (variable.trim()) extra.overheadVariable = variable.trim();
          if (capacity.trim()) extra.normalCapacityQty = capacity.trim();
        }
        const order: Order = await api.productie.produce(companyId, { ...common, productionDate: date, ...extra });
        toast.success(t("productie.launched"));
        await onDone(order);
      }
    } catch (err) {
      setError(errorText(err, t("productie.failed")));
    } finally {
      setBusy(false);
    }
  };
  return (
    <div className="page" data-testid="run-form">
      <PageHead
        title={planned ? t("productie.plannedTitle") : t("productie.newRun")}
        actions={
          <button className="btn" onClick={onBack}>
            ← {t("productie.back")}
          </button>
        }
      />
      <div className="form-grid">
        <label>
          {t("productie.bom")}
          <select name="bomId" value={bomId} onChange={(e) => setBomId(e.target.value)}>
            <option value="">{t("productie.pick")}</option>
            {boms.map((b) => (
              <option key={b.id} value={b.id}>
                {b.name} — {productName(b.productId)}
              </option>
            ))}
          </select>
        </label>
        <label>
          {t("productie.gestiune")}
          <select name="gestiuneId" value={gest} onChange={(e) => setGestiuneId(e.target.value)}>
            {(gestiuni.data ?? []).map((g) => (
              <option key={g.id} value={g.id}>
                {g.denumire}
              </option>
            ))}
          </select>
        </label>
        <label>
          {t("productie.qtyToProduce")}
          <NumberInput name="qtyProduced" value={qty} onChange={setQty} />
        </label>
        <div className="field" role="group">
          {planned ? t("productie.plannedDate") : t("productie.productionDate")}
          <DateInput name="date" value={date} onChange={setDate} />
        </div>
        <label>
          {t("productie.labour")}
          <NumberInput name="labourCost" value={labour} onChange={setLabour} />
        </label>
        <label>
          {t("productie.overhead")}
          <NumberInput name="overheadCost" value={overhead} onChange={setOverhead} />
        </label>
        <label>
          {t("productie.notes")}
          <input name="notes" value={notes} onChange={(e) => setNotes(e.target.value)} />
        </label>
      </div>
      <BomBox companyId={companyId} bomId={bomId} productName={productName} />
      {planned ? null : (
        <>
          <button className="btn small" onClick={() => setAdvanced((a) => !a)}>
            {advanced ? "▲" : "▶"} {t("productie.advanced")}
          </button>
          {advanced ? (
            <div className="form-grid">
              <label>
                {t("productie.overheadFixed")}
                <NumberInput name="overheadFixed" value={fixed} onChange={setFixed} />
              </label>
              <label>
                {t("productie.overheadVariable")}
                <NumberInput name="overheadVariable" value={variable} onChange={setVariable} />
              </label>
              <label>
                {t("productie.normalCapacity")}
                <NumberInput name="normalCapacityQty" value={capacity} onChange={setCapacity} />
              </label>
            </div>
          ) : null}
          {compare(unabsorbed, ZERO) > 0 ? (
            <p className="warn" data-testid="unabsorbed">
              {t("productie.unabsorbed", { amount: formatDec(unabsorbed, 2) })}
            </p>
          ) : null}
          <p className="muted">{t("productie.fullCostNote")}</p>
        </>
      )}
      {error ? <p className="error">{error}</p> : null}
      <div className="form-foot">
        <button className="btn primary" disabled={busy || !bomId || !gest} onClick={() => void submit()}>
          {planned
            ? busy
              ? t("productie.planning")
              : t("productie.plan")
            : busy
              ? t("productie.processing")
              : t("productie.launch")}
        </button>
      </div>
    </div>
  );
}

function OrderDetail({
  companyId,
  order,
  productName,
  bomName,
  gestiuneName,
  onBack,
}: {
  companyId: string;
  order: Order;
  productName: (id: string) => string;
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
            l.um ?? "",
            formatQtyDec(round(scaledQty(l.qty, order.qtyProduced, bom.data?.outputQty ?? "1"), 6)),
            "—",
            "—",
          ])
        : [
            [
              "1",
              productName(order.productId),
              "",
              "buc",
              formatQty(order.qtyProduced),
              formatDec(dec(order.unitCost), 2),
              formatDec(dec(order.totalMaterialCost), 2),
            ],
          ];
    if (kind === "consumption" && !bom.data) return;
    printVoucher({
      title: t(kind === "consumption" ? "productie.printConsumption" : "productie.printHandover"),
      heading: t(kind === "consumption" ? "productie.voucherTitle" : "productie.handoverTitle"),
      head: [
        `${t("productie.printDate")}: ${shortDate(order.productionDate)}`,
        `${t("productie.colGestiune")}: ${gestiuneName(order.gestiuneId)}`,
        `${t("productie.printRef")}: ${order.id.slice(-8).toUpperCase()}`,
      ],
      columns: [
        t("productie.colNo"),
        t("productie.colMaterial"),
        t("productie.colCode"),
        t("productie.colUm"),
        t("productie.colQuantity"),
        t("productie.colUnitPrice"),
        t("productie.colValue"),
      ],
      lines,
      total: `${t("productie.total")}: ${formatDec(dec(order.totalMaterialCost), 2)}`,
      signatures: [t("productie.released"), t("productie.received")],
      signature: t("productie.signature"),
    });
  };
  return (
    <div className="page" data-testid="order-detail">
      <PageHead
        title={t("productie.orderDetails")}
        actions={
          <>
            <button className="btn" onClick={onBack}>
              ← {t("productie.back")}
            </button>
            <button className="btn" disabled={!bom.data} onClick={() => print("consumption")}>
              {t("productie.printConsumption")}
            </button>
            <button className="btn" onClick={() => print("handover")}>
              {t("productie.printHandover")}
            </button>
          </>
        }
      />
      <dl className="card">
        <dt>{t("productie.productionDate")}</dt>
        <dd>{shortDate(order.productionDate)}</dd>
        <dt>{t("productie.colBom")}</dt>
        <dd>{bomName(order.bomId)}</dd>
        <dt>{t("productie.colFinished")}</dt>
        <dd>{productName(order.productId)}</dd>
        <dt>{t("productie.colGestiune")}</dt>
        <dd>{gestiuneName(order.gestiuneId)}</dd>
        <dt>{t("productie.colQty")}</dt>
        <dd>{formatQty(order.qtyProduced)}</dd>
        <dt>{t("productie.materialCost")}</dt>
        <dd>{money(order.totalMaterialCost)}</dd>
        <dt>{t("productie.labourShort")}</dt>
        <dd>{money(order.labourCost)}</dd>
        <dt>{t("productie.absorbed")}</dt>
        <dd>{money(order.overheadAbsorbed)}</dd>
        {compare(unabsorbed, ZERO) > 0 ? (
          <>
            <dt>{t("productie.unabsorbedShort")}</dt>
            <dd className="warn">
              {money(order.overheadUnabsorbed)} {t("productie.unabsorbedHint")}
            </dd>
          </>
        ) : null}
        <dt>{t("productie.fullCost")}</dt>
        <dd data-testid="full-cost">{money(order.fullCost)}</dd>
        <dt>{t("productie.fullUnitCost")}</dt>
        <dd>{money(order.fullUnitCost)}</dd>
      </dl>
      {order.notes ? <p>{order.notes}</p> : null}
      <p className="muted">{t("productie.fullCostNote")}</p>
      {bom.data ? (
        <section className="card">
          <h3>{t("productie.voucherTitle")}</h3>
          <table className="table" data-testid="consumption">
            <thead>
              <tr>
                <th>{t("productie.colNo")}</th>
                <th>{t("productie.colMaterial")}</th>
                <th>{t("productie.colUm")}</th>
                <th className="num">{t("productie.colQuantity")}</th>
              </tr>
            </thead>
            <tbody>
              {(bom.data.lines ?? []).map((l, i) => (
                <tr key={l.id}>
                  <td>{i + 1}</td>
                  <td>{productName(l.componentProductId)}</td>
                  <td>{l.um ?? ""}</td>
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
