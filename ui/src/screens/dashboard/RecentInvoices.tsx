// The latest invoices, with the columns the user chooses to see.
import { useNavigate } from "@tanstack/react-router";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { formatMoneyText } from "../../lib/decimal";
import { MONTH_ABBR } from "../../lib/format";
import { initials } from "../../lib/paging";
import { RECENT_INVOICES } from "./queries";
import { useCloseOutside } from "./useCloseOutside";
import type { InvoiceItem } from "./answers";

const STATUS_TONE: Record<string, string> = {
  DRAFT: "muted",
  QUEUED: "warn",
  SUBMITTED: "warn",
  VALIDATED: "ok",
  REJECTED: "danger",
  STORNED: "muted",
};

const COLUMNS = ["document", "date", "due", "amount"] as const;

export function RecentInvoices({ items, names }: { items: InvoiceItem[]; names: Map<string, string> }) {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const [hidden, setHidden] = useState<Set<string>>(new Set());
  const [menu, setMenu] = useState(false);
  const box = useCloseOutside(menu, setMenu);
  const short = (d: string | null) => {
    if (!d || !/^\d{4}-\d{2}-\d{2}/.test(d)) return "—";
    return `${Number(d.slice(8, 10))} ${MONTH_ABBR[Number(d.slice(5, 7)) - 1]} ${d.slice(0, 4)}`;
  };
  const show = (c: string) => !hidden.has(c);
  return (
    <section className="card" data-testid="dash-invoices">
      <div className="row between">
        <h2>{t("dashboard.invoices.title")}</h2>
        <span className="row">
          <div className="dash-month" ref={box}>
            <button className="btn small" title={t("dashboard.invoices.manage")} onClick={() => setMenu((m) => !m)}>
              {t("dashboard.invoices.columns")}
            </button>
            {menu ? (
              <div className="dash-calendar" role="dialog" aria-label={t("dashboard.invoices.manage")}>
                {COLUMNS.map((c) => (
                  <label key={c} className="check">
                    <input
                      type="checkbox"
                      checked={show(c)}
                      onChange={() =>
                        setHidden((h) => {
                          const n = new Set(h);
                          if (n.has(c)) n.delete(c);
                          else n.add(c);
                          return n;
                        })
                      }
                    />
                    {t(`dashboard.invoices.col.${c}`)}
                  </label>
                ))}
              </div>
            ) : null}
          </div>
          <button className="btn small" onClick={() => void navigate({ to: "/invoices" })}>
            {t("dashboard.invoices.all")}
          </button>
        </span>
      </div>
      {items.length === 0 ? (
        <p className="muted">
          {t("dashboard.invoices.empty")}{" "}
          <button className="link" onClick={() => void navigate({ to: "/invoices/new" })}>
            {t("dashboard.invoices.first")}
          </button>
        </p>
      ) : (
        <table className="table compact">
          <thead>
            <tr>
              <th>{t("dashboard.invoices.col.client")}</th>
              {COLUMNS.filter(show).map((c) => (
                <th key={c}>{t(`dashboard.invoices.col.${c}`)}</th>
              ))}
              <th />
            </tr>
          </thead>
          <tbody>
            {items.slice(0, RECENT_INVOICES).map((i) => {
              const name = (i.contactId && names.get(i.contactId)) || "—";
              return (
                <tr
                  key={i.id}
                  className="clickable"
                  onClick={() => void navigate({ to: "/invoices/$id", params: { id: i.id } })}
                >
                  <td>
                    <span className="dash-initials">{initials(name)}</span> {name}
                  </td>
                  {show("document") ? <td>{i.fullNumber}</td> : null}
                  {show("date") ? <td>{short(i.issueDate)}</td> : null}
                  {show("due") ? <td>{short(i.dueDate)}</td> : null}
                  {show("amount") ? (
                    <td className="num">
                      {formatMoneyText(i.totalAmount)} {i.currency || "RON"}
                    </td>
                  ) : null}
                  <td>
                    <span className={`chip ${STATUS_TONE[i.status] ?? "muted"}`}>
                      {t(`dashboard.status.${i.status}`, { defaultValue: i.status })}
                    </span>
                  </td>
                </tr>
              );
            })}
          </tbody>
        </table>
      )}
    </section>
  );
}
