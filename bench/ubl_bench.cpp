// Invoice documents: the XML writer with the national rules for a 10-line invoice
// (target: 2,000 invoices a second on one core) and the PDF of a 3-line invoice
// (target: under 50 ms).

#include <benchmark/benchmark.h>

#include "ubl/generator.hpp"
#include "ubl/pdf.hpp"
#include "ubl/rocius_rules.hpp"

namespace {

tovanel::ubl::UblInvoiceData invoice(int lines) {
  tovanel::ubl::UblInvoiceData d;
  d.company.cui = "RO18547290";
  d.company.legal_name = "Tehnoplast Construcții SRL";
  d.company.address = "Str. Memorandumului nr. 28";
  d.company.city = "Cluj-Napoca";
  d.company.county = "Cluj";
  d.company.country = "RO";
  d.company.iban = "RO49AAAA1B31007593840000";
  d.customer.cui = "RO14399840";
  d.customer.legal_name = "Mobilier Țară & Stil SRL";
  d.customer.vat_payer = true;
  d.customer.address = "Bd. Independenței nr. 5";
  d.customer.city = "Brașov";
  d.customer.county = "Brașov";
  d.customer.country = "RO";
  d.invoice.full_number = "FACT-0001";
  d.invoice.series = "FACT";
  d.invoice.number = 1;
  d.invoice.issue_date = "2026-03-10";
  d.invoice.due_date = "2026-04-09";
  d.invoice.currency = "RON";
  d.invoice.payment_means_code = "30";
  for (int i = 1; i <= lines; ++i) {
    d.lines.push_back({i, "Profil PVC alb " + std::to_string(i), std::nullopt, "10", "buc", "12.50",
                       i % 2 ? "21" : "11", "S", "125.00", i % 2 ? "26.25" : "13.75"});
  }
  d.invoice.subtotal_amount = std::to_string(125 * lines) + ".00";
  d.invoice.vat_amount = "200.00";
  d.invoice.total_amount = "1450.00";
  return d;
}

void BM_XmlWithRules10Lines(benchmark::State& state) {
  const auto data = invoice(10);
  for (auto _ : state) {
    benchmark::DoNotOptimize(tovanel::ubl::write_ubl_invoice(data));
    benchmark::DoNotOptimize(tovanel::ubl::validate_cius_ro(data));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_XmlWithRules10Lines);

void BM_Pdf3Lines(benchmark::State& state) {
  const auto data = invoice(3);
  const tovanel::ubl::InvoiceTemplateOptions options;
  for (auto _ : state) benchmark::DoNotOptimize(tovanel::ubl::render_invoice_pdf(data, options));
}
BENCHMARK(BM_Pdf3Lines)->Unit(benchmark::kMillisecond);

}  // namespace
