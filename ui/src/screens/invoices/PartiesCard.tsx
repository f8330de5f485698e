// The invoice's buyer, series, dates, currency and rate, notes and the advance mark.
import type { FormFields } from "./invoiceFields";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { api } from "../../api";
import { DateInput } from "../../components/DateInput";
import { ContactCombobox, type PickedContact } from "../../components/pickers";
import { type Dec, formatDec } from "../../lib/decimal";
import { inLei } from "../../lib/invoiceTotals";
import { formatRate } from "../../lib/numbers";
import { toast } from "../../lib/toast";
import type { Company } from "../../lib/types";
import { CURRENCIES, composeNotes, padNumber } from "./rules";
import { NumberInput } from "../../components/NumberInput";
import { LengthHint } from "../../components/LengthHint";
import { TEXT_LIMITS } from "../../lib/textLength";

export function PartiesCard({
  companyId,
  company,
  f,
  change,
  chooseBuyer,
  setIssueDate,
  isEdit,
  series: effectiveSeries,
  number,
  rate,
  total,
}: {
  companyId: string;
  company: Company | undefined;
  f: FormFields;
  change: (patch: Partial<FormFields>) => void;
  chooseBuyer: (buyer: PickedContact | null) => void;
  setIssueDate: (issueDate: string) => void;
  isEdit: boolean;
  series: string;
  number: number;
  rate: number | null;
  total: Dec;
}) {
  const { t } = useTranslation();
  const [fetchingRate, setFetchingRate] = useState(false);
  const fetchRate = async () => {
    setFetchingRate(true);
    try {
      const answer = await api.bnr.fetchRate(f.currency, f.issueDate);
      const value =
        typeof answer === "object" && answer && "rate" in answer ? (answer as { rate: unknown }).rate : answer;
      change({ rate: String(value) });
      toast.success(t("invoiceForm.bnrFetched", { rate: formatRate(String(value), 4) }));
    } catch (err) {
      toast.fail(err, t("invoiceForm.bnrFailed"));
    } finally {
      setFetchingRate(false);
    }
  };
  return (
    <section className="card">
      <div className="card-head">
        <h3>{t("invoiceForm.partiesCard")}</h3>
      </div>
      <div className="form-grid">
        <div className="field wide" role="group">
          {t("invoiceForm.buyer")} *
          <ContactCombobox
            value={f.buyer}
            onChange={chooseBuyer}
            companyId={companyId}
            types={["CUSTOMER", "BOTH"]}
            inputId="invoice-buyer"
          />
        </div>
        {!isEdit ? (
          <label className="field">
            {t("invoiceForm.seriesOverride")}
            <input
              name="series"
              placeholder={company?.invoiceSeries ?? ""}
              value={f.series}
              onChange={(e) => change({ series: e.target.value })}
            />
          </label>
        ) : (
          <label className="field">
            {t("invoiceForm.series")}
            <input name="series" value={`${effectiveSeries} · ${padNumber(number)}`} readOnly />
          </label>
        )}
        <div className="field" role="group">
          {t("invoiceForm.issueDate")}
          <DateInput name="issueDate" value={f.issueDate} onChange={setIssueDate} />
        </div>
        <div className="field" role="group">
          {t("invoiceForm.dueDate")}
          <DateInput name="dueDate" value={f.dueDate} onChange={(v) => change({ dueDate: v, dueTouched: true })} />
        </div>
        <label className="field">
          {t("invoiceForm.currency")}
          <select name="currency" value={f.currency} onChange={(e) => change({ currency: e.target.value })}>
            {CURRENCIES.map((c) => (
              <option key={c}>{c}</option>
            ))}
          </select>
        </label>
        {f.currency !== "RON" ? (
          <label className="field">
            {t("invoiceForm.rate")}
            <span className="row">
              <NumberInput
                kind="quantity"
                name="exchangeRate"
                placeholder="0,0000"
                value={f.rate}
                onChange={(v) => change({ rate: v })}
              />
              <button
                type="button"
                className="btn small"
                disabled={fetchingRate || !f.issueDate || !f.currency}
                onClick={() => void fetchRate()}
              >
                {fetchingRate ? t("invoiceForm.bnrFetching") : t("invoiceForm.bnr")}
              </button>
            </span>
            {rate !== null ? (
              <small className="muted">
                {t("invoiceForm.totalRon")} {formatDec(inLei(total, rate))}
              </small>
            ) : null}
          </label>
        ) : null}
        <label className="field wide">
          {t("invoiceForm.notes")}
          <textarea name="notes" rows={2} value={f.notes} onChange={(e) => change({ notes: e.target.value })} />
          <LengthHint
            text={isEdit ? f.notes : composeNotes(f.notes, f.method, f.iban, f.reference)}
            limit={TEXT_LIMITS.notes}
          />
        </label>
        {!isEdit ? (
          <label className="field check wide">
            <span>
              <input
                type="checkbox"
                name="advance"
                checked={f.advance}
                onChange={(e) => change({ advance: e.target.checked })}
              />{" "}
              {t("invoiceForm.advance")}
            </span>
          </label>
        ) : null}
      </div>
    </section>
  );
}
