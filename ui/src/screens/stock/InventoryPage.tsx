// Stock counts: the sessions of a fiscal year, a new session, and one session's count list.
// Every figure is the back end's.
import { useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { api } from "../../api";
import { CompanyScreen } from "../../components/register";
import { PageHead } from "../../components/ui";
import { useCan } from "../../components/useCan";
import { confirmDialog } from "../../lib/dialog";
import { formatDateShort } from "../../lib/format";
import { toast } from "../../lib/toast";
import { useCompanyName } from "../../lib/names";
import { LinesTable, ListStates } from "./DocumentFrame";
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
      <ListStates
        query={list}
        total={rows.length}
        loading={t("inventory.loading")}
        emptyTitle={t("inventory.emptyTitle")}
        emptyLine={t("inventory.emptyLine")}
      />
      {rows.length > 0 ? (
        <LinesTable<Session>
          testId="inventory-sessions"
          rows={rows}
          rowProps={(s) => ({ className: "clickable", onClick: () => setOpen(s.id) })}
          columns={[
            { head: t("inventory.colDate"), cell: (s) => formatDateShort(s.referenceDate) },
            { head: t("inventory.colGestiune"), cell: (s) => s.gestiune || "—" },
            { head: t("inventory.colStatus"), cell: (s) => <StatusPill status={s.status} /> },
            {
              head: null,
              className: "row end",
              cell: (s) =>
                s.status === "DRAFT" && can("delete_inventory_session") ? (
                  <button
                    className="btn small danger"
                    onClick={(e) => {
                      e.stopPropagation();
                      void remove(s);
                    }}
                  >
                    {t("inventory.delete")}
                  </button>
                ) : null,
            },
          ]}
        />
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
