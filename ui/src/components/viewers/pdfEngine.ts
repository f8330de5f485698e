// pdf.js, loaded on first use. The worker and the image decoders' WebAssembly are files of
// the program's own asset table, so nothing is fetched from elsewhere.
import * as pdfjs from "pdfjs-dist";
import workerUrl from "pdfjs-dist/build/pdf.worker.min.mjs?url";

pdfjs.GlobalWorkerOptions.workerSrc = workerUrl;

export type { PDFDocumentProxy, PDFPageProxy } from "pdfjs-dist";
export { TextLayer } from "pdfjs-dist";

export const OPEN_TIMEOUT_MS = 10_000;

/** Opens a copy of `bytes`; rejects when pdf.js refuses it or it takes over 10 s. */
export async function openDocument(bytes: Uint8Array): Promise<pdfjs.PDFDocumentProxy> {
  const task = pdfjs.getDocument({
    data: bytes.slice(),
    useSystemFonts: false,
    wasmUrl: "/pdfjs/wasm/",
    enableXfa: false,
  });
  let timer: ReturnType<typeof setTimeout> | undefined;
  const timeout = new Promise<never>((_, reject) => {
    timer = setTimeout(() => reject(new Error("timeout")), OPEN_TIMEOUT_MS);
  });
  try {
    return await Promise.race([task.promise, timeout]);
  } catch (err) {
    void task.destroy();
    throw err;
  } finally {
    clearTimeout(timer);
  }
}
