// The issues a check or a validator run found: one box per issue, red for an error.
import type { ReactNode } from "react";
import { useTranslation } from "react-i18next";
import type { ValidationIssue } from "./rules";
import "./declarations.css";

export function IssuesList({ issues, action }: { issues: ValidationIssue[]; action?: ReactNode }) {
  const { t } = useTranslation();
  if (issues.length === 0) return null;
  return (
    <section className="decl-issues" data-testid="decl-issues">
      <h3>{t("declarations.issues.title")}</h3>
      {issues.map((i, n) => (
        <div
          key={`${i.code}-${n}`}
          className={i.severity === "error" ? "banner danger" : "banner warn"}
          data-severity={i.severity}
        >
          <div>
            <b>{i.message}</b>
            {i.hint ? <div className="small">{i.hint}</div> : null}
          </div>
        </div>
      ))}
      {action ? <div className="row">{action}</div> : null}
    </section>
  );
}
