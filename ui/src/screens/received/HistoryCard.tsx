// When a received invoice was downloaded from the authority and registered in the books.
import { useTranslation } from "react-i18next";
import { type ReceivedInvoice, when } from "./rules";

export function HistoryCard({ invoice: inv }: { invoice: ReceivedInvoice }) {
  const { t } = useTranslation();
  return (
    <section className="card">
      <div className="card-head">
        <h3>{t("received.detail.history.title")}</h3>
        <span className="muted small">{t("received.detail.history.sub")}</span>
      </div>
      <ul className="checks">
        <li>
          <b>{t("received.detail.history.downloaded")}</b> {when(inv.downloadedAt)}
          <div className="muted small">
            {t("received.detail.history.downloadId")} {inv.anafDownloadId}
            {inv.anafIndex ? ` · ${t("received.detail.history.anafIndex")} ${inv.anafIndex}` : ""}
          </div>
        </li>
        <li>
          <b>{t("received.detail.history.registered")}</b> {when(inv.createdAt)}
        </li>
      </ul>
      <p className="muted small">
        {t("received.detail.history.footAuto")} ·{" "}
        {inv.pdfPath ? t("received.detail.history.footPdf") : t("received.detail.history.footXml")}
      </p>
    </section>
  );
}
