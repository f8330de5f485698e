// The inventory register (form 14-1-2): the entries the finalized counts of a fiscal year wrote.
import { useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { api } from "../../api";
import { CompanyScreen } from "../../components/register";
import { PageHead } from "../../components/ui";
import { formatDec } from "../../lib/decimal";
import { formatAmount, formatDateShort } from "../../lib/format";
import { useCompanyName } from "../../lib/names";
import { LinesTable, ListStates, PrintButton, SumRow } from "./DocumentFrame";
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
              <PrintButton label={t("inventory.register.print")} />
            </>
          }
        />
      </div>
      <div className="print-only">
        <h2>{t("inventory.register.printTitle", { year })}</h2>
        <p>{t("inventory.register.printCode")}</p>
      </div>
      <ListStates
        query={list}
        total={rows.length}
        emptyTitle={t("inventory.register.emptyTitle")}
        emptyLine={t("inventory.register.emptyLine")}
      />
      {rows.length > 0 ? (
        <>
          <LinesTable<RegisterEntry>
            testId="inventory-register-table"
            rows={rows}
            columns={[
              { head: t("inventory.register.colNr"), className: "mono", cell: (r) => r.seqNo },
              {
                head: t("inventory.register.colDate"),
                className: "mono",
                cell: (r) => formatDateShort(r.countDate) || "—",
              },
              { head: t("inventory.register.colItem"), cell: (r) => shownDates(r.recapText) },
              { head: t("inventory.register.colValueBook"), num: true, cell: (r) => formatAmount(r.valueContabila) },
              { head: t("inventory.register.colValueCount"), num: true, cell: (r) => formatAmount(r.valueInventar) },
              { head: t("inventory.register.colDiff"), num: true, cell: (r) => signed(r.diffValue) },
              {
                head: t("inventory.register.colCause"),
                cell: (r) => (r.diffCause ? t(`inventory.causes.${r.diffCause}`, { defaultValue: r.diffCause }) : "—"),
              },
            ]}
            foot={
              <SumRow span={3}>
                <td className="num">{formatDec(sumTexts(rows.map((r) => r.valueContabila)))}</td>
                <td className="num">{formatDec(sumTexts(rows.map((r) => r.valueInventar)))}</td>
                <td className="num">{formatDec(sumTexts(rows.map((r) => r.diffValue)))}</td>
                <td />
              </SumRow>
            }
          />
          <p className="muted">
            {[t("inventory.register.foot", { count: rows.length, year }), companyName].filter(Boolean).join(" · ")}
          </p>
        </>
      ) : null}
    </div>
  );
}
