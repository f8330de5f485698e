// Reading an XML text for the viewer: the invoice summary of a UBL document and the
// generic tree of anything else. Elements are matched by local name.
import { categoryText, longDate, money, quantity, typeText, unitText } from "./viewerRules";
import { declarationRoots, sectionTitle } from "./declarationDocument";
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

export const SAFT_TITLE = "Rezumat pre-depunere SAF-T (D406)";

/** A row of the SAF-T summary; `flag` marks a value that blocks the filing. */
export interface SaftRow {
  label: string;
  value: string;
  flag?: boolean;
}

export interface SaftSummary {
  title: string;
  kind: string;
  company: { name: string; cui: string; vat: string; address: string; cuiMissing: boolean };
  period: string;
  periodBad: boolean;
  rows: SaftRow[];
  /** The ledger's balance, or the note that an annual file has none. */
  ledger: SaftRow[] | string;
  sections: { title: string; rows: SaftRow[] }[];
  masterFiles: SaftRow[];
  verdict: { tone: "danger" | "warn" | "ok"; text: string };
}

function descendants(el: Element | null | undefined, name: string): Element[] {
  if (!el) return [];
  return Array.from(el.getElementsByTagName("*")).filter((e) => e.localName === name);
}

function decimalOf(text: string): number | null {
  return /^-?\d+(\.\d+)?$/.test(text.trim()) ? Number(text) : null;
}

const SAFT_KINDS: Record<string, string> = {
  L: "D406 lunar/trimestrial",
  T: "D406 lunar/trimestrial",
  A: "D406 Active (anual)",
};

