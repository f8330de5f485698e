// The D205 export of the year's dividends paid to residents.
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { api } from "../../api";
import { useCan } from "../../components/useCan";
import { openXmlViewer } from "../../components/viewers/store";
import { saveDialog } from "../../lib/dialog";
import { toast } from "../../lib/toast";
import type { ExportOutcome } from "./dividendsRules";
import { IssueList, YearInput } from "./ExportParts";

export function D205Card({ companyId, foreign }: { companyId: string; foreign: number }) {
  const { t } = useTranslation();
  const can = useCan();
  const [year, setYear] = useState(String(new Date().getUTCFullYear() - 1));
  const [rect, setRect] = useState(false);
  const [busy, setBusy] = useState<"" | "export" | "preview">("");
  const [issues, setIssues] = useState<ExportOutcome["issues"]>([]);
  const name = `d205-${year}.xml`;
  const preview = async () => {
    setBusy("preview");
    try {
      const xml = (await api.dividends.previewD205Xml(companyId, Number(year), rect)) as string;
      openXmlViewer({ xml, name, docKey: "D205", declKind: "D205" });
    } catch (err) {
      toast.fail(err, t("dividends.d205.previewFailed"));
    } finally {
      setBusy("");
    }
  };
  const exportXml = async (skipDukOverride: boolean) => {
    try {
      const destPath = await saveDialog({
        title: t("dividends.d205.saveTitle"),
        defaultPath: name,
        filters: [{ name: "XML", extensions: ["xml"] }],
      });
      if (!destPath) return;
      setBusy("export");
      const r = (await api.dividends.exportD205Official(
        companyId,
        Number(year),
        destPath,
        rect,
        skipDukOverride,
      )) as ExportOutcome;
      if (!r.written) {
        setIssues(r.issues);
        return;
      }
      setIssues([]);
      const key = r.dukPassed ? "exportedValid" : r.dukAvailable ? "exportedSkipped" : "exportedNoDuk";
      toast.success(t(`dividends.d205.${key}`, { path: r.path }));
    } catch (err) {
      toast.fail(err, t("dividends.d205.exportFailed"));
    } finally {
      setBusy("");
    }
  };
  const ready = year.length === 4 && busy === "";
  return (
    <section className="card" data-testid="d205-card">
      <h3>{t("dividends.d205.title")}</h3>
      <p className="muted small">{t("dividends.d205.hint")}</p>
      <div className="row wrap">
        <YearInput value={year} onChange={setYear} />
        <label className="check">
          <input type="checkbox" checked={rect} onChange={(e) => setRect(e.target.checked)} />
          {t("dividends.decl.rectificative")}
        </label>
      </div>
      {foreign > 0 ? <p className="banner warn">{t("dividends.d205.foreignNote", { count: foreign })}</p> : null}
      <IssueList issues={issues} />
      <div className="row end wrap">
        <button className="btn" disabled={!ready} onClick={() => void preview()}>
          {busy === "preview" ? t("dividends.decl.previewing") : t("dividends.decl.preview")}
        </button>
        {issues.length > 0 && can("export_d205_official") ? (
          <button className="btn danger" disabled={!ready} onClick={() => void exportXml(true)}>
            {t("dividends.d205.exportAnyway")}
          </button>
        ) : null}
        {can("export_d205_official") && (
          <button className="btn primary" disabled={!ready} onClick={() => void exportXml(false)}>
            {busy === "export" ? t("dividends.decl.exporting") : t("dividends.d205.export")}
          </button>
        )}
      </div>
    </section>
  );
}
