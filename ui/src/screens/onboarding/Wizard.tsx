import { useState } from "react";
import { useQueryClient } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { api, errorText } from "../../api";
import { CountySelect } from "../../components/CountySelect";
import { isCountyCode, withRegisterAddress } from "../../lib/counties";
import { keys } from "../../lib/queryClient";
import { toast } from "../../lib/toast";
import { DEFAULT_SERIES, type CompanyLookup } from "../../lib/types";
import { isValidIban } from "../../lib/validate";
import { openOnStart } from "../../router";
import { useAppState } from "../../state/appState";

const STEPS = ["welcome", "company", "anafSpv", "numbering", "done"] as const;

interface Form {
  cui: string;
  legalName: string;
  address: string;
  city: string;
  county: string;
  email: string;
  phone: string;
  contactPerson: string;
  iban: string;
  bankName: string;
  vatPayer: boolean;
  cashVat: boolean;
  taxRegime: "micro" | "profit";
  firstAccount: boolean;
}

const EMPTY: Form = {
  cui: "",
  legalName: "",
  address: "",
  city: "",
  county: "",
  email: "",
  phone: "",
  contactPerson: "",
  iban: "",
  bankName: "",
  vatPayer: false,
  cashVat: false,
  taxRegime: "micro",
  firstAccount: true,
};

/** The company's payment and contact fields, each with what it is needed for. */
const PAY_CONTACT = ["iban", "bankName", "phone", "contactPerson"] as const;

/** What the first e-invoice upload and the first audit file still lack, as text keys. */
export function missingForStart(form: Pick<Form, "iban" | "phone" | "contactPerson">, spvConnected: boolean) {
  const einvoice: string[] = [];
  const saft: string[] = [];
  if (!form.iban.trim()) einvoice.push("iban");
  if (!spvConnected) einvoice.push("spv");
  if (!form.phone.trim()) saft.push("phone");
  if (!form.contactPerson.trim()) saft.push("contactPerson");
  return { einvoice, saft };
}

const pad4 = (n: number) => String(n).padStart(4, "0");

/** The next invoice number is a whole number from 1, written with at most 9 digits. */
export function isNextNumber(text: string): boolean {
  return /^\d{1,9}$/.test(text.trim()) && Number(text.trim()) >= 1;
}

export function seriesPreview(series: string, withYear: boolean, next: string, year: number): string {
  const s = series.trim().toUpperCase() || DEFAULT_SERIES;
  // The number as invoices carry it: at least four digits.
  const n = next.trim();
  const number = /^\d+$/.test(n) ? String(Number(n)).padStart(4, "0") : n || "0001";
  return `${s}-${withYear ? `${year}-` : ""}${number}`;
}

