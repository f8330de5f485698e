// The special VAT return D301: the month's rows aggregated from the books, edited and
// confirmed by the user before the official export.
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { api } from "../../../api";
import { Chip } from "../../../components/ui";
import { openPath } from "../../../components/viewers/files";
import { openXmlViewer } from "../../../components/viewers/store";
import { formatDec } from "../../../lib/decimal";
import { saveDialog } from "../../../lib/dialog";
import { toast } from "../../../lib/toast";
import { IssuesList } from "../IssuesList";
import type { ExportResult, ValidationIssue } from "../rules";
import { moneyShown, monthOf, type ViewProps, XML_FILTER } from "./declarationParts";
import { type D301Row, sumOf } from "./rules";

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
