// When a received invoice came in (downloaded from the authority, imported from a file by
// hand, or taken over with another program's data) and when it was registered in the books.
import { useTranslation } from "react-i18next";
import { receivedOrigin, type ReceivedInvoice, when } from "./rules";

export function HistoryCard({ invoice: inv }: { invoice: ReceivedInvoice }) {
  const { t } = useTranslation();
  const origin = receivedOrigin(inv);
  const h = (key: string) => t(`received.detail.history.${key}`);
  return (
    <section className="card" data-testid="received-history" data-origin={origin}>
      <div className="card-head">
        <h3>{origin === "spv" ? h("title") : h("titleFile")}</h3>
        <span className="muted small">{h({ spv: "sub", file: "subFile", import: "subImport" }[origin])}</span>
      </div>
      <ul className="checks">
        {origin === "file" ? (
          <li>
            <b>{h("imported")}</b> {when(inv.downloadedAt)}
            {inv.sourceFile ? (
              <div className="muted small">{t("received.detail.history.importedFrom", { file: inv.sourceFile })}</div>
            ) : null}
          </li>
        ) : origin === "import" ? (
          <li>
            <b>{h("importedData")}</b> {when(inv.downloadedAt)}
          </li>
        ) : (
          <li>
            <b>{h("downloaded")}</b> {when(inv.downloadedAt)}
            <div className="muted small">
              {h("downloadId")} {inv.anafDownloadId}
              {inv.anafIndex ? ` · ${h("anafIndex")} ${inv.anafIndex}` : ""}
            </div>
          </li>
        )}
        <li>
          <b>{h("registered")}</b> {when(inv.createdAt)}
        </li>
      </ul>
      <p className="muted small">
        {h({ spv: "footAuto", file: "footFile", import: "footImport" }[origin])} ·{" "}
        {inv.pdfPath ? h("footPdf") : h("footXml")}
      </p>
    </section>
  );
}
