// The company's storned invoices, for reference; their credit notes are ordinary invoices.
import { useQuery } from "@tanstack/react-query";
import { useNavigate } from "@tanstack/react-router";
import { Trans, useTranslation } from "react-i18next";
import { api } from "../../api";
import { Chip, PageHead, QueryErrorBanner } from "../../components/ui";
import { formatMoneyText } from "../../lib/decimal";
import { formatDateList } from "../../lib/format";
import { useAppState } from "../../state/appState";
import { useCompanyName, useContactNames } from "../../lib/names";
import { initialsOf, type InvoicePage } from "./rules";
import "../../components/documents.css";

export function StornedPage() {
  const { t } = useTranslation();
  const companyId = useAppState((s) => s.activeCompanyId);
  if (!companyId) {
    return (
      <div className="page" data-testid="storned">
        <div className="crumb">{t("invoices.stornate.crumb")}</div>
        <PageHead title={t("invoices.stornate.title")} />
        <p className="muted">{t("invoices.stornate.noCompany")}</p>
      </div>
    );
  }
  return <StornedList companyId={companyId} />;
}

function StornedList({ companyId }: { companyId: string }) {
  const { t } = useTranslation();
  const navigate = useNavigate();
  // The default first page, under the key the issued invoices list invalidates.
  const list = useQuery<InvoicePage>({
    queryKey: ["invoices", companyId, "default"],
    queryFn: () => api.invoices.list({ companyId }),
  });
  const names = useContactNames(companyId);
  const companyName = useCompanyName(companyId);
  const rows = (list.data?.items ?? []).filter((i) => i.status === "STORNED");
  return (
    <div className="page" data-testid="storned">
      <div className="crumb">{t("invoices.stornate.crumb")}</div>
      <PageHead
        title={t("invoices.stornate.title")}
        line={[t("invoices.stornate.count", { count: rows.length }), companyName].filter(Boolean).join(" · ")}
      />
      <div className="banner">
        <span>
          <Trans i18nKey="invoices.stornate.banner" components={{ b: <b /> }} />
        </span>
      </div>
      {list.isPending ? <p className="muted">{t("invoices.stornate.loading")}</p> : null}
      {list.isError ? (
        <QueryErrorBanner
          error={list.error}
          label={t("invoices.stornate.queryLabel")}
          onRetry={() => void list.refetch()}
        />
      ) : null}
      {list.isSuccess && rows.length === 0 ? <p className="muted">{t("invoices.stornate.empty")}</p> : null}
      {rows.length > 0 ? (
        <table className="table invoice-table">
          <thead>
            <tr>
              <th>{t("invoices.stornate.colNumber")}</th>
              <th>{t("invoices.stornate.colDate")}</th>
              <th>{t("invoices.stornate.colClient")}</th>
              <th className="num">{t("invoices.stornate.colTotal")}</th>
              <th>{t("invoices.stornate.colStatus")}</th>
            </tr>
          </thead>
          <tbody>
            {rows.map((inv) => {
              const name = names.get(inv.contactId);
              return (
                <tr
                  key={inv.id}
                  className="clickable"
                  data-invoice={inv.fullNumber}
                  onClick={() => void navigate({ to: "/invoices/$id", params: { id: inv.id } })}
                >
                  <td className="mono">{inv.fullNumber}</td>
                  <td>{formatDateList(inv.issueDate)}</td>
                  <td>
                    <span className="avatar small">{name ? initialsOf(name) : "—"}</span> {name ?? "—"}
                  </td>
                  <td className="num">
                    <b>
                      {formatMoneyText(inv.totalAmount)} {inv.currency}
                    </b>
                  </td>
                  <td>
                    <Chip tone="warn">↺ {t("invoices.stornate.chip")}</Chip>
                  </td>
                </tr>
              );
            })}
          </tbody>
        </table>
      ) : null}
    </div>
  );
}
