// Cash receipts: numbered per series, issued from a dialog, printed as a one-page PDF that
// the program's PDF viewer shows.
import { useCan } from "../../components/useCan";
import { useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { api, errorText } from "../../api";
import { DateInput } from "../../components/DateInput";
import { ContactCombobox, type PickedContact } from "../../components/pickers";
import { openPdfViewer } from "../../components/viewers/store";
import { CompanyScreen, ListNotices } from "../../components/register";
import { FormFoot, Modal, PageHead } from "../../components/ui";
import { confirmDialog } from "../../lib/dialog";
import { formatAmount, formatDateList } from "../../lib/format";
import { pageCount, pageWindow } from "../../lib/paging";
import { toast } from "../../lib/toast";
import { useCompanyName, useContactNames } from "../../lib/names";
import { InvoicePicker, type PickedInvoice } from "./InvoicePicker";
import "../../components/documents.css";
import { NumberInput } from "../../components/NumberInput";

export interface Receipt {
  id: string;
  series: string;
  number: number;
  issueDate: string;
  contactId: string | null;
  payerName: string | null;
  invoiceId: string | null;
  amount: string;
  currency: string;
  pdfPath: string | null;
}

interface InvoiceRow {
  id: string;
  fullNumber: string;
  issueDate: string;
}

const PAGE = 25;
const receiptKey = (companyId: string) => ["receipts", companyId] as const;

/** The viewer's name of a receipt's PDF: its series and number, else a plain one. */
export function receiptPdfName(r: Pick<Receipt, "series" | "number">): string {
  return r.series && r.number ? `${r.series}-${r.number}.pdf` : "chitanta.pdf";
}

/** The calendar day in UTC, as the receipt form proposes it. */
export function utcToday(now: Date = new Date()): string {
  return now.toISOString().slice(0, 10);
}

export function ReceiptsPage() {
  const { t } = useTranslation();
  return (
    <CompanyScreen testId="receipts" title={t("receipts.title")} notice={t("receipts.noCompany")} banner>
      {(companyId) => <ReceiptList companyId={companyId} />}
    </CompanyScreen>
  );
}

function ReceiptList({ companyId }: { companyId: string }) {
  const { t } = useTranslation();
  const can = useCan();
  const qc = useQueryClient();
  const [creating, setCreating] = useState(false);
  const [page, setPage] = useState(1);
  const list = useQuery<Receipt[]>({ queryKey: receiptKey(companyId), queryFn: () => api.receipts.list(companyId) });
  const invoices = useQuery<{ items: InvoiceRow[] }>({
    queryKey: ["receipts", companyId, "invoice-names"],
    queryFn: () => api.invoices.list({ companyId, page: { offset: 0, limit: 10000 } }),
  });
  const names = useContactNames(companyId);
  const companyName = useCompanyName(companyId);
  const all = list.data ?? [];
  const invoiceNumbers = new Map((invoices.data?.items ?? []).map((i) => [i.id, i.fullNumber]));
  const seriesSet = new Set(all.map((r) => r.series));
  const shown = all.slice((page - 1) * PAGE, page * PAGE);
  const invalidate = () => qc.invalidateQueries({ queryKey: ["receipts", companyId] });

  const print = async (r: Receipt) => {
    try {
      const path = (await api.receipts.generatePdf(r.id, companyId)) as string;
      toast.success(t("receipts.pdfDone"));
      await invalidate();
      try {
        await openPdfViewer(path, receiptPdfName(r));
      } catch {
        // A viewer that cannot open leaves the file where it is.
      }
    } catch (err) {
      toast.fail(err, t("receipts.pdfFailed"));
    }
  };
  const remove = async (r: Receipt) => {
    const label = `${r.series}-${r.number}`;
    if (!(await confirmDialog(t("receipts.confirm.deleteMsg", { label }), t("receipts.confirm.title")))) return;
    try {
      await api.receipts.delete(r.id, companyId);
      toast.success(t("receipts.deleted"));
      await invalidate();
    } catch (err) {
      toast.fail(err, t("receipts.deleteFailed"));
    }
  };

  const head = [
    t("receipts.count", { n: all.length }),
    seriesSet.size === 1 ? t("receipts.series", { s: [...seriesSet][0] }) : "",
    companyName ?? "",
  ]
    .filter(Boolean)
    .join(" · ");

  return (
    <div className="page" data-testid="receipts">
      <PageHead
        title={t("receipts.title")}
        line={head}
        actions={
          <>
            <button className="btn" onClick={() => void list.refetch()}>
              {t("receipts.refresh")}
            </button>
            {can("create_receipt") ? (
              <button className="btn primary" onClick={() => setCreating(true)}>
                {t("receipts.new")}
              </button>
            ) : null}
          </>
        }
      />
      <ListNotices
        texts="receipts"
        list={list}
        count={all.length}
        empty={<p className="muted">{t("receipts.empty")}</p>}
      />
      {shown.length > 0 ? (
        <table className="table">
          <thead>
            <tr>
              <th>{t("receipts.colNumber")}</th>
              <th>{t("receipts.colDate")}</th>
              <th>{t("receipts.colPayer")}</th>
              <th>{t("receipts.colInvoice")}</th>
              <th className="num">{t("receipts.colAmount")}</th>
              <th>{t("receipts.colCurrency")}</th>
              <th />
            </tr>
          </thead>
          <tbody>
            {shown.map((r) => {
              const contact = r.contactId ? names.get(r.contactId) : undefined;
              return (
                <tr key={r.id} data-receipt={`${r.series}-${r.number}`}>
                  <td className="mono">
                    {r.series}-{r.number}
                  </td>
                  <td>{formatDateList(r.issueDate) || r.issueDate}</td>
                  <td>
                    {contact ? (
                      contact
                    ) : r.payerName ? (
                      <>
                        {r.payerName} <span className="muted">{t("receipts.freeText")}</span>
                      </>
                    ) : (
                      "—"
                    )}
                  </td>
                  <td>{r.invoiceId ? (invoiceNumbers.get(r.invoiceId) ?? t("receipts.invoiceWord")) : "—"}</td>
                  <td className="num">
                    <b>{formatAmount(r.amount)}</b>
                  </td>
                  <td>{r.currency}</td>
                  <td className="row-actions">
                    {can("generate_receipt_pdf") ? (
                      <button className="btn small" onClick={() => void print(r)}>
                        {t("receipts.pdf")}
                      </button>
                    ) : null}
                    {can("delete_receipt") ? (
                      <button className="btn small danger" onClick={() => void remove(r)}>
                        {t("receipts.delete")}
                      </button>
                    ) : null}
                  </td>
                </tr>
              );
            })}
          </tbody>
        </table>
      ) : null}
      {all.length > PAGE ? (
        <div className="pager">
          <span className="muted">
            {t("receipts.showing", {
              first: (page - 1) * PAGE + 1,
              last: Math.min(page * PAGE, all.length),
              total: all.length,
            })}
          </span>
          {pageWindow(page, pageCount(all.length, PAGE)).map((n) => (
            <button key={n} className={n === page ? "btn small primary" : "btn small"} onClick={() => setPage(n)}>
              {n}
            </button>
          ))}
        </div>
      ) : null}
      {creating ? (
        <ReceiptDialog companyId={companyId} onClose={() => setCreating(false)} onSaved={invalidate} />
      ) : null}
    </div>
  );
}

function ReceiptDialog({
  companyId,
  onClose,
  onSaved,
}: {
  companyId: string;
  onClose: () => void;
  onSaved: () => Promise<unknown>;
}) {
  const { t } = useTranslation();
  const [series, setSeries] = useState("CH");
  const [date, setDate] = useState(utcToday());
  const [amount, setAmount] = useState("");
  const [currency, setCurrency] = useState("RON");
  const [contact, setContact] = useState<PickedContact | null>(null);
  const [payerName, setPayerName] = useState("");
  const [invoice, setInvoice] = useState<PickedInvoice | null>(null);
  const [notes, setNotes] = useState("");
  const [error, setError] = useState("");
  const [saving, setSaving] = useState(false);

  const save = async () => {
    setError("");
    const value = Number.parseFloat(amount.trim());
    if (!amount.trim() || !(value > 0)) return setError(t("receipts.form.needAmount"));
    if (!date) return setError(t("receipts.form.needDate"));
    const input = {
      amount: amount.trim(),
      currency,
      issueDate: date,
      series: series.trim() || "CH",
      ...(payerName.trim() ? { payerName: payerName.trim() } : {}),
      ...(notes.trim() ? { notes: notes.trim() } : {}),
      ...(contact ? { contactId: contact.id } : {}),
      ...(invoice ? { invoiceId: invoice.id } : {}),
    };
    setSaving(true);
    try {
      await api.receipts.create(companyId, input);
      toast.success(t("receipts.form.created"));
      await onSaved();
      onClose();
    } catch (err) {
      setError(errorText(err, t("receipts.form.failed")));
    } finally {
      setSaving(false);
    }
  };

  return (
    <Modal title={t("receipts.form.title")} onClose={onClose} width={720}>
      <p className="muted">{t("receipts.form.line")}</p>
      <div className="form-grid" data-testid="receipt-form">
        <label className="field">
          {t("receipts.form.series")}
          <input name="series" value={series} onChange={(e) => setSeries(e.target.value)} />
        </label>
        <div className="field" role="group">
          {t("receipts.form.date")}
          <DateInput name="issueDate" value={date} onChange={setDate} />
        </div>
        <label className="field">
          {t("receipts.form.amount")}
          <NumberInput name="amount" placeholder="0,00" value={amount} onChange={setAmount} />
        </label>
        <label className="field">
          {t("receipts.form.currency")}
          <select name="currency" value={currency} onChange={(e) => setCurrency(e.target.value)}>
            {["RON", "EUR", "USD"].map((c) => (
              <option key={c}>{c}</option>
            ))}
          </select>
        </label>
        <div className="field wide" role="group">
          {t("receipts.form.contact")}
          <ContactCombobox
            value={contact}
            onChange={setContact}
            companyId={companyId}
            placeholder={t("receipts.form.contactPlaceholder")}
          />
        </div>
        <label className="field wide">
          {t("receipts.form.payerName")}
          <input name="payerName" value={payerName} onChange={(e) => setPayerName(e.target.value)} />
        </label>
        <div className="field wide" role="group">
          {t("receipts.form.invoice")}
          <InvoicePicker companyId={companyId} value={invoice} onChange={setInvoice} />
        </div>
        <label className="field wide">
          {t("receipts.form.notes")}
          <textarea name="notes" rows={2} value={notes} onChange={(e) => setNotes(e.target.value)} />
        </label>
      </div>
      <FormFoot
        error={error}
        saving={saving}
        closeLabel={t("receipts.form.close")}
        onClose={onClose}
        busyLabel={t("receipts.form.saving")}
        saveLabel={t("receipts.form.issue")}
        onSave={save}
      />
    </Modal>
  );
}
