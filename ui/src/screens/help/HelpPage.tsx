// Help and support: a start guide, the questions with a search, the shortcuts and the ways
// to reach support (an e-mail link and a diagnostic report sent through the user's mail
// program). Needs no company.
import { useQuery } from "@tanstack/react-query";
import { useNavigate } from "@tanstack/react-router";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { api } from "../../api";
import { Chip, PageHead } from "../../components/ui";
import { renderKeys } from "../../lib/platform";
import { keys } from "../../lib/queryClient";
import { toast } from "../../lib/toast";
import { useAppState } from "../../state/appState";
import { matchingEntries, stepStates } from "./rules";
import "./help.css";

// Settings of the build.
const SUPPORT_EMAIL: string = import.meta.env.VITE_SUPPORT_EMAIL ?? "suport@tovanel.ro";
const EFACTURA_DOCS: string =
  import.meta.env.VITE_EFACTURA_DOCS_URL ?? "https://mfinante.gov.ro/ro/web/efactura/informatii-tehnice";

const STEPS: { key: string; to: string }[] = [
  { key: "company", to: "/companies/new" },
  { key: "spv", to: "/settings" },
  { key: "invoice", to: "/invoices/new" },
  { key: "d300", to: "/reports" },
];

// Written the Linux and Windows way; on macOS with the Apple symbols.
const SHORTCUTS: [string, string][] = [
  ["search", "Ctrl+K"],
  ["newInvoice", "Ctrl+N"],
  ["refresh", "F5"],
  ["shortcuts", "Ctrl+/"],
  ["saveDraft", "Ctrl+S"],
  ["send", "Ctrl+↵"],
];

function openUrl(url: string): Promise<unknown> {
  return window.__TOVANEL_IPC__!.invoke("plugin:opener|open_url", { url });
}

export function HelpPage() {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const [query, setQuery] = useState("");
  const [openEntry, setOpenEntry] = useState<number | null>(0);
  const [sending, setSending] = useState(false);
  const info = useQuery<{ version?: string }>({
    queryKey: ["app-info"],
    queryFn: () => api.system.appInfo() as Promise<{ version?: string }>,
    staleTime: Number.POSITIVE_INFINITY,
  });
  const version = info.data?.version;
  const companyId = useAppState((st) => st.activeCompanyId);
  const companies = useQuery<unknown[]>({ queryKey: keys.companies, queryFn: () => api.companies.list() });
  const auth = useQuery<boolean>({
    queryKey: keys.anafAuth(companyId ?? ""),
    queryFn: () => api.anaf.isAuthenticated(companyId),
    enabled: !!companyId,
  });
  const issued = useQuery<{ total: number }>({
    queryKey: ["help", "issued", companyId],
    queryFn: () => api.invoices.list({ companyId, page: { offset: 0, limit: 1 } }),
    enabled: !!companyId,
  });
  const states = stepStates([
    (companies.data?.length ?? 0) > 0,
    !!companyId && auth.data === true,
    !!companyId && (issued.data?.total ?? 0) > 0,
    false,
  ]);
  const entries = [1, 2, 3, 4, 5].map((n) => ({ q: t(`help.faq.q${n}`), a: t(`help.faq.a${n}`) }));
  const shown = matchingEntries(entries, query);

  const openDocs = async () => {
    try {
      await openUrl(EFACTURA_DOCS);
    } catch (err) {
      toast.fail(err, t("help.docsFailed"));
    }
  };
  const writeUs = async () => {
    try {
      await openUrl(`mailto:${SUPPORT_EMAIL}`);
    } catch (err) {
      toast.fail(err, t("help.mailFailed", { email: SUPPORT_EMAIL }));
    }
  };
  const sendReport = async () => {
    setSending(true);
    try {
      const report = await api.feedback.gather();
      const link = (await api.feedback.mailto(report, undefined)) as string;
      await openUrl(link);
      toast.success(t("help.reportReady"));
    } catch (err) {
      toast.fail(err, t("help.reportFailed", { email: SUPPORT_EMAIL }));
    } finally {
      setSending(false);
    }
  };

  return (
    <div className="page" data-testid="help">
      <PageHead
        title={t("help.title")}
        line={`${t("help.subtitle")}${version ? t("help.version", { v: version }) : ""}`}
        actions={
          <button className="btn" onClick={() => void openDocs()}>
            {t("help.docs")}
          </button>
        }
      />
      <section className="card">
        <h2>{t("help.guide")}</h2>
        <div className="row help-steps">
          {STEPS.map((s, i) => (
            <button
              key={s.key}
              className={`help-step ${states[i]}`}
              data-state={states[i]}
              onClick={() => void navigate({ to: s.to })}
            >
              <span className="dot" aria-hidden="true">
                {states[i] === "done" ? "✓" : i + 1}
              </span>
              <strong>{t(`help.steps.${s.key}`)}</strong>
              <span className="muted">{t(`help.steps.${s.key}Hint`)}</span>
            </button>
          ))}
        </div>
      </section>
      <section className="card" data-testid="help-faq">
        <h2>{t("help.faqTitle")}</h2>
        <input
          className="input"
          type="search"
          value={query}
          placeholder={t("help.search")}
          aria-label={t("help.search")}
          onChange={(e) => setQuery(e.target.value)}
        />
        {shown.length === 0 ? (
          <p className="muted">{t("help.noMatch", { q: query.trim() })}</p>
        ) : (
          <ol className="faq">
            {shown.map((i) => (
              <li key={i}>
                <button
                  className="faq-q"
                  aria-expanded={openEntry === i}
                  onClick={() => setOpenEntry(openEntry === i ? null : i)}
                >
                  {entries[i].q}
                </button>
                {openEntry === i ? <p className="faq-a">{entries[i].a}</p> : null}
              </li>
            ))}
          </ol>
        )}
      </section>
      <section className="card">
        <h2>{t("help.shortcutsTitle")}</h2>
        <table className="table">
          <tbody>
            {SHORTCUTS.map(([key, combo]) => (
              <tr key={key}>
                <td>{t(`help.shortcuts.${key}`)}</td>
                <td>
                  <kbd>{renderKeys(combo)}</kbd>
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      </section>
      <section className="card" data-testid="help-support">
        <div className="card-head">
          <h2>{t("help.supportTitle")}</h2>
          <Chip tone="ok">{t("help.operational")}</Chip>
        </div>
        <table className="table">
          <tbody>
            <tr>
              <td>{t("help.email")}</td>
              <td>
                {SUPPORT_EMAIL} · {t("help.hours")}
              </td>
              <td>
                <button className="btn" onClick={() => void writeUs()}>
                  {t("help.writeUs")}
                </button>
              </td>
            </tr>
            <tr>
              <td>{t("help.diagnostic")}</td>
              <td>{t("help.diagnosticHint")}</td>
              <td>
                <button
                  className="btn"
                  disabled={sending}
                  style={sending ? { opacity: 0.6 } : undefined}
                  onClick={() => void sendReport()}
                >
                  {sending ? t("help.preparing") : t("help.sendReport")}
                </button>
              </td>
            </tr>
            <tr>
              <td>{t("help.appVersion")}</td>
              <td colSpan={2}>{version ? `Tovanel v${version}` : "—"}</td>
            </tr>
          </tbody>
        </table>
      </section>
    </div>
  );
}
