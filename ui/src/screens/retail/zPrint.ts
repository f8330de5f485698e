// A Z report printed as its own page, the way the register's paper report reads.
import { formatDateList } from "../../lib/format";
import { ZERO, add } from "../../lib/decimal";
import { decOf, fixed2, vatSum } from "./zreport";
import { type Detail, money } from "./zShared";

function escapeHtml(text: string): string {
  return text.replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);
}

export function printReport(d: Detail, companyName: string, t: (key: string) => string) {
  const z = d.receipt;
  const e = (v: unknown) => escapeHtml(String(v ?? ""));
  const vatTotal = d.vatLines.reduce((s, l) => add(s, decOf(l.tva)), ZERO);
  const rows = d.vatLines
    .map(
      (l) =>
        `<tr><td>${e(l.rate)}%</td><td>${e(money(l.baza))}</td><td>${e(money(l.tva))}</td><td>${e(
          money(fixed2(vatSum([l]))),
        )}</td></tr>`,
    )
    .join("");
  const tickets =
    decOf(z.tichete).digits > 0n ? `<p>${e(t("zreports.printTickets"))} ${e(money(z.tichete))} RON</p>` : "";
  const html = `<!doctype html><html><head><meta charset="utf-8"><title>${e(
    t("zreports.printHeading"),
  )}</title><style>body{font-family:monospace;font-size:12px}table{width:100%;border-collapse:collapse}td,th{text-align:right}td:first-child,th:first-child{text-align:left}</style></head><body>
<h3>${e(companyName)}</h3>
<p><b>${e(t("zreports.printHeading"))}</b></p>
<p>${e(t("zreports.printSeries"))} ${e(z.serieCasa)}${e(t("zreports.printNr"))} ${e(z.nrZ)}</p>
<p>${e(t("zreports.printDate"))} ${e(formatDateList(z.reportDate))}</p>
<p>${e(t("zreports.printReceipts"))} ${e(z.nrBonuri)}</p>
<table><tr><th>${e(t("zreports.printRate"))}</th><th>${e(t("zreports.printBase"))}</th><th>${e(
    t("zreports.printVat"),
  )}</th><th>${e(t("zreports.printGross"))}</th></tr>${rows}</table>
<p><b>${e(t("zreports.printTotal"))} ${e(money(z.total))} RON</b></p>
<p>${e(t("zreports.printCash"))} ${e(money(z.numerar))} RON</p>
<p>${e(t("zreports.printCard"))} ${e(money(z.card))} RON</p>
${tickets}
<p>${e(t("zreports.printVatTotal"))} ${e(money(fixed2(vatTotal)))} RON</p>
<p>${e(t("zreports.printFoot"))}</p>
</body></html>`;
  const win = window.open("", "_blank", "width=450,height=600");
  if (!win) return;
  win.document.write(html);
  win.document.close();
  win.print();
}
