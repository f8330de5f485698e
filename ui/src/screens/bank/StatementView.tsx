// One imported statement: its balances and lines, each line matched to an open invoice from
// the suggestions, its match undone, or ignored.
import { useCan } from "../../components/useCan";
import { type ReactNode, useEffect, useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { api } from "../../api";
import { Chip } from "../../components/ui";
import { add, compare, type Dec, formatMoneyText, isZero, parseDec, sub, ZERO } from "../../lib/decimal";
import { confirmDialog } from "../../lib/dialog";
import { toast } from "../../lib/toast";

export interface BankStatement {
  id: string;
  bankAccountId: string | null;
  sourceFormat: string;
  statementRef: string | null;
  statementDate: string | null;
  openingBalance: string;
  closingBalance: string;
  currency?: string;
}

interface MatchSuggestion {
  invoiceId: string;
  invoiceNumber: string | null;
  partnerName: string | null;
  outstanding: string;
  direction: string;
  confidence: string | number;
}

interface BankTransaction {
  id: string;
  bookingDate: string | null;
  counterpartyName: string | null;
  reference: string | null;
  amount: string;
  currency: string;
  status: string;
  suggestions: MatchSuggestion[];
}

export interface OpenStatement {
  statement: BankStatement;
  integrity: boolean | null;
  warnings: string[];
}

/** DD.MM.YYYY for a date text, the raw value otherwise, "—" when empty. */
export function dotDate(value: string | null | undefined): string {
  if (!value) return "—";
  const m = /^(\d{4})-(\d{2})-(\d{2})/.exec(value);
  return m ? `${m[3]}.${m[2]}.${m[1]}` : value;
}

/** A balance with the statement's own currency. */
export function balance(amount: string, currency: string | undefined): string {
  return `${formatMoneyText(amount)} ${currency || "RON"}`;
}

function signedAmount(amount: string): string {
  return amount.trim().startsWith("-") ? formatMoneyText(amount) : `+${formatMoneyText(amount)}`;
}

const CENT: Dec = { digits: 1n, scale: 2 };

/**
 * Whether opening balance + lines = closing balance within a cent, as the import checks it;
 * null when the statement states no balances (both 0) or a figure cannot be read.
 */
export function balancesAddUp(
  s: Pick<BankStatement, "openingBalance" | "closingBalance">,
  amounts: string[],
): boolean | null {
  const opening = parseDec(s.openingBalance);
  const closing = parseDec(s.closingBalance);
  if (!opening || !closing || (isZero(opening) && isZero(closing))) return null;
  let sum = opening;
  for (const a of amounts) sum = add(sum, parseDec(a) ?? ZERO);
  const gap = sub(sum, closing);
  return compare(gap.digits < 0n ? { digits: -gap.digits, scale: gap.scale } : gap, CENT) <= 0;
}

const STATUS_TONE: Record<string, "warn" | "ok" | "muted"> = { UNMATCHED: "warn", MATCHED: "ok", IGNORED: "muted" };

// A line's action: it runs without opening or closing the line's detail.
function LineAction({
  className,
  busy,
  run,
  children,
}: {
  className: string;
  busy: boolean;
  run: () => Promise<void>;
  children: ReactNode;
}) {
  return (
    <button
      type="button"
      className={className}
      disabled={busy}
      onClick={(e) => {
        e.stopPropagation();
        void run();
      }}
    >
      {children}
    </button>
  );
}

export function StatementView({
  companyId,
  open,
  onBack,
  onRemoved,
}: {
  companyId: string;
  open: OpenStatement;
  onBack: () => void;
  onRemoved: () => Promise<void>;
}) {
  const { t } = useTranslation();
  const can = useCan();
  const s = open.statement;
  const [expanded, setExpanded] = useState<string | null>(null);
  const [busy, setBusy] = useState<string | null>(null);
  const lines = useQuery<BankTransaction[]>({
    queryKey: ["bank", companyId, "lines", s.id],
    queryFn: () => api.bankImport.listTransactions(s.id, companyId) as Promise<BankTransaction[]>,
  });
  useEffect(() => {
    if (lines.isError) toast.fail(lines.error, t("bank.import.loadError"));
  }, [lines.isError, lines.error, t]);
  const rows = lines.data ?? [];
  const count = (status: string) => rows.filter((r) => r.status === status).length;
  const integrity =
    open.integrity ??
    (lines.data
      ? balancesAddUp(
          s,
          rows.map((r) => r.amount),
        )
      : null);
  // A line of a statement whose balances do not add up is matched only when the user says so.
  const mayMatch = async () =>
    integrity !== false ||
    (await confirmDialog(t("bank.import.matchUnbalanced"), t("bank.import.matchUnbalancedTitle")));

  const [removing, setRemoving] = useState(false);
  async function remove() {
    const ok = await confirmDialog(
      t("bank.import.removeConfirm", { ref: s.statementRef || dotDate(s.statementDate) }),
      t("bank.import.removeTitle"),
    );
    if (!ok) return;
    setRemoving(true);
    try {
      await api.bankImport.deleteStatement(s.id, companyId);
      toast.success(t("bank.import.removedOk"));
      await onRemoved();
    } catch (e) {
      toast.fail(e, t("bank.import.removeError"));
    } finally {
      setRemoving(false);
    }
  }

  async function act(txnId: string, run: () => Promise<unknown>, ok: string, fallback: string) {
    setBusy(txnId);
    try {
      await run();
      toast.success(t(ok));
      await lines.refetch();
    } catch (e) {
      toast.fail(e, t(fallback));
    } finally {
      setBusy(null);
    }
  }

  return (
    <div data-testid="bank-statement">
      <div className="card">
        <dl className="kv">
          <dt>{t("bank.import.ref")}</dt>
          <dd>{s.statementRef || "—"}</dd>
          <dt>{t("bank.import.date")}</dt>
          <dd>{dotDate(s.statementDate)}</dd>
          <dt>{t("bank.import.opening")}</dt>
          <dd data-testid="bank-opening">{balance(s.openingBalance, s.currency)}</dd>
          <dt>{t("bank.import.closing")}</dt>
          <dd data-testid="bank-closing">{balance(s.closingBalance, s.currency)}</dd>
          <dt>{t("bank.import.integrity")}</dt>
          <dd data-testid="bank-integrity">
            {integrity === null ? "—" : integrity ? "✓ OK" : `⚠ ${t("bank.import.integrityFail")}`}
          </dd>
        </dl>
        {open.warnings.map((w) => (
          <p key={w} className="warn">
            ⚠ {w}
          </p>
        ))}
        <p className="muted">
          {t("bank.import.matched")}: {count("MATCHED")} · {t("bank.import.unmatched")}: {count("UNMATCHED")} ·{" "}
          {t("bank.import.ignored")}: {count("IGNORED")}
        </p>
      </div>
      <div className="card">
        {lines.isPending ? (
          <p className="muted">{t("shared.common.loading")}</p>
        ) : rows.length === 0 ? (
          <div className="empty">
            <p>{t("bank.import.noTxns")}</p>
            <p className="muted">{t("bank.import.emptyStatementsHint")}</p>
          </div>
        ) : (
          <table className="table" data-testid="bank-lines">
            <thead>
              <tr>
                <th>{t("bank.import.colDate")}</th>
                <th>{t("bank.import.colCounterparty")}</th>
                <th>{t("bank.import.colReference")}</th>
                <th>{t("bank.import.colAmount")}</th>
                <th>{t("bank.import.colStatus")}</th>
              </tr>
            </thead>
            <tbody>
              {rows.flatMap((r) => {
                const statusText = t(`bank.import.status.${r.status}`, { defaultValue: r.status });
                const row = (
                  <tr
                    key={r.id}
                    className={r.status === "MATCHED" ? "row-ok" : r.status === "IGNORED" ? "row-muted" : undefined}
                    onClick={() => setExpanded(expanded === r.id ? null : r.id)}
                  >
                    <td>{dotDate(r.bookingDate)}</td>
                    <td>{r.counterpartyName || "—"}</td>
                    <td title={r.reference ?? ""} className="ellipsis">
                      {r.reference || "—"}
                    </td>
                    <td className={r.amount.trim().startsWith("-") ? "neg" : undefined}>
                      {signedAmount(r.amount)} {r.currency}
                    </td>
                    <td>
                      <Chip tone={STATUS_TONE[r.status]}>{statusText}</Chip>
                      {r.status === "UNMATCHED" && r.suggestions.length > 0
                        ? ` ${t("bank.import.suggestionCount", { count: r.suggestions.length })}`
                        : null}
                      {r.status === "MATCHED" && can("unmatch_bank_txn") ? (
                        <LineAction
                          className="btn"
                          busy={busy === r.id}
                          run={() =>
                            act(
                              r.id,
                              () => api.bankImport.unmatchTxn(r.id, companyId),
                              "bank.import.unmatchedOk",
                              "bank.import.unmatchError",
                            )
                          }
                        >
                          {t("bank.import.unmatch")}
                        </LineAction>
                      ) : null}
                    </td>
                  </tr>
                );
                if (expanded !== r.id || r.status !== "UNMATCHED") return [row];
                return [
                  row,
                  <tr key={`${r.id}-detail`} className="detail-row">
                    <td colSpan={5}>
                      {r.suggestions.length === 0 ? (
                        <p className="muted">{t("bank.import.noSuggestions")}</p>
                      ) : (
                        <>
                          <p>{t("bank.import.suggestTitle")}</p>
                          {r.suggestions.map((sg) => (
                            <div key={sg.invoiceId} className="row gap" data-testid="bank-suggestion">
                              <span>{sg.direction === "issued" ? "4111" : "401"}</span>
                              <strong>{sg.invoiceNumber || sg.invoiceId.slice(0, 8)}</strong>
                              {sg.partnerName ? <span>{sg.partnerName}</span> : null}
                              <span>{formatMoneyText(sg.outstanding)}</span>
                              <span className="muted">
                                {t(`bank.import.confidence.${sg.confidence}`, { defaultValue: String(sg.confidence) })}
                              </span>
                              {can("match_bank_txn") ? (
                                <LineAction
                                  className="btn primary"
                                  busy={busy === r.id}
                                  run={async () => {
                                    if (!(await mayMatch())) return;
                                    await act(
                                      r.id,
                                      () =>
                                        api.bankImport.matchTxn({
                                          txnId: r.id,
                                          companyId,
                                          invoiceId: sg.invoiceId,
                                          direction: sg.direction,
                                        }),
                                      "bank.import.matchedOk",
                                      "bank.import.matchError",
                                    );
                                  }}
                                >
                                  {t("bank.import.confirm")}
                                </LineAction>
                              ) : null}
                            </div>
                          ))}
                        </>
                      )}
                      {can("ignore_bank_txn") ? (
                        <LineAction
                          className="btn"
                          busy={busy === r.id}
                          run={() =>
                            act(
                              r.id,
                              () => api.bankImport.ignoreTxn(r.id, companyId),
                              "bank.import.ignoredOk",
                              "bank.import.ignoreError",
                            )
                          }
                        >
                          ✕ {t("bank.import.ignore")}
                        </LineAction>
                      ) : null}
                    </td>
                  </tr>,
                ];
              })}
            </tbody>
          </table>
        )}
      </div>
      <div className="row gap">
        <button type="button" className="btn" onClick={onBack}>
          ← {t("bank.import.backToList")}
        </button>
        {can("delete_bank_statement") && lines.data ? (
          <button
            type="button"
            className="btn danger"
            data-testid="bank-statement-remove"
            disabled={removing || count("MATCHED") > 0}
            title={count("MATCHED") > 0 ? t("bank.import.removeBlocked") : undefined}
            onClick={() => void remove()}
          >
            {t("bank.import.remove")}
          </button>
        ) : null}
      </div>
      {count("MATCHED") > 0 ? <p className="muted">{t("bank.import.removeBlocked")}</p> : null}
    </div>
  );
}
