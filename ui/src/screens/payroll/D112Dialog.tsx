// The D112 export of the month: its preview, the validator's issues and the file written.
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { api, errorText } from "../../api";
import { FormFoot, Modal } from "../../components/ui";
import { openXmlViewer } from "../../components/viewers/store";
import { saveDialog } from "../../lib/dialog";
import { toast } from "../../lib/toast";
import { IssuesList } from "../declarations/IssuesList";
import type { ValidationIssue } from "../declarations/rules";

export function D112Dialog({
  companyId,
  year,
  month,
  insured,
  onClose,
}: {
  companyId: string;
  year: number;
  month: number;
  insured: number;
  onClose: () => void;
}) {
  const { t } = useTranslation();
  const [caen, setCaen] = useState("");
  const [rect, setRect] = useState(false);
  const [error, setError] = useState("");
  const [issues, setIssues] = useState<ValidationIssue[]>([]);
  // The declarant of the company's last D112, kept by the export for the next month.
  const [declarant, setDeclarant] = useState({ numeDeclar: "", prenumeDeclar: "", functieDeclar: "" });
  const qc = useQueryClient();
  const keptKey = ["setting", `d112_declarant_${companyId}`];
  const kept = useQuery({
    queryKey: keptKey,
    queryFn: () => api.settings.get(`d112_declarant_${companyId}`) as Promise<string | null>,
  });
  useEffect(() => {
    if (!kept.data) return;
    try {
      const d = JSON.parse(kept.data) as { numeDeclar?: string; prenumeDeclar?: string; functieDeclar?: string };
      setDeclarant({
        numeDeclar: d.numeDeclar ?? "",
        prenumeDeclar: d.prenumeDeclar ?? "",
        functieDeclar: d.functieDeclar ?? "",
      });
    } catch {
      // A value that is no declarant leaves the fields empty.
    }
  }, [kept.data]);
  const declarantArg = () => ({ ...declarant, functieDeclar: declarant.functieDeclar.trim() || null });
  const name = `d112-${year}-${String(month).padStart(2, "0")}.xml`;
  // The reporting months from July 2026 on follow the new order's rules.
  const newRules = year > 2026 || (year === 2026 && month >= 7);
  const monthLabel = `${t(`payroll.months.${month}`)} ${year}`;
  const caenOk = () => {
    if (!/^[0-9]{4}$/.test(caen.trim())) {
      setError(t("payroll.d112.badCaen"));
      return false;
    }
    if (declarant.numeDeclar.trim() === "" || declarant.prenumeDeclar.trim() === "") {
      setError(t("payroll.d112.noDeclarant"));
      return false;
    }
    return true;
  };
  const exportXml = async (skipDukOverride: boolean) => {
    if (!caenOk()) return;
    setError("");
    try {
      if (newRules) toast.info(t("payroll.d112.newRules", { month: t(`payroll.months.${month}`), year }));
      const destPath = await saveDialog({
        title: t("payroll.d112.saveTitle"),
        defaultPath: name,
        filters: [{ name: "XML", extensions: ["xml"] }],
      });
      if (!destPath) return;
      const r = (await api.payroll.exportD112Xml(
        companyId,
        year,
        month,
        caen.trim(),
        destPath,
        rect,
        declarantArg(),
        skipDukOverride,
      )) as { written: boolean; dukAvailable: boolean; dukPassed: boolean; issues: ValidationIssue[] };
      if (!r.written) {
        setIssues(r.issues);
        setError(t("payroll.d112.dukErrors"));
        return;
      }
      await qc.invalidateQueries({ queryKey: keptKey });
      const insuredText = t("payroll.d112.insured", { count: insured });
      toast.success(
        r.dukAvailable && r.dukPassed
          ? t("payroll.d112.exported", { insured: insuredText })
          : t("payroll.d112.exportedUnvalidated", { insured: insuredText }),
      );
      onClose();
    } catch (err) {
      setError(errorText(err, t("payroll.d112.exportFailed")));
    }
  };
  const preview = async () => {
    if (!caenOk()) return;
    try {
      const xml = (await api.payroll.previewD112Xml(
        companyId,
        year,
        month,
        caen.trim(),
        rect,
        declarantArg(),
      )) as string;
      openXmlViewer({ xml, name, docKey: "D112" });
    } catch (err) {
      setError(errorText(err, t("payroll.d112.previewFailed")));
    }
  };
  return (
    <Modal title={t("payroll.d112.open")} onClose={onClose}>
      <p className="muted" data-testid="d112-sub">
        {monthLabel} · {newRules ? t("payroll.d112.subNew") : t("payroll.d112.subOld")}
      </p>
      <p className="banner info" data-testid="d112-locks">
        {t("payroll.d112.locks", { month: monthLabel })}
      </p>
      <label className="field">
        <span>{t("payroll.d112.caen")}</span>
        <input value={caen} onChange={(e) => setCaen(e.target.value)} />
        <small className="muted">{t("payroll.d112.caenHint")}</small>
      </label>
      <div className="form-grid">
        {(["numeDeclar", "prenumeDeclar", "functieDeclar"] as const).map((k) => (
          <label key={k} className="field">
            <span>{t(`payroll.d112.${k}`)}</span>
            <input
              value={declarant[k]}
              aria-label={t(`payroll.d112.${k}`)}
              onChange={(e) => setDeclarant((d) => ({ ...d, [k]: e.target.value }))}
            />
          </label>
        ))}
      </div>
      <label className="field">
        <span>{t("payroll.d112.month")}</span>
        <input value={monthLabel} readOnly />
      </label>
      <label className="check">
        <input type="checkbox" checked={rect} onChange={(e) => setRect(e.target.checked)} />
        {t("payroll.d112.rectificative")}
      </label>
      <IssuesList issues={issues} />
      <FormFoot
        error={error}
        closeLabel={t("payroll.cancel")}
        onClose={onClose}
        extra={
          <>
            <button className="btn" onClick={() => void preview()}>
              {t("payroll.d112.preview")}
            </button>
            {issues.length > 0 ? (
              <button className="btn danger" onClick={() => void exportXml(true)}>
                {t("payroll.d112.exportAnyway")}
              </button>
            ) : null}
          </>
        }
        saveLabel={t("payroll.d112.export")}
        onSave={() => exportXml(false)}
      />
    </Modal>
  );
}
