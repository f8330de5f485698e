// When a received invoice came in (downloaded from the authority, or imported from a file by
// hand) and when it was registered in the books.
import { useTranslation } from "react-i18next";
import { importedByHand, type ReceivedInvoice, when } from "./rules";

export function HistoryCard({ invoice: inv }: { invoice: ReceivedInvoice }) {
  const { t } = useTranslation();
  const byHand = importedByHand(inv);
  return (
    <section className="card" data-testid="received-history">
      <div className="card-head">
        <h3>{byHand ? t("received.detail.history.titleFile") : t("received.detail.history.title")}</h3>
        <span className="muted small">
          {byHand ? t("received.detail.history.subFile") : t("received.detail.history.sub")}
        </span>
      </div>
      <ul className="checks">
        {byHand ? (
          <li>
            <b>{t("received.detail.history.imported")}</b> {when(inv.downloadedAt)}
            {inv.sourceFile ? (
              <div className="muted small">{t("received.detail.history.importedFrom", { file: inv.sourceFile })}</div>
            ) : null}
          </li>
        ) : (
          <li>
            <b>{t("received.detail.history.downloaded")}</b> {when(inv.downloadedAt)}
            <div className="muted small">
              {t("received.detail.history.downloadId")} {inv.anafDownloadId}
              {inv.anafIndex ? ` · ${t("received.detail.history.anafIndex")} ${inv.anafIndex}` : ""}
            </div>
          </li>
        )}
        <li>
          <b>{t("received.detail.history.registered")}</b> {when(inv.createdAt)}
        </li>
      </ul>
      <p className="muted small">
        {byHand ? t("received.detail.history.footFile") : t("received.detail.history.footAuto")} ·{" "}
        {inv.pdfPath ? t("received.detail.history.footPdf") : t("received.detail.history.footXml")}
      </p>
    </section>
  );
}
