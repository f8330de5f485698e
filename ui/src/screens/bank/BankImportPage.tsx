// Bank statement import of the active company: import a file, list the statements and
// match each statement line to an open invoice, undo a match or ignore a line.
import { useCan } from "../../components/useCan";
import { useEffect, useRef, useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { api } from "../../api";
import { Chip, PageHead } from "../../components/ui";
import { toast } from "../../lib/toast";
import { useAppState } from "../../state/appState";
import { balance, type BankStatement, dotDate, type OpenStatement, StatementView } from "./StatementView";

interface BankAccount {
  id: string;
  iban: string;
  bankName: string;
  currency: string;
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
