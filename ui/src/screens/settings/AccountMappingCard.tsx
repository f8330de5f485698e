import { useState } from "react";
import { useCan } from "../../components/useCan";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { FormFoot } from "../../components/ui";
import { useTranslation } from "react-i18next";
import { api } from "../../api";
import { toast } from "../../lib/toast";
import { useAppState } from "../../state/appState";
import { Chip, SettingsCard } from "./parts";

export interface AccountMappingRow {
  productType: string;
  isOverride: boolean;
  stockAccount: string | null;
  expenseAccount: string | null;
  incomeAccount: string | null;
  usesStock: boolean;
  retailCapable: boolean;
}

type Accounts = { stock: string; expense: string; income: string };

export const accountMappingsKey = (companyId: string) => ["accountMappings", companyId] as const;

/** An emptied field means no account. */
const orNone = (s: string) => (s.trim() ? s.trim() : null);

export function AccountMappingCard() {
  const { t } = useTranslation();
  const can = useCan();
  const qc = useQueryClient();
  const companyId = useAppState((s) => s.activeCompanyId)!;
  const [editing, setEditing] = useState<AccountMappingRow | null>(null);
  const [fields, setFields] = useState<Accounts>({ stock: "", expense: "", income: "" });
  const q = useQuery<AccountMappingRow[]>({
    queryKey: accountMappingsKey(companyId),
    queryFn: () => api.accountMapping.list(companyId),
  });
  const refresh = () => qc.invalidateQueries({ queryKey: accountMappingsKey(companyId) });

  const open = (row: AccountMappingRow) => {
    setEditing(row);
    setFields({ stock: row.stockAccount ?? "", expense: row.expenseAccount ?? "", income: row.incomeAccount ?? "" });
  };
  const save = async () => {
    if (!editing) return;
    try {
      await api.accountMapping.set(companyId, editing.productType, {
        stockAccount: orNone(fields.stock),
        expenseAccount: orNone(fields.expense),
        incomeAccount: orNone(fields.income),
        usesStock: editing.usesStock,
        retailCapable: editing.retailCapable,
      });
      toast.success(t("products.accountMapping.saved"));
      await refresh();
      setEditing(null);
    } catch (err) {
      toast.fail(err, t("products.accountMapping.saveError"));
    }
  };
  const reset = async (row: AccountMappingRow) => {
    try {
      await api.accountMapping.reset(companyId, row.productType);
      toast.success(t("products.accountMapping.resetDone", { type: t(`products.types.${row.productType}`) }));
      await refresh();
    } catch (err) {
      toast.fail(err, t("products.accountMapping.saveError"));
    }
  };

  const typeName = (p: string) => t(`products.types.${p}`, p);
  return (
    <SettingsCard id="accountMapping" title={t("products.accountMapping.title")}>
      <p className="muted">{t("products.accountMapping.subtitle")}</p>
      {q.isPending ? <p className="muted">…</p> : null}
      {q.data && (
        <table className="table compact" data-testid="account-mapping">
          <thead>
            <tr>
              <th>{t("products.accountMapping.colType")}</th>
              <th>{t("products.accountMapping.colStock")}</th>
              <th>{t("products.accountMapping.colExpense")}</th>
              <th>{t("products.accountMapping.colIncome")}</th>
              <th>{t("products.accountMapping.colUsesStock")}</th>
              <th />
            </tr>
          </thead>
          <tbody>
            {q.data.map((r) => (
              <tr key={r.productType} data-type={r.productType}>
                <td>
                  {typeName(r.productType)}{" "}
                  {r.isOverride && <Chip tone="accent">{t("products.accountMapping.overrideLabel")}</Chip>}
                </td>
                <td className="mono">{r.stockAccount || "—"}</td>
                <td className="mono">{r.expenseAccount || "—"}</td>
                <td className="mono">{r.incomeAccount || "—"}</td>
                <td>{r.usesStock ? t("products.accountMapping.yes") : t("products.accountMapping.no")}</td>
                <td className="row-actions">
                  {can("set_account_mapping") && (
                    <button className="btn small" onClick={() => open(r)}>
                      {t("products.accountMapping.override")}
                    </button>
                  )}
                  {r.isOverride && can("reset_account_mapping") && (
                    <button className="btn small" onClick={() => void reset(r)}>
                      {t("products.accountMapping.reset")}
                    </button>
                  )}
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
      {editing && (
        <form
          className="settings-editor"
          data-testid="account-mapping-editor"
          onSubmit={(e) => {
            e.preventDefault();
            void save();
          }}
        >
          <h3>
            {typeName(editing.productType)} — {t("products.accountMapping.override")}
          </h3>
          <div className="row wrap">
            {(["stock", "expense", "income"] as const).map((k) => (
              <label key={k} className="field">
                {t(`products.accountMapping.col${k[0].toUpperCase()}${k.slice(1)}`)}
                <input
                  name={`${k}Account`}
                  placeholder="—"
                  value={fields[k]}
                  onChange={(e) => setFields((s) => ({ ...s, [k]: e.target.value }))}
                />
              </label>
            ))}
          </div>
          <FormFoot
            closeLabel={t("settings.common.cancel")}
            onClose={() => setEditing(null)}
            saveLabel={t("products.accountMapping.override")}
          />
        </form>
      )}
    </SettingsCard>
  );
}
