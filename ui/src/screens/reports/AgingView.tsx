// The ageing of open amounts, receivable or payable, on a chosen day, with its CSV export.
import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { api } from "../../api";
import { DateInput } from "../../components/DateInput";
import { QueryErrorBanner } from "../../components/ui";
import { isZero } from "../../lib/decimal";
import { CSV_FILTER, decOf, type FrameData, money, runExport, useExport } from "./reportFrame";

interface AgingRowData {
  partnerCui: string;
  partnerName: string;
  totalOutstanding: string;
  current: string;
  d130: string;
  d3160: string;
  d6190: string;
  over90: string;
}

interface AgingData {
  rows: AgingRowData[];
  totals: AgingRowData;
}

const todayUtc = () => new Date().toISOString().slice(0, 10);

export function AgingView({ frame }: { frame: FrameData }) {
  const { t } = useTranslation();
  const [direction, setDirection] = useState<"RECEIVABLE" | "PAYABLE">("RECEIVABLE");
  const [asOf, setAsOf] = useState(todayUtc());
  const { busy, run } = useExport();
  const q = useQuery<AgingData>({
    queryKey: ["reports", "aging", frame.companyId, direction, asOf],
    queryFn: () => api.reports.aging(frame.companyId, direction, asOf) as Promise<AgingData>,
    staleTime: 60_000,
    enabled: asOf !== "",
  });
  const rows = q.data?.rows ?? [];
  const bucket = (v: string, late = false) =>
    isZero(decOf(v)) ? (
      <span className="muted">—</span>
    ) : (
      <span className={late ? "danger-text" : undefined}>{money(v)}</span>
    );
  const exportCsv = () =>
    run("aging", () =>
      runExport({
        title: t("reports.exports.agingTitle"),
        name: `${direction === "RECEIVABLE" ? "balanta-clienti-" : "balanta-furnizori-"}${asOf}.csv`,
        filters: CSV_FILTER,
        run: (path) => api.reports.exportAgingCsv(frame.companyId, direction, asOf, path),
        saved: (path) => t("reports.exports.agingSaved", { path }),
        failed: t("reports.exports.agingFailed"),
      }),
    );
  return (
    <section className="card" data-testid="view-aging">
      <div className="card-head">
        <h2>{t("reports.aging.title")}</h2>
        <div className="actions">
          <div className="segmented" role="group">
            <button
              className={direction === "RECEIVABLE" ? "btn active" : "btn"}
              aria-pressed={direction === "RECEIVABLE"}
              onClick={() => setDirection("RECEIVABLE")}
            >
              {t("reports.aging.receivable")}
            </button>
            <button
              className={direction === "PAYABLE" ? "btn active" : "btn"}
              aria-pressed={direction === "PAYABLE"}
              onClick={() => setDirection("PAYABLE")}
            >
              {t("reports.aging.payable")}
            </button>
          </div>
          <div className="field inline">
            <span>{t("reports.aging.asOf")}</span>
            <DateInput value={asOf} max={todayUtc()} ariaLabel={t("reports.aging.asOf")} onChange={setAsOf} />
          </div>
          <button className="btn" disabled={q.isLoading || busy !== null || rows.length === 0} onClick={exportCsv}>
            {busy ? t("reports.exporting") : t("reports.exportCsv")}
          </button>
        </div>
      </div>
      {q.error ? (
        <QueryErrorBanner error={q.error} label={t("reports.labels.aging")} onRetry={() => void q.refetch()} />
      ) : q.isLoading ? (
        <p className="muted">{t("reports.aging.loading")}</p>
      ) : rows.length === 0 ? (
        <p className="muted">{t("reports.aging.empty")}</p>
      ) : (
        <table className="table">
          <thead>
            <tr>
              <th>{t("reports.aging.partner")}</th>
              <th>CUI</th>
              <th className="num">{t("reports.aging.current")}</th>
              <th className="num">{t("reports.aging.d130")}</th>
              <th className="num">{t("reports.aging.d3160")}</th>
              <th className="num">{t("reports.aging.d6190")}</th>
              <th className="num">{t("reports.aging.over90")}</th>
              <th className="num">{t("reports.aging.total")}</th>
            </tr>
          </thead>
          <tbody>
            {rows.map((r) => (
              <tr key={`${r.partnerCui}-${r.partnerName}`}>
                <td>{r.partnerName}</td>
                <td className="mono">{r.partnerCui}</td>
                <td className="num">{bucket(r.current)}</td>
                <td className="num">{bucket(r.d130)}</td>
                <td className="num">{bucket(r.d3160)}</td>
                <td className="num">{bucket(r.d6190)}</td>
                <td className="num">{bucket(r.over90, true)}</td>
                <td className="num">
                  <strong>{money(r.totalOutstanding)}</strong>
                </td>
              </tr>
            ))}
          </tbody>
          {q.data ? (
            <tfoot>
              <tr>
                <td colSpan={2}>TOTAL</td>
                <td className="num">{money(q.data.totals.current)}</td>
                <td className="num">{money(q.data.totals.d130)}</td>
                <td className="num">{money(q.data.totals.d3160)}</td>
                <td className="num">{money(q.data.totals.d6190)}</td>
                <td className="num">{money(q.data.totals.over90)}</td>
                <td className="num">
                  <strong>{money(q.data.totals.totalOutstanding)}</strong>
                </td>
              </tr>
            </tfoot>
          ) : null}
        </table>
      )}
    </section>
  );
}
