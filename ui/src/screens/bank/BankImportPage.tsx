// Bank statement import of the active company: import a file, list the statements and
// match each statement line to an open invoice, undo a match or ignore a line.
import { useCan } from "../../components/useCan";
import { type ReactNode, useEffect, useRef, useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { api } from "../../api";
import { Chip, PageHead } from "../../components/ui";
import { formatMoneyText } from "../../lib/decimal";
import { toast } from "../../lib/toast";
import { useAppState } from "../../state/appState";

interface BankStatement {
  id: string;
  bankAccountId: string | null;
  sourceFormat: string;
  statementRef: string | null;
  statementDate: string | null;
  openingBalance: string;
  closingBalance: string;
  currency?: string;
}

interface BankAccount {
  id: string;
  iban: string;
  bankName: string;
  currency: string;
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

interface ImportedStatement {
  statement: BankStatement;
  importedTxns: number;
  duplicate: boolean;
  warnings: string[];
  integrityOk?: boolean | null;
}

interface ImportResult extends ImportedStatement {
  statements?: ImportedStatement[];
}

interface OpenStatement {
  statement: BankStatement;
  integrity: boolean | null;
  warnings: string[];
}

const FORMATS = [
  ["MT940", "MT940 (SWIFT)"],
  ["CAMT053", "CAMT.053 (ISO 20022)"],
  ["CSV", "CSV"],
] as const;

/** DD.MM.YYYY for a date text, the raw value otherwise, "—" when empty. */
function dotDate(value: string | null | undefined): string {
  if (!value) return "—";
  const m = /^(\d{4})-(\d{2})-(\d{2})/.exec(value);
  return m ? `${m[3]}.${m[2]}.${m[1]}` : value;
}

/** The largest statement file the program takes in. */
const MAX_STATEMENT_BYTES = 20 * 1024 * 1024;

/** The file as base64 text, read by the browser without a copy into script numbers. */
function fileBase64(file: File): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => {
      const url = String(reader.result ?? "");
      resolve(url.slice(url.indexOf(",") + 1));
    };
    reader.onerror = () => reject(reader.error);
    reader.readAsDataURL(file);
  });
}

/** A balance with the statement's own currency. */
function balance(amount: string, currency: string | undefined): string {
  return `${formatMoneyText(amount)} ${currency || "RON"}`;
}

function signedAmount(amount: string): string {
  return amount.trim().startsWith("-") ? formatMoneyText(amount) : `+${formatMoneyText(amount)}`;
}

const STATUS_TONE: Record<string, "warn" | "ok" | "muted"> = { UNMATCHED: "warn", MATCHED: "ok", IGNORED: "muted" };

export function BankImportPage() {
  const { t } = useTranslation();
  const companyId = useAppState((s) => s.activeCompanyId);
  if (!companyId) {
    return (
      <div className="page" data-testid="bank-import">
        <PageHead title={t("bank.import.title")} />
        <p className="muted">{t("bank.import.noCompany")}</p>
      </div>
    );
  }
  return <ImportScreen key={companyId} companyId={companyId} />;
}

