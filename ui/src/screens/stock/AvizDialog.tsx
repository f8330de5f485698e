// A new delivery note: its client, transport, source warehouse and lines.
import { useState } from "react";
import { useQueryClient } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { api, errorText } from "../../api";
import { FormFoot, Modal } from "../../components/ui";
import { NumberInput, numberOfCanonical } from "../../components/NumberInput";
import { LineItemsEditor } from "../../components/LineItemsEditor";
import { type EditorLine, newLine } from "../../components/lineItems";
import { DateInput } from "../../components/DateInput";
import { trimmedOrNull, localToday } from "../../lib/format";
import { formatRate } from "../../lib/numbers";
import { toast } from "../../lib/toast";
import { rateFromAnswer } from "../companies/ceilings";
import { useContacts } from "./avize";
import { GestiuneSelect, useSubmit } from "./DocumentFrame";

const CURRENCIES = ["RON", "EUR", "USD"];

/** A new line of a delivery note: goods unless a service is picked from the catalogue. */
const avizLine = (): EditorLine => ({ ...newLine(true), revenueKind: "goods" });

export function AvizDialog({ companyId, onClose }: { companyId: string; onClose: () => void }) {
  const { t } = useTranslation();
  const qc = useQueryClient();
  const contacts = useContacts(companyId);
  const [contactId, setContactId] = useState("");
  const [series, setSeries] = useState("AVZ");
  const [extra, setExtra] = useState({
    transportMeans: "",
    driverName: "",
    vehiclePlate: "",
    destination: "",
    notes: "",
  });
  const setExtraField = (k: keyof typeof extra, v: string) => setExtra((e) => ({ ...e, [k]: v }));
  const [date, setDate] = useState(localToday);
  const [gestiuneId, setGestiuneId] = useState("");
  const [currency, setCurrency] = useState("RON");
  const [rate, setRate] = useState("");
  const [lines, setLines] = useState<EditorLine[]>(() => [avizLine()]);
  const [fetchingRate, setFetchingRate] = useState(false);
  const fetchRate = async () => {
    setFetchingRate(true);
    try {
      const value = rateFromAnswer(await api.bnr.fetchRate(currency, date));
      if (value === null) throw new Error(t("invoiceForm.bnrFailed"));
      setRate(String(value));
      toast.success(t("invoiceForm.bnrFetched", { rate: formatRate(String(value), 4) }));
    } catch (err) {
      toast.fail(err, t("invoiceForm.bnrFailed"));
    } finally {
      setFetchingRate(false);
    }
  };
  const { saving, error, setError, submit } = useSubmit((err) => `${t("stock.avize.createFailed")} ${errorText(err)}`);
  const save = async () => {
    const missing = !contactId
      ? "stock.avize.needClient"
      : !date
        ? "stock.avize.needDate"
        : lines.length === 0
          ? "stock.avize.needLine"
          : null;
    if (missing) {
      setError(t(missing));
      return;
    }
    // A text that is no number stays NaN in the editor: refuse it here rather than send it.
    const numbers = [
      ...lines.flatMap((l) => [l.quantity, l.unitPrice]),
      ...(currency === "RON" ? [] : [numberOfCanonical(rate)]),
    ];
    if (numbers.some((n) => Number.isNaN(n))) {
      setError(t("shared.number.invalid"));
      return;
    }
    await submit(async () => {
      await api.avize.create({
        companyId,
        contactId,
        series: series.trim() || "AVZ",
        avizDate: date,
        transportMeans: trimmedOrNull(extra.transportMeans),
        driverName: trimmedOrNull(extra.driverName),
        vehiclePlate: trimmedOrNull(extra.vehiclePlate),
        destination: trimmedOrNull(extra.destination),
        notes: trimmedOrNull(extra.notes),
        gestiuneId: gestiuneId || null,
        currency,
        exchangeRate: currency === "RON" || !rate ? undefined : numberOfCanonical(rate),
        lines: lines.map((l) => ({
          productId: l.productId,
          name: l.name,
          description: l.description?.trim() ? l.description : null,
          quantity: l.quantity,
          unit: l.unit.trim() || "buc",
          unitPrice: l.unitPrice,
          vatRate: l.vatRate,
          vatCategory: l.vatCategory,
          revenueKind: l.revenueKind ?? null,
        })),
      });
      toast.success(t("stock.avize.created"));
      await qc.invalidateQueries({ queryKey: ["avize", companyId] });
      onClose();
    });
  };
  return (
    <Modal title={t("stock.avize.dialogTitle")} onClose={onClose} width={1100}>
      <div className="form-grid">
        <label>
          {t("stock.avize.customer")}
          <select name="contactId" value={contactId} onChange={(e) => setContactId(e.target.value)}>
            <option value="">{t("stock.avize.pickClient")}</option>
            {(contacts.data ?? []).map((c) => (
              <option key={c.id} value={c.id}>
                {c.legalName}
              </option>
            ))}
          </select>
        </label>
        <label>
          {t("stock.avize.dateLabel")}
          <DateInput name="avizDate" value={date} onChange={setDate} />
        </label>
        <label>
          {t("stock.avize.series")}
          <input
            name="series"
            placeholder={t("stock.avize.seriesHint")}
            value={series}
            onChange={(e) => setSeries(e.target.value)}
          />
        </label>
        <label>
          {t("stock.avize.currency")}
          <select name="currency" value={currency} onChange={(e) => setCurrency(e.target.value)}>
            {CURRENCIES.map((c) => (
              <option key={c} value={c}>
                {c}
              </option>
            ))}
          </select>
        </label>
        {currency !== "RON" ? (
          <label>
            {t("stock.avize.rate")}
            <span className="row">
              <NumberInput kind="quantity" name="exchangeRate" placeholder="0,0000" value={rate} onChange={setRate} />
              <button
                type="button"
                className="btn small"
                disabled={fetchingRate || !date}
                onClick={() => void fetchRate()}
              >
                {fetchingRate ? t("invoiceForm.bnrFetching") : t("invoiceForm.bnr")}
              </button>
            </span>
          </label>
        ) : null}
        <label>
          {t("stock.avize.sourceGestiune")}
          <GestiuneSelect
            companyId={companyId}
            value={gestiuneId}
            onChange={setGestiuneId}
            none={t("stock.avize.defaultGestiune")}
          />
        </label>
        {(
          [
            ["transportMeans", "stock.avize.transportMeans"],
            ["driverName", "stock.avize.driver"],
            ["vehiclePlate", "stock.avize.plate"],
            ["destination", "stock.avize.destination"],
          ] as const
        ).map(([k, label]) => (
          <label key={k}>
            {t(label)}
            <input name={k} value={extra[k]} onChange={(e) => setExtraField(k, e.target.value)} />
          </label>
        ))}
      </div>
      <h4>{t("stock.avize.items")}</h4>
      <div data-testid="aviz-lines">
        <LineItemsEditor
          lines={lines}
          onChange={setLines}
          companyId={companyId}
          currency={currency}
          issueDate={date}
          keepProduct
        />
      </div>
      <label className="block">
        {t("stock.avize.notes")}
        <textarea name="notes" rows={2} value={extra.notes} onChange={(e) => setExtraField("notes", e.target.value)} />
      </label>
      <FormFoot
        error={error}
        saving={saving}
        closeLabel={t("stock.avize.close")}
        onClose={onClose}
        busyLabel={t("stock.saving")}
        saveLabel={t("stock.avize.create")}
        onSave={save}
      />
    </Modal>
  );
}
