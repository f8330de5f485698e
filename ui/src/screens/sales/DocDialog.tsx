// The form of one quote or order: client, dates, kind and the line editor.
import { useEffect, useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { api, errorText } from "../../api";
import { LineItemsEditor } from "../../components/LineItemsEditor";
import type { EditorLine } from "../../components/lineItems";
import { DateInput } from "../../components/DateInput";
import { FormFoot, Modal } from "../../components/ui";
import { localToday } from "../../lib/format";
import { toast } from "../../lib/toast";
import { blankLine, type Doc, type DocLine, editorLines, type Twin } from "./rules";

export function DocDialog({
  twin,
  companyId,
  doc,
  onClose,
  onSaved,
}: {
  twin: Twin;
  companyId: string;
  doc: Doc | null;
  onClose: () => void;
  onSaved: () => Promise<unknown>;
}) {
  const { t } = useTranslation();
  const qc = useQueryClient();
  const isQuote = twin === "quotes";
  const ops = isQuote ? api.quotes : api.orders;
  const [kind, setKind] = useState(doc?.kind ?? "quote");
  const [contactId, setContactId] = useState(doc?.contactId ?? "");
  const [date, setDate] = useState((isQuote ? doc?.issueDate : doc?.orderDate) ?? localToday());
  const [second, setSecond] = useState((isQuote ? doc?.validUntil : doc?.expectedDelivery) ?? "");
  const [series, setSeries] = useState(doc?.series ?? "");
  const [currency, setCurrency] = useState(doc?.currency ?? "RON");
  const [notes, setNotes] = useState(doc?.notes ?? "");
  const [lines, setLines] = useState<EditorLine[]>([blankLine()]);
  const [error, setError] = useState("");
  const [saving, setSaving] = useState(false);
  const contacts = useQuery<{ id: string; legalName: string }[]>({
    queryKey: ["contacts", companyId, "all-for-docs"],
    queryFn: () => api.contacts.list({ companyId }),
  });

  useEffect(() => {
    if (!doc) return;
    let live = true;
    void (async () => {
      const fresh = (await ops.get(doc.id, companyId)) as { lines: DocLine[] };
      if (live && fresh.lines.length > 0) setLines(editorLines(fresh.lines));
    })();
    return () => {
      live = false;
    };
  }, [doc, companyId, ops]);

  const title = isQuote
    ? doc
      ? t(kind === "deviz" ? "quotes.form.titleEditDeviz" : "quotes.form.titleEdit")
      : t(kind === "deviz" ? "quotes.form.titleNewDeviz" : "quotes.form.titleNew")
    : t(doc ? "orders.form.titleEdit" : "orders.form.titleNew");

  const save = async () => {
    setError("");
    if (!date) return setError(t(`${twin}.form.needDate`));
    if (lines.length === 0) return setError(t(`${twin}.form.needLine`));
    const sent = lines.map((l) => ({
      name: l.name,
      ...(l.description ? { description: l.description } : {}),
      quantity: l.quantity,
      unit: l.unit || undefined,
      unitPrice: l.unitPrice,
      vatRate: l.vatRate,
      vatCategory: l.vatCategory,
      ...(l.revenueKind ? { revenueKind: l.revenueKind } : {}),
    }));
    const fields = isQuote
      ? {
          contactId: contactId || null,
          kind,
          series: series.trim() || null,
          issueDate: date,
          validUntil: second || null,
          currency: currency || "RON",
          notes: notes.trim() || null,
          lines: sent,
        }
      : {
          contactId: contactId || null,
          series: series.trim() || null,
          orderDate: date,
          expectedDelivery: second || null,
          currency: currency || "RON",
          notes: notes.trim() || null,
          lines: sent,
        };
    setSaving(true);
    try {
      if (doc) {
        await ops.update(doc.id, companyId, fields);
        toast.success(t(`${twin}.form.updated`));
      } else {
        await ops.create({ companyId, ...fields });
        toast.success(t(`${twin}.form.created`));
      }
      await onSaved();
      await qc.invalidateQueries({ queryKey: [twin, companyId] });
      onClose();
    } catch (err) {
      setError(`${t(doc ? `${twin}.form.updateFailed` : `${twin}.form.createFailed`)} ${errorText(err)}`);
    } finally {
      setSaving(false);
    }
  };

  return (
    <Modal title={title} onClose={onClose} width={1020}>
      <div className="form-grid" data-testid={`${twin}-form`}>
        {isQuote ? (
          <div className="field wide" role="group">
            {t("quotes.form.kind")}
            <span className="chips">
              {["quote", "deviz"].map((k) => (
                <button
                  key={k}
                  className={kind === k ? "chip accent" : "chip muted"}
                  aria-pressed={kind === k}
                  onClick={() => setKind(k)}
                >
                  {t(`quotes.kind.${k}`)}
                </button>
              ))}
            </span>
          </div>
        ) : null}
        <label className="field wide">
          {t(`${twin}.form.client`)}
          <select name="contactId" value={contactId} onChange={(e) => setContactId(e.target.value)}>
            <option value="">{t(`${twin}.form.chooseClient`)}</option>
            {(contacts.data ?? []).map((c) => (
              <option key={c.id} value={c.id}>
                {c.legalName}
              </option>
            ))}
          </select>
        </label>
        <div className="field" role="group">
          {t(`${twin}.form.date`)}
          <DateInput name="docDate" value={date} onChange={setDate} />
        </div>
        <div className="field" role="group">
          {t(`${twin}.form.secondDate`)}
          <DateInput name="secondDate" value={second} onChange={setSecond} />
        </div>
        <label className="field">
          {t(`${twin}.form.series`)}
          <input
            name="series"
            placeholder={t(`${twin}.form.seriesPlaceholder`)}
            value={series}
            onChange={(e) => setSeries(e.target.value)}
          />
        </label>
        <label className="field">
          {t(`${twin}.form.currency`)}
          <select name="currency" value={currency} onChange={(e) => setCurrency(e.target.value)}>
            {["RON", "EUR", "USD", "GBP"].map((c) => (
              <option key={c}>{c}</option>
            ))}
          </select>
        </label>
      </div>
      <h4>{t(`${twin}.form.items`)}</h4>
      <LineItemsEditor lines={lines} onChange={setLines} companyId={companyId} currency={currency} issueDate={date} />
      <label className="field">
        {t(`${twin}.form.notes`)}
        <textarea
          name="notes"
          rows={2}
          placeholder={t(`${twin}.form.notesPlaceholder`)}
          value={notes}
          onChange={(e) => setNotes(e.target.value)}
        />
      </label>
      <FormFoot
        error={error}
        saving={saving}
        closeLabel={t(`${twin}.form.close`)}
        onClose={onClose}
        busyLabel={t(`${twin}.form.saving`)}
        saveLabel={doc ? t(`${twin}.form.saveChanges`) : t(`${twin}.form.create`)}
        onSave={save}
      />
    </Modal>
  );
}
