import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useCan } from "../../components/useCan";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { api } from "../../api";
import { confirmDialog } from "../../lib/dialog";
import { formatPeriodName, formatUnixShort } from "../../lib/format";
import { toast } from "../../lib/toast";
import { useAppState } from "../../state/appState";
import { SettingsCard } from "./parts";
import { MonthInput } from "../../components/MonthInput";

interface PeriodLock {
  id: string;
  period: string;
  lockedAt: number;
  source: string;
  lockedBy: string | null;
  note: string | null;
}

/** What a lock freezes, by the kind of return that holds it (a lock by hand: the whole month). */
function lockScope(source: string): "payroll" | "vat" | "books" {
  const kind = source.slice(source.indexOf(":") + 1);
  if (["D112", "D205", "D207"].includes(kind)) return "payroll";
  if (["D300", "D301", "D390", "D394"].includes(kind)) return "vat";
  return "books";
}

/** The active company's locked months: listed, unlocked, and locked by hand. */
export function PeriodLocksCard() {
  const { t, i18n } = useTranslation();
  const can = useCan();
  const qc = useQueryClient();
  const companyId = useAppState((s) => s.activeCompanyId) ?? "";
  const key = ["periodLocks", companyId];
  const [unlocking, setUnlocking] = useState<string | null>(null);
  const [month, setMonth] = useState("");
  const q = useQuery<PeriodLock[]>({ queryKey: key, queryFn: () => api.gl.listPeriodLocks(companyId) });

  const source = (lock: PeriodLock) => {
    const base = lock.source.startsWith("declaration:")
      ? t("settings.periodLocks.source.declaration", { code: lock.source.slice("declaration:".length) })
      : lock.source === "manual"
        ? t("settings.periodLocks.source.manual")
        : lock.source;
    return lock.note ? `${base} (${lock.note})` : base;
  };
  const covers = (lock: PeriodLock) => t(`settings.periodLocks.covers.${lockScope(lock.source)}`);
  const unlock = async (l: PeriodLock) => {
    const period = formatPeriodName(l.period, i18n.language);
    if (
      !(await confirmDialog(
        t("settings.periodLocks.confirmMsg", { period, lock: source(l), covers: covers(l) }),
        t("settings.periodLocks.confirmTitle"),
      ))
    )
      return;
    setUnlocking(l.id);
    try {
      await api.gl.unlockPeriod(companyId, l.period, l.source);
      toast.success(t("settings.periodLocks.unlocked", { period }));
    } catch (err) {
      toast.fail(err, t("settings.periodLocks.unlockError", { period }));
    } finally {
      setUnlocking(null);
      await qc.invalidateQueries({ queryKey: key });
    }
  };
  const lock = async () => {
    if (!month) return;
    try {
      await api.gl.lockPeriod(companyId, month, null);
      toast.success(t("settings.periodLocks.locked", { period: formatPeriodName(month, i18n.language) }));
      await qc.invalidateQueries({ queryKey: key });
    } catch (err) {
      toast.fail(err, t("settings.periodLocks.lockError", { period: formatPeriodName(month, i18n.language) }));
    }
  };

  return (
    <SettingsCard id="periodLocks" title={t("settings.periodLocks.title")}>
      <p className="muted">{t("settings.periodLocks.desc")}</p>
      {q.isLoading ? (
        <p className="muted">{t("settings.periodLocks.loading")}</p>
      ) : (q.data ?? []).length === 0 ? (
        <p className="muted">{t("settings.periodLocks.empty")}</p>
      ) : (
        <table className="table compact">
          <tbody>
            {(q.data ?? []).map((l) => (
              <tr key={l.id} data-period={l.period}>
                <td>
                  <b>{formatPeriodName(l.period, i18n.language)}</b>
                </td>
                <td>{source(l)}</td>
                <td className="muted">{covers(l)}</td>
                <td>{formatUnixShort(l.lockedAt)}</td>
                <td>
                  {can("unlock_period") ? (
                    <button className="btn small" disabled={unlocking === l.id} onClick={() => void unlock(l)}>
                      {unlocking === l.id ? t("settings.periodLocks.unlocking") : t("settings.periodLocks.unlock")}
                    </button>
                  ) : null}
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
      <div className="row">
        <MonthInput ariaLabel={t("settings.periodLocks.lockMonth")} value={month} onChange={(x) => setMonth(x)} />
        {can("lock_period") ? (
          <button className="btn small" disabled={!month} onClick={() => void lock()}>
            {t("settings.periodLocks.lock")}
          </button>
        ) : null}
      </div>
    </SettingsCard>
  );
}
