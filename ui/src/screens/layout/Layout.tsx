import { Suspense, memo, useEffect, useRef, useState } from "react";
import { Link, Outlet, useNavigate, useRouterState } from "@tanstack/react-router";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { api, errorText, listenEvent } from "../../api";
import { ErrorBoundary } from "../../components/ErrorBoundary";
import { useCan } from "../../components/useCan";
import { ViewerHost } from "../../components/viewers/ViewerHost";
import { useResolvedTheme } from "../../components/theme";
import { toggleLanguage } from "../../lib/i18n";
import { installIconPress } from "../../lib/iconPress";
import { renderKeys } from "../../lib/platform";
import { companiesQuery, forgetSignedInAnswers, keys, readShownAgain } from "../../lib/queryClient";
import { toast } from "../../lib/toast";
import type { Company } from "../../lib/types";
import { applyDensity, useAppState } from "../../state/appState";
import { type AuthStatus, useSession } from "../../state/session";
import { Bell } from "./Bell";
import { CommandPalette, ShortcutsDialog } from "./Palette";
import { NAV, companyToActivate, initials, isActive } from "./nav";
import { anafAuthQuery, anafTestEnvQuery, formVersionsQuery, unreadQuery } from "./queries";

export function useUnreadCount(): number {
  const q = useQuery<number>({ ...unreadQuery, refetchInterval: 60_000 });
  return typeof q.data === "number" ? q.data : 0;
}

function useEvents() {
  const qc = useQueryClient();
  const navigate = useNavigate();
  useEffect(() => {
    const off = [
      listenEvent("tray_navigate", (p) => typeof p === "string" && void navigate({ to: p })),
      listenEvent("new_notification", () => void qc.invalidateQueries({ queryKey: ["notifications"] })),
      listenEvent("invoice_status_changed", () => void qc.invalidateQueries({ queryKey: ["invoices"] })),
      listenEvent("sync_completed", () => {
        void qc.invalidateQueries({ queryKey: keys.setting("last_sync_at") });
        void qc.invalidateQueries({ queryKey: ["received"] });
      }),
      listenEvent("oauth_completed", (p) => {
        const payload = p as { success?: boolean; companyId?: string } | null;
        if (payload?.success) void qc.invalidateQueries({ queryKey: keys.companies });
      }),
    ];
    return () => {
      for (const f of off) f();
    };
  }, [qc, navigate]);
}

/** The second keys of the "G …" sequences the palette lists. */
export const GO_KEYS: Record<string, string> = { d: "/", f: "/invoices", r: "/received", c: "/contacts" };

function typingTarget(target: EventTarget | null): boolean {
  const el = target as HTMLElement | null;
  if (!el) return false;
  return el.isContentEditable || ["INPUT", "TEXTAREA", "SELECT"].includes(el.tagName);
}

