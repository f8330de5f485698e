// One issued invoice: its state, lines, client, details and every action that applies to it.
import { useEffect, useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { Link, useNavigate, useParams } from "@tanstack/react-router";
import { useTranslation } from "react-i18next";
import { api, errorText } from "../../api";
import { Chip, Modal, PageHead } from "../../components/ui";
import { copyText, failureText, openPath, readTextFile } from "../../components/viewers/files";
import { openPdfViewer, openXmlViewer } from "../../components/viewers/store";
import { confirmDialog } from "../../lib/dialog";
import { add, type Dec, formatDec, formatMoneyText, parseDec, sub, ZERO } from "../../lib/decimal";
import { formatDateList, formatDateShort, localToday } from "../../lib/format";
import { keys } from "../../lib/queryClient";
import { toast } from "../../lib/toast";
import type { Company } from "../../lib/types";
import { useAppState } from "../../state/appState";
import type { Contact } from "../contacts/contactRules";
import { EfacturaCard } from "./EfacturaCard";
import {
  InvoicePaymentsCard,
  paidStepLine,
  RecordPaymentDialog,
  usePaymentSummary,
} from "../payments/InvoicePaymentsCard";
import {
  advanceFigures,
  daysBetween,
  initialsOf,
  invoiceMailto,
  nextMonthSameDay,
  notesShown,
  num,
  progressStep,
  submissionDeadline,
  type Invoice,
  type InvoiceDetail,
  type InvoicePage,
} from "./rules";
import "./invoices.css";
import { NumberInput } from "../../components/NumberInput";
import { useCan } from "../../components/useCan";
import { formatRate } from "../../lib/numbers";

type Dialog = "none" | "storno" | "devalidate" | "advance" | "template" | "payment";

interface Settlement {
  id: string;
  createdAt: number;
  advanceInvoiceId: string;
  advanceBase: string;
  advanceVat: string;
  advanceVatRate: string;
}

const STATUS_TONE: Record<string, "ok" | "warn" | "danger" | "muted"> = {
  DRAFT: "muted",
  QUEUED: "warn",
  SUBMITTED: "muted",
  VALIDATED: "ok",
  REJECTED: "danger",
  STORNED: "warn",
};

function two(n: number) {
  return String(n).padStart(2, "0");
}

function timeText(seconds: number | null | undefined): string {
  if (!seconds) return "—";
  const d = new Date(seconds * 1000);
  return `${formatDateList(d)}, ${two(d.getHours())}:${two(d.getMinutes())}`;
}

/** What the online invoicing service answered for a pushed invoice, in a few words. */
export function pushResult(answer: unknown): string {
  if (typeof answer === "string") return answer;
  if (answer && typeof answer === "object") {
    const a = answer as Record<string, unknown>;
    const number = [a.series, a.number].filter((v) => typeof v === "string" && v !== "").join(" ");
    if (number) return number;
    if (typeof a.message === "string" && a.message) return a.message;
  }
  return JSON.stringify(answer ?? "");
}

export function InvoiceDetailPage() {
  const { t } = useTranslation();
  const { id } = useParams({ strict: false }) as { id: string };
  const companyId = useAppState((s) => s.activeCompanyId);
  const detail = useQuery<InvoiceDetail>({
    queryKey: ["invoices", "detail", companyId, id],
    queryFn: () => api.invoices.get(id, companyId),
    enabled: !!companyId,
    retry: false,
  });
  if (!companyId) return <Plain title={t("detail.title")} line={t("detail.noCompany")} />;
  if (detail.isPending) return <Plain title={t("detail.title")} line={t("detail.loading")} />;
  if (!detail.data) return <Plain title={t("detail.title")} line={t("detail.notFound")} />;
  return <Detail key={id} companyId={companyId} detail={detail.data} />;
}

function Plain({ title, line }: { title: string; line: string }) {
  return (
    <div className="page" data-testid="invoice-detail">
      <PageHead title={title} />
      <p className="muted">{line}</p>
    </div>
  );
}

function Detail({ companyId, detail }: { companyId: string; detail: InvoiceDetail }) {
  const { t } = useTranslation();
  const qc = useQueryClient();
  const navigate = useNavigate();
  const inv = detail.invoice;
  const [error, setError] = useState("");
  const [info, setInfo] = useState("");
  const [dialog, setDialog] = useState<Dialog>("none");
  const [menuOpen, setMenuOpen] = useState(false);
  const [busy, setBusy] = useState<string | null>(null);
  const can = useCan();

  const company = useQuery<Company>({ queryKey: keys.company(companyId), queryFn: () => api.companies.get(companyId) });
  const contact = useQuery<Contact>({
    queryKey: ["contacts", companyId, "one", inv.contactId],
    queryFn: () => api.contacts.get(inv.contactId, companyId),
    retry: false,
  });
  const payment = usePaymentSummary(companyId, inv.id);
  const settlements = useQuery<Settlement[]>({
    queryKey: ["advance_settlements", companyId, inv.id],
    queryFn: () => api.advanceSettlements.list(companyId, inv.id),
    enabled: inv.invoiceKind === "standard",
    retry: false,
  });

  // The advances a final invoice settles: their numbers for the deduction lines.
  const settled = settlements.data ?? [];
  const advances = useQuery<Record<string, { fullNumber: string; issueDate: string }>>({
    queryKey: ["advance_settlements", companyId, inv.id, "advances", settled.map((s) => s.advanceInvoiceId)],
    queryFn: async () => {
      const found = await Promise.all(
        settled.map((s) => api.invoices.get(s.advanceInvoiceId, companyId) as Promise<InvoiceDetail>),
      );
      return Object.fromEntries(
        found.map((d) => [d.invoice.id, { fullNumber: d.invoice.fullNumber, issueDate: d.invoice.issueDate }]),
      );
    },
    enabled: settled.length > 0,
    retry: false,
  });
  const deducted = (text: string, pick: (s: Settlement) => Dec) =>
    settled.reduce((acc, s) => sub(acc, pick(s)), parseDec(text) ?? ZERO);
  const baseOf = (s: Settlement) => parseDec(s.advanceBase) ?? ZERO;
  const vatOf = (s: Settlement) => parseDec(s.advanceVat) ?? ZERO;
  const shownSubtotal = formatDec(deducted(inv.subtotalAmount, baseOf));
  const shownVat = formatDec(deducted(inv.vatAmount, vatOf));
  const shownTotal = formatDec(deducted(inv.totalAmount, (s) => add(baseOf(s), vatOf(s))));

  useEffect(() => {
    if (!menuOpen) return;
    const close = (e: MouseEvent) => {
      if (!(e.target as HTMLElement).closest(".menu-wrap")) setMenuOpen(false);
    };
    document.addEventListener("mousedown", close);
    return () => document.removeEventListener("mousedown", close);
  }, [menuOpen]);

  const refresh = async () => {
    await qc.invalidateQueries({ queryKey: ["invoices"] });
  };
  const act = async (name: string, body: () => Promise<void>, fallback: string) => {
    setBusy(name);
    try {
      await body();
    } catch (err) {
      setError(errorText(err, fallback));
    } finally {
      setBusy(null);
    }
  };

  const duplicate = () =>
    act(
      "duplicate",
      async () => {
        const copy = (await api.invoices.duplicate(inv.id, companyId)) as Invoice | string;
        toast.success(t("detail.duplicated"));
        await refresh();
        void navigate({ to: "/invoices/$id", params: { id: typeof copy === "string" ? copy : copy.id } });
      },
      t("detail.duplicateFailed"),
    );
  const storno = (reason: string) =>
    act(
      "storno",
      async () => {
        const created = (await api.invoices.storno(inv.id, companyId, reason)) as Invoice;
        await refresh();
        setInfo(t("detail.stornoCreated", { nr: created.fullNumber }));
        void navigate({ to: "/invoices/$id", params: { id: created.id } });
      },
      t("detail.stornoFailed"),
    );
  const devalidate = () =>
    act(
      "devalidate",
      async () => {
        try {
          await api.invoices.devalidate(inv.id, companyId);
          toast.success(t("detail.devalidated"));
          await refresh();
        } finally {
          setDialog("none");
        }
      },
      t("detail.devalidateFailed"),
    );
  const reopen = () =>
    act(
      "reopen",
      async () => {
        await api.invoices.reopenRejected(inv.id, companyId);
        toast.success(t("detail.reopened"));
        await refresh();
      },
      t("detail.reopenFailed"),
    );
  const docName = (ext: string) => `${inv.fullNumber || t("documents.fallbackName")}.${ext}`;
  const generatePdf = () =>
    act(
      "pdf",
      async () => {
        const path = await api.ubl.generatePdf(inv.id, companyId);
        toast.success(t("detail.pdfDone"));
        await refresh();
        try {
          await openPdfViewer(String(path), docName("pdf"));
        } catch (err) {
          toast.error(t("documents.pdfOpenFailed", { error: failureText(err) }));
        }
      },
      t("detail.pdfFailed"),
    );
  const generateXml = () =>
    act(
      "xml",
      async () => {
        await api.ubl.generateXml(inv.id, companyId);
        toast.success(t("detail.xmlDone"));
        await refresh();
      },
      t("detail.xmlFailed"),
    );
  const viewXml = () =>
    act(
      "viewXml",
      async () => {
        const path = await api.ubl.generateXml(inv.id, companyId);
        const xml = await readTextFile(String(path));
        await refresh();
        openXmlViewer({ xml, name: docName("xml"), docKey: "INVOICE" });
      },
      t("detail.xmlFailed"),
    );
  const [copied, setCopied] = useState(false);
  const copyXml = async () => {
    try {
      await copyText(await readTextFile(inv.xmlPath!));
      setCopied(true);
      setTimeout(() => setCopied(false), 2000);
    } catch {
      setError(t("documents.copyFailed"));
    }
  };
  const verify = () =>
    act(
      "verify",
      async () => {
        const r = (await api.invoices.verifyFiles(inv.id, companyId)) as { xml: string; pdf: string };
        setInfo(
          `${t("detail.verifyXml")} ${t(`detail.fileStates.${r.xml}`, { defaultValue: r.xml })} ${t("detail.verifyPdf")} ${t(
            `detail.fileStates.${r.pdf}`,
            { defaultValue: r.pdf },
          )}.`,
        );
      },
      t("detail.verifyFailed"),
    );
  const undoSettlement = async (s: Settlement) => {
    const yes = await confirmDialog(t("detail.undoConfirm"), t("detail.settlementsCard"));
    if (!yes) return;
    try {
      await api.advanceSettlements.delete(s.id, companyId);
      toast.success(t("detail.undone"));
      await qc.invalidateQueries({ queryKey: ["advance_settlements", companyId, inv.id] });
    } catch (err) {
      setError(errorText(err, t("detail.undoFailed")));
    }
  };
  const pushSmartbill = () =>
    act(
      "smartbill",
      async () => {
        const r = await api.integrations.smartbillPush(companyId, inv.id);
        setError("");
        setInfo(t("detail.smartbillPushed", { result: pushResult(r) }));
      },
      t("detail.smartbillFailed"),
    );
  const mailClient = async (email: string) => {
    setMenuOpen(false);
    const link = invoiceMailto(email, inv, formatMoneyText(inv.totalAmount));
    try {
      await window.__TOVANEL_IPC__!.invoke("plugin:opener|open_url", { url: link });
    } catch (err) {
      setError(errorText(err, t("detail.emailFailed")));
    }
  };

  const c = contact.data;
  const isStornoInvoice = !!inv.stornoOfInvoiceId || (inv.notes ?? "").startsWith("STORNO_OF:");
  const canStorno = inv.status === "VALIDATED" && !isStornoInvoice;
  const step = progressStep(inv, payment.data?.paymentStatus);
  const deadline =
    inv.issueDate >= "2026-01-01" && ["DRAFT", "QUEUED", "REJECTED"].includes(inv.status)
      ? submissionDeadline(inv.issueDate)
      : null;
  const daysLeft = deadline ? daysBetween(localToday(), deadline) : 0;

  return (
    <div className="page" data-testid="invoice-detail">
      <div className="crumb">
        <Link to="/invoices">{t("detail.crumb")}</Link> › {inv.fullNumber}
      </div>
      <PageHead
        title={
          <>
            <span data-testid="invoice-number">{inv.fullNumber}</span>{" "}
            <Chip tone={STATUS_TONE[inv.status] ?? "muted"}>
              {t(`detail.status.${inv.status}`, { defaultValue: inv.status })}
            </Chip>
            {inv.invoiceKind === "advance" ? (
              <>
                {" "}
                <Chip tone="warn">{t("detail.advanceChip")}</Chip>
              </>
            ) : null}
          </>
        }
        line={[
          c?.legalName,
          t("detail.issued", { date: formatDateList(inv.issueDate) }),
          t("detail.due", { date: formatDateList(inv.dueDate) }),
        ]
          .filter(Boolean)
          .join(" · ")}
        actions={
          <>
            {can("generate_invoice_pdf") ? (
              <button className="btn" disabled={busy === "pdf"} onClick={() => void generatePdf()}>
                PDF
              </button>
            ) : null}
            {can("generate_invoice_xml") ? (
              <>
                <button className="btn" disabled={busy === "xml"} onClick={() => void generateXml()}>
                  {inv.xmlPath ? "XML" : t("detail.generateXml")}
                </button>
                <button className="btn" disabled={busy === "viewXml"} onClick={() => void viewXml()}>
                  {t("documents.viewXml")}
                </button>
              </>
            ) : null}
            {canStorno && can("storno_invoice") ? (
              <button className="btn danger" onClick={() => setDialog("storno")}>
                {t("detail.storno")}
              </button>
            ) : null}
            {(inv.status === "DRAFT" || (inv.status === "VALIDATED" && !inv.anafUploadId)) &&
            inv.invoiceKind === "standard" &&
            can("create_advance_settlement") ? (
              <button className="btn" onClick={() => setDialog("advance")}>
                {t("detail.advance")}
              </button>
            ) : null}
            {inv.status === "VALIDATED" && !inv.anafUploadId && can("devalidate_invoice") ? (
              <button className="btn" disabled={busy === "devalidate"} onClick={() => setDialog("devalidate")}>
                {busy === "devalidate" ? t("detail.devalidating") : t("detail.devalidate")}
              </button>
            ) : null}
            {inv.status !== "DRAFT" && inv.status !== "STORNED" && can("add_payment") ? (
              <button className="btn" onClick={() => setDialog("payment")}>
                {t("detail.recordPayment")}
              </button>
            ) : null}
            <span className="menu-wrap">
              <button className="btn" onClick={() => setMenuOpen(!menuOpen)}>
                {t("detail.more")}
              </button>
              {menuOpen ? (
                <div className="row-menu" role="menu" data-testid="detail-menu">
                  <div className="menu-title">{t("detail.menuActions")}</div>
                  {inv.status === "DRAFT" && can("update_invoice_draft") ? (
                    <button onClick={() => void navigate({ to: "/invoices/$id/edit", params: { id: inv.id } })}>
                      {t("detail.edit")}
                    </button>
                  ) : null}
                  {can("duplicate_invoice") ? (
                    <button
                      onClick={() => {
                        setMenuOpen(false);
                        void duplicate();
                      }}
                    >
                      {t("detail.duplicate")}
                    </button>
                  ) : null}
                  <button title={t("detail.printTitle")} onClick={() => window.print()}>
                    {t("detail.print")}
                  </button>
                  {can("create_recurring_invoice") ? (
                    <button
                      onClick={() => {
                        setMenuOpen(false);
                        setDialog("template");
                      }}
                    >
                      {t("detail.template")}
                    </button>
                  ) : null}
                  {inv.xmlPath || inv.pdfPath ? (
                    <button
                      onClick={() => {
                        setMenuOpen(false);
                        void verify();
                      }}
                    >
                      {busy === "verify" ? t("detail.verifying") : t("detail.verify")}
                    </button>
                  ) : null}
                  <div className="menu-title">{t("detail.menuSend")}</div>
                  {contact.data?.email?.trim() ? (
                    <button onClick={() => void mailClient(contact.data!.email!)}>{t("detail.emailClient")}</button>
                  ) : null}
                  {can("smartbill_push_invoice") ? (
                    <button
                      disabled={busy === "smartbill"}
                      onClick={() => {
                        setMenuOpen(false);
                        void pushSmartbill();
                      }}
                    >
                      {t("detail.smartbill")}
                    </button>
                  ) : null}
                  {inv.xmlPath ? (
                    <button onClick={() => void copyXml()}>
                      {copied ? t("documents.copied") : t("detail.copyXml")}
                    </button>
                  ) : null}
                </div>
              ) : null}
            </span>
          </>
        }
      />
      {error ? (
        <div className="banner danger" role="alert">
          <b>{t("detail.errorTitle")}</b> {error}{" "}
          <button className="icon-btn" aria-label={t("shared.common.close")} onClick={() => setError("")}>
            ×
          </button>
        </div>
      ) : info ? (
        <div className="banner" data-testid="info-banner">
          {info}{" "}
          <button className="icon-btn" aria-label={t("shared.common.close")} onClick={() => setInfo("")}>
            ×
          </button>
        </div>
      ) : null}
      {inv.status === "DRAFT" && isStornoInvoice ? (
        <div className="banner warn">
          <b>{t("detail.stornoDraftTitle")}</b> {t("detail.stornoDraftText")}
        </div>
      ) : null}
      {inv.status === "REJECTED" ? (
        <div className="banner danger">
          <b>{t("detail.rejectedTitle")}</b> {t("detail.rejectedText")}
          {inv.rejectionReason ? ` ${t("detail.reason", { reason: inv.rejectionReason })}` : ""}{" "}
          {can("reopen_rejected_invoice") ? (
            <button className="btn small" disabled={busy === "reopen"} onClick={() => void reopen()}>
              {t("detail.reopen")}
            </button>
          ) : null}
        </div>
      ) : null}
      {["DRAFT", "QUEUED", "SUBMITTED", "REJECTED"].includes(inv.status) ? (
        <div className="banner" data-testid="booking-waits">
          {t("detail.bookingWaits")}
        </div>
      ) : null}
      {deadline ? (
        <div
          className={daysLeft < 0 ? "banner danger" : daysLeft <= 1 ? "banner warn" : "banner"}
          data-testid="deadline"
        >
          {t("detail.deadline")} {formatDateShort(deadline)}{" "}
          {daysLeft < 0
            ? t("detail.deadlinePassed", { count: -daysLeft })
            : t("detail.deadlineLeft", { count: daysLeft })}
        </div>
      ) : null}
      <div className="timeline" data-testid="timeline">
        {[
          [t("detail.stepDraft"), timeText(inv.createdAt)],
          [t("detail.stepSent"), inv.status === "QUEUED" ? t("detail.queued") : timeText(inv.anafSubmittedAt)],
          inv.status === "REJECTED"
            ? [t("detail.stepRejected"), timeText(inv.anafRejectedAt)]
            : [t("detail.stepValidated"), timeText(inv.anafValidatedAt)],
          [t("detail.stepPaid"), paidStepLine(t, inv, payment.data)],
        ].map(([label, sub], i) => (
          <div
            key={label}
            className={`step ${i === 2 && inv.status === "REJECTED" ? "failed" : i < step ? "done" : i === step ? "current" : ""}`}
          >
            <b>{label}</b>
            <div className="muted small">{sub}</div>
          </div>
        ))}
      </div>
      <div className="detail-grid">
        <div className="stack">
          <section className="card" data-testid="detail-lines">
            <div className="card-head">
              <h3>{t("detail.linesCard")}</h3>
            </div>
            {detail.lines.length === 0 ? (
              <p className="muted">{t("detail.noLines")}</p>
            ) : (
              <table className="table invoice-table">
                <thead>
                  <tr>
                    <th>{t("detail.colItem")}</th>
                    <th className="num">{t("detail.colQty")}</th>
                    <th>{t("detail.colUnit")}</th>
                    <th className="num">{t("detail.colPrice")}</th>
                    <th>{t("detail.colVat")}</th>
                    <th className="num">{t("detail.colValue")}</th>
                  </tr>
                </thead>
                <tbody>
                  {detail.lines.map((l) => (
                    <tr key={l.id}>
                      <td>
                        {l.name}
                        {l.description ? <div className="muted small">{l.description}</div> : null}
                      </td>
                      <td className="num">{formatRate(l.quantity)}</td>
                      <td>{l.unit}</td>
                      <td className="num">{formatMoneyText(l.unitPrice)}</td>
                      <td>
                        {formatRate(l.vatRate)}% · {l.vatCategory}
                      </td>
                      <td className="num">{formatMoneyText(l.subtotalAmount)}</td>
                    </tr>
                  ))}
                  {settled.map((s) => {
                    const advance = advances.data?.[s.advanceInvoiceId];
                    const number = advance?.fullNumber ?? "…";
                    return (
                      <tr key={s.id} data-testid="deduction-line">
                        <td>
                          {t("detail.deductionLine", { number })}
                          <div className="muted small">
                            {t("detail.deductionNote", { number, date: formatDateShort(advance?.issueDate) })}
                          </div>
                        </td>
                        <td className="num">-1</td>
                        <td>buc</td>
                        <td className="num">{formatMoneyText(s.advanceBase)}</td>
                        <td>{num(s.advanceVatRate)}%</td>
                        <td className="num">{formatDec(sub(ZERO, baseOf(s)))}</td>
                      </tr>
                    );
                  })}
                </tbody>
              </table>
            )}
            <div className="list-foot" data-testid="detail-totals">
              <span>
                {t("detail.subtotal")} {shownSubtotal} · {t("detail.vat")} {shownVat}
                {settled.length > 0 ? <span className="muted small"> ({t("detail.afterAdvance")})</span> : null}
              </span>
              <b>
                {t("detail.total")} {shownTotal} {inv.currency}
              </b>
            </div>
          </section>
          <EfacturaCard companyId={companyId} detail={detail} timeText={timeText} onError={setError} onInfo={setInfo} />
          {settlements.data && settlements.data.length > 0 ? (
            <section className="card" data-testid="settlements-card">
              <div className="card-head">
                <h3>{t("detail.settlementsCard")}</h3>
              </div>
              <ul className="checks">
                {settlements.data.map((s) => (
                  <li key={s.id}>
                    <b>
                      {t("detail.settlementRow", {
                        base: formatMoneyText(s.advanceBase),
                        vat: formatMoneyText(s.advanceVat),
                        rate: formatRate(s.advanceVatRate),
                      })}
                    </b>
                    <small className="muted">{timeText(s.createdAt)}</small>
                    {can("delete_advance_settlement") ? (
                      <button className="btn small" onClick={() => void undoSettlement(s)}>
                        {t("detail.undo")}
                      </button>
                    ) : null}
                  </li>
                ))}
              </ul>
            </section>
          ) : null}
        </div>
        <div className="stack">
          <section className="card" data-testid="client-card">
            <div className="card-head">
              <h3>{t("detail.clientCard")}</h3>
              <Link to="/contacts">{t("detail.viewContact")}</Link>
            </div>
            {c ? (
              <div>
                <span className="avatar">{initialsOf(c.legalName)}</span> <b>{c.legalName}</b>
                <dl>
                  <dt>CUI</dt>
                  <dd>{c.cui || "—"}</dd>
                  <dt>{t("detail.address")}</dt>
                  <dd>{[c.address, c.city, c.county].filter(Boolean).join(", ") || "—"}</dd>
                  <dt>{t("detail.email")}</dt>
                  <dd>{c.email || "—"}</dd>
                  <dt>{t("detail.phone")}</dt>
                  <dd>{c.phone || "—"}</dd>
                  <dt>{c.vatPayer ? t("detail.payer") : t("detail.nonPayer")}</dt>
                  <dd>
                    {t("detail.cashVat")} {c.cashVat ? t("shared.common.yes") : t("shared.common.no")}
                  </dd>
                </dl>
              </div>
            ) : (
              <p className="muted">
                {t("detail.clientId")} {inv.contactId}
              </p>
            )}
          </section>
          <section className="card" data-testid="details-card">
            <div className="card-head">
              <h3>{t("detail.detailsCard")}</h3>
            </div>
            <dl>
              <dt>{t("detail.series")}</dt>
              <dd>{inv.series}</dd>
              <dt>{t("detail.supplier")}</dt>
              <dd>{company.data ? `${company.data.legalName} · ${company.data.cui}` : "—"}</dd>
              <dt>{t("detail.currency")}</dt>
              <dd>{inv.currency}</dd>
              {inv.exchangeRate ? (
                <>
                  <dt>{t("detail.rate")}</dt>
                  <dd>{formatRate(inv.exchangeRate, 4)}</dd>
                </>
              ) : null}
              <dt>{t("detail.attachments")}</dt>
              <dd>
                {inv.xmlPath ? <div>{inv.fullNumber}.xml · UBL 2.1 CIUS-RO</div> : null}
                {inv.pdfPath ? <div>{inv.fullNumber}.pdf · PDF A4</div> : null}
                {inv.signatureXmlPath ? (
                  <div data-testid="signed-archive">
                    {inv.fullNumber}_semnat.zip · {t("detail.signedArchive")}{" "}
                    <button
                      type="button"
                      className="link"
                      onClick={() =>
                        void openPath(inv.signatureXmlPath!).catch((err: unknown) =>
                          setError(errorText(err, t("detail.signedArchiveFailed"))),
                        )
                      }
                    >
                      {t("detail.open")}
                    </button>
                  </div>
                ) : null}
                {!inv.xmlPath && !inv.pdfPath ? t("detail.noFiles") : null}
              </dd>
              {notesShown(inv.notes) ? (
                <>
                  <dt>{t("detail.notes")}</dt>
                  <dd className="pre">{notesShown(inv.notes)}</dd>
                </>
              ) : null}
            </dl>
          </section>
          <InvoicePaymentsCard companyId={companyId} invoice={inv} />
        </div>
      </div>
      {dialog === "storno" ? (
        <StornoDialog
          number={inv.fullNumber}
          onClose={() => setDialog("none")}
          onConfirm={(reason) => {
            setDialog("none");
            void storno(reason);
          }}
        />
      ) : null}
      {dialog === "devalidate" ? (
        <Modal title={t("detail.devalidateTitle")} onClose={() => setDialog("none")}>
          <p>
            <b>{t("detail.operation")}</b>
          </p>
          <ul>
            <li>{t("detail.devalidate1")}</li>
            <li>{t("detail.devalidate2")}</li>
            <li>{t("detail.devalidate3", { nr: inv.fullNumber })}</li>
          </ul>
          <div className="banner warn">{t("detail.devalidateWarn")}</div>
          <div className="row end">
            <button className="btn" onClick={() => setDialog("none")}>
              {t("detail.cancel")}
            </button>
            <button className="btn primary" disabled={busy === "devalidate"} onClick={() => void devalidate()}>
              {t("detail.devalidate")}
            </button>
          </div>
        </Modal>
      ) : null}
      {dialog === "template" ? (
        <TemplateDialog companyId={companyId} detail={detail} onClose={() => setDialog("none")} />
      ) : null}
      {dialog === "payment" ? (
        <RecordPaymentDialog companyId={companyId} invoice={inv} onClose={() => setDialog("none")} />
      ) : null}
      {dialog === "advance" ? (
        <AdvanceDialog companyId={companyId} invoice={inv} onClose={() => setDialog("none")} />
      ) : null}
    </div>
  );
}

function StornoDialog({
  number,
  onClose,
  onConfirm,
}: {
  number: string;
  onClose: () => void;
  onConfirm: (reason: string) => void;
}) {
  const { t } = useTranslation();
  const [reason, setReason] = useState("");
  return (
    <Modal title={t("detail.stornoTitle")} onClose={onClose}>
      <p className="muted">
        {number} · {t("detail.stornoSub")}
      </p>
      <label className="field">
        {t("detail.stornoReason")} *
        <textarea name="reason" rows={3} value={reason} onChange={(e) => setReason(e.target.value)} />
      </label>
      <p className="muted small">{t("detail.stornoFoot")}</p>
      <div className="row end">
        <button className="btn" onClick={onClose}>
          {t("detail.cancel")}
        </button>
        <button className="btn danger" disabled={!reason.trim()} onClick={() => onConfirm(reason.trim())}>
          {t("detail.stornoConfirm")}
        </button>
      </div>
    </Modal>
  );
}

function TemplateDialog({
  companyId,
  detail,
  onClose,
}: {
  companyId: string;
  detail: InvoiceDetail;
  onClose: () => void;
}) {
  const { t } = useTranslation();
  const qc = useQueryClient();
  const inv = detail.invoice;
  const [name, setName] = useState(t("detail.templateName", { nr: inv.fullNumber }));
  const [frequency, setFrequency] = useState("monthly");
  const [error, setError] = useState("");
  const [saving, setSaving] = useState(false);
  const create = async () => {
    if (!name.trim()) {
      toast.warn(t("detail.templateNeedName"));
      return;
    }
    setSaving(true);
    const today = new Date();
    try {
      await api.recurring.create({
        companyId,
        templateName: name.trim(),
        clientId: inv.contactId,
        frequency,
        nextIssueDate: nextMonthSameDay(today),
        dayOfMonth: today.getDate(),
        autoSubmitAnaf: false,
        series: inv.series,
        linesJson: JSON.stringify(
          detail.lines.map((l) => ({
            name: l.name,
            quantity: num(l.quantity),
            unit: l.unit || "buc",
            unitPrice: num(l.unitPrice),
            vatRate: num(l.vatRate),
            vatCategory: l.vatCategory,
          })),
        ),
      });
      toast.success(t("detail.templateCreated"));
      await qc.invalidateQueries({ queryKey: ["recurring"] });
      onClose();
    } catch (err) {
      setError(errorText(err, t("detail.templateFailed")));
    } finally {
      setSaving(false);
    }
  };
  return (
    <Modal title={t("detail.templateTitle")} onClose={onClose}>
      <label className="field">
        {t("detail.templateNameLabel")}
        <input name="templateName" value={name} onChange={(e) => setName(e.target.value)} />
      </label>
      <label className="field">
        {t("detail.templateFrequency")}
        <select name="frequency" value={frequency} onChange={(e) => setFrequency(e.target.value)}>
          <option value="monthly">{t("recurring.freq.monthly")}</option>
          <option value="quarterly">{t("recurring.freq.quarterly")}</option>
          <option value="annual">{t("recurring.freq.annual")}</option>
        </select>
      </label>
      {error ? (
        <div className="banner danger" role="alert">
          {error}
        </div>
      ) : null}
      <p className="muted small">{t("detail.templateFoot")}</p>
      <div className="row end">
        <button className="btn" onClick={onClose}>
          {t("detail.cancel")}
        </button>
        <button className="btn primary" disabled={saving} onClick={() => void create()}>
          {t("detail.templateCreate")}
        </button>
      </div>
    </Modal>
  );
}

function AdvanceDialog({
  companyId,
  invoice: inv,
  onClose,
}: {
  companyId: string;
  invoice: Invoice;
  onClose: () => void;
}) {
  const { t } = useTranslation();
  const qc = useQueryClient();
  const [chosen, setChosen] = useState("");
  const [base, setBase] = useState("");
  const [error, setError] = useState("");
  const list = useQuery<InvoicePage>({
    queryKey: ["invoices", companyId, "validated-all"],
    queryFn: () => api.invoices.list({ companyId, statuses: ["VALIDATED"], page: { offset: 0, limit: 10000 } }),
  });
  const candidates = (list.data?.items ?? []).filter(
    (i) => i.invoiceKind === "advance" && i.contactId === inv.contactId && i.id !== inv.id,
  );
  const advance = candidates.find((c) => c.id === chosen);
  const save = async () => {
    if (!advance) return setError(t("detail.advanceNeedOne"));
    const f = advanceFigures(advance, base);
    if (!f) return setError(t("shared.number.invalid"));
    try {
      await api.advanceSettlements.create({
        companyId,
        finalInvoiceId: inv.id,
        advanceInvoiceId: advance.id,
        advanceBase: f.base,
        advanceVat: f.vat,
        advanceVatRate: f.rate,
      });
      toast.success(t("detail.advanceDone"));
      await qc.invalidateQueries({ queryKey: ["advance_settlements", companyId, inv.id] });
      onClose();
    } catch (err) {
      setError(errorText(err, t("detail.advanceFailed")));
    }
  };
  return (
    <Modal title={t("detail.advanceTitle")} onClose={onClose}>
      <p className="muted">
        {inv.fullNumber} · {t("detail.advanceSub")}
      </p>
      {list.isSuccess && candidates.length === 0 ? <p className="muted">{t("detail.advanceNone")}</p> : null}
      <label className="field">
        {t("detail.advanceInvoice")}
        <select
          value={chosen}
          onChange={(e) => {
            setChosen(e.target.value);
            const a = candidates.find((c) => c.id === e.target.value);
            if (a) setBase(a.subtotalAmount);
          }}
        >
          <option value="">—</option>
          {candidates.map((a) => (
            <option key={a.id} value={a.id}>
              {a.fullNumber} · {formatDec(parseDec(a.totalAmount) ?? ZERO)}
            </option>
          ))}
        </select>
      </label>
      <label className="field">
        {t("detail.advanceBase")}
        <NumberInput name="advanceBase" value={base} onChange={setBase} />
        <small className="muted">{t("detail.advanceHint")}</small>
      </label>
      {error ? (
        <div className="banner danger" role="alert">
          {error}
        </div>
      ) : null}
      <p className="muted small">{t("detail.advanceFoot")}</p>
      <div className="row end">
        <button className="btn" onClick={onClose}>
          {t("detail.cancel")}
        </button>
        <button className="btn primary" onClick={() => void save()}>
          {t("detail.advanceSave")}
        </button>
      </div>
    </Modal>
  );
}
