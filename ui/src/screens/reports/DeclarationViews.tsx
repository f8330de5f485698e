// The declaration views of the reports screen: the e-TVA reconciliation, the intra-EU
// statement D390 and the special VAT return D301.
import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { api } from "../../api";
import { NumberInput } from "../../components/NumberInput";
import { Chip, QueryErrorBanner } from "../../components/ui";
import { openPath } from "../../components/viewers/files";
import { openXmlViewer } from "../../components/viewers/store";
import { formatDec, parseDec } from "../../lib/decimal";
import { saveDialog } from "../../lib/dialog";
import { toast } from "../../lib/toast";
import { IssuesList } from "../declarations/IssuesList";
import type { ExportResult, ValidationIssue } from "../declarations/rules";
import { type D301Row, type D390Operation, decOf, partnerChecks, sumOf } from "./rules";

/** Romanian grouping with the decimals the value carries. */
function asCarried(v: unknown): string {
  const d = decOf(v);
  return formatDec(d, d.scale);
}

const XML_FILTER = [{ name: "XML", extensions: ["xml"] }];

interface ViewProps {
  companyId: string;
  dateFrom: string;
  dateTo: string;
}

function monthOf(date: string): { an: number; luna: number } {
  return { an: Number(date.slice(0, 4)), luna: Number(date.slice(5, 7)) };
}

/** A decimal answered as text or number, in the Romanian form; text that is no number as it is. */
function moneyShown(v: unknown): string {
  const d = parseDec(String(v ?? "").trim());
  return d ? formatDec(d) : String(v ?? "");
}

interface EtvaFile {
  name: string;
  json: string;
}

interface EtvaLine {
  label: string;
  d300: string;
  precompletat: string;
  diff: string;
  diffPct: string;
  significant: boolean;
  note?: string | null;
}

interface EtvaRecon {
  cashVat: boolean;
  lines: EtvaLine[];
  anySignificant: boolean;
}

