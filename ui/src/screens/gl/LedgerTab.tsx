// The general ledger tab of the ledger screen.
import { useQuery } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { api } from "../../api";
import { QueryErrorBanner } from "../../components/ui";
import { Cards } from "./AccountCards";
import { type AccountCard, CARD_PAGE } from "./ledger";
import type { TabProps } from "./ledgerParts";

export function LedgerTab({ companyId, from, to, active }: TabProps) {
  const { t } = useTranslation();
  // Each card comes with its first entries and its totals; the rest a page at a time.
  const q = useQuery<AccountCard[]>({
    queryKey: ["gl", "ledger", companyId, from, to],
    queryFn: () => api.gl.generalLedgerPage(companyId, from, to, undefined, 0, CARD_PAGE),
    enabled: active,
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
