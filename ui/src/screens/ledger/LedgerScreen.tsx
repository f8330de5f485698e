// The ledger workbench of the active company for one month: generation of the month's
// notes and the registers built from them.
import { useCan } from "../../components/useCan";
import { keepPreviousData, useQuery, useQueryClient } from "@tanstack/react-query";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { api } from "../../api";
import { PageHead, QueryErrorBanner } from "../../components/ui";
import { formatAmount, formatDateShort, MONTH_NAMES, toNumber } from "../../lib/format";
import { pageCount, pageWindow } from "../../lib/paging";
import { toast } from "../../lib/toast";
import { useAppState } from "../../state/appState";
import { BilantTab } from "./BilantTab";
import { ClosingsTab } from "./ClosingsTab";
import { ManualNotesTab } from "./ManualNotesTab";
import { JOURNAL_PAGE } from "./manualNotes";
import { ReconciliationTab } from "./ReconciliationTab";
import {
  CARD_PAGE,
  monthRange,
  type AccountCard,
  type GenerationResult,
  type JournalRegisterPage,
  type TrialBalance,
} from "./ledger";
import { MonthInput } from "../../components/MonthInput";

type Tab = "journal" | "balance" | "ledger" | "partner" | "manual" | "closings" | "reconciliation" | "bilant";
const TABS: Tab[] = ["journal", "balance", "ledger", "partner", "manual", "closings", "reconciliation", "bilant"];

export function LedgerScreen() {
  const { t } = useTranslation();
  const companyId = useAppState((s) => s.activeCompanyId);
  if (!companyId) {
    return (
      <div className="page" data-testid="ledger">
        <PageHead title={t("gl.title")} />
        <p className="muted">{t("gl.noCompany")}</p>
      </div>
    );
  }
  return <Ledger companyId={companyId} />;
}

function Amount({ value }: { value: string }) {
  return Math.abs(toNumber(value)) < 0.005 ? <span className="muted">—</span> : <span>{formatAmount(value)}</span>;
}

function Ledger({ companyId }: { companyId: string }) {
  const { t } = useTranslation();
  const can = useCan();
  const qc = useQueryClient();
  const today = new Date();
  const [month, setMonth] = useState(`${today.getFullYear()}-${String(today.getMonth() + 1).padStart(2, "0")}`);
  const [tab, setTab] = useState<Tab>("journal");
  const [busy, setBusy] = useState(false);
  const [result, setResult] = useState<GenerationResult | null>(null);
  const { from, to } = monthRange(month);
  const monthName = MONTH_NAMES[Number(month.slice(5, 7)) - 1] ?? "";
  const label = `${monthName} ${month.slice(0, 4)}`;
  const lower = monthName.toLowerCase();

  const generate = async () => {
    setBusy(true);
    setResult(null);
    try {
      const r = (await api.gl.generateEntries(companyId, from, to)) as GenerationResult;
      setResult(r);
      if (r.journalsInserted === 0) toast.info(t("gl.generate.nothing"));
      else
        toast.success(
          t("gl.generate.done", { journals: r.journalsInserted, entries: r.entriesInserted }) +
            (r.journalsReplaced > 0 ? t("gl.generate.replaced", { n: r.journalsReplaced }) : ""),
        );
      if ((r.awaitingValidation ?? 0) > 0) toast.warn(t("gl.generate.awaiting", { count: r.awaitingValidation }));
      if (r.skippedReceived > 0) {
        const refs = r.skippedReceivedRefs.slice(0, 5).join(", ") + (r.skippedReceivedRefs.length > 5 ? " …" : "");
        toast.warn(t("gl.generate.skipped", { count: r.skippedReceived, refs }));
      }
      const unrated = r.unratedReceivedRefs ?? [];
      if (unrated.length > 0) {
        const refs = unrated.slice(0, 5).join(", ") + (unrated.length > 5 ? " …" : "");
        toast.warn(t("gl.generate.unrated", { count: unrated.length, refs }));
      }
      await qc.invalidateQueries({ queryKey: ["gl"] });
    } catch (err) {
      toast.fail(err, t("gl.generate.failed"));
    } finally {
      setBusy(false);
    }
  };

  return (
    <div className="page" data-testid="ledger">
      <PageHead
        title={t("gl.title")}
        line={`${label} · ${t("gl.subtitle")}`}
        actions={
          <>
            <MonthInput ariaLabel={t("gl.month")} value={month} onChange={(x) => setMonth(x)} />
            {can("generate_gl_entries") ? (
              <button className="btn primary" disabled={busy} onClick={() => void generate()}>
                {busy ? t("gl.generate.running") : t("gl.generate.button", { month: lower })}
              </button>
            ) : null}
          </>
        }
      />
      <div className="tabs" role="tablist">
        {TABS.map((k) => (
          <button
            key={k}
            role="tab"
            aria-selected={tab === k}
            className={tab === k ? "tab active" : "tab"}
            onClick={() => setTab(k)}
          >
            {t([`gl.tabs.${k}`, `ledger_more.tabs.${k}`, `ledger_close.tabs.${k}`])}
          </button>
        ))}
      </div>
      {result && tab === "journal" ? (
        <div className={result.skippedReceived > 0 ? "banner warn" : "banner ok"} data-testid="gl-banner">
          {t("gl.banner", { month: lower, journals: result.journalsInserted, entries: result.entriesInserted })}
        </div>
      ) : null}
      {tab === "journal" ? <JournalTab companyId={companyId} from={from} to={to} label={label} /> : null}
      {tab === "balance" ? <BalanceTab companyId={companyId} from={from} to={to} /> : null}
      {tab === "ledger" ? <LedgerTab companyId={companyId} from={from} to={to} /> : null}
      {tab === "partner" ? <PartnerTab companyId={companyId} from={from} to={to} /> : null}
      {tab === "manual" ? <ManualNotesTab companyId={companyId} from={from} to={to} label={label} /> : null}
      {tab === "closings" ? <ClosingsTab companyId={companyId} from={from} to={to} label={label} /> : null}
      {tab === "reconciliation" ? <ReconciliationTab companyId={companyId} from={from} to={to} label={label} /> : null}
      {tab === "bilant" ? <BilantTab companyId={companyId} from={from} to={to} /> : null}
    </div>
  );
}

