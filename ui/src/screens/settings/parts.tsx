// The building blocks every settings card is made of: the card with its head and chip,
// and a row of title, description and control.
import type { ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { Chip } from "../../components/ui";
import { toast } from "../../lib/toast";
import { useAppState } from "../../state/appState";

export function SettingsCard({
  id,
  title,
  chip,
  actions,
  children,
}: {
  id: string;
  title: ReactNode;
  chip?: ReactNode;
  actions?: ReactNode;
  children: ReactNode;
}) {
  return (
    <section className="card settings-card" data-card={id} aria-label={typeof title === "string" ? title : undefined}>
      <header className="card-head">
        <h2>{title}</h2>
        <span className="row">
          {chip}
          {actions}
        </span>
      </header>
      <div className="settings-rows">{children}</div>
    </section>
  );
}

export function SettingsRow({ title, desc, children }: { title: ReactNode; desc?: ReactNode; children?: ReactNode }) {
  return (
    <div className="settings-row">
      <div className="settings-row-text">
        <div className="settings-row-title">{title}</div>
        {desc ? <div className="muted settings-row-desc">{desc}</div> : null}
      </div>
      {children ? <div className="settings-row-control">{children}</div> : null}
    </div>
  );
}

export { Chip };

/** The active company id, or null after telling the user to choose one. */
export function useCompanyOrWarn(): () => string | null {
  const { t } = useTranslation();
  const companyId = useAppState((s) => s.activeCompanyId);
  return () => {
    if (!companyId) toast.warn(t("settings.notify.selectCompany"));
    return companyId;
  };
}
