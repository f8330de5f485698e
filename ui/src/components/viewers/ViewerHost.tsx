// Mounted once by the layout: each viewer, loaded on first use, while its payload is set.
import { lazy, Suspense } from "react";
import { useViewers } from "./store";
import "./viewers.css";

const PdfViewerModal = lazy(() => import("./PdfViewerModal"));
const XmlViewerModal = lazy(() => import("./XmlViewerModal"));

export function ViewerHost() {
  const { pdf, xml, closePdf, closeXml } = useViewers();
  return (
    <Suspense fallback={null}>
      {pdf ? <PdfViewerModal key={pdf.name + pdf.bytes.length} payload={pdf} onClose={closePdf} /> : null}
      {xml ? <XmlViewerModal payload={xml} onClose={closeXml} /> : null}
    </Suspense>
  );
}
