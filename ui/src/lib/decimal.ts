// Exact decimals for money on the screen, computed by the same rules as the back end's
// Decimal so that a total shown before saving is the total stored after it.

/** digits × 10^-scale; the scale is the number of decimals the value carries. */
export interface Dec {
  digits: bigint;
  scale: number;
}

const MAX_SCALE = 28;
// Magnitudes from 2^96 / 10^0 upward do not fit the back end's decimal.
const MAX_MANTISSA = (1n << 96n) - 1n;
const TWO_52 = 1n << 52n;

export const ZERO: Dec = { digits: 0n, scale: 0 };

function pow10(n: number): bigint {
  return 10n ** BigInt(n);
}

function stripZeros(d: Dec, minScale = 0): Dec {
  let { digits, scale } = d;
  while (scale > minScale && digits % 10n === 0n) {
    digits /= 10n;
    scale--;
  }
  return { digits, scale };
}

/** Drops the last decimal, rounding half up on the dropped digit (away from zero). */
function dropDigit({ digits, scale }: Dec): Dec {
  const neg = digits < 0n;
  const abs = neg ? -digits : digits;
  let q = abs / 10n;
  if (abs % 10n >= 5n) q += 1n;
  return { digits: neg ? -q : q, scale: scale - 1 };
}

/**
 * A float as a decimal without its binary noise: its exact value, shortened one digit at a
 * time while its mantissa is 2^52 or more, then without trailing zeros. 0.1 gives 0.1 and
 * 10.0 gives 10. Not finite or out of range gives 0.
 */
export function fromNumber(x: number): Dec {
  if (!Number.isFinite(x) || x === 0) return ZERO;
  const view = new DataView(new ArrayBuffer(8));
  view.setFloat64(0, x);
  const bits = view.getBigUint64(0);
  const neg = bits >> 63n === 1n;
  const exp = Number((bits >> 52n) & 0x7ffn);
  const frac = bits & ((1n << 52n) - 1n);
  const mant = exp === 0 ? frac : frac | (1n << 52n);
  const e2 = (exp === 0 ? 1 : exp) - 1075;
  let d: Dec;
  if (e2 >= 0) {
    d = { digits: mant << BigInt(e2), scale: 0 };
  } else {
    // mant / 2^k = mant × 5^k / 10^k
    const k = -e2;
    d = { digits: mant * 5n ** BigInt(k), scale: k };
  }
  while (d.scale > 0 && (d.digits >= TWO_52 || d.scale > MAX_SCALE)) d = dropDigit(d);
  if (d.digits > MAX_MANTISSA) return ZERO;
  d = stripZeros(d);
  return neg ? { digits: -d.digits, scale: d.scale } : d;
}

/** A decimal text such as "-12.50" (point or comma); null when it is not one. */
export function parseDec(text: string): Dec | null {
  const m = /^\s*([+-]?)(\d*)(?:[.,](\d*))?\s*$/.exec(text);
  if (!m || (m[2] === "" && (m[3] ?? "") === "")) return null;
  const decimals = m[3] ?? "";
  const digits = BigInt((m[2] || "0") + decimals);
  return { digits: m[1] === "-" ? -digits : digits, scale: decimals.length };
}

function align(a: Dec, b: Dec): [bigint, bigint, number] {
  const scale = Math.max(a.scale, b.scale);
  return [a.digits * pow10(scale - a.scale), b.digits * pow10(scale - b.scale), scale];
}

/** A sum carries the larger of the two scales. */
export function add(a: Dec, b: Dec): Dec {
  const [x, y, scale] = align(a, b);
  return { digits: x + y, scale };
}

export function sub(a: Dec, b: Dec): Dec {
  return add(a, { digits: -b.digits, scale: b.scale });
}

/** A product carries the sum of the scales. */
export function mul(a: Dec, b: Dec): Dec {
  let d: Dec = { digits: a.digits * b.digits, scale: a.scale + b.scale };
  while (d.scale > MAX_SCALE) d = dropDigit(d);
  return d;
}

/** ÷ 100: at least the dividend's decimals, and more only as far as needed to be exact. */
export function div100(a: Dec): Dec {
  return stripZeros({ digits: a.digits, scale: a.scale + 2 }, a.scale);
}

/** Rounded to n decimals, halves away from zero; only when it carries more than n. */
export function round(a: Dec, n: number): Dec {
  let d = a;
  if (d.scale <= n) return d;
  // One rounding at the n-th decimal, not a chain of digit drops.
  const cut = pow10(d.scale - n);
  const neg = d.digits < 0n;
  const abs = neg ? -d.digits : d.digits;
  let q = abs / cut;
  if ((abs % cut) * 2n >= cut) q += 1n;
  d = { digits: neg ? -q : q, scale: n };
  return d;
}

/** a / b rounded to n decimals, halves away from zero; null when b is zero. */
export function divRound(a: Dec, b: Dec, n: number): Dec | null {
  if (b.digits === 0n) return null;
  const num = a.digits * pow10(b.scale + n);
  const den = b.digits * pow10(a.scale);
  const neg = num < 0n !== den < 0n;
  const x = num < 0n ? -num : num;
  const y = den < 0n ? -den : den;
  let q = x / y;
  if ((x % y) * 2n >= y) q += 1n;
  return { digits: neg ? -q : q, scale: n };
}

export function compare(a: Dec, b: Dec): number {
  const [x, y] = align(a, b);
  return x < y ? -1 : x > y ? 1 : 0;
}

export function isZero(a: Dec): boolean {
  return a.digits === 0n;
}

/** The plain text with the decimals it carries: 59.97, 15.0, 20, -0.5. */
export function toText({ digits, scale }: Dec): string {
  const neg = digits < 0n;
  const abs = (neg ? -digits : digits).toString().padStart(scale + 1, "0");
  const int = abs.slice(0, abs.length - scale);
  const frac = abs.slice(abs.length - scale);
  return `${neg ? "-" : ""}${int}${scale > 0 ? `.${frac}` : ""}`;
}

/** Romanian money form "1.234,56" (exactly `decimals` decimals, halves away from zero). */
export function formatDec(value: Dec, decimals = 2): string {
  let d = round(value, decimals);
  d = { digits: d.digits * pow10(decimals - d.scale), scale: decimals };
  const neg = d.digits < 0n;
  const abs = (neg ? -d.digits : d.digits).toString().padStart(decimals + 1, "0");
  const int = abs.slice(0, abs.length - decimals).replace(/\B(?=(\d{3})+(?!\d))/g, ".");
  const frac = abs.slice(abs.length - decimals);
  return `${neg ? "-" : ""}${int}${decimals > 0 ? `,${frac}` : ""}`;
}

/** A stored decimal text in the money form; unreadable as 0. */
export function formatMoneyText(text: string | null | undefined, decimals = 2): string {
  return formatDec(parseDec(text ?? "") ?? ZERO, decimals);
}
