// The supplier of a received invoice, as its document names it.
import { Link } from "@tanstack/react-router";
import { useTranslation } from "react-i18next";
import { initials } from "../../../lib/paging";
import { importedByHand, type ReceivedInvoice } from "./rules";

export function SupplierCard({ invoice: inv }: { invoice: ReceivedInvoice }) {
  const { t } = useTranslation();
  return (
    <section className="card">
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
          {importedByHand(inv)
            ? t("received.detail.supplier.relationFile")
            : t("received.detail.supplier.relationValue")}
        </dd>
      </dl>
    </section>
  );
}
