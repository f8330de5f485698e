// The fields of a company as the new and edit forms show them, their checks, and the record
// the back end takes from them.
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { CountySelect } from "../../components/CountySelect";
import { BUCHAREST_SECTORS, isCountyCode } from "../../lib/counties";
import { DEFAULT_SERIES, type Company } from "../../lib/types";
import { isCuiFormat, isValidEmail, isValidIban } from "../../lib/validate";

export interface Values {
  cui: string;
  registryNumber: string;
  legalName: string;
  tradeName: string;
  vatPayer: boolean;
  cashVat: boolean;
  address: string;
  city: string;
  county: string;
  postalCode: string;
  email: string;
  phone: string;
  contactPerson: string;
  iban: string;
  bankName: string;
  invoiceSeries: string;
  taxRegime: "micro" | "profit";
}

export const EMPTY: Values = {
  cui: "",
  registryNumber: "",
  legalName: "",
  tradeName: "",
  vatPayer: false,
  cashVat: false,
  address: "",
  city: "",
  county: "",
  postalCode: "",
  email: "",
  phone: "",
  contactPerson: "",
  iban: "",
  bankName: "",
  invoiceSeries: DEFAULT_SERIES,
  taxRegime: "micro",
};

/** The message of each invalid field; the county is one of the official codes. */
export function validateCompany(v: Values, withCui: boolean): Partial<Record<keyof Values, string>> {
  const e: Partial<Record<keyof Values, string>> = {};
  if (withCui && !isCuiFormat(v.cui)) e.cui = "companies.form.errCui";
  if (v.legalName.trim().length < 2) e.legalName = "companies.form.errName";
  if (v.address.trim().length < 2) e.address = "companies.form.errAddress";
  if (v.city.trim().length < 2) e.city = "companies.form.errCity";
  if (!isCountyCode(v.county)) e.county = "companies.form.errCounty";
  if (!isValidEmail(v.email)) e.email = "companies.form.errEmail";
  if (!isValidIban(v.iban)) e.iban = "companies.form.errIban";
  if (v.invoiceSeries.trim().length < 1) e.invoiceSeries = "companies.form.errSeries";
  return e;
}

export function fromCompany(c: Company): Values {
  const s = (x: string | null | undefined) => x ?? "";
  return {
    cui: c.cui,
    registryNumber: s(c.registryNumber),
    legalName: c.legalName,
    tradeName: s(c.tradeName),
    vatPayer: c.vatPayer,
    cashVat: !!c.cashVat,
    address: c.address,
    city: c.city,
    county: c.county,
    postalCode: s(c.postalCode),
    email: s(c.email),
    phone: s(c.phone),
    contactPerson: s(c.contactPerson),
    iban: s(c.iban),
    bankName: s(c.bankName),
    invoiceSeries: c.invoiceSeries,
    taxRegime: c.taxRegime === "profit" ? "profit" : "micro",
  };
}

export function toInput(v: Values, withCui: boolean): Record<string, unknown> {
  const opt = (x: string) => (x.trim() ? x.trim() : undefined);
  const input: Record<string, unknown> = {
    registryNumber: opt(v.registryNumber),
    legalName: v.legalName.trim(),
    tradeName: opt(v.tradeName),
    vatPayer: v.vatPayer,
    address: v.address.trim(),
    city: v.city.trim(),
    county: v.county.trim().toUpperCase(),
    postalCode: opt(v.postalCode),
    email: opt(v.email),
    phone: opt(v.phone),
    contactPerson: opt(v.contactPerson),
    iban: opt(v.iban.replace(/\s+/g, "").toUpperCase()),
    bankName: opt(v.bankName),
    invoiceSeries: v.invoiceSeries.trim(),
    taxRegime: v.taxRegime || "micro",
  };
  // Creation takes no cash-VAT flag: it is set by the update that follows.
  if (withCui) input.cui = v.cui.trim();
  else input.cashVat = v.vatPayer && v.cashVat;
  return input;
}

