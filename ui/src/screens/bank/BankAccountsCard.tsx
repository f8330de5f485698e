// The company's own bank accounts: the list, adding one (IBAN checked, ledger account from
// the chart), setting one aside, and deleting one no statement was imported into.
import { useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { api, errorText } from "../../api";
import { Chip, FormFoot, Modal } from "../../components/ui";
import { useCan } from "../../components/useCan";
import { confirmDialog } from "../../lib/dialog";
import { keys } from "../../lib/queryClient";
import { toast } from "../../lib/toast";
import { isValidIban } from "../../lib/validate";
import { type BankAccount, groupedIban, holds, ledgerChoices, ledgerFor, plainIban } from "./accounts";

export const bankAccountsKey = (companyId: string) => ["bank", companyId, "accounts"];

export function useBankAccounts(companyId: string) {
  return useQuery<BankAccount[]>({
    queryKey: bankAccountsKey(companyId),
    queryFn: () => api.bankImport.listAccounts(companyId) as Promise<BankAccount[]>,
  });
}

const CURRENCIES = ["RON", "EUR", "USD", "GBP", "CHF", "HUF"];

export interface AccountDraft {
  iban: string;
  bankName: string;
  currency: string;
}

/**
 * Adds an account. With `fixedIban` the IBAN is the one a statement names and cannot be
 * changed; `onSaved` gets the stored account.
 */
export function BankAccountDialog({
  companyId,
  draft,
  fixedIban,
  title,
  lead,
  saveLabel,
  onClose,
  onSaved,
}: {
  companyId: string;
  draft: AccountDraft;
  fixedIban?: boolean;
  title?: string;
  lead?: string;
  saveLabel?: string;
  onClose: () => void;
  onSaved: (account: BankAccount) => Promise<unknown> | void;
}) {
  const { t } = useTranslation();
  const qc = useQueryClient();
  const [iban, setIban] = useState(draft.iban);
  const [bankName, setBankName] = useState(draft.bankName);
  const [currency, setCurrency] = useState(draft.currency || "RON");
  const [gl, setGl] = useState(ledgerFor(draft.currency || "RON"));
  const [checked, setChecked] = useState(false);
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState("");
  const chart = useQuery<{ accountCode: string; accountName: string; active: boolean }[]>({
    queryKey: keys.accountList(companyId),
    queryFn: () =>
      api.accounts.list(companyId) as Promise<{ accountCode: string; accountName: string; active: boolean }[]>,
  });
  const ibanError = !plainIban(iban)
    ? "bank.accounts.ibanRequired"
    : !isValidIban(iban)
      ? "companies.form.errIban"
      : "";

  const save = async () => {
    setChecked(true);
    setError("");
    if (ibanError) return;
    setSaving(true);
    try {
      const account = (await api.bankImport.createAccount({
        companyId,
        iban: plainIban(iban),
        bankName: bankName.trim(),
        currency,
        glAccount: gl,
      })) as BankAccount;
      await qc.invalidateQueries({ queryKey: bankAccountsKey(companyId) });
      toast.success(t("bank.accounts.added"));
      await onSaved(account);
      onClose();
    } catch (err) {
      setError(errorText(err, t("bank.accounts.addFailed")));
    } finally {
      setSaving(false);
    }
  };

  return (
    <Modal title={title ?? t("bank.accounts.newTitle")} onClose={onClose} width={520}>
      {lead ? <p data-testid="bank-account-lead">{lead}</p> : null}
      <div className="form-grid" data-testid="bank-account-form">
        <label className={checked && ibanError ? "field invalid wide" : "field wide"}>
          {t("companies.form.iban")} *
          <input
            name="iban"
            className="mono"
            placeholder="RO49AAAA1B31007593840000"
            value={fixedIban ? groupedIban(iban) : iban}
            readOnly={fixedIban}
            onChange={(e) => setIban(e.target.value)}
          />
          {checked && ibanError ? <small className="error">{t(ibanError)}</small> : null}
        </label>
        <label className="field wide">
          {t("companies.form.bankName")}
          <input name="bankName" value={bankName} onChange={(e) => setBankName(e.target.value)} />
        </label>
        <label className="field">
          {t("bank.accounts.currency")}
          <select
            name="currency"
            value={currency}
            onChange={(e) => {
              setCurrency(e.target.value);
              setGl(ledgerFor(e.target.value));
            }}
          >
            {[...new Set([currency, ...CURRENCIES])].map((c) => (
              <option key={c} value={c}>
                {c}
              </option>
            ))}
          </select>
        </label>
        <label className="field">
          {t("bank.accounts.ledger")}
          <select name="glAccount" value={gl} onChange={(e) => setGl(e.target.value)}>
            {ledgerChoices(chart.data ?? []).map(([code, name]) => (
              <option key={code} value={code}>
                {name ? `${code} · ${name}` : code}
              </option>
            ))}
          </select>
        </label>
        <p className="muted wide">{t("bank.accounts.ledgerHint")}</p>
      </div>
      <FormFoot
        error={error}
        saving={saving}
        closeLabel={t("shared.common.cancel")}
        onClose={onClose}
        busyLabel={t("bank.accounts.saving")}
        saveLabel={saveLabel ?? t("bank.accounts.add")}
        onSave={save}
      />
    </Modal>
  );
}

/** The list card; offers the IBAN of the company's own record as its first account. */
export function BankAccountsCard({ companyId }: { companyId: string }) {
  const { t } = useTranslation();
  const can = useCan();
  const qc = useQueryClient();
  const accounts = useBankAccounts(companyId);
  const company = useQuery<{ iban?: string | null; bankName?: string | null }>({
    queryKey: keys.company(companyId),
    queryFn: () => api.companies.get(companyId) as Promise<{ iban?: string | null; bankName?: string | null }>,
  });
  const [adding, setAdding] = useState<AccountDraft | null>(null);
  const [busy, setBusy] = useState("");
  const list = accounts.data ?? [];
  const ownIban = company.data?.iban?.trim() ?? "";
  const offer = accounts.isSuccess && ownIban && isValidIban(ownIban) && !holds(list, ownIban);
  const refresh = () => qc.invalidateQueries({ queryKey: bankAccountsKey(companyId) });

  const setActive = async (a: BankAccount) => {
    setBusy(a.id);
    try {
      await api.bankImport.setAccountActive(a.id, companyId, !a.active);
      toast.success(a.active ? t("bank.accounts.deactivated") : t("bank.accounts.activated"));
      await refresh();
    } catch (err) {
      toast.fail(err, t("bank.accounts.changeFailed"));
    } finally {
      setBusy("");
    }
  };
  const remove = async (a: BankAccount) => {
    const yes = await confirmDialog(
      t("bank.accounts.confirmDelete", { iban: groupedIban(a.iban) }),
      t("bank.accounts.confirmTitle"),
    );
    if (!yes) return;
    setBusy(a.id);
    try {
      await api.bankImport.deleteAccount(a.id, companyId);
      toast.success(t("bank.accounts.deleted"));
      await refresh();
    } catch (err) {
      toast.fail(err, t("bank.accounts.changeFailed"));
    } finally {
      setBusy("");
    }
  };

  return (
    <div className="card wide" data-testid="bank-accounts">
      <div className="row between">
        <h3>{t("bank.accounts.title")}</h3>
        {can("create_bank_account") ? (
          <button type="button" className="btn" onClick={() => setAdding({ iban: "", bankName: "", currency: "RON" })}>
            {t("bank.accounts.new")}
          </button>
        ) : null}
      </div>
      {offer ? (
        <div className="banner warn" data-testid="bank-account-offer">
          {t("bank.accounts.offer", { iban: groupedIban(ownIban) })}{" "}
          {can("create_bank_account") ? (
            <button
              type="button"
              className="btn small"
              onClick={() => setAdding({ iban: ownIban, bankName: company.data?.bankName ?? "", currency: "RON" })}
            >
              {t("bank.accounts.offerAdd")}
            </button>
          ) : null}
        </div>
      ) : null}
      {accounts.isPending ? (
        <p className="muted">{t("shared.common.loading")}</p>
      ) : list.length === 0 ? (
        <p className="muted">{t("bank.accounts.empty")}</p>
      ) : (
        <table className="table">
          <thead>
            <tr>
              <th>{t("companies.form.iban")}</th>
              <th>{t("companies.form.bankName")}</th>
              <th>{t("bank.accounts.currency")}</th>
              <th>{t("bank.accounts.ledger")}</th>
              <th>{t("bank.accounts.state")}</th>
              <th />
            </tr>
          </thead>
          <tbody>
            {list.map((a) => (
              <tr key={a.id} className={a.active ? undefined : "muted"}>
                <td className="mono">{groupedIban(a.iban)}</td>
                <td>{a.bankName || "—"}</td>
                <td>{a.currency}</td>
                <td className="mono">{a.glAccount}</td>
                <td>
                  {a.active ? (
                    <Chip tone="ok">{t("bank.accounts.active")}</Chip>
                  ) : (
                    <Chip>{t("bank.accounts.inactive")}</Chip>
                  )}
                </td>
                <td className="row end">
                  {can("set_bank_account_active") ? (
                    <button
                      type="button"
                      className="btn small"
                      disabled={busy === a.id}
                      onClick={() => void setActive(a)}
                    >
                      {a.active ? t("bank.accounts.deactivate") : t("bank.accounts.activate")}
                    </button>
                  ) : null}
                  {can("delete_bank_account") && a.statementCount === 0 ? (
                    <button
                      type="button"
                      className="btn small danger"
                      disabled={busy === a.id}
                      onClick={() => void remove(a)}
                    >
                      {t("bank.accounts.delete")}
                    </button>
                  ) : null}
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
      {adding ? (
        <BankAccountDialog
          companyId={companyId}
          draft={adding}
          onClose={() => setAdding(null)}
          onSaved={() => undefined}
        />
      ) : null}
    </div>
  );
}
