// The side panel of one Z report: its sums, VAT lines, invoices, posting and printing.
import { useEffect } from "react";
import { useQuery } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { api } from "../../api";
import { useCan } from "../../components/useCan";
import { QueryErrorBanner } from "../../components/ui";
import { confirmDialog } from "../../lib/dialog";
import { formatDateList } from "../../lib/format";
import { toast } from "../../lib/toast";
import { decOf } from "./zreport";
import { type Detail, money, StatusBadge, type ZReport } from "./zShared";
import { VatEditor } from "./ZVatEditor";
import { LinkedInvoices } from "./ZLinkedInvoices";
import { printReport } from "./zPrint";

export function ZPanel({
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
