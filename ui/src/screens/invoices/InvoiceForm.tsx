// The invoice editor: a new invoice, or a draft changed.
import { useCallback, useEffect, useRef, useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useBlocker, useNavigate, useParams } from "@tanstack/react-router";
import { useTranslation } from "react-i18next";
import { api, errorText } from "../../api";
import { LineItemsEditor } from "../../components/LineItemsEditor";
import { newLine, sentLine, type EditorLine } from "../../components/lineItems";
import { DateInput } from "../../components/DateInput";
import { ContactCombobox, type PickedContact } from "../../components/pickers";
import { useCan } from "../../components/useCan";
import { Chip, PageHead } from "../../components/ui";
import { formatDec, toText } from "../../lib/decimal";
import { formatDateList, localToday } from "../../lib/format";
import { inLei, invoiceTotals } from "../../lib/invoiceTotals";
import { keys } from "../../lib/queryClient";
import { toast } from "../../lib/toast";
import type { Company } from "../../lib/types";
import { useAppState } from "../../state/appState";
import {
  CURRENCIES,
  PAY_METHODS,
  UBL_CODES,
  addDays,
  composeNotes,
  editLineFault,
  editorLinesOf,
  fullIdentifier,
  newLineFaults,
  padNumber,
  parsedRate,
  seriesOrderBreak,
  type Invoice,
  type InvoiceDetail,
} from "./rules";
import "./invoices.css";
import { NumberInput } from "../../components/NumberInput";
import { LengthHint } from "../../components/LengthHint";
import { TEXT_LIMITS } from "../../lib/textLength";
import { formatRate as formatRoRate } from "../../lib/numbers";

const mac = typeof navigator !== "undefined" && /Mac/i.test(navigator.platform);
const MOD = mac ? "⌘" : "Ctrl";

interface Check {
  isValid: boolean;
  errors: string[];
  warnings: string[];
}

interface FormFields {
  buyer: PickedContact | null;
  series: string;
  issueDate: string;
  dueDate: string;
  dueTouched: boolean;
  currency: string;
  rate: string;
  notes: string;
  ubl: string;
  method: string;
  iban: string;
  reference: string;
  advance: boolean;
  lines: EditorLine[];
}

function emptyFields(): FormFields {
  const today = localToday();
  return {
    buyer: null,
    series: "",
    issueDate: today,
    dueDate: addDays(today, 30),
    dueTouched: false,
    currency: "RON",
    rate: "",
    notes: "",
    ubl: "30",
    method: "ot",
    iban: "",
    reference: "",
    advance: false,
    lines: [newLine(true)],
  };
}

export function InvoiceNewPage() {
  const { t } = useTranslation();
  const companyId = useAppState((s) => s.activeCompanyId);
  if (!companyId) return <NoCompany title={t("invoiceForm.titleNew")} line={t("invoiceForm.noCompanyNew")} />;
  return <InvoiceForm key={companyId} companyId={companyId} />;
}

export function InvoiceEditPage() {
  const { t } = useTranslation();
  const { id } = useParams({ strict: false }) as { id: string };
  const companyId = useAppState((s) => s.activeCompanyId);
  const navigate = useNavigate();
  const detail = useQuery<InvoiceDetail>({
    queryKey: ["invoices", "detail", companyId, id],
    queryFn: () => api.invoices.get(id, companyId),
    enabled: !!companyId,
  });
  if (!companyId) return <NoCompany title={t("invoiceForm.titleEdit")} line={t("invoiceForm.noCompanyEdit")} />;
  if (detail.isPending) return <NoCompany title={t("invoiceForm.titleEdit")} line={t("invoiceForm.loading")} />;
  if (!detail.data) return <NoCompany title={t("invoiceForm.titleEdit")} line={t("invoiceForm.notFound")} />;
  const inv = detail.data.invoice;
  if (inv.status !== "DRAFT") {
    return (
      <div className="page" data-testid="invoice-form">
        <PageHead
          title={t("invoiceForm.titleEdit")}
          line={inv.fullNumber}
          actions={
            <button className="btn" onClick={() => void navigate({ to: "/invoices/$id", params: { id } })}>
              {t("invoiceForm.backToInvoice")}
            </button>
          }
        />
        <p className="muted">{t("invoiceForm.draftOnly")}</p>
      </div>
    );
  }
  return <InvoiceForm key={`${companyId}-${id}`} companyId={companyId} editing={detail.data} />;
}

