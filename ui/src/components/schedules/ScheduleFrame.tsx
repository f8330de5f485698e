// The frame the schedule screens share (prepaid and deferred amounts, provisions, capital
// goods): the page without an active company, the head with its "add" button, the list as a
// table of the screen's columns, and the creation dialog that refreshes the list once saved.
import { type ComponentType, type ReactNode, useState } from "react";
import { useTranslation } from "react-i18next";
import { PageHead, QueryErrorBanner } from "../ui";
import { useAppState } from "../../state/appState";

/** The active company's screen, or its title and the line asking to choose a company. */
export function ScheduleScreen({
  testId,
  area,
  children,
}: {
  testId: string;
  /** The texts' area: its `title` and `noCompany`. */
  area: string;
  children: (companyId: string) => ReactNode;
}) {
  const { t } = useTranslation();
  const companyId = useAppState((s) => s.activeCompanyId);
  if (!companyId) {
    return (
      <div className="page" data-testid={testId}>
        <PageHead title={t(`${area}.title`)} />
        <p className="muted">{t(`${area}.noCompany`)}</p>
      </div>
    );
  }
  return <>{children(companyId)}</>;
}

export interface ScheduleColumn<T> {
  key: string;
  head: ReactNode;
  num?: boolean;
  cell: (row: T) => ReactNode;
}

/** What a schedule screen's creation dialog is given. */
export interface DialogProps {
  companyId: string;
  onClose: () => void;
  onSaved: () => void;
}

export function ScheduleFrame<T extends { id: string }>({
  area,
  testId,
  listTestId,
  companyId,
  heading,
  actions,
  query,
  errorLabel,
  loadingText,
  withEmpty = true,
  columns,
  dialog: Dialog,
  onSaved,
}: {
  /** The texts' area: its `title`, `subtitle`, `add`, `empty` and `emptyHint`. */
  area: string;
  testId: string;
  listTestId: string;
  companyId: string;
  /** The list's title in the head, when it is not the screen's own title. */
  heading?: string;
  /** The head's controls before the "add" button. */
  actions?: ReactNode;
  query: { data?: T[]; error: unknown; isLoading: boolean };
  errorLabel?: string;
  /** Shown while the list loads; without it the table (or the empty text) shows at once. */
  loadingText?: string;
  /** Whether an empty list says so; otherwise the table is drawn empty. */
  withEmpty?: boolean;
  columns: ScheduleColumn<T>[];
  dialog: ComponentType<DialogProps>;
  onSaved: () => unknown;
}) {
  const { t } = useTranslation();
  const rows = query.data ?? [];
  const loading = query.isLoading;
  const title = heading ?? t(`${area}.title`);
  const line = t(`${area}.subtitle`, { count: rows.length });
  const empty = withEmpty ? `${t(`${area}.empty`)} ${t(`${area}.emptyHint`)}` : null;
  const [creating, setCreating] = useState(false);
  const body =
    loading && loadingText ? (
      <p className="muted">{loadingText}</p>
    ) : rows.length === 0 && !loading && empty ? (
      <p className="muted">{empty}</p>
    ) : (
      <table className="table" data-testid={listTestId}>
        <thead>
          <tr>
            {columns.map((c) => (
              <th key={c.key} className={c.num ? "num" : undefined}>
                {c.head}
              </th>
            ))}
          </tr>
        </thead>
        <tbody>
          {rows.map((row) => (
            <tr key={row.id}>
              {columns.map((c) => (
                <td key={c.key} className={c.num ? "num" : undefined}>
                  {c.cell(row)}
                </td>
              ))}
            </tr>
          ))}
        </tbody>
      </table>
    );
  return (
    <div className="page" data-testid={testId}>
      <PageHead
        title={title}
        line={line}
        actions={
          <>
            {actions}
            <button className="btn primary" onClick={() => setCreating(true)}>
              {t(`${area}.add`)}
            </button>
          </>
        }
      />
      {query.error ? <QueryErrorBanner error={query.error} label={errorLabel} /> : null}
      <section className="card">{body}</section>
      {creating ? (
        <Dialog
          companyId={companyId}
          onClose={() => setCreating(false)}
          onSaved={() => {
            setCreating(false);
            void onSaved();
          }}
        />
      ) : null}
    </div>
  );
}

/** A schedule screen: the frame's page for the active company, drawn by `body`. */
export function scheduleScreen(testId: string, area: string, Body: ComponentType<{ companyId: string }>) {
  return function Screen() {
    return (
      <ScheduleScreen testId={testId} area={area}>
        {(companyId) => <Body companyId={companyId} />}
      </ScheduleScreen>
    );
  };
}
