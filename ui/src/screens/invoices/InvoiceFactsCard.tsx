// The invoice's own facts: series, supplier, currency, its files and notes.
import { useTranslation } from "react-i18next";
import { errorText } from "../../api";
import { openPath } from "../../components/viewers/files";
import type { Company } from "../../lib/types";
import { notesShown, type Invoice } from "./rules";
import { formatRate } from "../../lib/numbers";

export function InvoiceFactsCard({
  invoice: inv,
  company,
  onError: setError,
}: {
  invoice: Invoice;
  company: Company | undefined;
  onError: (text: string) => void;
}) {
  const { t } = useTranslation();
  return (
    <section className="card" data-testid="details-card">
      <div className="card-head">
        <h3>{t("detail.detailsCard")}</h3>
      </div>
      <dl>
        <dt>{t("detail.series")}</dt>
        <dd>{inv.series}</dd>
        <dt>{t("detail.supplier")}</dt>
        <dd>{company ? `${company.legalName} · ${company.cui}` : "—"}</dd>
        <dt>{t("detail.currency")}</dt>
        <dd>{inv.currency}</dd>
        {inv.exchangeRate ? (
          <>
            <dt>{t("detail.rate")}</dt>
            <dd>{formatRate(inv.exchangeRate, 4)}</dd>
          </>
        ) : null}
        <dt>{t("detail.attachments")}</dt>
        <dd>
          {inv.xmlPath ? <div>{inv.fullNumber}.xml · UBL 2.1 CIUS-RO</div> : null}
          {inv.pdfPath ? <div>{inv.fullNumber}.pdf · PDF A4</div> : null}
          {inv.signatureXmlPath ? (
            <div data-testid="signed-archive">
              {inv.fullNumber}_semnat.zip · {t("detail.signedArchive")}{" "}
              <button
                type="button"
                className="link"
                onClick={() =>
                  void openPath(inv.signatureXmlPath!).catch((err: unknown) =>
                    setError(errorText(err, t("detail.signedArchiveFailed"))),
                  )
                }
              >
                {t("detail.open")}
              </button>
            </div>
          ) : null}
          {!inv.xmlPath && !inv.pdfPath ? t("detail.noFiles") : null}
        </dd>
        {notesShown(inv.notes) ? (
          <>
            <dt>{t("detail.notes")}</dt>
            <dd className="pre">{notesShown(inv.notes)}</dd>
          </>
        ) : null}
      </dl>
    </section>
  );
}
