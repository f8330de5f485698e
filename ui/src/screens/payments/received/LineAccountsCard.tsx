// The account each line of a received invoice is booked on: rent, services and utilities are
// no goods sold. A line without a choice is booked on the invoice's default; the supplier's
// last choice is offered.
import { useQuery } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { api, errorText } from "../../../api";
import { useCan } from "../../../components/useCan";
import { formatMoneyText } from "../../../lib/decimal";
import { keys } from "../../../lib/queryClient";
import { toast } from "../../../lib/toast";
import type { Account } from "../../partners/accounts/accountRules";
import { bookedLines, type ReceivedInvoice } from "./rules";

export function LineAccountsCard({
  companyId,
  invoice: inv,
  onChanged,
}: {
  companyId: string;
  invoice: ReceivedInvoice;
  onChanged: () => Promise<unknown>;
}) {
  const { t } = useTranslation();
  const can = useCan();
  const accounts = useQuery<Account[]>({
    queryKey: keys.accountList(companyId),
    queryFn: () => api.accounts.list(companyId),
  });
  const lines = bookedLines(inv);
  if (lines.length === 0 || inv.isAdvance) return null;
  // Purchases are booked on fixed assets, stocks or expenses.
  const offered = (accounts.data ?? []).filter((a) => a.active && /^[236]/.test(a.accountCode));
  const choose = async (lineId: string, account: string) => {
    try {
      await api.received.setLineAccount(inv.id, companyId, lineId, account || undefined);
      await onChanged();
      toast.success(t("received.detail.accounts.saved"));
    } catch (err) {
      toast.error(errorText(err, t("received.detail.accounts.failed")));
    }
  };
  const suggested = inv.suggestedAccount && inv.suggestedAccount !== inv.defaultAccount ? inv.suggestedAccount : null;
  return (
    <section className="card" data-testid="received-accounts">
      <div className="card-head">
        <h3>{t("received.detail.accounts.title")}</h3>
      </div>
      {lines.map((l) => {
        const codes = offered.map((a) => a.accountCode);
        const current = l.accountCode ?? "";
        return (
          <div key={l.id}>
            <label className="field">
              {t("received.detail.accounts.line", {
                rate: l.vatRate,
                category: l.vatCategory,
                base: `${formatMoneyText(l.baseAmount)} ${inv.currency}`,
              })}
              <select
                name={`account-${l.id}`}
                value={current}
                disabled={!can("set_received_line_account")}
                onChange={(e) => void choose(l.id, e.target.value)}
              >
                <option value="">
                  {t("received.detail.accounts.default", { account: inv.defaultAccount ?? "607" })}
                </option>
                {current && !codes.includes(current) ? <option value={current}>{current}</option> : null}
                {offered.map((a) => (
                  <option key={a.accountCode} value={a.accountCode}>
                    {`${a.accountCode} — ${a.accountName}`}
                  </option>
                ))}
              </select>
            </label>
            {!current && suggested && can("set_received_line_account") ? (
              <button className="btn small" onClick={() => void choose(l.id, suggested)}>
                {t("received.detail.accounts.useLast", { account: suggested })}
              </button>
            ) : null}
          </div>
        );
      })}
      <p className="muted small">{t("received.detail.accounts.note")}</p>
    </section>
  );
}
