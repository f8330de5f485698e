// The contact form's rules, kept apart from the screen so they can be tested as tables.
import type { CompanyLookup } from "../../../lib/types";
import { isCuiFormat, isForeignVatFormat, vatPrefix } from "../../../lib/validate";
import { isCountyCode } from "../../../lib/counties";
import { EU_COUNTRIES } from "../../../components/lineItems";

export type ContactType = "CUSTOMER" | "SUPPLIER" | "BOTH";
export const CONTACT_TYPES: ContactType[] = ["CUSTOMER", "SUPPLIER", "BOTH"];

export interface Contact {
  id: string;
  companyId: string;
  contactType: string;
  cui: string | null;
  legalName: string;
  vatPayer: boolean;
  isIndividual: boolean;
  cashVat: boolean;
  address: string | null;
  city: string | null;
  county: string | null;
  country: string;
  email: string | null;
  phone: string | null;
  currency: string | null;
  iban: string | null;
  bankName: string | null;
  swift: string | null;
  paymentTermDays: number | null;
}

/** The register's answer as the contact form reads it. */
export interface RegisterAnswer extends CompanyLookup {
  active: boolean;
  efacturaRegistered: boolean;
}

export interface ViesAnswer {
  valid: boolean;
  name?: string | null;
  address?: string | null;
}

export const CURRENCIES = ["RON", "EUR", "USD", "GBP", "CHF"];

export const COUNTRIES: [code: string, name: string][] = [
  ["RO", "România"],
  ["AT", "Austria"],
  ["BE", "Belgia"],
  ["BG", "Bulgaria"],
  ["HR", "Croația"],
  ["CY", "Cipru"],
  ["CZ", "Cehia"],
  ["DK", "Danemarca"],
  ["EE", "Estonia"],
  ["FI", "Finlanda"],
  ["FR", "Franța"],
  ["DE", "Germania"],
  ["GR", "Grecia"],
  ["HU", "Ungaria"],
  ["IE", "Irlanda"],
  ["IT", "Italia"],
  ["LV", "Letonia"],
  ["LT", "Lituania"],
  ["LU", "Luxemburg"],
  ["MT", "Malta"],
  ["NL", "Olanda"],
  ["PL", "Polonia"],
  ["PT", "Portugalia"],
  ["SK", "Slovacia"],
  ["SI", "Slovenia"],
  ["ES", "Spania"],
  ["SE", "Suedia"],
  ["GB", "Marea Britanie"],
  ["CH", "Elveția"],
  ["NO", "Norvegia"],
  ["US", "Statele Unite"],
  ["MD", "Republica Moldova"],
];

export interface ContactValues {
  cui: string;
  contactType: ContactType;
  legalName: string;
  isIndividual: boolean;
  vatPayer: boolean;
  cashVat: boolean;
  currency: string;
  address: string;
  city: string;
  county: string;
  country: string;
  email: string;
  phone: string;
  iban: string;
  bankName: string;
  swift: string;
  paymentTermDays: string;
}

export const EMPTY_CONTACT: ContactValues = {
  cui: "",
  contactType: "CUSTOMER",
  legalName: "",
  isIndividual: false,
  vatPayer: false,
  cashVat: false,
  currency: "RON",
  address: "",
  city: "",
  county: "",
  country: "RO",
  email: "",
  phone: "",
  iban: "",
  bankName: "",
  swift: "",
  paymentTermDays: "",
};

const OPTIONAL_TEXTS = ["cui", "address", "city", "county", "email", "phone", "iban", "bankName", "swift"] as const;

export function fromContact(c: Contact): ContactValues {
  const type = CONTACT_TYPES.find((k) => k === c.contactType) ?? "CUSTOMER";
  return {
    cui: c.cui ?? "",
    contactType: type,
    legalName: c.legalName,
    isIndividual: c.isIndividual,
    vatPayer: c.vatPayer,
    cashVat: c.cashVat,
    currency: c.currency || "RON",
    address: c.address ?? "",
    city: c.city ?? "",
    county: c.county ?? "",
    country: c.country || "RO",
    email: c.email ?? "",
    phone: c.phone ?? "",
    iban: c.iban ?? "",
    bankName: c.bankName ?? "",
    swift: c.swift ?? "",
    paymentTermDays: c.paymentTermDays == null ? "" : String(c.paymentTermDays),
  };
}

