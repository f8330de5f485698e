// The card of a declaration computed elsewhere: its period, due date and state, where it is
// worked on, and the buttons that lead there.
import type { ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { formatDateList } from "../../lib/format";

export function ReportsLine({ text, view }: { text: string; view: string }) {
  const { t } = useTranslation();
  return (
    <div>
      {text} <span className="muted">{t("declarations.card.inReports", { view })}</span>
    </div>
  );
}

export function LinkCard({
  code,
  title,
  period,
  due,
  chip,
  third,
  warning,
  children,
}: {
  code: string;
  title: string;
  period: string;
  due?: string;
  chip?: ReactNode;
  third: ReactNode;
  warning?: string;
  children: ReactNode;
}) {
  const { t } = useTranslation();
  return (
    <section className="card decl-card" data-decl={code}>
      <div className="card-head">
        <h2>
          <span className="decl-code">{code}</span> {title}
        </h2>
        {chip}
      </div>
      <dl>
        <dt>{t("declarations.card.period")}</dt>
        <dd>{period}</dd>
        {due ? (
          <>
            <dt>{t("declarations.card.due")}</dt>
            <dd data-testid={`due-${code}`}>{formatDateList(due)}</dd>
          </>
        ) : null}
      </dl>
      <div className="decl-third">{third}</div>
      {warning ? <p className="small warn-text">{warning}</p> : null}
      <div className="row">{children}</div>
    </section>
  );
}
