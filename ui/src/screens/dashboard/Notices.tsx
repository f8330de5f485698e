// The latest notifications, each with the icon of its kind.
import { useNavigate } from "@tanstack/react-router";
import { useTranslation } from "react-i18next";
import { formatUnixTime, readableAuthorityText } from "../../lib/format";
import { noticeIcon } from "./dashboard";
import type { Notice } from "./answers";

const ICONS = { reject: "✕", send: "➤", sync: "⟳", document: "▤", mail: "✉" } as const;

export function Notices({ items }: { items: Notice[] }) {
  const { t } = useTranslation();
  const navigate = useNavigate();
  return (
    <section className="card" data-testid="dash-notices">
      <div className="row between">
        <h2>{t("dashboard.notices.title")}</h2>
        <button className="btn small" onClick={() => void navigate({ to: "/notifications" })}>
          {t("dashboard.notices.all")}
        </button>
      </div>
      {items.length === 0 ? (
        <p className="muted">{t("dashboard.notices.empty")}</p>
      ) : (
        <ul className="dash-notices">
          {items.slice(0, 8).map((n) => (
            <li key={n.id} data-icon={noticeIcon(n.notificationType)}>
              <span className="dash-icon">{ICONS[noticeIcon(n.notificationType)]}</span>
              <b>{readableAuthorityText(n.title)}</b>{" "}
              <span className="muted">{n.body ? readableAuthorityText(n.body) : formatUnixTime(n.createdAt)}</span>
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}
