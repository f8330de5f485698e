// What the ledger screen's tabs share: an amount cell and the range every tab reads.
import { formatAmount, toNumber } from "../../lib/format";

export function Amount({ value }: { value: string }) {
  return Math.abs(toNumber(value)) < 0.005 ? <span className="muted">—</span> : <span>{formatAmount(value)}</span>;
}

export interface RangeProps {
  companyId: string;
  from: string;
  to: string;
}

/** A tab of the screen: drawn once opened, and asking for its report only while shown. */
export interface TabProps extends RangeProps {
  active: boolean;
}
