// The partner card tab of the ledger screen.
import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { api } from "../../api";
import { QueryErrorBanner } from "../../components/ui";
import { Cards } from "./AccountCards";
import type { AccountCard } from "./ledger";
import type { TabProps } from "./ledgerParts";

interface Contact {
  id: string;
  legalName: string;
  cui: string | null;
}

export function PartnerTab({ companyId, from, to, active }: TabProps) {
  const { t } = useTranslation();
  const [cui, setCui] = useState("");
  const contacts = useQuery<Contact[]>({
    queryKey: ["gl", "contacts", companyId],
    queryFn: async () => {
      const r = await api.contacts.list({ companyId });
      return (Array.isArray(r) ? r : (r?.items ?? [])) as Contact[];
    },
    enabled: active,
  });
  const card = useQuery<AccountCard[]>({
    queryKey: ["gl", "partner", companyId, cui, from, to],
    queryFn: () => api.gl.partnerLedger(companyId, cui, from, to),
    enabled: active && cui !== "",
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
