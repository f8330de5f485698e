// The company's filings, each with the status the user keeps by hand.
import { useQueryClient } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { api } from "../../api";
import { Chip, QueryErrorBanner } from "../../components/ui";
import { useCan } from "../../components/useCan";
import { confirmDialog } from "../../lib/dialog";
import { formatDateList, formatPeriodName, formatUnixDateTime } from "../../lib/format";
import { toast } from "../../lib/toast";
import { FILING_STATUSES, type Filing } from "./rules";

export function Filings({
  companyId,
  query,
}: {
  companyId: string;
  query: { data?: Filing[]; isError: boolean; error: unknown; refetch: () => unknown };
}) {
  const { t, i18n } = useTranslation();
  const qc = useQueryClient();
  const can = useCan();
  const refresh = () => qc.invalidateQueries({ queryKey: ["declarations", "filings", companyId] });
  const setStatus = async (f: Filing, status: string) => {
    try {
      await api.declarations.setFilingStatus(f.id, companyId, status);
    } catch (err) {
      toast.fail(err, t("declarations.filings.statusFailed"));
    }
    await refresh();
  };
  const remove = async (f: Filing) => {
    if (!(await confirmDialog(t("declarations.filings.confirmDelete"), t("declarations.filings.title")))) return;
    try {
      await api.declarations.deleteFiling(f.id, companyId);
    } catch (err) {
      toast.fail(err, t("declarations.filings.deleteFailed"));
    }
    await refresh();
  };
  const rows = query.data ?? [];
  return (
    <section className="card" data-testid="decl-filings">
      <h2>{t("declarations.filings.title")}</h2>
      {query.isError ? (
        <QueryErrorBanner
          error={query.error}
          label={t("declarations.filings.queryLabel")}
          onRetry={() => void query.refetch()}
        />
      ) : rows.length === 0 ? (
        <p className="muted">{t("declarations.filings.empty")}</p>
      ) : (
        <table className="table">
          <thead>
            <tr>
              <th>{t("declarations.filings.kind")}</th>
              <th>{t("declarations.filings.period")}</th>
              <th>{t("declarations.filings.filedAt")}</th>
              <th>{t("declarations.filings.rectificative")}</th>
              <th>{t("declarations.filings.status")}</th>
              <th />
            </tr>
          </thead>
          <tbody>
            {rows.map((f) => (
              <tr key={f.id} data-filing={`${f.kind} ${f.period}`}>
                <td>{f.kind}</td>
                <td>{formatPeriodName(f.period, i18n.language)}</td>
                <td>{filedAtText(f.filedAt)}</td>
                <td>{f.isRectificative ? <Chip tone="accent">{t("declarations.filings.rectBadge")}</Chip> : null}</td>
                <td>
                  <select
                    value={f.anafStatus}
                    title={t("declarations.filings.statusTip")}
                    aria-label={t("declarations.filings.status")}
                    disabled={!can("set_declaration_filing_status")}
                    onChange={(e) => void setStatus(f, e.target.value)}
                  >
                    {FILING_STATUSES.map((s) => (
                      <option key={s} value={s}>
                        {t(`declarations.filings.statuses.${s}`, { defaultValue: s })}
                      </option>
                    ))}
                  </select>
                </td>
                <td>
                  {can("delete_declaration_filing") ? (
                    <button
                      className="btn small danger"
                      aria-label={t("declarations.filings.delete")}
                      onClick={() => void remove(f)}
                    >
                      ×
                    </button>
                  ) : null}
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
    </section>
  );
}

/** "16 dec 2026 14:05": the list date with the hour. */
function filedAtText(seconds: number): string {
  const full = formatUnixDateTime(seconds);
  return full ? `${formatDateList(new Date(seconds * 1000))} ${full.slice(-5)}` : "—";
}
