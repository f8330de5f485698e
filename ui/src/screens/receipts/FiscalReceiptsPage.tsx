// Z reports of the cash registers: the daily list, the report form, and a side panel with
// the VAT breakdown, the invoices collected through the register, posting and printing.
import { useEffect, useState } from "react";
import { useQueries, useQuery, useQueryClient } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { api } from "../../api";
import { DateInput } from "../../components/DateInput";
import { CompanyScreen, ListNotices } from "../../components/register";
import { useCan } from "../../components/useCan";
import { FormFoot, Modal, PageHead, QueryErrorBanner } from "../../components/ui";
import { confirmDialog } from "../../lib/dialog";
import { formatDateList, formatAmount } from "../../lib/format";
import { ZERO, add, sub } from "../../lib/decimal";
import { toast } from "../../lib/toast";
import { useCompanyName } from "../invoices/InvoicesPage";
import { utcToday } from "./ReceiptsPage";
import { amountText, decOf, fixed2, vatOfRate, vatSum, withinBan, zTotal } from "./zreport";
import "../invoices/invoices.css";
import "./zreports.css";
import { NumberInput } from "../../components/NumberInput";
import { formatRate } from "../../lib/numbers";
import { rateOffered } from "../../components/lineItems";

export interface ZReport {
  id: string;
  serieCasa: string;
  nrZ: number;
  reportDate: string;
  nrBonuri: number;
  total: string;
  numerar: string;
  card: string;
  tichete: string;
  status: string;
  notes: string | null;
}

interface VatLine {
  vatCategory: string;
  rate: string;
  baza: string;
  tva: string;
}

interface Link {
  id: string;
  invoiceId: string;
  amount: string;
  payMeans: string;
}

interface Detail {
  receipt: ZReport;
  vatLines: VatLine[];
  invoiceLinks: Link[];
}

interface InvoiceRow {
  id: string;
  fullNumber: string;
  totalAmount: string;
  stornoOfInvoiceId?: string | null;
  notes?: string | null;
}

/** A credit note returns money; it is never cash collected through the register. */
function isCreditNote(inv: InvoiceRow): boolean {
  return !!inv.stornoOfInvoiceId || (inv.notes ?? "").startsWith("STORNO_OF:") || decOf(inv.totalAmount).digits < 0n;
}

interface Rate {
  rate: string;
  label: string;
}

const listKey = (companyId: string) => ["fiscal-receipts", companyId] as const;

function StatusBadge({ status }: { status: string }) {
  const { t } = useTranslation();
  const cls = status === "POSTED" ? "chip ok" : status === "STORNAT" ? "chip danger" : "chip";
  return <span className={cls}>{t(`zreports.status.${status}`, { defaultValue: status })}</span>;
}

const money = (text: string | null | undefined) => formatAmount(text ?? "0");

export function FiscalReceiptsPage() {
  const { t } = useTranslation();
  return (
    <CompanyScreen testId="fiscal-receipts" title={t("zreports.title")} notice={t("zreports.noCompany")} banner>
      {(companyId) => <ZList companyId={companyId} />}
    </CompanyScreen>
  );
}

