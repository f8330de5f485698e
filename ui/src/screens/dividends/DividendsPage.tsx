// Dividend distributions of the active company: the back end sets the withholding and posts
// the note; the screen corrects beneficiaries and exports the yearly D205 and D207.
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { api } from "../../api";
import { useCan } from "../../components/useCan";
import { NeedsCompany, PageHead, QueryErrorBanner } from "../../components/ui";
import { confirmDialog } from "../../lib/dialog";
import { formatAmount, formatDateShort } from "../../lib/format";
import { keys } from "../../lib/queryClient";
import { toast } from "../../lib/toast";
import type { Company } from "../../lib/types";
import { useAppState } from "../../state/appState";
import type { Dividend } from "./dividendsRules";
import { BeneficiaryEditor } from "./BeneficiaryEditor";
import { D205Card } from "./D205Card";
import { D207Card } from "./D207Card";
import { DistributionForm } from "./DistributionForm";

export function DividendsPage() {
  const { t } = useTranslation();
  const companyId = useAppState((s) => s.activeCompanyId);
  const list = useQuery<Dividend[]>({
    queryKey: ["dividends", companyId],
    queryFn: () => api.dividends.list(companyId!) as Promise<Dividend[]>,
    enabled: !!companyId,
  });
  const companies = useQuery<Company[]>({ queryKey: keys.companies, queryFn: () => api.companies.list() });
  const [editing, setEditing] = useState<Dividend | null>(null);
  const qc = useQueryClient();
  const can = useCan();
  if (!companyId) return <NeedsCompany title={t("dividends.title")} />;
  const company = companies.data?.find((c) => c.id === companyId);
  const rows = list.data ?? [];
  const foreign = rows.filter((d) => !d.beneficiaryResident).length;
  const refresh = () => qc.invalidateQueries({ queryKey: ["dividends", companyId] });
  const remove = async (d: Dividend) => {
    if (!(await confirmDialog(t("dividends.table.confirmDelete"), t("dividends.title")))) return;
    try {
      await api.dividends.delete(d.id, companyId);
      if (editing?.id === d.id) setEditing(null);
      await refresh();
    } catch (err) {
      toast.fail(err, t("dividends.table.deleteFailed"));
    }
  };
  return (
    <div className="page" data-testid="dividends">
      <PageHead
        title={t("dividends.title")}
        line={`${t("dividends.subtitle", { count: rows.length })} · ${company?.legalName ?? "—"}`}
      />
      {list.isError ? <QueryErrorBanner error={list.error} onRetry={() => void list.refetch()} /> : null}
      <div className="stack">
        {can("create_dividend") && <DistributionForm companyId={companyId} onCreated={refresh} />}
        <D205Card companyId={companyId} foreign={foreign} />
        {foreign > 0 ? <D207Card companyId={companyId} /> : null}
        {editing ? (
          <BeneficiaryEditor
            key={editing.id}
            companyId={companyId}
            dividend={editing}
            onDone={async (saved) => {
              setEditing(null);
              if (saved) await refresh();
            }}
          />
        ) : null}
        <section className="card" data-testid="dividend-list">
          <h3>{t("dividends.table.title")}</h3>
          {rows.length === 0 ? (
            <div className="muted">
              <p>{t("dividends.table.empty")}</p>
              <p>{t("dividends.table.emptyHint")}</p>
            </div>
          ) : (
            <table className="table">
              <thead>
                <tr>
                  <th>{t("dividends.table.shareholder")}</th>
                  <th>{t("dividends.table.distributed")}</th>
                  <th className="num">{t("dividends.table.gross")}</th>
                  <th className="num">{t("dividends.table.tax")}</th>
                  <th className="num">{t("dividends.table.net")}</th>
                  <th className="num">{t("dividends.table.rate")}</th>
                  <th>{t("dividends.table.deadline")}</th>
                  <th />
                </tr>
              </thead>
              <tbody>
                {rows.map((d) => (
                  <tr key={d.id} className={editing?.id === d.id ? "selected" : undefined}>
                    <td>
                      {d.shareholder || "—"}
                      {!d.beneficiaryResident ? (
                        <>
                          {" "}
                          <span className="badge" title={t("dividends.table.d207Mark")}>
                            D207
                          </span>
                        </>
                      ) : null}
                    </td>
                    <td>{formatDateShort(d.distributionDate)}</td>
                    <td className="num">{formatAmount(d.grossAmount)}</td>
                    <td className="num">{formatAmount(d.taxAmount)}</td>
                    <td className="num">{formatAmount(d.netAmount)}</td>
                    <td className="num">{d.taxRate}%</td>
                    <td>{formatDateShort(d.taxDeadline) || d.taxDeadline}</td>
                    <td>
                      <div className="row-actions">
                        {can("update_dividend_beneficiary") && (
                          <button className="btn small" onClick={() => setEditing(d)}>
                            {t("dividends.table.edit")}
                          </button>
                        )}
                        {can("delete_dividend") && (
                          <button className="btn small danger" onClick={() => void remove(d)}>
                            {t("dividends.table.delete")}
                          </button>
                        )}
                      </div>
                    </td>
                  </tr>
                ))}
              </tbody>
            </table>
          )}
        </section>
      </div>
    </div>
  );
}
