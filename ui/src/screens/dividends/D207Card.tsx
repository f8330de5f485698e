// The D207 export of the year's dividends paid to non-residents.
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { api } from "../../api";
import { useCan } from "../../components/useCan";
import { openXmlViewer } from "../../components/viewers/store";
import { saveDialog } from "../../lib/dialog";
import { toast } from "../../lib/toast";
import { d207Outcome, type ExportOutcome } from "./dividendsRules";
import { YearInput } from "./ExportParts";

export function D207Card({ companyId }: { companyId: string }) {
  const { t } = useTranslation();
  const can = useCan();
  const [year, setYear] = useState("");
  const [rect, setRect] = useState(false);
  const [busy, setBusy] = useState<"" | "export" | "preview">("");
  const name = `d207-${year}.xml`;
  const preview = async () => {
    setBusy("preview");
    try {
      const xml = (await api.dividends.previewD207Xml(companyId, Number(year), rect)) as string;
      openXmlViewer({ xml, name });
    } catch (err) {
      toast.fail(err, t("dividends.d207.previewFailed"));
    } finally {
      setBusy("");
    }
  };
  const exportXml = async () => {
    try {
      const destPath = await saveDialog({
        title: t("dividends.d207.saveTitle"),
        defaultPath: name,
        filters: [{ name: "XML", extensions: ["xml"] }],
      });
      if (!destPath) return;
      setBusy("export");
      const r = (await api.dividends.exportD207Official(companyId, Number(year), destPath, rect)) as ExportOutcome;
      if (!r.written) {
        toast.error(r.issues[0]?.message ?? t("dividends.d207.exportFailed"));
        return;
      }
      toast.success(t(`dividends.d207.${d207Outcome(r)}`, { path: r.path }));
    } catch (err) {
      toast.fail(err, t("dividends.d207.exportFailed"));
    } finally {
      setBusy("");
    }
  };
  const ready = year.length === 4 && busy === "";
  return (
    <section className="card" data-testid="d207-card">
      <h3>{t("dividends.d207.title")}</h3>
      <p className="muted small">{t("dividends.d207.hint")}</p>
      <div className="row wrap">
        <YearInput value={year} onChange={setYear} />
        <label className="check">
          <input type="checkbox" checked={rect} onChange={(e) => setRect(e.target.checked)} />
          {t("dividends.decl.rectificative")}
        </label>
      </div>
      <p className="banner warn">{t("dividends.d207.treatyWarning")}</p>
      <div className="row end wrap">
        <button className="btn" disabled={!ready} onClick={() => void preview()}>
          {busy === "preview" ? t("dividends.decl.previewing") : t("dividends.decl.preview")}
        </button>
        {can("export_d207_official") && (
          <button className="btn primary" disabled={!ready} onClick={() => void exportXml()}>
            {busy === "export" ? t("dividends.decl.exporting") : t("dividends.d207.export")}
          </button>
        )}
      </div>
    </section>
  );
}