export function Fields({
  values,
  set,
  creating,
  issued,
  lookup,
  submitted,
}: {
  values: Values;
  set: (k: keyof Values, v: string | boolean) => void;
  creating: boolean;
  issued: number;
  /** After a save was tried every invalid field shows its message. */
  submitted: boolean;
  lookup?: { run: () => void; running: boolean; found: boolean; failed: boolean };
}) {
  const { t } = useTranslation();
  const errors = validateCompany(values, creating);
  const [touched, setTouched] = useState<Set<string>>(new Set());
  const show = (k: keyof Values) => (submitted || touched.has(k)) && errors[k];
  const text = (
    k: keyof Values,
    label: string,
    opts: { placeholder?: string; hint?: string; required?: boolean; list?: string } = {},
  ) => (
    <label className={show(k) ? "field invalid" : "field"}>
      {label}
      {opts.required ? " *" : ""}
      <input
        name={k}
        placeholder={opts.placeholder}
        list={opts.list}
        aria-invalid={show(k) ? true : undefined}
        value={values[k] as string}
        onChange={(e) => set(k, e.target.value)}
        onBlur={() => setTouched((s) => new Set(s).add(k))}
      />
      {show(k) ? (
        <small className="error">{t(errors[k]!)}</small>
      ) : opts.hint ? (
        <small className="muted">{opts.hint}</small>
      ) : null}
    </label>
  );
  return (
    <form className="company-form" onSubmit={(e) => e.preventDefault()} onBlurCapture={() => undefined}>
      <fieldset>
        <legend>{t("companies.form.sectionId")}</legend>
        {creating ? (
          <label className={show("cui") ? "field invalid" : "field"}>
            {t("companies.form.cui")} *
            <div className="row">
              <input
                name="cui"
                placeholder="RO12345678"
                value={values.cui}
                onChange={(e) => set("cui", e.target.value)}
                onBlur={() => setTouched((s) => new Set(s).add("cui"))}
              />
              {lookup && (
                <button
                  type="button"
                  className="btn"
                  title={t("companies.form.lookupTitle")}
                  onClick={lookup.run}
                  disabled={lookup.running}
                >
                  {lookup.running ? t("companies.form.lookupRunning") : t("companies.form.lookup")}
                </button>
              )}
            </div>
            {lookup?.found ? <small className="ok-mark">{t("companies.form.lookupFound")}</small> : null}
            {lookup?.failed ? <small className="error">{t("companies.form.lookupFailed")}</small> : null}
            {show("cui") ? <small className="error">{t(errors.cui!)}</small> : null}
          </label>
        ) : (
          <label className="field">
            {t("companies.form.cui")}
            <input value={values.cui} readOnly disabled />
            <small className="muted">{t("companies.form.cuiReadOnly")}</small>
          </label>
        )}
        {text("registryNumber", t("companies.form.registryNumber"), { placeholder: "J40/1234/2020" })}
        {text("legalName", t("companies.form.legalName"), { placeholder: "S.C. Exemplu S.R.L.", required: true })}
        {text("tradeName", t("companies.form.tradeName"))}
        <label className="field">
          {t("companies.form.vatPayer")}
          <select
            name="vatPayer"
            value={values.vatPayer ? "da" : "nu"}
            onChange={(e) => set("vatPayer", e.target.value === "da")}
          >
            <option value="da">{t("shared.common.yes")}</option>
            <option value="nu">{t("shared.common.no")}</option>
          </select>
        </label>
        {values.vatPayer ? (
          <label className="field">
            {t("companies.form.cashVat")}
            <select
              name="cashVat"
              value={values.cashVat ? "da" : "nu"}
              onChange={(e) => set("cashVat", e.target.value === "da")}
            >
              <option value="nu">{t("shared.common.no")}</option>
              <option value="da">{t("shared.common.yes")}</option>
            </select>
          </label>
        ) : null}
      </fieldset>
      <fieldset>
        <legend>{t("companies.form.sectionAddress")}</legend>
        {text("address", t("companies.form.address"), { placeholder: "Str. Exemplu nr. 1", required: true })}
        {text("city", t("companies.form.city"), {
          placeholder: "Cluj-Napoca",
          required: true,
          list: values.county === "B" ? "company-sectors" : undefined,
        })}
        <datalist id="company-sectors">
          {BUCHAREST_SECTORS.map((s) => (
            <option key={s} value={s} />
          ))}
        </datalist>
        <div className={show("county") ? "field invalid" : "field"}>
          <span>{t("companies.form.county")} *</span>
          <CountySelect
            label={t("companies.form.county")}
            value={values.county}
            invalid={!!show("county")}
            onChange={(code) => set("county", code)}
            onBlur={() => setTouched((s) => new Set(s).add("county"))}
          />
          {show("county") ? <small className="error">{t(errors.county!)}</small> : null}
        </div>
        {text("postalCode", t("companies.form.postalCode"))}
      </fieldset>
      <fieldset>
        <legend>{t("companies.form.sectionContact")}</legend>
        {text("email", t("companies.form.email"), { placeholder: t("companies.form.optional") })}
        {text("phone", t("companies.form.phone"), { placeholder: t("companies.form.optional") })}
        {text("contactPerson", t("companies.form.contactPerson"), { placeholder: t("companies.form.optional") })}
        {text("iban", t("companies.form.iban"), { placeholder: "RO49AAAA1B31007593840000" })}
        {text("bankName", t("companies.form.bankName"))}
      </fieldset>
      <fieldset>
        <legend>{t("companies.form.sectionBilling")}</legend>
        {text("invoiceSeries", t("companies.form.invoiceSeries"), {
          placeholder: DEFAULT_SERIES,
          required: true,
          hint: issued > 0 ? t("companies.form.seriesIssued", { count: issued }) : t("companies.form.seriesHint"),
        })}
        <label className="field">
          {t("companies.form.taxRegime")}
          <select name="taxRegime" value={values.taxRegime} onChange={(e) => set("taxRegime", e.target.value)}>
            <option value="micro">{t("companies.form.regimeMicro")}</option>
            <option value="profit">{t("companies.form.regimeProfit")}</option>
          </select>
          <small className="muted">{t("companies.form.regimeHint")}</small>
        </label>
      </fieldset>
      <p className="muted">
        <b>{t("companies.form.noteBold")}</b> {t("companies.form.note")}
      </p>
    </form>
  );
}
