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
import { formatDateShort, localToday } from "../../lib/format";
import { formatQuantity, formatRate, formatStoredDecimal } from "../../lib/numbers";
import { LIST_LIMIT } from "../../lib/paging";
import { keys } from "../../lib/queryClient";
import { toast } from "../../lib/toast";
import { DateInput } from "../../components/DateInput";
import { ProductCombobox } from "../../components/pickers";
import type { Product } from "../products/rules";
import type { ReceivedInvoice } from "../received/rules";
import { useGestiuni } from "./GestiuniPage";
import { InvoicePick } from "./InvoicePick";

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
  comisieReceptie?: string | null;
  observatii?: string | null;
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
  adaosPct?: string | null;
  valueAdaos?: string | null;
  valueTvaNeex?: string | null;
  pretAmanunt?: string | null;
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

/** A received invoice as the user knows it: its number and date. */
export function receivedInvoiceLabel(r: Pick<ReceivedInvoice, "series" | "number" | "issueDate">): string {
  const number = `${r.series ?? ""}${r.number ?? ""}`.trim();
  return [number || "—", formatDateShort(r.issueDate)].filter(Boolean).join(" / ");
}

/** The received invoices of the company, newest first. */
function useReceivedInvoices(companyId: string, enabled = true) {
  return useQuery<ReceivedInvoice[]>({
    queryKey: ["received", companyId, "nir-pick"],
    queryFn: async () => {
      const answer = (await api.received.list({ companyId, page: { offset: 0, limit: LIST_LIMIT } })) as unknown;
      const rows = (
        Array.isArray(answer) ? answer : ((answer as { items?: unknown[] })?.items ?? [])
      ) as ReceivedInvoice[];
      return [...rows].sort((a, b) => (b.issueDate ?? "").localeCompare(a.issueDate ?? ""));
    },
    enabled,
  });
}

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
  const companies = useQuery<{ id: string; legalName: string }[]>({
    queryKey: keys.companies,
    queryFn: () => api.companies.list(),
  });
  // The first company stands in when the active one is not listed.
  const companyName = (companies.data?.find((c) => c.id === companyId) ?? companies.data?.[0])?.legalName;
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
        line={[t("stock.nir.line"), companyName].filter(Boolean).join(" · ")}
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
                <td>{formatDateShort(d.nirDate)}</td>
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
  const [invoiceId, setInvoiceId] = useState("");
  const [receivedInvoiceId, setReceivedInvoiceId] = useState<string | null>(null);
  const [filling, setFilling] = useState(false);
  const [date, setDate] = useState(localToday());
  const received = useReceivedInvoices(companyId);
  const [gestiuneId, setGestiuneId] = useState("");
  const [retailMode, setRetailMode] = useState(false);
  const [supplierName, setSupplierName] = useState("");
  const [supplierCui, setSupplierCui] = useState("");
  const [comisie, setComisie] = useState("");
  const [observatii, setObservatii] = useState("");
  const [lines, setLines] = useState<EditedLine[]>(() => [emptyLine(1)]);
  const [picking, setPicking] = useState<number | null>(null);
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
        comisieReceptie: comisie.trim() || undefined,
        observatii: observatii.trim() || undefined,
        nirDate: date,
        retailMode,
        lines: renumber(lines).map(({ uid: _uid, ...l }) => ({ ...l, adaosPct: retailMode ? l.adaosPct : null })),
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
  return (
    <Modal title={t("stock.nir.new")} onClose={onClose} width={1000}>
      <h4>{t("stock.nir.prefillTitle")}</h4>
      <div className="row">
        <InvoicePick
          name="receivedInvoiceId"
          label={t("stock.nir.invoicePick")}
          noneLabel={t("stock.nir.invoicePickNone")}
          options={(received.data ?? []).map((r) => ({
            id: r.id,
            label: `${receivedInvoiceLabel(r)} · ${r.issuerName} · ${formatStoredDecimal(r.totalAmount)} ${r.currency}`,
          }))}
          value={invoiceId}
          onChange={setInvoiceId}
        />
        <button className="btn" disabled={!invoiceId.trim() || filling} onClick={() => void prefill()}>
          {filling ? "…" : t("stock.nir.prefill")}
        </button>
      </div>
      <div className="form-grid">
        <label>
          {t("stock.nir.date")}
          <DateInput name="nirDate" value={date} onChange={setDate} />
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
        <label className="check">
          <input
            type="checkbox"
            name="retailMode"
            checked={retailMode}
            onChange={(e) => setRetailMode(e.target.checked)}
          />
          {t("stock.nir.retailMode")}
        </label>
        <label>
          {t("stock.nir.supplier")}
          <input name="supplierName" value={supplierName} onChange={(e) => setSupplierName(e.target.value)} />
        </label>
        <label>
          {t("stock.nir.supplierCui")}
          <input name="supplierCui" value={supplierCui} onChange={(e) => setSupplierCui(e.target.value)} />
        </label>
        <label>
          {t("stock.nir.comisie")}
          <input name="comisieReceptie" value={comisie} onChange={(e) => setComisie(e.target.value)} />
        </label>
        <label>
          {t("stock.nir.observatii")}
          <input name="observatii" value={observatii} onChange={(e) => setObservatii(e.target.value)} />
        </label>
      </div>
      {retailMode ? <Chip tone="danger">{t("stock.nir.retailActive")}</Chip> : null}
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
                <NumberInput name="qty" value={l.qty} onChange={(v) => setLine(i, { qty: v })} />
              </td>
              <td>
                <NumberInput name="unitCost" value={l.unitCost} onChange={(v) => setLine(i, { unitCost: v })} />
              </td>
              <td>
                <NumberInput name="vatRate" value={l.vatRate} onChange={(v) => setLine(i, { vatRate: v })} />
              </td>
              {retailMode ? (
                <td>
                  <NumberInput name="adaosPct" value={l.adaosPct ?? ""} onChange={(v) => setLine(i, { adaosPct: v })} />
                </td>
              ) : null}
              <td>
                <button
                  className="btn small"
                  aria-label={t("stock.avize.removeLine")}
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

/** A decimal text with `dp` decimals; empty or unreadable as 0. */
const fixed = (text: string | null | undefined, dp: number) => formatDec(parseDec(text ?? "") ?? ZERO, dp);

function NirDetailView({ companyId, nirId, onBack }: { companyId: string; nirId: string; onBack: () => void }) {
  const { t } = useTranslation();
  const can = useCan();
  const qc = useQueryClient();
  const detail = useQuery<{ document: NirDocument; lines: NirLine[] }>({
    queryKey: ["nir", companyId, nirId],
    queryFn: () => api.nir.get(companyId, nirId),
  });
  const gestiuni = useGestiuni(companyId);
  const products = useQuery<Product[]>({
    queryKey: keys.products(companyId),
    queryFn: () => api.products.list(companyId, null, LIST_LIMIT, 0),
  });
  const productCode = (id: string | null) => (products.data ?? []).find((p) => p.id === id)?.code ?? null;
  const linked = detail.data?.document.receivedInvoiceId ?? null;
  const invoice = useQuery<ReceivedInvoice>({
    queryKey: ["received", companyId, "one", linked],
    queryFn: () => api.received.get(linked ?? "", companyId),
    enabled: !!linked,
  });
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
  const sum = (pick: (l: NirLine) => string | null | undefined) =>
    lines.reduce((s, l) => add(s, parseDec(pick(l) ?? "") ?? ZERO), ZERO);
  const retail = !!d?.retailMode;
  const statusChip = d ? (
    <>
      <Chip tone={d.status === "finalized" ? "accent" : undefined}>
        <span data-testid="nir-status">{t(d.status === "finalized" ? "stock.nir.finalized" : "stock.nir.draft")}</span>
      </Chip>
      {retail ? <Chip tone="warn">{t("stock.nir.retail")}</Chip> : null}
    </>
  ) : null;
  return (
    <div className="page" data-testid="nir-detail">
      <PageHead
        title={d ? t("stock.nir.detailTitle", { number: displayNumber(d) }) : t("stock.nir.title")}
        line={d ? t("stock.nir.detailLine", { date: formatDateShort(d.nirDate) }) : undefined}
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
          <table className="table compact" data-testid="nir-head">
            <tbody>
              <tr>
                <th>{t("stock.nir.supplier")}</th>
                <td>
                  {d.supplierName ?? "—"}
                  {d.supplierCui ? ` (${d.supplierCui})` : ""}
                </td>
              </tr>
              <tr>
                <th>{t("stock.nir.gestiune")}</th>
                <td>{g ? `${g.cod} — ${g.denumire}` : d.gestiuneId}</td>
              </tr>
              {d.receivedInvoiceId ? (
                <tr>
                  <th>{t("stock.nir.invoice")}</th>
                  <td data-testid="nir-invoice">
                    {invoice.data ? `${receivedInvoiceLabel(invoice.data)} · ${invoice.data.issuerName}` : "…"}
                  </td>
                </tr>
              ) : null}
              {d.comisieReceptie ? (
                <tr>
                  <th>{t("stock.nir.comisie")}</th>
                  <td>{d.comisieReceptie}</td>
                </tr>
              ) : null}
              <tr>
                <th>{t("stock.nir.colStatus")}</th>
                <td>{statusChip}</td>
              </tr>
            </tbody>
          </table>
          <table className="table" data-testid="nir-detail-lines">
            <thead>
              <tr>
                <th>{t("stock.nir.colLineNo")}</th>
                <th>{t("stock.nir.colName")}</th>
                <th>{t("stock.nir.colUm")}</th>
                <th className="num">{t("stock.nir.colQty")}</th>
                <th className="num">{t("stock.nir.colUnitCost")}</th>
                <th className="num">{t("stock.nir.colValue")}</th>
                <th className="num">{t("stock.nir.colVat")}</th>
                {retail ? (
                  <>
                    <th className="num">{t("stock.nir.colAdaos")}</th>
                    <th className="num">{t("stock.nir.colValAdaos")}</th>
                    <th className="num">{t("stock.nir.colTvaNeex")}</th>
                    <th className="num">{t("stock.nir.colPretAmanunt")}</th>
                  </>
                ) : null}
              </tr>
            </thead>
            <tbody>
              {lines.map((l, i) => (
                <tr key={l.id}>
                  <td>{i + 1}</td>
                  <td>
                    {l.denumire}
                    {productCode(l.productId) ? <span className="muted"> ({productCode(l.productId)})</span> : null}
                  </td>
                  <td>{l.um ?? ""}</td>
                  <td className="num">{formatQuantity(l.qty)}</td>
                  <td className="num">{fixed(l.unitCost, 2)}</td>
                  <td className="num">{fixed(l.valueCost, 2)}</td>
                  <td className="num">{formatRate(l.vatRate)}</td>
                  {retail ? (
                    <>
                      <td className="num">{l.adaosPct ? `${formatRate(l.adaosPct)}%` : "—"}</td>
                      <td className="num">{fixed(l.valueAdaos, 2)}</td>
                      <td className="num">{fixed(l.valueTvaNeex, 2)}</td>
                      <td className="num">{fixed(l.pretAmanunt, 2)}</td>
                    </>
                  ) : null}
                </tr>
              ))}
              <tr>
                <td colSpan={5}>
                  <b>TOTAL</b>
                </td>
                <td className="num" data-testid="nir-total">
                  <b>
                    {formatDec(
                      sum((l) => l.valueCost),
                      2,
                    )}
                  </b>
                </td>
                <td />
                {retail ? (
                  <>
                    <td />
                    <td className="num">
                      {formatDec(
                        sum((l) => l.valueAdaos),
                        2,
                      )}
                    </td>
                    <td className="num">
                      {formatDec(
                        sum((l) => l.valueTvaNeex),
                        2,
                      )}
                    </td>
                    <td className="num">
                      {formatDec(
                        sum((l) => l.pretAmanunt),
                        2,
                      )}
                    </td>
                  </>
                ) : null}
              </tr>
            </tbody>
          </table>
          <div className="form-grid" data-testid="nir-signatures">
            <div className="card">
              <b>{t("stock.nir.comisie")}</b>
              {d.comisieReceptie ? <p>{d.comisieReceptie}</p> : null}
            </div>
            <div className="card">
              <b>{t("stock.nir.received")}</b>
            </div>
            <div className="card">
              <b>{t("stock.nir.signature")}</b>
              <p>
                {t("stock.nir.signDate")}: {formatDateShort(d.nirDate)}
              </p>
            </div>
          </div>
          {d.observatii ? (
            <p>
              {t("stock.nir.observatii")}: {d.observatii}
            </p>
          ) : null}
        </section>
      ) : null}
      {detail.isError ? (
        <button className="btn" onClick={onBack}>
          ← {t("stock.transfer.back")}
        </button>
      ) : null}
    </div>
  );
}
