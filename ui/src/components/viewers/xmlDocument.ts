// Reading an XML text for the viewer: the invoice summary of a UBL document and the
// generic tree of anything else. Elements are matched by local name.
import { categoryText, longDate, money, quantity, typeText, unitText } from "./viewerRules";
import type { DocKey } from "./store";

export const INVOICE_TITLE = "Factură electronică (RO e-Factura)";

export interface PartyBlock {
  name: string;
  id: string;
  street: string;
  place: string;
}

export interface InvoiceSummary {
  title: string;
  seller: PartyBlock;
  buyer: PartyBlock;
  rows: [string, string][];
  lines: {
    nr: string;
    name: string;
    description: string;
    qty: string;
    unit: string;
    price: string;
    vat: string;
    net: string;
  }[];
  vat: { category: string; base: string; vat: string }[];
  totals: [string, string][];
  notes: string[];
}

function kids(el: Element | null | undefined, name: string): Element[] {
  if (!el) return [];
  return Array.from(el.children).filter((c) => c.localName === name);
}

function kid(el: Element | null | undefined, ...path: string[]): Element | null {
  let at: Element | null | undefined = el;
  for (const name of path) {
    at = kids(at, name)[0];
    if (!at) return null;
  }
  return at ?? null;
}

function text(el: Element | null | undefined, ...path: string[]): string {
  return kid(el, ...path)?.textContent?.trim() ?? "";
}

function party(el: Element | null): PartyBlock {
  const p = kid(el, "Party");
  const vatId = text(p, "PartyTaxScheme", "CompanyID");
  const legalId = text(p, "PartyLegalEntity", "CompanyID");
  const address = kid(p, "PostalAddress");
  return {
    name: text(p, "PartyLegalEntity", "RegistrationName") || text(p, "PartyName", "Name"),
    id: vatId ? `CIF: ${vatId}` : legalId ? `CUI: ${legalId}` : "",
    street: text(address, "StreetName"),
    place: [
      text(address, "CityName"),
      text(address, "CountrySubentity"),
      text(address, "Country", "IdentificationCode"),
    ]
      .filter(Boolean)
      .join(", "),
  };
}

/** The summary of a UBL invoice or credit note; null for any other root. */
export function invoiceSummary(doc: Document): InvoiceSummary | null {
  const root = doc.documentElement;
  const credit = root.localName === "CreditNote";
  if (root.localName !== "Invoice" && !credit) return null;
  const currency = text(root, "DocumentCurrencyCode");
  const number = text(root, "ID");
  const amount = (el: Element | null, ...path: string[]) => money(text(el, ...path), currency);
  const lines = kids(root, credit ? "CreditNoteLine" : "InvoiceLine").map((l) => {
    const item = kid(l, "Item");
    const qty = kid(l, credit ? "CreditedQuantity" : "InvoicedQuantity");
    const tax = kid(item, "ClassifiedTaxCategory");
    const name = text(item, "Name");
    const description = text(item, "Description");
    return {
      nr: text(l, "ID"),
      name,
      description: description && description !== name ? description : "",
      qty: quantity(qty?.textContent ?? ""),
      unit: unitText(qty?.getAttribute("unitCode") ?? ""),
      price: amount(l, "Price", "PriceAmount"),
      vat: categoryText(text(tax, "ID"), text(tax, "Percent")),
      net: amount(l, "LineExtensionAmount"),
    };
  });
  const taxTotals = kids(root, "TaxTotal");
  const withSubtotals = taxTotals.find((t) => kids(t, "TaxSubtotal").length > 0);
  const vat = kids(withSubtotals, "TaxSubtotal").map((s) => ({
    category: categoryText(text(s, "TaxCategory", "ID"), text(s, "TaxCategory", "Percent")),
    base: amount(s, "TaxableAmount"),
    vat: amount(s, "TaxAmount"),
  }));
  const totalsEl = kid(root, "LegalMonetaryTotal");
  const taxAmount = taxTotals.map((t) => text(t, "TaxAmount")).find(Boolean) ?? "";
  const dueDate = text(root, "DueDate") || text(root, "PaymentMeans", "PaymentDueDate");
  return {
    title: number ? `${INVOICE_TITLE} · ${number}` : INVOICE_TITLE,
    seller: party(kid(root, "AccountingSupplierParty")),
    buyer: party(kid(root, "AccountingCustomerParty")),
    rows: [
      ["Nr. factură", number],
      ["Tip", typeText(text(root, credit ? "CreditNoteTypeCode" : "InvoiceTypeCode"))],
      ["Data emiterii", longDate(text(root, "IssueDate"))],
      ["Data scadenței", dueDate ? longDate(dueDate) : "—"],
      ["Monedă", currency],
    ],
    lines,
    vat,
    totals: [
      [
        "Total fără TVA",
        money(text(totalsEl, "TaxExclusiveAmount") || text(totalsEl, "LineExtensionAmount"), currency),
      ],
      ["TVA", money(taxAmount, currency)],
      ["Total de plată", money(text(totalsEl, "PayableAmount") || text(totalsEl, "TaxInclusiveAmount"), currency)],
    ],
    notes: kids(root, "Note")
      .map((n) => n.textContent?.trim() ?? "")
      .filter(Boolean),
  };
}