function NoCompany({ title, line }: { title: string; line: string }) {
  return (
    <div className="page" data-testid="invoice-form">
      <PageHead title={title} />
      <p className="muted">{line}</p>
    </div>
  );
}

function InvoiceForm({ companyId, editing }: { companyId: string; editing?: InvoiceDetail }) {
  const { t } = useTranslation();
  const qc = useQueryClient();
  const navigate = useNavigate();
  const isEdit = !!editing;
  const inv = editing?.invoice;
  const [f, setFields] = useState<FormFields>(emptyFields);
  const [filled, setFilled] = useState(!isEdit);
  const [error, setError] = useState("");
  const [saving, setSaving] = useState(false);
  const [fetchingRate, setFetchingRate] = useState(false);
  const [draftId, setDraftId] = useState<string | null>(inv?.id ?? null);
  const dirty = useRef(false);
  const busy = useRef(false);

  const company = useQuery<Company>({ queryKey: keys.company(companyId), queryFn: () => api.companies.get(companyId) });
  const next = useQuery<unknown>({
    queryKey: [...keys.company(companyId), "nextInvoiceNumber"],
    queryFn: () => api.companies.getNextInvoiceNumber(companyId),
    enabled: !isEdit,
  });
  const can = useCan();
  const testSetting = useQuery<unknown>({
    queryKey: keys.setting("use_anaf_test_env"),
    queryFn: () => api.settings.get("use_anaf_test_env"),
    enabled: !isEdit,
  });
  const check = useQuery<Check>({
    queryKey: ["validation", draftId],
    queryFn: () => api.invoices.validateDraft(draftId, companyId),
    enabled: !!draftId,
    retry: false,
  });

  const vatPayer = company.data ? company.data.vatPayer !== false : true;
  const effectiveSeries = isEdit ? (inv?.series ?? "") : f.series.trim() || company.data?.invoiceSeries || "";
  const number = isEdit ? (inv?.number ?? 0) : nextNumber(next.data, company.data);
  // Invoices dated after this one: one of its series with a lower number breaks the order.
  const later = useQuery<{ items: Invoice[] }>({
    queryKey: ["invoices", "later", companyId, f.issueDate],
    queryFn: () =>
      api.invoices.list({
        companyId,
        dateFrom: addDays(f.issueDate, 1),
        page: { offset: 0, limit: 10000 },
      }) as Promise<{ items: Invoice[] }>,
    enabled: filled && /^\d{4}-\d{2}-\d{2}$/.test(f.issueDate),
  });
  const orderBreak =
    effectiveSeries && number > 0
      ? seriesOrderBreak(later.data?.items ?? [], effectiveSeries, number, f.issueDate, inv?.id)
      : null;

  // The first line follows the company's VAT status until the user changes anything.
  useEffect(() => {
    if (isEdit || !company.data || dirty.current) return;
    setFields((s) => ({ ...s, lines: [newLine(company.data.vatPayer !== false)] }));
  }, [company.data, isEdit]);

  // The draft's values, once.
  useEffect(() => {
    if (!editing || filled) return;
    const i = editing.invoice;
    let cancelled = false;
    void (async () => {
      let buyer: PickedContact | null = null;
      try {
        buyer = (await api.contacts.get(i.contactId, companyId)) as PickedContact;
      } catch {
        toast.error(t("invoiceForm.buyerLoadFailed"));
      }
      if (cancelled) return;
      setFields({
        ...emptyFields(),
        buyer,
        issueDate: i.issueDate,
        dueDate: i.dueDate,
        dueTouched: true,
        currency: i.currency || "RON",
        rate: i.exchangeRate === null || i.exchangeRate === undefined ? "" : String(i.exchangeRate),
        notes: i.notes ?? "",
        ubl: i.paymentMeansCode || "30",
        lines: editorLinesOf(editing.lines),
      });
      setFilled(true);
    })();
    return () => {
      cancelled = true;
    };
  }, [editing, filled, companyId, t]);

  const change = (patch: Partial<FormFields>) => {
    dirty.current = true;
    setFields((s) => ({ ...s, ...patch }));
  };
  const setLines = useCallback((lines: EditorLine[]) => {
    setFields((s) => {
      if (JSON.stringify(s.lines) !== JSON.stringify(lines)) dirty.current = true;
      return { ...s, lines };
    });
  }, []);

  const chooseBuyer = (buyer: PickedContact | null) => {
    const patch: Partial<FormFields> = { buyer };
    if (buyer?.currency && CURRENCIES.includes(buyer.currency) && !isEdit) patch.currency = buyer.currency;
    if (buyer?.paymentTermDays && !f.dueTouched) patch.dueDate = addDays(f.issueDate, buyer.paymentTermDays);
    change(patch);
  };
  const setIssueDate = (issueDate: string) => {
    const patch: Partial<FormFields> = { issueDate };
    if (!f.dueTouched) patch.dueDate = addDays(issueDate, f.buyer?.paymentTermDays ?? 30);
    change(patch);
  };

  useBlocker({
    shouldBlockFn: () => dirty.current && !window.confirm(t("shared.misc.unsavedChanges")),
    enableBeforeUnload: () => dirty.current,
  });

  const totals = invoiceTotals(f.lines);
  const rate = f.currency !== "RON" ? parsedRate(f.rate) : null;

  const save = async (send: boolean) => {
    if (busy.current) return;
    setError("");
    if (!f.buyer) return setError(t("invoiceForm.err.noBuyer"));
    if (f.lines.length === 0) return setError(t("invoiceForm.err.noLines"));
    if (isEdit) {
      const fault = editLineFault(f.lines, t);
      if (fault) {
        toast.warn(fault.toast);
        return setError(fault.error);
      }
    } else {
      const faults = newLineFaults(f.lines, t);
      if (faults.length > 0) return setError(faults.join("\n"));
    }
    if (f.currency !== "RON" && rate === null) {
      toast.warn(t("invoiceForm.err.rateToast"));
      return setError(t("invoiceForm.err.rate"));
    }
    const notes = isEdit ? f.notes : composeNotes(f.notes, f.method, f.iban, f.reference);
    const input: Record<string, unknown> = {
      companyId,
      contactId: f.buyer.id,
      series: effectiveSeries,
      number,
      issueDate: f.issueDate,
      dueDate: f.dueDate,
      currency: f.currency,
      paymentMeansCode: f.ubl,
      lines: f.lines.map(sentLine),
    };
    if (rate !== null) input.exchangeRate = rate;
    if (notes) input.notes = notes;
    if (!isEdit && f.advance) input.invoiceKind = "advance";
    busy.current = true;
    setSaving(true);
    try {
      if (isEdit && inv) {
        try {
          await api.invoices.updateDraft(inv.id, companyId, input);
        } catch {
          setError(t("invoiceForm.err.save"));
          return;
        }
        dirty.current = false;
        await qc.invalidateQueries({ queryKey: ["invoices"] });
        void navigate({ to: "/invoices/$id", params: { id: inv.id } });
        return;
      }
      let created: { id: string };
      try {
        created = await api.invoices.createDraft(input);
      } catch (err) {
        setError(errorText(err, t("invoiceForm.err.save")));
        return;
      }
      dirty.current = false;
      void qc.invalidateQueries({ queryKey: ["invoices"] });
      setDraftId(created.id);
      if (send) {
        try {
          const authed = await api.anaf.isAuthenticated(companyId);
          if (authed === false) await api.anaf.authorize(companyId);
          await api.anaf.submitInvoice(companyId, created.id, testSetting.data === "1");
        } catch (err) {
          toast.error(errorText(err, t("invoiceForm.err.send")));
        }
      }
      void navigate({ to: "/invoices/$id", params: { id: created.id } });
    } finally {
      busy.current = false;
      setSaving(false);
    }
  };

  const latestSave = useRef(save);
  const canSend = useRef(false);
  canSend.current = can("anaf_submit_invoice");
  latestSave.current = save;
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (!(e.ctrlKey || e.metaKey)) return;
      if (e.key === "s" || e.key === "S") {
        e.preventDefault();
        void latestSave.current(false);
      } else if (e.key === "Enter" && !isEdit && canSend.current) {
        e.preventDefault();
        void latestSave.current(true);
      } else if ((e.key === "p" || e.key === "P") && !isEdit) {
        e.preventDefault();
        window.print();
      }
    };
    document.addEventListener("keydown", onKey);
    return () => document.removeEventListener("keydown", onKey);
  }, [isEdit]);

  const fetchRate = async () => {
    setFetchingRate(true);
    try {
      const answer = await api.bnr.fetchRate(f.currency, f.issueDate);
      const value =
        typeof answer === "object" && answer && "rate" in answer ? (answer as { rate: unknown }).rate : answer;
      change({ rate: String(value) });
      toast.success(t("invoiceForm.bnrFetched", { rate: String(value) }));
    } catch (err) {
      toast.fail(err, t("invoiceForm.bnrFailed"));
    } finally {
      setFetchingRate(false);
    }
  };

  const cancel = () =>
    void (isEdit && inv ? navigate({ to: "/invoices/$id", params: { id: inv.id } }) : navigate({ to: "/invoices" }));

  if (!filled) return <NoCompany title={t("invoiceForm.titleEdit")} line={t("invoiceForm.loading")} />;

  const identifier = fullIdentifier(effectiveSeries, number);
  const headLine = isEdit
    ? `${t("invoiceForm.series")} ${effectiveSeries || "—"} · ${t("invoiceForm.numberWord")} ${padNumber(number)}`
    : `${t("invoiceForm.series")} ${effectiveSeries || "—"} ${t("invoiceForm.numberPart")} ${padNumber(number)} ${t("invoiceForm.generated")}`;

  return (
    <div className="page invoice-form" data-testid="invoice-form">
      <PageHead
        title={isEdit ? t("invoiceForm.titleEdit") : t("invoiceForm.titleNew")}
        line={headLine}
        actions={
          <>
            <button className="btn" onClick={cancel}>
              {t("invoiceForm.cancel")} <kbd>Esc</kbd>
            </button>
            <button className="btn" disabled title={t("invoiceForm.soon")}>
              {t("invoiceForm.previewPdf")}
            </button>
            {!isEdit && can("anaf_submit_invoice") ? (
              <button
                className="btn"
                disabled={saving}
                title={t("invoiceForm.saveSendTitle", { shortcut: `${MOD}+Enter` })}
                onClick={() => void save(true)}
              >
                {t("invoiceForm.saveSend")}
              </button>
            ) : null}
            <button
              className="btn primary"
              disabled={saving}
              title={isEdit ? t("invoiceForm.saveEditTitle", { shortcut: `${MOD}+S` }) : undefined}
              onClick={() => void save(false)}
            >
              {saving ? t("invoiceForm.saving") : isEdit ? t("invoiceForm.saveEdit") : t("invoiceForm.saveDraft")}
            </button>
          </>
        }
      />
      {error ? (
        <div className="banner danger pre" role="alert" data-testid="form-error">
          {error}
        </div>
      ) : null}
      {orderBreak ? (
        <div className="banner warn" data-testid="series-order-warning">
          {t("invoiceForm.seriesOrder", {
            number: fullIdentifier(effectiveSeries, number),
            series: effectiveSeries,
            previous: orderBreak.fullNumber,
            date: formatDateList(orderBreak.issueDate),
          })}
        </div>
      ) : null}
      <div className="invoice-grid">
        <div className="stack">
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
                    placeholder={company.data?.invoiceSeries ?? ""}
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
                <DateInput
                  name="dueDate"
                  value={f.dueDate}
                  onChange={(v) => change({ dueDate: v, dueTouched: true })}
                />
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
                      {t("invoiceForm.totalRon")} {formatDec(inLei(totals.total, rate))}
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
          <section className="card">
            <div className="card-head">
              <h3>{t("invoiceForm.linesCard")}</h3>
            </div>
            <LineItemsEditor
              lines={f.lines}
              onChange={setLines}
              buyerCountry={f.buyer?.country || "RO"}
              sellerVatPayer={vatPayer}
              companyId={companyId}
              currency={f.currency}
              issueDate={f.issueDate}
              textLimits
            />
            {rate !== null ? (
              <p className="muted small">
                {t("invoiceForm.ronEquivalent", { rate: formatRoRate(rate, 4) })} {t("invoiceForm.net")}{" "}
                {formatDec(inLei(totals.subtotal, rate))} · {t("invoiceForm.vat")} {formatDec(inLei(totals.vat, rate))}{" "}
                · {t("invoiceForm.total")} {formatDec(inLei(totals.total, rate))} RON
              </p>
            ) : null}
          </section>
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
                    <select name="method" value={f.method} onChange={(e) => change({ method: e.target.value })}>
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
                      placeholder={company.data?.iban ?? ""}
                      value={f.iban}
                      onChange={(e) => change({ iban: e.target.value })}
                    />
                    {!f.iban && company.data?.bankName ? (
                      <small className="muted">{company.data.bankName}</small>
                    ) : null}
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
        </div>
        <div className="stack">
          <section className="card" data-testid="totals-card">
            <div className="card-head">
              <h3>{t("invoiceForm.totalsCard")}</h3>
            </div>
            <dl className="totals">
              <dt>{t("invoiceForm.subtotal")}</dt>
              <dd>{formatDec(totals.subtotal)}</dd>
              {totals.groups.map((g) => {
                const r = formatRate(g.rate);
                return (
                  <div key={r} className="vat-group" data-rate={r}>
                    <dt>{r === "0" ? t("invoiceForm.base0") : t("invoiceForm.base", { rate: r })}</dt>
                    <dd>{formatDec(g.base)}</dd>
                    <dt>{t("invoiceForm.vatRow", { rate: r })}</dt>
                    <dd>{formatDec(g.vat)}</dd>
                  </div>
                );
              })}
              <dt>{t("invoiceForm.vatTotal")}</dt>
              <dd>{formatDec(totals.vat)}</dd>
              <dt>
                <b>{t("invoiceForm.totalDue")}</b>
              </dt>
              <dd data-testid="grand-total">
                <b>
                  {formatDec(totals.total)} {f.currency}
                </b>
              </dd>
              {rate !== null ? (
                <>
                  <dt>{t("invoiceForm.ronEquivalentRow", { rate: formatRoRate(rate, 4) })}</dt>
                  <dd>{formatDec(inLei(totals.total, rate))}</dd>
                </>
              ) : null}
            </dl>
          </section>
          <ValidationCard
            f={f}
            isEdit={isEdit}
            identifier={identifier}
            series={effectiveSeries}
            check={check.data}
            checking={check.isFetching}
          />
        </div>
      </div>
    </div>
  );
}

