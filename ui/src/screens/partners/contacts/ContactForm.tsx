import { useRef, useState, type ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { api, errorText } from "../../../api";
import { CountySelect } from "../../../components/CountySelect";
import { FormFoot, Modal } from "../../../components/ui";
import { withRegisterAddress } from "../../../lib/counties";
import { toast } from "../../../lib/toast";
import {
  actionOnLeave,
  contactInput,
  COUNTRIES,
  CONTACT_TYPES,
  CURRENCIES,
  cuiAction,
  EMPTY_CONTACT,
  fromContact,
  isForeign,
  saveError,
  type Contact,
  type ContactValues,
  type CuiAction,
  type RegisterAnswer,
  type ViesAnswer,
} from "./contactRules";

type Status =
  | { kind: "anaf"; active: boolean; efactura: boolean; cashVat: boolean }
  | { kind: "vies"; valid: boolean; masked: boolean };

// Member states other than Romania: an intra-community supply to them names the region.
const EU_COUNTRIES = new Set([
  "AT",
  "BE",
  "BG",
  "CY",
  "CZ",
  "DE",
  "DK",
  "EE",
  "ES",
  "FI",
  "FR",
  "GR",
  "EL",
  "HR",
  "HU",
  "IE",
  "IT",
  "LT",
  "LU",
  "LV",
  "MT",
  "NL",
  "PL",
  "PT",
  "SE",
  "SI",
  "SK",
]);

export function ContactForm({
  companyId,
  contact,
  onClose,
  onSaved,
}: {
  companyId: string;
  contact: Contact | null;
  onClose: () => void;
  onSaved: () => Promise<unknown>;
}) {
  const { t, i18n } = useTranslation();
  // Country names in the interface's language; the Romanian list names them when it cannot.
  const regionNames = new Intl.DisplayNames([i18n.language], { type: "region" });
  const [values, setValues] = useState<ContactValues>(() => (contact ? fromContact(contact) : EMPTY_CONTACT));
  // An edit starts as if its stored CUI had just been looked up, so passing through the
  // field does not overwrite the stored data with the register's.
  const lastLeft = useRef<string | null>(contact ? (cuiAction(fromContact(contact))?.key ?? null) : null);
  const [running, setRunning] = useState(false);
  const busy = useRef(false);
  const [status, setStatus] = useState<Status | null>(null);
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState("");
  const set = <K extends keyof ContactValues>(k: K, v: ContactValues[K]) => setValues((s) => ({ ...s, [k]: v }));
  const foreign = isForeign(values.country);

  const lookUp = async () => {
    try {
      const a = (await api.companies.fetchAnafData(values.cui.trim())) as RegisterAnswer;
      setValues((s) => ({ ...withRegisterAddress(s, a), vatPayer: a.vatPayer, cashVat: a.cashVat }));
      setStatus({ kind: "anaf", active: a.active, efactura: a.efacturaRegistered, cashVat: a.cashVat });
      toast.success(t("contacts.form.anafToast", { name: a.legalName }));
    } catch {
      setStatus(null);
      toast.error(t("contacts.form.anafFailed"));
    }
  };

  const checkVies = async (countryCode: string, vatNumber: string) => {
    try {
      const a = (await api.companies.validateVies(countryCode, vatNumber)) as ViesAnswer;
      if (!a.valid) {
        setStatus({ kind: "vies", valid: false, masked: false });
        toast.warn(t("contacts.form.viesInvalidToast"));
        return;
      }
      // The register writes the address on several lines; the field holds one.
      const address = a.address
        ?.split(/\s*\n\s*/)
        .filter(Boolean)
        .join(", ");
      setValues((s) => ({ ...s, vatPayer: true, legalName: a.name || s.legalName, address: address || s.address }));
      setStatus({ kind: "vies", valid: true, masked: !a.name && !a.address });
      toast.success(t("contacts.form.viesValidToast"));
    } catch {
      setStatus(null);
      toast.error(t("contacts.form.viesFailed"));
    }
  };

  const start = async (action: CuiAction | null) => {
    if (!action || busy.current) return;
    busy.current = true;
    setRunning(true);
    try {
      await (action.kind === "anaf" ? lookUp() : checkVies(action.countryCode, action.vatNumber));
    } finally {
      busy.current = false;
      setRunning(false);
    }
  };

  const onLeave = () => {
    const action = actionOnLeave(values, lastLeft.current);
    if (!action || busy.current) return;
    lastLeft.current = action.key;
    void start(action);
  };

  const save = async (e: React.FormEvent) => {
    e.preventDefault();
    const refused = saveError(values);
    if (refused) return setError(t(refused));
    setSaving(true);
    setError("");
    try {
      if (contact) await api.contacts.update(contact.id, companyId, contactInput(values, { stored: contact }));
      else await api.contacts.create(contactInput(values, { companyId }));
      await onSaved();
      toast.success(t(contact ? "contacts.form.saved" : "contacts.form.created", { name: values.legalName.trim() }));
      onClose();
    } catch (err) {
      setError(errorText(err, t(contact ? "contacts.form.saveFailed" : "contacts.form.createFailed")));
      setSaving(false);
    }
  };

  const field = (
    k: keyof ContactValues,
    label: string,
    opts: { placeholder?: string; hint?: string; wide?: boolean } = {},
  ) => (
    <label className={opts.wide ? "wide" : undefined}>
      {label}
      <input
        name={k}
        placeholder={opts.placeholder}
        value={values[k] as string}
        onChange={(e) => set(k, e.target.value)}
      />
      {opts.hint ? <small className="muted">{opts.hint}</small> : null}
    </label>
  );
  const yesNo = (k: "isIndividual" | "vatPayer" | "cashVat", label: string, hint?: string) => (
    <label>
      {label}
      <select name={k} value={values[k] ? "da" : "nu"} onChange={(e) => set(k, e.target.value === "da")}>
        <option value="da">{t("shared.common.yes")}</option>
        <option value="nu">{t("shared.common.no")}</option>
      </select>
      {hint ? <small className="muted">{hint}</small> : null}
    </label>
  );
  const optional = t("contacts.form.optional");

  return (
    <Modal
      title={contact ? t("contacts.form.titleEdit", { name: contact.legalName }) : t("contacts.form.titleNew")}
      onClose={onClose}
      width={760}
    >
      <p className="muted">{t("contacts.form.subtitle")}</p>
      <form onSubmit={save} noValidate>
        <div className="form-grid">
          <label>
            {t("contacts.form.cui")}
            <div className="row">
              <input
                name="cui"
                placeholder={t("contacts.form.cuiPlaceholder")}
                value={values.cui}
                onChange={(e) => set("cui", e.target.value)}
                onBlur={onLeave}
              />
              <button
                type="button"
                className="btn"
                title={foreign ? t("contacts.form.viesTitle") : t("contacts.form.anafTitle")}
                disabled={values.isIndividual || running}
                // The field keeps the focus: pressing the button must not also start the check
                // that leaving the field starts, which showed its answer twice.
                onMouseDown={(e) => e.preventDefault()}
                onClick={() => {
                  const action = cuiAction(values);
                  if (action) lastLeft.current = action.key;
                  void start(action);
                }}
              >
                {running ? t("contacts.form.running") : foreign ? t("contacts.form.vies") : t("contacts.form.anaf")}
              </button>
            </div>
            {status ? <StatusLine status={status} /> : null}
          </label>
          <label>
            {t("contacts.form.contactType")}
            <select
              name="contactType"
              value={values.contactType}
              onChange={(e) => set("contactType", e.target.value as ContactValues["contactType"])}
            >
              {CONTACT_TYPES.map((k) => (
                <option key={k} value={k}>
                  {t(`contacts.types.${k}`)}
                </option>
              ))}
            </select>
          </label>
          {field("legalName", `${t("contacts.form.legalName")} *`, { placeholder: "S.C. Exemplu S.R.L.", wide: true })}
          {yesNo("isIndividual", t("contacts.form.isIndividual"), t("contacts.form.isIndividualHint"))}
          {yesNo("vatPayer", t("contacts.form.vatPayer"))}
          {yesNo("cashVat", t("contacts.form.cashVat"), t("contacts.form.cashVatHint"))}
          <label>
            {t("contacts.form.currency")}
            <select name="currency" value={values.currency} onChange={(e) => set("currency", e.target.value)}>
              {CURRENCIES.map((c) => (
                <option key={c} value={c}>
                  {c}
                </option>
              ))}
            </select>
          </label>
          {field("address", t("contacts.form.address"), { placeholder: "Str. Exemplu nr. 1", wide: true })}
          {field("city", t("contacts.form.city"), { placeholder: "Cluj-Napoca" })}
          {foreign ? (
            field("county", t("contacts.form.region"), {
              hint: EU_COUNTRIES.has(values.country.trim().toUpperCase()) ? t("contacts.form.regionHint") : undefined,
            })
          ) : (
            <div className="field">
              <span>{t("contacts.form.county")}</span>
              <CountySelect
                label={t("contacts.form.county")}
                value={values.county}
                onChange={(code) => set("county", code)}
              />
            </div>
          )}
          <label>
            {t("contacts.form.country")}
            <select name="country" value={values.country} onChange={(e) => set("country", e.target.value)}>
              {COUNTRIES.map(([code, name]) => (
                <option key={code} value={code}>
                  {i18n.language.startsWith("ro") ? name : (regionNames.of(code) ?? name)} ({code})
                </option>
              ))}
              {COUNTRIES.some(([code]) => code === values.country) ? null : (
                <option value={values.country}>{values.country}</option>
              )}
            </select>
          </label>
          {field("email", t("contacts.form.email"), { placeholder: optional })}
          {field("phone", t("contacts.form.phone"), { placeholder: optional })}
          {field("iban", t("contacts.form.iban"), { placeholder: "RO49AAAA1B31007593840000" })}
          {field("bankName", t("contacts.form.bankName"), { placeholder: optional })}
          {field("swift", t("contacts.form.swift"), { placeholder: "AAAARODX" })}
          <label>
            {t("contacts.form.paymentTermDays")}
            <input
              name="paymentTermDays"
              type="number"
              min={0}
              step={1}
              placeholder="30"
              value={values.paymentTermDays}
              onChange={(e) => set("paymentTermDays", e.target.value)}
            />
            <small className="muted">{t("contacts.form.paymentTermHint")}</small>
          </label>
        </div>
        {status?.kind === "anaf" && !status.active ? (
          <Warning
            pre={t("contacts.form.inactivePre")}
            bold={t("contacts.form.inactiveBold")}
            post={t("contacts.form.inactivePost")}
          />
        ) : null}
        {status?.kind === "anaf" && status.cashVat ? (
          <Warning
            pre={t("contacts.form.cashVatPre")}
            bold={t("contacts.form.cashVatBold")}
            post={t("contacts.form.cashVatPost")}
          />
        ) : null}
        <FormFoot
          error={error}
          saving={saving}
          closeLabel={t("contacts.form.cancel")}
          onClose={onClose}
          busyLabel={t("contacts.form.saving")}
          saveLabel={t("contacts.form.save")}
        />
      </form>
    </Modal>
  );
}

function Warning({ pre, bold, post }: { pre: string; bold: string; post: string }) {
  return (
    <div className="banner warn" role="note">
      <span>
        {pre} <b>{bold}</b> {post}
      </span>
    </div>
  );
}

function StatusLine({ status }: { status: Status }) {
  const { t } = useTranslation();
  const parts: ReactNode[] = [];
  if (status.kind === "anaf") {
    parts.push(
      <span key="found" className="ok-mark">
        {t("contacts.form.anafFound")}
      </span>,
    );
    parts.push(
      status.active ? (
        <span key="state">{t("contacts.form.anafActive")}</span>
      ) : (
        <b key="state" className="error">
          {t("contacts.form.anafInactive")}
        </b>
      ),
    );
    if (status.efactura) parts.push(<span key="efactura">{t("contacts.form.anafEfactura")}</span>);
  } else if (status.valid) {
    parts.push(
      <span key="valid" className="ok-mark">
        {t("contacts.form.viesValid")}
      </span>,
    );
    if (status.masked) parts.push(<span key="masked">{t("contacts.form.viesMasked")}</span>);
  } else {
    parts.push(
      <span key="invalid" className="error">
        {t("contacts.form.viesInvalid")}
      </span>,
    );
  }
  return <small data-testid="cui-status">{parts.flatMap((p, i) => (i === 0 ? [p] : [" · ", p]))}</small>;
}