/** The checks of a SAF-T file before it is filed; null for any other root. */
export function saftSummary(doc: Document): SaftSummary | null {
  const root = doc.documentElement;
  if (root.localName !== "AuditFile") return null;
  const header = kid(root, "Header");
  if (!header) return null;
  const comment = text(header, "HeaderComment");
  const kind = SAFT_KINDS[comment] ?? "SAF-T";
  const periodic = comment === "L" || comment === "T";
  const company = kid(header, "Company");
  const address = kid(company, "Address");
  const cui = text(company, "RegistrationNumber");
  const vatNumber = text(company, "TaxRegistration", "TaxRegistrationNumber");
  const start = text(header, "SelectionCriteria", "SelectionStartDate");
  const end = text(header, "SelectionCriteria", "SelectionEndDate");
  const country = text(header, "AuditFileCountry");
  const currency = text(header, "DefaultCurrencyCode");
  const dated = /^\d{4}-\d{2}-\d{2}$/;
  const periodBad = !dated.test(start) || !dated.test(end) || start > end;
  const rows: SaftRow[] = [
    { label: "Versiune schemă", value: text(header, "AuditFileVersion") },
    { label: "Țară", value: country, flag: country !== "RO" },
    { label: "Monedă", value: currency, flag: currency !== "RON" },
    { label: "Bază contabilă", value: text(header, "TaxAccountingBasis") },
    { label: "Generat la", value: longDate(text(header, "AuditFileDateCreated")) },
    {
      label: "Software",
      value: [text(header, "SoftwareCompanyName"), text(header, "SoftwareID"), text(header, "SoftwareVersion")]
        .filter(Boolean)
        .join(" "),
    },
  ];

  // The ledger's lines balance when their debits and credits differ by less than a ban.
  const gl = kid(root, "GeneralLedgerEntries");
  const glLines = descendants(gl, "TransactionLine").length;
  const hasLedger = !!gl && gl.children.length > 0;
  let unbalanced = false;
  let ledger: SaftRow[] | string = "Nu se aplică (declarație anuală — fără jurnal GL).";
  if (hasLedger) {
    const debit = text(gl, "TotalDebit");
    const credit = text(gl, "TotalCredit");
    const d = decimalOf(debit);
    const c = decimalOf(credit);
    const diff = d === null || c === null ? null : Math.abs(d - c);
    unbalanced = diff === null || diff >= 0.01;
    ledger = [
      { label: "Nr. linii GL", value: String(glLines) },
      { label: "Total debit", value: money(debit, "RON") },
      { label: "Total credit", value: money(credit, "RON") },
      {
        label: "Diferență",
        value:
          diff === null ? "Nevalidă ✗" : diff < 0.01 ? "Echilibrat ✓" : `${money(String(diff.toFixed(2)), "RON")} ✗`,
        flag: unbalanced,
      },
    ];
  }

  const source = kid(root, "SourceDocuments");
  const present = (el: Element | null) => !!el && el.children.length > 0;
  const sections: { title: string; rows: SaftRow[] }[] = [];
  const sums = (title: string, el: Element | null) => {
    if (!present(el)) return;
    sections.push({
      title,
      rows: [
        { label: "Nr. înregistrări", value: text(el, "NumberOfEntries") },
        { label: "Total debit", value: money(text(el, "TotalDebit"), "RON") },
        { label: "Total credit", value: money(text(el, "TotalCredit"), "RON") },
      ],
    });
  };
  const sales = kid(source, "SalesInvoices");
  sums("Facturi vânzări", sales);
  sums("Facturi cumpărări", kid(source, "PurchaseInvoices"));
  sums("Plăți / încasări", kid(source, "Payments"));
  const goods = kid(source, "MovementOfGoods");
  if (present(goods))
    sections.push({
      title: "Mișcări de stoc",
      rows: [
        { label: "Nr. linii", value: text(goods, "NumberOfMovementLines") },
        { label: "Cantitate intrată", value: quantity(text(goods, "TotalQuantityReceived")) },
        { label: "Cantitate ieșită", value: quantity(text(goods, "TotalQuantityIssued")) },
      ],
    });
  const assets = kid(source, "AssetTransactions");
  if (present(assets))
    sections.push({
      title: "Tranzacții mijloace fixe",
      rows: [
        {
          label: "Nr. tranzacții",
          value: text(assets, "NumberOfAssetTransactions") || String(descendants(assets, "AssetTransaction").length),
        },
      ],
    });

  const master = kid(root, "MasterFiles");
  const vatCodes = descendants(kid(master, "TaxTable"), "TaxCodeDetails").length;
  const masterFiles: SaftRow[] = [
    { label: "Conturi", value: String(descendants(kid(master, "GeneralLedgerAccounts"), "Account").length) },
    { label: "Clienți", value: String(descendants(kid(master, "Customers"), "Customer").length) },
    { label: "Furnizori", value: String(descendants(kid(master, "Suppliers"), "Supplier").length) },
    { label: "Coduri TVA", value: String(vatCodes) },
    { label: "Unități de măsură", value: String(descendants(kid(master, "UOMTable"), "UOMTableEntry").length) },
    { label: "Produse", value: String(descendants(kid(master, "Products"), "Product").length) },
    { label: "Mijloace fixe", value: String(descendants(kid(master, "Assets"), "Asset").length) },
  ].filter((r) => r.value !== "0");

  const salesCount = decimalOf(text(sales, "NumberOfEntries")) ?? descendants(sales, "Invoice").length;
  const blocking = !cui || country !== "RO" || currency !== "RON" || periodBad || (hasLedger && unbalanced);
  const doubtful = (periodic && glLines === 0) || (salesCount > 0 && vatCodes === 0);
  return {
    title: SAFT_TITLE,
    kind,
    company: {
      name: text(company, "Name"),
      cui,
      vat: vatNumber || "Neplătitor de TVA",
      cuiMissing: !cui,
      address: [
        text(address, "StreetName"),
        text(address, "City"),
        text(address, "PostalCode"),
        text(address, "Region"),
      ]
        .filter(Boolean)
        .join(", "),
    },
    period: start || end ? `${longDate(start)} – ${longDate(end)}` : "—",
    periodBad,
    rows,
    ledger,
    sections,
    masterFiles,
    verdict: blocking
      ? { tone: "danger", text: "Blocant — verificați câmpurile marcate" }
      : doubtful
        ? { tone: "warn", text: "De verificat — vezi avertismentele" }
        : { tone: "ok", text: "Gata de depunere" },
  };
}

/** The document kinds with a description, by key and by root element. */
const DESCRIPTIONS: { key: DocKey; roots: string[] }[] = [
  { key: "INVOICE", roots: ["Invoice", "CreditNote"] },
  { key: "D406", roots: ["AuditFile"] },
  ...declarationRoots().map(({ key, root }) => ({ key, roots: [root] })),
];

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

