// An audit file too large for the XML editor, read from the back end a page at a time and
// shown as text; the whole file goes out only through the official export.
import { keepPreviousData, useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { api } from "../../api";
import { Modal, QueryErrorBanner } from "../../components/ui";

export interface SaftPreviewFile {
  previewId: string;
  pageCount: number;
  byteCount: number;
}

interface SaftPreviewPage extends SaftPreviewFile {
  page: number;
  text: string;
}

/** Previews up to this size open whole in the XML editor; larger ones page by page here. */
export const SAFT_EDITOR_BYTES = 4 * 1024 * 1024;

export async function readSaftPage(previewId: string, page: number): Promise<SaftPreviewPage> {
  return (await api.saft.previewSaftOfficialPage(previewId, page)) as SaftPreviewPage;
}

export function SaftPagesDialog({ file, name, onClose }: { file: SaftPreviewFile; name: string; onClose: () => void }) {
  const { t } = useTranslation();
  const [page, setPage] = useState(1);
  const q = useQuery<SaftPreviewPage>({
    queryKey: ["reports", "saft-preview-page", file.previewId, page],
    queryFn: () => readSaftPage(file.previewId, page),
    placeholderData: keepPreviousData,
    staleTime: Infinity,
  });
  const megabytes = (file.byteCount / (1024 * 1024)).toLocaleString("ro-RO", { maximumFractionDigits: 1 });
  const go = (p: number) => setPage(Math.min(Math.max(1, p), file.pageCount));
  return (
    <Modal title={name} onClose={onClose} width={1000}>
      <p className="muted">{t("reports.saft.pages.note", { size: megabytes })}</p>
      <div className="pager" data-testid="saft-pages-pager">
        <span>{t("reports.saft.pages.position", { page, count: file.pageCount })}</span>
        <span className="pages">
          <button className="btn small" disabled={page <= 1} onClick={() => go(1)}>
            {t("reports.saft.pages.first")}
          </button>
          <button className="btn small" disabled={page <= 1} onClick={() => go(page - 1)}>
            ‹ {t("reports.saft.pages.previous")}
          </button>
          <button className="btn small" disabled={page >= file.pageCount} onClick={() => go(page + 1)}>
            {t("reports.saft.pages.next")} ›
          </button>
          <button className="btn small" disabled={page >= file.pageCount} onClick={() => go(file.pageCount)}>
            {t("reports.saft.pages.last")}
          </button>
        </span>
      </div>
      {q.error ? (
        <QueryErrorBanner error={q.error} label={t("reports.saft.pages.failed")} />
      ) : !q.data ? (
        <p className="muted">{t("reports.saft.building")}</p>
      ) : (
        <pre className="saft-page" data-testid="saft-page-text" style={{ maxHeight: "60vh", overflow: "auto" }}>
          {q.data.text}
        </pre>
      )}
    </Modal>
  );
}
