// An audit file too large for the XML editor, read from the back end a page at a time and
// shown as text; the whole file goes out only through the official export.
import { keepPreviousData, useQuery } from "@tanstack/react-query";
import { useEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { api, errorText } from "../../../api";
import { Modal, QueryErrorBanner, useModalClose } from "../../../components/ui";
import { toast } from "../../../lib/toast";

export interface SaftPreviewFile {
  previewId: string;
  /** While the file is still being written: the pages and bytes written so far. */
  pageCount: number;
  byteCount: number;
  complete: boolean;
}

export interface SaftPreviewPage extends SaftPreviewFile {
  page: number;
  text: string;
}

/** The cache key of a page; the first comes with the file's answer. */
export const saftPageKey = (previewId: string, page: number) => ["reports", "saft-preview-page", previewId, page];

/** Previews up to this size open whole in the XML editor; larger ones page by page here. */
export const SAFT_EDITOR_BYTES = 4 * 1024 * 1024;

export async function readSaftPage(previewId: string, page: number): Promise<SaftPreviewPage> {
  return (await api.saft.previewSaftOfficialPage(previewId, page)) as SaftPreviewPage;
}

/** The text cut around each place of `term` (letters without case), the places marked. */
export function markedParts(text: string, term: string, limit = 500): { text: string; hit: boolean }[] {
  if (!term) return [{ text, hit: false }];
  const lower = text.toLowerCase();
  const needle = term.toLowerCase();
  const out: { text: string; hit: boolean }[] = [];
  let at = 0;
  for (let i = lower.indexOf(needle), hits = 0; i >= 0 && hits < limit; i = lower.indexOf(needle, at), hits++) {
    if (i > at) out.push({ text: text.slice(at, i), hit: false });
    out.push({ text: text.slice(i, i + needle.length), hit: true });
    at = i + needle.length;
  }
  if (at < text.length) out.push({ text: text.slice(at), hit: false });
  return out;
}

type Part = { text: string; hit: boolean };

/** The parts in blocks of about `size` lines, each laid out only once scrolled to: a page is a
 *  megabyte of text, and laying all of it out took longer than reading it from the back end.
 *  A cut falls only at a line end, whose break the block's own end then draws (so the text
 *  reads and copies as before), and never inside a mark. */
export function lineBlocks(parts: Part[], size = 200): { parts: Part[]; lines: number }[] {
  const blocks: { parts: Part[]; lines: number }[] = [];
  let block: { parts: Part[]; lines: number } = { parts: [], lines: 1 };
  for (const [index, part] of parts.entries()) {
    if (part.hit) {
      block.parts.push(part);
      continue;
    }
    let at = 0;
    for (let nl = part.text.indexOf("\n"); nl >= 0; nl = part.text.indexOf("\n", nl + 1)) {
      // The text's own last break stays: no line follows it.
      if (nl + 1 === part.text.length && index === parts.length - 1) continue;
      if (block.lines < size) {
        block.lines++;
        continue;
      }
      if (nl > at) block.parts.push({ text: part.text.slice(at, nl), hit: false });
      blocks.push(block);
      block = { parts: [], lines: 1 };
      at = nl + 1;
    }
    if (at < part.text.length) block.parts.push({ text: part.text.slice(at), hit: false });
  }
  if (block.parts.length) blocks.push(block);
  return blocks;
}

function CloseButton() {
  const { t } = useTranslation();
  const close = useModalClose();
  return (
    <div className="row end">
      <button type="button" className="btn" onClick={close}>
        {t("reports.saft.pages.close")}
      </button>
    </div>
  );
}

export function SaftPagesDialog({
  file: opened,
  name,
  onClose,
}: {
  file: SaftPreviewFile;
  name: string;
  onClose: () => void;
}) {
  const { t } = useTranslation();
  // A large file opens on its first page while the back end writes the rest: its pages and
  // size are known once it is whole.
  const whole = useQuery<SaftPreviewFile>({
    queryKey: ["reports", "saft-preview-whole", opened.previewId],
    queryFn: async () => (await api.saft.waitSaftOfficialPreview(opened.previewId)) as SaftPreviewFile,
    enabled: !opened.complete,
    staleTime: Infinity,
    retry: false,
  });
  const file = opened.complete ? opened : whole.data;
  useEffect(() => {
    if (!whole.error) return;
    toast.fail(whole.error, t("reports.saft.previewFailed"));
    onClose();
  }, [whole.error, onClose, t]);
  const [page, setPage] = useState(1);
  const [term, setTerm] = useState("");
  const [found, setFound] = useState<{ term: string; page: number; matches: number } | null>(null);
  const [searching, setSearching] = useState(false);
  const [searchError, setSearchError] = useState("");
  const textBox = useRef<HTMLPreElement>(null);
  const q = useQuery<SaftPreviewPage>({
    queryKey: saftPageKey(opened.previewId, page),
    queryFn: () => readSaftPage(opened.previewId, page),
    placeholderData: keepPreviousData,
    staleTime: Infinity,
  });
  const megabytes = file ? (file.byteCount / (1024 * 1024)).toLocaleString("ro-RO", { maximumFractionDigits: 1 }) : "";
  // Until the file is whole, any page after the first may be asked for: it comes once written.
  const lastPage = file ? file.pageCount : Infinity;
  const go = (p: number) => setPage(Math.min(Math.max(1, p), lastPage));
  useEffect(() => {
    if (page > lastPage) setPage(lastPage);
  }, [page, lastPage]);
  const search = async () => {
    const text = term.trim();
    if (!text || !file) return;
    setSearching(true);
    setSearchError("");
    try {
      // A repeated search goes on from the page after the one it found.
      const from = found && found.term === text ? (found.page % file.pageCount) + 1 : page;
      const hit = (await api.saft.searchSaftOfficialPreview(file.previewId, text, from)) as {
        page: number;
        matches: number;
      };
      setFound({ term: text, page: hit.page, matches: hit.matches });
      if (hit.page > 0) setPage(hit.page);
    } catch (err) {
      setSearchError(errorText(err, t("reports.saft.pages.searchFailed")));
    } finally {
      setSearching(false);
    }
  };
  const marked = found && found.page === page && q.data?.page === page ? found.term : "";
  useEffect(() => {
    if (marked) textBox.current?.querySelector("mark")?.scrollIntoView({ block: "center" });
  }, [marked, q.data]);
  return (
    <Modal title={name} onClose={onClose} width={1000}>
      <p className="muted">
        {file ? t("reports.saft.pages.note", { size: megabytes }) : t("reports.saft.pages.writing")}
      </p>
      <form
        className="row"
        data-testid="saft-pages-search"
        onSubmit={(e) => {
          e.preventDefault();
          void search();
        }}
      >
        <input
          type="search"
          aria-label={t("reports.saft.pages.search")}
          placeholder={t("reports.saft.pages.search")}
          value={term}
          onChange={(e) => setTerm(e.target.value)}
        />
        <button type="submit" className="btn small" disabled={searching || !term.trim() || !file}>
          {found && found.term === term.trim() && found.page > 0
            ? t("reports.saft.pages.findNext")
            : t("reports.saft.pages.find")}
        </button>
        <span className="muted" data-testid="saft-pages-found">
          {searchError ||
            (found
              ? found.page > 0
                ? t("reports.saft.pages.foundOn", { page: found.page, count: found.matches })
                : t("reports.saft.pages.notFound", { term: found.term })
              : "")}
        </span>
      </form>
      <div className="pager" data-testid="saft-pages-pager">
        <span>{t("reports.saft.pages.position", { page, count: file ? file.pageCount : "…" })}</span>
        <span className="pages">
          <button className="btn small" disabled={page <= 1} onClick={() => go(1)}>
            {t("reports.saft.pages.first")}
          </button>
          <button className="btn small" disabled={page <= 1} onClick={() => go(page - 1)}>
            ‹ {t("reports.saft.pages.previous")}
          </button>
          <button className="btn small" disabled={page >= lastPage} onClick={() => go(page + 1)}>
            {t("reports.saft.pages.next")} ›
          </button>
          <button className="btn small" disabled={!file || page >= lastPage} onClick={() => go(lastPage)}>
            {t("reports.saft.pages.last")}
          </button>
        </span>
      </div>
      {q.error ? (
        <QueryErrorBanner error={q.error} label={t("reports.saft.pages.failed")} />
      ) : !q.data ? (
        <p className="muted">{t("reports.saft.building")}</p>
      ) : (
        <pre
          ref={textBox}
          className="saft-page"
          data-testid="saft-page-text"
          style={{ maxHeight: "50vh", overflow: "auto" }}
        >
          {lineBlocks(marked ? markedParts(q.data.text, marked) : [{ text: q.data.text, hit: false }]).map(
            (block, i) => (
              <span key={i} className="saft-lines" style={{ containIntrinsicSize: `auto ${block.lines * 1.4}em` }}>
                {block.parts.map((p, j) => (p.hit ? <mark key={j}>{p.text}</mark> : p.text))}
              </span>
            ),
          )}
        </pre>
      )}
      <CloseButton />
    </Modal>
  );
}
