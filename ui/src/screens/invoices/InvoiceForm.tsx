// The invoice editor: a new invoice, or a draft changed.
import { useCallback, useEffect, useRef, useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useBlocker, useNavigate, useParams } from "@tanstack/react-router";
import { useTranslation } from "react-i18next";
import { api, errorText } from "../../api";
import { LineItemsEditor } from "../../components/LineItemsEditor";
import { newLine, sentLine, type EditorLine } from "../../components/lineItems";
import type { PickedContact } from "../../components/pickers";
import { useCan } from "../../components/useCan";
import { PageHead } from "../../components/ui";
import { formatDec } from "../../lib/decimal";
import { formatDateList } from "../../lib/format";
import { inLei, invoiceTotals } from "../../lib/invoiceTotals";
import { keys } from "../../lib/queryClient";
import { toast } from "../../lib/toast";
import type { Company } from "../../lib/types";
import { useAppState } from "../../state/appState";
import {
  CURRENCIES,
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
import { emptyFields, type Check, type FormFields } from "./invoiceFields";
import { InvoiceTotalsCard } from "./InvoiceTotalsCard";
import { PartiesCard } from "./PartiesCard";
import { PaymentTermsCard } from "./PaymentTermsCard";
import { ValidationCard } from "./ValidationCard";
import "../../components/documents.css";
import { formatRate as formatRoRate } from "../../lib/numbers";
import { StockNote } from "./StockNote";

const mac = typeof navigator !== "undefined" && /Mac/i.test(navigator.platform);
const MOD = mac ? "⌘" : "Ctrl";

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
  const latestCancel = useRef<() => void>(() => undefined);
  const canSend = useRef(false);
  canSend.current = can("anaf_submit_invoice");
  latestSave.current = save;
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      // Esc cancels the form (through the unsaved-changes question) unless an open list,
      // menu or dialog took it first.
      if (e.key === "Escape" && !e.ctrlKey && !e.metaKey && !e.altKey && !e.shiftKey) {
        if (e.defaultPrevented || document.querySelector("[role=dialog], dialog[open]")) return;
        const open = document.querySelector("[role=combobox][aria-expanded=true]");
        if (open && open === document.activeElement) return;
        e.preventDefault();
        latestCancel.current();
        return;
      }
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

  const cancel = () =>
    void (isEdit && inv ? navigate({ to: "/invoices/$id", params: { id: inv.id } }) : navigate({ to: "/invoices" }));
  latestCancel.current = cancel;

  // A new invoice opens with the focus on the buyer, its first field.
  const focused = useRef(false);
  useEffect(() => {
    if (!filled || focused.current || isEdit) return;
    focused.current = true;
    document.getElementById("invoice-buyer")?.focus();
  }, [filled, isEdit]);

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
          <PartiesCard
            companyId={companyId}
            company={company.data}
            f={f}
            change={change}
            chooseBuyer={chooseBuyer}
            setIssueDate={setIssueDate}
            isEdit={isEdit}
            series={effectiveSeries}
            number={number}
            rate={rate}
            total={totals.total}
          />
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
              assetSales
            />
            <StockNote companyId={companyId} invoiceId={inv?.id} lineNames={f.lines.map((l) => l.name)} />
            {rate !== null ? (
              <p className="muted small">
                {t("invoiceForm.ronEquivalent", { rate: formatRoRate(rate, 4) })} {t("invoiceForm.net")}{" "}
                {formatDec(inLei(totals.subtotal, rate))} · {t("invoiceForm.vat")} {formatDec(inLei(totals.vat, rate))}{" "}
                · {t("invoiceForm.total")} {formatDec(inLei(totals.total, rate))} RON
              </p>
            ) : null}
          </section>
          <PaymentTermsCard f={f} change={change} isEdit={isEdit} company={company.data} />
        </div>
        <div className="stack">
          <InvoiceTotalsCard totals={totals} currency={f.currency} rate={rate} />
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

function nextNumber(answer: unknown, company: Company | undefined): number {
  if (typeof answer === "number") return answer;
  if (answer && typeof answer === "object" && "number" in answer) return Number((answer as { number: number }).number);
  if (company) return (company.lastInvoiceNumber ?? 0) + 1;
  return 1;
}
