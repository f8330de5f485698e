import { useQuery } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { api, asPoll } from "../../api";
import { saveDialog, writeTextFile } from "../../lib/dialog";
import { keys } from "../../lib/queryClient";
import { toast } from "../../lib/toast";
import { useAppState } from "../../state/appState";
import { SettingsCard } from "./parts";

interface ActivityEntry {
  id: string;
  entityId: string;
  metadata: string;
  createdAt: number;
}

export function ActivityCard() {
  const { t, i18n } = useTranslation();
  const companyId = useAppState((s) => s.activeCompanyId);
  const q = useQuery<ActivityEntry[]>({
    queryKey: ["activity", companyId],
    queryFn: () => asPoll(() => api.system.getActivityLog(companyId)),
    enabled: !!companyId,
    refetchInterval: 30_000,
  });
  const rows = (q.data ?? []).slice(0, 20);
  // The entries name their subject by id: shown by the invoice's number, the company's or the
  // template's name, the id itself only when nothing of the company carries it any more.
  const named = { enabled: !!companyId && rows.length > 0, staleTime: 60_000 };
  const invoices = useQuery<{ items: { id: string; fullNumber: string }[] }>({
    queryKey: ["invoices", "list", companyId, "activity"],
    queryFn: () => api.invoices.list({ companyId, page: { offset: 0, limit: 10000 } }),
    ...named,
  });
  const companies = useQuery<{ id: string; legalName: string }[]>({
    queryKey: keys.companies,
    queryFn: () => api.companies.list(),
    ...named,
  });
  const templates = useQuery<{ id: string; templateName: string }[]>({
    queryKey: ["recurring", companyId],
    queryFn: () => api.recurring.list(companyId),
    ...named,
  });
  const names = new Map<string, string>([
    ...(invoices.data?.items ?? []).map((i) => [i.id, i.fullNumber] as [string, string]),
    ...(companies.data ?? []).map((c) => [c.id, c.legalName] as [string, string]),
    ...(templates.data ?? []).map((r) => [r.id, r.templateName] as [string, string]),
  ]);
  const when = (seconds: number) =>
    new Date(seconds * 1000).toLocaleString(i18n.language.startsWith("en") ? "en-GB" : "ro-RO");

  const exportCsv = async () => {
    if (!companyId) return;
    try {
      const path = await saveDialog({
        defaultPath: "jurnal-activitate.csv",
        filters: [{ name: "CSV", extensions: ["csv"] }],
      });
      if (!path) return;
      const csv = await api.system.exportActivityLogCsv(companyId);
      await writeTextFile(path, String(csv));
      toast.success(t("settings.activity.exported", { path }));
    } catch (err) {
      toast.fail(err, t("settings.activity.exportFailed"));
    }
  };

  return (
    <SettingsCard
      id="activity"
      title={t("settings.activity.title")}
      actions={
        <button className="btn small" onClick={exportCsv}>
          {t("settings.activity.exportCsv")}
        </button>
      }
    >
      {q.isSuccess && rows.length === 0 ? <p className="muted">{t("settings.activity.empty")}</p> : null}
      {rows.length > 0 && (
        <table className="table compact" data-testid="activity-log">
          <thead>
            <tr>
              <th>{t("settings.activity.colTime")}</th>
              <th>{t("settings.activity.colTask")}</th>
              <th>{t("settings.activity.colResult")}</th>
            </tr>
          </thead>
          <tbody>
            {rows.map((r) => (
              <tr key={r.id}>
                <td className="nowrap">{when(r.createdAt)}</td>
                <td className="cut" title={r.entityId || undefined}>
                  {names.get(r.entityId) ?? (r.entityId || "—")}
                </td>
                <td className="cut" title={r.metadata || undefined}>
                  {r.metadata || "—"}
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
    </SettingsCard>
  );
}
