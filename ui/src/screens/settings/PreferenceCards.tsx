// The right column's preference cards: appearance, notifications, application
// information and start at login.
import { useCan } from "../../components/useCan";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { api } from "../../api";
import { Switch } from "../../components/list";
import { keys } from "../../lib/queryClient";
import { toast } from "../../lib/toast";
import { type Density, type Theme, useAppState } from "../../state/appState";
import { SettingsCard, SettingsRow } from "./parts";

function Segmented<K extends string>({
  label,
  options,
  value,
  onChange,
}: {
  label: string;
  options: [K, string][];
  value: K;
  onChange: (k: K) => void;
}) {
  return (
    <div className="tabs segmented" role="tablist" aria-label={label}>
      {options.map(([k, text]) => (
        <button
          key={k}
          role="tab"
          aria-selected={value === k}
          className={value === k ? "tab active" : "tab"}
          onClick={() => onChange(k)}
        >
          {text}
        </button>
      ))}
    </div>
  );
}

export function AppearanceCard() {
  const { t } = useTranslation();
  const theme = useAppState((s) => s.theme);
  const density = useAppState((s) => s.density);
  const setTheme = useAppState((s) => s.setTheme);
  const setDensity = useAppState((s) => s.setDensity);
  return (
    <SettingsCard id="appearance" title={t("settings.appearance.title")}>
      <SettingsRow title={t("settings.appearance.theme")}>
        <Segmented<Theme>
          label={t("settings.appearance.theme")}
          value={theme}
          onChange={setTheme}
          options={[
            ["light", t("settings.appearance.light")],
            ["dark", t("settings.appearance.dark")],
            ["system", t("settings.appearance.system")],
          ]}
        />
      </SettingsRow>
      <SettingsRow title={t("settings.appearance.density")}>
        <Segmented<Density>
          label={t("settings.appearance.density")}
          value={density ?? "comfortable"}
          onChange={setDensity}
          options={[
            ["compact", t("settings.appearance.compact")],
            ["comfortable", t("settings.appearance.comfortable")],
            ["relaxed", t("settings.appearance.relaxed")],
          ]}
        />
      </SettingsRow>
    </SettingsCard>
  );
}

export const NOTIFICATION_TYPES = ["validated", "rejected", "received", "cert_expiring", "cert_expired"] as const;
const CHANNELS = ["os", "inapp", "off"] as const;

/** A stored channel, or "os" when none (or an unknown one) is stored. */
export function channelOf(value: string | null | undefined): (typeof CHANNELS)[number] {
  return CHANNELS.includes(value as never) ? (value as (typeof CHANNELS)[number]) : "os";
}

function useSetting(key: string) {
  return useQuery<string | null>({ queryKey: keys.setting(key), queryFn: () => api.settings.get(key) });
}

function NotificationRow({ type }: { type: (typeof NOTIFICATION_TYPES)[number] }) {
  const { t } = useTranslation();
  const can = useCan();
  const qc = useQueryClient();
  const key = `notif_pref_${type}`;
  const q = useSetting(key);
  const write = async (value: string) => {
    try {
      await api.settings.set(key, value);
      qc.setQueryData(keys.setting(key), value);
    } catch (err) {
      toast.fail(err, t("settings.notify.saveFailed"));
    }
  };
  return (
    <SettingsRow title={t(`settings.notifications.types.${type}`)}>
      <select
        name={key}
        aria-label={t(`settings.notifications.types.${type}`)}
        value={channelOf(q.data)}
        disabled={!can("set_setting")}
        onChange={(e) => void write(e.target.value)}
      >
        {CHANNELS.map((c) => (
          <option key={c} value={c}>
            {t(`settings.notifications.options.${c}`)}
          </option>
        ))}
      </select>
    </SettingsRow>
  );
}

export function NotificationsCard() {
  const { t } = useTranslation();
  const can = useCan();
  const qc = useQueryClient();
  const quiet = useSetting("quiet_hours");
  const on = quiet.data === "1";
  const toggleQuiet = async () => {
    try {
      const value = on ? "0" : "1";
      await api.settings.set("quiet_hours", value);
      qc.setQueryData(keys.setting("quiet_hours"), value);
    } catch (err) {
      toast.fail(err, t("settings.notify.saveFailed"));
    }
  };
  return (
    <SettingsCard id="notifications" title={t("settings.notifications.title")}>
      {NOTIFICATION_TYPES.map((type) => (
        <NotificationRow key={type} type={type} />
      ))}
      <SettingsRow title={t("settings.notifications.quiet.title")} desc={t("settings.notifications.quiet.desc")}>
        <Switch
          on={on}
          label={t("settings.notifications.quiet.title")}
          onToggle={toggleQuiet}
          disabled={!can("set_setting")}
        />
      </SettingsRow>
    </SettingsCard>
  );
}

export interface AppInfo {
  name: string;
  version: string;
  dbPath: string;
  appDataDir: string;
}

export const appInfoKey = ["system", "appInfo"] as const;

export function AppInfoCard() {
  const { t } = useTranslation();
  const q = useQuery<AppInfo>({ queryKey: appInfoKey, queryFn: () => api.system.appInfo() });
  return (
    <SettingsCard id="appInfo" title={t("settings.appInfo.title")}>
      {!q.data ? (
        <p className="muted">{t("settings.appInfo.loading")}</p>
      ) : (
        <dl className="summary" data-testid="app-info">
          <dt>{t("settings.appInfo.version")}</dt>
          <dd>{q.data.version}</dd>
          <dt>{t("settings.appInfo.dataDir")}</dt>
          <dd className="mono break">{q.data.appDataDir}</dd>
          <dt>{t("settings.appInfo.dbPath")}</dt>
          <dd className="mono break">{q.data.dbPath}</dd>
        </dl>
      )}
    </SettingsCard>
  );
}

export function SystemCard() {
  const { t } = useTranslation();
  const can = useCan();
  const q = useQuery<boolean>({
    queryKey: ["system", "autostart"],
    queryFn: () => api.system.getAutostart(),
    staleTime: 0,
  });
  const toggle = async () => {
    try {
      await api.system.setAutostart(!q.data);
    } catch (err) {
      toast.fail(err, t("settings.notify.autostartFailed"));
    }
    await q.refetch();
  };
  return (
    <SettingsCard id="system" title={t("settings.system.title")}>
      <SettingsRow title={t("settings.system.autostart.title")} desc={t("settings.system.autostart.desc")}>
        <Switch
          on={q.data === true}
          label={t("settings.system.autostart.title")}
          onToggle={toggle}
          disabled={!can("set_autostart")}
        />
      </SettingsRow>
    </SettingsCard>
  );
}