export const isForeign = (country: string) => country !== "RO";

/** The CUI upper-cased with one leading "RO" dropped: the digits the register knows. */
export function cuiKey(cui: string): string {
  const upper = cui.trim().toUpperCase();
  return upper.startsWith("RO") ? upper.slice(2) : upper;
}

/**
 * What VIES is asked: the form's country, or a two-letter prefix of the CUI for a Romanian
 * form. VIES knows only the member states, so a number of any other country asks nothing.
 */
export function viesQuery(cui: string, country: string): { countryCode: string; vatNumber: string } | null {
  const code = cui.toUpperCase().replace(/\s+/g, "");
  const prefixed = /^[A-Z]{2}/.test(code) ? code.slice(0, 2) : "";
  const countryCode = country && country !== "RO" ? country : prefixed === "EL" ? "GR" : prefixed;
  if (!countryCode || countryCode === "RO") return null;
  if (!(EU_COUNTRIES as readonly string[]).includes(countryCode)) return null;
  const prefix = vatPrefix(countryCode);
  const vatNumber = code.startsWith(prefix) || code.startsWith(countryCode) ? code.slice(2) : code;
  return vatNumber ? { countryCode, vatNumber } : null;
}

export type CuiAction =
  { kind: "anaf"; key: string } | { kind: "vies"; key: string; countryCode: string; vatNumber: string };

/**
 * What the CUI's button starts: the register for a Romanian legal person with a CUI of
 * 2 to 10 digits, VIES for a foreign one; nothing for a private person. `key` names
 * the request, so leaving the field again unchanged can skip it.
 */
export function cuiAction(v: Pick<ContactValues, "cui" | "country" | "isIndividual">): CuiAction | null {
  if (v.isIndividual) return null;
  if (isForeign(v.country)) {
    const q = viesQuery(v.cui, v.country);
    return q ? { kind: "vies", key: `${q.countryCode} ${q.vatNumber}`, ...q } : null;
  }
  return isCuiFormat(v.cui) ? { kind: "anaf", key: cuiKey(v.cui) } : null;
}

/** Leaving the field starts the same action, unless it is the one last started that way. */
export function actionOnLeave(
  v: Pick<ContactValues, "cui" | "country" | "isIndividual">,
  last: string | null,
): CuiAction | null {
  const action = cuiAction(v);
  return action && action.key !== last ? action : null;
}

/** The first refusal of the save rules, as a text key, or null. */
export function saveError(v: ContactValues): string | null {
  if (!v.legalName.trim()) return "contacts.form.errName";
  if (v.cui.trim()) {
    if (isForeign(v.country) && !isForeignVatFormat(v.cui, v.country)) return "contacts.form.errVat";
    if (!isForeign(v.country) && !isCuiFormat(v.cui)) return "contacts.form.errCui";
  }
  if (!isForeign(v.country) && v.county.trim() && !isCountyCode(v.county)) return "contacts.form.errCounty";
  const term = v.paymentTermDays.trim();
  if (term && !(/^\d+$/.test(term) && Number.isSafeInteger(Number(term)))) return "contacts.form.errTerm";
  return null;
}

/**
 * The `input` of create_contact (with `companyId`) or update_contact. Optional texts are
 * trimmed and left out when empty; on an edit, a text the user emptied is sent as "",
 * since a left-out key keeps the stored value.
 */
export function contactInput(
  v: ContactValues,
  target: { companyId: string } | { stored: Contact },
): Record<string, unknown> {
  const input: Record<string, unknown> = "companyId" in target ? { companyId: target.companyId } : {};
  input.contactType = v.contactType;
  input.legalName = v.legalName.trim();
  input.isIndividual = v.isIndividual;
  input.vatPayer = v.vatPayer;
  input.cashVat = v.cashVat;
  input.country = v.country;
  for (const k of OPTIONAL_TEXTS) {
    const text = v[k].trim();
    if (text) input[k] = text;
    else if ("stored" in target && target.stored[k]) input[k] = "";
  }
  if (v.currency) input.currency = v.currency;
  const term = v.paymentTermDays.trim();
  if (term) input.paymentTermDays = Number(term);
  return input;
}
