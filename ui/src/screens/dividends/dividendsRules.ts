import { trimmedOrNull } from "../../lib/format";

// What the dividends screen sends: the form's values turned into the commands' inputs.

export interface Dividend {
  id: string;
  distributionDate: string;
  paymentDate: string | null;
  grossAmount: string;
  taxRate: number;
  taxAmount: string;
  netAmount: string;
  taxDeadline: string;
  interim2025: boolean;
  shareholder: string | null;
  beneficiaryCnp: string | null;
  beneficiaryResident: boolean;
  beneficiaryType: string;
  beneficiaryCountry: string | null;
  beneficiaryForeignTaxId: string | null;
}

export interface DistributionValues {
  distributionDate: string;
  paymentDate: string;
  grossAmount: string;
  interim2025: boolean;
  shareholder: string;
  beneficiaryCnp: string;
  beneficiaryResident: boolean;
  beneficiaryType: "PF" | "PJ";
  exempt: boolean;
}

export interface BeneficiaryValues {
  paymentDate: string;
  shareholder: string;
  beneficiaryCnp: string;
  beneficiaryResident: boolean;
  beneficiaryType: "PF" | "PJ";
  beneficiaryCountry: string;
  beneficiaryForeignTaxId: string;
}

/** A CNP field keeps digits only, at most 13. */
export const cnpField = (typed: string): string => typed.replace(/\D/g, "").slice(0, 13);
/** A country field keeps letters only, upper case, at most 2. */
export const countryField = (typed: string): string =>
  typed
    .replace(/[^A-Za-z]/g, "")
    .toUpperCase()
    .slice(0, 2);
/** A year field keeps at most 4 digits; anything else leaves the previous value. */
export const yearField = (typed: string, previous: string): string => (/^\d{0,4}$/.test(typed) ? typed : previous);

/** The exemption counts only for a resident legal person. */
export const exemptApplies = (v: { beneficiaryResident: boolean; beneficiaryType: string }): boolean =>
  v.beneficiaryResident && v.beneficiaryType === "PJ";

export function dividendInput(companyId: string, v: DistributionValues) {
  return {
    companyId,
    distributionDate: v.distributionDate,
    paymentDate: trimmedOrNull(v.paymentDate),
    grossAmount: v.grossAmount.trim() === "" ? "0" : v.grossAmount.trim(),
    interim2025: v.interim2025,
    shareholder: trimmedOrNull(v.shareholder),
    beneficiaryCnp: trimmedOrNull(v.beneficiaryCnp),
    beneficiaryResident: v.beneficiaryResident,
    beneficiaryType: v.beneficiaryType,
    exemptArt434: exemptApplies(v) && v.exempt,
  };
}

export function beneficiaryValues(d: Dividend): BeneficiaryValues {
  return {
    paymentDate: d.paymentDate ?? "",
    shareholder: d.shareholder ?? "",
    beneficiaryCnp: d.beneficiaryCnp ?? "",
    beneficiaryResident: d.beneficiaryResident,
    beneficiaryType: d.beneficiaryType === "PJ" ? "PJ" : "PF",
    beneficiaryCountry: d.beneficiaryCountry ?? "",
    beneficiaryForeignTaxId: d.beneficiaryForeignTaxId ?? "",
  };
}

export function beneficiaryUpdate(id: string, companyId: string, v: BeneficiaryValues) {
  const foreign = !v.beneficiaryResident;
  return {
    id,
    companyId,
    paymentDate: trimmedOrNull(v.paymentDate),
    shareholder: trimmedOrNull(v.shareholder),
    beneficiaryCnp: trimmedOrNull(v.beneficiaryCnp),
    beneficiaryResident: v.beneficiaryResident,
    beneficiaryType: v.beneficiaryType,
    beneficiaryCountry: foreign ? trimmedOrNull(countryField(v.beneficiaryCountry)) : null,
    beneficiaryForeignTaxId: foreign ? trimmedOrNull(v.beneficiaryForeignTaxId.slice(0, 40)) : null,
  };
}

export interface ExportOutcome {
  path: string;
  written: boolean;
  dukAvailable: boolean;
  dukPassed: boolean;
  issues: { severity: string; message: string }[];
}

/** Which success text a written D207 gets: a validation is claimed only when one passed. */
export function d207Outcome(r: ExportOutcome): "validated" | "unvalidated" | "warnings" {
  if (r.dukAvailable && r.dukPassed) return "validated";
  if (!r.dukAvailable) return "unvalidated";
  return "warnings";
}
