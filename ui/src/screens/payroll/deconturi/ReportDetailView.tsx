// One expense report with its lines.
import { useTranslation } from "react-i18next";
import { formatAmount, formatDateList } from "../../../lib/format";
import { CATEGORIES } from "./deconturiRules";
import { DiurnaPanel } from "./DiurnaPanel";
import { StatusBadge } from "./StatusBadge";
import type { ReportDetail } from "./deconturiTypes";

export function ReportDetailView({ detail }: { detail: ReportDetail }) {
  const { t } = useTranslation();
  const r = detail.report;
  return (
    <section className="card" data-testid="report-detail">
      <div className="row between">
        <h3>
          {t("deconturi.detail.title", { destination: r.destination || "—", date: formatDateList(r.reportDate) })}{" "}
          <StatusBadge status={r.status} />
        </h3>
        <button className="btn" onClick={() => window.print()}>
          {t("deconturi.detail.print")}
        </button>
      </div>
      {r.delegationFrom ? (
        <p>
          {t("deconturi.detail.delegation", {
            from: formatDateList(r.delegationFrom),
            to: formatDateList(r.delegationTo),
            days: r.days ?? "—",
          })}
        </p>
      ) : null}
      {detail.diurnaCalc ? <DiurnaPanel calc={detail.diurnaCalc} days={String(r.days ?? "")} /> : null}
      <table className="table compact">
        <thead>
          <tr>
            <th>{t("deconturi.lines.category")}</th>
            <th>{t("deconturi.lines.description")}</th>
            <th className="num">{t("deconturi.detail.amount")}</th>
            <th className="num">{t("deconturi.lines.vat")}</th>
            <th>{t("deconturi.lines.account")}</th>
          </tr>
        </thead>
        <tbody>
          {detail.lines.map((l) => (
            <tr key={l.id}>
              <td>{CATEGORIES.includes(l.category) ? t(`deconturi.categories.${l.category}`) : l.category}</td>
              <td>{l.description || "—"}</td>
              <td className="num">{formatAmount(l.amount)}</td>
              <td className="num">{l.vatAmount ? formatAmount(l.vatAmount) : "—"}</td>
              <td>{l.accountCode || "—"}</td>
            </tr>
          ))}
        </tbody>
      </table>
    </section>
  );
}
