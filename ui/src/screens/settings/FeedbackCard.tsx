// Support and feedback: the user's message with a short diagnostic report, handed to the
// default mail program as a prepared e-mail.
import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { api } from "../../api";
import { toast } from "../../lib/toast";
import { type AppInfo, appInfoKey } from "./PreferenceCards";
import { SettingsCard } from "./parts";

// Settings of the build; the same address the help screen names.
const SUPPORT_EMAIL: string = import.meta.env.VITE_SUPPORT_EMAIL ?? "suport@tovanel.ro";

export function FeedbackCard() {
  const { t } = useTranslation();
  const info = useQuery<AppInfo>({ queryKey: appInfoKey, queryFn: () => api.system.appInfo() });
  const [message, setMessage] = useState("");
  const [sending, setSending] = useState(false);
  const send = async () => {
    setSending(true);
    try {
      const report = await api.feedback.gather();
      const typed = message.trim() ? message : undefined;
      const link = (await api.feedback.mailto(report, typed)) as string;
      await window.__TOVANEL_IPC__!.invoke("plugin:opener|open_url", { url: link });
      toast.success(t("settings.notify.emailReady"));
    } catch (err) {
      toast.fail(err, t("settings.notify.feedbackFailed", { email: SUPPORT_EMAIL }));
    } finally {
      setSending(false);
    }
  };
  return (
    <SettingsCard id="feedback" title={t("settings.feedback.title")}>
      <label className="field">
        {t("settings.feedback.message")}
        <textarea
          name="feedbackMessage"
          rows={4}
          placeholder={t("settings.feedback.placeholder")}
          value={message}
          onChange={(e) => setMessage(e.target.value)}
        />
      </label>
      <p className="muted" data-testid="feedback-attached">
        <strong>{t("settings.feedback.autoBold")}</strong>{" "}
        {t("settings.feedback.autoRest", { v: info.data?.version ?? "—" })}
      </p>
      <div className="row">
        <button className="btn primary" disabled={sending} onClick={() => void send()}>
          {sending ? t("settings.feedback.preparing") : t("settings.feedback.send")}
        </button>
      </div>
    </SettingsCard>
  );
}
