import { useState } from "react";
import { useCan } from "../../../components/useCan";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { api, errorText } from "../../../api";
import { Pager, Switch, Tabs, useDebounced } from "../../../components/list";
import { FormFoot, Modal, PageHead, QueryErrorBanner } from "../../../components/ui";
import { confirmDialog } from "../../../lib/dialog";
import { pageCount, pageSlice } from "../../../lib/paging";
import { keys } from "../../../lib/queryClient";
import { toast } from "../../../lib/toast";
import { useAppState } from "../../../state/appState";
import {
  accountErrors,
  accountInput,
  canClearClass,
  CLASSES,
  classLabel,
  filterAccounts,
  sortAccounts,
  valuesOf,
  withGroups,
  type Account,
  type AccountValues,
  type Tab,
} from "./accountRules";

const COLUMNS = 6;

export function AccountsScreen() {
  const { t } = useTranslation();
  const companyId = useAppState((s) => s.activeCompanyId);
  if (!companyId) {
    return (
      <div className="page">
        <PageHead title={t("accounts.title")} />
        <p className="muted">{t("accounts.noCompany")}</p>
      </div>
    );
  }
  return <AccountsList companyId={companyId} />;
}

function AccountsList({ companyId }: { companyId: string }) {
  const can = useCan();
  const { t, i18n } = useTranslation();
  const qc = useQueryClient();
  const [tab, setTab] = useState<Tab>("all");
  const [search, setSearch] = useState("");
  const [page, setPage] = useState(1);
  const [seeding, setSeeding] = useState(false);
  const [editing, setEditing] = useState<Account | "new" | null>(null);
  const needle = useDebounced(search);
  const q = useQuery<Account[]>({ queryKey: keys.accountList(companyId), queryFn: () => api.accounts.list(companyId) });
  // Other screens keep their own account lists; every one of them is stale after a change.
  const refresh = () => qc.invalidateQueries({ queryKey: keys.accounts });

  const all = q.data ?? [];
  const rows = sortAccounts(filterAccounts(all, tab, needle));
  const current = Math.min(page, pageCount(rows.length));
  const number = new Intl.NumberFormat(i18n.language.startsWith("en") ? "en-US" : "ro-RO");

  const seed = async () => {
    setSeeding(true);
    try {
      const count = (await api.accounts.seedStandard(companyId)) as number;
      toast.success(t("accounts.seeded", { count }));
      await refresh();
    } catch (err) {
      toast.fail(err, t("accounts.seedFailed"));
    } finally {
      setSeeding(false);
    }
  };
  const toggle = async (a: Account) => {
    try {
      await api.accounts.update(a.id, companyId, {
        accountCode: a.accountCode,
        accountName: a.accountName,
        accountClass: a.accountClass ?? undefined,
        parentCode: a.parentCode ?? undefined,
        active: !a.active,
      });
      await refresh();
    } catch (err) {
      toast.fail(err, t("accounts.toggleFailed"));
    }
  };
  const remove = async (a: Account) => {
    const yes = await confirmDialog(
      t("accounts.confirmDelete", { code: a.accountCode, name: a.accountName }),
      t("accounts.confirmTitle"),
    );
    if (!yes) return;
    try {
      await api.accounts.delete(a.id, companyId);
      toast.success(t("accounts.deleted"));
      await refresh();
    } catch (err) {
      toast.fail(err, t("accounts.deleteFailed"));
    }
  };
  const seedButton = can("seed_standard_accounts") && (
    <button className="btn" disabled={seeding} onClick={() => void seed()}>
      {seeding ? t("accounts.seeding") : t("accounts.seed")}
    </button>
  );
  const tabs: [Tab, string, number][] = [
    ["all", t("accounts.tabAll"), all.length],
    ["active", t("accounts.tabActive"), all.filter((a) => a.active).length],
  ];

  return (
    <div className="page" data-testid="accounts">
      <PageHead
        title={t("accounts.title")}
        line={t("accounts.sub", { count: rows.length, n: number.format(rows.length) })}
        actions={
          <>
            {seedButton}
            {can("create_account") && (
              <button className="btn primary" onClick={() => setEditing("new")}>
                {t("accounts.add")}
              </button>
            )}
          </>
        }
      />
      <div className="toolbar">
        <Tabs
          tabs={tabs}
          value={tab}
          onChange={(k) => {
            setTab(k);
            setPage(1);
          }}
        />
        <div className="row">
          <input
            className="search-input"
            placeholder={t("accounts.search")}
            value={search}
            onChange={(e) => {
              setSearch(e.target.value);
              setPage(1);
            }}
          />
          <button className="btn" onClick={() => void q.refetch()}>
            {t("accounts.refresh")}
          </button>
        </div>
      </div>
      {q.isPending ? <p className="muted">{t("accounts.loading")}</p> : null}
      {q.isError ? (
        <QueryErrorBanner error={q.error} label={t("accounts.queryLabel")} onRetry={() => void q.refetch()} />
      ) : null}
      {q.isSuccess && all.length === 0 ? (
        <div className="empty-state">
          <p className="muted">{t("accounts.empty")}</p>
          {seedButton}
        </div>
      ) : null}
      {q.isSuccess && all.length > 0 && rows.length === 0 ? (
        <p className="muted">{t("accounts.emptyFiltered")}</p>
      ) : null}
      {rows.length > 0 && (
        <>
          <table className="table">
            <thead>
              <tr>
                <th>{t("accounts.col.code")}</th>
                <th>{t("accounts.col.name")}</th>
                <th>{t("accounts.col.class")}</th>
                <th>{t("accounts.col.parent")}</th>
                <th>{t("accounts.col.active")}</th>
                <th />
              </tr>
            </thead>
            <tbody>
              {withGroups(pageSlice(rows, current)).map((r) =>
                "group" in r ? (
                  <tr key={r.key} className="group-row">
                    <td colSpan={COLUMNS}>{classLabel(r.group, t)}</td>
                  </tr>
                ) : (
                  <tr key={r.key} data-code={r.account.accountCode}>
                    <td className="mono">{r.account.accountCode}</td>
                    <td>{r.account.accountName}</td>
                    <td>{r.account.accountClass == null ? "—" : classLabel(r.account.accountClass, t)}</td>
                    <td className={r.account.parentCode ? "mono" : "muted"}>{r.account.parentCode || "—"}</td>
                    <td>
                      <Switch
                        on={r.account.active}
                        label={r.account.active ? t("accounts.deactivate") : t("accounts.activate")}
                        onToggle={() => toggle(r.account)}
                        disabled={!can("update_account")}
                      />
                    </td>
                    <td>
                      <div className="row-actions">
                        {can("update_account") && (
                          <button className="btn small" onClick={() => setEditing(r.account)}>
                            {t("accounts.edit")}
                          </button>
                        )}
                        {can("delete_account") && (
                          <button className="btn small danger" onClick={() => void remove(r.account)}>
                            {t("accounts.delete")}
                          </button>
                        )}
                      </div>
                    </td>
                  </tr>
                ),
              )}
            </tbody>
          </table>
          <Pager page={current} total={rows.length} noun={t("accounts.noun")} onPage={setPage} />
        </>
      )}
      {editing && (
        <AccountDialog
          companyId={companyId}
          account={editing === "new" ? null : editing}
          onClose={() => setEditing(null)}
          onSaved={refresh}
        />
      )}
    </div>
  );
}

