import { useEffect, useState } from "react";
import { Link, useNavigate, useParams } from "@tanstack/react-router";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { api, errorText } from "../../api";
import { Chip, PageHead, QueryErrorBanner } from "../../components/ui";
import { formatUnixList } from "../../lib/format";
import { CountySelect } from "../../components/CountySelect";
import { useUnsavedChangesGuard } from "../../components/useUnsavedChanges";
import { BUCHAREST_SECTORS, isCountyCode, withRegisterAddress } from "../../lib/counties";
import { confirmDialog } from "../../lib/dialog";
import { keys } from "../../lib/queryClient";
import { toast } from "../../lib/toast";
import { DEFAULT_SERIES, type Company, type CompanyLookup } from "../../lib/types";
import { isCuiFormat, isValidEmail, isValidIban } from "../../lib/validate";

interface Values {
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

const EMPTY: Values = {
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

function fromCompany(c: Company): Values {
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

function toInput(v: Values, withCui: boolean): Record<string, unknown> {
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

function Fields({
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

export function CompanyNew() {
  const { t } = useTranslation();
  const qc = useQueryClient();
  const navigate = useNavigate();
  const [values, setValues] = useState<Values>(EMPTY);
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState("");
  const [lookupState, setLookupState] = useState({ running: false, found: false, failed: false });
  const [submitted, setSubmitted] = useState(false);
  const release = useUnsavedChangesGuard(JSON.stringify(values) !== JSON.stringify(EMPTY));
  const set = (k: keyof Values, v: string | boolean) => setValues((s) => ({ ...s, [k]: v }));

  const runLookup = async () => {
    const cui = values.cui.trim();
    if (!cui) return;
    setLookupState({ running: true, found: false, failed: false });
    try {
      const a = (await api.companies.fetchAnafData(cui)) as CompanyLookup;
      setValues((s) => ({
        ...withRegisterAddress(s, a),
        registryNumber: a.registryNumber || s.registryNumber,
        vatPayer: !!a.vatPayer,
        cashVat: !!a.cashVat,
      }));
      setLookupState({ running: false, found: true, failed: false });
      toast.success(t("companies.form.lookupToast"));
    } catch {
      setLookupState({ running: false, found: false, failed: true });
    }
  };

  const save = async () => {
    setSubmitted(true);
    if (Object.keys(validateCompany(values, true)).length > 0) {
      setError(t(Object.values(validateCompany(values, true))[0]!));
      return;
    }
    setSaving(true);
    setError("");
    try {
      const created = (await api.companies.create(toInput(values, true))) as Company;
      if (values.vatPayer && values.cashVat) await api.companies.update(created.id, { cashVat: true });
      await qc.invalidateQueries({ queryKey: keys.companies });
      release();
      void navigate({ to: "/companies/$id", params: { id: created.id } });
    } catch (err) {
      const text = errorText(err, t("companies.new.failed"));
      toast.error(text);
      setError(text);
    } finally {
      setSaving(false);
    }
  };

  return (
    <div className="page" data-testid="company-new">
      <div className="crumb">
        <Link to="/companies">{t("companies.list.title")}</Link> › {t("companies.new.title")}
      </div>
      <PageHead
        title={t("companies.new.title")}
        line={t("companies.new.line")}
        actions={
          <>
            <Link className="btn" to="/companies">
              {t("companies.new.cancel")}
            </Link>
            <button className="btn primary" onClick={save} disabled={saving}>
              {saving ? t("companies.new.saving") : t("companies.new.save")}
            </button>
          </>
        }
      />
      {error ? (
        <div className="banner danger" role="alert">
          {error}
        </div>
      ) : null}
      <Fields
        values={values}
        set={set}
        creating
        issued={0}
        submitted={submitted}
        lookup={{ run: runLookup, ...lookupState }}
      />
    </div>
  );
}

function useCompany(id: string) {
  return useQuery<Company | null>({
    queryKey: keys.company(id),
    queryFn: async () => {
      try {
        return (await api.companies.get(id)) as Company;
      } catch (err) {
        if (err && typeof err === "object" && (err as any).kind === "NotFound") return null;
        throw err;
      }
    },
  });
}

function Missing({ id }: { id: string }) {
  const { t } = useTranslation();
  return (
    <div className="page">
      <PageHead title={t("companies.edit.missingTitle")} />
      <p>
        {t("companies.edit.missingPre")} <code>{id}</code> {t("companies.edit.missingPost")}
      </p>
      <Link to="/companies">{t("companies.edit.backToList")}</Link>
    </div>
  );
}

export function CompanyEdit() {
  const { t } = useTranslation();
  const { id } = useParams({ strict: false }) as { id: string };
  const qc = useQueryClient();
  const navigate = useNavigate();
  const q = useCompany(id);
  const [values, setValues] = useState<Values | null>(null);
  const [saving, setSaving] = useState(false);
  const [submitted, setSubmitted] = useState(false);
  const dirty = !!q.data && !!values && JSON.stringify(values) !== JSON.stringify(fromCompany(q.data));
  const release = useUnsavedChangesGuard(dirty);
  useEffect(() => {
    if (q.data && !values) setValues(fromCompany(q.data));
  }, [q.data, values]);

  if (q.isPending) return <div className="page muted">{t("companies.edit.loading")}</div>;
  if (!q.data) return <Missing id={id} />;
  if (!values) return null;
  const company = q.data;
  const set = (k: keyof Values, v: string | boolean) => setValues((s) => ({ ...s!, [k]: v }));

  const save = async () => {
    setSubmitted(true);
    const errs = validateCompany(values, false);
    if (Object.keys(errs).length > 0) return;
    const next = values.invoiceSeries.trim();
    if (company.lastInvoiceNumber > 0 && next !== company.invoiceSeries.trim()) {
      const yes = await confirmDialog(
        t("companies.form.confirm.series", { count: company.lastInvoiceNumber, old: company.invoiceSeries, next }),
        t("companies.form.confirm.seriesTitle"),
      );
      if (!yes) return;
    }
    setSaving(true);
    try {
      await api.companies.update(id, toInput(values, false));
      await qc.invalidateQueries({ queryKey: keys.companies });
      release();
      void navigate({ to: "/companies" });
      toast.success(t("companies.edit.saved", { name: values.legalName.trim() }));
    } catch (err) {
      toast.fail(err, t("companies.edit.failed"));
    } finally {
      setSaving(false);
    }
  };

  return (
    <div className="page" data-testid="company-edit">
      <div className="crumb">
        <Link to="/companies">{t("companies.list.title")}</Link> › {company.legalName} › {t("companies.edit.crumb")}
      </div>
      <PageHead
        title={t("companies.edit.title", { name: company.legalName })}
        actions={
          <>
            <Link className="btn" to="/companies">
              {t("companies.edit.cancel")}
            </Link>
            <button className="btn primary" onClick={save} disabled={saving}>
              {saving ? t("companies.edit.saving") : t("companies.edit.save")}
            </button>
          </>
        }
      />
      <Fields values={values} set={set} creating={false} issued={company.lastInvoiceNumber} submitted={submitted} />
    </div>
  );
}

const pad4 = (n: number) => String(n).padStart(4, "0");

export function CompanyDetail() {
  const { t } = useTranslation();
  const { id } = useParams({ strict: false }) as { id: string };
  const qc = useQueryClient();
  const q = useCompany(id);
  const [authorizing, setAuthorizing] = useState(false);
  if (q.isPending) return <div className="page muted">{t("companies.edit.loading")}</div>;
  if (!q.data) return <Missing id={id} />;
  const c = q.data;
  const dash = (v: string | null | undefined) => v || "—";

  const connect = async () => {
    setAuthorizing(true);
    try {
      const ok = (await api.anaf.authorize(id)) === true;
      if (ok) {
        await qc.invalidateQueries({ queryKey: keys.companies });
        await qc.invalidateQueries({ queryKey: ["certificates", id] });
        toast.success(t("companies.detail.spvOk"));
      } else toast.error(t("companies.detail.spvCancelled"));
    } catch (err) {
      toast.fail(err, t("companies.detail.spvFailed"));
    } finally {
      setAuthorizing(false);
    }
  };

  const regime = c.taxRegime === "profit" ? t("companies.form.regimeProfit") : t("companies.form.regimeMicro");
  return (
    <div className="page" data-testid="company-detail">
      <div className="crumb">
        <Link to="/companies">{t("companies.list.title")}</Link> › {c.legalName}
      </div>
      <PageHead
        title={
          <>
            {c.legalName}{" "}
            {c.spvEnabled ? (
              <Chip tone="ok">{t("companies.detail.spvActive")}</Chip>
            ) : (
              <Chip>{t("companies.detail.spvInactive")}</Chip>
            )}{" "}
            <Chip tone="accent">
              {c.taxRegime === "profit" ? t("companies.list.regimeProfit") : t("companies.list.regimeMicro")}
            </Chip>
          </>
        }
        line={`${c.cui} · ${c.city}, ${c.county} · ${t("companies.detail.series")} ${c.invoiceSeries}-${pad4(c.lastInvoiceNumber)}`}
        actions={
          <>
            <Link className="btn" to="/companies">
              {t("companies.detail.back")}
            </Link>
            <Link className="btn primary" to="/companies/$id/edit" params={{ id }}>
              {t("companies.detail.edit")}
            </Link>
          </>
        }
      />
      <div className="cards">
        <div className="card">
          <h3>{t("companies.detail.cardId")}</h3>
          <dl>
            <dt>{t("companies.form.cui")}</dt>
            <dd>{c.cui}</dd>
            <dt>{t("companies.form.legalName")}</dt>
            <dd>{c.legalName}</dd>
            {c.tradeName ? (
              <>
                <dt>{t("companies.form.tradeName")}</dt>
                <dd>{c.tradeName}</dd>
              </>
            ) : null}
            <dt>{t("companies.form.registryNumber")}</dt>
            <dd>{dash(c.registryNumber)}</dd>
            <dt>{t("companies.form.vatPayer")}</dt>
            <dd>{c.vatPayer ? `✓ ${t("shared.common.yes")}` : t("shared.common.no")}</dd>
            <dt>{t("companies.form.cashVat")}</dt>
            <dd>{c.cashVat ? `✓ ${t("shared.common.yes")}` : t("shared.common.no")}</dd>
            <dt>{t("companies.form.taxRegime")}</dt>
            <dd>{regime}</dd>
          </dl>
        </div>
        <div className="card">
          <h3>{t("companies.detail.cardAddress")}</h3>
          <dl>
            <dt>{t("companies.form.address")}</dt>
            <dd>{c.address}</dd>
            <dt>{t("companies.form.city")}</dt>
            <dd>{c.city}</dd>
            <dt>{t("companies.form.county")}</dt>
            <dd>{c.county}</dd>
            <dt>{t("companies.form.postalCode")}</dt>
            <dd>{dash(c.postalCode)}</dd>
            <dt>{t("companies.detail.country")}</dt>
            <dd>{dash(c.country)}</dd>
          </dl>
        </div>
        <div className="card">
          <h3>{t("companies.detail.cardContact")}</h3>
          <dl>
            <dt>{t("companies.form.email")}</dt>
            <dd>{dash(c.email)}</dd>
            <dt>{t("companies.form.phone")}</dt>
            <dd>{dash(c.phone)}</dd>
            <dt>{t("companies.form.contactPerson")}</dt>
            <dd>{dash(c.contactPerson)}</dd>
            <dt>{t("companies.form.iban")}</dt>
            <dd>{dash(c.iban)}</dd>
            <dt>{t("companies.form.bankName")}</dt>
            <dd>{dash(c.bankName)}</dd>
          </dl>
        </div>
        <div className="card">
          <h3>{t("companies.detail.cardBilling")}</h3>
          <dl>
            <dt>{t("companies.form.invoiceSeries")}</dt>
            <dd>{c.invoiceSeries}</dd>
            <dt>{t("companies.detail.lastNumber")}</dt>
            <dd>{pad4(c.lastInvoiceNumber)}</dd>
          </dl>
        </div>
        <div className="card">
          <h3>{t("companies.detail.spvTitle")}</h3>
          {c.spvEnabled ? (
            <p>
              <b>{t("companies.detail.spvConnected")}</b> {t("companies.detail.spvConnectedText")}
            </p>
          ) : (
            <>
              <p>
                <b>{t("companies.detail.spvNotConnected")}</b> {t("companies.detail.spvNotConnectedText")}
              </p>
              <button className="btn" onClick={connect} disabled={authorizing}>
                {authorizing ? t("companies.detail.spvAuthorizing") : t("companies.detail.spvConnect")}
              </button>
            </>
          )}
        </div>
        <CertificatesCard companyId={id} />
      </div>
    </div>
  );
}

interface CertificateRecord {
  id: string;
  issuedAt: number;
  expiresAt: number;
  isActive: boolean;
}

/** The company's authorisations with the tax authority: renewed, or revoked one by one. */
function CertificatesCard({ companyId }: { companyId: string }) {
  const { t } = useTranslation();
  const qc = useQueryClient();
  const [busy, setBusy] = useState(false);
  const certs = useQuery<CertificateRecord[]>({
    queryKey: ["certificates", companyId],
    queryFn: () => api.certificates.list(companyId),
  });
  const after = async () => {
    await qc.invalidateQueries({ queryKey: ["certificates", companyId] });
    await qc.invalidateQueries({ queryKey: keys.companies });
    // The top bar and the settings card show the connection these change.
    await qc.invalidateQueries({ queryKey: keys.anafAuth(companyId) });
  };
  const refresh = async () => {
    setBusy(true);
    try {
      await api.certificates.refresh(companyId);
      toast.success(t("companies.detail.certRefreshed"));
      await after();
    } catch (err) {
      toast.fail(err, t("companies.detail.certRefreshFailed"));
    } finally {
      setBusy(false);
    }
  };
  const revoke = async () => {
    try {
      await api.certificates.revoke(companyId);
      toast.success(t("companies.detail.certRevoked"));
      await after();
    } catch (err) {
      toast.fail(err, t("companies.detail.certRevokeFailed"));
    }
  };
  const rows = certs.data ?? [];
  return (
    <div className="card" data-testid="company-certificates">
      <div className="card-head">
        <h3>{t("companies.detail.certTitle")}</h3>
        <button className="btn" disabled={busy} onClick={() => void refresh()}>
          {busy ? t("companies.detail.certRefreshing") : t("companies.detail.certRefresh")}
        </button>
      </div>
      {certs.error ? <QueryErrorBanner error={certs.error} onRetry={() => void certs.refetch()} /> : null}
      {rows.length === 0 ? (
        <p className="muted">{t("companies.detail.certEmpty")}</p>
      ) : (
        <table className="table">
          <thead>
            <tr>
              <th>{t("companies.detail.certIssued")}</th>
              <th>{t("companies.detail.certExpires")}</th>
              <th>{t("companies.detail.certStatus")}</th>
              <th />
            </tr>
          </thead>
          <tbody>
            {rows.map((c) => (
              <tr key={c.id}>
                <td>{formatUnixList(c.issuedAt)}</td>
                <td>{formatUnixList(c.expiresAt)}</td>
                <td>
                  {c.isActive ? (
                    <Chip tone="ok">{t("companies.detail.certActive")}</Chip>
                  ) : (
                    <Chip>{t("companies.detail.certInactive")}</Chip>
                  )}
                </td>
                <td>
                  <button className="btn small" onClick={() => void revoke()}>
                    {t("companies.detail.certRevoke")}
                  </button>
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
    </div>
  );
}
