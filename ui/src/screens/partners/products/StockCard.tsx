// The stock card of one product: its valuation setting, manual receipts and issues, and its
// valued ledger.
import { useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { api } from "../../../api";
import { useCan } from "../../../components/useCan";
import { Chip } from "../../../components/ui";
import { formatMoneyText } from "../../../lib/decimal";
import { formatDateList } from "../../../lib/format";
import { toast } from "../../../lib/toast";
import { formatQty, methodOf, stockAccountOf, type Product } from "./rules";
import { NumberInput } from "../../../components/NumberInput";
import { DateInput } from "../../../components/DateInput";

interface Gestiune {
  id: string;
  cod: string;
  denumire: string;
  isDefault: number;
}

interface LedgerRow {
  id: string;
  entryDate: string;
  direction: string;
  qty: string;
  unitCost: string;
  value: string;
  runQty: string;
  runValue: string;
  docType: string | null;
  docRef: string | null;
  gestiuneId: string | null;
}

const QTY_FORM = /^\d+(\.\d+)?$/;

function utcToday(): string {
  return new Date().toISOString().slice(0, 10);
}

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-/i;

/** The kind of a stock document in words ("NIR", "Aviz", "Bon de transfer"…). */
function docKind(type: string | null | undefined, t: (key: string, o?: Record<string, unknown>) => string): string {
  if (!type) return "";
  return t(`products.card.docKinds.${type}`, { defaultValue: "" });
}

/** The numbers of the documents that write stock rows, by their internal key. */
function useDocumentNumbers(companyId: string, enabled: boolean): Map<string, string> {
  const nir = useQuery<{ id: string; nirSeries: string | null; nirNumber: number }[]>({
    queryKey: ["nir", companyId],
    queryFn: () => api.nir.list(companyId),
    enabled,
  });
  const avize = useQuery<{ id: string; fullNumber: string; series?: string; number?: number }[]>({
    queryKey: ["avize", companyId],
    queryFn: () => api.avize.list(companyId),
    enabled,
  });
  const transfers = useQuery<{ id: string; transferRef: string | null }[]>({
    queryKey: ["stockTransfers", companyId],
    queryFn: () => api.stockTransfer.list(companyId),
    enabled,
  });
  const out = new Map<string, string>();
  for (const n of nir.data ?? []) out.set(n.id, `NIR ${n.nirSeries ? `${n.nirSeries}-${n.nirNumber}` : n.nirNumber}`);
  for (const a of Array.isArray(avize.data) ? avize.data : [])
    out.set(a.id, `Aviz ${a.fullNumber || `${a.series ?? ""}-${String(a.number ?? 0).padStart(4, "0")}`}`);
  for (const tr of transfers.data ?? []) if (tr.transferRef) out.set(tr.id, tr.transferRef);
  return out;
}

export function StockCard({ product, companyId }: { product: Product; companyId: string }) {
  const { t } = useTranslation();
  const can = useCan();
  const qc = useQueryClient();
  const method = methodOf(product);
  const [account, setAccount] = useState(stockAccountOf(product));
  const [gestiuneId, setGestiuneId] = useState<string>("");
  const [tab, setTab] = useState<"in" | "out">("in");
  const [date, setDate] = useState(utcToday());
  const [qty, setQty] = useState("");
  const [cost, setCost] = useState("");
  const [doc, setDoc] = useState("");
  const [busy, setBusy] = useState(false);

  const gestiuni = useQuery<Gestiune[]>({
    queryKey: ["gestiuni", companyId],
    queryFn: () => api.gestiuni.list(companyId),
  });
  const ledgerKey = ["stockLedger", companyId, product.id, gestiuneId];
  const ledger = useQuery<LedgerRow[]>({
    queryKey: ledgerKey,
    queryFn: () => api.stockValuation.ledger(companyId, product.id, gestiuneId || undefined),
  });
  const sources = useDocumentNumbers(
    companyId,
    (ledger.data ?? []).some((r) => UUID.test(r.docRef ?? "")),
  );
  const refresh = async () => {
    await qc.invalidateQueries({ queryKey: ["stockLedger", companyId, product.id] });
    await qc.invalidateQueries({ queryKey: ["products", companyId] });
  };

  const setValuation = async (nextMethod: string, nextAccount: string) => {
    try {
      await api.stockValuation.setValuation(companyId, product.id, nextMethod, nextAccount);
      toast.success(t("products.card.valuationSaved"));
      await refresh();
    } catch (err) {
      toast.fail(err, t("products.card.valuationFailed"));
    }
  };

  const record = async () => {
    if (!QTY_FORM.test(qty.trim())) {
      toast.error(t("products.card.badQty"));
      return;
    }
    setBusy(true);
    const input = {
      companyId,
      productId: product.id,
      entryDate: date,
      qty: qty.trim(),
      unitCost: tab === "in" ? cost.trim() || "0" : undefined,
      docType: tab === "in" ? "NIR" : "BC",
      docRef: doc.trim() || undefined,
      gestiuneId: gestiuneId || undefined,
    };
    try {
      const warning: string | null =
        tab === "in" ? await api.stockValuation.recordReceipt(input) : await api.stockValuation.recordIssue(input);
      toast.success(t(tab === "in" ? "products.card.receiptSaved" : "products.card.issueSaved"));
      if (warning) toast.warn(warning);
      setQty("");
      setCost("");
      setDoc("");
      await refresh();
    } catch (err) {
      toast.fail(err, t("products.card.moveFailed"));
    } finally {
      setBusy(false);
    }
  };

  const rows = ledger.data ?? [];
  const many = (gestiuni.data ?? []).length > 1;
  return (
    <section className="card stock-card" data-testid="stock-card">
      <div className="card-head">
        <h3>{t("products.card.title", { name: product.name })}</h3>
        <Chip tone="accent">{t("products.card.chip", { method, account: stockAccountOf(product) })}</Chip>
      </div>
      <div className="row">
        <select
          name="valuationMethod"
          title={t("products.card.methodTitle")}
          value={method}
          disabled={!can("set_stock_valuation")}
          onChange={(e) => void setValuation(e.target.value, account)}
        >
          <option value="CMP">{t("products.card.methodCmp")}</option>
          <option value="FIFO">FIFO</option>
          <option value="LIFO">LIFO</option>
        </select>
        <input
          name="stockAccount"
          placeholder="371"
          title={t("products.card.accountTitle")}
          value={account}
          disabled={!can("set_stock_valuation")}
          onChange={(e) => setAccount(e.target.value)}
          onBlur={() => {
            if (account.trim() !== stockAccountOf(product)) void setValuation(method, account);
          }}
        />
        {many ? (
          <select name="gestiune" value={gestiuneId} onChange={(e) => setGestiuneId(e.target.value)}>
            <option value="">{t("products.card.allWarehouses")}</option>
            {(gestiuni.data ?? []).map((g) => (
              <option key={g.id} value={g.id}>
                {g.cod} — {g.denumire}
              </option>
            ))}
          </select>
        ) : null}
        <button className="btn" onClick={() => toast.info(t("products.card.exportSoon"))}>
          {t("products.card.export")}
        </button>
      </div>
      {can("record_stock_receipt") ? (
        <div className="stock-move" data-testid="stock-move">
          <div className="tabs" role="tablist">
            <button
              role="tab"
              aria-selected={tab === "in"}
              className={tab === "in" ? "active" : ""}
              onClick={() => setTab("in")}
            >
              {t("products.card.tabIn")}
            </button>
            <button
              role="tab"
              aria-selected={tab === "out"}
              className={tab === "out" ? "active" : ""}
              onClick={() => setTab("out")}
            >
              {t("products.card.tabOut")}
            </button>
          </div>
          <div className="row">
            <label>
              {t("products.card.date")}
              <DateInput name="entryDate" value={date} onChange={setDate} />
            </label>
            <label>
              {t("products.card.qty")}
              <NumberInput kind="quantity" name="qty" placeholder="10" value={qty} onChange={setQty} />
            </label>
            {tab === "in" ? (
              <label>
                {t("products.card.unitCost")}
                <NumberInput name="unitCost" placeholder="5,00" value={cost} onChange={setCost} />
              </label>
            ) : null}
            <label>
              {t("products.card.document")}
              <input
                name="docRef"
                placeholder={tab === "in" ? "NIR 123" : "BC 45"}
                value={doc}
                onChange={(e) => setDoc(e.target.value)}
              />
            </label>
            <button className="btn" disabled={busy} onClick={() => void record()}>
              {busy ? t("products.card.saving") : t("products.card.record")}
            </button>
          </div>
          <p className="muted small">{t("products.card.note")}</p>
        </div>
      ) : null}
      {ledger.isSuccess && rows.length === 0 ? <p className="muted">{t("products.card.empty")}</p> : null}
      {rows.length > 0 ? (
        <table className="table" data-testid="stock-ledger">
          <thead>
            <tr>
              <th>{t("products.card.colDate")}</th>
              <th>{t("products.card.colType")}</th>
              <th className="num">{t("products.card.colQty")}</th>
              <th className="num">{t("products.card.colUnitCost")}</th>
              <th className="num">{t("products.card.colValue")}</th>
              <th className="num">{t("products.card.colRunQty")}</th>
              <th className="num">{t("products.card.colRunValue")}</th>
            </tr>
          </thead>
          <tbody>
            {rows.map((r, i) => {
              const inbound = r.direction === "IN";
              const last = i === rows.length - 1;
              // The document as typed, or the number of the document that wrote the row; a row
              // whose document is not found shows its kind, never the internal key.
              const docText = UUID.test(r.docRef ?? "")
                ? (sources.get(r.docRef ?? "") ?? docKind(r.docType, t))
                : r.docRef || docKind(r.docType, t);
              return (
                <tr key={r.id} data-row={i}>
                  <td>{formatDateList(r.entryDate)}</td>
                  <td>
                    {t(inbound ? "products.card.typeIn" : "products.card.typeOut")}
                    {docText ? ` · ${docText}` : ""}
                  </td>
                  <td className={`num ${inbound ? "pos" : "neg"}`}>
                    {inbound ? "+" : "-"}
                    {formatQty(r.qty)}
                  </td>
                  <td className="num" data-col="unitCost">
                    {formatMoneyText(r.unitCost)}
                    {!inbound && method === "FIFO" ? " (FIFO)" : ""}
                  </td>
                  <td className="num" data-col="value">
                    {formatMoneyText(r.value)}
                  </td>
                  <td className={`num${last ? " strong" : ""}`}>{formatQty(r.runQty)}</td>
                  <td className={`num${last ? " strong" : ""}`} data-col="runValue">
                    {formatMoneyText(r.runValue)}
                  </td>
                </tr>
              );
            })}
          </tbody>
        </table>
      ) : null}
    </section>
  );
}