function ZList({ companyId }: { companyId: string }) {
  const { t } = useTranslation();
  const can = useCan();
  const qc = useQueryClient();
  const [editing, setEditing] = useState<ZReport | "new" | null>(null);
  const [open, setOpen] = useState<string | null>(null);
  const list = useQuery<ZReport[]>({
    queryKey: listKey(companyId),
    queryFn: () => api.fiscalReceipts.list(companyId, null, null),
  });
  const companyName = useCompanyName(companyId) ?? "";
  const all = list.data ?? [];
  const invalidate = () => qc.invalidateQueries({ queryKey: ["fiscal-receipts", companyId] });
  // The VAT per rate lives in each report's own lines, read with the report.
  const details = useQueries({
    queries: all.map((z) => ({
      queryKey: ["fiscal-receipts", companyId, "detail", z.id],
      queryFn: () => api.fiscalReceipts.get(z.id, companyId) as Promise<Detail>,
    })),
  });
  const vatLinesOf = new Map(all.map((z, i) => [z.id, details[i]?.data?.vatLines ?? []]));
  const vatCell = (z: ZReport, rate: number) => {
    const v = vatOfRate(vatLinesOf.get(z.id) ?? [], rate);
    return v === null ? "—" : money(v);
  };

  const remove = async (z: ZReport) => {
    if (!(await confirmDialog(t("zreports.confirmDelete"), t("zreports.confirmTitle")))) return;
    try {
      await api.fiscalReceipts.delete(z.id, companyId);
      toast.success(t("zreports.deleted"));
      await invalidate();
    } catch (err) {
      toast.fail(err, t("zreports.deleteFailed"));
    }
  };

  return (
    <div className="page" data-testid="fiscal-receipts">
      <PageHead
        title={t("zreports.title")}
        line={t(all.length === 1 ? "zreports.countOne" : "zreports.countMany", {
          count: all.length,
          company: companyName,
        })}
        actions={
          <button className="btn primary" hidden={!can("create_fiscal_receipt")} onClick={() => setEditing("new")}>
            {t("zreports.new")}
          </button>
        }
      />
      <ListNotices
        texts="zreports"
        list={list}
        count={all.length}
        empty={
          <div className="empty-state">
            <p>{t("zreports.empty")}</p>
            <p className="muted">{t("zreports.emptyHint")}</p>
          </div>
        }
      />
      {all.length > 0 ? (
        <table className="table">
          <thead>
            <tr>
              <th>{t("zreports.colDate")}</th>
              <th className="num">{t("zreports.colTotal")}</th>
              <th className="num">{t("zreports.colVat21")}</th>
              <th className="num">{t("zreports.colVat11")}</th>
              <th className="num">{t("zreports.colVat9")}</th>
              <th className="num">{t("zreports.colCash")}</th>
              <th className="num">{t("zreports.colCard")}</th>
              <th>{t("zreports.colStatus")}</th>
              <th />
            </tr>
          </thead>
          <tbody>
            {all.map((z) => (
              <tr key={z.id} className="clickable" data-z={`${z.serieCasa}-${z.nrZ}`} onClick={() => setOpen(z.id)}>
                <td>{formatDateList(z.reportDate)}</td>
                <td className="num">
                  <b>{money(z.total)}</b>
                </td>
                <td className="num">{vatCell(z, 21)}</td>
                <td className="num">{vatCell(z, 11)}</td>
                <td className="num">{vatCell(z, 9)}</td>
                <td className="num">{money(z.numerar)}</td>
                <td className="num">{money(z.card)}</td>
                <td>
                  <StatusBadge status={z.status} />
                </td>
                <td className="row-actions">
                  {z.status === "DRAFT" && can("delete_fiscal_receipt") ? (
                    <button
                      className="btn small danger"
                      onClick={(e) => {
                        e.stopPropagation();
                        void remove(z);
                      }}
                    >
                      {t("zreports.delete")}
                    </button>
                  ) : null}
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      ) : null}
      {editing ? (
        <ZForm
          companyId={companyId}
          report={editing === "new" ? null : editing}
          onClose={() => setEditing(null)}
          onSaved={async (z) => {
            await invalidate();
            setOpen(z.id);
          }}
        />
      ) : null}
      {open ? (
        <ZPanel
          companyId={companyId}
          id={open}
          companyName={companyName}
          onEdit={(z) => setEditing(z)}
          onClose={() => setOpen(null)}
          onChanged={invalidate}
        />
      ) : null}
    </div>
  );
}

/** A blank amount of the form is zero. */
const formAmount = (typed: string) => (typed.trim() ? amountText(typed) : "0.00");

function ZForm({
  companyId,
  report,
  onClose,
  onSaved,
}: {
  companyId: string;
  report: ZReport | null;
  onClose: () => void;
  onSaved: (z: ZReport) => Promise<unknown>;
}) {
  const { t } = useTranslation();
  const [serieCasa, setSerieCasa] = useState(report?.serieCasa ?? "CASA1");
  const [nrZ, setNrZ] = useState(String(report?.nrZ ?? 1));
  const [reportDate, setReportDate] = useState(report?.reportDate ?? utcToday());
  const [nrBonuri, setNrBonuri] = useState(String(report?.nrBonuri ?? 0));
  const [numerar, setNumerar] = useState(report?.numerar ?? "0.00");
  const [card, setCard] = useState(report?.card ?? "0.00");
  const [tichete, setTichete] = useState(report?.tichete ?? "0.00");
  const [notes, setNotes] = useState(report?.notes ?? "");
  const [saving, setSaving] = useState(false);
  const total = zTotal(numerar, card, tichete);

  const save = async () => {
    const input = {
      serieCasa: serieCasa.trim(),
      nrZ: Math.max(1, Number.parseInt(nrZ, 10) || 1),
      reportDate,
      nrBonuri: Math.max(0, Number.parseInt(nrBonuri, 10) || 0),
      total,
      numerar: formAmount(numerar),
      card: formAmount(card),
      tichete: formAmount(tichete),
      notes: notes.trim() ? notes.trim() : null,
    };
    setSaving(true);
    try {
      const saved = (
        report
          ? await api.fiscalReceipts.update(report.id, companyId, input)
          : await api.fiscalReceipts.create(companyId, input)
      ) as ZReport;
      toast.success(t(report ? "zreports.updated" : "zreports.created"));
      onClose();
      await onSaved(saved);
    } catch (err) {
      toast.fail(err, t("zreports.saveFailed"));
    } finally {
      setSaving(false);
    }
  };

  const amount = (name: string, label: string, value: string, set: (v: string) => void) => (
    <label className="field">
      {label}
      <NumberInput name={name} value={value} onChange={set} />
    </label>
  );

  return (
    <Modal title={t(report ? "zreports.form.editTitle" : "zreports.form.title")} onClose={onClose} width={640}>
      <div className="form-grid" data-testid="z-form">
        <label className="field">
          {t("zreports.form.serieCasa")}
          <input name="serieCasa" value={serieCasa} onChange={(e) => setSerieCasa(e.target.value)} />
        </label>
        <label className="field">
          {t("zreports.form.nrZ")}
          <input name="nrZ" type="number" min={1} step={1} value={nrZ} onChange={(e) => setNrZ(e.target.value)} />
        </label>
        <div className="field" role="group">
          {t("zreports.form.reportDate")}
          <DateInput name="reportDate" value={reportDate} onChange={setReportDate} />
        </div>
        <label className="field">
          {t("zreports.form.nrBonuri")}
          <input
            name="nrBonuri"
            type="number"
            min={0}
            step={1}
            value={nrBonuri}
            onChange={(e) => setNrBonuri(e.target.value)}
          />
        </label>
        {amount("numerar", t("zreports.form.numerar"), numerar, setNumerar)}
        {amount("card", t("zreports.form.card"), card, setCard)}
        {amount("tichete", t("zreports.form.tichete"), tichete, setTichete)}
        <label className="field">
          {t("zreports.form.total")}
          <input name="total" readOnly value={total} data-testid="z-total" />
        </label>
        <label className="field wide">
          {t("zreports.form.notes")}
          <textarea name="notes" rows={2} value={notes} onChange={(e) => setNotes(e.target.value)} />
        </label>
      </div>
      <FormFoot
        saving={saving}
        closeLabel={t("zreports.close")}
        onClose={onClose}
        saveLabel={saving ? t("zreports.saving") : t("zreports.save")}
        onSave={save}
      />
    </Modal>
  );
}

function ZPanel({
  companyId,
  id,
  companyName,
  onEdit,
  onClose,
  onChanged,
}: {
  companyId: string;
  id: string;
  companyName: string;
  onEdit: (z: ZReport) => void;
  onClose: () => void;
  onChanged: () => Promise<unknown>;
}) {
  const { t } = useTranslation();
  const can = useCan();
  const detailKey = ["fiscal-receipts", companyId, "detail", id];
  const detail = useQuery<Detail>({ queryKey: detailKey, queryFn: () => api.fiscalReceipts.get(id, companyId) });
  const z = detail.data?.receipt;
  // Esc closes the panel as it closes a dialog, unless a dialog above it takes the key.
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape" && !e.defaultPrevented && !document.querySelector(".modal-backdrop, [role='dialog']"))
        onClose();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [onClose]);

  const move = async (status: "POSTED" | "STORNAT") => {
    const [question, title] =
      status === "POSTED"
        ? [t("zreports.confirmPost"), t("zreports.confirmPostTitle")]
        : [t("zreports.confirmReverse"), t("zreports.confirmReverseTitle")];
    if (!(await confirmDialog(question, title))) return;
    try {
      await api.fiscalReceipts.setStatus(id, companyId, status);
      toast.success(t(status === "POSTED" ? "zreports.posted" : "zreports.reversed"));
      await onChanged();
    } catch (err) {
      toast.fail(err, t("zreports.statusFailed"));
    }
  };

  return (
    <div className="z-backdrop" onMouseDown={(e) => e.target === e.currentTarget && onClose()}>
      <aside className="z-panel" data-testid="z-panel">
        {!z ? (
          detail.isError ? (
            <QueryErrorBanner error={detail.error} onRetry={() => void detail.refetch()} />
          ) : (
            <p className="muted">{t("zreports.loading")}</p>
          )
        ) : (
          <>
            <div className="row between">
              <div>
                <h2>{t("zreports.panelTitle", { nr: z.nrZ, serie: z.serieCasa })}</h2>
                <div className="muted">{formatDateList(z.reportDate)}</div>
              </div>
              <button className="icon-btn" aria-label={t("zreports.close")} onClick={onClose}>
                ×
              </button>
            </div>
            <div className="row">
              <StatusBadge status={z.status} />
              {z.status === "DRAFT" && can("update_fiscal_receipt") ? (
                <button className="btn small" onClick={() => onEdit(z)}>
                  {t("zreports.edit")}
                </button>
              ) : null}
              <button className="btn small" onClick={() => printReport(detail.data!, companyName, t)}>
                {t("zreports.print")}
              </button>
            </div>
            <dl className="summary z-figures" data-testid="z-figures">
              <dt>{t("zreports.figTotal")}</dt>
              <dd data-testid="z-figure-total">{money(z.total)}</dd>
              <dt>{t("zreports.figCash")}</dt>
              <dd>{money(z.numerar)}</dd>
              <dt>{t("zreports.figCard")}</dt>
              <dd>{money(z.card)}</dd>
              {decOf(z.tichete).digits > 0n ? (
                <>
                  <dt>{t("zreports.figTickets")}</dt>
                  <dd>{money(z.tichete)}</dd>
                </>
              ) : null}
              <dt>{t("zreports.figReceipts")}</dt>
              <dd>{z.nrBonuri}</dd>
            </dl>
            <VatEditor
              key={`${z.status}-${detail.dataUpdatedAt}`}
              companyId={companyId}
              report={z}
              lines={detail.data!.vatLines}
              onSaved={async () => {
                await detail.refetch();
                await onChanged();
              }}
            />
            <LinkedInvoices
              companyId={companyId}
              report={z}
              links={detail.data!.invoiceLinks}
              onChanged={() => detail.refetch()}
            />
            <div className="row end">
              {z.status === "DRAFT" && can("set_fiscal_receipt_status") ? (
                <button className="btn primary" onClick={() => void move("POSTED").then(() => detail.refetch())}>
                  {t("zreports.post")}
                </button>
              ) : null}
              {z.status === "POSTED" && can("set_fiscal_receipt_status") ? (
                <button className="btn danger" onClick={() => void move("STORNAT").then(() => detail.refetch())}>
                  {t("zreports.reverse")}
                </button>
              ) : null}
            </div>
          </>
        )}
      </aside>
    </div>
  );
}

interface EditLine extends VatLine {
  key: number;
}

let nextLineKey = 0;
const withKey = (l: VatLine): EditLine => ({ ...l, key: ++nextLineKey });

function VatEditor({
  companyId,
  report,
  lines: stored,
  onSaved,
}: {
  companyId: string;
  report: ZReport;
  lines: VatLine[];
  onSaved: () => Promise<unknown>;
}) {
  const { t } = useTranslation();
  const can = useCan();
  const editable = report.status === "DRAFT" && can("set_fiscal_receipt_vat_lines");
  const rates = useQuery<Rate[]>({ queryKey: ["vat-rates", "active"], queryFn: () => api.vatRates.list(true) });
  const [lines, setLines] = useState<EditLine[]>(() => stored.map(withKey));
  const [saving, setSaving] = useState(false);
  useEffect(() => setLines(stored.map(withKey)), [stored]);
  const sum = vatSum(lines);
  const total = decOf(report.total);
  const matches = withinBan(sum, total);
  const set = (i: number, patch: Partial<EditLine>) =>
    setLines(lines.map((l, k) => (k === i ? { ...l, ...patch } : l)));
  const rateOptions = (rates.data ?? []).filter((r) => rateOffered(Number.parseFloat(r.rate), report.reportDate));

  const save = async () => {
    setSaving(true);
    try {
      await api.fiscalReceipts.setVatLines(
        report.id,
        companyId,
        lines.map((l) => ({
          vatCategory: l.vatCategory,
          rate: l.rate,
          baza: amountText(l.baza),
          tva: amountText(l.tva),
        })),
      );
      toast.success(t("zreports.vatSaved"));
      await onSaved();
    } catch (err) {
      toast.fail(err, t("zreports.vatFailed"));
    } finally {
      setSaving(false);
    }
  };

  return (
    <section className="z-section" data-testid="z-vat">
      <h3>{t("zreports.vatTitle")}</h3>
      {lines.length === 0 ? <p className="muted">{t("zreports.vatEmpty")}</p> : null}
      {lines.length > 0 ? (
        <table className="table compact">
          <thead>
            <tr>
              <th>{t("zreports.vatRate")}</th>
              <th className="num">{t("zreports.vatBase")}</th>
              <th className="num">{t("zreports.vatVat")}</th>
              <th className="num">{t("zreports.vatGross")}</th>
              {editable ? <th /> : null}
            </tr>
          </thead>
          <tbody>
            {lines.map((l, i) => (
              <tr key={l.key} data-vat-line={l.rate}>
                <td>
                  {editable ? (
                    <select
                      aria-label={t("zreports.vatRate")}
                      value={l.rate}
                      onChange={(e) => set(i, { rate: e.target.value })}
                    >
                      {rateOptions.some((r) => r.rate === l.rate) ? null : (
                        <option value={l.rate}>{formatRate(l.rate)}%</option>
                      )}
                      {rateOptions.map((r) => (
                        <option key={r.rate} value={r.rate}>
                          {formatRate(r.rate)}% — {r.label}
                        </option>
                      ))}
                    </select>
                  ) : (
                    `${formatRate(l.rate)}%`
                  )}
                </td>
                <td className="num">
                  {editable ? (
                    <NumberInput
                      aria-label={t("zreports.vatBase")}
                      value={l.baza}
                      onChange={(v) => set(i, { baza: v })}
                    />
                  ) : (
                    money(l.baza)
                  )}
                </td>
                <td className="num">
                  {editable ? (
                    <NumberInput aria-label={t("zreports.vatVat")} value={l.tva} onChange={(v) => set(i, { tva: v })} />
                  ) : (
                    money(l.tva)
                  )}
                </td>
                <td className="num">{money(fixed2(vatSum([l])))}</td>
                {editable ? (
                  <td>
                    <button
                      className="icon-btn"
                      aria-label={t("zreports.vatRemove")}
                      onClick={() => setLines(lines.filter((_, k) => k !== i))}
                    >
                      ×
                    </button>
                  </td>
                ) : null}
              </tr>
            ))}
          </tbody>
        </table>
      ) : null}
      <p className={matches ? "muted" : "error"} data-testid="z-vat-sum">
        {t("zreports.vatSum", { sum: fixed2(sum) })}
        {matches ? " ✓" : ` ${t("zreports.vatMismatch", { total: fixed2(total) })}`}
      </p>
      {editable ? (
        <div className="row">
          <button
            className="btn small"
            onClick={() =>
              setLines([
                ...lines,
                withKey({ vatCategory: "S", rate: rateOptions[0]?.rate ?? "21", baza: "0.00", tva: "0.00" }),
              ])
            }
          >
            {t("zreports.vatAdd")}
          </button>
          <button className="btn small primary" disabled={!matches || saving} onClick={() => void save()}>
            {t("zreports.vatSave")}
          </button>
        </div>
      ) : null}
    </section>
  );
}

function LinkedInvoices({
  companyId,
  report,
  links,
  onChanged,
}: {
  companyId: string;
  report: ZReport;
  links: Link[];
  onChanged: () => Promise<unknown>;
}) {
  const { t } = useTranslation();
  const can = useCan();
  const editable = report.status === "DRAFT" && can("add_fiscal_receipt_invoice_link");
  const [means, setMeans] = useState<Record<string, string>>({});
  const invoices = useQuery<{ items: InvoiceRow[] }>({
    queryKey: ["fiscal-receipts", companyId, "same-day", report.reportDate],
    queryFn: () =>
      api.invoices.list({
        companyId,
        dateFrom: report.reportDate,
        dateTo: report.reportDate,
        statuses: ["VALIDATED"],
      }),
  });
  const linked = new Map(links.map((l) => [l.invoiceId, l]));
  // A credit note linked before stays shown, so it can still be unlinked.
  const rows = (invoices.data?.items ?? []).filter((inv) => !isCreditNote(inv) || linked.has(inv.id));
  const rest = links.reduce((d, l) => sub(d, decOf(l.amount)), decOf(report.total));

  const toggle = async (inv: InvoiceRow) => {
    const link = linked.get(inv.id);
    try {
      if (link) {
        await api.fiscalReceipts.removeInvoiceLink(link.id, report.id, companyId);
      } else {
        await api.fiscalReceipts.addInvoiceLink(report.id, companyId, {
          invoiceId: inv.id,
          amount: inv.totalAmount,
          payMeans: means[inv.id] ?? "CASH",
        });
      }
      await onChanged();
    } catch (err) {
      toast.fail(err);
    }
  };

  return (
    <section className="z-section" data-testid="z-links">
      <h3>{t("zreports.linksTitle")}</h3>
      {invoices.isSuccess && rows.length === 0 ? (
        <p className="muted">{t("zreports.linksNone", { date: formatDateList(report.reportDate) })}</p>
      ) : null}
      {rows.map((inv) => {
        const link = linked.get(inv.id);
        return (
          <div key={inv.id} className="row z-link">
            <label className="check">
              <input type="checkbox" checked={!!link} disabled={!editable} onChange={() => void toggle(inv)} />{" "}
              {inv.fullNumber} · {money(inv.totalAmount)} RON
            </label>
            {link ? (
              <span className="muted">{t(link.payMeans === "CARD" ? "zreports.card" : "zreports.cash")}</span>
            ) : editable ? (
              <select
                aria-label={t("zreports.payMeans")}
                value={means[inv.id] ?? "CASH"}
                onChange={(e) => setMeans({ ...means, [inv.id]: e.target.value })}
              >
                <option value="CASH">{t("zreports.cash")}</option>
                <option value="CARD">{t("zreports.card")}</option>
              </select>
            ) : null}
          </div>
        );
      })}
      <p data-testid="z-direct">
        {t("zreports.direct")} {money(fixed2(rest))} RON
        {rest.digits < 0n ? ` ⚠ ${t("zreports.linksAbove")}` : ""}
      </p>
    </section>
  );
}

function escapeHtml(text: string): string {
  return text.replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);
}

function printReport(d: Detail, companyName: string, t: (key: string) => string) {
  const z = d.receipt;
  const e = (v: unknown) => escapeHtml(String(v ?? ""));
  const vatTotal = d.vatLines.reduce((s, l) => add(s, decOf(l.tva)), ZERO);
  const rows = d.vatLines
    .map(
      (l) =>
        `<tr><td>${e(l.rate)}%</td><td>${e(money(l.baza))}</td><td>${e(money(l.tva))}</td><td>${e(
          money(fixed2(vatSum([l]))),
        )}</td></tr>`,
    )
    .join("");
  const tickets =
    decOf(z.tichete).digits > 0n ? `<p>${e(t("zreports.printTickets"))} ${e(money(z.tichete))} RON</p>` : "";
  const html = `<!doctype html><html><head><meta charset="utf-8"><title>${e(
    t("zreports.printHeading"),
  )}</title><style>body{font-family:monospace;font-size:12px}table{width:100%;border-collapse:collapse}td,th{text-align:right}td:first-child,th:first-child{text-align:left}</style></head><body>
<h3>${e(companyName)}</h3>
<p><b>${e(t("zreports.printHeading"))}</b></p>
<p>${e(t("zreports.printSeries"))} ${e(z.serieCasa)}${e(t("zreports.printNr"))} ${e(z.nrZ)}</p>
<p>${e(t("zreports.printDate"))} ${e(formatDateList(z.reportDate))}</p>
<p>${e(t("zreports.printReceipts"))} ${e(z.nrBonuri)}</p>
<table><tr><th>${e(t("zreports.printRate"))}</th><th>${e(t("zreports.printBase"))}</th><th>${e(
    t("zreports.printVat"),
  )}</th><th>${e(t("zreports.printGross"))}</th></tr>${rows}</table>
<p><b>${e(t("zreports.printTotal"))} ${e(money(z.total))} RON</b></p>
<p>${e(t("zreports.printCash"))} ${e(money(z.numerar))} RON</p>
<p>${e(t("zreports.printCard"))} ${e(money(z.card))} RON</p>
${tickets}
<p>${e(t("zreports.printVatTotal"))} ${e(money(fixed2(vatTotal)))} RON</p>
<p>${e(t("zreports.printFoot"))}</p>
</body></html>`;
  const win = window.open("", "_blank", "width=450,height=600");
  if (!win) return;
  win.document.write(html);
  win.document.close();
  win.print();
}