export function Wizard() {
  const { t } = useTranslation();
  const qc = useQueryClient();
  const setActiveCompany = useAppState((s) => s.setActiveCompany);
  const [step, setStep] = useState(0);
  const [form, setForm] = useState<Form>(EMPTY);
  const [lookup, setLookup] = useState<CompanyLookup | null>(null);
  const [created, setCreated] = useState<{ id: string; legalName: string } | null>(null);
  const [spvConnected, setSpvConnected] = useState(false);
  const [series, setSeries] = useState(DEFAULT_SERIES);
  const [nextNo, setNextNo] = useState("0001");
  // The number the company's counter gives next: a company taken back continues from it.
  const [counterNext, setCounterNext] = useState(1);
  const [withYear, setWithYear] = useState(false);
  const [errors, setErrors] = useState<string[]>(["", "", "", "", ""]);
  const [searching, setSearching] = useState(false);
  const [authorizing, setAuthorizing] = useState(false);
  const [saving, setSaving] = useState(false);
  const [finishing, setFinishing] = useState(false);
  const [optional, setOptional] = useState(false);
  const year = new Date().getFullYear();

  const setError = (i: number, text: string) => setErrors((e) => e.map((v, j) => (j === i ? text : v)));
  const field = (k: keyof Form) => (e: React.ChangeEvent<HTMLInputElement | HTMLSelectElement>) =>
    setForm((f) => ({ ...f, [k]: e.target.value }));

  const runLookup = async () => {
    const cui = form.cui.trim();
    if (!cui) return;
    setSearching(true);
    setError(1, "");
    try {
      const answer = (await api.companies.fetchAnafData(cui)) as CompanyLookup;
      setLookup(answer);
      setForm((f) => ({ ...withRegisterAddress(f, answer), vatPayer: !!answer.vatPayer, cashVat: !!answer.cashVat }));
    } catch {
      setLookup(null);
      setError(1, t("onboarding.errors.cuiNotFound"));
    } finally {
      setSearching(false);
    }
  };

  const submitCompany = async () => {
    if (created) return setStep(2);
    const checks: [string, string][] = [
      [form.cui, "cuiRequired"],
      [form.legalName, "nameRequired"],
      [form.city, "cityRequired"],
      [form.county, "countyRequired"],
      [form.address, "addressRequired"],
    ];
    for (const [value, key] of checks) if (!value.trim()) return setError(1, t(`onboarding.errors.${key}`));
    if (!isCountyCode(form.county)) return setError(1, t("onboarding.errors.countyUnknown"));
    if (!isValidIban(form.iban)) return setError(1, t("companies.form.errIban"));
    const optionalText = (v: string) => (v.trim() ? v.trim() : undefined);
    const input = {
      cui: form.cui.trim(),
      legalName: form.legalName.trim(),
      address: form.address.trim(),
      city: form.city.trim(),
      county: form.county.trim().toUpperCase(),
      invoiceSeries: DEFAULT_SERIES,
      vatPayer: form.vatPayer,
      taxRegime: form.taxRegime,
      email: optionalText(form.email),
      phone: optionalText(form.phone),
      contactPerson: optionalText(form.contactPerson),
      iban: optionalText(form.iban),
      bankName: optionalText(form.bankName),
      // The register's trade-register number, kept: the form has no field of its own for it.
      registryNumber: lookup?.registryNumber?.trim() || undefined,
    };
    setSaving(true);
    setError(1, "");
    try {
      const company = (await api.companies.create(input)) as { id: string; legalName: string };
      if (form.vatPayer && form.cashVat) await api.companies.update(company.id, { cashVat: true });
      const next = Number(await api.companies.getNextInvoiceNumber(company.id));
      if (Number.isInteger(next) && next >= 1) {
        setCounterNext(next);
        setNextNo(pad4(next));
      }
      if (input.iban && form.firstAccount) {
        // The company's IBAN becomes its first bank account, so its statements import at once.
        try {
          await api.bankImport.createAccount({
            companyId: company.id,
            iban: input.iban.replace(/\s+/g, "").toUpperCase(),
            bankName: input.bankName ?? "",
            currency: "RON",
            glAccount: "5121",
          });
        } catch (err) {
          toast.fail(err, t("onboarding.errors.bankAccountFailed"));
        }
      }
      setActiveCompany(company.id);
      setCreated({ id: company.id, legalName: company.legalName });
      setStep(2);
    } catch (err) {
      setError(1, errorText(err, t("onboarding.errors.unknown")));
    } finally {
      setSaving(false);
    }
  };

  const connect = async () => {
    if (!created) return;
    setAuthorizing(true);
    setError(2, "");
    try {
      await api.anaf.authorize(created.id);
      const ok = (await api.anaf.isAuthenticated(created.id)) === true;
      setSpvConnected(ok);
      if (!ok) setError(2, t("onboarding.errors.spvIncomplete"));
    } catch (err) {
      setError(2, errorText(err, t("onboarding.errors.spvFailed")));
    } finally {
      setAuthorizing(false);
    }
  };

  const saveSeries = async () => {
    if (!isNextNumber(nextNo)) return setError(3, t("onboarding.errors.nextNumber"));
    if (!created) return setStep(4);
    setSaving(true);
    setError(3, "");
    try {
      const changed = Number(nextNo.trim()) !== counterNext;
      await api.companies.update(created.id, {
        invoiceSeries: series.trim().toUpperCase() || DEFAULT_SERIES,
        ...(changed ? { nextInvoiceNumber: nextNo.trim() } : {}),
      });
      setStep(4);
    } catch (err) {
      setError(3, errorText(err, t("onboarding.errors.serieSaveFailed")));
    } finally {
      setSaving(false);
    }
  };

  const finish = async (then?: string) => {
    if (then) openOnStart(then);
    setFinishing(true);
    setError(4, "");
    try {
      await api.settings.set("first_run_completed", "1");
      await qc.invalidateQueries({ queryKey: keys.companies });
    } catch (err) {
      openOnStart("/");
      setError(4, errorText(err, t("onboarding.doneStep.finishFailed")));
    } finally {
      setFinishing(false);
    }
  };

  const forward = () => {
    if (step === 0) setStep(1);
    else if (step === 1) void submitCompany();
    else if (step === 2) setStep(3);
    else if (step === 3) void saveSeries();
  };

  const busy = saving || searching || authorizing || finishing;
  const backDisabled = step === 0 || step === 2 || busy;

  return (
    <div className="wizard" data-testid="wizard">
      <header className="wizard-head">
        <div className="brand">
          <span className="mark">T</span> Tovanel
        </div>
        <div className="progress">
          {STEPS.map((s, i) => (
            <span key={s} className={i < step ? "seg done" : i === step ? "seg current" : "seg"} />
          ))}
        </div>
        <div className="muted">
          {t(`onboarding.kinds.${STEPS[step]}`)} · {t("onboarding.step", { n: step + 1 })}
        </div>
      </header>

      <section className="wizard-body">
        {step === 0 && (
          <>
            <h1>{t("onboarding.welcome.title")}</h1>
            <p className="lead">{t("onboarding.welcome.lead")}</p>
            <p className="muted">{t("onboarding.welcome.note")}</p>
          </>
        )}

        {step === 1 && (
          <>
            <h1>{t("onboarding.company.title")}</h1>
            <div className="form-grid">
              <label className="wide">
                {t("onboarding.company.cuiLabel")}
                <div className="row">
                  <input
                    name="cui"
                    placeholder="ex. RO12345678"
                    value={form.cui}
                    onChange={field("cui")}
                    disabled={!!created}
                  />
                  <button type="button" className="btn" onClick={runLookup} disabled={searching || !!created}>
                    {searching ? t("onboarding.company.searching") : t("onboarding.company.searchAnaf")}
                  </button>
                </div>
                {lookup ? <span className="ok-mark">✓ {t("onboarding.company.fetched")}</span> : null}
              </label>
              <label className="wide">
                {t("onboarding.company.legalName")}
                <input name="legalName" value={form.legalName} onChange={field("legalName")} />
              </label>
              <label className="wide">
                {t("onboarding.company.address")}
                <input name="address" value={form.address} onChange={field("address")} />
              </label>
              <label>
                {t("onboarding.company.city")}
                <input name="city" value={form.city} onChange={field("city")} />
              </label>
              <div className="field">
                <span>{t("onboarding.company.county")}</span>
                <CountySelect
                  label={t("onboarding.company.county")}
                  value={form.county}
                  onChange={(county) => setForm((f) => ({ ...f, county }))}
                />
              </div>
              <label>
                {t("onboarding.company.vatPayer")}
                <select
                  name="vatPayer"
                  value={form.vatPayer ? "da" : "nu"}
                  onChange={(e) => setForm((f) => ({ ...f, vatPayer: e.target.value === "da" }))}
                >
                  <option value="nu">{t("shared.common.no")}</option>
                  <option value="da">{t("shared.common.yes")}</option>
                </select>
              </label>
              {form.vatPayer ? (
                <label>
                  {t("onboarding.company.cashVat")}
                  <select
                    name="cashVat"
                    value={form.cashVat ? "da" : "nu"}
                    onChange={(e) => setForm((f) => ({ ...f, cashVat: e.target.value === "da" }))}
                  >
                    <option value="nu">{t("shared.common.no")}</option>
                    <option value="da">{t("shared.common.yes")}</option>
                  </select>
                </label>
              ) : null}
              <label>
                {t("onboarding.company.regime")}
                <select name="taxRegime" value={form.taxRegime} onChange={field("taxRegime")}>
                  <option value="micro">{t("onboarding.company.regimeMicro")}</option>
                  <option value="profit">{t("onboarding.company.regimeProfit")}</option>
                </select>
              </label>
            </div>
            <h2 className="wizard-section">{t("onboarding.company.payContact")}</h2>
            <p className="muted">{t("onboarding.company.payContactLine")}</p>
            <div className="form-grid" data-testid="wizard-pay-contact">
              {PAY_CONTACT.map((k) => (
                <label key={k} className={k === "iban" ? "wide" : undefined}>
                  {t(`onboarding.company.${k}`)}
                  <input name={k} value={form[k]} onChange={field(k)} />
                  <small className="muted">{t(`onboarding.company.why.${k}`)}</small>
                </label>
              ))}
              {form.iban.trim() ? (
                <label className="check wide">
                  <input
                    type="checkbox"
                    name="firstAccount"
                    checked={form.firstAccount}
                    disabled={!!created}
                    onChange={(e) => setForm((f) => ({ ...f, firstAccount: e.target.checked }))}
                  />
                  {t("onboarding.company.firstAccount")}
                </label>
              ) : null}
            </div>
            <button type="button" className="link" onClick={() => setOptional((o) => !o)}>
              {optional ? t("onboarding.company.hideOptional") : t("onboarding.company.showOptional")}
            </button>
            {optional && (
              <div className="form-grid">
                <label>
                  {t("onboarding.company.email")}
                  <input name="email" value={form.email} onChange={field("email")} />
                </label>
              </div>
            )}
            {lookup ? (
              <p className="muted">
                {t("onboarding.company.cashVat")}: {lookup.cashVat ? t("shared.common.yes") : t("shared.common.no")} ·{" "}
                {t("onboarding.company.regCom")}: {lookup.registryNumber || "—"}
              </p>
            ) : null}
          </>
        )}

        {step === 2 && (
          <>
            <h1>{t("onboarding.spv.title")}</h1>
            <div className="card">
              <div className="card-head">
                <strong>{t("onboarding.spv.cardTitle")}</strong>
                <span className={`chip ${spvConnected ? "ok" : "muted"}`}>
                  {spvConnected ? t("onboarding.spv.connected") : t("onboarding.spv.notConnected")}
                </span>
              </div>
              <p className="muted">
                {spvConnected ? t("onboarding.spv.connectedSub") : t("onboarding.spv.notConnectedSub")}
              </p>
              {!spvConnected && (
                <button className="btn" onClick={connect} disabled={authorizing}>
                  {authorizing ? t("onboarding.spv.authorizing") : t("onboarding.spv.connect")}
                </button>
              )}
            </div>
            <p className="muted">{t("onboarding.spv.note")}</p>
            <button className="link" onClick={() => setStep(3)}>
              {t("onboarding.spv.skip")}
            </button>
          </>
        )}

        {step === 3 && (
          <>
            <h1>{t("onboarding.serie.title")}</h1>
            <div className="form-grid">
              <label>
                {t("onboarding.serie.series")}
                <input
                  name="series"
                  style={{ textTransform: "uppercase" }}
                  value={series}
                  onChange={(e) => setSeries(e.target.value)}
                />
              </label>
              <label>
                {t("onboarding.serie.nextNumber")}
                <input
                  name="nextNumber"
                  value={nextNo}
                  inputMode="numeric"
                  aria-invalid={!isNextNumber(nextNo) || undefined}
                  onChange={(e) => setNextNo(e.target.value)}
                  onBlur={() => {
                    if (!isNextNumber(nextNo)) setError(3, t("onboarding.errors.nextNumber"));
                    else {
                      setError(3, "");
                      if (Number(nextNo.trim()) !== counterNext)
                        toast.info(t("onboarding.notify.customStartNo", { number: nextNo.trim() }));
                    }
                  }}
                />
              </label>
              <label>
                {t("onboarding.serie.yearInNumber")}
                <select
                  name="withYear"
                  value={withYear ? "da" : "nu"}
                  onChange={(e) => {
                    setWithYear(e.target.value === "da");
                    if (e.target.value === "da") toast.info(t("onboarding.notify.yearFormat"));
                  }}
                >
                  <option value="da">{t("onboarding.serie.yearYes", { year })}</option>
                  <option value="nu">{t("onboarding.serie.yearNo")}</option>
                </select>
              </label>
            </div>
            {counterNext > 1 ? (
              <p className="muted" data-testid="counter-continues">
                {t("onboarding.serie.continues", { number: pad4(counterNext) })}
              </p>
            ) : null}
            <p>
              {t("onboarding.serie.preview")}:{" "}
              <strong data-testid="series-preview">{seriesPreview(series, withYear, nextNo, year)}</strong>
            </p>
          </>
        )}

        {step === 4 && (
          <>
            <h1>{t("onboarding.doneStep.title")}</h1>
            <p className="lead">{t("onboarding.doneStep.lead")}</p>
            <dl className="summary">
              <dt>{t("onboarding.doneStep.company")}</dt>
              <dd>
                {created?.legalName ?? form.legalName}
                {form.cui.trim() ? ` · ${form.cui.trim()}` : ""}
              </dd>
              <dt>{t("onboarding.doneStep.regime")}</dt>
              <dd>
                {form.taxRegime === "profit"
                  ? t("onboarding.doneStep.regimeProfit")
                  : t("onboarding.doneStep.regimeMicro")}
              </dd>
              <dt>{t("onboarding.doneStep.spv")}</dt>
              <dd>{spvConnected ? t("onboarding.spv.connected") : t("onboarding.doneStep.notConnectedSettings")}</dd>
              <dt>{t("onboarding.doneStep.series")}</dt>
              <dd>{seriesPreview(series, withYear, nextNo, year)}</dd>
            </dl>
            <Missing
              missing={missingForStart(form, spvConnected)}
              onOpenForm={created ? () => void finish(`/companies/${created.id}/edit`) : undefined}
              busy={finishing}
            />
          </>
        )}

        {errors[step] ? (
          <p className="form-error" role="alert">
            {errors[step]}
          </p>
        ) : null}
      </section>

      <footer className="wizard-foot">
        <button className="btn" disabled={backDisabled} onClick={() => setStep((s) => Math.max(0, s - 1))}>
          {t("onboarding.nav.back")}
        </button>
        {step === 4 ? (
          <button className="btn primary" onClick={() => void finish()} disabled={finishing}>
            {finishing ? t("onboarding.nav.finishing") : t("onboarding.nav.enter")}
          </button>
        ) : (
          <button className="btn primary" onClick={forward} disabled={busy}>
            {saving ? t("onboarding.nav.saving") : step === 0 ? t("onboarding.nav.start") : t("onboarding.nav.next")}
          </button>
        )}
      </footer>
    </div>
  );
}

/** The done step's list of what the first upload and the first audit file still need. */
function Missing({
  missing,
  onOpenForm,
  busy,
}: {
  missing: { einvoice: string[]; saft: string[] };
  onOpenForm?: () => void;
  busy: boolean;
}) {
  const { t } = useTranslation();
  if (missing.einvoice.length === 0 && missing.saft.length === 0) {
    return <p className="ok-mark">✓ {t("onboarding.doneStep.nothingMissing")}</p>;
  }
  const group = (title: string, items: string[]) =>
    items.length === 0 ? null : (
      <>
        <strong>{title}</strong>
        <ul>
          {items.map((k) => (
            <li key={k}>{t(`onboarding.doneStep.missing.${k}`)}</li>
          ))}
        </ul>
      </>
    );
  return (
    <div className="banner warn" data-testid="wizard-missing">
      <p>{t("onboarding.doneStep.missingLead")}</p>
      {group(t("onboarding.doneStep.forEinvoice"), missing.einvoice)}
      {group(t("onboarding.doneStep.forSaft"), missing.saft)}
      {onOpenForm ? (
        <button type="button" className="link" disabled={busy} onClick={onOpenForm}>
          {t("onboarding.doneStep.openForm")}
        </button>
      ) : null}
    </div>
  );
}
