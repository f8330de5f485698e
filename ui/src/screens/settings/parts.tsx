// The building blocks every settings card is made of: the card with its head and chip,
// and a row of title, description and control.
import { useQueryClient } from "@tanstack/react-query";
import { useState, type ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { errorText } from "../../api";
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

/**
 * A card's form for a new row of a dated table: the draft, its save (which refreshes the table's
 * query and tells the user) and the error it leaves.
 */
export function useTableDraft<D>({
  queryKey,
  save,
  saved,
  failed,
}: {
  queryKey: string;
  save: (draft: D) => Promise<unknown>;
  saved: (draft: D) => string;
  failed: string;
}) {
  const qc = useQueryClient();
  const [draft, setDraft] = useState<D | null>(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState("");
  const submit = async () => {
    if (!draft) return;
    setBusy(true);
    setError("");
    try {
      await save(draft);
      toast.success(saved(draft));
      setDraft(null);
      await qc.invalidateQueries({ queryKey: [queryKey] });
    } catch (err) {
      setError(errorText(err, failed));
    } finally {
      setBusy(false);
    }
  };
  return { draft, setDraft, busy, error, submit };
}

/** The end of such a form: the save's error, then cancel and save. */
export function DraftFormEnd({
  error,
  busy,
  saveLabel,
  onCancel,
  onSave,
}: {
  error: string;
  busy: boolean;
  saveLabel: string;
  onCancel: () => void;
  onSave: () => void;
}) {
  const { t } = useTranslation();
  return (
    <>
      {error ? (
        <div className="banner danger wide" role="alert">
          {error}
        </div>
      ) : null}
      <div className="row end wide">
        <button type="button" className="btn" disabled={busy} onClick={onCancel}>
          {t("shared.common.cancel")}
        </button>
        <button type="button" className="btn primary" disabled={busy} onClick={onSave}>
          {saveLabel}
        </button>
      </div>
    </>
  );
}
