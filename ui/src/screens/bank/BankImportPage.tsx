// Bank statement import of the active company: import a file, list the statements and
// match each statement line to an open invoice, undo a match or ignore a line.
import { useCan } from "../../components/useCan";
import { useEffect, useRef, useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { api, errorText } from "../../api";
import { Chip, PageHead } from "../../components/ui";
import { toast } from "../../lib/toast";
import { useAppState } from "../../state/appState";
import { BankAccountDialog, BankAccountsCard, bankAccountsKey, useBankAccounts } from "./BankAccountsCard";
import { balance, type BankStatement, dotDate, type OpenStatement, StatementView } from "./StatementView";

/** A refused statement's account the company lacks, and the file to import once it is added. */
interface MissingAccount {
  iban: string;
  currency: string;
  refusal: string;
  content: string;
  format: string;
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
  replaced?: boolean;
}

const FORMATS = [
  ["MT940", "MT940 (SWIFT)"],
  ["CAMT053", "CAMT.053 (ISO 20022)"],
  ["CSV", "CSV"],
] as const;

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
  const accounts = useBankAccounts(companyId);
  const [showAccounts, setShowAccounts] = useState(false);
  const [missing, setMissing] = useState<MissingAccount | null>(null);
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
      await runImport(await fileBase64(file), format, accountId || null);
    } finally {
      setImporting(false);
      if (fileRef.current) fileRef.current.value = "";
    }
  }

  /** A statement of an account the company lacks: the account to offer, if the file names one. */
  async function missingAccount(content: string, fileFormat: string, refusal: string): Promise<MissingAccount | null> {
    try {
      const named = (await api.bankImport.readStatementAccounts(companyId, fileFormat, content)) as {
        iban: string;
        currency: string;
        known: boolean;
      }[];
      const first = named.find((a) => !a.known);
      return first ? { iban: first.iban, currency: first.currency, refusal, content, format: fileFormat } : null;
    } catch {
      return null;
    }
  }

  async function runImport(content: string, fileFormat: string, account: string | null) {
    try {
      const res = (await api.bankImport.importStatement(companyId, fileFormat, content, account)) as ImportResult;
      const parts = res.statements ?? [res];
      const repeated = parts.filter((p) => p.duplicate).length;
      // A statement whose balances do not add up is imported, but said as a warning naming why.
      const unbalanced = parts.filter((p) => !p.duplicate && p.integrityOk === false);
      const why = unbalanced.map((p) => p.warnings[p.warnings.length - 1] ?? "").join(" · ");
      // The answer says whether the file was the very one kept or the same statement from another.
      if (res.duplicate) toast.warn(res.warnings?.[0] ?? t("bank.import.duplicate"));
      else if (unbalanced.length > 0) {
        toast.warn(t("bank.import.importedUnbalanced", { count: res.importedTxns, why }));
        if (repeated > 0) toast.warn(t("bank.import.duplicateSome", { count: repeated }));
      } else if (parts.length > 1) {
        toast.success(t("bank.import.importedMany", { statements: parts.length - repeated, count: res.importedTxns }));
        if (repeated > 0) toast.warn(t("bank.import.duplicateSome", { count: repeated }));
      } else if (res.replaced) toast.success(t("bank.import.replacedOk", { count: res.importedTxns }));
      else toast.success(t("bank.import.importedOk", { count: res.importedTxns }));
      // Several statements are shown in the list, each opened on its own.
      if (parts.length > 1) setOpen(null);
      else setOpen({ statement: res.statement, integrity: res.integrityOk ?? null, warnings: res.warnings ?? [] });
      await qc.invalidateQueries({ queryKey: statementsKey });
      // An account that now holds a statement can no longer be deleted.
      await qc.invalidateQueries({ queryKey: bankAccountsKey(companyId) });
    } catch (e) {
      const offer = account === null ? await missingAccount(content, fileFormat, errorText(e, "")) : null;
      if (offer) setMissing(offer);
      else toast.fail(e, t("bank.import.importError"));
    }
  }

  return (
    <div className="page" data-testid="bank-import">
      <PageHead
        title={title}
        line={[t("bank.import.statementsCount", { count: statements.data?.length ?? 0 }), legalName]
          .filter(Boolean)
          .join(" · ")}
        actions={
          <div className="row gap wrap head-tools">
            <select
              aria-label={t("bank.import.account")}
              title={t("bank.import.accountHint")}
              data-testid="bank-account"
              value={accountId}
              onChange={(e) => setAccountId(e.target.value)}
            >
              <option value="">{t("bank.import.accountAuto")}</option>
              {(accounts.data ?? [])
                .filter((a) => a.active || a.id === accountId)
                .map((a) => (
                  <option key={a.id} value={a.id}>
                    {`${a.iban} · ${a.currency}${a.bankName ? ` · ${a.bankName}` : ""}`}
                  </option>
                ))}
            </select>
            <button
              type="button"
              className="btn"
              aria-pressed={showAccounts}
              data-testid="bank-accounts-toggle"
              onClick={() => setShowAccounts((v) => !v)}
            >
              {t("bank.accounts.manage")}
            </button>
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
      {showAccounts ? <BankAccountsCard companyId={companyId} /> : null}
      {missing ? (
        <BankAccountDialog
          companyId={companyId}
          draft={{ iban: missing.iban, bankName: "", currency: missing.currency }}
          fixedIban
          title={t("bank.accounts.unknownTitle")}
          lead={`${missing.refusal} ${t("bank.accounts.unknownLine", { currency: missing.currency })}`}
          saveLabel={t("bank.accounts.addAndImport")}
          onClose={() => setMissing(null)}
          onSaved={async () => {
            setImporting(true);
            try {
              await runImport(missing.content, missing.format, null);
            } finally {
              setImporting(false);
            }
          }}
        />
      ) : null}
      <div className="card muted">
        <strong>⤓ {t("bank.import.dropZoneTitle")}</strong>
        <p>{t("bank.import.dropZoneFormats", { pickFile: t("bank.import.pickFile") })}</p>
      </div>
      {open ? (
        <StatementView
          companyId={companyId}
          open={open}
          onBack={() => setOpen(null)}
          onRemoved={async () => {
            setOpen(null);
            await qc.invalidateQueries({ queryKey: statementsKey });
            await qc.invalidateQueries({ queryKey: bankAccountsKey(companyId) });
          }}
        />
      ) : (
        <div className="card" data-testid="bank-statements">
          <h2>{t("bank.import.importedTitle")}</h2>
          {statements.isPending ? (
            <p className="muted">{t("shared.common.loading")}</p>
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
