import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { api, errorText } from "../../api";
import { FormFoot, Modal } from "../../components/ui";
import { confirmDialog, openDialog as openFileDialog, saveDialog } from "../../lib/dialog";
import { formatSize } from "../../lib/format";
import { toast } from "../../lib/toast";
import { useAppState } from "../../state/appState";
import { SettingsCard, SettingsRow } from "./parts";

// The wipe's retention refusal starts with this marker, whatever its wording.
export const RETENTION_MARKER = "[retention]";

const ZIP = [{ name: "ZIP", extensions: ["zip"] }];

function today(sep: string): string {
  const d = new Date();
  const p = (n: number) => String(n).padStart(2, "0");
  return [d.getFullYear(), p(d.getMonth() + 1), p(d.getDate())].join(sep);
}

async function pickFile(filters: { name: string; extensions: string[] }[], directory = false): Promise<string | null> {
  return (await openFileDialog({ filters, directory }))[0] ?? null;
}

interface IntegrityReport {
  checked: number;
  missing: string[];
  ok: boolean;
  missingUnderRetention: number;
}

export function BackupCard() {
  const { t } = useTranslation();
  const companyId = useAppState((s) => s.activeCompanyId);
  const size = useQuery<number>({ queryKey: ["archive", "size"], queryFn: () => api.archive.getSize() });

  const fullBackup = async () => {
    try {
      const path = await saveDialog({ defaultPath: `zelvoran_backup_${today("")}.zip`, filters: ZIP });
      if (!path) return;
      const saved = await api.system.exportBackup(path);
      toast.success(t("settings.notify.backupSaved", { path: saved }));
    } catch (err) {
      toast.fail(err, t("settings.notify.backupExportFailed"));
    }
  };
  const exportZip = async () => {
    if (!companyId) return;
    try {
      const path = await api.archive.exportZip(companyId);
      toast.success(t("settings.notify.archiveExported", { path }));
    } catch (err) {
      toast.fail(err, t("settings.notify.archiveExportFailed"));
    }
  };
  const openFolder = async () => {
    try {
      await api.system.openArchiveFolder();
    } catch (err) {
      toast.fail(err, t("settings.notify.archiveFolderFailed"));
    }
  };
  const changeLocation = async () => {
    try {
      const folder = await pickFile([], true);
      if (!folder) return;
      const yes = await confirmDialog(
        t("settings.dialogs.changeLocationMsg", { path: folder }),
        t("settings.dialogs.changeLocationTitle"),
      );
      if (!yes) return;
      await api.archive.changeArchiveLocation(folder);
      toast.success(t("settings.notify.locationChanged"));
      void size.refetch();
    } catch (err) {
      toast.fail(err, t("settings.notify.locationChangeFailed"));
    }
  };
  const verify = async () => {
    if (!companyId) return;
    try {
      const r: IntegrityReport = await api.archive.verifyIntegrity(companyId);
      if (r.ok) {
        toast.success(t("settings.notify.integrityOk", { count: r.checked }));
        return;
      }
      const head = t("settings.notify.integrityMissingPrefix", { missing: r.missing.length, checked: r.checked });
      const kept =
        r.missingUnderRetention > 0 ? t("settings.notify.integrityRetention", { n: r.missingUnderRetention }) : "";
      const names = r.missing.slice(0, 5).join(", ") + (r.missing.length > 5 ? " …" : "");
      toast.error(`${head}${kept}): ${names}`);
    } catch (err) {
      toast.fail(err, t("settings.notify.integrityFailed"));
    }
  };
  const restore = async () => {
    try {
      const file = await pickFile(ZIP);
      if (!file) return;
      const yes = await confirmDialog(t("settings.dialogs.restoreMsg"), t("settings.dialogs.restoreTitle"));
      if (!yes) return;
      await api.archive.importBackup(file);
      toast.success(t("settings.notify.restored"));
      // The program now serves the restored books and the session has ended.
      setTimeout(() => window.location.reload(), 1500);
    } catch (err) {
      toast.fail(err, t("settings.notify.restoreFailed"));
    }
  };

  return (
    <SettingsCard
      id="backup"
      title={t("settings.backup.title")}
      chip={
        size.data !== undefined ? (
          <span className="muted small">{t("settings.backup.archiveSize", { size: formatSize(size.data) })}</span>
        ) : null
      }
    >
      <SettingsRow title={t("settings.backup.full.title")} desc={t("settings.backup.full.desc")}>
        <button className="btn small" onClick={() => void fullBackup()}>
          {t("settings.backup.full.download")}
        </button>
      </SettingsRow>
      <SettingsRow title={t("settings.backup.zip.title")} desc={t("settings.backup.zip.desc")}>
        <button className="btn small" disabled={!companyId} onClick={() => void exportZip()}>
          {t("settings.backup.zip.export")}
        </button>
      </SettingsRow>
      <SettingsRow title={t("settings.backup.folder.title")}>
        <button className="btn small" onClick={() => void openFolder()}>
          {t("settings.backup.folder.open")}
        </button>
        <button className="btn small" onClick={() => void changeLocation()}>
          {t("settings.backup.folder.changeLocation")}
        </button>
      </SettingsRow>
      <SettingsRow title={t("settings.backup.integrity.title")} desc={t("settings.backup.integrity.desc")}>
        <button className="btn small" disabled={!companyId} onClick={() => void verify()}>
          {t("settings.backup.integrity.verify")}
        </button>
      </SettingsRow>
      <SettingsRow title={t("settings.backup.restore.title")} desc={t("settings.backup.restore.desc")}>
        <button className="btn small" onClick={() => void restore()}>
          {t("settings.backup.restore.upload")}
        </button>
      </SettingsRow>
    </SettingsCard>
  );
}

