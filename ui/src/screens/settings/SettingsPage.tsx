import { useQuery } from "@tanstack/react-query";
import { useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { api } from "../../api";
import { PageHead } from "../../components/ui";
import { keys } from "../../lib/queryClient";
import { toast } from "../../lib/toast";
import type { Company } from "../../lib/types";
import { useAppState } from "../../state/appState";
import { type CardSpec, LEFT_CARDS, RIGHT_CARDS, shownCards } from "./cards";
import { type AppInfo, appInfoKey } from "./PreferenceCards";
import { type SaveRegistry, ScreenSaveContext, saveAll } from "./screenSave";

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
  const registry = useRef<SaveRegistry>(new Map()).current;
  const [saving, setSaving] = useState(false);
  const saveEverything = async () => {
    setSaving(true);
    try {
      if (await saveAll(registry)) toast.success(t("settings.notify.allSaved"));
    } finally {
      setSaving(false);
    }
  };
  return (
    <ScreenSaveContext.Provider value={registry}>
      <div className="page settings" data-testid="settings">
        <PageHead
          title={t("settings.title")}
          line={line}
          actions={
            <button className="btn primary" disabled={saving} onClick={() => void saveEverything()}>
              {t("settings.head.save")}
            </button>
          }
        />
        <div className="settings-columns">
          <Column cards={LEFT_CARDS} hasCompany={!!active} />
          <Column cards={RIGHT_CARDS} hasCompany={!!active} />
        </div>
      </div>
    </ScreenSaveContext.Provider>
  );
}
