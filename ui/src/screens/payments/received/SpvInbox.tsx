// The company's SPV inbox: receipts, notices, demands and decisions of the last days,
// loaded on demand; and the button that synchronises the received invoices.
import { useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { api } from "../../../api";
import { Chip } from "../../../components/ui";
import { useCan } from "../../../components/useCan";
import { keys } from "../../../lib/queryClient";
import { toast } from "../../../lib/toast";
import { useAppState } from "../../../state/appState";
import "./spv.css";
import { categoryLabelKey, categoryTone, DEFAULT_PERIOD, INBOX_PERIODS, type SpvMessage } from "./spvRules";
import { readableAuthorityText } from "../../../lib/format";

function useTestMode(): boolean {
  const setting = useQuery<string | null>({
    queryKey: keys.setting("use_anaf_test_env"),
    queryFn: () => api.settings.get("use_anaf_test_env"),
  });
  return setting.data === "1";
}

/** "Sincronizează SPV": takes in the company's new received invoices. */
export function SpvSyncButton() {
  const { t } = useTranslation();
  const can = useCan();
  const qc = useQueryClient();
  const companyId = useAppState((s) => s.activeCompanyId);
  const testMode = useTestMode();
  const [running, setRunning] = useState(false);

  const sync = async () => {
    if (!companyId) {
      toast.error(t("spv.noCompany"));
      return;
    }
    setRunning(true);
    try {
      const count = (await api.anaf.syncSpv(companyId, testMode)) as number;
      void qc.invalidateQueries({ queryKey: ["received"] });
      void qc.invalidateQueries({ queryKey: ["notifications"] });
      if (count > 0) toast.success(t("spv.syncNew", { count }));
      else toast.info(t("spv.syncNone"));
    } catch (err) {
      toast.fail(err, t("spv.syncFailed"));
    } finally {
      setRunning(false);
    }
  };

  if (!can("anaf_sync_spv")) return null;
  return (
    <button className="btn" data-testid="spv-sync" disabled={running} onClick={() => void sync()}>
      {running ? t("spv.syncRunning") : t("spv.sync")}
    </button>
  );
}

export function SpvInbox() {
  const { t } = useTranslation();
  const companyId = useAppState((s) => s.activeCompanyId);
  const [days, setDays] = useState<number>(DEFAULT_PERIOD);
  const [loading, setLoading] = useState(false);
  const [messages, setMessages] = useState<SpvMessage[] | null>(null);
  const [failed, setFailed] = useState(false);

  const load = async () => {
    if (!companyId) {
      toast.error(t("spv.noCompany"));
      return;
    }
    setLoading(true);
    setFailed(false);
    try {
      setMessages((await api.anaf.listSpvInbox(companyId, days, false)) as SpvMessage[]);
    } catch (err) {
      setMessages(null);
      setFailed(true);
      toast.fail(err, t("spv.inbox.failed"));
    } finally {
      setLoading(false);
    }
  };

  const demands = (messages ?? []).filter((m) => m.category === "somatie").length;

  return (
    <section className="card" data-testid="spv-inbox">
      <header className="card-head">
        <h2>{t("spv.inbox.title")}</h2>
        <div className="actions">
          <select
            aria-label={t("spv.inbox.period")}
            value={days}
            onChange={(e) => setDays(Number(e.target.value))}
            data-testid="spv-inbox-days"
          >
            {INBOX_PERIODS.map((n) => (
              <option key={n} value={n}>
                {t("spv.inbox.days", { n })}
              </option>
            ))}
          </select>
          <button
            className="btn"
            disabled={!companyId || loading}
            onClick={() => void load()}
            data-testid="spv-inbox-load"
          >
            {loading ? t("spv.inbox.loading") : t("spv.inbox.load")}
          </button>
        </div>
      </header>
      <div className="banner info">
        <span>
          {t("spv.inbox.infoBefore")} <strong>{t("spv.inbox.infoBold")}</strong> {t("spv.inbox.infoAfter")}
        </span>
      </div>
      {demands > 0 ? (
        <div className="banner warn" data-testid="spv-inbox-demands">
          <span>
            <strong>{demands}</strong> {t("spv.inbox.demands", { count: demands })}
          </span>
        </div>
      ) : null}
      {failed ? <p className="muted">{t("spv.inbox.failed")}</p> : null}
      {messages && messages.length === 0 ? <p className="muted">{t("spv.inbox.empty")}</p> : null}
      {messages && messages.length > 0 ? (
        <ul className="spv-inbox-list" data-testid="spv-inbox-list">
          {messages.map((m) => {
            const labelKey = categoryLabelKey(m.category);
            return (
              <li key={m.id} data-testid="spv-inbox-item">
                <div className="spv-inbox-text">
                  <div>
                    <strong>{m.tip}</strong> <span className="muted">{readableAuthorityText(m.dataCreare)}</span>
                  </div>
                  <div>{m.detalii ? readableAuthorityText(m.detalii) : "—"}</div>
                </div>
                <Chip tone={categoryTone(m.category)}>{labelKey ? t(labelKey) : m.category}</Chip>
              </li>
            );
          })}
        </ul>
      ) : null}
    </section>
  );
}

/** The inbox and the synchronisation on a page of their own, for a list page without them. */
export function SpvInboxPage() {
  const { t } = useTranslation();
  return (
    <div className="page" data-testid="spv-inbox-page">
      <header className="page-head">
        <div>
          <h1>{t("spv.inbox.pageTitle")}</h1>
        </div>
        <div className="actions">
          <SpvSyncButton />
        </div>
      </header>
      <SpvInbox />
    </div>
  );
}
