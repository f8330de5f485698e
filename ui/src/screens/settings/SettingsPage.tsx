import { useQuery } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { api } from "../../api";
import { PageHead } from "../../components/ui";
import { keys } from "../../lib/queryClient";
import type { Company } from "../../lib/types";
import { useAppState } from "../../state/appState";
import { type CardSpec, LEFT_CARDS, RIGHT_CARDS, shownCards } from "./cards";
import { type AppInfo, appInfoKey } from "./PreferenceCards";

function Column({ cards, hasCompany }: { cards: CardSpec[]; hasCompany: boolean }) {
  return (
    <div className="settings-column">
      {shownCards(cards, hasCompany).map(({ id, component: Card }) => (
        <Card key={id} />
      ))}
    </div>
  );
}

export function SettingsPage() {
  const { t } = useTranslation();
  const activeId = useAppState((s) => s.activeCompanyId);
  const companies = useQuery<Company[]>({ queryKey: keys.companies, queryFn: () => api.companies.list() });
  const info = useQuery<AppInfo>({ queryKey: appInfoKey, queryFn: () => api.system.appInfo() });
  const active = companies.data?.find((c) => c.id === activeId);
  const line = [
    active ? active.legalName : t("settings.head.noCompany"),
    info.data ? t("settings.head.version", { v: info.data.version }) : null,
  ]
    .filter(Boolean)
    .join(" · ");
  return (
    <div className="page settings" data-testid="settings">
      <PageHead title={t("settings.title")} line={line} />
      <div className="settings-columns">
        <Column cards={LEFT_CARDS} hasCompany={!!active} />
        <Column cards={RIGHT_CARDS} hasCompany={!!active} />
      </div>
    </div>
  );
}
