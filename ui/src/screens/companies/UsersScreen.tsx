import { useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { api, errorText } from "../../api";
import { FormFoot, Modal, PageHead } from "../../components/ui";
import { formatUnixDateTime } from "../../lib/format";
import { keys } from "../../lib/queryClient";
import { toast } from "../../lib/toast";
import type { User } from "../../lib/types";
import { useSession } from "../../state/session";

const ROLES = ["admin", "contabil", "operator", "viewer"] as const;
const ROLE_COLOURS: Record<string, string> = {
  admin: "var(--accent)",
  contabil: "#4caf50",
  operator: "#ff9800",
  viewer: "var(--dim)",
};

export function userStatus(u: User, nowSeconds: number): "locked" | "active" | "inactive" {
  if (u.lockedUntil && u.lockedUntil > nowSeconds) return "locked";
  return u.isActive ? "active" : "inactive";
}

export function UsersScreen() {
  const { t, i18n } = useTranslation();
  const qc = useQueryClient();
  const me = useSession((s) => s.currentUser);
  const [creating, setCreating] = useState(false);
  const [resetFor, setResetFor] = useState<User | null>(null);
  const [toggling, setToggling] = useState<string | null>(null);
  const q = useQuery<User[]>({ queryKey: keys.users, queryFn: () => api.auth.listUsers() });
  const refresh = () => qc.invalidateQueries({ queryKey: keys.users });
  const roleLabel = (r: string) => (i18n.exists(`auth.roles.${r}`) ? t(`auth.roles.${r}`) : r);

  const changeRole = async (u: User, role: string) => {
    try {
      await api.auth.updateUser(u.id, { role });
      await refresh();
    } catch (err) {
      toast.fail(err);
    }
  };
  const toggle = async (u: User) => {
    if (u.id === me?.id) return void toast.error(t("auth.users.selfDeactivate"));
    setToggling(u.id);
    try {
      await api.auth.updateUser(u.id, { isActive: !u.isActive });
      await refresh();
    } catch (err) {
      toast.fail(err);
    } finally {
      setToggling(null);
    }
  };

  const now = Date.now() / 1000;
  const users = q.data ?? [];
  return (
    <div className="page" data-testid="users">
      <PageHead
        title={t("auth.users.title")}
        line={t("auth.users.sub")}
        actions={
          <button className="btn primary" onClick={() => setCreating(true)}>
            + {t("auth.users.new")}
          </button>
        }
      />
      {q.isPending ? <p className="muted">{t("shared.common.loading")}</p> : null}
      {!q.isPending && users.length === 0 ? <p className="muted">{t("auth.users.empty")}</p> : null}
      {users.length > 0 && (
        <table className="table">
          <thead>
            <tr>
              <th>{t("auth.users.colUser")}</th>
              <th>{t("auth.users.colRole")}</th>
              <th>{t("auth.users.colStatus")}</th>
              <th>{t("auth.users.colLastLogin")}</th>
              <th>{t("auth.users.colActions")}</th>
            </tr>
          </thead>
          <tbody>
            {users.map((u) => {
              const self = u.id === me?.id;
              const status = userStatus(u, now);
              return (
                <tr key={u.id} data-user={u.username}>
                  <td>
                    {u.username} {self ? <span className="muted">{t("auth.users.you")}</span> : null}
                  </td>
                  <td>
                    <span className="role-badge" style={{ background: ROLE_COLOURS[u.role] ?? "var(--dim)" }}>
                      {roleLabel(u.role)}
                    </span>
                    {!self && (
                      <select
                        aria-label={t("auth.users.role")}
                        value={u.role}
                        onChange={(e) => changeRole(u, e.target.value)}
                      >
                        {ROLES.map((r) => (
                          <option key={r} value={r}>
                            {roleLabel(r)}
                          </option>
                        ))}
                      </select>
                    )}
                  </td>
                  <td>
                    {status === "locked"
                      ? t("auth.users.statusLocked")
                      : status === "active"
                        ? t("auth.users.statusActive")
                        : t("auth.users.statusInactive")}
                  </td>
                  <td>{u.lastLogin ? formatUnixDateTime(u.lastLogin) : t("auth.users.never")}</td>
                  <td className="row-actions">
                    <button className="btn small" onClick={() => setResetFor(u)}>
                      {t("auth.users.resetPassword")}
                    </button>
                    {!self && (
                      <button className="btn small" disabled={toggling === u.id} onClick={() => toggle(u)}>
                        {u.isActive ? t("auth.users.deactivate") : t("auth.users.activate")}
                      </button>
                    )}
                  </td>
                </tr>
              );
            })}
          </tbody>
        </table>
      )}
      {creating && <CreateDialog onClose={() => setCreating(false)} onDone={refresh} />}
      {resetFor && <PasswordDialog user={resetFor} onClose={() => setResetFor(null)} />}
    </div>
  );
}

function CreateDialog({ onClose, onDone }: { onClose: () => void; onDone: () => Promise<unknown> }) {
  const { t } = useTranslation();
  const [username, setUsername] = useState("");
  const [password, setPassword] = useState("");
  const [role, setRole] = useState("operator");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState("");
  const submit = async (e: React.FormEvent) => {
    e.preventDefault();
    setBusy(true);
    setError("");
    try {
      await api.auth.createUser({ username: username.trim(), password, role });
      await onDone();
      toast.success(t("auth.users.created", { name: username.trim() }));
      onClose();
    } catch (err) {
      const text = errorText(err);
      toast.error(text);
      setError(text);
    } finally {
      setBusy(false);
    }
  };
  return (
    <Modal title={t("auth.users.createTitle")} onClose={onClose}>
      <form className="stack" onSubmit={submit}>
        <input
          required
          placeholder={t("auth.users.username")}
          aria-label={t("auth.users.username")}
          value={username}
          onChange={(e) => setUsername(e.target.value)}
        />
        <input
          required
          type="password"
          placeholder={t("auth.users.passwordPlaceholder")}
          value={password}
          onChange={(e) => setPassword(e.target.value)}
        />
        <select aria-label={t("auth.users.role")} value={role} onChange={(e) => setRole(e.target.value)}>
          {ROLES.map((r) => (
            <option key={r} value={r}>
              {t(`auth.roles.${r}`)}
            </option>
          ))}
        </select>
        {error ? (
          <p className="form-error" role="alert">
            {error}
          </p>
        ) : null}
        <FormFoot
          saving={busy}
          closeLabel={t("auth.users.cancel")}
          onClose={onClose}
          busyLabel={t("auth.users.creating")}
          saveLabel={t("auth.users.create")}
        />
      </form>
    </Modal>
  );
}

function PasswordDialog({ user, onClose }: { user: User; onClose: () => void }) {
  const { t } = useTranslation();
  const qc = useQueryClient();
  const [password, setPassword] = useState("");
  const [again, setAgain] = useState("");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState("");
  const submit = async (e: React.FormEvent) => {
    e.preventDefault();
    if (password !== again) return setError(t("auth.setup.passwordMismatch"));
    setBusy(true);
    setError("");
    try {
      await api.auth.resetPassword(user.id, password);
      toast.success(t("auth.users.resetDone", { name: user.username }));
      await qc.invalidateQueries({ queryKey: keys.users });
      onClose();
    } catch (err) {
      const text = errorText(err);
      toast.error(text);
      setError(text);
    } finally {
      setBusy(false);
    }
  };
  return (
    <Modal title={t("auth.users.passwordTitle")} onClose={onClose}>
      <form className="stack" onSubmit={submit}>
        <input
          required
          autoFocus
          type="password"
          placeholder={t("auth.users.newPasswordPlaceholder")}
          value={password}
          onChange={(e) => setPassword(e.target.value)}
        />
        <input
          required
          type="password"
          name="passwordAgain"
          placeholder={t("auth.setup.confirmPlaceholder")}
          value={again}
          onChange={(e) => setAgain(e.target.value)}
        />
        {error ? (
          <p className="form-error" role="alert">
            {error}
          </p>
        ) : null}
        <FormFoot
          saving={busy}
          closeLabel={t("auth.users.cancel")}
          onClose={onClose}
          busyLabel={t("auth.users.resetting")}
          saveLabel={t("auth.users.reset")}
        />
      </form>
    </Modal>
  );
}
