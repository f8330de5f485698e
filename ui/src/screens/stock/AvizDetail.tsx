// One delivery note: its issue from stock and its tie to the invoice issued on its basis.
import { useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { api } from "../../api";
import { PageHead, QueryErrorBanner } from "../../components/ui";
import { useCan } from "../../components/useCan";
import { formatMoneyText } from "../../lib/decimal";
import { formatDateShort } from "../../lib/format";
import { LIST_LIMIT } from "../../lib/paging";
import { formatQuantity, formatStoredDecimal } from "../../lib/numbers";
import { toast } from "../../lib/toast";
import type { Invoice, InvoiceDetail, InvoicePage } from "../invoices/rules";
import { InvoicePick } from "./InvoicePick";
import { BackButton, LinesTable, useStockRefresh } from "./DocumentFrame";
import { type Aviz, type AvizLine, useContacts } from "./avize";

/** The company's issued invoices, newest first, to tie a delivery note to. */
function useIssuedInvoices(companyId: string, enabled: boolean) {
  return useQuery<Invoice[]>({
    queryKey: ["invoices", companyId, "aviz-pick"],
    queryFn: async () => {
      const page: InvoicePage = await api.invoices.list({ companyId, page: { offset: 0, limit: LIST_LIMIT } });
      return [...page.items].sort((x, y) => y.issueDate.localeCompare(x.issueDate));
    },
    enabled,
  });
}

export function AvizDetail({ companyId, avizId, onBack }: { companyId: string; avizId: string; onBack: () => void }) {
  const { t } = useTranslation();
  const can = useCan();
  const detail = useQuery<{ aviz: Aviz; lines: AvizLine[] }>({
    queryKey: ["avize", companyId, avizId],
    queryFn: () => api.avize.get(companyId, avizId),
  });
  const contacts = useContacts(companyId);
  const clientName = (id: string) => (contacts.data ?? []).find((c) => c.id === id)?.legalName ?? "—";
  const a = detail.data?.aviz;
  const picking = a?.status === "ISSUED" && !a.invoiceId;
  const issued = useIssuedInvoices(companyId, picking);
  const linked = useQuery<InvoiceDetail>({
    queryKey: ["invoices", "detail", companyId, a?.invoiceId],
    queryFn: () => api.invoices.get(a?.invoiceId ?? "", companyId),
    enabled: !!a?.invoiceId,
  });
  const [invoiceId, setInvoiceId] = useState("");
  const [busy, setBusy] = useState(false);
  const stockRefresh = useStockRefresh(companyId);
  const refresh = () => stockRefresh(["avize", companyId]);
  const issue = async () => {
    setBusy(true);
    try {
      const done: { stockWarning: string | null } = await api.avize.issue(companyId, avizId);
      toast.success(t("stock.avize.issued"));
      if (done.stockWarning) toast.warn(done.stockWarning);
      await refresh();
    } catch (err) {
      toast.fail(err, t("stock.avize.issueFailed"));
    } finally {
      setBusy(false);
    }
  };
  const convert = async () => {
    setBusy(true);
    try {
      await api.avize.convertToInvoice(companyId, avizId, invoiceId.trim());
      toast.success(t("stock.avize.converted"));
      await refresh();
    } catch (err) {
      toast.fail(err, t("stock.avize.convertFailed"));
    } finally {
      setBusy(false);
    }
  };
  return (
    <div className="page" data-testid="aviz-detail">
      <PageHead
        title={a ? t("stock.avize.detailTitle", { number: a.fullNumber }) : t("stock.avize.title")}
        actions={
          <>
            <BackButton onBack={onBack} />
            {a?.status === "DRAFT" && can("issue_aviz") ? (
              <button className="btn primary" disabled={busy} onClick={() => void issue()}>
                {t("stock.avize.issue")}
              </button>
            ) : null}
          </>
        }
      />
      {detail.isError ? <QueryErrorBanner error={detail.error} label={t("stock.avize.queryLabel")} /> : null}
      {a ? (
        <section className="card">
          <p>
            {t("stock.avize.colStatus")}:{" "}
            <span data-testid="aviz-status">{t(`stock.avize.status.${a.status}`, { defaultValue: a.status })}</span>
          </p>
          <p>
            {t("stock.avize.colTotal")}: {formatMoneyText(a.totalAmount)} {a.currency}
          </p>
          {a.invoiceId ? (
            <p data-testid="aviz-invoice">
              {t("stock.avize.invoice")}: {linked.data?.invoice.fullNumber ?? "…"}
            </p>
          ) : null}
          <LinesTable<AvizLine>
            head={false}
            rows={detail.data?.lines ?? []}
            columns={[
              { head: null, cell: (l) => l.position },
              { head: null, cell: (l) => l.name },
              { head: null, num: true, cell: (l) => formatQuantity(l.quantity) },
              { head: null, num: true, cell: (l) => formatStoredDecimal(l.unitPrice) },
              { head: null, num: true, cell: (l) => formatMoneyText(l.subtotalAmount) },
            ]}
          />
          {a.status === "ISSUED" && can("convert_aviz_to_invoice") ? (
            <div className="row">
              <InvoicePick
                name="invoiceId"
                label={t("stock.avize.invoicePick")}
                noneLabel={t("stock.avize.invoicePickNone")}
                options={(issued.data ?? []).map((i) => ({
                  id: i.id,
                  label: [
                    i.fullNumber,
                    clientName(i.contactId),
                    formatDateShort(i.issueDate),
                    `${formatMoneyText(i.totalAmount)} ${i.currency}`,
                  ].join(" · "),
                }))}
                value={invoiceId}
                onChange={setInvoiceId}
              />
              <button className="btn" disabled={busy || !invoiceId.trim()} onClick={() => void convert()}>
                {t("stock.avize.convert")}
              </button>
            </div>
          ) : null}
        </section>
      ) : null}
    </div>
  );
}
