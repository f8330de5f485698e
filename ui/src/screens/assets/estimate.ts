// The screen's own straight-line view of an asset: what it would have charged by a month,
// used for the summary, the tabs and the columns before the back end's run says otherwise.
import { type Dec, divRound, mul, parseDec, sub, ZERO } from "../../lib/decimal";

export interface EstimatedAsset {
  acquisitionCost: string;
  lifeMonths: number;
  startUpDate: string;
  dateOfAcquisition: string;
  disposalDate: string | null;
}

export interface Estimate {
  cost: Dec;
  monthly: Dec;
  monthsCharged: number;
  accumulated: Dec;
  remaining: Dec;
  fullyDepreciated: boolean;
}

function yearMonth(text: string | null | undefined): [number, number] | null {
  const m = /^(\d{4})-(\d{2})/.exec(text ?? "");
  return m ? [Number(m[1]), Number(m[2])] : null;
}

export function estimate(a: EstimatedAsset, year: number, month: number): Estimate {
  const cost = parseDec(a.acquisitionCost ?? "") ?? ZERO;
  const life = a.lifeMonths > 0 ? Math.floor(a.lifeMonths) : 0;
  const lifeDec: Dec = { digits: BigInt(life), scale: 0 };
  const monthly = life > 0 ? (divRound(cost, lifeDec, 2) ?? ZERO) : ZERO;
  const start = yearMonth(a.startUpDate) ?? yearMonth(a.dateOfAcquisition);
  let charged = 0;
  if (start && life > 0) {
    let ref: [number, number] = [year, month];
    const disposed = yearMonth(a.disposalDate);
    if (disposed && disposed[0] * 12 + disposed[1] < ref[0] * 12 + ref[1]) ref = disposed;
    charged = (ref[0] - start[0]) * 12 + (ref[1] - start[1]);
    charged = Math.min(Math.max(charged, 0), life);
  }
  // Cost × months ÷ life in one rounding, so a fully charged asset ends at exactly its cost.
  const accumulated =
    life > 0 ? (divRound(mul(cost, { digits: BigInt(charged), scale: 0 }), lifeDec, 2) ?? ZERO) : ZERO;
  return {
    cost,
    monthly,
    monthsCharged: charged,
    accumulated,
    remaining: sub(cost, accumulated),
    fullyDepreciated: life > 0 && charged >= life,
  };
}

/** The month distance from the start-up month to the given month; null without a start. */
export function monthsFromStart(a: EstimatedAsset, year: number, month: number): number | null {
  const start = yearMonth(a.startUpDate) ?? yearMonth(a.dateOfAcquisition);
  return start ? (year - start[0]) * 12 + (month - start[1]) : null;
}

export interface PreviewRow<A> {
  asset: A;
  /** The depreciation account the note credits: 281 and the class digit of the asset's account. */
  amortAccount: string;
  amount: Dec;
}

/**
 * What a run of the month would post, estimated: the active assets with a life and a start
 * whose month distance to the given month lies within their life (the first charge falls in
 * the month after start-up), each with its straight-line monthly amount.
 */
export function runPreview<A extends EstimatedAsset & { active: boolean; accountId: string }>(
  assets: A[],
  year: number,
  month: number,
): PreviewRow<A>[] {
  return assets
    .filter((a) => {
      if (!a.active || !(a.lifeMonths > 0)) return false;
      const distance = monthsFromStart(a, year, month);
      return distance !== null && distance >= 1 && distance <= a.lifeMonths;
    })
    .map((a) => ({
      asset: a,
      amortAccount: `281${a.accountId.trim().charAt(2) || "x"}`,
      amount: estimate(a, year, month).monthly,
    }));
}
