import { useEffect, useRef, useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { api, errorText } from "../../api";
import { setSessionExpiredHandler, takeSessionExpiredFlag } from "../../api/client";
import { forgetSignedInAnswers, keys, sessionQuery } from "../../lib/queryClient";
import { toast } from "../../lib/toast";
import { openSession } from "../../startup";
import { useSession } from "../../state/session";
import { FirstRunGate } from "../onboarding/FirstRunGate";

export function AuthGate() {
  const { t } = useTranslation();
  const qc = useQueryClient();
  const setUser = useSession((s) => s.setUser);
  const clearUser = useSession((s) => s.clearUser);

  useEffect(() => {
    setSessionExpiredHandler(() => {
      useSession.getState().clearUser();
      void qc.invalidateQueries({ queryKey: keys.auth }).then(() => forgetSignedInAnswers(qc));
    });
  }, [qc]);

  const status = useQuery(sessionQuery);

  useEffect(() => {
    const s = status.data;
    if (!s) return;
    if (s.authenticated && s.currentUser) setUser(s.currentUser);
    else clearUser();
  }, [status.data, setUser, clearUser]);

  if (status.isPending) return <div className="full-panel">{t("shared.common.loading")}</div>;
  if (status.isError) return <div className="full-panel">{t("shared.common.authLoadError")}</div>;
  if (status.data.needsSetup) return <SetupForm />;
  if (status.data.authenticated) return <FirstRunGate />;
  return <LoginForm />;
}

function AuthCard({ title, sub, children }: { title: string; sub: string; children: React.ReactNode }) {
  return (
    <div className="auth-screen">
      <div className="auth-card">
        <div className="brand">
          <span className="mark">T</span> Tovanel
        </div>
        <h1>{title}</h1>
        <p className="muted">{sub}</p>
        {children}
      </div>
    </div>
  );
}

function SetupForm() {
  const { t } = useTranslation();
  const qc = useQueryClient();
  const [username, setUsername] = useState("");
  const [password, setPassword] = useState("");
  const [confirm, setConfirm] = useState("");
  const [error, setError] = useState("");
  const [busy, setBusy] = useState(false);

  const submit = async (e: React.FormEvent) => {
    e.preventDefault();
    setError("");
    if (!username.trim() || !password) {
      setError(t("auth.setup.fieldsRequired"));
      return;
    }
    if (password !== confirm) {
      setError(t("auth.setup.passwordMismatch"));
      return;
    }
    setBusy(true);
    try {
      await api.auth.setupAdmin(username.trim(), password);
      toast.success(t("auth.setup.success"));
      await qc.invalidateQueries({ queryKey: keys.auth });
    } catch (err) {
      const text = errorText(err);
      toast.error(text);
      setError(text);
    } finally {
      setBusy(false);
    }
  };

  return (
    <AuthCard title={t("auth.setup.title")} sub={t("auth.setup.sub")}>
      <form onSubmit={submit} className="stack" noValidate>
        <input
          autoComplete="username"
          placeholder={t("auth.setup.usernamePlaceholder")}
          value={username}
          onChange={(e) => setUsername(e.target.value)}
        />
        <input
          type="password"
          autoComplete="new-password"
          placeholder={t("auth.setup.passwordPlaceholder")}
          value={password}
          onChange={(e) => setPassword(e.target.value)}
        />
        <input
          type="password"
          autoComplete="new-password"
          placeholder={t("auth.setup.confirmPlaceholder")}
          value={confirm}
          onChange={(e) => setConfirm(e.target.value)}
        />
        <button className="btn primary" disabled={busy} type="submit">
          {busy ? t("auth.setup.submitting") : t("auth.setup.submitBtn")}
        </button>
        {error ? (
          <p className="form-error" role="alert">
            {error}
          </p>
        ) : null}
      </form>
    </AuthCard>
  );
}

function LoginForm() {
  const { t } = useTranslation();
  const qc = useQueryClient();
  const [username, setUsername] = useState("");
  const [password, setPassword] = useState("");
  const [error, setError] = useState("");
  const [busy, setBusy] = useState(false);
  // Read once per display: the notice shows a single time.
  const expired = useRef<boolean | null>(null);
  if (expired.current === null) expired.current = takeSessionExpiredFlag();

  const submit = async (e: React.FormEvent) => {
    e.preventDefault();
    setError("");
    if (!username.trim() || !password) {
      setError(t("auth.login.fieldsRequired"));
      return;
    }
    setBusy(true);
    try {
      await api.auth.login(username.trim(), password);
      await qc.invalidateQueries({ queryKey: keys.auth });
      void openSession(qc).catch(() => undefined);
    } catch (err) {
      const text = errorText(err);
      // One login error at a time: a new attempt's message replaces the last one.
      toast.error(text, "login-error");
      setError(text);
    } finally {
      setBusy(false);
    }
  };

  return (
    <AuthCard title={t("auth.login.title")} sub={t("auth.login.sub")}>
      {expired.current ? (
        <div className="banner warn" data-testid="session-expired">
          {t("auth.login.sessionExpiredNotice")}
        </div>
      ) : null}
      <form onSubmit={submit} className="stack" noValidate>
        <input
          autoFocus
          autoComplete="username"
          placeholder={t("auth.login.usernamePlaceholder")}
          value={username}
          onChange={(e) => setUsername(e.target.value)}
        />
        <input
          type="password"
          autoComplete="current-password"
          placeholder={t("auth.login.passwordPlaceholder")}
          value={password}
          onChange={(e) => setPassword(e.target.value)}
        />
        <button className="btn primary" disabled={busy} type="submit">
          {busy ? t("auth.login.submitting") : t("auth.login.submitBtn")}
        </button>
        {error ? (
          <p className="form-error" role="alert">
            {error}
          </p>
        ) : null}
      </form>
    </AuthCard>
  );
}
