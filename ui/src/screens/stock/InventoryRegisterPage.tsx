// The inventory register (form 14-1-2): the entries the finalized counts of a fiscal year wrote.
import { useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { api } from "../../api";
import { CompanyScreen } from "../../components/register";
import { PageHead, QueryErrorBanner } from "../../components/ui";
import { formatDec } from "../../lib/decimal";
import { formatAmount, formatDateShort } from "../../lib/format";
import { useCompanyName } from "../invoices/InvoicesPage";
import { currentYear, type RegisterEntry, shownDates, signed, sumTexts } from "./inventory";

export function InventoryRegisterPage() {
  const { t } = useTranslation();
  return (
    <CompanyScreen testId="inventory-register" title={t("inventory.register.title")} notice={t("inventory.noCompany")}>
      {(companyId) => <Register companyId={companyId} />}
    </CompanyScreen>
  );
}

function Register({ companyId }: { companyId: string }) {
  const { t } = useTranslation();
  const companyName = useCompanyName(companyId);
  const [year, setYear] = useState(currentYear());
  const list = useQuery<RegisterEntry[]>({
    queryKey: ["inventory", "register", companyId, year],
    queryFn: () => api.inventory.listRegistru(companyId, year),
  });
  const rows = list.data ?? [];
  const years = Array.from({ length: 6 }, (_, i) => currentYear() - i);
  return (
    <div className="page" data-testid="inventory-register">
      <div className="no-print">
        <PageHead
          title={t("inventory.register.title")}
          line={[t("inventory.register.subtitle", { year }), companyName].filter(Boolean).join(" · ")}
          actions={
            <>
              <select
                aria-label={t("inventory.register.year")}
                value={year}
                onChange={(e) => setYear(Number(e.target.value))}
              >
                {years.map((y) => (
                  <option key={y} value={y}>
                    {y}
                  </option>
                ))}
              </select>
              <button className="btn" onClick={() => window.print()}>
                {t("inventory.register.print")}
              </button>
            </>
          }
        />
      </div>
      <div className="print-only">
        <h2>{t("inventory.register.printTitle", { year })}</h2>
        <p>{t("inventory.register.printCode")}</p>
      </div>
      {list.isError ? <QueryErrorBanner error={list.error} onRetry={() => void list.refetch()} /> : null}
      {list.isSuccess && rows.length === 0 ? (
        <div className="empty">
          <b>{t("inventory.register.emptyTitle")}</b>
          <p className="muted">{t("inventory.register.emptyLine")}</p>
        </div>
      ) : null}
      {rows.length > 0 ? (
        <>
          <table className="table" data-testid="inventory-register-table">
            <thead>
              <tr>
                <th>{t("inventory.register.colNr")}</th>
                <th>{t("inventory.register.colDate")}</th>
                <th>{t("inventory.register.colItem")}</th>
                <th className="num">{t("inventory.register.colValueBook")}</th>
                <th className="num">{t("inventory.register.colValueCount")}</th>
                <th className="num">{t("inventory.register.colDiff")}</th>
                <th>{t("inventory.register.colCause")}</th>
              </tr>
            </thead>
            <tbody>
              {rows.map((r) => (
                <tr key={r.id}>
                  <td className="mono">{r.seqNo}</td>
                  <td className="mono">{formatDateShort(r.countDate) || "—"}</td>
                  <td>{shownDates(r.recapText)}</td>
                  <td className="num">{formatAmount(r.valueContabila)}</td>
                  <td className="num">{formatAmount(r.valueInventar)}</td>
                  <td className="num">{signed(r.diffValue)}</td>
                  <td>{r.diffCause ? t(`inventory.causes.${r.diffCause}`, { defaultValue: r.diffCause }) : "—"}</td>
                </tr>
              ))}
            </tbody>
            <tfoot>
              <tr>
                <td colSpan={3}>
                  <b>TOTAL</b>
                </td>
                <td className="num">{formatDec(sumTexts(rows.map((r) => r.valueContabila)))}</td>
                <td className="num">{formatDec(sumTexts(rows.map((r) => r.valueInventar)))}</td>
                <td className="num">{formatDec(sumTexts(rows.map((r) => r.diffValue)))}</td>
                <td />
              </tr>
            </tfoot>
          </table>
          <p className="muted">
            {[t("inventory.register.foot", { count: rows.length, year }), companyName].filter(Boolean).join(" · ")}
          </p>
        </>
      ) : null}
    </div>
  );
}