/** The document kinds with a description, by key and by root element. */
const DESCRIPTIONS: { key: DocKey; roots: string[] }[] = [{ key: "INVOICE", roots: ["Invoice", "CreditNote"] }];

/** The description the payload asks for, else the one of its root element. */
export function descriptionFor(doc: Document, docKey?: string, declKind?: string): DocKey | null {
  const asked = docKey ?? declKind;
  if (asked && DESCRIPTIONS.some((d) => d.key === asked)) return asked as DocKey;
  const root = doc.documentElement.localName;
  return DESCRIPTIONS.find((d) => d.roots.includes(root))?.key ?? null;
}

export function parseXml(xml: string): Document | null {
  const doc = new DOMParser().parseFromString(xml, "application/xml");
  if (doc.getElementsByTagName("parsererror").length > 0) return null;
  return doc;
}

// The generic tree: a block per element, children grouped by tag in order of first
// appearance, a group of leaves drawn as one table.
export interface TreeAttr {
  name: string;
  value: string;
}

export type TreeGroup =
  { kind: "table"; title: string; columns: string[]; rows: string[][] } | { kind: "blocks"; blocks: TreeBlock[] };

export interface TreeBlock {
  title: string;
  attrs: TreeAttr[];
  text: string;
  groups: TreeGroup[];
}

function attrsOf(el: Element): TreeAttr[] {
  return Array.from(el.attributes)
    .filter((a) => a.name !== "xmlns" && !a.name.startsWith("xmlns:"))
    .map((a) => ({ name: a.name, value: a.value }));
}

export function treeOf(el: Element): TreeBlock {
  const children = Array.from(el.children);
  const byTag = new Map<string, Element[]>();
  for (const c of children) byTag.set(c.tagName, [...(byTag.get(c.tagName) ?? []), c]);
  const groups: TreeGroup[] = [];
  for (const [tag, els] of byTag) {
    if (els.every((e) => e.children.length === 0)) {
      const columns: string[] = [];
      for (const e of els) for (const a of attrsOf(e)) if (!columns.includes(a.name)) columns.push(a.name);
      const withValue = els.some((e) => (e.textContent ?? "").trim() !== "" && attrsOf(e).length === 0);
      if (withValue || columns.length === 0) columns.push("valoare");
      const rows = els.map((e) => {
        const attrs = attrsOf(e);
        return columns.map((c) =>
          c === "valoare" && !attrs.some((a) => a.name === "valoare")
            ? (e.textContent ?? "").trim()
            : (attrs.find((a) => a.name === c)?.value ?? ""),
        );
      });
      groups.push({ kind: "table", title: els.length > 1 ? `${tag} ×${els.length}` : tag, columns, rows });
    } else {
      groups.push({ kind: "blocks", blocks: els.map(treeOf) });
    }
  }
  return {
    title: el.tagName,
    attrs: attrsOf(el),
    text: children.length === 0 ? (el.textContent ?? "").trim() : "",
    groups,
  };
}
