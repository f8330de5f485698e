// The supplier of a received invoice, as its document names it.
import { Link } from "@tanstack/react-router";
import { useTranslation } from "react-i18next";
import { initials } from "../../../lib/paging";
import { receivedOrigin, type ReceivedInvoice } from "./rules";

export function SupplierCard({ invoice: inv }: { invoice: ReceivedInvoice }) {
  const { t } = useTranslation();
  return (
    <section className="card" data-testid="received-supplier">
      <div className="card-head">
        <h3>{t("received.detail.supplier.title")}</h3>
        <Link to="/contacts">{t("received.detail.supplier.contacts")}</Link>
      </div>
      <p className="supplier-cell">
        <span className="avatar">{initials(inv.issuerName, true)}</span>
        <b>{inv.issuerName}</b>
      </p>
      <dl className="kv">
        <dt>{t("received.detail.supplier.cui")}</dt>
        <dd className="mono">{inv.issuerCui}</dd>
        <dt>{t("received.detail.supplier.relation")}</dt>
        <dd>
          {t(
            `received.detail.supplier.${{ file: "relationFile", import: "relationImport", spv: "relationValue" }[receivedOrigin(inv)]}`,
          )}
        </dd>
      </dl>
    </section>
  );
}
