// The quantities the production screen computes itself: a voucher's component quantity and
// the preview of fixed overhead a run leaves unabsorbed.
import { compare, type Dec, divRound, mul, parseDec, round, sub, ZERO } from "../../lib/decimal";

const dec = (text: string | null | undefined) => parseDec((text ?? "").trim()) ?? ZERO;

/** The component quantity of a run: per-run quantity × produced / output, 6 decimals. */
export function scaledQty(lineQty: string, produced: string, output: string): Dec {
  const out = dec(output);
  const q = dec(lineQty);
  if (compare(out, ZERO) <= 0) return round(q, 6);
  return divRound(mul(q, dec(produced)), out, 6) ?? ZERO;
}

/** Fixed overhead left out of the product's cost: fixed × (1 − min(1, qty / capacity)). */
export function unabsorbedPreview(fixed: string, capacity: string, qty: string): Dec {
  const f = dec(fixed);
  const c = dec(capacity);
  const q = dec(qty);
  if (compare(f, ZERO) <= 0 || compare(c, ZERO) <= 0 || compare(q, ZERO) <= 0) return ZERO;
  if (compare(q, c) >= 0) return ZERO;
  const absorbed = divRound(mul(f, q), c, 2) ?? ZERO;
  return sub(f, absorbed);
}
