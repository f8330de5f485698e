// Goods-received notes: the list, a new note (optionally filled from a received invoice),
// and one note in its printable form with its finalization.
import { useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { api, errorText } from "../../api";
import { Tabs } from "../../components/list";
import { NumberInput } from "../../components/NumberInput";
import { CompanyScreen } from "../../components/register";
import { Chip, FormFoot, Modal, PageHead, QueryErrorBanner } from "../../components/ui";
import { useCan } from "../../components/useCan";
import { add, formatDec, parseDec, ZERO } from "../../lib/decimal";
import { confirmDialog } from "../../lib/dialog";
import { LIST_LIMIT } from "../../lib/paging";
import { keys } from "../../lib/queryClient";
import { toast } from "../../lib/toast";
import type { Product } from "../products/rules";
import { useGestiuni } from "./GestiuniPage";

interface NirDocument {
  id: string;
  gestiuneId: string;
  receivedInvoiceId: string | null;
  supplierName: string | null;
  supplierCui: string | null;
  nirSeries: string | null;
  nirNumber: number;
  nirDate: string;
  retailMode: boolean;
  status: string;
}

interface NirLine {
  id: string;
  lineNo: number;
  productId: string | null;
  denumire: string;
  um: string | null;
  qty: string;
  unitCost: string;
  vatRate: string;
  valueCost: string;
}

interface LineInput {
  productId: string | null;
  denumire: string;
  um: string | null;
  qty: string;
  unitCost: string;
  vatRate: string;
  adaosPct: string | null;
  lineNo: number;
}

// A line's identity on the screen, so editing its text keeps its inputs.
let nextUid = 0;
type EditedLine = LineInput & { uid: number };
const withUid = (l: LineInput): EditedLine => ({ ...l, uid: nextUid++ });

const emptyLine = (n: number): EditedLine => ({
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

const displayNumber = (d: NirDocument) => (d.nirSeries ? `${d.nirSeries}-${d.nirNumber}` : String(d.nirNumber));

type NirTab = "all" | "draft" | "finalized";

/** The notes of a tab whose display number or supplier holds the search text. */
export function filterNotes(notes: NirDocument[], tab: NirTab, search: string): NirDocument[] {
  const needle = search.trim().toLowerCase();
  return notes.filter(
    (d) =>
      (tab === "all" || d.status === tab) &&
      (!needle ||
        displayNumber(d).toLowerCase().includes(needle) ||
        (d.supplierName ?? "").toLowerCase().includes(needle)),
  );
}

export function NirPage() {
  const { t } = useTranslation();
  return (
    <CompanyScreen testId="nir" title={t("stock.nir.title")} notice={t("stock.transfer.noCompany")}>
      {(companyId) => <NirScreen companyId={companyId} />}
    </CompanyScreen>
  );
}

function NirScreen({ companyId }: { companyId: string }) {
  const { t } = useTranslation();
  const can = useCan();
  const list = useQuery<NirDocument[]>({ queryKey: ["nir", companyId], queryFn: () => api.nir.list(companyId) });
  const [creating, setCreating] = useState(false);
  const [shown, setShown] = useState<string | null>(null);
  const [tab, setTab] = useState<NirTab>("all");
  const [search, setSearch] = useState("");
  const all = list.data ?? [];
  const rows = filterNotes(all, tab, search);
  if (shown) return <NirDetailView companyId={companyId} nirId={shown} onBack={() => setShown(null)} />;
  return (
    <div className="page" data-testid="nir">
      <PageHead
        title={t("stock.nir.title")}
        line={t("stock.nir.line")}
        actions={
          can("create_nir") ? (
            <button className="btn primary" onClick={() => setCreating(true)}>
              {t("stock.nir.new")}
            </button>
          ) : null
        }
      />
      {list.isPending ? <p className="muted">{t("stock.loading")}</p> : null}
      {list.isError ? (
        <QueryErrorBanner error={list.error} label={t("stock.nir.queryLabel")} onRetry={() => void list.refetch()} />
      ) : null}
      {all.length > 0 ? (
        <Tabs<NirTab>
          tabs={[
            ["all", t("stock.nir.tabAll"), all.length],
            ["draft", t("stock.nir.tabDraft"), filterNotes(all, "draft", "").length],
            ["finalized", t("stock.nir.tabPosted"), filterNotes(all, "finalized", "").length],
          ]}
          value={tab}
          onChange={setTab}
        >
          <input
            className="search"
            type="search"
            name="search"
            placeholder={t("stock.nir.search")}
            aria-label={t("stock.nir.search")}
            value={search}
            onChange={(e) => setSearch(e.target.value)}
          />
        </Tabs>
      ) : null}
      {list.isSuccess && all.length === 0 ? (
        <div className="empty">
          <b>{t("stock.nir.emptyTitle")}</b>
          <p className="muted">{t("stock.nir.emptyLine")}</p>
        </div>
      ) : null}
      {all.length > 0 && rows.length === 0 ? <p className="muted">{t("stock.nir.noneFiltered")}</p> : null}
      {rows.length > 0 ? (
        <table className="table" data-testid="nir-table">
          <thead>
            <tr>
              <th>{t("stock.nir.colNumber")}</th>
              <th>{t("stock.nir.colDate")}</th>
              <th>{t("stock.nir.colSupplier")}</th>
              <th>{t("stock.nir.colValue")}</th>
              <th>{t("stock.nir.colStatus")}</th>
            </tr>
          </thead>
          <tbody>
            {rows.map((d) => (
              <tr key={d.id} className="clickable" data-nir={displayNumber(d)} onClick={() => setShown(d.id)}>
                <td>{displayNumber(d)}</td>
                <td>{d.nirDate}</td>
                <td>{d.supplierName ?? "—"}</td>
                <td>{d.retailMode ? <Chip tone="warn">{t("stock.nir.retail")}</Chip> : null}</td>
                <td>
                  <Chip tone={d.status === "finalized" ? "accent" : undefined}>
                    {t(d.status === "finalized" ? "stock.nir.finalized" : "stock.nir.draft")}
                  </Chip>
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      ) : null}
      {creating ? (
        <NirDialog
          companyId={companyId}
          onClose={() => setCreating(false)}
          onSaved={(id) => {
            setCreating(false);
            setShown(id);
          }}
        />
      ) : null}
    </div>
  );
}

function NirDialog({
  companyId,
  onClose,
  onSaved,
}: {
  companyId: string;
  onClose: () => void;
  onSaved: (id: string) => void;
}) {
  const { t } = useTranslation();
  const qc = useQueryClient();
  const gestiuni = useGestiuni(companyId);
  const products = useQuery<Product[]>({
    queryKey: keys.products(companyId),
    queryFn: () => api.products.list(companyId, null, LIST_LIMIT, 0),
  });
  const [invoiceId, setInvoiceId] = useState("");
  const [receivedInvoiceId, setReceivedInvoiceId] = useState<string | null>(null);
  const [filling, setFilling] = useState(false);
  const [date, setDate] = useState(new Date().toISOString().slice(0, 10));
  const [gestiuneId, setGestiuneId] = useState("");
  const [supplierName, setSupplierName] = useState("");
  const [supplierCui, setSupplierCui] = useState("");
  const [lines, setLines] = useState<EditedLine[]>(() => [emptyLine(1)]);
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string>();
  const renumber = (ls: EditedLine[]) => ls.map((l, i) => ({ ...l, lineNo: i + 1 }));
  const setLine = (i: number, patch: Partial<LineInput>) =>
    setLines((ls) => ls.map((l, k) => (k === i ? { ...l, ...patch } : l)));

  const prefill = async () => {
    setFilling(true);
    try {
      const p = await api.nir.fromReceivedInvoice(companyId, invoiceId.trim());
      setSupplierName(p.supplierName ?? "");
      setSupplierCui(p.supplierCui ?? "");
      if (p.nirDate) setDate(p.nirDate);
      setReceivedInvoiceId(p.receivedInvoiceId ?? invoiceId.trim());
      setLines(renumber((p.lines as LineInput[]).map(withUid)));
    } catch (err) {
      toast.fail(err, t("stock.nir.prefillFailed"));
    } finally {
      setFilling(false);
    }
  };
  const save = async () => {
    setSaving(true);
    setError(undefined);
    try {
      const doc: NirDocument = await api.nir.create(companyId, {
        gestiuneId,
        receivedInvoiceId: receivedInvoiceId ?? undefined,
        supplierName: supplierName.trim() || undefined,
        supplierCui: supplierCui.trim() || undefined,
        nirDate: date,
        retailMode: false,
        lines: renumber(lines).map(({ uid: _uid, ...l }) => l),
      });
      toast.success(t("stock.nir.saved"));
      await qc.invalidateQueries({ queryKey: ["nir", companyId] });
      onSaved(doc.id);
    } catch (err) {
      setError(errorText(err, t("stock.nir.saveFailed")));
    } finally {
      setSaving(false);
    }
  };
  const stockable = (products.data ?? []).filter((p) => !p.isService);
  return (
    <Modal title={t("stock.nir.new")} onClose={onClose} width={900}>
      <div className="row">
        <label>
          {t("stock.nir.invoiceId")}
          <input name="receivedInvoiceId" value={invoiceId} onChange={(e) => setInvoiceId(e.target.value)} />
        </label>
        <button className="btn" disabled={!invoiceId.trim() || filling} onClick={() => void prefill()}>
          {filling ? "…" : t("stock.nir.prefill")}
        </button>
      </div>
      <div className="form-grid">
        <label>
          {t("stock.nir.date")}
          <input name="nirDate" type="date" value={date} onChange={(e) => setDate(e.target.value)} />
        </label>
        <label>
          {t("stock.nir.gestiune")}
          <select name="gestiuneId" value={gestiuneId} onChange={(e) => setGestiuneId(e.target.value)}>
            <option value="">{t("stock.transfer.pickGestiune")}</option>
            {(gestiuni.data ?? []).map((g) => (
              <option key={g.id} value={g.id}>
                {g.cod} — {g.denumire}
              </option>
            ))}
          </select>
        </label>
        <label>
          {t("stock.nir.supplier")}
          <input name="supplierName" value={supplierName} onChange={(e) => setSupplierName(e.target.value)} />
        </label>
        <label>
          {t("stock.nir.supplierCui")}
          <input name="supplierCui" value={supplierCui} onChange={(e) => setSupplierCui(e.target.value)} />
        </label>
      </div>
      <table className="table" data-testid="nir-lines">
        <thead>
          <tr>
            <th>{t("stock.nir.colLineNo")}</th>
            <th>{t("stock.nir.colName")}</th>
            <th>{t("stock.nir.colProduct")}</th>
            <th>{t("stock.nir.colUm")}</th>
            <th>{t("stock.nir.colQty")}</th>
            <th>{t("stock.nir.colUnitCost")}</th>
            <th>{t("stock.nir.colVat")}</th>
            <th />
          </tr>
        </thead>
        <tbody>
          {lines.map((l, i) => (
            <tr key={l.uid} data-line={l.lineNo}>
              <td>{i + 1}</td>
              <td>
                <input name="denumire" value={l.denumire} onChange={(e) => setLine(i, { denumire: e.target.value })} />
                {l.productId ? null : <span title={t("stock.nir.noProduct")}>⚠</span>}
              </td>
              <td>
                <select
                  name="productId"
                  value={l.productId ?? ""}
                  onChange={(e) => {
                    const p = stockable.find((x) => x.id === e.target.value);
                    setLine(i, p ? { productId: p.id, denumire: p.name, um: p.unit } : { productId: null });
                  }}
                >
                  <option value="">—</option>
                  {stockable.map((p) => (
                    <option key={p.id} value={p.id}>
                      {p.name}
                    </option>
                  ))}
                </select>
              </td>
              <td>
                <input name="um" value={l.um ?? ""} onChange={(e) => setLine(i, { um: e.target.value })} />
              </td>
              <td>
                <NumberInput name="qty" value={l.qty} onChange={(v) => setLine(i, { qty: v })} />
              </td>
              <td>
                <NumberInput name="unitCost" value={l.unitCost} onChange={(v) => setLine(i, { unitCost: v })} />
              </td>
              <td>
                <NumberInput name="vatRate" value={l.vatRate} onChange={(v) => setLine(i, { vatRate: v })} />
              </td>
              <td>
                <button
                  className="btn small"
                  disabled={lines.length === 1}
                  onClick={() => setLines((ls) => renumber(ls.filter((_, k) => k !== i)))}
                >
                  ✕
                </button>
              </td>
            </tr>
          ))}
        </tbody>
      </table>
      <button className="btn small" onClick={() => setLines((ls) => [...ls, emptyLine(ls.length + 1)])}>
        + {t("stock.nir.addLine")}
      </button>
      <FormFoot
        error={error}
        saving={saving || !gestiuneId}
        closeLabel={t("stock.cancel")}
        onClose={onClose}
        saveLabel={saving ? t("stock.saving") : t("stock.save")}
        onSave={save}
      />
    </Modal>
  );
}

function NirDetailView({ companyId, nirId, onBack }: { companyId: string; nirId: string; onBack: () => void }) {
  const { t } = useTranslation();
  const can = useCan();
  const qc = useQueryClient();
  const detail = useQuery<{ document: NirDocument; lines: NirLine[] }>({
    queryKey: ["nir", companyId, nirId],
    queryFn: () => api.nir.get(companyId, nirId),
  });
  const gestiuni = useGestiuni(companyId);
  const [busy, setBusy] = useState(false);
  const finalize = async () => {
    if (!(await confirmDialog(t("stock.nir.confirmFinalize"), t("stock.nir.finalize")))) return;
    setBusy(true);
    try {
      await api.nir.finalize(companyId, nirId);
      toast.success(t("stock.nir.finalizedOk"));
      await qc.invalidateQueries({ queryKey: ["nir", companyId] });
      await qc.invalidateQueries({ queryKey: ["products", companyId] });
      await qc.invalidateQueries({ queryKey: ["stockLedger", companyId] });
    } catch (err) {
      toast.fail(err, t("stock.nir.finalizeFailed"));
    } finally {
      setBusy(false);
    }
  };
  const d = detail.data?.document;
  const lines = detail.data?.lines ?? [];
  const g = (gestiuni.data ?? []).find((x) => x.id === d?.gestiuneId);
  const total = lines.reduce((s, l) => add(s, parseDec(l.valueCost) ?? ZERO), ZERO);
  return (
    <div className="page" data-testid="nir-detail">
      <PageHead
        title={d ? t("stock.nir.detailTitle", { number: displayNumber(d) }) : t("stock.nir.title")}
        line={d ? t("stock.nir.detailLine", { date: d.nirDate }) : undefined}
        actions={
          <>
            <button className="btn" onClick={onBack}>
              ← {t("stock.transfer.back")}
            </button>
            {d?.status === "draft" && can("finalize_nir") ? (
              <button className="btn primary" disabled={busy} onClick={() => void finalize()}>
                {busy ? t("stock.nir.finalizing") : t("stock.nir.finalize")}
              </button>
            ) : null}
            <button className="btn" onClick={() => window.print()}>
              {t("stock.nir.print")}
            </button>
          </>
        }
      />
      {detail.isPending ? <p className="muted">{t("stock.loading")}</p> : null}
      {detail.isError ? <QueryErrorBanner error={detail.error} label={t("stock.nir.queryLabel")} /> : null}
      {d ? (
        <section className="card printable">
          <p>
            {t("stock.nir.supplier")}: {d.supplierName ?? "—"}
            {d.supplierCui ? ` (${d.supplierCui})` : ""}
          </p>
          <p>
            {t("stock.nir.gestiune")}: {g ? `${g.cod} — ${g.denumire}` : d.gestiuneId}
          </p>
          {d.receivedInvoiceId ? (
            <p>
              {t("stock.nir.invoice")}: {d.receivedInvoiceId}
            </p>
          ) : null}
          <p>
            {t("stock.nir.colStatus")}:{" "}
            <Chip tone={d.status === "finalized" ? "accent" : undefined}>
              <span data-testid="nir-status">
                {t(d.status === "finalized" ? "stock.nir.finalized" : "stock.nir.draft")}
              </span>
            </Chip>
          </p>
          <table className="table">
            <thead>
              <tr>
                <th>{t("stock.nir.colLineNo")}</th>
                <th>{t("stock.nir.colName")}</th>
                <th>{t("stock.nir.colUm")}</th>
                <th className="num">{t("stock.nir.colQty")}</th>
                <th className="num">{t("stock.nir.colUnitCost")}</th>
                <th className="num">{t("stock.nir.colValue")}</th>
                <th className="num">{t("stock.nir.colVat")}</th>
              </tr>
            </thead>
            <tbody>
              {lines.map((l, i) => (
                <tr key={l.id}>
                  <td>{i + 1}</td>
                  <td>
                    {l.denumire}
                    {l.productId ? ` #${l.productId.slice(0, 8)}` : ""}
                  </td>
                  <td>{l.um ?? ""}</td>
                  <td className="num">{formatDec(parseDec(l.qty) ?? ZERO, 4)}</td>
                  <td className="num">{formatDec(parseDec(l.unitCost) ?? ZERO, 2)}</td>
                  <td className="num">{formatDec(parseDec(l.valueCost) ?? ZERO, 2)}</td>
                  <td className="num">{l.vatRate}</td>
                </tr>
              ))}
              <tr>
                <td colSpan={5}>TOTAL</td>
                <td className="num" data-testid="nir-total">
                  {formatDec(total, 2)}
                </td>
                <td />
              </tr>
            </tbody>
          </table>
        </section>
      ) : null}
    </div>
  );
}
