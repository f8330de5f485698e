// The card of the company's authorisations with the tax authority.
import { useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { api } from "../../api";
import { Chip, QueryErrorBanner } from "../../components/ui";
import { formatUnixList } from "../../lib/format";
import { keys } from "../../lib/queryClient";
import { toast } from "../../lib/toast";

interface CertificateRecord {
  id: string;
  issuedAt: number;
  expiresAt: number;
  isActive: boolean;
}

/** The company's authorisations with the tax authority: renewed, or revoked one by one. */
export function CertificatesCard({ companyId }: { companyId: string }) {
  const { t } = useTranslation();
  const qc = useQueryClient();
  const [busy, setBusy] = useState(false);
  const certs = useQuery<CertificateRecord[]>({
    queryKey: ["certificates", companyId],
    queryFn: () => api.certificates.list(companyId),
  });
  const after = async () => {
    await qc.invalidateQueries({ queryKey: ["certificates", companyId] });
    await qc.invalidateQueries({ queryKey: keys.companies });
    // The top bar and the settings card show the connection these change.
    await qc.invalidateQueries({ queryKey: keys.anafAuth(companyId) });
  };
  const refresh = async () => {
    setBusy(true);
    try {
      await api.certificates.refresh(companyId);
      toast.success(t("companies.detail.certRefreshed"));
      await after();
    } catch (err) {
      toast.fail(err, t("companies.detail.certRefreshFailed"));
    } finally {
      setBusy(false);
    }
  };
  const revoke = async () => {
    try {
      await api.certificates.revoke(companyId);
      toast.success(t("companies.detail.certRevoked"));
      await after();
    } catch (err) {
      toast.fail(err, t("companies.detail.certRevokeFailed"));
    }
  };
  const rows = certs.data ?? [];
  return (
    <div className="card" data-testid="company-certificates">
      <div className="card-head">
        <h3>{t("companies.detail.certTitle")}</h3>
        <button className="btn" disabled={busy} onClick={() => void refresh()}>
          {busy ? t("companies.detail.certRefreshing") : t("companies.detail.certRefresh")}
        </button>
      </div>
      {certs.error ? <QueryErrorBanner error={certs.error} onRetry={() => void certs.refetch()} /> : null}
      {rows.length === 0 ? (
        <p className="muted">{t("companies.detail.certEmpty")}</p>
      ) : (
        <table className="table">
          <thead>
            <tr>
              <th>{t("companies.detail.certIssued")}</th>
              <th>{t("companies.detail.certExpires")}</th>
              <th>{t("companies.detail.certStatus")}</th>
              <th />
            </tr>
          </thead>
          <tbody>
            {rows.map((c) => (
              <tr key={c.id}>
                <td>{formatUnixList(c.issuedAt)}</td>
                <td>{formatUnixList(c.expiresAt)}</td>
                <td>
                  {c.isActive ? (
                    <Chip tone="ok">{t("companies.detail.certActive")}</Chip>
                  ) : (
                    <Chip>{t("companies.detail.certInactive")}</Chip>
                  )}
                </td>
                <td>
                  <button className="btn small" onClick={() => void revoke()}>
                    {t("companies.detail.certRevoke")}
                  </button>
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
    </div>
  );
}
