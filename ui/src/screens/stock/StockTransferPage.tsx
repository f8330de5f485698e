// Transfers of one product between two warehouses, and the printable transfer note.
import { useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { api } from "../../api";
import { CompanyScreen } from "../../components/register";
import { Modal, PageHead, QueryErrorBanner } from "../../components/ui";
import { useCan } from "../../components/useCan";
import { formatMoneyText } from "../../lib/decimal";
import { formatDateShort, localToday } from "../../lib/format";
import { formatQuantity, formatStoredDecimal } from "../../lib/numbers";
import { toast } from "../../lib/toast";
import { LIST_LIMIT } from "../../lib/paging";
import { keys } from "../../lib/queryClient";
import type { Product } from "../products/rules";
import { type Gestiune, useGestiuni } from "./GestiuniPage";
import { NumberInput } from "../../components/NumberInput";
import { DateInput } from "../../components/DateInput";

interface StockTransfer {
  id: string;
  transferDate: string;
  productId: string;
  fromGestiuneId: string;
  toGestiuneId: string;
  qty: string;
  unitCost: string;
  value: string;
  transferRef: string | null;
  notes: string | null;
}

export function StockTransferPage() {
  const { t } = useTranslation();
  return (
    <CompanyScreen testId="stock-transfer" title={t("stock.transfer.title")} notice={t("stock.transfer.noCompany")}>
      {(companyId) => <Transfers companyId={companyId} />}
    </CompanyScreen>
  );
}

function Transfers({ companyId }: { companyId: string }) {
  const { t } = useTranslation();
  const can = useCan();
  const list = useQuery<StockTransfer[]>({
    queryKey: ["stockTransfers", companyId],
    queryFn: () => api.stockTransfer.list(companyId),
  });
  const gestiuni = useGestiuni(companyId);
  const products = useQuery<Product[]>({
    queryKey: keys.products(companyId),
    queryFn: () => api.products.list(companyId, null, LIST_LIMIT, 0),
  });
  const [creating, setCreating] = useState(false);
  const [shown, setShown] = useState<StockTransfer | null>(null);
  const gest = (id: string) => (gestiuni.data ?? []).find((g) => g.id === id);
  const product = (id: string) => (products.data ?? []).find((p) => p.id === id);
  const rows = list.data ?? [];

  if (shown) {
    return (
      <TransferPrint
        transfer={shown}
        from={gest(shown.fromGestiuneId)}
        to={gest(shown.toGestiuneId)}
        product={product(shown.productId)}
        onBack={() => setShown(null)}
      />
    );
  }
  return (
    <div className="page" data-testid="stock-transfer">
      <PageHead
        title={t("stock.transfer.title")}
        line={t("stock.transfer.line")}
        actions={
          can("transfer_stock") ? (
            <button className="btn primary" onClick={() => setCreating(true)}>
              {t("stock.transfer.new")}
            </button>
          ) : null
        }
      />
      {list.isPending ? <p className="muted">{t("stock.loading")}</p> : null}
      {list.isError ? (
        <QueryErrorBanner
          error={list.error}
          label={t("stock.transfer.queryLabel")}
          onRetry={() => void list.refetch()}
        />
      ) : null}
      {list.isSuccess && rows.length === 0 ? (
        <div className="empty">
          <b>{t("stock.transfer.emptyTitle")}</b>
          <p className="muted">{t("stock.transfer.emptyLine")}</p>
        </div>
      ) : null}
      {rows.length > 0 ? (
        <table className="table" data-testid="transfers-table">
          <thead>
            <tr>
              <th>{t("stock.transfer.colDate")}</th>
              <th>{t("stock.transfer.colProduct")}</th>
              <th>{t("stock.transfer.colFrom")}</th>
              <th>{t("stock.transfer.colTo")}</th>
              <th className="num">{t("stock.transfer.colQty")}</th>
              <th className="num">{t("stock.transfer.colValue")}</th>
              <th>{t("stock.transfer.colRef")}</th>
            </tr>
          </thead>
          <tbody>
            {rows.map((r) => (
              <tr key={r.id} className="clickable" onClick={() => setShown(r)}>
                <td>{formatDateShort(r.transferDate) || r.transferDate}</td>
                <td>{product(r.productId)?.name ?? r.productId}</td>
                <td>{gest(r.fromGestiuneId)?.denumire ?? r.fromGestiuneId}</td>
                <td>{gest(r.toGestiuneId)?.denumire ?? r.toGestiuneId}</td>
                <td className="num">{formatQuantity(r.qty)}</td>
                <td className="num">{formatMoneyText(r.value)}</td>
                <td>{r.transferRef ?? "—"}</td>
              </tr>
            ))}
          </tbody>
        </table>
      ) : null}
      {creating ? (
        <TransferDialog
          companyId={companyId}
          gestiuni={gestiuni.data ?? []}
          products={(products.data ?? []).filter((p) => !p.isService)}
          onClose={() => setCreating(false)}
          onDone={(tr) => {
            setCreating(false);
            setShown(tr);
          }}
        />
      ) : null}
    </div>
  );
}

function TransferDialog({
  companyId,
  gestiuni,
  products,
  onClose,
  onDone,
}: {
  companyId: string;
  gestiuni: Gestiune[];
  products: Product[];
  onClose: () => void;
  onDone: (t: StockTransfer) => void;
}) {
  const { t } = useTranslation();
  const qc = useQueryClient();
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
      await qc.invalidateQueries({ queryKey: ["stockTransfers", companyId] });
      await qc.invalidateQueries({ queryKey: ["stockOnHand", companyId] });
      await qc.invalidateQueries({ queryKey: ["products", companyId] });
      await qc.invalidateQueries({ queryKey: ["stockLedger", companyId] });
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
          <select name="productId" value={productId} onChange={(e) => setProductId(e.target.value)}>
            <option value="">{t("stock.transfer.pickProduct")}</option>
            {products.map((p) => (
              <option key={p.id} value={p.id}>
                {p.name}
                {p.code ? ` (${p.code})` : ""}
              </option>
            ))}
          </select>
        </label>
        <label>
          {t("stock.transfer.fieldFrom")}
          <select name="fromGestiuneId" value={from} onChange={(e) => setFrom(e.target.value)}>
            <option value="">{t("stock.transfer.pickGestiune")}</option>
            {gestiuni.map((g) => (
              <option key={g.id} value={g.id}>
                {g.denumire} ({g.cod})
              </option>
            ))}
          </select>
          {onHand.data ? (
            <span className="muted small" data-testid="on-hand">
              {t("stock.transfer.onHand")}
              {formatQuantity(onHand.data[0])}
            </span>
          ) : null}
        </label>
        <label>
          {t("stock.transfer.fieldTo")}
          <select name="toGestiuneId" value={to} onChange={(e) => setTo(e.target.value)}>
            <option value="">{t("stock.transfer.pickGestiune")}</option>
            {gestiuni
              .filter((g) => g.id !== from)
              .map((g) => (
                <option key={g.id} value={g.id}>
                  {g.denumire} ({g.cod})
                </option>
              ))}
          </select>
        </label>
        <label>
          {t("stock.transfer.fieldQty")}
          <NumberInput name="qty" value={qty} onChange={setQty} />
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
      <div className="row end">
        <button className="btn" onClick={onClose} disabled={busy}>
          {t("stock.cancel")}
        </button>
        <button className="btn primary" disabled={busy || !ready} onClick={() => void submit()}>
          {busy ? t("stock.transfer.processing") : t("stock.transfer.submit")}
        </button>
      </div>
    </Modal>
  );
}

