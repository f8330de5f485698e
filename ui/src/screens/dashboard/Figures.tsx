// The key figures of the dashboard: an amount that counts up as it arrives, the six months of
// cash as small bars, and the ageing buckets of what is owed.
import { type ReactNode, useLayoutEffect, useRef } from "react";
import { useTranslation } from "react-i18next";
import { formatDec, fromNumber } from "../../lib/decimal";
import { formatInteger, toNumber } from "../../lib/format";
import { bucketWidths, countingText, isMissingCommand } from "./dashboard";
import type { Aging } from "./answers";

/** An amount in lei with its bani, never rounded to whole lei. */
export const lei = (value: number) => formatDec(fromNumber(value));

/**
 * The amount of a figure: counts up from 0 over half a second unless motion is reduced. The
 * frames write the element's text themselves: drawing the figure again for each of them would
 * hold up the figures still arriving.
 */
function Amount({ value }: { value: number | null }) {
  const shown = useRef<HTMLElement>(null);
  const text = value === null ? "—" : `${lei(value)} RON`;
  useLayoutEffect(() => {
    const element = shown.current;
    if (value === null || !element) return;
    if (window.matchMedia?.("(prefers-reduced-motion: reduce)").matches) return;
    const start = performance.now();
    let frame = 0;
    const write = (p: number) => {
      element.textContent = `${p < 1 ? countingText(value * (1 - (1 - p) ** 3)) : lei(value)} RON`;
    };
    const step = (now: number) => {
      const p = Math.min(1, (now - start) / 500);
      write(p);
      if (p < 1) frame = requestAnimationFrame(step);
    };
    // From 0 before the first paint, never the final amount first.
    write(0);
    frame = requestAnimationFrame(step);
    // A new amount (or none) is already written by the render that brought it.
    return () => cancelAnimationFrame(frame);
  }, [value]);
  return (
    <strong className="dash-number" ref={shown}>
      {text}
    </strong>
  );
}

export function Figure({
  id,
  label,
  query,
  value,
  children,
}: {
  id: string;
  label: string;
  query: { error: unknown };
  value: number | null;
  children?: ReactNode;
}) {
  const { t } = useTranslation();
  const missing = isMissingCommand(query.error);
  return (
    <section className="card dash-figure" data-figure={id} data-later={missing || undefined}>
      <span className="muted">{label}</span>
      {missing ? (
        <p className="muted">{t("dashboard.later")}</p>
      ) : (
        <>
          <Amount value={value} />
          {children}
        </>
      )}
    </section>
  );
}

export function CashBars({ values }: { values: number[] }) {
  const largest = Math.max(...values.map(Math.abs), 0);
  return (
    <svg viewBox="0 0 120 28" width={120} height={28} aria-hidden="true">
      {values.map((v, i) => {
        const h = Math.max(2, largest > 0 ? Math.round((Math.abs(v) / largest) * 24) : 2);
        return (
          <rect
            // biome-ignore lint/suspicious/noArrayIndexKey: one bar per month, in order
            key={i}
            x={i * 20}
            y={28 - h}
            width={16}
            height={h}
            fill={v < 0 ? "var(--danger)" : "var(--accent)"}
            opacity={i === values.length - 1 ? 1 : 0.35}
          />
        );
      })}
    </svg>
  );
}

const BUCKETS = ["current", "d130", "d3160", "d6190", "over90"] as const;

export function Buckets({ totals }: { totals: Aging["totals"] }) {
  const { t } = useTranslation();
  const values = BUCKETS.map((b) => toNumber(totals[b]));
  const widths = bucketWidths(values);
  if (!widths) return null;
  return (
    <div className="dash-buckets">
      {BUCKETS.map((b, i) => (
        <span
          key={b}
          className={`bucket ${b}`}
          style={{ width: `${widths[i]}%` }}
          title={`${t(`dashboard.buckets.${b}`)} ${formatInteger(Math.round(values[i]))} RON`}
        />
      ))}
    </div>
  );
}
