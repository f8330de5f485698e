// One issued invoice: its state, lines, client, details and every action that applies to it.
import { useEffect, useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { Link, useNavigate, useParams } from "@tanstack/react-router";
import { useTranslation } from "react-i18next";
import { api, errorText } from "../../api";
import { Chip, PageHead } from "../../components/ui";
import { copyText, failureText, readTextFile } from "../../components/viewers/files";
import { openPdfViewer, openXmlViewer } from "../../components/viewers/store";
import { formatMoneyText } from "../../lib/decimal";
import { formatDateList } from "../../lib/format";
import { keys } from "../../lib/queryClient";
import { toast } from "../../lib/toast";
import type { Company } from "../../lib/types";
import { useAppState } from "../../state/appState";
import type { Contact } from "../partners/contacts/contactRules";
import { EfacturaCard } from "./EfacturaCard";
import { AdvanceDialog } from "./AdvanceDialog";
import { ClientCard } from "./ClientCard";
import { DevalidateDialog } from "./DevalidateDialog";
import { InvoiceFactsCard } from "./InvoiceFactsCard";
import { InvoiceLinesCard } from "./InvoiceLinesCard";
import { StockNote } from "./StockNote";
import { SettlementsCard, type Settlement } from "./SettlementsCard";
import { InvoiceTimeline } from "./InvoiceTimeline";
import { StornoDialog } from "./StornoDialog";
import { TemplateDialog } from "./TemplateDialog";
import { InvoicePaymentsCard, RecordPaymentDialog } from "../payments/InvoicePaymentsCard";
import { invoiceMailto, owedOf, timeText, type Invoice, type InvoiceDetail } from "./rules";
import "../../components/documents.css";
import { useCan } from "../../components/useCan";

type Dialog = "none" | "storno" | "devalidate" | "advance" | "template" | "payment";

const STATUS_TONE: Record<string, "ok" | "warn" | "danger" | "muted"> = {
  DRAFT: "muted",
  QUEUED: "warn",
  SUBMITTED: "muted",
  VALIDATED: "ok",
  REJECTED: "danger",
  STORNED: "warn",
};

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
  const settlements = useQuery<Settlement[]>({
    queryKey: ["advance_settlements", companyId, inv.id],
    queryFn: () => api.advanceSettlements.list(companyId, inv.id),
    enabled: inv.invoiceKind === "standard",
    retry: false,
  });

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
    const link = invoiceMailto(email, inv, formatMoneyText(owedOf(inv)));
    try {
      await window.__TOVANEL_IPC__!.invoke("plugin:opener|open_url", { url: link });
    } catch (err) {
      setError(errorText(err, t("detail.emailFailed")));
    }
  };

  const c = contact.data;
  const isStornoInvoice = !!inv.stornoOfInvoiceId || (inv.notes ?? "").startsWith("STORNO_OF:");
  const canStorno = inv.status === "VALIDATED" && !isStornoInvoice;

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
      <InvoiceTimeline companyId={companyId} invoice={inv} />
      <div className="detail-grid">
        <div className="stack">
          <InvoiceLinesCard companyId={companyId} detail={detail} settled={settlements.data ?? []} />
          {inv.status === "VALIDATED" ? (
            <StockNote companyId={companyId} invoiceId={inv.id} lineNames={detail.lines.map((l) => l.name)} />
          ) : null}
          <EfacturaCard companyId={companyId} detail={detail} timeText={timeText} onError={setError} onInfo={setInfo} />
          {settlements.data && settlements.data.length > 0 ? (
            <SettlementsCard
              companyId={companyId}
              invoiceId={inv.id}
              settlements={settlements.data}
              onError={setError}
            />
          ) : null}
        </div>
        <div className="stack">
          <ClientCard contact={c} contactId={inv.contactId} />
          <InvoiceFactsCard invoice={inv} company={company.data} onError={setError} />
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
        <DevalidateDialog
          number={inv.fullNumber}
          busy={busy === "devalidate"}
          onClose={() => setDialog("none")}
          onConfirm={() => void devalidate()}
        />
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
