// The payloads of the two document viewers. The layout mounts a viewer whenever its payload
// is set; screens open them through `openPdfViewer`, `openPdfBytes` and `openXmlViewer`.
import { create } from "zustand";
import { fileSize, readFileBytes } from "./files";

export interface PdfPayload {
  bytes: Uint8Array;
  name: string;
  externalPath?: string;
}

export type DocKey = "INVOICE" | "D205" | "D112" | "D300" | "D390" | "D394" | "D406" | "ETRANSPORT";

export interface XmlPayload {
  xml: string;
  name: string;
  docKey?: DocKey;
  declKind?: string;
}

interface ViewerState {
  pdf: PdfPayload | null;
  xml: XmlPayload | null;
  closePdf: () => void;
  closeXml: () => void;
}

export const useViewers = create<ViewerState>((set) => ({
  pdf: null,
  xml: null,
  closePdf: () => set({ pdf: null }),
  closeXml: () => set({ xml: null }),
}));

export const MAX_PDF_BYTES = 104_857_600;
export const MAX_XML_CHARS = 26_214_400;

export const PDF_TOO_BIG = "Fișier PDF invalid (gol sau peste 100 MB).";
export const PDF_NO_SIGNATURE = "Fișierul nu este un PDF valid (lipsește semnătura %PDF).";
export const XML_EMPTY = "XML gol — nimic de afișat.";
export const XML_TOO_BIG = "Fișier XML prea mare pentru editor (peste 25 MB).";

/** The refusal for a PDF of `size` bytes starting with `head`, or null when it may open. */
export function pdfRefusal(size: number, head: Uint8Array): string | null {
  if (size <= 0 || size > MAX_PDF_BYTES) return PDF_TOO_BIG;
  const sig = [0x25, 0x50, 0x44, 0x46]; // "%PDF"
  if (head.length < 4 || sig.some((b, i) => head[i] !== b)) return PDF_NO_SIGNATURE;
  return null;
}

export function xmlRefusal(xml: string): string | null {
  if (xml.trim() === "") return XML_EMPTY;
  if (xml.length > MAX_XML_CHARS) return XML_TOO_BIG;
  return null;
}

/** Shows bytes already in the page; throws the refusal's text when they are no PDF. */
export function openPdfBytes(bytes: Uint8Array, name: string, externalPath?: string): void {
  const refusal = pdfRefusal(bytes.length, bytes.subarray(0, 4));
  if (refusal) throw new Error(refusal);
  useViewers.setState({ pdf: { bytes, name, externalPath } });
}

/** Reads a file through the shell and shows it; the size is checked before reading. */
export async function openPdfViewer(path: string, name: string): Promise<void> {
  const size = await fileSize(path);
  if (size <= 0 || size > MAX_PDF_BYTES) throw new Error(PDF_TOO_BIG);
  openPdfBytes(await readFileBytes(path), name, path);
}

export function openXmlViewer(payload: XmlPayload): void {
  const refusal = xmlRefusal(payload.xml);
  if (refusal) throw new Error(refusal);
  useViewers.setState({ xml: payload });
}