function TransferPrint({
  transfer,
  from,
  to,
  product,
  onBack,
}: {
  transfer: StockTransfer;
  from?: Gestiune;
  to?: Gestiune;
  product?: Product;
  onBack: () => void;
}) {
  const { t } = useTranslation();
  const place = (g: Gestiune | undefined, id: string) => (g ? `${g.denumire} (${g.cod})` : id);
  return (
    <div className="page" data-testid="transfer-print">
      <PageHead
        title={t("stock.transfer.detail")}
        actions={
          <>
            <button className="btn" onClick={onBack}>
              ← {t("stock.transfer.back")}
            </button>
            <button className="btn" onClick={() => window.print()}>
              {t("stock.transfer.print")}
            </button>
          </>
        }
      />
      <section className="card printable">
        <h2>{t("stock.transfer.printTitle", { ref: transfer.transferRef ?? "—" })}</h2>
        <p>
          {t("stock.transfer.printDate")}: {formatDateShort(transfer.transferDate)}
        </p>
        <p>
          {t("stock.transfer.printFrom")}: {place(from, transfer.fromGestiuneId)}
        </p>
        <p>
          {t("stock.transfer.printTo")}: {place(to, transfer.toGestiuneId)}
        </p>
        <table className="table">
          <tbody>
            <tr>
              <td>1</td>
              <td>{product?.name ?? transfer.productId}</td>
              <td>{product?.code ?? "—"}</td>
              <td>{product?.unit ?? "buc"}</td>
              <td className="num">{formatQuantity(transfer.qty)}</td>
              <td className="num">{formatStoredDecimal(transfer.unitCost)}</td>
              <td className="num" data-col="value">
                {formatMoneyText(transfer.value)}
              </td>
            </tr>
            <tr>
              <td colSpan={6}>TOTAL</td>
              <td className="num">{formatMoneyText(transfer.value)}</td>
            </tr>
          </tbody>
        </table>
        {transfer.notes ? (
          <p>
            {t("stock.transfer.printNotes")}: {transfer.notes}
          </p>
        ) : null}
        <div className="row between">
          <div>
            <b>{t("stock.transfer.handedOver")}</b>
            <p>{t("stock.transfer.signature")}: ____________</p>
            <p>{t("stock.transfer.printDate")}: ____________</p>
          </div>
          <div>
            <b>{t("stock.transfer.received")}</b>
            <p>{t("stock.transfer.signature")}: ____________</p>
            <p>{t("stock.transfer.printDate")}: ____________</p>
          </div>
        </div>
      </section>
    </div>
  );
}
