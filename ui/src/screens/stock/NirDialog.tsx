// A new goods-received note: its header, its lines typed or taken from the catalogue, and
// the pre-fill from a received invoice.
import { useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { api, errorText } from "../../api";
import { NumberInput } from "../../components/NumberInput";
import { Chip, FormFoot, Modal } from "../../components/ui";
import { localToday } from "../../lib/format";
import { formatStoredDecimal } from "../../lib/numbers";
import { LIST_LIMIT } from "../../lib/paging";
import { toast } from "../../lib/toast";
import { DateInput } from "../../components/DateInput";
import { ProductCombobox } from "../../components/pickers";
import type { ReceivedInvoice } from "../received/rules";
import { useGestiuni } from "./GestiuniPage";
import { InvoicePick } from "./InvoicePick";
import { type LineInput, type NirDocument, receivedInvoiceLabel } from "./nir";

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

export function NirDialog({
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
