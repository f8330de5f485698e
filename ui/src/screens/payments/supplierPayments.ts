// What the supplier-payments card sends and prints, apart from its markup.
import { rateArg } from "./rules";

export interface SupplierForm {
  amount: string;
  paidAt: string;
  method: string;
  rate: string;
}

/** The `args` of add_received_payment from the card's form. */
export function receivedPaymentArgs(receivedInvoiceId: string, companyId: string, form: SupplierForm) {
  return {
    receivedInvoiceId,
    companyId,
    amount: form.amount.trim(),
    paidAt: form.paidAt,
    method: form.method,
    exchangeRate: rateArg(form.rate),
  };
}

/** Only bank transfers are paid by a payment order. */
export function printsPaymentOrder(method: string): boolean {
  return method === "transfer" || method === "OP";
}

export interface PaymentOrderData {
  opNumber: string;
  issueDate: string;
  platitorName: string;
  platitorCui: string;
  platitorIban: string;
  platitorBanca: string;
  beneficiarName: string;
  beneficiarCui: string;
  beneficiarIban: string;
  beneficiarBanca: string;
  amount: string;
  currency: string;
  amountWords?: string | null;
  reference: string;
  notes?: string | null;
}

function esc(text: string): string {
  return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");
}

function cell(value: string | null | undefined): string {
  return value ? esc(value) : '<span class="muted">—</span>';
}

/** The payment order's HTML fragment; every value escaped, an empty one a muted dash. */
export function paymentOrderFragment(d: PaymentOrderData): string {
  const party = (title: string, name: string, cui: string, iban: string, bank: string) =>
    `<tr><th colspan="2">${title}</th></tr>` +
    `<tr><td>Denumire</td><td><b>${cell(name)}</b></td></tr>` +
    `<tr><td>CUI</td><td>${cell(cui)}</td></tr>` +
    `<tr><td>IBAN</td><td>${cell(iban)}</td></tr>` +
    `<tr><td>Bancă</td><td>${cell(bank)}</td></tr>`;
  const value = `${d.amount.replace(".", ",")} ${d.currency}`;
  return (
    "<h1>Ordin de Plată</h1>" +
    `<p>Nr. OP ${cell(d.opNumber)} · Data ${cell(d.issueDate)}</p>` +
    "<table>" +
    party("Plătitor", d.platitorName, d.platitorCui, d.platitorIban, d.platitorBanca) +
    party("Beneficiar", d.beneficiarName, d.beneficiarCui, d.beneficiarIban, d.beneficiarBanca) +
    '<tr><th colspan="2">Sumă</th></tr>' +
    `<tr><td>Valoare</td><td>${cell(value)}</td></tr>` +
    (d.amountWords ? `<tr><td>Suma în litere</td><td>${cell(d.amountWords)}</td></tr>` : "") +
    `<tr><td>Referință / Motivul plății</td><td>${cell(d.reference)}</td></tr>` +
    (d.notes ? `<tr><td>Explicații</td><td>${cell(d.notes)}</td></tr>` : "") +
    "</table>" +
    '<p class="signatures"><span>Semnătură autorizată plătitor</span><span>Ștampilă plătitor</span></p>'
  );
}

/** The fragment as a complete page that opens the print dialog once loaded. */
export function printablePage(title: string, fragment: string): string {
  return (
    `<!doctype html><html lang="ro"><head><meta charset="utf-8"><title>${esc(title)}</title>` +
    "<style>body{font-family:sans-serif;margin:24px}table{border-collapse:collapse;width:100%}" +
    "td,th{border:1px solid #999;padding:4px 8px;text-align:left}.muted{color:#888}" +
    ".signatures{display:flex;justify-content:space-between;margin-top:48px}</style></head>" +
    `<body>${fragment}<script>setTimeout(function(){window.print()},250)</script></body></html>`
  );
}
