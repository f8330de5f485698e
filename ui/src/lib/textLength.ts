// A text's length as the e-invoice rules count it: characters, not bytes, with each run of
// blanks counted once and the blanks at either end left out (as the validation measures it).
export function textLength(text: string): number {
  return [...text.replace(/^[ \t\n\r]+|[ \t\n\r]+$/g, "").replace(/[ \t\n\r]+/g, " ")].length;
}

/** The texts of an invoice the e-invoice limits, and their limits. */
export const TEXT_LIMITS = { lineName: 100, notes: 300 } as const;
