// The XML viewer: an e-invoice as its summary, anything else as the generic tree; the text
// can be copied or saved, the view printed (or saved as PDF) from the browser, its tables
// exported as a workbook, and a declaration run again through the validator.
import { useMemo, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { saveDialog, writeTextFile } from "../../lib/dialog";
import { api } from "../../api";
import { toast } from "../../lib/toast";
import { copyText, failureText, openPath } from "./files";
import type { XmlPayload } from "./store";
import { ViewerFrame } from "./ViewerFrame";
import { withXmlExtension } from "./viewerRules";
import { type DeclarationView, declarationView } from "./declarationDocument";
import {
  descriptionFor,
  exportTables,
  type InvoiceSummary,
  invoiceSummary,
  parseXml,
  PRINT_STYLE,
  printablePage,
  type SaftRow,
  type SaftSummary,
  saftSummary,
  type TreeBlock,
  treeOf,
} from "./xmlDocument";

interface DukIssue {
  severity: string;
  code: string;
  message: string;
}
interface DukOutcome {
  available: boolean;
  passed: boolean;
  issues: DukIssue[];
}

const MAX_SHOWN_ISSUES = 30;

export default function XmlViewerModal({ payload, onClose }: { payload: XmlPayload; onClose: () => void }) {
  const { t } = useTranslation();
  const [validating, setValidating] = useState(false);
  const [outcome, setOutcome] = useState<DukOutcome | null>(null);
  const docView = useRef<HTMLDivElement>(null);
  const view = useMemo(() => {
    const doc = parseXml(payload.xml);
    if (!doc) return null;
    // Each described kind falls back to the generic tree when its own view cannot be built.
    const key = descriptionFor(doc, payload.docKey, payload.declKind);
    const summary = key === "INVOICE" ? invoiceSummary(doc) : null;
    if (summary) return { summary };
    const saft = key === "D406" ? saftSummary(doc) : null;
    if (saft) return { saft };
    const declaration = key && key !== "INVOICE" && key !== "D406" ? declarationView(doc, key) : null;
    return declaration ? { declaration } : { tree: treeOf(doc.documentElement) };
  }, [payload]);

  const copy = async () => {
    try {
      await copyText(payload.xml);
      toast.success(t("viewers.xml.copied"));
    } catch (err) {
      toast.error(t("viewers.xml.copyFailed", { error: failureText(err) }));
    }
  };
  const save = async () => {
    try {
      const path = await saveDialog({
        defaultPath: withXmlExtension(payload.name),
        filters: [{ name: "XML", extensions: ["xml"] }],
      });
      if (!path) return;
      await writeTextFile(path, payload.xml);
      toast.success(t("viewers.xml.saved"));
    } catch (err) {
      toast.error(t("viewers.pdf.saveFailed", { error: failureText(err) }));
    }
  };

  const baseName = payload.name.replace(/\.xml$/i, "");
  const print = async () => {
    try {
      const shown = docView.current?.querySelector("[data-doc-view]");
      if (!shown) throw new Error(t("viewers.xml.unreadable"));
      await api.declarations.openDocInBrowser(
        printablePage(payload.name, shown.outerHTML, PRINT_STYLE),
        `${baseName}.html`,
      );
      toast.info(t("viewers.xml.printOpened"));
    } catch (err) {
      toast.error(t("viewers.xml.printFailed", { error: failureText(err) }));
    }
  };
  const exportXlsx = async () => {
    const tables = exportTables(payload.xml, payload.docKey, payload.declKind);
    if (tables.length === 0) {
      toast.error(t("viewers.xml.exportFailed", { error: "XML invalid" }));
      return;
    }
    try {
      const path = await saveDialog({
        defaultPath: `${baseName}.xlsx`,
        filters: [{ name: "Excel", extensions: ["xlsx"] }],
      });
      if (!path) return;
      const written = (await api.declarations.exportDeclarationXlsx(tables, path)) as string;
      toast.success(t("viewers.xml.exported"));
      await openPath(written || path).catch(() => undefined);
    } catch (err) {
      toast.error(t("viewers.xml.exportFailed", { error: failureText(err) }));
    }
  };

  const revalidate = async () => {
    if (!payload.declKind) return;
    setValidating(true);
    try {
      setOutcome((await api.declarations.validateDeclarationXml(payload.declKind, payload.xml)) as DukOutcome);
    } catch (err) {
      toast.error(t("viewers.xml.validateFailed", { error: failureText(err) }));
    } finally {
      setValidating(false);
    }
  };

  const bar = (
    <>
      <b className="viewer-name" title={payload.name}>
        {payload.name}
      </b>
      <span className="viewer-actions">
        {payload.declKind ? (
          <button className="btn" disabled={validating} onClick={() => void revalidate()}>
            {validating ? t("viewers.xml.validating") : t("viewers.xml.revalidate")}
          </button>
        ) : null}
        <button className="btn" onClick={() => void copy()}>
          {t("viewers.xml.copy")}
        </button>
        <button className="btn" onClick={() => void print()}>
          {t("viewers.xml.print")}
        </button>
        <button className="btn" onClick={() => void exportXlsx()}>
          {t("viewers.xml.exportXlsx")}
        </button>
        <button className="btn" onClick={() => void save()}>
          {t("viewers.save")}
        </button>
        <button className="btn" onClick={onClose}>
          {t("viewers.close")}
        </button>
      </span>
    </>
  );
  return (
    <ViewerFrame name={payload.name} testId="xml-viewer" onClose={onClose} bar={bar}>
      <div className="xml-doc" ref={docView}>
        {outcome ? <DukAnswer outcome={outcome} kind={payload.declKind ?? ""} /> : null}
        {!view ? (
          <p className="viewer-note error">{t("viewers.xml.unreadable")}</p>
        ) : view.summary ? (
          <Summary s={view.summary} />
        ) : view.saft ? (
          <Saft s={view.saft} />
        ) : view.declaration ? (
          <Declaration d={view.declaration} />
        ) : (
          <Block block={view.tree!} depth={0} />
        )}
      </div>
    </ViewerFrame>
  );
}

function DukAnswer({ outcome, kind }: { outcome: DukOutcome; kind: string }) {
  const { t } = useTranslation();
  if (!outcome.available)
    return (
      <p className="viewer-note" data-testid="duk-answer">
        {t("viewers.xml.dukUnavailable")}
      </p>
    );
  if (outcome.passed)
    return (
      <p className="viewer-note ok" data-testid="duk-answer">
        {t("viewers.xml.dukPassed", { kind })}
      </p>
    );
  return (
    <div className="viewer-note error" data-testid="duk-answer">
      <p>{t("viewers.xml.dukFailed", { count: outcome.issues.length })}</p>
      <ul>
        {outcome.issues.slice(0, MAX_SHOWN_ISSUES).map((i, n) => (
          <li key={n} data-severity={i.severity}>
            <b>{i.code}</b> {i.message}
          </li>
        ))}
      </ul>
    </div>
  );
}

function Summary({ s }: { s: InvoiceSummary }) {
  return (
    <article className="xml-invoice" data-testid="invoice-summary" data-doc-view>
      <h2>{s.title}</h2>
      <div className="xml-parties">
        {(
          [
            ["VÂNZĂTOR", s.seller],
            ["CUMPĂRĂTOR", s.buyer],
          ] as const
        ).map(([label, p]) => (
          <section key={label} className="xml-party" data-party={label}>
            <h3>{label}</h3>
            <b>{p.name}</b>
            {p.id ? <div>{p.id}</div> : null}
            {p.street ? <div>{p.street}</div> : null}
            {p.place ? <div>{p.place}</div> : null}
          </section>
        ))}
      </div>
      <table className="xml-kv">
        <tbody>
          {s.rows.map(([k, v]) => (
            <tr key={k}>
              <th>{k}</th>
              <td>{v}</td>
            </tr>
          ))}
        </tbody>
      </table>
      <h3>Linii factură</h3>
      <table className="xml-table" data-testid="summary-lines">
        <thead>
          <tr>
            <th>Nr.</th>
            <th>Denumire</th>
            <th className="num">Cant.</th>
            <th>UM</th>
            <th className="num">Preț unitar</th>
            <th>Cotă TVA</th>
            <th className="num">Valoare netă</th>
          </tr>
        </thead>
        <tbody>
          {s.lines.map((l, i) => (
            <tr key={i}>
              <td>{l.nr}</td>
              <td>
                {l.name}
                {l.description ? <div className="muted small">{l.description}</div> : null}
              </td>
              <td className="num">{l.qty}</td>
              <td>{l.unit}</td>
              <td className="num">{l.price}</td>
              <td>{l.vat}</td>
              <td className="num">{l.net}</td>
            </tr>
          ))}
        </tbody>
      </table>
      {s.vat.length > 0 ? (
        <>
          <h3>Detalierea TVA</h3>
          <table className="xml-table" data-testid="summary-vat">
            <thead>
              <tr>
                <th>Cotă</th>
                <th className="num">Bază</th>
                <th className="num">TVA</th>
              </tr>
            </thead>
            <tbody>
              {s.vat.map((v, i) => (
                <tr key={i}>
                  <td>{v.category}</td>
                  <td className="num">{v.base}</td>
                  <td className="num">{v.vat}</td>
                </tr>
              ))}
            </tbody>
          </table>
        </>
      ) : null}
      <table className="xml-kv xml-totals" data-testid="summary-totals">
        <tbody>
          {s.totals.map(([k, v]) => (
            <tr key={k}>
              <th>{k}</th>
              <td className="num">{v}</td>
            </tr>
          ))}
        </tbody>
      </table>
      {s.notes.length > 0 ? (
        <>
          <h3>Mențiuni</h3>
          {s.notes.map((n, i) => (
            <p key={i} className="pre">
              {n}
            </p>
          ))}
        </>
      ) : null}
    </article>
  );
}

function Declaration({ d }: { d: DeclarationView }) {
  return (
    <article className="xml-declaration" data-testid="declaration-view" data-doc-view>
      <h2>{d.title}</h2>
      {d.sections.map((s, i) => (
        <section key={i} className="xml-group" data-section={s.title}>
          <h3>{s.title}</h3>
          {s.kind === "kv" ? (
            <table className="xml-kv">
              <tbody>
                {s.rows.map(([k, v], j) => (
                  <tr key={j}>
                    <th>{k}</th>
                    <td className={s.money[j] ? "num" : undefined}>{v}</td>
                  </tr>
                ))}
              </tbody>
            </table>
          ) : (
            <table className="xml-table">
              <thead>
                <tr>
                  {s.columns.map((c, j) => (
                    <th key={j} className={s.money[j] ? "num" : undefined}>
                      {c}
                    </th>
                  ))}
                </tr>
              </thead>
              <tbody>
                {s.rows.map((r, j) => (
                  <tr key={j}>
                    {r.map((v, n) => (
                      <td key={n} className={s.money[n] ? "num" : undefined}>
                        {v}
                      </td>
                    ))}
                  </tr>
                ))}
              </tbody>
            </table>
          )}
        </section>
      ))}
    </article>
  );
}

function SaftRows({ rows }: { rows: SaftRow[] }) {
  return (
    <table className="xml-kv">
      <tbody>
        {rows.map((r) => (
          <tr key={r.label} data-flag={r.flag ? "" : undefined}>
            <th>{r.label}</th>
            <td className={r.flag ? "xml-flag" : undefined}>
              {r.value || "—"}
              {r.flag ? " ⚠" : null}
            </td>
          </tr>
        ))}
      </tbody>
    </table>
  );
}

function Saft({ s }: { s: SaftSummary }) {
  return (
    <article className="xml-saft" data-testid="saft-summary" data-doc-view>
      <h2>{s.title}</h2>
      <p className="muted">{s.kind}</p>
      <p className={`viewer-note ${s.verdict.tone}`} data-testid="saft-verdict" data-tone={s.verdict.tone}>
        <b>{s.verdict.text}</b>
      </p>
      <div className="xml-parties">
        <section className="xml-party">
          <h3>FIRMĂ</h3>
          <b>{s.company.name}</b>
          <div className={s.company.cuiMissing ? "xml-flag" : undefined}>
            CUI: {s.company.cuiMissing ? "— ⚠" : s.company.cui}
          </div>
          <div>Cod TVA: {s.company.vat}</div>
          {s.company.address ? <div>{s.company.address}</div> : null}
        </section>
        <section className="xml-party">
          <h3>PERIOADĂ</h3>
          <div className={s.periodBad ? "xml-flag" : undefined}>
            {s.period}
            {s.periodBad ? " ⚠" : null}
          </div>
        </section>
      </div>
      <SaftRows rows={s.rows} />
      <h3>Balansare registru jurnal (GL)</h3>
      {typeof s.ledger === "string" ? <p className="muted">{s.ledger}</p> : <SaftRows rows={s.ledger} />}
      {s.sections.length > 0 ? (
        <>
          <h3>Totaluri de control pe secțiuni</h3>
          {s.sections.map((sec) => (
            <section key={sec.title} className="xml-group" data-section={sec.title}>
              <h4>{sec.title}</h4>
              <SaftRows rows={sec.rows} />
            </section>
          ))}
        </>
      ) : null}
      {s.masterFiles.length > 0 ? (
        <>
          <h3>Nomenclatoare</h3>
          <SaftRows rows={s.masterFiles} />
        </>
      ) : null}
    </article>
  );
}

function Block({ block, depth }: { block: TreeBlock; depth: number }) {
  return (
    <section
      className="xml-block"
      data-depth={depth}
      data-testid={depth === 0 ? "xml-tree" : undefined}
      data-doc-view={depth === 0 ? "" : undefined}
    >
      <h4>{block.title}</h4>
      {block.attrs.length > 0 ? (
        <table className="xml-kv">
          <tbody>
            {block.attrs.map((a) => (
              <tr key={a.name}>
                <th>{a.name}</th>
                <td>{a.value}</td>
              </tr>
            ))}
          </tbody>
        </table>
      ) : null}
      {block.text ? <p className="pre">{block.text}</p> : null}
      {block.groups.map((g, i) =>
        g.kind === "table" ? (
          <div key={i} className="xml-group">
            <h5>{g.title}</h5>
            <table className="xml-table">
              <thead>
                <tr>
                  {g.columns.map((c) => (
                    <th key={c}>{c}</th>
                  ))}
                </tr>
              </thead>
              <tbody>
                {g.rows.map((r, j) => (
                  <tr key={j}>
                    {r.map((v, k) => (
                      <td key={k}>{v}</td>
                    ))}
                  </tr>
                ))}
              </tbody>
            </table>
          </div>
        ) : (
          g.blocks.map((b, j) => <Block key={`${i}-${j}`} block={b} depth={depth + 1} />)
        ),
      )}
    </section>
  );
}