function AccountDialog({
  companyId,
  account,
  onClose,
  onSaved,
}: {
  companyId: string;
  account: Account | null;
  onClose: () => void;
  onSaved: () => Promise<unknown>;
}) {
  const { t } = useTranslation();
  const [values, setValues] = useState<AccountValues>(() => valuesOf(account));
  const [checked, setChecked] = useState(false);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState("");
  const set = <K extends keyof AccountValues>(k: K, v: AccountValues[K]) => setValues((s) => ({ ...s, [k]: v }));
  const errors = checked ? accountErrors(values) : {};

  const submit = async (e: React.FormEvent) => {
    e.preventDefault();
    setChecked(true);
    setError("");
    const found = accountErrors(values);
    if (found.code || found.name) return;
    setBusy(true);
    try {
      if (account) await api.accounts.update(account.id, companyId, accountInput(values, account));
      else await api.accounts.create(companyId, accountInput(values));
      toast.success(account ? t("accounts.form.saved") : t("accounts.form.added"));
      await onSaved();
      onClose();
    } catch (err) {
      setError(errorText(err, account ? t("accounts.form.saveFailed") : t("accounts.form.addFailed")));
    } finally {
      setBusy(false);
    }
  };
  const title = account
    ? t("accounts.form.titleEdit", { code: account.accountCode, name: account.accountName })
    : t("accounts.form.titleNew");
  return (
    <Modal title={title} onClose={onClose} width={520}>
      <p className="muted">{t("accounts.form.sub")}</p>
      <form className="form-grid" noValidate onSubmit={submit}>
        <label className={errors.code ? "field invalid" : "field"}>
          {t("accounts.form.code")} *
          <input
            name="code"
            placeholder={t("accounts.form.codePlaceholder")}
            value={values.code}
            onChange={(e) => set("code", e.target.value)}
          />
          {errors.code ? <small className="error">{t(errors.code)}</small> : null}
        </label>
        <label className="field">
          {t("accounts.form.class")}
          <select name="class" value={values.cls} onChange={(e) => set("cls", e.target.value)}>
            <option value="" disabled={!canClearClass(account)}>
              {t("accounts.form.noClass")}
            </option>
            {CLASSES.map((c) => (
              <option key={c} value={String(c)}>
                {classLabel(c, t)}
              </option>
            ))}
          </select>
        </label>
        <label className={errors.name ? "field invalid wide" : "field wide"}>
          {t("accounts.form.name")} *
          <input
            name="name"
            placeholder={t("accounts.form.namePlaceholder")}
            value={values.name}
            onChange={(e) => set("name", e.target.value)}
          />
          {errors.name ? <small className="error">{t(errors.name)}</small> : null}
        </label>
        <label className="field">
          {t("accounts.form.parent")}
          <input
            name="parent"
            placeholder={t("accounts.form.parentPlaceholder")}
            value={values.parent}
            onChange={(e) => set("parent", e.target.value)}
          />
        </label>
        <label className="check">
          <input
            type="checkbox"
            name="active"
            checked={values.active}
            onChange={(e) => set("active", e.target.checked)}
          />
          {t("accounts.form.active")}
        </label>
        <FormFoot
          error={error}
          saving={busy}
          closeLabel={t("accounts.form.cancel")}
          onClose={onClose}
          busyLabel={t("accounts.form.saving")}
          saveLabel={t("accounts.form.save")}
          wide
        />
      </form>
    </Modal>
  );
}
