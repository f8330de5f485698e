// The online-invoicing account of the active company: its user and API token. The token
// lives only in the system's credential store; the screen never gets it back, only whether
// one is stored.
import { useEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { api, invokeCommand } from "../../api";
import { useCan } from "../../components/useCan";
import { toast } from "../../lib/toast";
import { useAppState } from "../../state/appState";
import { Chip, SettingsCard, SettingsRow } from "./parts";
import { useScreenSave } from "./screenSave";

export const TOKEN_MASK = "••••••••";

/** The token to send: none when the field is empty or still shows the stored mask. */
export function tokenToSend(field: string): string | null {
  return field === "" || field.startsWith("•") ? null : field;
}

export function SmartbillCard() {
  const { t } = useTranslation();
  const can = useCan();
  const companyId = useAppState((s) => s.activeCompanyId);
  const [user, setUser] = useState("");
  const [token, setToken] = useState("");
  const [configured, setConfigured] = useState(false);
  const [busy, setBusy] = useState(false);
  const [saved, setSaved] = useState(false);
  // Until the stored account has been read, the fields are closed and nothing is saved:
  // a late answer would replace what was typed, and a save would clear the stored user.
  const [loaded, setLoaded] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout>>();
  useEffect(() => () => clearTimeout(timer.current), []);

  useEffect(() => {
    setUser("");
    setToken("");
    setConfigured(false);
    setLoaded(false);
    if (!companyId) return;
    let live = true;
    (api.integrations.getSmartbillCredentials(companyId) as Promise<{ user?: string | null; configured?: boolean }>)
      .then((r) => {
        if (!live) return;
        setUser(r?.user ?? "");
        setConfigured(!!r?.configured);
        setToken(r?.configured ? TOKEN_MASK : "");
        setLoaded(true);
      })
      .catch(() => {
        if (live) setLoaded(true);
      });
    return () => {
      live = false;
    };
  }, [companyId]);

  const save = async (): Promise<boolean> => {
    // Without an active company there is nothing of this card to save.
    if (!companyId || !loaded) return true;
    setBusy(true);
    try {
      const sent = tokenToSend(token);
      await invokeCommand("set_smartbill_credentials", { companyId, user, token: sent });
      // An older version kept the token among the settings; nothing of it stays there.
      await api.settings.set(`smartbill_token_${companyId}`, "").catch(() => {});
      if (sent !== null) {
        setConfigured(true);
        setToken(TOKEN_MASK);
      }
      setSaved(true);
      clearTimeout(timer.current);
      timer.current = setTimeout(() => setSaved(false), 3000);
      return true;
    } catch (err) {
      toast.fail(err, t("settings.notify.smartbillSaveError"));
      return false;
    } finally {
      setBusy(false);
    }
  };
  useScreenSave("smartbill", save, can("set_smartbill_credentials"));

  return (
    <SettingsCard
      id="smartbill"
      title={t("settings.smartbill.cardTitle")}
      chip={saved ? <span className="muted small">{t("settings.common.saved")}</span> : null}
    >
      <SettingsRow title={t("settings.smartbill.row.title")} desc={t("settings.smartbill.row.desc")}>
        <Chip tone={configured ? "ok" : "muted"}>
          {configured ? t("settings.smartbill.configured") : t("settings.smartbill.notConfigured")}
        </Chip>
      </SettingsRow>
      <label className="field">
        <span>{t("settings.smartbill.user")}</span>
        <input
          type="email"
          name="smartbill-user"
          disabled={!loaded}
          value={user}
          onChange={(e) => setUser(e.target.value)}
        />
      </label>
      <label className="field">
        <span>{t("settings.smartbill.token.label")}</span>
        <input
          type="password"
          name="smartbill-token"
          autoComplete="off"
          disabled={!loaded}
          value={token}
          onChange={(e) => setToken(e.target.value)}
        />
        <span className="muted small">{t("settings.smartbill.token.hint")}</span>
      </label>
      {can("set_smartbill_credentials") ? (
        <div className="row end">
          <button className="btn primary" disabled={!companyId || !loaded || busy} onClick={() => void save()}>
            {t("settings.smartbill.save")}
          </button>
        </div>
      ) : null}
    </SettingsCard>
  );
}