export function EtvaView({ companyId, dateFrom, dateTo }: ViewProps) {
  const { t } = useTranslation();
  const [collected, setCollected] = useState("");
  const [deductible, setDeductible] = useState("");
  const [files, setFiles] = useState<EtvaFile[] | null>(null);
  const [recon, setRecon] = useState<EtvaRecon | null>(null);
  const [busy, setBusy] = useState<"fetch" | "recon" | null>(null);

  const fetchFiles = async () => {
    const { an, luna } = monthOf(dateFrom);
    setBusy("fetch");
    try {
      const list = (await api.declarations.fetchEtvaPrecompletat(companyId, an, luna)) as EtvaFile[];
      setFiles(list);
      toast.success(t("reports.etva.fetched", { count: list.length }));
    } catch (err) {
      toast.fail(err, t("reports.etva.fetchFailed"));
    } finally {
      setBusy(null);
    }
  };
  const reconcile = async () => {
    setBusy("recon");
    try {
      const r = (await api.declarations.reconcileEtva(companyId, dateFrom, dateTo, {
        collectedVat: collected.trim() || "0",
        deductibleVat: deductible.trim() || "0",
      })) as EtvaRecon;
      setRecon(r);
    } catch (err) {
      toast.fail(err, t("reports.etva.reconcileFailed"));
    } finally {
      setBusy(null);
    }
  };

  return (
    <section className="card" data-testid="view-etva">
      <h2>{t("reports.etva.title")}</h2>
      <div className="banner">{t("reports.etva.informative")}</div>
      <div className="row">
        <label className="field">
          <span>{t("reports.etva.collected")}</span>
          <NumberInput
            value={collected}
            placeholder="0.00"
            aria-label={t("reports.etva.collected")}
            onChange={setCollected}
          />
        </label>
        <label className="field">
          <span>{t("reports.etva.deductible")}</span>
          <NumberInput
            value={deductible}
            placeholder="0.00"
            aria-label={t("reports.etva.deductible")}
            onChange={setDeductible}
          />
        </label>
      </div>
      <div className="row">
        <button
          className="btn"
          disabled={busy !== null}
          title={t("reports.etva.fetchTip")}
          onClick={() => void fetchFiles()}
        >
          {busy === "fetch" ? t("reports.etva.fetching") : t("reports.etva.fetch")}
        </button>
        <button className="btn primary" disabled={busy !== null} onClick={() => void reconcile()}>
          {busy === "recon" ? t("reports.etva.reconciling") : t("reports.etva.reconcile")}
        </button>
      </div>
      {files && files.length > 0 ? (
        <div data-testid="etva-files">
          <p>{t("reports.etva.filesTitle")}</p>
          {files.map((f) => (
            <details key={f.name}>
              <summary>{f.name}</summary>
              <pre className="pre small">{f.json}</pre>
            </details>
          ))}
        </div>
      ) : null}
      {recon ? (
        <div data-testid="etva-result">
          {recon.cashVat ? <div className="banner warn">{t("reports.etva.cashVat")}</div> : null}
          <table className="table">
            <thead>
              <tr>
                <th>{t("reports.etva.line")}</th>
                <th className="num">{t("reports.etva.d300")}</th>
                <th className="num">{t("reports.etva.prefilled")}</th>
                <th className="num">{t("reports.etva.diff")}</th>
                <th className="num">%</th>
                <th>{t("reports.etva.state")}</th>
              </tr>
            </thead>
            <tbody>
              {recon.lines.map((l) => (
                <tr key={l.label}>
                  <td>{l.label}</td>
                  <td className="num">{moneyShown(l.d300)}</td>
                  <td className="num">{moneyShown(l.precompletat)}</td>
                  <td className="num">{moneyShown(l.diff)}</td>
                  <td className="num">{`${asCarried(l.diffPct)}%`}</td>
                  <td>
                    {l.significant ? (
                      <Chip tone="danger">{t("reports.etva.significant")}</Chip>
                    ) : (
                      <Chip tone="ok">OK</Chip>
                    )}
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
          <p className={recon.anySignificant ? "danger-text" : "muted"}>
            {recon.anySignificant ? t("reports.etva.anySignificant") : t("reports.etva.noneSignificant")}
          </p>
        </div>
      ) : null}
    </section>
  );
}

interface D390Data {
  operations: D390Operation[];
  dropped: number;
  excluded?: D390Excluded[];
}

interface D390Excluded {
  reason: string;
  document?: string | null;
  tip: string;
  partnerCode: string;
  partnerName: string;
  baza?: number | null;
}

const D390_TYPES = ["L", "T", "A", "P", "S", "R"];

/** A call-off-stock line of the statement, as the user types it. */
interface CallOffLine {
  tip: "A" | "B";
  taraM1: string;
  codM1: string;
  motiv: string;
  taraM2: string;
  codM2: string;
}

const NEW_CALL_OFF: CallOffLine = { tip: "A", taraM1: "", codM1: "", motiv: "", taraM2: "", codM2: "" };

function callOffOf(l: CallOffLine): Record<string, unknown> {
  const code = (c: string) => c.toUpperCase().replace(/[^A-Z0-9]/g, "");
  const out: Record<string, unknown> = { tip: l.tip, taraM1: l.taraM1.trim().toUpperCase(), codM1: code(l.codM1) };
  if (l.tip === "B") {
    out.motiv = Number.parseInt(l.motiv, 10) || 0;
    out.taraM2 = l.taraM2.trim().toUpperCase();
    out.codM2 = code(l.codM2);
  }
  return out;
}

export function D390View({ companyId, dateFrom, dateTo }: ViewProps) {
  const { t } = useTranslation();
  const [dRec, setDRec] = useState(false);
  const [callOff, setCallOff] = useState<CallOffLine[]>([]);
  const [busy, setBusy] = useState<"export" | "preview" | null>(null);
  const q = useQuery<D390Data>({
    queryKey: ["reports", "d390", companyId, dateFrom, dateTo],
    queryFn: () => api.d390.compute(companyId, dateFrom, dateTo),
    staleTime: 60_000,
  });
  const ops = q.data?.operations ?? [];
  const checks = partnerChecks(ops);
  const name = `d390-${dateFrom}-${dateTo}.xml`;
  const submission = { dRec, cos: callOff.map(callOffOf) };
  const editCallOff = (i: number, patch: Partial<CallOffLine>) =>
    setCallOff((lines) => lines.map((l, n) => (n === i ? { ...l, ...patch } : l)));

  const exportXml = async () => {
    if (ops.length === 0) {
      toast.info(t("reports.d390.none"));
      return;
    }
    try {
      const path = await saveDialog({ title: t("reports.d390.saveTitle"), defaultPath: name, filters: XML_FILTER });
      if (!path) return;
      setBusy("export");
      const written = (await api.d390.export(companyId, dateFrom, dateTo, path, submission)) as string;
      toast.success(t("reports.d390.saved", { path: written }));
      void openPath(written).catch(() => {});
    } catch (err) {
      toast.fail(err, t("reports.d390.exportFailed"));
    } finally {
      setBusy(null);
    }
  };
  const preview = async () => {
    if (ops.length === 0) {
      toast.info(t("reports.d390.none"));
      return;
    }
    setBusy("preview");
    try {
      const xml = (await api.d390.previewD390Xml(companyId, dateFrom, dateTo, submission)) as string;
      openXmlViewer({ xml, name, docKey: "D390" });
    } catch (err) {
      toast.fail(err, t("reports.d390.previewFailed"));
    } finally {
      setBusy(null);
    }
  };
  const vies = async (c: { tara: string; codO: string; denO: string }) => {
    try {
      const r = (await api.companies.validateVies(c.tara, c.codO)) as { valid: boolean };
      if (r.valid) toast.success(`VIES: ${c.denO} — ${t("reports.d390.viesValid")}`);
      else toast.warn(`VIES: ${c.denO} — ${t("reports.d390.viesInvalid")}`);
    } catch (err) {
      toast.fail(err, "VIES error");
    }
  };
  const total = sumOf(ops.map((o) => o.baza));
  const typeLabel = (tip: string) => (D390_TYPES.includes(tip) ? t(`reports.d390.types.${tip}`) : tip);

  return (
    <section className="card" data-testid="view-d390">
      <h2>{t("reports.d390.title")}</h2>
      {q.isError ? (
        <QueryErrorBanner error={q.error} label={t("reports.d390.queryLabel")} onRetry={() => void q.refetch()} />
      ) : null}
      <div className="row">
        <label className="check" title={t("reports.d390.rectTip")}>
          <input type="checkbox" checked={dRec} onChange={(e) => setDRec(e.target.checked)} /> {t("reports.d390.rect")}
        </label>
        <button
          className="btn"
          disabled={ops.length === 0 || busy !== null}
          title={t("reports.d390.exportTip")}
          onClick={() => void exportXml()}
        >
          {t("reports.d390.export")}
        </button>
        <button className="btn" disabled={ops.length === 0 || busy !== null} onClick={() => void preview()}>
          {busy === "preview" ? t("reports.d390.building") : t("reports.d390.preview")}
        </button>
      </div>
      {q.data && q.data.dropped > 0 ? (
        <div className="banner warn" data-testid="d390-dropped">
          <div>
            <b>{q.data.dropped}</b> {t("reports.d390.dropped", { count: q.data.dropped })}{" "}
            {t("reports.d390.droppedWhy")}
            {q.data.excluded && q.data.excluded.length > 0 ? (
              <ul>
                {q.data.excluded.map((x, i) => (
                  <li key={i}>
                    {x.reason === "baza_negativa"
                      ? t("reports.d390.excludedNegative", { name: x.partnerName, tip: x.tip, baza: x.baza ?? 0 })
                      : t("reports.d390.excludedPartner", { document: x.document ?? "", name: x.partnerName })}
                  </li>
                ))}
              </ul>
            ) : null}
          </div>
        </div>
      ) : null}
      {checks.length > 0 ? (
        <div data-testid="d390-partner-checks">
          <div className="banner warn">
            <div>
              <b>{t("reports.d390.checksTitle")}</b> {t("reports.d390.checksAdvice")}
            </div>
          </div>
          <table className="table">
            <thead>
              <tr>
                <th>{t("reports.d390.partner")}</th>
                <th>{t("reports.d390.declaredCode")}</th>
                <th>{t("reports.d390.problem")}</th>
                <th />
              </tr>
            </thead>
            <tbody>
              {checks.map((c) => (
                <tr key={`${c.tara}-${c.codO}-${c.denO}`}>
                  <td>{c.denO}</td>
                  <td>{c.codO?.trim() ? `${c.tara}${c.codO}` : "—"}</td>
                  <td>{c.problem === "missing" ? t("reports.d390.missing") : t("reports.d390.badFormat")}</td>
                  <td>
                    {c.tara && c.codO?.trim() ? (
                      <button className="btn small" onClick={() => void vies(c)}>
                        {t("reports.d390.checkVies")}
                      </button>
                    ) : null}
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      ) : null}
      {q.isSuccess && ops.length === 0 ? <p className="muted">{t("reports.d390.empty")}</p> : null}
      {ops.length > 0 ? (
        <table className="table" data-testid="d390-operations">
          <thead>
            <tr>
              <th>{t("reports.d390.tip")}</th>
              <th>{t("reports.d390.country")}</th>
              <th>{t("reports.d390.code")}</th>
              <th>{t("reports.d390.name")}</th>
              <th className="num">{t("reports.d390.base")}</th>
            </tr>
          </thead>
          <tbody>
            {ops.map((o) => (
              <tr key={`${o.tip}-${o.tara}-${o.codO}`}>
                <td>
                  <Chip tone="accent">{typeLabel(o.tip)}</Chip>
                </td>
                <td>{o.tara}</td>
                <td>{o.codO}</td>
                <td>{o.denO}</td>
                <td className="num">{asCarried(o.baza)}</td>
              </tr>
            ))}
          </tbody>
          <tfoot>
            <tr>
              <td colSpan={4}>{t("reports.d390.total", { count: ops.length })}</td>
              <td className="num">{`${formatDec(total, total.scale)} lei`}</td>
            </tr>
          </tfoot>
        </table>
      ) : null}
      <section data-testid="d390-call-off">
        <h3>{t("reports.d390.callOff.title")}</h3>
        <p className="muted">{t("reports.d390.callOff.hint")}</p>
        {callOff.length > 0 ? (
          <table className="table">
            <thead>
              <tr>
                <th>{t("reports.d390.callOff.tip")}</th>
                <th>{t("reports.d390.country")}</th>
                <th>{t("reports.d390.callOff.code")}</th>
                <th>{t("reports.d390.callOff.reason")}</th>
                <th>{t("reports.d390.callOff.newCountry")}</th>
                <th>{t("reports.d390.callOff.newCode")}</th>
                <th />
              </tr>
            </thead>
            <tbody>
              {callOff.map((l, i) => (
                <tr key={i}>
                  <td>
                    <select
                      value={l.tip}
                      aria-label={t("reports.d390.callOff.tip")}
                      onChange={(e) => editCallOff(i, { tip: e.target.value as "A" | "B" })}
                    >
                      <option value="A">{t("reports.d390.callOff.tipA")}</option>
                      <option value="B">{t("reports.d390.callOff.tipB")}</option>
                    </select>
                  </td>
                  <td>
                    <input
                      value={l.taraM1}
                      maxLength={2}
                      aria-label={t("reports.d390.country")}
                      onChange={(e) => editCallOff(i, { taraM1: e.target.value })}
                    />
                  </td>
                  <td>
                    <input
                      value={l.codM1}
                      maxLength={14}
                      aria-label={t("reports.d390.callOff.code")}
                      onChange={(e) => editCallOff(i, { codM1: e.target.value })}
                    />
                  </td>
                  {(["motiv", "taraM2", "codM2"] as const).map((k) => (
                    <td key={k}>
                      <input
                        value={l[k]}
                        disabled={l.tip !== "B"}
                        maxLength={k === "motiv" ? 1 : k === "taraM2" ? 2 : 14}
                        aria-label={t(
                          `reports.d390.callOff.${k === "motiv" ? "reason" : k === "taraM2" ? "newCountry" : "newCode"}`,
                        )}
                        onChange={(e) => editCallOff(i, { [k]: e.target.value })}
                      />
                    </td>
                  ))}
                  <td>
                    <button
                      className="btn small"
                      onClick={() => setCallOff((lines) => lines.filter((_, n) => n !== i))}
                    >
                      {t("reports.d390.callOff.remove")}
                    </button>
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
        ) : null}
        <button className="btn small" onClick={() => setCallOff((lines) => [...lines, { ...NEW_CALL_OFF }])}>
          {t("reports.d390.callOff.add")}
        </button>
      </section>
    </section>
  );
}

const D301_TYPES = [1, 2, 3, 4, 5];

export function D301View({ companyId, dateFrom }: ViewProps) {
  const { t } = useTranslation();
  const { an, luna } = monthOf(dateFrom);
  const [rows, setRows] = useState<D301Row[] | null>(null);
  const [dRec, setDRec] = useState(false);
  const [confirmed, setConfirmed] = useState(false);
  const [issues, setIssues] = useState<ValidationIssue[]>([]);
  const [refusedPath, setRefusedPath] = useState<string | null>(null);
  const [busy, setBusy] = useState<"aggregate" | "preview" | "export" | null>(null);
  const name = `d301-${dateFrom}.xml`;

  const aggregate = async () => {
    setBusy("aggregate");
    try {
      const list = (await api.d301.aggregateRows(companyId, luna, an)) as D301Row[];
      setRows(list);
      setConfirmed(false);
      setIssues([]);
      setRefusedPath(null);
      if (list.length === 0) toast.info(t("reports.d301.noneToReport"));
      else toast.success(t("reports.d301.aggregated", { count: list.length }));
    } catch (err) {
      toast.fail(err, t("reports.d301.aggregateFailed"));
    } finally {
      setBusy(null);
    }
  };
  const change = (next: D301Row[]) => {
    setRows(next);
    setConfirmed(false);
  };
  const data = () => ({ sectiuni: rows ?? [] });
  const preview = async () => {
    if (!rows || rows.length === 0) {
      toast.info(t("reports.d301.noneToReport"));
      return;
    }
    setBusy("preview");
    try {
      const xml = (await api.d301.previewXml(companyId, luna, an, dRec ? 1 : 0, data())) as string;
      openXmlViewer({ xml, name });
    } catch (err) {
      toast.fail(err, t("reports.d301.previewFailed"));
    } finally {
      setBusy(null);
    }
  };
  const exportXml = async (override: boolean) => {
    if (!rows || rows.length === 0) {
      toast.info(t("reports.d301.noneToReport"));
      return;
    }
    if (!confirmed) {
      toast.warn(t("reports.d301.confirmFirst"));
      return;
    }
    try {
      // "Exportă oricum" writes where the refused export was to go.
      const path =
        override && refusedPath
          ? refusedPath
          : await saveDialog({ title: t("reports.d301.saveTitle"), defaultPath: name, filters: XML_FILTER });
      if (!path) return;
      setBusy("export");
      const r = (await api.d301.exportXmlOfficial(
        companyId,
        luna,
        an,
        dRec ? 1 : 0,
        data(),
        path,
        override,
      )) as ExportResult;
      if (!r.written) {
        setIssues(r.issues);
        setRefusedPath(path);
        toast.error(t("declarations.d300.dukRefused"));
        return;
      }
      setIssues([]);
      setRefusedPath(null);
      toast.success(
        r.dukAvailable && r.dukPassed
          ? t("reports.d301.savedValid", { path: r.path })
          : r.dukAvailable
            ? t("reports.d301.savedOverridden", { path: r.path })
            : t("reports.d301.savedUnvalidated", { path: r.path }),
      );
      void openPath(r.path).catch(() => {});
    } catch (err) {
      toast.fail(err, t("reports.d301.exportFailed"));
    } finally {
      setBusy(null);
    }
  };

  const count = rows?.length ?? 0;
  return (
    <section className="card" data-testid="view-d301">
      <h2>D301 — {t("reports.d301.title")}</h2>
      <div className="banner warn">
        <div>
          <b>{t("reports.d301.dukBanner")}</b> {t("reports.d301.dukBannerText")}
        </div>
      </div>
      <div className="row">
        <button className="btn primary" disabled={busy !== null} onClick={() => void aggregate()}>
          {busy === "aggregate" ? t("reports.d301.aggregating") : t("reports.d301.aggregate")}
        </button>
        <label className="check">
          <input
            type="checkbox"
            checked={dRec}
            onChange={(e) => {
              setDRec(e.target.checked);
              setConfirmed(false);
            }}
          />{" "}
          {t("reports.d301.rect")}
        </label>
      </div>
      {rows === null ? (
        <p className="muted">{t("reports.d301.before")}</p>
      ) : rows.length === 0 ? (
        <p className="muted">{t("reports.d301.emptyAfter")}</p>
      ) : (
        <>
          <div className="banner">{t("reports.d301.suggested")}</div>
          <table className="table" data-testid="d301-rows">
            <thead>
              <tr>
                <th>{t("reports.d301.type")}</th>
                <th>{t("reports.d301.nrDoc")}</th>
                <th>{t("reports.d301.dataDoc")}</th>
                <th>{t("reports.d301.currency")}</th>
                <th className="num">{t("reports.d301.base")}</th>
                <th className="num">{t("reports.d301.vat")}</th>
                <th />
              </tr>
            </thead>
            <tbody>
              {rows.map((r, i) => (
                <tr key={`${r.nrDoc}-${r.dataDoc}-${i}`}>
                  <td>
                    <select
                      value={r.tipOperatie}
                      aria-label={t("reports.d301.type")}
                      onChange={(e) =>
                        change(rows.map((x, j) => (j === i ? { ...x, tipOperatie: Number(e.target.value) } : x)))
                      }
                    >
                      {D301_TYPES.map((k) => (
                        <option key={k} value={k}>
                          {t(`reports.d301.types.t${k}`)}
                        </option>
                      ))}
                    </select>
                  </td>
                  <td>{r.nrDoc}</td>
                  <td>{r.dataDoc}</td>
                  <td>
                    <Chip>{r.tipValuta}</Chip>
                  </td>
                  <td className="num">{moneyShown(r.baza)}</td>
                  <td className="num">{moneyShown(r.tva)}</td>
                  <td>
                    <button
                      className="btn small"
                      aria-label={t("reports.d301.remove")}
                      title={t("reports.d301.remove")}
                      onClick={() => change(rows.filter((_, j) => j !== i))}
                    >
                      ×
                    </button>
                  </td>
                </tr>
              ))}
            </tbody>
            <tfoot>
              <tr>
                <td colSpan={4}>{t("reports.d301.rows", { count })}</td>
                <td className="num">{formatDec(sumOf(rows.map((r) => r.baza)))}</td>
                <td className="num">{formatDec(sumOf(rows.map((r) => r.tva)))}</td>
                <td />
              </tr>
            </tfoot>
          </table>
        </>
      )}
      <label className={confirmed ? "check ok-text" : "check"}>
        <input type="checkbox" checked={confirmed} onChange={(e) => setConfirmed(e.target.checked)} />{" "}
        <b>{t("reports.d301.confirm")}</b> {t("reports.d301.confirmText")}
      </label>
      {!confirmed ? <p className="warn-text">⚠ {t("reports.d301.confirmFirst")}</p> : null}
      <div className="row">
        <button className="btn" disabled={busy !== null} onClick={() => void preview()}>
          {busy === "preview" ? t("reports.d301.building") : t("declarations.card.viewEditXml")}
        </button>
        <button
          className="btn primary"
          disabled={!confirmed || busy !== null}
          title={confirmed ? undefined : t("reports.d301.confirmFirst")}
          onClick={() => void exportXml(false)}
        >
          {t("reports.d301.export")}
        </button>
      </div>
      <IssuesList
        issues={issues}
        action={
          refusedPath ? (
            <button className="btn danger" disabled={busy !== null} onClick={() => void exportXml(true)}>
              {t("declarations.issues.exportAnyway")}
            </button>
          ) : undefined
        }
      />
    </section>
  );
}
