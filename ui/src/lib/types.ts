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

/** An issued invoice as the list answers it. */
export interface Invoice {
  id: string;
  companyId: string;
  contactId: string;
  series: string;
  number: number;
  fullNumber: string;
  issueDate: string;
  dueDate: string;
  currency: string;
  exchangeRate: number | null;
  subtotalAmount: string;
  vatAmount: string;
  totalAmount: string;
  /** What the customer owes: the total less the advances the invoice settles. */
  payableAmount?: string;
  status: string;
  anafUploadId: string | null;
  anafIndex: string | null;
  anafSubmittedAt: number | null;
  anafValidatedAt: number | null;
  anafRejectedAt: number | null;
  xmlPath: string | null;
  signatureXmlPath?: string | null;
  pdfPath: string | null;
  rejectionReason: string | null;
  rejectionCode: string | null;
  notes: string | null;
  paymentMeansCode: string;
  invoiceKind: string;
  stornoOfInvoiceId: string | null;
  createdAt: number;
  updatedAt: number;
}

export interface InvoicePage {
  items: Invoice[];
  total: number;
  offset: number;
  limit: number;
}
