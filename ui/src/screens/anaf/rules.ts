// The e-Transport form's data and what the screen computes, apart from its markup.
import { COUNTRIES } from "../partners/contacts/contactRules";

export const OPERATIONS: [code: string, label: string][] = [
  ["10", "10 — Achiziție intracomunitară"],
  ["12", "12 — Operațiuni în sistem lohn (intrare)"],
  ["14", "14 — Stocuri la dispoziția clientului (intrare)"],
  ["20", "20 — Livrare intracomunitară"],
  ["22", "22 — Operațiuni în sistem lohn (ieșire)"],
  ["24", "24 — Stocuri la dispoziția clientului (ieșire)"],
  ["30", "30 — Transport pe teritoriul național"],
  ["40", "40 — Import"],
  ["50", "50 — Export"],
  ["60", "60 — Tranzacție intracomunitară (non-transfer)"],
  ["70", "70 — Transport în cadrul achiziției intracom."],
];

export const DOCUMENT_TYPES: [code: string, label: string][] = [
  ["10", "CMR"],
  ["20", "Factură"],
  ["30", "Aviz de însoțire"],
  ["9999", "Altele"],
];

/** The contacts' country list, Greece offered, shown and sent as "EL". */
export const ORGANISER_COUNTRIES: [code: string, name: string][] = COUNTRIES.map(([code, name]) => [
  code === "GR" ? "EL" : code,
  name,
]);

/** A goods line as typed; quantity and weight are sent as numbers. */
export interface GoodsLine {
  codTarifar: string;
  denumireMarfa: string;
  cantitate: string;
  codUnitateMasura: string;
  greutateBruta: string;
}

export interface TransportDocument {
  tipDocument: string;
  numarDocument: string;
  dataDocument: string;
}

export interface EtransportForm {
  codTipOperatiune: string;
  goods: GoodsLine[];
  partner: { codTara: string; cod: string; denumire: string };
  nrVehicul: string;
  dataTransport: string;
  codTaraOrgTransport: string;
  /** Null until the user types: the company's legal name stands in. */
  denumireOrgTransport: string | null;
  judetStart: string;
  judetFinal: string;
  localitateStart: string;
  localitateFinal: string;
  stradaStart: string;
  stradaFinal: string;
  documents: TransportDocument[];
}

export const newGoodsLine = (): GoodsLine => ({
  codTarifar: "",
  denumireMarfa: "",
  cantitate: "",
  codUnitateMasura: "KGM",
  greutateBruta: "",
});

export const newDocument = (): TransportDocument => ({ tipDocument: "20", numarDocument: "", dataDocument: "" });

export function newForm(): EtransportForm {
  return {
    codTipOperatiune: "30",
    goods: [newGoodsLine()],
    partner: { codTara: "RO", cod: "", denumire: "" },
    nrVehicul: "",
    dataTransport: "",
    codTaraOrgTransport: "RO",
    denumireOrgTransport: null,
    judetStart: "",
    judetFinal: "",
    localitateStart: "",
    localitateFinal: "",
    stradaStart: "",
    stradaFinal: "",
    documents: [newDocument()],
  };
}

/** A typed number (comma or point); empty or unreadable counts as 0. */
export function numberOf(text: string): number {
  const t = text.trim().replace(",", ".");
  const n = t ? Number(t) : 0;
  return Number.isFinite(n) ? n : 0;
}

function county(text: string): number | null {
  const t = text.trim();
  if (!t) return null;
  const n = Number(t);
  return Number.isFinite(n) ? n : null;
}

/** The declaration as the back end reads it, built afresh for each action. */
export function declarationOf(form: EtransportForm, company: { cui?: string; legalName?: string } | undefined) {
  return {
    codDeclarant: company?.cui ?? "",
    codTipOperatiune: form.codTipOperatiune,
    goods: form.goods.map((g) => ({
      codScopOperatiune: "101",
      codTarifar: g.codTarifar,
      denumireMarfa: g.denumireMarfa,
      cantitate: numberOf(g.cantitate),
      codUnitateMasura: g.codUnitateMasura,
      greutateBruta: numberOf(g.greutateBruta),
    })),
    partner: form.partner,
    transport: {
      nrVehicul: form.nrVehicul,
      dataTransport: form.dataTransport,
      codTaraOrgTransport: form.codTaraOrgTransport,
      denumireOrgTransport: form.denumireOrgTransport ?? company?.legalName ?? "",
    },
    locStart: {
      codJudet: county(form.judetStart),
      denumireLocalitate: form.localitateStart,
      denumireStrada: form.stradaStart,
    },
    locFinal: {
      codJudet: county(form.judetFinal),
      denumireLocalitate: form.localitateFinal,
      denumireStrada: form.stradaFinal,
    },
    documents: form.documents,
  };
}

/** "etransport-" and the vehicle, else the transport date, else "uit", and ".xml". */
export function previewName(form: Pick<EtransportForm, "nrVehicul" | "dataTransport">): string {
  return `etransport-${form.nrVehicul || form.dataTransport || "uit"}.xml`;
}

export function operationLabel(code: string): string {
  return OPERATIONS.find(([c]) => c === code)?.[1] ?? code;
}

/** One word: its first two characters; more: the first letters of the first two. */
export function partnerInitials(name: string): string {
  const words = name.trim().split(/\s+/).filter(Boolean);
  if (words.length === 0) return "";
  if (words.length === 1) return Array.from(words[0]).slice(0, 2).join("").toUpperCase();
  return (Array.from(words[0])[0] + Array.from(words[1])[0]).toUpperCase();
}

export type Validity = "expired" | "soon" | "valid";

export function validity(expiresAt: number, nowSeconds: number): Validity {
  if (expiresAt < nowSeconds) return "expired";
  return expiresAt - nowSeconds < 86_400 ? "soon" : "valid";
}
