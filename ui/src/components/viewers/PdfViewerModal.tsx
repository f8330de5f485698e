// The PDF viewer: pages drawn by pdf.js on canvases, with thumbnails, page navigation,
// rotation, zoom, search with highlighted matches, saving and opening in another program.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { saveDialog } from "../../lib/dialog";
import { toast } from "../../lib/toast";
import { failureText, openPath, writeFileBytes } from "./files";
import type { PDFDocumentProxy, PDFPageProxy } from "./pdfEngine";
import type { PdfPayload } from "./store";
import { ViewerFrame } from "./ViewerFrame";
import { findMatches, type Match, type MatchPart, type PageText, withPdfExtension, ZOOM_LEVELS } from "./viewerRules";

type Engine = typeof import("./pdfEngine");
type Phase = "starting" | "startFailed" | "loading" | "loadFailed" | "ready";

export default function PdfViewerModal({ payload, onClose }: { payload: PdfPayload; onClose: () => void }) {
  const { t } = useTranslation();
  const [engine, setEngine] = useState<Engine | null>(null);
  const [doc, setDoc] = useState<PDFDocumentProxy | null>(null);
  const [phase, setPhase] = useState<Phase>("starting");
  const [pages, setPages] = useState<PDFPageProxy[]>([]);
  const [current, setCurrent] = useState(1);
  const [scale, setScale] = useState(1);
  const [rotation, setRotation] = useState(0);
  const [thumbs, setThumbs] = useState(true);
  const [searchOpen, setSearchOpen] = useState(false);
  const [query, setQuery] = useState("");
  const [matches, setMatches] = useState<Match[] | null>(null);
  const [matchAt, setMatchAt] = useState(0);
  const texts = useRef<PageText[] | null>(null);
  const scroller = useRef<HTMLDivElement>(null);
  const pageEls = useRef<(HTMLDivElement | null)[]>([]);

  useEffect(() => {
    let live = true;
    import("./pdfEngine").then(
      (e) => {
        if (!live) return;
        setEngine(e);
        setPhase("loading");
      },
      () => live && setPhase("startFailed"),
    );
    return () => {
      live = false;
    };
  }, []);

  useEffect(() => {
    if (!engine) return;
    let live = true;
    let opened: PDFDocumentProxy | null = null;
    engine
      .openDocument(payload.bytes)
      .then(async (d) => {
        opened = d;
        if (!live) return;
        const list: PDFPageProxy[] = [];
        for (let i = 1; i <= d.numPages; i++) list.push(await d.getPage(i));
        if (!live) return;
        const width = (scroller.current?.clientWidth ?? 800) - 48;
        const first = list[0].getViewport({ scale: 1 });
        setScale(Math.max(0.25, Math.min(4, width / first.width)));
        setDoc(d);
        setPages(list);
        setPhase("ready");
      })
      .catch(() => live && setPhase("loadFailed"));
    return () => {
      live = false;
      void (opened as PDFDocumentProxy | null)?.loadingTask.destroy();
    };
  }, [engine, payload.bytes]);

  const scrollToPage = useCallback((n: number) => {
    pageEls.current[n - 1]?.scrollIntoView({ block: "start" });
    setCurrent(n);
  }, []);

  const onScroll = () => {
    const box = scroller.current;
    if (!box) return;
    const top = box.scrollTop + box.clientHeight / 3;
    let n = 1;
    pageEls.current.forEach((el, i) => {
      if (el && el.offsetTop <= top) n = i + 1;
    });
    setCurrent(n);
  };

  const runSearch = async () => {
    if (!doc) return;
    if (!texts.current) {
      const all: PageText[] = [];
      for (const page of pages) {
        const content = await page.getTextContent();
        all.push({
          items: content.items.map((it) => ("str" in it ? it.str : "")),
          eol: content.items.map((it) => "hasEOL" in it && it.hasEOL),
        });
      }
      texts.current = all;
    }
    const found = findMatches(texts.current, query);
    setMatches(found);
    setMatchAt(0);
    if (found.length > 0) scrollToPage(found[0].page);
  };
  const step = (d: number) => {
    if (!matches || matches.length === 0) return;
    const next = (matchAt + d + matches.length) % matches.length;
    setMatchAt(next);
    scrollToPage(matches[next].page);
  };
  const closeSearch = () => {
    setSearchOpen(false);
    setMatches(null);
  };

  const save = async () => {
    try {
      const path = await saveDialog({
        defaultPath: withPdfExtension(payload.name),
        filters: [{ name: "PDF", extensions: ["pdf"] }],
      });
      if (!path) return;
      await writeFileBytes(path, payload.bytes);
      toast.success(t("viewers.pdf.saved"));
    } catch (err) {
      toast.error(t("viewers.pdf.saveFailed", { error: failureText(err) }));
    }
  };
  const openExternal = async () => {
    try {
      await openPath(payload.externalPath!);
    } catch (err) {
      toast.error(t("viewers.pdf.openFailed", { error: failureText(err) }));
    }
  };

  const percent = Math.round(scale * 100);
  const levels = ZOOM_LEVELS.includes(percent) ? ZOOM_LEVELS : [...ZOOM_LEVELS, percent].sort((a, b) => a - b);
  const ready = phase === "ready";
  const close = (
    <button className="btn" onClick={onClose}>
      {t("viewers.close")}
    </button>
  );
  const bar = ready ? (
    <>
      <button
        className={thumbs ? "btn small active" : "btn small"}
        aria-pressed={thumbs}
        onClick={() => setThumbs(!thumbs)}
      >
        {t("viewers.pdf.thumbnails")}
      </button>
      <b className="viewer-name" title={payload.name}>
        {payload.name}
      </b>
      <span className="viewer-tools">
        <button
          className="icon-btn"
          aria-label={t("viewers.pdf.prev")}
          title={t("viewers.pdf.prev")}
          disabled={current <= 1}
          onClick={() => scrollToPage(current - 1)}
        >
          ‹
        </button>
        <span data-testid="pdf-page">{t("viewers.pdf.pageOf", { cur: current, total: pages.length })}</span>
        <button
          className="icon-btn"
          aria-label={t("viewers.pdf.next")}
          title={t("viewers.pdf.next")}
          disabled={current >= pages.length}
          onClick={() => scrollToPage(current + 1)}
        >
          ›
        </button>
        <button
          className="icon-btn"
          aria-label={t("viewers.pdf.rotateLeft")}
          title={t("viewers.pdf.rotateLeft")}
          onClick={() => setRotation((r) => (r + 270) % 360)}
        >
          ⟲
        </button>
        <button
          className="icon-btn"
          aria-label={t("viewers.pdf.rotateRight")}
          title={t("viewers.pdf.rotateRight")}
          onClick={() => setRotation((r) => (r + 90) % 360)}
        >
          ⟳
        </button>
        <button
          className="icon-btn"
          aria-label={t("viewers.pdf.zoomOut")}
          title={t("viewers.pdf.zoomOut")}
          onClick={() => setScale((s) => Math.max(0.25, stepZoom(s, -1)))}
        >
          −
        </button>
        <select
          aria-label={t("viewers.pdf.zoom")}
          value={percent}
          onChange={(e) => setScale(Number(e.target.value) / 100)}
        >
          {levels.map((l) => (
            <option key={l} value={l}>
              {l}%
            </option>
          ))}
        </select>
        <button
          className="icon-btn"
          aria-label={t("viewers.pdf.zoomIn")}
          title={t("viewers.pdf.zoomIn")}
          onClick={() => setScale((s) => Math.min(4, stepZoom(s, 1)))}
        >
          +
        </button>
        <button
          className={searchOpen ? "btn small active" : "btn small"}
          aria-pressed={searchOpen}
          onClick={() => (searchOpen ? closeSearch() : setSearchOpen(true))}
        >
          {t("viewers.pdf.search")}
        </button>
      </span>
      <span className="viewer-actions">
        <button className="btn" onClick={() => void save()}>
          {t("viewers.save")}
        </button>
        {payload.externalPath ? (
          <button className="btn" onClick={() => void openExternal()}>
            {t("viewers.pdf.openExternal")}
          </button>
        ) : null}
        {close}
      </span>
    </>
  ) : (
    <>
      <b className="viewer-name">{payload.name}</b>
      <span className="viewer-actions">{close}</span>
    </>
  );

  return (
    <ViewerFrame
      name={payload.name}
      testId="pdf-viewer"
      onClose={onClose}
      onEscape={() => {
        if (!searchOpen) return false;
        closeSearch();
        return true;
      }}
      bar={bar}
    >
      {ready && searchOpen ? (
        <div className="viewer-search" data-testid="pdf-search">
          <input
            autoFocus
            value={query}
            placeholder={t("viewers.pdf.searchPlaceholder")}
            aria-label={t("viewers.pdf.search")}
            onChange={(e) => setQuery(e.target.value)}
            onKeyDown={(e) => {
              if (e.key === "Enter") void runSearch();
            }}
          />
          <span data-testid="pdf-search-count">
            {matches === null
              ? ""
              : matches.length === 0
                ? t("viewers.pdf.noResults")
                : `${matchAt + 1} / ${matches.length}`}
          </span>
          <button className="icon-btn" aria-label={t("viewers.pdf.prevResult")} onClick={() => step(-1)}>
            ↑
          </button>
          <button className="icon-btn" aria-label={t("viewers.pdf.nextResult")} onClick={() => step(1)}>
            ↓
          </button>
        </div>
      ) : null}
      {phase === "starting" || phase === "loading" ? <p className="viewer-note">{t("viewers.pdf.loading")}</p> : null}
      {phase === "startFailed" ? <p className="viewer-note error">{t("viewers.pdf.startFailed")}</p> : null}
      {phase === "loadFailed" ? <p className="viewer-note error">{t("viewers.pdf.loadFailed")}</p> : null}
      <div className="pdf-layout" hidden={phase !== "loading" && !ready}>
        {thumbs && (ready || phase === "loading") ? (
          <div className="pdf-thumbs" data-testid="pdf-thumbs">
            {pages.map((p, i) => (
              <button
                key={i}
                className={current === i + 1 ? "pdf-thumb current" : "pdf-thumb"}
                onClick={() => scrollToPage(i + 1)}
              >
                <PageCanvas page={p} scale={0.18} rotation={rotation} />
                <span>{i + 1}</span>
              </button>
            ))}
          </div>
        ) : null}
        <div className="pdf-pages" ref={scroller} onScroll={onScroll} data-testid="pdf-pages">
          {engine && ready
            ? pages.map((p, i) => (
                <div key={i} className="pdf-page" data-page={i + 1} ref={(el) => (pageEls.current[i] = el)}>
                  <PageCanvas
                    page={p}
                    scale={scale}
                    rotation={rotation}
                    engine={engine}
                    matches={matches?.filter((m) => m.page === i + 1) ?? []}
                    currentMatch={matches && matches[matchAt]?.page === i + 1 ? matches[matchAt] : null}
                  />
                </div>
              ))
            : null}
        </div>
      </div>
    </ViewerFrame>
  );
}

