// The application's notifications: read, open, delete and clear them, for every company.
import { useCan } from "../../components/useCan";
import { useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useNavigate } from "@tanstack/react-router";
import { useTranslation } from "react-i18next";
import { api } from "../../api";
import { Tabs } from "../../components/list";
import { Chip, PageHead, QueryErrorBanner } from "../../components/ui";
import { confirmDialog } from "../../lib/dialog";
import { pageCount, pageSlice, pageWindow } from "../../lib/paging";
import { keys } from "../../lib/queryClient";
import { toast } from "../../lib/toast";
import {
  ageOf,
  daysUntilOldestExpires,
  lastSyncOf,
  matches,
  PAGE_SIZE,
  presentationOf,
  targetOfNotice,
  type Age,
  type Icon,
  type Notification,
} from "./rules";
import "./notifications.css";
import { readableAuthorityText } from "../../lib/format";

type Tab = "all" | "unread";

const ICONS: Record<Icon, string> = { warning: "⚠", check: "✓", clock: "⏱", sync: "⟳", send: "➤" };

export function NotificationsPage() {
  const { t } = useTranslation();
  const qc = useQueryClient();
  const navigate = useNavigate();
  const [tab, setTab] = useState<Tab>("all");
  const [search, setSearch] = useState("");
  const [page, setPage] = useState(1);
  const [busy, setBusy] = useState<"markAll" | "deleteRead" | null>(null);
  const [deleting, setDeleting] = useState<string | null>(null);
  const can = useCan();

  const list = useQuery<Notification[]>({ queryKey: keys.notifications, queryFn: () => api.notifications.list(false) });
  const unread = useQuery<number>({ queryKey: keys.unread, queryFn: () => api.notifications.unreadCount() });
  const lastSync = useQuery<string | null>({
    queryKey: keys.setting("last_sync_at"),
    queryFn: () => api.settings.get("last_sync_at"),
  });
  const invalidate = () => qc.invalidateQueries({ queryKey: ["notifications"] });

  const now = new Date();
  const all = list.data ?? [];
  const unreadCount = unread.data ?? all.filter((n) => !n.isRead).length;
  const shown = all.filter((n) => (tab === "all" || !n.isRead) && matches(n, search));
  const pages = pageCount(shown.length, PAGE_SIZE);
  const current = Math.min(page, pages);
  const rows = pageSlice(shown, current, PAGE_SIZE);
  const first = shown.length === 0 ? 0 : (current - 1) * PAGE_SIZE + 1;
  const last = Math.min(current * PAGE_SIZE, shown.length);
  const expires = daysUntilOldestExpires(all, now);
  const readCount = all.filter((n) => n.isRead).length;

  const sync = lastSyncOf(lastSync.data, now);
  const syncText = sync
    ? sync.kind === "date"
      ? sync.text
      : t(sync.kind === "today" ? "notifications.today" : "notifications.yesterday", { time: sync.time })
    : null;
  const subtitle =
    t("notifications.subtitle", { n: unreadCount }) + (syncText ? t("notifications.lastSync", { when: syncText }) : "");

  const ageText = (age: Age) => {
    switch (age.kind) {
      case "minutes":
        return t("notifications.minutesAgo", { count: age.count });
      case "hours":
        return t("notifications.hoursAgo", { count: age.count });
      case "yesterday":
        return t("notifications.yesterday", { time: age.time });
      case "date":
        return age.text;
    }
  };

  const open = async (n: Notification) => {
    if (!n.isRead) {
      try {
        await api.notifications.markRead(n.id);
        void invalidate();
      } catch {
        // Opening works without the mark.
      }
    }
    const target = targetOfNotice(n.data);
    if (target) void navigate({ to: target });
  };

  const markAll = async () => {
    setBusy("markAll");
    try {
      await api.notifications.markAllRead();
      toast.success(t("notifications.markedAll"));
      await invalidate();
    } catch (err) {
      toast.fail(err, t("notifications.markAllFailed"));
    } finally {
      setBusy(null);
    }
  };

  const deleteRead = async () => {
    const ok = await confirmDialog(
      t("notifications.confirmDeleteRead", { count: readCount }),
      t("notifications.confirmTitle"),
    );
    if (!ok) return;
    setBusy("deleteRead");
    try {
      await api.notifications.deleteAllRead();
      toast.success(t("notifications.deletedRead"));
      await invalidate();
    } catch (err) {
      toast.fail(err, t("notifications.deleteReadFailed"));
    } finally {
      setBusy(null);
    }
  };

  const deleteOne = async (id: string) => {
    setDeleting(id);
    try {
      await api.notifications.deleteOne(id);
      await invalidate();
    } catch (err) {
      toast.fail(err, t("notifications.deleteFailed"));
    } finally {
      setDeleting(null);
    }
  };

  return (
    <div className="page" data-testid="notifications">
      <PageHead
        title={t("notifications.title")}
        line={subtitle}
        actions={
          <>
            {can("mark_all_notifications_read") ? (
              <button className="btn" disabled={unreadCount === 0 || busy === "markAll"} onClick={() => void markAll()}>
                {t("notifications.markAll")}
              </button>
            ) : null}
            {can("delete_all_read_notifications") ? (
              <button
                className="btn"
                disabled={readCount === 0 || busy === "deleteRead"}
                onClick={() => void deleteRead()}
              >
                {t("notifications.deleteRead")}
              </button>
            ) : null}
            <button className="btn" onClick={() => void list.refetch()}>
              {t("notifications.refresh")}
            </button>
          </>
        }
      />
      <div className="banner warn">
        <span>
          <b>{t("notifications.bannerBold")}</b>
          {t("notifications.bannerRest")}
        </span>
      </div>
      <div className="toolbar">
        <Tabs<Tab>
          tabs={[
            ["all", t("notifications.tabAll"), all.length],
            ["unread", t("notifications.tabUnread"), unreadCount],
          ]}
          value={tab}
          onChange={(k) => {
            setTab(k);
            setPage(1);
          }}
        />
        <input
          className="input search"
          placeholder={t("notifications.search")}
          value={search}
          onChange={(e) => {
            setSearch(e.target.value);
            setPage(1);
          }}
        />
      </div>
      {list.isPending ? <p className="muted">{t("notifications.loading")}</p> : null}
      {list.isError ? (
        <QueryErrorBanner
          error={list.error}
          label={t("notifications.queryLabel")}
          onRetry={() => void list.refetch()}
        />
      ) : null}
      {list.isSuccess && shown.length === 0 ? (
        <p className="muted">
          {all.length === 0
            ? t("notifications.empty")
            : search.trim()
              ? t("notifications.emptySearch")
              : t("notifications.emptyUnread")}
        </p>
      ) : null}
      {rows.length > 0 ? (
        <ul className="notif-list">
          {rows.map((n) => {
            const p = presentationOf(n.notificationType);
            return (
              <li
                key={n.id}
                className={n.isRead ? "notif-row" : "notif-row unread"}
                data-notification={n.id}
                onClick={() => void open(n)}
              >
                <span className="avatar small">{p.avatar}</span>
                <div className="notif-main">
                  <div className="notif-head">
                    <span className="muted">{t(`notifications.sender.${p.sender}`)}</span>
                    {!n.isRead ? <span className="dot" title={t("notifications.unreadMark")} /> : null}
                    <small className="muted">{ageText(ageOf(n.createdAt, now))}</small>
                  </div>
                  <div>
                    {n.isRead ? readableAuthorityText(n.title) : <b>{readableAuthorityText(n.title)}</b>}
                    {n.body ? ` — ${readableAuthorityText(n.body)}` : ""}
                  </div>
                </div>
                <span onClick={(e) => e.stopPropagation()}>
                  <Chip tone={p.tone}>
                    {ICONS[p.icon]} {t(`notifications.label.${p.label}`)}
                  </Chip>
                </span>
                {can("delete_notification") ? (
                  <button
                    className="icon-btn"
                    aria-label={t("notifications.deleteOne")}
                    title={t("notifications.deleteOne")}
                    disabled={deleting === n.id}
                    onClick={(e) => {
                      e.stopPropagation();
                      void deleteOne(n.id);
                    }}
                  >
                    ✕
                  </button>
                ) : null}
              </li>
            );
          })}
        </ul>
      ) : null}
      <div className="pager" data-testid="notif-pager">
        <span>
          {t("notifications.showing")} <b>{first === last ? String(first) : `${first}–${last}`}</b>{" "}
          {t("notifications.of")} <b>{shown.length}</b> {t("notifications.messages")}
          {expires !== null ? ` ${t("notifications.oldestExpire")} ${t("notifications.days", { count: expires })}` : ""}
        </span>
        <span className="pages">
          <button className="btn small" disabled={current <= 1} onClick={() => setPage(current - 1)}>
            ‹
          </button>
          {pageWindow(current, pages).map((p) => (
            <button
              key={p}
              className={p === current ? "btn small active" : "btn small"}
              aria-current={p === current ? "page" : undefined}
              onClick={() => setPage(p)}
            >
              {p}
            </button>
          ))}
          <button className="btn small" disabled={current >= pages} onClick={() => setPage(current + 1)}>
            ›
          </button>
        </span>
      </div>
    </div>
  );
}
