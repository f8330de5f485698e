import { createElement } from "react";
import { renderToStaticMarkup } from "react-dom/server";
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { describe, expect, it, vi } from "vitest";
import { setupTexts } from "../../lib/i18n";
import { receivedSummaryKey, SupplierPaymentsCard } from "./SupplierPaymentsCard";
import {
  paymentOrderFragment,
  printsPaymentOrder,
  receivedPaymentArgs,
  type PaymentOrderData,
} from "./supplierPayments";

setupTexts(undefined);
// Rendered as a role that may record payments (the form is hidden from the others).
vi.mock("../../components/useCan", () => ({ useCan: () => () => true }));

function render(summary: unknown, currency = "RON") {
  const qc = new QueryClient();
  qc.setQueryData(receivedSummaryKey("co-1", "rcv-1"), summary);
  return renderToStaticMarkup(
    createElement(
      QueryClientProvider,
      { client: qc },
      createElement(SupplierPaymentsCard, {
        companyId: "co-1",
        invoice: { id: "rcv-1", currency, totalAmount: "1190.00" },
      }),
    ),
  );
}

const payment = (id: string, method: string, amount: string) => ({
  id,
  receivedInvoiceId: "rcv-1",
  companyId: "co-1",
  amount,
  currency: "RON",
  paidAt: "2026-02-03",
  method,
  reference: null,
  notes: null,
  createdAt: 0,
});

describe("supplier payments card", () => {
  it("shows each payment, the order button for transfers only, and what is left", () => {
    const html = render({
      receivedInvoiceId: "rcv-1",
      totalAmount: "1190.00",
      paidAmount: "690.00",
      paymentStatus: "PARTIAL",
      payments: [payment("p1", "transfer", "500.00"), payment("p2", "cash", "190.00")],
    });
    expect(html).toContain("Parțial plătită");
    expect(html).toContain("Transfer bancar · 03 feb 2026 · 500,00 RON");
    expect(html).toContain("Numerar · 03 feb 2026 · 190,00 RON");
    expect(html.match(/Tipărește Ordin de Plată/g)?.length).toBe(1);
    expect(html).toContain("Plătit 690,00 din 1.190,00");
    expect(html).toContain("Rest 500,00 RON");
    expect(html).not.toContain("Curs BNR la plată");
  });

  it("has an empty state and a rate field for foreign invoices", () => {
    const html = render({ totalAmount: "1190.00", paidAmount: "0", paymentStatus: "UNPAID", payments: [] }, "EUR");
    expect(html).toContain("Nicio plată înregistrată.");
    expect(html).toContain("Neplătită");
    expect(html).toContain("Curs BNR la plată");
    expect(html).toContain("Rest 1.190,00 EUR");
  });

  it("sends the trimmed amount and a rate only when above zero", () => {
    const form = { amount: " 250.00 ", paidAt: "2026-02-03", method: "transfer", rate: "" };
    expect(receivedPaymentArgs("rcv-1", "co-1", form)).toEqual({
      receivedInvoiceId: "rcv-1",
      companyId: "co-1",
      amount: "250.00",
      paidAt: "2026-02-03",
      method: "transfer",
      exchangeRate: undefined,
    });
    expect(receivedPaymentArgs("rcv-1", "co-1", { ...form, rate: "4.9750" }).exchangeRate).toBe(4.975);
    expect(printsPaymentOrder("OP")).toBe(true);
    expect(printsPaymentOrder("compensare")).toBe(false);
  });
});

describe("payment order", () => {
  const data: PaymentOrderData = {
    opNumber: "12",
    issueDate: "2026-02-03",
    platitorName: "Alfa & <Beta> SRL",
    platitorCui: "RO123",
    platitorIban: "",
    platitorBanca: "BT",
    beneficiarName: "Furnizor SRL",
    beneficiarCui: "RO456",
    beneficiarIban: "RO49AAAA1B31007593840000",
    beneficiarBanca: "BCR",
    amount: "1234.50",
    currency: "RON",
    amountWords: null,
    reference: "Factura F-1",
    notes: null,
  };
  it("escapes values, writes the amount with a comma and leaves out absent rows", () => {
    const html = paymentOrderFragment(data);
    expect(html).toContain("Alfa &amp; &lt;Beta&gt; SRL");
    expect(html).toContain("1234,50 RON");
    expect(html).toContain('<td>IBAN</td><td><span class="muted">—</span></td>');
    expect(html).not.toContain("Suma în litere");
    expect(html).not.toContain("Explicații");
    expect(paymentOrderFragment({ ...data, amountWords: "una mie", notes: "avans" })).toContain("Explicații");
  });
});
