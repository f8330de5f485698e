import { describe, expect, it } from "vitest";
import { knownWithoutInvoices, type ReportInvoice } from "./reportFrame";

describe("knownWithoutInvoices", () => {
  const invoice = { id: "i1", issueDate: "2026-12-01", totalAmount: "10.00" } as ReportInvoice;
  it.each([
    { loaded: true, invoices: [], nothing: true },
    { loaded: true, invoices: [invoice], nothing: false },
    // Still being read: the export goes ahead rather than saying there is nothing.
    { loaded: false, invoices: [], nothing: false },
  ])("read $loaded, $invoices.length invoices: nothing to export $nothing", ({ loaded, invoices, nothing }) => {
    expect(knownWithoutInvoices({ invoicesLoaded: loaded, monthInvoices: invoices })).toBe(nothing);
  });
});