interface RangeProps {
  companyId: string;
  from: string;
  to: string;
}

function JournalTab({ companyId, from, to, label }: RangeProps & { label: string }) {
  const { t } = useTranslation();
  const [search, setSearch] = useState("");
  const [page, setPage] = useState(1);
  // A new period starts again on the first page.
  const [seen, setSeen] = useState(`${companyId}|${from}`);
  if (seen !== `${companyId}|${from}`) {
    setSeen(`${companyId}|${from}`);
    setPage(1);
  }
  // The register is read a page at a time, the search applied by the back end; while the
  // next page of the same period comes, the page before stays shown.
  const q = useQuery<JournalRegisterPage>({
    queryKey: ["gl", "journal", companyId, from, to, search, page],
    queryFn: () =>
      api.gl.journalRegisterPage(companyId, from, to, (page - 1) * JOURNAL_PAGE, JOURNAL_PAGE, search || undefined),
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
            aria-label={t("ledger_more.journal.search")}
            placeholder={t("ledger_more.journal.search")}
            value={search}
            onChange={(e) => {
              setSearch(e.target.value);
              setPage(1);
            }}
          />
          <button className="btn" onClick={() => toast.info(t("ledger_more.journal.soon"))}>
            {t("ledger_more.journal.export")}
          </button>
        </span>
      </div>
      {reg.totalRows === 0 ? (
        <p className="muted">{t("gl.journal.empty")}</p>
      ) : reg.matchingRows === 0 ? (
        <p className="muted">{t("ledger_more.journal.noMatch")}</p>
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
              {t("ledger_more.journal.showing")} <b>{first === last ? String(first) : `${first}–${last}`}</b>{" "}
              {t("ledger_more.journal.of")} <b>{reg.matchingRows}</b>{" "}
              {t("ledger_more.journal.notes", { month: monthName.toLowerCase(), year: from.slice(0, 4) })}
            </span>
            <span className="pages">
              <button
                className="btn small"
                aria-label={t("ledger_more.journal.previous")}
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
                aria-label={t("ledger_more.journal.next")}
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

function BalanceTab({ companyId, from, to }: RangeProps) {
  const { t } = useTranslation();
  const q = useQuery<TrialBalance>({
    queryKey: ["gl", "balance", companyId, from, to],
    queryFn: () => api.gl.trialBalance(companyId, from, to),
  });
  if (q.error) return <QueryErrorBanner error={q.error} label={t("gl.balance.failed")} />;
  if (!q.data) return <p className="muted">{t("gl.loading")}</p>;
  const tb = q.data;
  const cols = [
    "openingDebit",
    "openingCredit",
    "periodDebit",
    "periodCredit",
    "totalDebit",
    "totalCredit",
    "closingDebit",
    "closingCredit",
  ] as const;
  const totals = [
    tb.totalOpeningDebit,
    tb.totalOpeningCredit,
    tb.totalPeriodDebit,
    tb.totalPeriodCredit,
    tb.totalTotalDebit,
    tb.totalTotalCredit,
    tb.totalClosingDebit,
    tb.totalClosingCredit,
  ];
  return (
    <section className="card" data-testid="gl-balance">
      <div className="row between">
        <h2>{t("gl.balance.title", { date: formatDateShort(to) })}</h2>
        <button className="btn" onClick={() => toast.info(t("ledger_more.journal.soon"))}>
          {t("ledger_more.balance.exportXlsx")}
        </button>
      </div>
      {tb.rows.length === 0 ? (
        <p className="muted">{t("gl.balance.empty")}</p>
      ) : (
        <table className="table">
          <thead>
            <tr>
              <th>{t("gl.balance.col.account")}</th>
              {cols.map((c) => (
                <th key={c}>{t(`gl.balance.col.${c}`)}</th>
              ))}
            </tr>
          </thead>
          <tbody>
            {tb.rows.map((r) => (
              <tr key={r.accountCode} data-account={r.accountCode}>
                <td>
                  <b>{r.accountCode}</b> <span className="muted">{r.accountName}</span>
                </td>
                {cols.map((c) => (
                  <td key={c} className="num">
                    <Amount value={r[c]} />
                  </td>
                ))}
              </tr>
            ))}
            <tr className="total-row">
              <td>{t("gl.balance.total")}</td>
              {totals.map((v, i) => (
                <td key={cols[i]} className="num">
                  {formatAmount(v)}
                </td>
              ))}
            </tr>
          </tbody>
        </table>
      )}
      <ul className="equalities">
        {[0, 1, 2, 3].map((i) => {
          const ok = Math.abs(toNumber(totals[2 * i]) - toNumber(totals[2 * i + 1])) < 0.005;
          return (
            <li key={i} className={ok ? "ok" : "danger"} data-ok={ok}>
              {ok ? "✓ " : "⚠ "}
              {t(`gl.balance.eq${i + 1}`)}
            </li>
          );
        })}
      </ul>
    </section>
  );
}

function side(debit: string, credit: string): string {
  if (toNumber(debit) > 0) return `${formatAmount(debit)} D`;
  if (toNumber(credit) > 0) return `${formatAmount(credit)} C`;
  return "0";
}

type CardEntry = AccountCard["entries"][number];

/** Cards whose further entries are asked for a page at a time by `more`. */
function Cards({
  cards,
  empty,
  more,
}: {
  cards: AccountCard[];
  empty: string;
  more?: (accountCode: string, offset: number) => Promise<AccountCard[]>;
}) {
  if (cards.length === 0) return <p className="muted">{empty}</p>;
  return (
    <>
      {cards.map((c) => (
        <Card key={c.accountCode} card={c} more={more} />
      ))}
    </>
  );
}

function Card({
  card: c,
  more,
}: {
  card: AccountCard;
  more?: (accountCode: string, offset: number) => Promise<AccountCard[]>;
}) {
  const { t } = useTranslation();
  const [extra, setExtra] = useState<{ of: AccountCard; entries: CardEntry[] }>({ of: c, entries: [] });
  const [loading, setLoading] = useState(false);
  // Another reading of the card (a refresh) starts again from its first page.
  const added = extra.of === c ? extra.entries : [];
  const entries = added.length === 0 ? c.entries : [...c.entries, ...added];
  const count = c.entryCount ?? c.entries.length;
  const loadMore = async () => {
    if (!more) return;
    setLoading(true);
    try {
      const page = await more(c.accountCode, entries.length);
      setExtra({ of: c, entries: [...added, ...(page[0]?.entries ?? [])] });
    } catch (err) {
      toast.fail(err, t("gl.card.failed"));
    } finally {
      setLoading(false);
    }
  };
  return (
    <section className="card" data-card-account={c.accountCode}>
      <h3>
        {c.accountCode} {c.accountName}{" "}
        <span className="muted">
          {t("gl.card.opening")} {side(c.openingDebit, c.openingCredit)}
        </span>
      </h3>
      <table className="table compact">
        <thead>
          <tr>
            {["date", "document", "explanation", "contra", "debit", "credit", "balance"].map((k) => (
              <th key={k}>{t(`gl.card.col.${k}`)}</th>
            ))}
          </tr>
        </thead>
        <tbody>
          {entries.map((e, i) => (
            // biome-ignore lint/suspicious/noArrayIndexKey: entries only grow at the end, in the card's order
            <tr key={i}>
              <td>{formatDateShort(e.date)}</td>
              <td>{e.document}</td>
              <td>{e.explanation}</td>
              <td>{e.contra}</td>
              <td className="num">
                <Amount value={e.debit} />
              </td>
              <td className="num">
                <Amount value={e.credit} />
              </td>
              <td className="num">
                {formatAmount(e.balance)} {e.balanceSide}
              </td>
            </tr>
          ))}
          {more && entries.length < count ? (
            <tr className="more-row">
              <td colSpan={7}>
                <button className="btn small" disabled={loading} onClick={() => void loadMore()}>
                  {loading ? t("gl.loading") : t("gl.card.more", { shown: entries.length, count })}
                </button>
              </td>
            </tr>
          ) : null}
          <tr className="total-row">
            <td colSpan={4}>{t("gl.card.closing")}</td>
            <td className="num">{formatAmount(c.totalDebit)}</td>
            <td className="num">{formatAmount(c.totalCredit)}</td>
            <td className="num">{side(c.closingDebit, c.closingCredit)}</td>
          </tr>
        </tbody>
      </table>
    </section>
  );
}

function LedgerTab({ companyId, from, to }: RangeProps) {
  const { t } = useTranslation();
  // Each card comes with its first entries and its totals; the rest a page at a time.
  const q = useQuery<AccountCard[]>({
    queryKey: ["gl", "ledger", companyId, from, to],
    queryFn: () => api.gl.generalLedgerPage(companyId, from, to, undefined, 0, CARD_PAGE),
  });
  if (q.error) return <QueryErrorBanner error={q.error} label={t("gl.card.failed")} />;
  if (!q.data) return <p className="muted">{t("gl.loading")}</p>;
  return (
    <div data-testid="gl-ledger">
      <Cards
        cards={q.data}
        empty={t("gl.card.empty")}
        more={(code, offset) => api.gl.generalLedgerPage(companyId, from, to, code, offset, CARD_PAGE)}
      />
    </div>
  );
}

interface Contact {
  id: string;
  legalName: string;
  cui: string | null;
}

function PartnerTab({ companyId, from, to }: RangeProps) {
  const { t } = useTranslation();
  const [cui, setCui] = useState("");
  const contacts = useQuery<Contact[]>({
    queryKey: ["gl", "contacts", companyId],
    queryFn: async () => {
      const r = await api.contacts.list({ companyId });
      return (Array.isArray(r) ? r : (r?.items ?? [])) as Contact[];
    },
  });
  const card = useQuery<AccountCard[]>({
    queryKey: ["gl", "partner", companyId, cui, from, to],
    queryFn: () => api.gl.partnerLedger(companyId, cui, from, to),
    enabled: cui !== "",
  });
  return (
    <div data-testid="gl-partner">
      <select aria-label={t("gl.partner.pick")} value={cui} onChange={(e) => setCui(e.target.value)}>
        <option value="">{t("gl.partner.pick")}</option>
        {/* An individual without a fiscal code is asked for by its id. */}
        {(contacts.data ?? []).map((c) => (
          <option key={c.id} value={c.cui || c.id}>
            {c.cui ? `${c.legalName} (${c.cui})` : c.legalName}
          </option>
        ))}
      </select>
      {cui === "" ? (
        <p className="muted">{t("gl.partner.none")}</p>
      ) : card.error ? (
        <QueryErrorBanner error={card.error} label={t("gl.partner.failed")} />
      ) : !card.data ? (
        <p className="muted">{t("gl.partner.loading")}</p>
      ) : (
        <Cards cards={card.data} empty={t("gl.partner.empty")} />
      )}
    </div>
  );
}
