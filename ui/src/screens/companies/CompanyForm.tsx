// The company's pages: the new and edit forms around their shared fields, and the detail view
// with the authorisations of the tax authority.
import { useEffect, useState } from "react";
import { Link, useNavigate, useParams } from "@tanstack/react-router";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { api, errorText } from "../../api";
import { Chip, PageHead } from "../../components/ui";
import { useUnsavedChangesGuard } from "../../components/useUnsavedChanges";
import { withRegisterAddress } from "../../lib/counties";
import { confirmDialog } from "../../lib/dialog";
import { keys } from "../../lib/queryClient";
import { toast } from "../../lib/toast";
import type { Company, CompanyLookup } from "../../lib/types";
import { BankAccountsCard } from "../bank/BankAccountsCard";
import { CertificatesCard } from "./CertificatesCard";
import { EMPTY, Fields, fromCompany, toInput, validateCompany, type Values } from "./CompanyFields";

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
      toast.success(t("companies.edit.saved"));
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
        <BankAccountsCard companyId={id} />
      </div>
    </div>
  );
}
