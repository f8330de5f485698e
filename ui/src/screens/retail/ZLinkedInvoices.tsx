// The invoices a Z report collected through the register, and what is left for receipts.
import { useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { api } from "../../api";
import { useCan } from "../../components/useCan";
import { formatDateList } from "../../lib/format";
import { sub } from "../../lib/decimal";
import { toast } from "../../lib/toast";
import { decOf, fixed2 } from "./zreport";
import { type Link, money, type ZReport } from "./zShared";

interface InvoiceRow {
  id: string;
  fullNumber: string;
  totalAmount: string;
  currency?: string | null;
  stornoOfInvoiceId?: string | null;
  notes?: string | null;
}

/** A credit note returns money; it is never cash collected through the register. */
function isCreditNote(inv: InvoiceRow): boolean {
  return !!inv.stornoOfInvoiceId || (inv.notes ?? "").startsWith("STORNO_OF:") || decOf(inv.totalAmount).digits < 0n;
}

export function LinkedInvoices({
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
              {inv.fullNumber} · {money(inv.totalAmount)} {inv.currency?.trim() || "RON"}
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
