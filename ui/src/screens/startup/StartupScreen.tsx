import { useTranslation } from "react-i18next";
import type { StartupProgress } from "./progress";

const STEPS = ["opening", "upgrading", "recovery", "stock_transfers"];

/** What the window shows while the program opens its books, and a start that failed. */
export function StartupScreen({ progress }: { progress: StartupProgress }) {
  const { t } = useTranslation();
  if (progress.state === "failed") {
    return (
      <div className="auth-screen">
        <div className="auth-card stack" role="alert">
          <div className="brand">
            <span className="mark">T</span> Tovanel
          </div>
          <h2>{t("shell.startup.failedTitle")}</h2>
          <p className="form-error">{progress.error}</p>
          <p className="muted">{t("shell.startup.failedHint")}</p>
        </div>
      </div>
    );
  }
  const percent = Math.round(progress.percent ?? 0);
  const step = STEPS.includes(progress.step ?? "") ? progress.step : "other";
  return (
    <div className="auth-screen">
      <div className="auth-card stack" aria-busy="true" data-testid="startup">
        <div className="brand">
          <span className="mark">T</span> Tovanel
        </div>
        <h2>{t("shell.startup.title")}</h2>
        <p>{t(`shell.startup.step.${step}`)}</p>
        <div
          className="startup-bar"
          role="progressbar"
          aria-label={t(`shell.startup.step.${step}`)}
          aria-valuemin={0}
          aria-valuemax={100}
          aria-valuenow={percent}
        >
          <div style={{ width: `${percent}%` }} />
        </div>
        <p className="muted">{t("shell.startup.done", { percent })}</p>
      </div>
    </div>
  );
}
