// Z reports of the cash registers: the daily list, the report form, and a side panel with
// the VAT breakdown, the invoices collected through the register, posting and printing.
import { useState } from "react";
import { useQueries, useQuery, useQueryClient } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { api } from "../../api";
import { CompanyScreen, ListNotices } from "../../components/register";
import { useCan } from "../../components/useCan";
import { PageHead } from "../../components/ui";
import { confirmDialog } from "../../lib/dialog";
import { formatDateList } from "../../lib/format";
import { toast } from "../../lib/toast";
import { useCompanyName } from "../../lib/names";
import { vatOfRate } from "./zreport";
import "../../components/documents.css";
import "./zreports.css";
import { type Detail, listKey, money, StatusBadge, type ZReport } from "./zShared";
import { ZForm } from "./ZReportForm";
import { ZPanel } from "./ZReportPanel";

export function FiscalReceiptsPage() {
  const { t } = useTranslation();
  return (
    <CompanyScreen testId="fiscal-receipts" title={t("zreports.title")} notice={t("zreports.noCompany")} banner>
      {(companyId) => <ZList companyId={companyId} />}
    </CompanyScreen>
  );
}

function ZList({ companyId }: { companyId: string }) {
  const { t } = useTranslation();
  const can = useCan();
  const qc = useQueryClient();
  const [editing, setEditing] = useState<ZReport | "new" | null>(null);
  const [open, setOpen] = useState<string | null>(null);
  const list = useQuery<ZReport[]>({
    queryKey: listKey(companyId),
    queryFn: () => api.fiscalReceipts.list(companyId, null, null),
  });
  const companyName = useCompanyName(companyId) ?? "";
  const all = list.data ?? [];
  const invalidate = () => qc.invalidateQueries({ queryKey: ["fiscal-receipts", companyId] });
  // The VAT per rate lives in each report's own lines, read with the report.
  const details = useQueries({
    queries: all.map((z) => ({
      queryKey: ["fiscal-receipts", companyId, "detail", z.id],
      queryFn: () => api.fiscalReceipts.get(z.id, companyId) as Promise<Detail>,
    })),
  });
  const vatLinesOf = new Map(all.map((z, i) => [z.id, details[i]?.data?.vatLines ?? []]));
  const vatCell = (z: ZReport, rate: number) => {
    const v = vatOfRate(vatLinesOf.get(z.id) ?? [], rate);
    return v === null ? "—" : money(v);
  };

  const remove = async (z: ZReport) => {
    if (!(await confirmDialog(t("zreports.confirmDelete"), t("zreports.confirmTitle")))) return;
    try {
      await api.fiscalReceipts.delete(z.id, companyId);
      toast.success(t("zreports.deleted"));
      await invalidate();
    } catch (err) {
      toast.fail(err, t("zreports.deleteFailed"));
    }
  };

  return (
    <div className="page" data-testid="fiscal-receipts">
      <PageHead
        title={t("zreports.title")}
        line={t(all.length === 1 ? "zreports.countOne" : "zreports.countMany", {
          count: all.length,
          company: companyName,
        })}
        actions={
          <button className="btn primary" hidden={!can("create_fiscal_receipt")} onClick={() => setEditing("new")}>
            {t("zreports.new")}
          </button>
        }
      />
      <ListNotices
        texts="zreports"
        list={list}
        count={all.length}
        empty={
          <div className="empty-state">
            <p>{t("zreports.empty")}</p>
            <p className="muted">{t("zreports.emptyHint")}</p>
          </div>
        }
      />
      {all.length > 0 ? (
        <table className="table">
          <thead>
            <tr>
              <th>{t("zreports.colDate")}</th>
              <th className="num">{t("zreports.colTotal")}</th>
              <th className="num">{t("zreports.colVat21")}</th>
              <th className="num">{t("zreports.colVat11")}</th>
              <th className="num">{t("zreports.colVat9")}</th>
              <th className="num">{t("zreports.colCash")}</th>
              <th className="num">{t("zreports.colCard")}</th>
              <th>{t("zreports.colStatus")}</th>
              <th />
            </tr>
          </thead>
          <tbody>
            {all.map((z) => (
              <tr key={z.id} className="clickable" data-z={`${z.serieCasa}-${z.nrZ}`} onClick={() => setOpen(z.id)}>
                <td>{formatDateList(z.reportDate)}</td>
                <td className="num">
                  <b>{money(z.total)}</b>
                </td>
                <td className="num">{vatCell(z, 21)}</td>
                <td className="num">{vatCell(z, 11)}</td>
                <td className="num">{vatCell(z, 9)}</td>
                <td className="num">{money(z.numerar)}</td>
                <td className="num">{money(z.card)}</td>
                <td>
                  <StatusBadge status={z.status} />
                </td>
                <td className="row-actions">
                  {z.status === "DRAFT" && can("delete_fiscal_receipt") ? (
                    <button
                      className="btn small danger"
                      onClick={(e) => {
                        e.stopPropagation();
                        void remove(z);
                      }}
                    >
                      {t("zreports.delete")}
                    </button>
                  ) : null}
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      ) : null}
      {editing ? (
        <ZForm
          companyId={companyId}
          report={editing === "new" ? null : editing}
          onClose={() => setEditing(null)}
          onSaved={async (z) => {
            await invalidate();
            setOpen(z.id);
          }}
        />
      ) : null}
      {open ? (
        <ZPanel
          companyId={companyId}
          id={open}
          companyName={companyName}
          onEdit={(z) => setEditing(z)}
          onClose={() => setOpen(null)}
          onChanged={invalidate}
        />
      ) : null}
    </div>
  );
}