export function GdprCard() {
  const { t } = useTranslation();
  const [wiping, setWiping] = useState(false);
  const exportAll = async () => {
    try {
      const path = await saveDialog({
        title: t("settings.dialogs.gdprExportSaveTitle"),
        defaultPath: `tavirodex-date-${today("-")}.zip`,
        filters: ZIP,
      });
      if (!path) return;
      const r: { path: string; bytes: number } = await api.gdpr.exportAll(path);
      toast.success(t("settings.notify.gdprExported", { path: r.path }));
    } catch (err) {
      toast.fail(err, t("settings.notify.gdprExportFailed"));
    }
  };
  return (
    <SettingsCard id="gdpr" title={t("settings.gdpr.title")}>
      <SettingsRow title={t("settings.gdpr.export.title")} desc={t("settings.gdpr.export.desc")}>
        <button className="btn small" onClick={() => void exportAll()}>
          {t("settings.gdpr.export.button")}
        </button>
      </SettingsRow>
      <SettingsRow
        title={<span className="danger-text">{t("settings.gdpr.wipe.title")}</span>}
        desc={
          <>
            {t("settings.gdpr.wipe.descPre")} <b>{t("settings.gdpr.wipe.years")}</b> {t("settings.gdpr.wipe.descPost")}
          </>
        }
      >
        <button className="btn small danger" onClick={() => setWiping(true)}>
          {t("settings.gdpr.wipe.button")}
        </button>
      </SettingsRow>
      {wiping ? <WipeDialog onClose={() => setWiping(false)} /> : null}
    </SettingsCard>
  );
}

function WipeDialog({ onClose }: { onClose: () => void }) {
  const { t } = useTranslation();
  const [typed, setTyped] = useState("");
  const [running, setRunning] = useState(false);
  const wipe = async () => {
    setRunning(true);
    try {
      try {
        await api.gdpr.wipeAll(false);
      } catch (err) {
        const text = errorText(err, "");
        if (!text.includes(RETENTION_MARKER)) throw err;
        const question = `${text.replace(RETENTION_MARKER, "").trim()}\n\n${t("settings.dialogs.gdprRetentionAck")}`;
        if (!(await confirmDialog(question, t("settings.dialogs.gdprRetentionTitle")))) return;
        await api.gdpr.wipeAll(true);
      }
      onClose();
      toast.success(t("settings.notify.wiped"));
      setTimeout(() => window.location.reload(), 2000);
    } catch (err) {
      toast.fail(err, t("settings.notify.wipeFailed"));
    } finally {
      setRunning(false);
    }
  };
  return (
    <Modal title={t("settings.gdpr.modal.title")} onClose={onClose}>
      <p className="muted">{t("settings.gdpr.modal.subtitle")}</p>
      <div className="banner danger">{t("settings.gdpr.modal.banner")}</div>
      <label className="field">
        <span>
          {t("settings.gdpr.modal.typePre")} <b>STERGE</b> {t("settings.gdpr.modal.typePost")}
        </span>
        <input value={typed} onChange={(e) => setTyped(e.target.value)} aria-label="STERGE" />
      </label>
      <FormFoot
        saving={running}
        canSave={typed.trim().toUpperCase() === "STERGE"}
        closeLabel={t("settings.common.cancel")}
        onClose={onClose}
        busyLabel={t("settings.gdpr.modal.wiping")}
        saveLabel={t("settings.gdpr.modal.confirm")}
        onSave={wipe}
        tone="danger"
      />
    </Modal>
  );
}
