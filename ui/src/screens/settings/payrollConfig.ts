// The fourteen values of the payroll configuration card: the field sent, the field read,
// and the screen's default.

export interface PayrollField {
  send: string;
  read: string;
  label: string;
  fallback: string;
  group: "account" | "diurna";
}

const account = (send: string, read: string, fallback: string): PayrollField => ({
  send,
  read,
  label: `accountMap.${read}`,
  fallback,
  group: "account",
});
const diurna = (send: string, label: string, fallback: string): PayrollField => ({
  send,
  read: send,
  label: `diurna.${label}`,
  fallback,
  group: "diurna",
});

export const PAYROLL_FIELDS: PayrollField[] = [
  account("contCheltuieliSalarii", "cheltuieliSalarii", "641"),
  account("contSalariiDatorate", "salariiDatorate", "421"),
  account("contCas", "cas", "4315"),
  account("contCass", "cass", "4316"),
  account("contImpozit", "impozit", "444"),
  account("contCheltuieliCam", "cheltuieliCam", "646"),
  account("contCam", "cam", "436"),
  account("contConcedii", "concedii", "4373"),
  account("contCheltuieliConcedii", "cheltuieliConcedii", "6458"),
  account("contNetCasa", "netCasa", "5311"),
  account("contNetBanca", "netBanca", "5121"),
  diurna("diurnaInterna", "interna", "23.00"),
  diurna("diurnaPlafonNeimpozabil", "plafonNeimpozabil", "57.50"),
  diurna("diurnaCazare", "cazare", "265.00"),
];

export type PayrollValues = Record<string, string>;

export function defaultPayrollValues(): PayrollValues {
  return Object.fromEntries(PAYROLL_FIELDS.map((f) => [f.read, f.fallback]));
}

/** The effective values of an answer, the defaults where it has none. */
export function payrollValuesOf(answer: Record<string, unknown> | undefined): PayrollValues {
  const out = defaultPayrollValues();
  for (const f of PAYROLL_FIELDS) {
    const v = answer?.[f.read];
    if (typeof v === "string" || typeof v === "number") out[f.read] = String(v);
  }
  return out;
}

/** What a save sends: each trimmed text, or null when it is empty or the default. */
export function payrollInput(values: PayrollValues): Record<string, string | null> {
  return Object.fromEntries(
    PAYROLL_FIELDS.map((f) => {
      const v = (values[f.read] ?? "").trim();
      return [f.send, v === "" || v === f.fallback ? null : v];
    }),
  );
}
