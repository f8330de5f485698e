// The reports screen of one month: a tab per view, the view kept in the route's `view`
// so that other screens open one directly. Views not built yet say so.
import { useNavigate, useSearch } from "@tanstack/react-router";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { PageHead } from "../../components/ui";
import { useAppState } from "../../state/appState";
import { MonthPicker } from "../declarations/MonthPicker";
import { monthRange } from "../declarations/rules";
import { D394View } from "./D394View";
import { D301View, D390View, EtvaView } from "./DeclarationViews";
import { D100View, D101View, D700View, D710View } from "./TaxViews";
import { SaftView } from "./SaftView";
import "../declarations/declarations.css";

export const REPORT_TABS: [string, string][] = [
  ["tva", "Sumar TVA"],
  ["etva", "e-TVA"],
  ["d390", "D390"],
  ["d394", "D394"],
  ["d101", "D101"],
  ["d100", "D100"],
  ["D301", "D301"],
  ["D700", "D700"],
  ["D710", "D710"],
  ["salariu", "Salariu (D112)"],
  ["saft", "D406 SAF-T"],
  ["sales-journal", "Jurnal vânzări"],
  ["purchase-journal", "Jurnal cumpărări"],
  ["accounting-export", "Export contabil"],
  ["aging", "Vechime sold"],
];

export function ReportsPage() {
  const { t } = useTranslation();
  const companyId = useAppState((s) => s.activeCompanyId);
  const search = useSearch({ strict: false }) as { view?: string };
  const navigate = useNavigate();
  const today = new Date();
  const [year, setYear] = useState(today.getFullYear());
  const [month, setMonth] = useState(today.getMonth() + 1);
  const [open, setOpen] = useState(false);
  if (!companyId) {
    return (
      <div className="page" data-testid="reports">
        <PageHead title={t("reports.title")} />
        <p className="muted">{t("reports.noCompany")}</p>
      </div>
    );
  }
  const view = REPORT_TABS.some(([v]) => v === search.view) ? (search.view as string) : "tva";
  const { from, to } = monthRange(year, month);
  const props = { companyId, dateFrom: from, dateTo: to };
  return (
    <div className="page" data-testid="reports">
      <PageHead
        title={t("reports.title")}
        actions={
          <MonthPicker
            year={year}
            month={month}
            open={open}
            setOpen={setOpen}
            onYear={(y) => {
              setYear(y);
              setOpen(false);
            }}
            onPick={(m) => {
              setMonth(m);
              setOpen(false);
            }}
          />
        }
      />
      <div className="tabs" role="tablist">
        {REPORT_TABS.map(([v, label]) => (
          <button
            key={v}
            role="tab"
            aria-selected={v === view}
            className={v === view ? "tab active" : "tab"}
            onClick={() => void navigate({ to: "/reports", search: { view: v } })}
          >
            {label}
          </button>
        ))}
      </div>
      {view === "etva" ? (
        <EtvaView key={from} {...props} />
      ) : view === "d390" ? (
        <D390View {...props} />
      ) : view === "d394" ? (
        <D394View key={from} {...props} />
      ) : view === "D301" ? (
        <D301View key={from} {...props} />
      ) : view === "d100" ? (
        <D100View key={from} {...props} />
      ) : view === "d101" ? (
        <D101View key={to} {...props} />
      ) : view === "D710" ? (
        <D710View key={from} {...props} />
      ) : view === "D700" ? (
        <D700View {...props} />
      ) : view === "saft" ? (
        <SaftView companyId={companyId} year={year} month={month} />
      ) : (
        <p className="muted" data-testid="coming-later">
          {t("shared.comingSoon.line")}
        </p>
      )}
    </div>
  );
}
