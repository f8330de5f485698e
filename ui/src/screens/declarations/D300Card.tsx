// The VAT return's card on the desk: the balance, the checks run before filing, and the buttons
// that compute, extract and open the official export.
import { useTranslation } from "react-i18next";
import { Chip, QueryErrorBanner } from "../../components/ui";
import { formatDec } from "../../lib/decimal";

/** A whole-lei row of the return without its sign, as the desk shows money: "4.434,00 RON". */
export function wholeLei(value: number): string {
  return `${formatDec({ digits: BigInt(Math.abs(value)), scale: 0 })} RON`;
}
import { formatDateList } from "../../lib/format";
import { type D300Result, type Overrides, preflightLine, returnPosition, type ValidationIssue } from "./rules";

export function D300Card({
  label,
  due,
  result,
  overrides,
  refused,
  preflight,
  busy,
  hasData,
  nil,
  canOfficial,
  onCompute,
  onExtract,
  onDialog,
}: {
  label: string;
  due: string;
  result: D300Result | null;
  overrides: Overrides | null;
  refused: boolean;
  preflight: { data?: ValidationIssue[]; isError: boolean; error: unknown; refetch: () => unknown };
  busy: string | null;
  hasData: boolean;
  nil: boolean;
  canOfficial: boolean;
  onCompute: () => void;
  onExtract: () => void;
  onDialog: () => void;
}) {
  const { t } = useTranslation();
  const position = returnPosition(result, overrides);
  const recover = position !== null && position.period < 0;
  const line = preflightLine(preflight.data);
  return (
    <section className="card decl-card" data-decl="D300" data-testid="d300-card">
      <div className="card-head">
        <h2>
          <span className="decl-code">D300</span> {t("declarations.d300.title")}
        </h2>
        {refused ? (
          <Chip tone="danger">{t("declarations.card.dukErrors")}</Chip>
        ) : result ? (
          <Chip tone="warn">{t("declarations.card.toFile")}</Chip>
        ) : (
          <Chip>{t("declarations.card.notComputed")}</Chip>
        )}
      </div>
      <dl>
        <dt>{t("declarations.card.period")}</dt>
        <dd>{label}</dd>
        <dt>{t("declarations.card.due")}</dt>
        <dd data-testid="due-D300">{formatDateList(due)}</dd>
        <dt>{recover ? t("declarations.d300.toRecover") : t("declarations.d300.toPay")}</dt>
        <dd data-testid="d300-card-balance">{position ? wholeLei(position.period) : "—"}</dd>
        {position && position.end !== null ? (
          <>
            <dt>{position.end < 0 ? t("declarations.d300.endRecover") : t("declarations.d300.endPay")}</dt>
            <dd data-testid="d300-card-end">{wholeLei(position.end)}</dd>
          </>
        ) : null}
      </dl>
      <div className="decl-third" data-testid="d300-preflight">
        {preflight.isError ? (
          <QueryErrorBanner error={preflight.error} onRetry={() => void preflight.refetch()} />
        ) : line.kind === "clean" ? (
          <span className="ok-text">{t("declarations.d300.preflightClean")}</span>
        ) : line.kind === "errors" ? (
          <span className="danger-text">{t("declarations.d300.preflightErrors", { count: line.count })}</span>
        ) : (
          <span className="ok-text">{t("declarations.d300.preflightWarnings", { count: line.count })}</span>
        )}
      </div>
      <div className="row">
        <button className="btn primary" disabled={busy !== null} onClick={onCompute}>
          {busy === "compute" ? t("declarations.card.computing") : t("declarations.card.compute")}
        </button>
        <button
          className="btn"
          disabled={!hasData || busy !== null}
          title={t("declarations.d300.extractTip")}
          onClick={onExtract}
        >
          {t("declarations.d300.extract")}
        </button>
        <button className="btn" disabled={!canOfficial || busy !== null} onClick={onDialog}>
          {t("declarations.card.viewEditXml")}
        </button>
        <button
          className="btn"
          disabled={!canOfficial || busy !== null}
          title={t("declarations.d300.officialTip")}
          onClick={onDialog}
        >
          {t("declarations.d300.official")}
        </button>
      </div>
      {nil ? (
        <p className="muted small" data-testid="d300-nil">
          {t("declarations.d300.nilNote")}
        </p>
      ) : null}
    </section>
  );
}
