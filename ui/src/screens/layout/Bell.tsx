import { useEffect, useRef, useState } from "react";
import { useNavigate } from "@tanstack/react-router";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { api } from "../../api";
import { keys } from "../../lib/queryClient";
import { targetOf } from "./targets";

interface Notification {
  id: string;
  notificationType: string;
  title: string;
  body: string;
  data?: string | null;
  isRead: boolean;
}

export function iconFor(type: string): string {
  const u = type.toUpperCase();
  if (/REJECT|FAIL|ERROR/.test(u)) return "🛡";
  if (/VALID|ACCEPT|RECIPIS/.test(u)) return "✓";
  if (/STALE|WARN|EXPIR/.test(u)) return "⏱";
  if (/SYNC/.test(u)) return "⟳";
  if (/IMPORT|RECEIV/.test(u)) return "➤";
  return "✉";
}

export function Bell({ unread }: { unread: number }) {
  const { t } = useTranslation();
  const qc = useQueryClient();
  const navigate = useNavigate();
  const [open, setOpen] = useState(false);
  const [swing, setSwing] = useState(false);
  const previous = useRef(unread);
  const ref = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (unread > previous.current) {
      setSwing(true);
      const id = setTimeout(() => setSwing(false), 600);
      previous.current = unread;
      return () => clearTimeout(id);
    }
    previous.current = unread;
  }, [unread]);

  useEffect(() => {
    if (!open) return;
    const onDown = (e: MouseEvent) => ref.current && !ref.current.contains(e.target as Node) && setOpen(false);
    document.addEventListener("mousedown", onDown);
    return () => document.removeEventListener("mousedown", onDown);
  }, [open]);

  const list = useQuery<Notification[]>({
    queryKey: keys.notifications,
    queryFn: () => api.notifications.list(false),
    enabled: open,
  });

  const activate = async (n: Notification) => {
    if (!n.isRead) {
      try {
        await api.notifications.markRead(n.id);
        void qc.invalidateQueries({ queryKey: ["notifications"] });
      } catch {
        // Opening still works when marking fails.
      }
    }
    setOpen(false);
    void navigate({ to: targetOf(n.data) });
  };

  const items = (list.data ?? []).slice(0, 6);
  return (
    <div className="bell" ref={ref}>
      <button
        className={swing ? "icon-btn swing" : "icon-btn"}
        aria-label={t("shell.profile.notifications")}
        title={t("shell.profile.notifications")}
        onClick={() => setOpen((o) => !o)}
        data-testid="bell"
      >
        <svg
          className="icon"
          data-icon="bell"
          width="18"
          height="18"
          viewBox="0 0 24 24"
          fill="none"
          stroke="currentColor"
          strokeWidth="2"
          aria-hidden
        >
          <path d="M6 8a6 6 0 0 1 12 0c0 7 3 9 3 9H3s3-2 3-9" />
          <path d="M10.3 21a1.94 1.94 0 0 0 3.4 0" />
        </svg>
        {unread > 0 ? <span className={swing ? "dot pop" : "dot"} /> : null}
      </button>
      {open && (
        <div className="popover right wide">
          <div className="pop-head">
            <strong>{t("shell.topbar.notifTitle")}</strong>
            <button
              className="link"
              onClick={() => {
                setOpen(false);
                void navigate({ to: "/notifications" });
              }}
            >
              {t("shell.topbar.notifSeeAll")}
            </button>
          </div>
          {items.length === 0 && !list.isFetching ? (
            <div className="muted pad">{t("shell.topbar.notifEmpty")}</div>
          ) : null}
          {items.map((n) => (
            <div
              key={n.id}
              className="pop-item"
              role="button"
              tabIndex={0}
              onClick={() => activate(n)}
              onKeyDown={(e) => (e.key === "Enter" || e.key === " ") && activate(n)}
            >
              <span className="notif-icon">{iconFor(n.notificationType)}</span>
              <span>
                {n.isRead ? n.title : <b>{n.title}</b>}
                <br />
                <small className="muted">{n.body}</small>
              </span>
            </div>
          ))}
        </div>
      )}
    </div>
  );
}
