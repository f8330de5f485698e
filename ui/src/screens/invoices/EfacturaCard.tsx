// The invoice's e-Factura state: send, status check, what the authority said, the event
// journal and whether the company is authorised with the authority.
import { useState } from "react";
import { useCan } from "../../components/useCan";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { api, errorText } from "../../api";
import { keys } from "../../lib/queryClient";
import type { InvoiceDetail } from "./rules";
import { testMode } from "../../lib/testMode";

interface Props {
  companyId: string;
  detail: InvoiceDetail;
  timeText: (seconds: number | null | undefined) => string;
  onError: (text: string) => void;
  onInfo: (text: string) => void;
}

type Busy = "none" | "authorizing" | "sending" | "checking" | "authLink";

export function EfacturaCard({ companyId, detail, timeText, onError, onInfo }: Props) {
  const { t } = useTranslation();
  const can = useCan();
  const qc = useQueryClient();
  const inv = detail.invoice;
  const [busy, setBusy] = useState<Busy>("none");
  const testSetting = useQuery({
    queryKey: keys.setting("use_anaf_test_env"),
    queryFn: () => api.settings.get("use_anaf_test_env"),
  });
  const authKey = ["anaf", "authenticated", companyId];
  const auth = useQuery({
    queryKey: authKey,
    queryFn: async () => (await api.anaf.isAuthenticated(companyId)) === true,
    retry: false,
  });

  const refresh = async () => {
    await qc.invalidateQueries({ queryKey: ["invoices"] });
  };
  const askAuth = async () => {
    const authed = (await api.anaf.isAuthenticated(companyId)) === true;
    qc.setQueryData(authKey, authed);
    return authed;
  };

  const send = async () => {
    try {
      if (!(await askAuth().catch(() => false))) {
        setBusy("authorizing");
        try {
          await api.anaf.authorize(companyId);
        } catch {
          // Judged by the new authentication state below.
        }
        if (!(await askAuth().catch(() => false))) {
          onError(t("efactura.authFailed"));
          return;
        }
      }
      setBusy("sending");
      await api.anaf.submitInvoice(companyId, inv.id, await testMode());
      onError("");
      onInfo("");
    } catch (err) {
      onError(errorText(err, t("efactura.sendFailed")));
    } finally {
      setBusy("none");
      await refresh();
    }
  };
  const check = async () => {
    setBusy("checking");
    try {
      const status = await api.anaf.checkStatus(companyId, inv.id, await testMode());
      onInfo(t("efactura.statusIs", { status: String(status) }));
    } catch (err) {
      onError(errorText(err, t("efactura.statusFailed")));
    } finally {
      setBusy("none");
      await refresh();
    }
  };
  const authorize = async () => {
    setBusy("authLink");
    try {
      await api.anaf.authorize(companyId);
    } catch (err) {
      onError(errorText(err, t("efactura.authorizeFailed")));
    } finally {
      await qc.invalidateQueries({ queryKey: authKey });
      setBusy("none");
    }
  };

  const canSend = !!inv.xmlPath && inv.status === "DRAFT";
  const canCheck = inv.status === "SUBMITTED" || inv.status === "QUEUED" || !!inv.anafIndex;
  const sendLabel =
    busy === "authorizing"
      ? t("efactura.authorizing")
      : busy === "sending"
        ? t("efactura.sending")
        : t("efactura.send");

  return (
    <section className="card" data-testid="events-card">
      <div className="card-head">
        <h3>{t("detail.eventsCard")}</h3>
        <span className="muted small" data-testid="efactura-env">
          {t("efactura.env")}
          {testSetting.data === "1" ? t("efactura.envTest") : t("efactura.envProd")}
        </span>
      </div>
      <div className="actions">
        {canSend && can("anaf_submit_invoice") ? (
          <button
            className="btn primary"
            data-testid="efactura-send"
            disabled={busy !== "none"}
            onClick={() => void send()}
          >
            {sendLabel}
          </button>
        ) : null}
        {canCheck && can("anaf_check_invoice_status") ? (
          <button className="btn" data-testid="efactura-check" disabled={busy !== "none"} onClick={() => void check()}>
            {busy === "checking" ? t("efactura.checking") : t("efactura.check")}
          </button>
        ) : null}
      </div>
      <ul className="checks" data-testid="efactura-state">
        {inv.anafUploadId ? (
          <li>
            <b>{t("efactura.sent")}</b>
            <small className="muted">
              {timeText(inv.anafSubmittedAt)} · {t("efactura.uploadIndex")} {inv.anafUploadId}
            </small>
          </li>
        ) : null}
        {inv.status === "VALIDATED" || inv.anafValidatedAt ? (
          <li>
            <b>
              {t("efactura.validated")} {t("efactura.noErrors")}
            </b>
            <small className="muted">
              {timeText(inv.anafValidatedAt)}
              {inv.anafIndex ? ` · ${t("efactura.anafIndex")} ${inv.anafIndex}` : ""}
            </small>
          </li>
        ) : null}
        {inv.status === "REJECTED" ? (
          <li>
            <b>
              {t("efactura.rejected")}
              {inv.rejectionCode ? ` · ${t("efactura.code", { code: inv.rejectionCode })}` : ""}
            </b>
            <small className="muted">
              {timeText(inv.anafRejectedAt)}
              {inv.rejectionReason ? ` · ${inv.rejectionReason}` : ""}
            </small>
          </li>
        ) : null}
        {!inv.anafUploadId && inv.status !== "VALIDATED" && inv.status !== "REJECTED" ? (
          <li>
            <b>{t("efactura.notSent")}</b>
            <small className="muted">{inv.xmlPath ? t("efactura.xmlReady") : t("efactura.xmlMissing")}</small>
          </li>
        ) : null}
      </ul>
      <h4>{t("detail.journal")}</h4>
      <ul className="checks" data-testid="events-journal">
        {detail.events.map((e) => (
          <li key={e.id}>
            <b>{e.message}</b>
            <small className="muted">{timeText(e.createdAt)}</small>
          </li>
        ))}
      </ul>
      <div className="list-foot">
        {auth.data ? (
          <span data-testid="efactura-auth">{t("efactura.authenticated")}</span>
        ) : (
          <span data-testid="efactura-auth">
            {t("efactura.notAuthenticated")}{" "}
            {can("anaf_authorize") ? (
              <button className="link" disabled={busy !== "none"} onClick={() => void authorize()}>
                {busy === "authLink" ? t("efactura.authorizingLink") : t("efactura.authorize")}
              </button>
            ) : null}
          </span>
        )}
        <span className="muted small">{t("efactura.archive")}</span>
      </div>
    </section>
  );
}