// The document as workbook tables: an invoice by its summary, anything else a field/value
// table per element with attributes and a table per group of leaf elements.
export interface ExportTable {
  title: string;
  columns: string[];
  rows: string[][];
}

const FIELD_VALUE = ["Câmp", "Valoare"];

function partyRows(p: PartyBlock): string[][] {
  return [
    ["Denumire", p.name],
    ["Identificare", p.id],
    ["Stradă", p.street],
    ["Localitate", p.place],
  ];
}

export function invoiceTables(s: InvoiceSummary): ExportTable[] {
  return [
    { title: "Factură", columns: FIELD_VALUE, rows: s.rows.map(([k, v]) => [k, v]) },
    { title: "Vânzător", columns: FIELD_VALUE, rows: partyRows(s.seller) },
    { title: "Cumpărător", columns: FIELD_VALUE, rows: partyRows(s.buyer) },
    {
      title: "Linii factură",
      columns: ["Nr.", "Denumire", "Cant.", "UM", "Preț unitar", "Cotă TVA", "Valoare netă"],
      rows: s.lines.map((l) => [
        l.nr,
        l.description ? `${l.name} — ${l.description}` : l.name,
        l.qty,
        l.unit,
        l.price,
        l.vat,
        l.net,
      ]),
    },
    { title: "Detalierea TVA", columns: ["Cotă", "Bază", "TVA"], rows: s.vat.map((v) => [v.category, v.base, v.vat]) },
    { title: "Totaluri", columns: FIELD_VALUE, rows: s.totals.map(([k, v]) => [k, v]) },
  ];
}

/** `titleOf` names an element's table (a declaration's section title), else its tag does. */
export function treeTables(block: TreeBlock, titleOf: (tag: string) => string = (tag) => tag): ExportTable[] {
  const out: ExportTable[] = [];
  const walk = (b: TreeBlock) => {
    if (b.attrs.length > 0)
      out.push({ title: titleOf(b.title), columns: FIELD_VALUE, rows: b.attrs.map((a) => [a.name, a.value]) });
    for (const g of b.groups) {
      if (g.kind === "table") {
        const m = /^(.*) ×(\d+)$/.exec(g.title);
        out.push({ title: m ? `${titleOf(m[1])} (×${m[2]})` : titleOf(g.title), columns: g.columns, rows: g.rows });
      } else g.blocks.forEach(walk);
    }
  };
  walk(block);
  return out;
}

/** The tables of an XML text; none when it cannot be read. */
export function exportTables(xml: string, docKey?: string, declKind?: string): ExportTable[] {
  const doc = parseXml(xml);
  if (!doc) return [];
  const key = descriptionFor(doc, docKey, declKind);
  const summary = key === "INVOICE" ? invoiceSummary(doc) : null;
  if (summary) return invoiceTables(summary);
  return treeTables(treeOf(doc.documentElement), (tag) => (key ? sectionTitle(key, tag) : null) ?? tag);
}

function escapeHtml(text: string): string {
  return text.replace(/[&<>"']/g, (c) => ({ "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&#39;" })[c]!);
}

/** A complete printable page around the document view's HTML; it prints itself once loaded. */
export function printablePage(name: string, bodyHtml: string, style: string): string {
  return (
    `<!doctype html><html lang="ro"><head><meta charset="utf-8"><title>${escapeHtml(name)}</title>` +
    `<style>${style}</style></head><body>${bodyHtml}` +
    `<script>window.addEventListener("load",function(){setTimeout(function(){window.print()},250)})</script>` +
    `</body></html>`
  );
}

export const PRINT_STYLE =
  "body{font-family:sans-serif;font-size:11pt;color:#000;margin:16mm}" +
  "h2{font-size:15pt;margin:0 0 8px}h3{font-size:12pt;margin:14px 0 6px}" +
  "table{border-collapse:collapse;width:100%;margin-bottom:8px}" +
  "th,td{border:1px solid #999;padding:3px 6px;text-align:left;vertical-align:top}" +
  ".num{text-align:right}.muted{color:#555}.xml-parties{display:flex;gap:16px}" +
  ".xml-party{flex:1;border:1px solid #999;padding:6px}" +
  "@page{size:A4;margin:12mm}@media print{body{margin:0}}";