function ImportScreen({ companyId }: { companyId: string }) {
  const { t } = useTranslation();
  const can = useCan();
  const qc = useQueryClient();
  const [format, setFormat] = useState("MT940");
  const [accountId, setAccountId] = useState("");
  const [importing, setImporting] = useState(false);
  const [open, setOpen] = useState<OpenStatement | null>(null);
  const fileRef = useRef<HTMLInputElement>(null);
  const statementsKey = ["bank", companyId, "statements"];
  const statements = useQuery<BankStatement[]>({
    queryKey: statementsKey,
    queryFn: () => api.bankImport.listStatements(companyId) as Promise<BankStatement[]>,
  });
  const accounts = useQuery<BankAccount[]>({
    queryKey: ["bank", companyId, "accounts"],
    queryFn: () => api.bankImport.listAccounts(companyId) as Promise<BankAccount[]>,
  });
  const companies = useQuery<{ id: string; legalName: string }[]>({
    queryKey: ["companies"],
    queryFn: () => api.companies.list() as Promise<{ id: string; legalName: string }[]>,
  });
  useEffect(() => {
    if (statements.isError) toast.fail(statements.error, t("bank.import.loadError"));
  }, [statements.isError, statements.error, t]);
  const legalName = companies.data?.find((c) => c.id === companyId)?.legalName ?? "";
  const title = t("bank.import.title");
  const pickText = importing ? t("bank.import.importing") : t("bank.import.pickFile");

  async function onFile(file: File | undefined) {
    if (!file) return;
    // The program's own limit, said before the file is sent, whatever the transport allows.
    if (file.size > MAX_STATEMENT_BYTES) {
      toast.warn(t("bank.import.tooLarge", { size: file.size, limit: MAX_STATEMENT_BYTES }));
      if (fileRef.current) fileRef.current.value = "";
      return;
    }
    setImporting(true);
    try {
      const content = await fileBase64(file);
      const res = (await api.bankImport.importStatement(companyId, format, content, accountId || null)) as ImportResult;
      const parts = res.statements ?? [res];
      const repeated = parts.filter((p) => p.duplicate).length;
      if (res.duplicate) toast.warn(t("bank.import.duplicate"));
      else if (parts.length > 1) {
        toast.success(t("bank.import.importedMany", { statements: parts.length - repeated, count: res.importedTxns }));
        if (repeated > 0) toast.warn(t("bank.import.duplicateSome", { count: repeated }));
      } else toast.success(t("bank.import.importedOk", { count: res.importedTxns }));
      // Several statements are shown in the list, each opened on its own.
      if (parts.length > 1) setOpen(null);
      else setOpen({ statement: res.statement, integrity: res.integrityOk ?? null, warnings: res.warnings ?? [] });
      await qc.invalidateQueries({ queryKey: statementsKey });
    } catch (e) {
      toast.fail(e, t("bank.import.importError"));
    } finally {
      setImporting(false);
      if (fileRef.current) fileRef.current.value = "";
    }
  }

  return (
    <div className="page" data-testid="bank-import">
      <PageHead
        title={title}
        line={`${statements.data?.length ?? 0} ${title.toLowerCase()}${legalName ? ` · ${legalName}` : ""}`}
        actions={
          <div className="row gap">
            <select
              aria-label={t("bank.import.account")}
              title={t("bank.import.accountHint")}
              data-testid="bank-account"
              value={accountId}
              onChange={(e) => setAccountId(e.target.value)}
            >
              <option value="">{t("bank.import.accountAuto")}</option>
              {(accounts.data ?? []).map((a) => (
                <option key={a.id} value={a.id}>
                  {`${a.iban} · ${a.currency}${a.bankName ? ` · ${a.bankName}` : ""}`}
                </option>
              ))}
            </select>
            <select aria-label={t("bank.import.format")} value={format} onChange={(e) => setFormat(e.target.value)}>
              {FORMATS.map(([v, label]) => (
                <option key={v} value={v}>
                  {label}
                </option>
              ))}
            </select>
            {can("import_bank_statement") ? (
              <button
                type="button"
                className="btn primary"
                disabled={importing}
                onClick={() => fileRef.current?.click()}
              >
                {pickText}
              </button>
            ) : null}
            <input
              ref={fileRef}
              type="file"
              data-testid="bank-file"
              hidden
              onChange={(e) => void onFile(e.target.files?.[0])}
            />
          </div>
        }
      />
      {format === "CSV" ? <p className="muted">{t("bank.import.csvHint")}</p> : null}
      <div className="card muted">
        <strong>⤓ {t("bank.import.dropZoneTitle")}</strong>
        <p>{t("bank.import.dropZoneFormats", { pickFile: t("bank.import.pickFile") })}</p>
      </div>
      {open ? (
        <StatementView companyId={companyId} open={open} onBack={() => setOpen(null)} />
      ) : (
        <div className="card" data-testid="bank-statements">
          <h2>{t("bank.import.importedTitle")}</h2>
          {statements.isPending ? (
            <p className="muted">Se încarcă…</p>
          ) : (statements.data ?? []).length === 0 ? (
            <div className="empty">
              <p>{t("bank.import.emptyStatements")}</p>
              <p className="muted">{t("bank.import.emptyStatementsHint")}</p>
            </div>
          ) : (
            <table className="table">
              <thead>
                <tr>
                  <th>{t("bank.import.colDate")}</th>
                  <th>{t("bank.import.ref")}</th>
                  <th>{t("bank.import.format")}</th>
                  <th>{t("bank.import.opening")}</th>
                  <th>{t("bank.import.closing")}</th>
                  <th />
                </tr>
              </thead>
              <tbody>
                {(statements.data ?? []).map((s) => (
                  <tr key={s.id} onClick={() => setOpen({ statement: s, integrity: null, warnings: [] })}>
                    <td>{dotDate(s.statementDate)}</td>
                    <td>{s.statementRef || "—"}</td>
                    <td>
                      <Chip>{s.sourceFormat}</Chip>
                    </td>
                    <td>{balance(s.openingBalance, s.currency)}</td>
                    <td>{balance(s.closingBalance, s.currency)}</td>
                    <td>
                      <button type="button" className="btn">
                        {t("bank.import.view")}
                      </button>
                    </td>
                  </tr>
                ))}
              </tbody>
            </table>
          )}
        </div>
      )}
    </div>
  );
}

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

function StatementView({ companyId, open, onBack }: { companyId: string; open: OpenStatement; onBack: () => void }) {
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
            {open.integrity === null ? "—" : open.integrity ? "✓ OK" : `⚠ ${t("bank.import.integrityFail")}`}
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
          <p className="muted">Se încarcă…</p>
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
                        ? ` ${r.suggestions.length} ${t("bank.import.suggestions")}`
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
                                  run={() =>
                                    act(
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
                                    )
                                  }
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
      <button type="button" className="btn" onClick={onBack}>
        ← {t("bank.import.backToList")}
      </button>
    </div>
  );
}
