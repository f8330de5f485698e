// How the buyer pays: the payment means code, and for a new invoice the method, account and reference.
import type { FormFields } from "./invoiceFields";
import { useTranslation } from "react-i18next";
import type { Company } from "../../lib/types";
import { PAY_METHODS, UBL_CODES } from "./rules";

/** The payment means code a method goes out with in the e-invoice: cash is 10, paid to no account. */
const METHOD_CODE: Record<string, string> = { ot: "30", cash: "10", card: "48" };

export function PaymentTermsCard({
  f,
  change,
  isEdit,
  company,
}: {
  f: FormFields;
  change: (patch: Partial<FormFields>) => void;
  isEdit: boolean;
  company: Company | undefined;
}) {
  const { t } = useTranslation();
  return (
    <section className="card">
      <div className="card-head">
        <h3>{t("invoiceForm.paymentCard")}</h3>
      </div>
      <div className="form-grid">
        <label className="field">
          {t("invoiceForm.ubl")}
          <select name="paymentMeansCode" value={f.ubl} onChange={(e) => change({ ubl: e.target.value })}>
            {UBL_CODES.map((c) => (
              <option key={c} value={c}>
                {c} — {t(`invoiceForm.ublCodes.${c}`)}
              </option>
            ))}
          </select>
        </label>
        {!isEdit ? (
          <>
            <label className="field">
              {t("invoiceForm.method")}
              <select
                name="method"
                value={f.method}
                onChange={(e) => change({ method: e.target.value, ubl: METHOD_CODE[e.target.value] ?? f.ubl })}
              >
                {PAY_METHODS.map((m) => (
                  <option key={m} value={m}>
                    {t(`invoiceForm.methods.${m}`)}
                  </option>
                ))}
              </select>
            </label>
            <label className="field">
              {t("invoiceForm.iban")}
              <input
                name="iban"
                placeholder={company?.iban ?? ""}
                value={f.iban}
                onChange={(e) => change({ iban: e.target.value })}
              />
              {!f.iban && company?.bankName ? <small className="muted">{company.bankName}</small> : null}
            </label>
            <label className="field">
              {t("invoiceForm.reference")}
              <input
                name="reference"
                placeholder={t("invoiceForm.referencePlaceholder")}
                value={f.reference}
                onChange={(e) => change({ reference: e.target.value })}
              />
            </label>
          </>
        ) : null}
      </div>
    </section>
  );
}
