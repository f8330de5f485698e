// Stock counts: the sessions of a fiscal year, a new session, and one session's count list.
// Every figure is the back end's.
import { useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { api } from "../../api";
import { CompanyScreen } from "../../components/register";
import { PageHead, QueryErrorBanner } from "../../components/ui";
import { useCan } from "../../components/useCan";
import { confirmDialog } from "../../lib/dialog";
import { formatDateShort } from "../../lib/format";
import { toast } from "../../lib/toast";
import { useCompanyName } from "../invoices/InvoicesPage";
import { currentYear, nextYear, type Session } from "./inventory";
import { NewSession } from "./NewSessionDialog";
import { SessionView, StatusPill } from "./SessionView";

export function InventoryPage() {
  const { t } = useTranslation();
  return (
    <CompanyScreen testId="inventory" title={t("inventory.title")} notice={t("inventory.noCompany")}>
      {(companyId) => <Sessions companyId={companyId} />}
    </CompanyScreen>
  );
}

function Sessions({ companyId }: { companyId: string }) {
  const { t } = useTranslation();
  const can = useCan();
  const qc = useQueryClient();
  const companyName = useCompanyName(companyId);
  const [year, setYear] = useState(currentYear());
  const [creating, setCreating] = useState(false);
  const [open, setOpen] = useState<string | null>(null);
  const list = useQuery<Session[]>({
    queryKey: ["inventory", "sessions", companyId, year],
    queryFn: () => api.inventory.listSessions(companyId, year),
  });
  const rows = list.data ?? [];
  if (open) return <SessionView companyId={companyId} sessionId={open} onBack={() => setOpen(null)} />;
  const remove = async (s: Session) => {
    if (!(await confirmDialog(t("inventory.deleteConfirm"), t("inventory.title")))) return;
    try {
      await api.inventory.deleteSession(s.id, companyId);
      toast.success(t("inventory.deleted"));
      await qc.invalidateQueries({ queryKey: ["inventory"] });
    } catch (err) {
      toast.fail(err, t("inventory.failed"));
    }
  };
  return (
    <div className="page" data-testid="inventory">
      <PageHead
        title={t("inventory.title")}
        line={[t("inventory.count", { count: rows.length }), companyName].filter(Boolean).join(" · ")}
        actions={
          <>
            <button className="btn" data-testid="inventory-year" onClick={() => setYear(nextYear(year))}>
              {year}
            </button>
            {can("create_inventory_session") ? (
              <button className="btn primary" onClick={() => setCreating(true)}>
                {t("inventory.new")}
              </button>
            ) : null}
          </>
        }
      />
      {list.isPending ? <p className="muted">{t("inventory.loading")}</p> : null}
      {list.isError ? <QueryErrorBanner error={list.error} onRetry={() => void list.refetch()} /> : null}
      {list.isSuccess && rows.length === 0 ? (
        <div className="empty">
          <b>{t("inventory.emptyTitle")}</b>
          <p className="muted">{t("inventory.emptyLine")}</p>
        </div>
      ) : null}
      {rows.length > 0 ? (
        <table className="table" data-testid="inventory-sessions">
          <thead>
            <tr>
              <th>{t("inventory.colDate")}</th>
              <th>{t("inventory.colGestiune")}</th>
              <th>{t("inventory.colStatus")}</th>
              <th />
            </tr>
          </thead>
          <tbody>
            {rows.map((s) => (
              <tr key={s.id} className="clickable" onClick={() => setOpen(s.id)}>
                <td>{formatDateShort(s.referenceDate)}</td>
                <td>{s.gestiune || "—"}</td>
                <td>
                  <StatusPill status={s.status} />
                </td>
                <td className="row end">
                  {s.status === "DRAFT" && can("delete_inventory_session") ? (
                    <button
                      className="btn small danger"
                      onClick={(e) => {
                        e.stopPropagation();
                        void remove(s);
                      }}
                    >
                      {t("inventory.delete")}
                    </button>
                  ) : null}
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      ) : null}
      {creating ? (
        <NewSession
          companyId={companyId}
          onClose={() => setCreating(false)}
          onCreated={(id) => {
            setCreating(false);
            setOpen(id);
          }}
        />
      ) : null}
    </div>
  );
}

// The register is reached through this screen's module.
export { InventoryRegisterPage } from "./InventoryRegisterPage";
