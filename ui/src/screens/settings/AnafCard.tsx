// The tax-authority connection: authorise or disconnect the active company, the OAuth
// client secret (never shown), test or production, the qualified certificate and the
// advanced OAuth configuration.
import { useCan } from "../../components/useCan";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { api, errorText } from "../../api";
import { Switch } from "../../components/list";
import { keys, readAfterChange } from "../../lib/queryClient";
import { toast } from "../../lib/toast";
import { useAppState } from "../../state/appState";
import { Chip, SettingsCard, SettingsRow, useCompanyOrWarn } from "./parts";
import { useScreenSave } from "./screenSave";

const API_HOST = "https://api.anaf.ro";
const OAUTH_HOST = "https://logincert.anaf.ro";
const MONTHS = ["ian", "feb", "mar", "apr", "mai", "iun", "iul", "aug", "sep", "oct", "nov", "dec"];

export const OAUTH_KEYS = [
  "anaf_oauth_client_id",
  "anaf_oauth_redirect_uri",
  "anaf_oauth_callback_port",
  "anaf_oauth_authorize_url",
  "anaf_oauth_token_url",
] as const;
type OAuthKey = (typeof OAUTH_KEYS)[number];

export interface Certificate {
  id: string;
  expiresAt: number;
  refreshableUntil: number;
  isActive: boolean;
}

/** "05 mar 2027" from Unix seconds; "—" without a time. */
export function shortDate(seconds: number | null | undefined): string {
  if (!seconds) return "—";
  const d = new Date(seconds * 1000);
  return `${String(d.getDate()).padStart(2, "0")} ${MONTHS[d.getMonth()]} ${d.getFullYear()}`;
}

const secretKey = ["anaf", "secret"] as const;
const certKey = (companyId: string) => ["anaf", "certificates", companyId] as const;

function AdvancedPanel({ onSaved }: { onSaved: () => void }) {
  const { t } = useTranslation();
  const qc = useQueryClient();
  const stored = useQuery<Record<OAuthKey, string>>({
    queryKey: ["settings", "anaf_oauth"],
    queryFn: async () => {
      const values = await Promise.all(OAUTH_KEYS.map((k) => api.settings.get(k)));
      return Object.fromEntries(OAUTH_KEYS.map((k, i) => [k, (values[i] as string | null) ?? ""])) as Record<
        OAuthKey,
        string
      >;
    },
    staleTime: Number.POSITIVE_INFINITY,
  });
  const hasSecret = useQuery<boolean>({ queryKey: secretKey, queryFn: () => api.anaf.hasOauthClientSecret() });
  const [edits, setEdits] = useState<Partial<Record<OAuthKey, string>>>({});
  const [secret, setSecret] = useState("");
  const [saving, setSaving] = useState(false);
  const [saved, setSaved] = useState(false);
  const value = (k: OAuthKey) => edits[k] ?? stored.data?.[k] ?? "";

  const save = async (): Promise<boolean> => {
    setSaving(true);
    try {
      for (const k of OAUTH_KEYS) await api.settings.set(k, value(k));
      if (secret.trim() !== "") {
        await api.anaf.setOauthClientSecret(secret.trim());
        setSecret("");
        qc.setQueryData(secretKey, true);
      }
      await qc.invalidateQueries({ queryKey: ["settings", "anaf_oauth"] });
      setEdits({});
      setSaved(true);
      setTimeout(() => setSaved(false), 3000);
      onSaved();
      return true;
    } catch (err) {
      toast.fail(err, t("settings.notify.anafAdvancedSaveError"));
      return false;
    } finally {
      setSaving(false);
    }
  };
  useScreenSave("oauth", save);

  const field = (k: OAuthKey, label: string, placeholder: string) => (
    <label className="field">
      <span>{label}</span>
      <input
        name={k}
        value={value(k)}
        placeholder={placeholder}
        onChange={(e) => setEdits((m) => ({ ...m, [k]: e.target.value }))}
      />
    </label>
  );

  return (
    <div className="anaf-advanced" data-testid="anaf-advanced">
      <div className="banner info" role="note">
        {t("settings.anaf.advanced.bannerP1")} <b>Client ID</b> {t("settings.anaf.advanced.bannerP2")}{" "}
        <b>Client Secret</b> {t("settings.anaf.advanced.bannerP3")}
      </div>
      {field("anaf_oauth_client_id", t("settings.anaf.advanced.clientId"), "")}
      <label className="field">
        <span>{t("settings.anaf.advanced.clientSecret")}</span>
        <input
          name="anaf_oauth_client_secret"
          type="password"
          autoComplete="off"
          value={secret}
          placeholder={
            hasSecret.data ? t("settings.anaf.advanced.secretStored") : t("settings.anaf.advanced.secretMissing")
          }
          onChange={(e) => setSecret(e.target.value)}
        />
      </label>
      {field("anaf_oauth_redirect_uri", t("settings.anaf.advanced.redirectUri"), "http://localhost:8787/callback")}
      {field(
        "anaf_oauth_callback_port",
        t("settings.anaf.advanced.callbackPort"),
        t("settings.anaf.advanced.portDefault"),
      )}
      {field(
        "anaf_oauth_authorize_url",
        t("settings.anaf.advanced.authorizeUrl"),
        `${OAUTH_HOST}/anaf-oauth2/v1/authorize`,
      )}
      {field("anaf_oauth_token_url", t("settings.anaf.advanced.tokenUrl"), `${OAUTH_HOST}/anaf-oauth2/v1/token`)}
      <div className="row">
        <button className="btn primary small" disabled={saving} onClick={() => void save()}>
          {t("settings.anaf.advanced.save")}
        </button>
        {saved && <span className="chip ok">{t("settings.common.saved")}</span>}
      </div>
    </div>
  );
}