function useShortcuts(openShortcuts: () => void) {
  const qc = useQueryClient();
  const navigate = useNavigate();
  const setCommandOpen = useAppState((s) => s.setCommandOpen);
  useEffect(() => {
    let goPressedAt = 0;
    const onKey = (e: KeyboardEvent) => {
      const mod = e.ctrlKey || e.metaKey;
      const plain = !mod && !e.altKey && !typingTarget(e.target);
      if (plain && goPressedAt && Date.now() - goPressedAt < 1500) {
        goPressedAt = 0;
        const to = GO_KEYS[e.key.toLowerCase()];
        if (to) {
          e.preventDefault();
          void navigate({ to });
        }
        return;
      }
      if (plain && e.key.toLowerCase() === "g" && !e.shiftKey) {
        goPressedAt = Date.now();
        return;
      }
      if (mod && e.key.toLowerCase() === "k") {
        e.preventDefault();
        setCommandOpen(true);
      } else if (mod && e.key.toLowerCase() === "n" && !e.shiftKey && !e.altKey) {
        e.preventDefault();
        void navigate({ to: "/invoices/new" });
      } else if (e.key === "F5") {
        e.preventDefault();
        void readShownAgain(qc);
      } else if (mod && e.key === "/") {
        e.preventDefault();
        openShortcuts();
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [qc, navigate, setCommandOpen, openShortcuts]);
}

const CompanySwitcher = memo(function CompanySwitcher({ companies }: { companies: Company[] }) {
  const { t } = useTranslation();
  const activeId = useAppState((s) => s.activeCompanyId);
  const setActive = useAppState((s) => s.setActiveCompany);
  const [open, setOpen] = useState(false);
  const ref = useRef<HTMLDivElement>(null);
  // Only the active company is shown as such; with none, the switcher asks for one.
  const shown = companies.find((c) => c.id === activeId);

  // The choice follows the user: the last company is read at sign-in and kept at each change.
  const status = useQuery<AuthStatus>({ queryKey: keys.auth, queryFn: () => api.auth.status() });
  const userId = status.data?.currentUser?.id ?? null;
  const settled = useRef<string | null>(null);
  const kept = useRef<string | null>(null);
  useEffect(() => {
    if (!status.isFetched || companies.length === 0) return;
    const signedIn = settled.current !== userId;
    if (signedIn) {
      settled.current = userId;
      kept.current = status.data?.lastCompanyId ?? null;
    }
    const next = companyToActivate(
      companies.map((c) => c.id),
      activeId,
      kept.current,
      signedIn,
    );
    if (next !== undefined) setActive(next);
    else if (activeId && activeId !== kept.current) {
      kept.current = activeId;
      void api.auth.rememberCompany(activeId).catch(() => undefined);
    }
  }, [companies, activeId, setActive, status.isFetched, status.data, userId]);

  useEffect(() => {
    if (!open) return;
    const onDown = (e: MouseEvent) => ref.current && !ref.current.contains(e.target as Node) && setOpen(false);
    document.addEventListener("mousedown", onDown);
    return () => document.removeEventListener("mousedown", onDown);
  }, [open]);

  return (
    <div className="company-switcher" ref={ref}>
      <button className="company-btn" onClick={() => setOpen((o) => !o)} data-testid="company-switcher">
        <span className="avatar">{initials(shown?.legalName ?? "")}</span>
        <span className="company-text">
          <strong title={shown?.legalName}>{shown?.legalName ?? t("shell.company.none")}</strong>
          <small>{shown ? shown.cui : companies.length > 0 ? t("shell.company.choose") : ""}</small>
        </span>
      </button>
      {open && (
        <div className="popover">
          <div className="pop-title">{t("shell.company.active")}</div>
          {shown && (
            <div className="pop-item current">
              <span className="avatar small">{initials(shown.legalName, 1)}</span> {shown.legalName} ✓
            </div>
          )}
          {companies.length > (shown ? 1 : 0) && <div className="pop-title">{t("shell.company.switch")}</div>}
          {companies
            .filter((c) => c !== shown)
            .map((c) => (
              <button
                key={c.id}
                className="pop-item"
                onClick={() => {
                  setActive(c.id);
                  setOpen(false);
                }}
              >
                <span className="avatar small">{initials(c.legalName, 1)}</span> {c.legalName}
              </button>
            ))}
          <Link className="pop-item" to="/companies/new" onClick={() => setOpen(false)}>
            {t("shell.company.add")}
          </Link>
          <Link className="pop-item" to="/companies" onClick={() => setOpen(false)}>
            {t("shell.company.manage")}
          </Link>
        </div>
      )}
    </div>
  );
});

const Sidebar = memo(function Sidebar({ path, unread }: { path: string; unread: number }) {
  const { t } = useTranslation();
  const [toggled, setToggled] = useState<Record<string, boolean>>({});
  return (
    <nav className="nav">
      {NAV.map((group) => {
        const ordinary = group.entries.filter((e) => !e.more);
        const extra = group.entries.filter((e) => e.more);
        const open = toggled[group.key] ?? extra.some((e) => isActive(e, path));
        const item = (e: (typeof group.entries)[number]) => (
          <Link key={e.key} to={e.path} className={isActive(e, path) ? "nav-item active" : "nav-item"} data-nav={e.key}>
            <span className={`icon icon-${e.icon}`} data-icon={e.icon} aria-hidden />
            <span>{t(e.label)}</span>
            {e.key === "mesaje-spv" && unread > 0 ? <span className="badge">{unread}</span> : null}
          </Link>
        );
        return (
          <div className="nav-group" key={group.key}>
            {group.title ? <div className="nav-title">{t(group.title)}</div> : null}
            {ordinary.map(item)}
            {extra.length > 0 && (
              <>
                {open && <div className="nav-extra">{extra.map(item)}</div>}
                <button className="nav-more" onClick={() => setToggled((s) => ({ ...s, [group.key]: !open }))}>
                  {open ? t("shell.nav.fewer") : t("shell.nav.more")}{" "}
                  <span className="badge muted">{extra.length}</span>
                </button>
              </>
            )}
          </div>
        );
      })}
    </nav>
  );
});

const ProfileMenu = memo(function ProfileMenu({ unread }: { unread: number }) {
  const { t, i18n } = useTranslation();
  const qc = useQueryClient();
  const role = useSession((s) => s.role);
  const user = useSession((s) => s.currentUser);
  const clearUser = useSession((s) => s.clearUser);
  const [open, setOpen] = useState(false);
  const ref = useRef<HTMLDivElement>(null);
  const label = t("shell.profile.defaultAccount");

  useEffect(() => {
    if (!open) return;
    const onDown = (e: MouseEvent) => ref.current && !ref.current.contains(e.target as Node) && setOpen(false);
    document.addEventListener("mousedown", onDown);
    return () => document.removeEventListener("mousedown", onDown);
  }, [open]);

  const logout = async () => {
    try {
      await api.auth.logout();
      clearUser();
      await qc.invalidateQueries({ queryKey: keys.auth });
      forgetSignedInAnswers(qc);
    } catch {
      // Nothing changes when the back end refuses.
    }
  };

  return (
    <div className="profile" ref={ref}>
      <button className="profile-btn" onClick={() => setOpen((o) => !o)} data-testid="profile">
        <span className="avatar">{initials(label)}</span>
        <span>{label}</span>
      </button>
      {open && (
        <div className="popover up">
          <div className="pop-title">{label}</div>
          <Link className="pop-item" to="/settings" onClick={() => setOpen(false)}>
            {t("shell.profile.settings")}
          </Link>
          <button className="pop-item" onClick={toggleLanguage}>
            {t("shell.profile.language")} <span className="pill">{i18n.language.startsWith("en") ? "EN" : "RO"}</span>
          </button>
          <Link className="pop-item" to="/notifications" onClick={() => setOpen(false)}>
            {t("shell.profile.notifications")} {unread > 0 ? <span className="badge">{unread}</span> : null}
          </Link>
          <Link className="pop-item" to="/documents" onClick={() => setOpen(false)}>
            {t("shell.profile.documents")}
          </Link>
          {role === "admin" && (
            <Link className="pop-item" to="/users" onClick={() => setOpen(false)}>
              {t("auth.users.title", "Utilizatori")}
            </Link>
          )}
          <Link className="pop-item" to="/help" onClick={() => setOpen(false)}>
            {t("shell.profile.help")}
          </Link>
          {user && (
            <button className="pop-item danger" onClick={logout} data-testid="logout">
              {t("auth.logout", "Deconectare")}
            </button>
          )}
          <button
            className="pop-item"
            onClick={() => void window.__TOVANEL_IPC__?.invoke("plugin:process|exit", { code: 0 })}
          >
            {t("shell.profile.exit")}
          </button>
        </div>
      )}
    </div>
  );
});

const SpvPill = memo(function SpvPill() {
  const { t } = useTranslation();
  const qc = useQueryClient();
  const navigate = useNavigate();
  const companyId = useAppState((s) => s.activeCompanyId);
  const can = useCan();
  const [running, setRunning] = useState(false);
  const auth = useQuery<boolean>({ ...anafAuthQuery(companyId), enabled: !!companyId });
  const testEnv = useQuery<string | null>(anafTestEnvQuery);
  // Without a company there is nothing connected; saying "Conectat" would mislead.
  const state = !companyId ? "none" : auth.data === true ? "ok" : "no";
  const sync = async () => {
    if (!companyId) return void toast.warn(t("shell.notify.selectCompany"));
    if (running) return;
    setRunning(true);
    try {
      const count = Number(await api.anaf.syncSpv(companyId, testEnv.data === "1")) || 0;
      void qc.invalidateQueries({ queryKey: ["received"] });
      void qc.invalidateQueries({ queryKey: ["notifications"] });
      if (count > 0) toast.success(t("shell.notify.spvNew", { count }));
      else toast.info(t("shell.notify.noNewSpv"));
      void navigate({ to: "/received" });
    } catch (err) {
      toast.fail(err, t("shell.notify.spvSyncFailed"));
    } finally {
      setRunning(false);
    }
  };
  return (
    <div className={`spv-pill ${state}`} data-testid="spv-pill">
      <span className="dot" />
      SPV:{" "}
      {state === "none"
        ? t("shell.topbar.spvNoCompany")
        : state === "ok"
          ? t("shell.topbar.spvConnected")
          : t("shell.topbar.spvNotAuth")}
      {can("anaf_sync_spv") ? (
        <button
          className={running ? "icon-btn spin" : "icon-btn"}
          disabled={running}
          title={t("shell.topbar.syncSpv")}
          aria-label={t("shell.topbar.syncSpv")}
          onClick={sync}
          data-spv-sync
        >
          <span className="icon" data-icon="sync" aria-hidden>
            ⟳
          </span>
        </button>
      ) : null}
    </div>
  );
});

const NewMenu = memo(function NewMenu() {
  const { t } = useTranslation();
  const [open, setOpen] = useState(false);
  const items: [string, string][] = [
    ["shell.topbar.newInvoice", "/invoices/new"],
    ["shell.topbar.newReceipt", "/receipts"],
    ["shell.topbar.newContact", "/contacts"],
    ["shell.topbar.newProduct", "/products"],
  ];
  return (
    <div className="menu">
      <button className="btn primary" onClick={() => setOpen((o) => !o)}>
        + {t("shell.topbar.new")}
      </button>
      {open && (
        <div className="popover right">
          <div className="pop-title">{t("shell.topbar.create")}</div>
          {items.map(([k, to]) => (
            <Link key={k} className="pop-item" to={to} onClick={() => setOpen(false)}>
              {t(k)}
            </Link>
          ))}
          <hr />
          <Link className="pop-item" to="/received" onClick={() => setOpen(false)}>
            {t("shell.topbar.importSpv")}
          </Link>
        </div>
      )}
    </div>
  );
});

const StaleFormBanner = memo(function StaleFormBanner() {
  const { t } = useTranslation();
  const [dismissed, setDismissed] = useState(false);
  const q = useQuery<string[]>({ ...formVersionsQuery, refetchInterval: 60 * 60_000 });
  if (dismissed || !q.data || q.data.length === 0) return null;
  return (
    <div className="banner warn">
      {t("shell.banner.formStale", { forms: q.data.join(", ") })}
      <button className="icon-btn" aria-label={t("shell.banner.close")} onClick={() => setDismissed(true)}>
        ×
      </button>
    </div>
  );
});

// The parts of the frame redraw for their own answers only: the unread count or the
// companies arriving redrew the whole sidebar and its links with the frame.
const BellPart = memo(Bell);
const Palette = memo(CommandPalette);
const Viewers = memo(ViewerHost);
const NO_COMPANIES: Company[] = [];

export function Layout() {
  const { t } = useTranslation();
  const path = useRouterState({ select: (s) => s.location.pathname });
  // The screen on show changes once the next one is loaded, not at the click: keyed on the
  // address, the boundary remounted the screen being left (all its reads again) meanwhile.
  const shown = useRouterState({ select: (s) => s.matches[s.matches.length - 1]?.pathname ?? path });
  const theme = useAppState((s) => s.theme);
  const density = useAppState((s) => s.density);
  const collapsed = useAppState((s) => s.sidebarCollapsed);
  const toggleSidebar = useAppState((s) => s.toggleSidebar);
  const setCommandOpen = useAppState((s) => s.setCommandOpen);
  const [shortcutsOpen, setShortcutsOpen] = useState(false);
  const unread = useUnreadCount();
  const companies = useQuery(companiesQuery);

  useResolvedTheme(theme);
  useEffect(() => applyDensity(density), [density]);
  useEffect(() => installIconPress(), []);
  useEvents();
  useShortcuts(() => setShortcutsOpen(true));

  return (
    <div className={collapsed ? "app sidebar-collapsed" : "app"} data-testid="layout">
      <aside className="sidebar">
        <CompanySwitcher companies={companies.data ?? NO_COMPANIES} />
        <Sidebar path={path} unread={unread} />
        <ProfileMenu unread={unread} />
      </aside>
      <div className="main">
        <header className="topbar">
          <button
            className="icon-btn"
            title={t("shell.topbar.collapseMenu")}
            aria-label={t("shell.topbar.collapseMenu")}
            onClick={toggleSidebar}
          >
            ☰
          </button>
          <div
            className="search"
            role="button"
            tabIndex={0}
            onClick={() => setCommandOpen(true)}
            onKeyDown={(e) => (e.key === "Enter" || e.key === " ") && setCommandOpen(true)}
          >
            {t("shell.topbar.searchPlaceholder")} <kbd>{renderKeys("Ctrl+K")}</kbd>
          </div>
          <SpvPill />
          <NewMenu />
          <BellPart unread={unread} />
        </header>
        <StaleFormBanner />
        <main className="content">
          <ErrorBoundary key={shown}>
            {/* A lazily loaded screen shows an empty area until its chunk arrives. */}
            <Suspense fallback={<div style={{ padding: 24 }} />}>
              <Outlet />
            </Suspense>
          </ErrorBoundary>
        </main>
      </div>
      <Palette />
      <Viewers />
      {shortcutsOpen && <ShortcutsDialog onClose={() => setShortcutsOpen(false)} />}
    </div>
  );
}

export { errorText };
