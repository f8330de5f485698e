// Records as the back end answers them.
export interface Company {
  id: string;
  cui: string;
  legalName: string;
  tradeName?: string | null;
  registryNumber?: string | null;
  vatPayer: boolean;
  cashVat?: boolean;
  vatPeriod?: "monthly" | "quarterly";
  address: string;
  city: string;
  county: string;
  postalCode?: string | null;
  country?: string | null;
  email?: string | null;
  phone?: string | null;
  contactPerson?: string | null;
  iban?: string | null;
  bankName?: string | null;
  invoiceSeries: string;
  lastInvoiceNumber: number;
  spvEnabled: boolean;
  taxRegime: string;
}

export interface CompanyLookup {
  cui: string;
  legalName: string;
  address: string;
  city: string;
  county: string;
  postalCode?: string | null;
  registryNumber?: string | null;
  vatPayer: boolean;
  cashVat: boolean;
}

export interface User {
  id: string;
  username: string;
  role: string;
  isActive: boolean;
  lockedUntil?: number | null;
  lastLogin?: number | null;
}

/** The one default invoice series, as the back end's. */
export const DEFAULT_SERIES = "FACT";
