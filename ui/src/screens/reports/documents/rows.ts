// The archive's rows as the documents screen shows them, built from the two invoice lists.

export type DocKind = "invoice" | "receipt" | "declaration";

export interface DocRow {
  id: string;
  kind: DocKind;
  avatar: string;
  /** Key of the type label under `documents.types`. */
  type: "issuedXml" | "issuedPdf" | "receipt" | "receivedXml" | "receivedPdf";
  associated: string;
  date: string;
  path: string;
}

export interface IssuedFiles {
  id: string;
  fullNumber: string;
  issueDate: string;
  xmlPath?: string | null;
  pdfPath?: string | null;
  signatureXmlPath?: string | null;
}

export interface ReceivedFiles {
  id: string;
  series?: string | null;
  number?: string | null;
  anafDownloadId: string;
  issuerName: string;
  issueDate: string;
  xmlPath?: string | null;
  pdfPath?: string | null;
}

/** Series and number when a number exists; a number that already starts with its series stays as it is. */
export function receivedLabel(r: ReceivedFiles): string {
  const number = r.number?.trim();
  if (!number) return r.anafDownloadId;
  const series = r.series?.trim();
  if (!series || number.startsWith(series)) return number;
  return `${series}-${number}`;
}

export function buildRows(issued: IssuedFiles[], received: ReceivedFiles[]): DocRow[] {
  const rows: DocRow[] = [];
  for (const inv of issued) {
    const base = { avatar: "F", associated: inv.fullNumber, date: inv.issueDate ?? "" };
    if (inv.xmlPath) rows.push({ ...base, id: `${inv.id}:xml`, kind: "invoice", type: "issuedXml", path: inv.xmlPath });
    if (inv.pdfPath) rows.push({ ...base, id: `${inv.id}:pdf`, kind: "invoice", type: "issuedPdf", path: inv.pdfPath });
    if (inv.signatureXmlPath)
      rows.push({
        ...base,
        id: `${inv.id}:sig`,
        kind: "receipt",
        avatar: "R",
        type: "receipt",
        path: inv.signatureXmlPath,
      });
  }
  for (const r of received) {
    const base = {
      avatar: "P",
      kind: "invoice" as const,
      associated: `${receivedLabel(r)} · ${r.issuerName}`,
      date: r.issueDate ?? "",
    };
    if (r.xmlPath) rows.push({ ...base, id: `${r.id}:xml`, type: "receivedXml", path: r.xmlPath });
    if (r.pdfPath) rows.push({ ...base, id: `${r.id}:pdf`, type: "receivedPdf", path: r.pdfPath });
  }
  const collator = new Intl.Collator("ro");
  return rows.sort((a, b) =>
    a.date === b.date ? collator.compare(a.associated, b.associated) : a.date < b.date ? 1 : -1,
  );
}

/** Page buttons: all of up to seven; else the first, the last and the current one's neighbours, gaps as null. */
export function pageButtons(page: number, pages: number): (number | null)[] {
  if (pages <= 7) return Array.from({ length: pages }, (_, i) => i + 1);
  const wanted = [...new Set([1, page - 1, page, page + 1, pages])]
    .filter((p) => p >= 1 && p <= pages)
    .sort((a, b) => a - b);
  const out: (number | null)[] = [];
  for (const p of wanted) {
    const prev = out.at(-1);
    if (typeof prev === "number" && p !== prev + 1) out.push(null);
    out.push(p);
  }
  return out;
}

/** The file's own name: what follows the last "/" or "\". */
export function fileName(path: string): string {
  const name = path.split(/[/\\]/).pop() ?? "";
  return name || "document";
}