function stepZoom(scale: number, dir: 1 | -1): number {
  const percent = Math.round(scale * 100);
  const next = dir > 0 ? ZOOM_LEVELS.find((l) => l > percent) : [...ZOOM_LEVELS].reverse().find((l) => l < percent);
  return next ? next / 100 : scale * (dir > 0 ? 1.25 : 0.8);
}

/** One page on a canvas; with `engine`, its text layer too, matches marked. */
function PageCanvas({
  page,
  scale,
  rotation,
  engine,
  matches = [],
  currentMatch = null,
}: {
  page: PDFPageProxy;
  scale: number;
  rotation: number;
  engine?: Engine;
  matches?: Match[];
  currentMatch?: Match | null;
}) {
  const canvas = useRef<HTMLCanvasElement>(null);
  const textBox = useRef<HTMLDivElement>(null);
  const [textDivs, setTextDivs] = useState<HTMLElement[]>([]);
  const viewport = useMemo(
    () => page.getViewport({ scale, rotation: (page.rotate + rotation) % 360 }),
    [page, scale, rotation],
  );

  useEffect(() => {
    const el = canvas.current;
    if (!el) return;
    const ratio = window.devicePixelRatio || 1;
    el.width = Math.floor(viewport.width * ratio);
    el.height = Math.floor(viewport.height * ratio);
    el.style.width = `${Math.floor(viewport.width)}px`;
    el.style.height = `${Math.floor(viewport.height)}px`;
    const task = page.render({
      canvas: el,
      viewport,
      transform: ratio !== 1 ? [ratio, 0, 0, ratio, 0, 0] : undefined,
    });
    task.promise.catch(() => {});
    return () => task.cancel();
  }, [page, viewport]);

  useEffect(() => {
    const box = textBox.current;
    if (!engine || !box) return;
    box.replaceChildren();
    const layer = new engine.TextLayer({ textContentSource: page.streamTextContent(), container: box, viewport });
    let live = true;
    layer.render().then(
      () => live && setTextDivs(layer.textDivs),
      () => {},
    );
    return () => {
      live = false;
      layer.cancel();
    };
  }, [engine, page, viewport]);

  useEffect(() => {
    markMatches(textDivs, matches, currentMatch);
  }, [textDivs, matches, currentMatch]);

  return (
    <div
      className="pdf-canvas-wrap"
      style={
        {
          width: Math.floor(viewport.width),
          height: Math.floor(viewport.height),
          "--total-scale-factor": scale,
          "--scale-round-x": "1px",
          "--scale-round-y": "1px",
        } as React.CSSProperties
      }
    >
      <canvas ref={canvas} />
      {engine ? <div className="textLayer" ref={textBox} /> : null}
    </div>
  );
}

function markMatches(divs: HTMLElement[], matches: Match[], current: Match | null) {
  const byItem = new Map<number, { part: MatchPart; current: boolean }[]>();
  for (const m of matches)
    for (const part of m.parts)
      byItem.set(part.item, [...(byItem.get(part.item) ?? []), { part, current: m === current }]);
  let first: HTMLElement | null = null;
  divs.forEach((div, i) => {
    const text = div.dataset.text ?? div.textContent ?? "";
    div.dataset.text = text;
    const own = byItem.get(i);
    if (!own) {
      if (div.querySelector("mark")) div.textContent = text;
      return;
    }
    div.replaceChildren();
    let at = 0;
    for (const { part, current: isCurrent } of own) {
      div.append(text.slice(at, part.start));
      const mark = document.createElement("mark");
      mark.className = isCurrent ? "pdf-match current" : "pdf-match";
      mark.textContent = text.slice(part.start, part.end);
      div.append(mark);
      at = part.end;
      if (isCurrent && !first) first = mark;
    }
    div.append(text.slice(at));
  });
  (first as HTMLElement | null)?.scrollIntoView({ block: "center" });
}
