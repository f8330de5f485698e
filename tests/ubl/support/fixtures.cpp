#include "ubl/support/fixtures.hpp"

#include "ubl/records.hpp"

namespace tovanel::test {
namespace {

ubl::InvoiceDocLine line(std::int64_t position, std::string name, std::string quantity,
                         std::string unit, std::string price, std::string rate,
                         std::string category, std::string subtotal, std::string vat) {
  ubl::InvoiceDocLine l;
  l.position = position;
  l.name = std::move(name);
  l.quantity = std::move(quantity);
  l.unit = std::move(unit);
  l.unit_price = std::move(price);
  l.vat_rate = std::move(rate);
  l.vat_category = std::move(category);
  l.subtotal_amount = std::move(subtotal);
  l.vat_amount = std::move(vat);
  return l;
}

}  // namespace

ubl::UblInvoiceData base_invoice() {
  ubl::UblInvoiceData d;
  d.company.id = "c1";
  d.company.cui = "RO18547290";
  d.company.legal_name = "Tehnoplast Construcții SRL";
  d.company.registry_number = "J12/3456/2015";
  d.company.vat_payer = true;
  d.company.address = "Str. Memorandumului nr. 28";
  d.company.city = "Cluj-Napoca";
  d.company.county = "Cluj";
  d.company.country = "RO";
  d.company.iban = "RO49AAAA1B31007593840000";
  d.company.bank_name = "Banca Transilvania";
  d.company.invoice_series = "FACT";

  d.customer.id = "p1";
  d.customer.company_id = "c1";
  d.customer.contact_type = "CUSTOMER";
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
  d.lines = {line(1, "Profil PVC alb", "10", "buc", "12.50", "21", "S", "125.00", "26.25"),
             line(2, "Montaj ferestre", "2.5", "oră", "80.00", "21", "S", "200.00", "42.00")};
  d.lines[1].description = "Montaj la sediul clientului";
  d.invoice.subtotal_amount = "325.00";
  d.invoice.vat_amount = "68.25";
  d.invoice.total_amount = "393.25";
  return d;
}

std::vector<UblFixture> ubl_fixtures() {
  std::vector<UblFixture> out;

  ubl::UblInvoiceData ron = base_invoice();
  ron.company.cash_vat = true;
  out.push_back({"ron_cash_vat", ron});

  ubl::UblInvoiceData eur = base_invoice();
  eur.invoice.full_number = "FACT-0002";
  eur.invoice.number = 2;
  eur.invoice.currency = "EUR";
  eur.invoice.exchange_rate = 4.5;
  eur.lines = {line(1, "Consultanță tehnică", "1", "zi", "47.67", "21", "S", "47.67", "10.01")};
  eur.invoice.subtotal_amount = "47.67";
  eur.invoice.vat_amount = "10.01";
  eur.invoice.total_amount = "57.68";
  out.push_back({"eur_rate", eur});

  // A supplier outside the VAT system invoices outside its scope.
  ubl::UblInvoiceData o = base_invoice();
  o.invoice.full_number = "FACT-0003";
  o.invoice.number = 3;
  o.company.vat_payer = false;
  o.company.cui = "18547290";
  o.lines = {line(1, "Servicii de proiectare", "1", "buc", "1500", "0", "O", "1500.00", "0.00")};
  o.invoice.subtotal_amount = "1500.00";
  o.invoice.vat_amount = "0.00";
  o.invoice.total_amount = "1500.00";
  out.push_back({"zero_rated_o", o});

  ubl::UblInvoiceData k = base_invoice();
  k.invoice.full_number = "FACT-0004";
  k.invoice.number = 4;
  k.invoice.currency = "EUR";
  k.invoice.exchange_rate = 4.9764;
  k.customer.cui = "DE811569869";
  k.customer.legal_name = "Holzbau Müller GmbH";
  k.customer.vat_payer = false;
  k.customer.address = "Hauptstraße 12";
  k.customer.city = "München";
  k.customer.county = "Bayern";
  k.customer.country = "DE";
  k.lines = {line(1, "Profil PVC alb", "100", "buc", "9.80", "0", "K", "980.00", "0.00")};
  k.invoice.subtotal_amount = "980.00";
  k.invoice.vat_amount = "0.00";
  k.invoice.total_amount = "980.00";
  out.push_back({"k_line", k});

  ubl::UblInvoiceData storno = base_invoice();
  storno.invoice.full_number = "FACT-0005";
  storno.invoice.number = 5;
  storno.billing_reference = "FACT-0001";
  storno.invoice.notes = "STORNO_OF:FACT-0001|Retur marfă";
  storno.lines = {line(1, "Profil PVC alb", "-10", "buc", "12.50", "21", "S", "-125.00", "-26.25")};
  storno.invoice.subtotal_amount = "-125.00";
  storno.invoice.vat_amount = "-26.25";
  storno.invoice.total_amount = "-151.25";
  out.push_back({"storno_credit_note", storno});

  ubl::UblInvoiceData buc = base_invoice();
  buc.invoice.full_number = "FACT-0006";
  buc.invoice.number = 6;
  buc.company.address = "Bd. Unirii nr. 1, Sector 3";
  buc.company.city = "București";
  buc.company.county = "București";
  buc.customer.address = "Calea Victoriei 10";
  buc.customer.city = "București";
  buc.customer.county = "Sector 1";
  buc.lines = {line(1, "Pachet software", "3", "set", "100", "21", "S", "300.00", "63.00"),
               line(2, "Manual tipărit", "3", "buc", "20", "11", "S", "60.00", "6.60")};
  buc.invoice.subtotal_amount = "360.00";
  buc.invoice.vat_amount = "69.60";
  buc.invoice.total_amount = "429.60";
  out.push_back({"bucharest_sector", buc});

  // Prices with four and three decimals stay exact, so quantity × price is the line amount.
  ubl::UblInvoiceData fine = base_invoice();
  fine.invoice.full_number = "FACT-0007";
  fine.invoice.number = 7;
  fine.lines = {line(1, "Șurub inox M4", "1000", "buc", "0.1234", "21", "S", "123.40", "25.91"),
                line(2, "Garnitură", "4", "m", "10.125", "21", "S", "40.50", "8.51")};
  fine.invoice.subtotal_amount = "163.90";
  fine.invoice.vat_amount = "34.42";
  fine.invoice.total_amount = "198.32";
  out.push_back({"four_decimal_price", fine});

  // A final invoice of 12,000 + 21 % settling an advance of 5,000 + 1,050.
  ubl::UblInvoiceData final_invoice = base_invoice();
  final_invoice.invoice.full_number = "FACT-0008";
  final_invoice.invoice.number = 8;
  final_invoice.lines = {
      line(1, "Tâmplărie PVC montată", "1", "buc", "12000", "21", "S", "12000.00", "2520.00")};
  final_invoice.invoice.subtotal_amount = "12000.00";
  final_invoice.invoice.vat_amount = "2520.00";
  final_invoice.invoice.total_amount = "14520.00";
  ubl::add_advance_deductions(final_invoice,
                              {{"5000.00", "1050.00", "21", "AV-0003", "2026-02-12", "S"}});
  out.push_back({"final_with_advance", final_invoice});
  return out;
}

}  // namespace tovanel::test