function formatRate(rate: { digits: bigint; scale: number }): string {
  return formatRoRate(toText(rate));
}

function nextNumber(answer: unknown, company: Company | undefined): number {
  if (typeof answer === "number") return answer;
  if (answer && typeof answer === "object" && "number" in answer) return Number((answer as { number: number }).number);
  if (company) return (company.lastInvoiceNumber ?? 0) + 1;
  return 1;
}

function ValidationCard({
  f,
  isEdit,
  identifier,
  series,
  check,
  checking,
}: {
  f: FormFields;
  isEdit: boolean;
  identifier: string;
  series: string;
  check: Check | undefined;
  checking: boolean;
}) {
  const { t } = useTranslation();
  const datesOk = !!f.issueDate && !!f.dueDate && f.dueDate >= f.issueDate;
  const local = [
    {
      ok: !!f.buyer,
      title: f.buyer ? t("invoiceForm.check.buyerOk") : t("invoiceForm.check.buyerMissing"),
      sub: f.buyer
        ? [f.buyer.legalName, f.buyer.cui].filter(Boolean).join(" · ")
        : isEdit
          ? t("invoiceForm.check.buyerHintEdit")
          : t("invoiceForm.check.buyerHintNew"),
    },
    {
      ok: !!series,
      title: series ? t("invoiceForm.check.seriesOk") : t("invoiceForm.check.seriesMissing"),
      sub: `BT-1 · ${t("invoiceForm.check.unique", { number: identifier })}`,
    },
    {
      ok: datesOk,
      title: datesOk ? t("invoiceForm.check.datesOk") : t("invoiceForm.check.datesBad"),
      sub: `BT-9 · ${formatDateList(f.dueDate)} ≥ ${formatDateList(f.issueDate)}`,
    },
  ];
  const failed = local.filter((c) => !c.ok).length + (check?.errors.length ?? 0);
  let chip: React.ReactNode;
  if (checking) chip = <Chip tone="warn">{t("invoiceForm.check.running")}</Chip>;
  else if (failed > 0) chip = <Chip tone="danger">{t("invoiceForm.check.errors", { count: failed })}</Chip>;
  else if (check?.isValid) chip = <Chip tone="ok">{t("invoiceForm.check.valid")}</Chip>;
  else chip = <Chip tone="warn">{t("invoiceForm.check.unchecked")}</Chip>;
  return (
    <section className="card" data-testid="validation-card">
      <div className="card-head">
        <h3>{t("invoiceForm.validationCard")}</h3>
        {chip}
      </div>
      <ul className="checks">
        {local.map((c) => (
          <li key={c.title} className={c.ok ? "ok" : "danger"}>
            <b>{c.title}</b>
            <small className="muted">{c.sub}</small>
          </li>
        ))}
        {check
          ? check.errors.map((e) => (
              <li key={`e-${e}`} className="danger">
                <b>{e}</b>
                <small className="muted">CIUS-RO · {t("invoiceForm.check.serverError")}</small>
              </li>
            ))
          : null}
        {check
          ? check.warnings.map((w) => (
              <li key={`w-${w}`} className="warn">
                <b>{w}</b>
                <small className="muted">CIUS-RO · {t("invoiceForm.check.serverWarning")}</small>
              </li>
            ))
          : null}
        {check && check.isValid && check.errors.length === 0 ? (
          <li className="ok">
            <b>{t("invoiceForm.check.serverValid")}</b>
            <small className="muted">{t("invoiceForm.check.serverValidSub")}</small>
          </li>
        ) : null}
        {!check ? (
          <li className="warn">
            <b>{checking ? t("invoiceForm.check.running") : t("invoiceForm.check.unavailable")}</b>
            <small className="muted">
              {isEdit ? t("invoiceForm.check.unavailableEdit") : t("invoiceForm.check.unavailableNew")}
            </small>
          </li>
        ) : null}
      </ul>
      <p className="muted small">{t("invoiceForm.check.schema")} CIUS-RO 1.0.1</p>
    </section>
  );
}
