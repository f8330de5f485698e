// A new goods-received note: its header, its lines typed or taken from the catalogue, and
// the pre-fill from a received invoice.
import { useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { api, errorText } from "../../api";
import { Chip, FormFoot, Modal } from "../../components/ui";
import { localToday } from "../../lib/format";
import { formatStoredDecimal } from "../../lib/numbers";
import { LIST_LIMIT } from "../../lib/paging";
import { toast } from "../../lib/toast";
import { DateInput } from "../../components/DateInput";
import type { ReceivedInvoice } from "../payments/received/rules";
import { InvoicePick } from "./InvoicePick";
import { codeAndName, GestiuneSelect, useSubmit } from "./DocumentFrame";
import { type LineInput, type NirDocument, receivedInvoiceLabel } from "./nir";
import { type EditedLine, emptyLine, NirLines, renumber, withUid } from "./NirLines";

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
  const { saving, error, submit } = useSubmit((err) => errorText(err, t("stock.nir.saveFailed")));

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
    await submit(async () => {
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
    });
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
          <GestiuneSelect
            companyId={companyId}
            value={gestiuneId}
            onChange={setGestiuneId}
            none={t("stock.transfer.pickGestiune")}
            show={codeAndName}
          />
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
      <NirLines companyId={companyId} lines={lines} onChange={setLines} retailMode={retailMode} />
      <FormFoot
        error={error}
        saving={saving}
        canSave={!!gestiuneId}
        closeLabel={t("stock.cancel")}
        onClose={onClose}
        busyLabel={t("stock.saving")}
        saveLabel={t("stock.save")}
        onSave={save}
      />
    </Modal>
  );
}
