// The intra-EU statement D390: the period's operations, the partner codes to check, the
// call-off-stock lines typed by hand, and its preview and export.
import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { api } from "../../../api";
import { Chip, QueryErrorBanner } from "../../../components/ui";
import { openPath } from "../../../components/viewers/files";
import { openXmlViewer } from "../../../components/viewers/store";
import { formatDec } from "../../../lib/decimal";
import { saveDialog } from "../../../lib/dialog";
import { toast } from "../../../lib/toast";
import { asCarried, type ViewProps, XML_FILTER } from "./declarationParts";
import { type D390Operation, partnerChecks, sumOf } from "./rules";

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