export function AnafCard() {
  const { t } = useTranslation();
  const can = useCan();
  const qc = useQueryClient();
  const companyId = useAppState((s) => s.activeCompanyId);
  const requireCompany = useCompanyOrWarn();
  const [advanced, setAdvanced] = useState(false);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState("");

  const auth = useQuery<boolean>({
    queryKey: keys.anafAuth(companyId ?? ""),
    queryFn: () => api.anaf.isAuthenticated(companyId),
    enabled: !!companyId,
  });
  const certificates = useQuery<Certificate[]>({
    queryKey: certKey(companyId ?? ""),
    queryFn: () => api.certificates.list(companyId),
    enabled: !!companyId,
  });
  const hasSecret = useQuery<boolean>({
    queryKey: secretKey,
    queryFn: () => api.anaf.hasOauthClientSecret().catch(() => false),
  });
  // The stored text, as every other reader of this key keeps it in the shared cache.
  const testEnv = useQuery({
    queryKey: keys.setting("use_anaf_test_env"),
    queryFn: () => api.settings.get("use_anaf_test_env"),
  });
  const connected = auth.data === true;

  const run = async (action: (id: string) => Promise<unknown>) => {
    const id = requireCompany();
    if (!id) return;
    setBusy(true);
    try {
      await action(id);
      setError("");
      await readAfterChange(qc, ["anaf"]);
    } catch (err) {
      setError(errorText(err, t("settings.notify.anafAuthError")));
    } finally {
      setBusy(false);
    }
  };

  const chooseEnv = async (test: boolean) => {
    try {
      await api.settings.set("use_anaf_test_env", test ? "1" : "0");
      await qc.invalidateQueries({ queryKey: keys.setting("use_anaf_test_env") });
    } catch (err) {
      toast.fail(err, t("settings.notify.saveFailed"));
    }
  };

  const list = certificates.data ?? [];
  const cert = list.find((c) => c.isActive) ?? list[0];
  const certValid = cert ? cert.expiresAt * 1000 > Date.now() : false;
  const env = testEnv.data === "1" ? "test" : "prod";

  return (
    <SettingsCard
      id="anaf"
      title={t("settings.anaf.title")}
      chip={
        !companyId ? (
          <Chip>{t("settings.anaf.noCompanyChip")}</Chip>
        ) : connected ? (
          <Chip tone="ok">{t("settings.anaf.connected")}</Chip>
        ) : (
          <Chip>{t("settings.anaf.notConnected")}</Chip>
        )
      }
    >
      {error && (
        <div className="banner danger" role="alert">
          {error}
        </div>
      )}
      <SettingsRow title={t("settings.anaf.oauth.title")} desc={t("settings.anaf.oauth.desc")}>
        {!can(connected ? "anaf_logout" : "anaf_authorize") ? null : connected ? (
          <button className="btn danger small" disabled={busy} onClick={() => void run((id) => api.anaf.logout(id))}>
            {t("settings.anaf.oauth.disconnect")}
          </button>
        ) : (
          <button
            className="btn primary small"
            disabled={busy}
            onClick={() => void run((id) => api.anaf.authorize(id))}
          >
            {busy ? t("settings.anaf.oauth.authorizing") : t("settings.anaf.oauth.connect")}
          </button>
        )}
      </SettingsRow>
      <SettingsRow title={t("settings.anaf.secret.title")} desc={t("settings.anaf.secret.desc")}>
        {hasSecret.data ? (
          <Chip tone="ok">{t("settings.anaf.secret.configured")}</Chip>
        ) : (
          <Chip tone="warn">{t("settings.anaf.secret.missing")}</Chip>
        )}
        {can("anaf_set_oauth_client_secret") ? (
          <button className="btn small" onClick={() => setAdvanced(true)}>
            {t("settings.anaf.secret.change")}
          </button>
        ) : null}
      </SettingsRow>
      <SettingsRow title={t("settings.anaf.env.title")} desc={`${API_HOST}/${env}/FCTEL/rest/`}>
        <div className="tabs segmented" role="tablist" aria-label={t("settings.anaf.env.title")}>
          {(["test", "prod"] as const).map((k) => (
            <button
              key={k}
              role="tab"
              aria-selected={env === k}
              className={env === k ? "tab active" : "tab"}
              disabled={!can("set_setting")}
              onClick={() => void chooseEnv(k === "test")}
            >
              {t(`settings.anaf.env.${k}`)}
            </button>
          ))}
        </div>
      </SettingsRow>
      <SettingsRow
        title={t("settings.anaf.cert.title")}
        desc={
          cert
            ? t("settings.anaf.cert.descValid", {
                until: shortDate(cert.expiresAt),
                refresh: shortDate(cert.refreshableUntil),
              })
            : t("settings.anaf.cert.descNone")
        }
      >
        {cert ? (
          certValid ? (
            <Chip tone="ok">{t("settings.anaf.cert.valid")}</Chip>
          ) : (
            <Chip tone="danger">{t("settings.anaf.cert.expired")}</Chip>
          )
        ) : (
          <span className="muted">—</span>
        )}
      </SettingsRow>
      <SettingsRow title={t("settings.anaf.sync.title")} desc={t("settings.anaf.sync.desc")}>
        <Switch
          on
          label={t("settings.anaf.sync.title")}
          onToggle={async () => {
            toast.info(t("settings.notify.comingSoon"));
          }}
        />
      </SettingsRow>
      <SettingsRow title={t("settings.anaf.advanced.title")} desc={t("settings.anaf.advanced.desc")}>
        {can("anaf_set_oauth_client_secret") ? (
          <button className="btn small" onClick={() => setAdvanced((v) => !v)}>
            {advanced ? t("settings.anaf.advanced.hide") : t("settings.anaf.advanced.configure")}
          </button>
        ) : null}
      </SettingsRow>
      {advanced && <AdvancedPanel onSaved={() => void qc.invalidateQueries({ queryKey: secretKey })} />}
    </SettingsCard>
  );
}
