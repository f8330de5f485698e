// Who the invoice is made out to, as the contact list knows them.
import { Link } from "@tanstack/react-router";
import { useTranslation } from "react-i18next";
import type { Contact } from "../partners/contacts/contactRules";
import { initialsOf } from "./rules";

export function ClientCard({ contact: c, contactId }: { contact: Contact | undefined; contactId: string }) {
  const { t } = useTranslation();
  return (
    <section className="card" data-testid="client-card">
      <div className="card-head">
        <h3>{t("detail.clientCard")}</h3>
        <Link to="/contacts">{t("detail.viewContact")}</Link>
      </div>
      {c ? (
        <div>
          <span className="avatar">{initialsOf(c.legalName)}</span> <b>{c.legalName}</b>
          <dl>
            <dt>CUI</dt>
            <dd>{c.cui || "—"}</dd>
            <dt>{t("detail.address")}</dt>
            <dd>{[c.address, c.city, c.county].filter(Boolean).join(", ") || "—"}</dd>
            <dt>{t("detail.email")}</dt>
            <dd>{c.email || "—"}</dd>
            <dt>{t("detail.phone")}</dt>
            <dd>{c.phone || "—"}</dd>
            <dt>{c.vatPayer ? t("detail.payer") : t("detail.nonPayer")}</dt>
            <dd>
              {t("detail.cashVat")} {c.cashVat ? t("shared.common.yes") : t("shared.common.no")}
            </dd>
          </dl>
        </div>
      ) : (
        <p className="muted">
          {t("detail.clientId")} {contactId}
        </p>
      )}
    </section>
  );
}
