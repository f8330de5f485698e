// The journal register tab of the ledger screen, read a page at a time.
import { keepPreviousData, useQuery } from "@tanstack/react-query";
import { useEffect, useMemo, useState } from "react";
import { useTranslation } from "react-i18next";
import { QueryErrorBanner } from "../../components/ui";
import { formatAmount, formatDateShort, MONTH_NAMES } from "../../lib/format";
import { pageCount, pageWindow } from "../../lib/paging";
import { toast } from "../../lib/toast";
import type { JournalRegisterPage } from "./ledger";
import { debounce, SEARCH_PAUSE_MS } from "./journalSearch";
import { Amount, type TabProps } from "./ledgerParts";
import { journalPageQuery } from "./journalPage";
import { JOURNAL_PAGE } from "./manualNotes";

export function JournalTab({ companyId, from, to, label, active }: TabProps & { label: string }) {
  const { t } = useTranslation();
  // The box's text, and the term searched for: the text once typing pauses, at once when
  // the box is cleared. Each term's answer is kept under its own key, so an answer to an
  // older term that comes late is never shown for a newer one.
  const [text, setText] = useState("");
  const [search, setSearch] = useState("");
  const [page, setPage] = useState(1);
  const settle = useMemo(
    () =>
      debounce(SEARCH_PAUSE_MS, (term: string) => {
        setSearch(term);
        setPage(1);
      }),
    [],
  );
  useEffect(() => () => settle.cancel(), [settle]);
  // A new period starts again on the first page.
  const [seen, setSeen] = useState(`${companyId}|${from}`);
  if (seen !== `${companyId}|${from}`) {
    setSeen(`${companyId}|${from}`);
    setPage(1);
  }
  // The register is read a page at a time, the search applied by the back end; while the
  // next page of the same period comes, the page before stays shown.
  const q = useQuery<JournalRegisterPage>({
    ...journalPageQuery(companyId, from, to, search, page),
    enabled: active,
    placeholderData: (previous, query) =>
      query && query.queryKey[2] === companyId && query.queryKey[3] === from ? keepPreviousData(previous) : undefined,
  });
  const pages = pageCount(q.data?.matchingRows ?? 0, JOURNAL_PAGE);
  // A page beyond the last (the register shrank) is shown as the last.
  if (q.data && !q.isPlaceholderData && page > pages) setPage(pages);
  if (q.error) return <QueryErrorBanner error={q.error} label={t("gl.journal.failed")} />;
  if (!q.data) return <p className="muted">{t("gl.loading")}</p>;
  const reg = q.data;
  const current = Math.min(page, pages);
  const shown = reg.rows;
  const first = reg.matchingRows === 0 ? 0 : (current - 1) * JOURNAL_PAGE + 1;
  const last = (current - 1) * JOURNAL_PAGE + shown.length;
  const monthName = MONTH_NAMES[Number(from.slice(5, 7)) - 1] ?? "";
  return (
    <section className="card" data-testid="gl-journal">
      <div className="row between">
        <h2>{t("gl.journal.title", { period: label })}</h2>
        <span className="row">
          <input
            type="search"
            aria-label={t("gl_more.journal.search")}
            placeholder={t("gl_more.journal.search")}
            value={text}
            onChange={(e) => {
              const typed = e.target.value;
              setText(typed);
              if (typed) {
                settle.push(typed);
                return;
              }
              settle.cancel();
              setSearch("");
              setPage(1);
            }}
          />
          <button className="btn" onClick={() => toast.info(t("gl_more.journal.soon"))}>
            {t("gl_more.journal.export")}
          </button>
        </span>
      </div>
      {reg.totalRows === 0 ? (
        <p className="muted">{t("gl.journal.empty", { month: monthName.toLowerCase() })}</p>
      ) : reg.matchingRows === 0 ? (
        <p className="muted">{t("gl_more.journal.noMatch")}</p>
      ) : (
        <>
          <table className="table">
            <thead>
              <tr>
                {["nr", "date", "document", "explanation", "debitAccount", "creditAccount", "debit", "credit"].map(
                  (c) => (
                    <th key={c}>{t(`gl.journal.col.${c}`)}</th>
                  ),
                )}
              </tr>
            </thead>
            <tbody>
              {shown.map((r) => (
                <tr key={r.nrCrt}>
                  <td>{r.nrCrt}</td>
                  <td>{formatDateShort(r.date)}</td>
                  <td>{r.document || "—"}</td>
                  <td>{r.explanation}</td>
                  <td>{r.debitAccount || "—"}</td>
                  <td>{r.creditAccount || "—"}</td>
                  <td className="num">
                    <Amount value={r.debit} />
                  </td>
                  <td className="num">
                    <Amount value={r.credit} />
                  </td>
                </tr>
              ))}
              {search ? null : (
                <tr className="total-row">
                  <td colSpan={6}>
                    {t("gl.journal.total")}{" "}
                    {reg.balanced ? t("gl.journal.balanced") : <b className="danger">{t("gl.journal.unbalanced")}</b>}
                  </td>
                  <td className="num">{formatAmount(reg.totalDebit)}</td>
                  <td className="num">{formatAmount(reg.totalCredit)}</td>
                </tr>
              )}
            </tbody>
          </table>
          <div className="pager" data-testid="gl-journal-pager">
            <span>
              {t("gl_more.journal.showing")} <b>{first === last ? String(first) : `${first}–${last}`}</b>{" "}
              {t("gl_more.journal.of")} <b>{reg.matchingRows}</b>{" "}
              {t("gl_more.journal.notes", { month: monthName.toLowerCase(), year: from.slice(0, 4) })}
            </span>
            <span className="pages">
              <button
                className="btn small"
                aria-label={t("gl_more.journal.previous")}
                disabled={current <= 1}
                onClick={() => setPage(current - 1)}
              >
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
              <button
                className="btn small"
                aria-label={t("gl_more.journal.next")}
                disabled={current >= pages}
                onClick={() => setPage(current + 1)}
              >
                ›
              </button>
            </span>
          </div>
        </>
      )}
    </section>
  );
}
