// The sales-only file: a header and the issued invoices of a month or a year, composed as
// text. Values are escaped and cleaned of the characters XML forbids; nothing is cut.

#include <map>

#include <fmt/format.h>

#include "db/companies/companies.hpp"
#include "db/declarations/saft_rows.hpp"
#include "db/gl/amounts.hpp"
#include "domain/declarations/saft/saft.hpp"
#include "domain/declarations/saft/sections.hpp"
#include "util/dates.hpp"
#include "util/text.hpp"
#include "util/xml.hpp"

namespace tovanel::domain {
namespace {

using util::Decimal;

// Rounded half to even, two decimals.
std::string amount2(const Decimal& d) { return d.to_string_fixed(2, util::RoundingMode::HalfEven); }

std::string simple_tax_code(std::string_view category, const Decimal& rate) {
  for (std::string_view c : {"AE", "E", "K", "O", "Z", "G"})
    if (category == c) return std::string(c);
  if (category == "S" && (rate == Decimal(5) || rate == Decimal(9) || rate == Decimal(11)))
    return "AA";
  return "S";
}

void element(std::string& out, int indent, std::string_view name, std::string_view value) {
  out.append(static_cast<std::size_t>(indent), ' ');
  out += '<';
  out += name;
  out += '>';
  out += value;
  out += "</";
  out += name;
  out += ">\n";
}

void tag(std::string& out, int indent, std::string_view text) {
  out.append(static_cast<std::size_t>(indent), ' ');
  out += text;
  out += '\n';
}

}  // namespace

std::string build_simple_d406_xml(db::Pool& pool, std::string_view company_id, std::int64_t year,
                                  std::optional<std::int64_t> month) {
  const SaftPeriod period = saft_period_bounds(year, month, std::nullopt);
  const db::Company company = db::fetch_company(pool, company_id);
  std::string out;
  out.reserve(32768);
  out += "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<AuditFile xmlns=\"urn:StandardAuditFile-Taxation-Financial:RO\"\n";
  out += "           xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n";
  tag(out, 2, "<Header>");
  element(out, 4, "AuditFileVersion", "1.0");
  element(out, 4, "AuditFileCountry", "RO");
  element(out, 4, "AuditFileDateCreated", util::xml_escape(util::today_local_iso()));
  element(out, 4, "SoftwareCompanyName", "KESTRAVON SRL");
  element(out, 4, "SoftwareID", "zelvoran-desktop");
  element(out, 4, "SoftwareVersion", "0.9.0");
  tag(out, 4, "<Company>");
  element(out, 6, "RegistrationNumber", util::xml_escape(company.cui));
  element(out, 6, "Name", util::xml_escape(company.legal_name));
  tag(out, 4, "</Company>");
  element(out, 4, "DefaultCurrencyCode", "RON");
  tag(out, 4, "<SelectionCriteria>");
  element(out, 6, "SelectionStartDate", period.first);
  element(out, 6, "SelectionEndDate", period.last);
  tag(out, 4, "</SelectionCriteria>");
  tag(out, 2, "</Header>");
  tag(out, 2, "<SourceDocuments>");
  tag(out, 4, "<SalesInvoices>");

  auto conn = pool.acquire();
  db::Transaction snapshot(*conn, db::Transaction::Mode::Deferred);
  std::string current;
  bool open = false;
  std::map<std::pair<std::string, std::string>, std::pair<Decimal, Decimal>> totals;
  const auto close = [&] {
    if (!open) return;
    tag(out, 8, "</Lines>");
    if (!totals.empty()) {
      tag(out, 8, "<DocumentTotals>");
      for (const auto& [key, sums] : totals) {
        tag(out, 10, "<TaxInformation>");
        element(out, 12, "TaxCode",
                simple_tax_code(key.second, Decimal::parse(key.first).value_or(Decimal())));
        element(out, 12, "TaxPercentage", key.first);
        element(out, 12, "TaxBaseAmount", amount2(sums.first));
        element(out, 12, "TaxAmount", amount2(sums.second));
        tag(out, 10, "</TaxInformation>");
      }
      tag(out, 8, "</DocumentTotals>");
    }
    tag(out, 6, "</Invoice>");
    open = false;
  };
  db::for_each_saft_sales_row(
      *conn, company_id, period.first, period.last, [&](const db::SaftSalesRow& r) {
        const std::string label = "factura " + r.full_number;
        const auto lei = [&](const std::string& text) {
          return db::lei_value(money_of(text, label), r.currency, r.rate);
        };
        if (!open || r.id != current) {
          close();
          open = true;
          current = r.id;
          totals.clear();
          tag(out, 6, "<Invoice>");
          element(out, 8, "InvoiceNo", util::xml_escape(r.full_number));
          element(out, 8, "InvoiceDate", util::xml_escape(r.issue_date));
          element(out, 8, "InvoiceType", r.storno ? "381" : "380");
          element(out, 8, "CustomerName", util::xml_escape(r.client_name));
          element(out, 8, "CustomerTaxID", util::xml_escape(r.contact_cui));
          element(out, 8, "NetTotal", amount2(lei(r.net_amount)));
          element(out, 8, "VatTotal", amount2(lei(r.vat_amount)));
          element(out, 8, "GrossTotal", amount2(lei(r.total_amount)));
          element(out, 8, "Currency", util::xml_escape(r.currency));
          tag(out, 8, "<Lines>");
        }
        if (!r.has_line) return;
        const Decimal rate = rate_of(r.vat_rate, label);
        const Decimal net = lei(r.subtotal_amount), vat = lei(r.line_vat);
        const std::string text = r.description && !r.description->empty() ? *r.description : r.name;
        tag(out, 10, "<Line>");
        element(out, 12, "LineNumber", std::to_string(r.position));
        element(out, 12, "Description", util::xml_escape(text));
        element(out, 12, "Quantity", amount2(money_of(r.quantity, label)));
        element(out, 12, "UnitPrice", amount2(lei(r.unit_price)));
        element(out, 12, "TaxCode", simple_tax_code(r.vat_category, rate));
        element(out, 12, "TaxPercentage", amount2(rate));
        element(out, 12, "NetAmount", amount2(net));
        element(out, 12, "TaxAmount", amount2(vat));
        element(out, 12, "GrossAmount", amount2(lei(r.line_total)));
        tag(out, 10, "</Line>");
        auto& sums = totals[{amount2(rate), r.vat_category}];
        sums.first += net;
        sums.second += vat;
      });
  close();
  tag(out, 4, "</SalesInvoices>");
  tag(out, 2, "</SourceDocuments>");
  out += "</AuditFile>\n";
  return out;
}

}  // namespace tovanel::domain
