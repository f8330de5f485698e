export interface NavEntry {
  key: string;
  label: string;
  icon: string;
  path: string;
  prefix?: string;
  more?: boolean;
}

export interface NavGroup {
  key: string;
  title?: string;
  entries: NavEntry[];
}

const e = (key: string, label: string, icon: string, path: string, prefix?: string, more?: boolean): NavEntry => ({
  key,
  label: `shell.nav.${label}`,
  icon,
  path,
  prefix,
  more,
});

export const NAV: NavGroup[] = [
  {
    key: "main",
    entries: [
      e("privire", "overview", "grid", "/"),
      e("facturi-emise", "invoicesIssued", "docUp", "/invoices", "/invoices"),
      e("facturi-primite", "invoicesReceived", "docDown", "/received", "/received"),
      e("oferte", "quotes", "docText", "/quotes", "/quotes"),
      e("comenzi", "orders", "clipboard", "/orders", "/orders"),
      e("mesaje-spv", "spvMessages", "mail", "/notifications"),
      e("stornate", "credited", "undo", "/stornate"),
    ],
  },
  {
    key: "operare",
    title: "shell.nav.groupOperate",
    entries: [
      e("clienti", "contacts", "users", "/contacts"),
      e("chitante", "receipts", "receipt", "/receipts"),
      e("urmarire-plati", "payments", "card", "/payments"),
      e("registru-casa", "bank", "banknotes", "/bank", undefined, true),
      e("import-bancar", "bankImport", "archive", "/bank-import", undefined, true),
      e("dividende", "dividends", "scale", "/dividends", undefined, true),
      e("salarizare", "payroll", "idcard", "/payroll"),
      e("articole", "products", "cube", "/products"),
      e("companii", "companies", "building", "/companies", "/companies", true),
      e("facturi-recurente", "recurring", "loop", "/recurring", undefined, true),
      e("mijloace-fixe", "assets", "wrench", "/assets", undefined, true),
      e("plan-conturi", "accounts", "book", "/accounts", undefined, true),
      e("cote-tva", "vatRates", "scale", "/vat-rates", undefined, true),
      e("bonuri-fiscale", "fiscalReceipts", "receipt", "/fiscal-receipts", undefined, true),
      e("deconturi", "deconturi", "banknotes", "/deconturi", "/deconturi", true),
      e("cecuri", "paymentInstruments", "banknotes", "/payment-instruments", undefined, true),
      e("contracte", "contracts", "docText", "/contracts", undefined, true),
      e("accruals", "accruals", "calc", "/accruals", undefined, true),
      e("provizioane", "provisions", "scale", "/provisions", undefined, true),
      e("bunuri-capital", "capitalGoods", "building", "/capital-goods", undefined, true),
    ],
  },
  {
    key: "stocuri",
    title: "shell.nav.groupStock",
    entries: [
      e("nir", "nir", "docDown", "/nir"),
      e("avize", "avize", "docUp", "/avize", "/avize"),
      e("transfer", "stockTransfer", "swap", "/stock-transfer"),
      e("gestiuni", "gestiuni", "archive", "/gestiuni"),
      e("inventariere", "inventory", "clipboard", "/inventory", undefined, true),
      e("registru-inventar", "inventoryRegister", "book", "/inventory-register", undefined, true),
      e("productie", "productie", "cog", "/productie", undefined, true),
      e("dezmembrari", "dezmembrari", "scissors", "/dezmembrari", "/dezmembrari", true),
    ],
  },
  {
    key: "raportare",
    title: "shell.nav.groupReporting",
    entries: [
      e("rapoarte", "reports", "chart", "/reports"),
      e("declaratii", "declarations", "docText", "/declarations"),
      e("etransport", "etransport", "truck", "/etransport"),
      e("contabilitate", "ledger", "scale", "/ledger"),
    ],
  },
];

export function isActive(entry: NavEntry, path: string): boolean {
  if (entry.prefix) return path === entry.prefix || path.startsWith(`${entry.prefix}/`);
  return path === entry.path;
}

/** Initials of a company name: Latin letters and blanks only, first letters of the words. */
export function initials(name: string, count = 2): string {
  const kept = name.replace(/[^A-Za-zĂÂÎȘȚăâîșț ]/g, "");
  const out = kept
    .split(/\s+/)
    .filter(Boolean)
    .map((w) => w[0])
    .slice(0, count)
    .join("")
    .toUpperCase();
  return out || "AC";
}

/** The palette's filter: label or section containing the query, in lower case. */
export function filterPalette<T extends { label: string; section: string }>(items: T[], query: string): T[] {
  const q = query.trim().toLowerCase();
  if (!q) return items;
  const kept = items.filter((i) => i.label.toLowerCase().includes(q) || i.section.toLowerCase().includes(q));
  const order: string[] = [];
  for (const i of kept) if (!order.includes(i.section)) order.push(i.section);
  return order.flatMap((s) => kept.filter((i) => i.section === s));
}

/**
 * The company to make active, or undefined to keep the choice as it is. At sign-in the
 * user's last company wins over the browser's, and a file of one company has it chosen;
 * later only a kept choice of a company that is gone changes (to the first one), so a
 * choice of none made on purpose stays.
 */
export function companyToActivate(
  ids: string[],
  active: string | null,
  last: string | null | undefined,
  signedIn: boolean,
): string | undefined {
  if (ids.length === 0) return undefined;
  const has = (id: string | null | undefined): id is string => !!id && ids.includes(id);
  if (signedIn && has(last) && last !== active) return last;
  if (has(active)) return undefined;
  if (active || (signedIn && ids.length === 1)) return ids[0];
  return undefined;
}
