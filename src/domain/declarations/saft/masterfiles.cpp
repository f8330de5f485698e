// MasterFiles: accounts with balances, customers, suppliers, the tax table, units,
// products and the fixed-asset register.

#include <set>
#include <unordered_set>

#include <fmt/format.h>

#include "db/declarations/saft_rows.hpp"
#include "db/gl/amounts.hpp"
#include "db/gl/reports.hpp"
#include "domain/declarations/saft/sections.hpp"
#include "error/app_error.hpp"
#include "ubl/codes.hpp"
#include "util/dates.hpp"
#include "util/saft_codes.hpp"
#include "util/text.hpp"

namespace tovanel::domain {
namespace {

using Balances = std::unordered_map<std::string, db::SaftBalance>;

std::string account_type(const std::optional<std::int64_t>& account_class) {
  if (!account_class) return "Bifunctional";
  switch (*account_class) {
    case 1:
    case 7:
      return "Pasiv";
    case 2:
    case 3:
    case 5:
    case 6:
      return "Activ";
    default:
      return "Bifunctional";
  }
}

// A balance is a debit when it rounds to zero or more, else a credit of its size.
void write_balance(SaftWriter& w, std::string_view prefix, const Decimal& value) {
  const Decimal rounded = value.round_dp(2, util::RoundingMode::HalfAwayFromZero);
  const bool credit = rounded.is_negative();
  w.text(std::string(prefix) + (credit ? "CreditBalance" : "DebitBalance"),
         money_text(rounded.abs()));
}

void write_balances(SaftWriter& w, const Balances& balances, const std::string& key) {
  const auto it = balances.find(key);
  const db::SaftBalance b = it == balances.end() ? db::SaftBalance{} : it->second;
  write_balance(w, "Opening", b.opening);
  write_balance(w, "Closing", b.closing);
}

std::string masterfiles_country2(std::string_view country) {
  if (util::count_code_points(country) < 2) return "RO";
  return util::truncate_code_points(country, 2);
}

void write_address(SaftWriter& w, const std::string& street, const std::string& city,
                   const std::string& county, const std::string& country) {
  w.start("Address");
  if (!street.empty()) w.text("StreetName", street, 70);
  w.text("City", city.empty() ? "N/A" : city, 35);
  // A county code is Romanian: a foreign partner's region is written as it was given.
  if (!county.empty() && util::to_upper(country) == "RO") {
    std::string region = util::to_upper(county);
    if (region.rfind("RO-", 0) != 0) region = "RO-" + region;
    w.text("Region", region, 35);
  } else if (!util::trim(county).empty()) {
    w.text("Region", util::trim(county), 35);
  }
  w.text("Country", country);
  w.text("AddressType", "StreetAddress");
  w.end("Address");
}

std::string bank_account_text(std::string_view iban) {
  const std::string t = util::compact_iban(iban);
  return t.empty() ? "N/A" : t;
}

bool is_type(std::string_view stored, std::string_view a, std::string_view b) {
  if (stored == a || stored == b) return true;
  if (stored.size() >= 2 && stored.front() == '"' && stored.back() == '"') {
    const std::string_view inner = stored.substr(1, stored.size() - 2);
    return inner == a || inner == b;
  }
  return false;
}

void write_partner(SaftWriter& w, std::string_view element, std::string_view id_element,
                   std::string_view account, const std::string& id, const std::string& name,
                   const db::SaftContact* contact, const Balances& balances) {
  w.start(element);
  w.start("CompanyStructure");
  w.text("RegistrationNumber", id, 35);
  w.text("Name", name, 256);
  if (contact)
    write_address(w, contact->address, contact->city, contact->county,
                  masterfiles_country2(contact->country));
  else
    write_address(w, "", "", "", "RO");
  w.start("BankAccount");
  w.text("BankAccountNumber", contact ? bank_account_text(contact->iban) : "N/A", 35);
  w.end("BankAccount");
  w.end("CompanyStructure");
  w.text(id_element, id, 35);
  w.text("AccountID", account);
  write_balances(w, balances, id);
  w.end(element);
}

void write_accounts(SaftWriter& w, const SectionScope& s) {
  const db::TrialBalance tb = with_named_ledger_amounts(
      s, [&] { return db::load_account_balances(s.conn, s.company_id, s.first, s.last); });
  Balances balances;
  for (const auto& row : tb.rows) {
    const auto d = [](const std::string& t) { return Decimal::parse(t).value_or(Decimal()); };
    balances[row.account_code] = {d(row.opening_debit) - d(row.opening_credit),
                                  d(row.closing_debit) - d(row.closing_credit)};
  }
  w.start("GeneralLedgerAccounts");
  for (const auto& a : db::saft_accounts(s.conn, s.company_id)) {
    w.start("Account");
    w.text("AccountID", a.code, 70);
    w.text("AccountDescription", a.name, 256);
    w.text("AccountType", account_type(a.account_class));
    write_balances(w, balances, a.code);
    w.end("Account");
  }
  w.end("GeneralLedgerAccounts");
}

void write_customers(SaftWriter& w, const SectionScope& s, const Balances& balances) {
  std::unordered_set<std::string> seen;
  w.start("Customers");
  db::for_each_saft_contact(s.conn, s.company_id, [&](const db::SaftContact& c) {
    const std::string id = util::format_saft_partner_id(c.id, c.cui);
    if (!is_type(c.contact_type, "CUSTOMER", "BOTH") && balances.count(id) == 0) return;
    if (!seen.insert(id).second) return;
    write_partner(w, "Customer", "CustomerID", "4111", id, c.legal_name, &c, balances);
  });
  w.end("Customers");
}

void write_suppliers(SaftWriter& w, const SectionScope& s, const Balances& balances) {
  std::unordered_set<std::string> seen;
  w.start("Suppliers");
  db::for_each_saft_contact(s.conn, s.company_id, [&](const db::SaftContact& c) {
    const std::string id = util::format_saft_partner_id(c.id, c.cui);
    if (!is_type(c.contact_type, "SUPPLIER", "BOTH") && balances.count(id) == 0) return;
    if (!seen.insert(id).second) return;
    write_partner(w, "Supplier", "SupplierID", "401", id, c.legal_name, &c, balances);
  });
  db::for_each_saft_issuer(s.conn, s.company_id, [&](const db::SaftIssuer& r) {
    if (r.cui.empty()) return;
    const std::string id = util::format_saft_partner_id(r.first_id, r.cui);
    if (!seen.insert(id).second) return;
    write_partner(w, "Supplier", "SupplierID", "401", id, r.name, nullptr, balances);
  });
  w.end("Suppliers");
}

std::string tax_description(const std::string& category, const std::string& rate_text,
                            const Decimal& rate) {
  if (category == "E") return "Scutit de TVA";
  if (category == "G") return "Livrare scutită (guvernamentală)";
  if (category == "K") return "Livrare intracomunitară scutită";
  if (category == "O") return "În afara sferei TVA";
  if (category == "Z") return "Zero-rated (export/intracomunitar)";
  if (category == "AE") return "TVA autolichidare (taxare inversă)";
  if ((category == "S" || category == "AA") && rate > 0) return "TVA cotă " + rate_text + "%";
  return "TVA " + rate_text + "%";
}

std::string purchase_tax_description(const std::string& category, const std::string& rate_text,
                                     const Decimal& rate) {
  if (category == "K") return "Achiziție intracomunitară (taxare inversă)";
  if (category == "AE") return "Achiziție cu taxare inversă (autolichidare)";
  if (category == "E" || category == "G" || category == "O" || category == "Z")
    return "Achiziție scutită sau neimpozabilă";
  if ((category == "S" || category == "AA") && rate > 0)
    return "TVA deductibilă cotă " + rate_text + "%";
  return "TVA deductibilă " + rate_text + "%";
}

using TaxEntry = SaftUsedTaxCodes::Entry;

// Every VAT code the file writes, once each: the issued invoices' lines, the received
// invoices' lines (or the rate their totals imply) and the ledger's lines. A period that
// uses none has an empty table.
std::vector<TaxEntry> tax_entries(const SaftUsedTaxCodes& used) {
  std::vector<TaxEntry> out;
  std::unordered_set<std::string> seen;
  const auto add = [&](std::string code, std::string description, std::string percentage) {
    if (seen.insert(code).second)
      out.push_back({std::move(code), std::move(description), std::move(percentage)});
  };
  for (const auto& [category, rate_text] : used.sales) {
    const Decimal rate = Decimal::parse(util::trim(rate_text)).value_or(Decimal());
    add(util::map_saft_tax_code(category, rate, false), tax_description(category, rate_text, rate),
        rate_text);
  }
  if (used.sales_without_lines)
    add(util::map_saft_tax_code("S", Decimal(), false), tax_description("S", "0", Decimal()), "0");
  for (const auto& e : used.purchases) add(e.code, e.description, e.percentage);
  for (const auto& [code, percentage] : used.ledger) {
    const std::string shown = percentage.empty() ? "0" : percentage;
    add(code, "TVA " + shown + "%", shown);
  }
  return out;
}

void write_tax_table(SaftWriter& w, const SaftUsedTaxCodes& used) {
  const std::vector<TaxEntry> entries = tax_entries(used);
  w.start("TaxTable");
  for (const auto& e : entries) {
    w.start("TaxTableEntry");
    w.text("TaxType", "300");
    w.text("Description", e.description, 256);
    w.start("TaxCodeDetails");
    w.text("TaxCode", e.code);
    w.text("TaxPercentage", e.percentage);
    w.text("BaseRate", "1.0000");
    w.text("Country", "RO");
    w.end("TaxCodeDetails");
    w.end("TaxTableEntry");
  }
  w.end("TaxTable");
}

std::string_view unit_description(std::string_view code) {
  static const std::pair<std::string_view, std::string_view> kUnits[] = {
      {"H87", "piece (bucată)"},
      {"HUR", "hour (oră)"},
      {"KGM", "kilogram"},
      {"GRM", "gram"},
      {"LTR", "litre (litru)"},
      {"MLT", "millilitre (mililitru)"},
      {"MTR", "metre (metru)"},
      {"MTK", "square metre (metru pătrat)"},
      {"MTQ", "cubic metre (metru cub)"},
      {"KMT", "kilometre (kilometru)"},
      {"TNE", "tonne (tonă)"},
      {"SET", "set"},
      {"MON", "month (lună)"},
      {"DAY", "day (zi)"},
      {"PR", "pair (pereche)"},
  };
  for (const auto& [c, d] : kUnits)
    if (c == code) return d;
  return "unit (unitate)";
}

void write_uom_entry(SaftWriter& w, std::string_view code) {
  w.start("UOMTableEntry");
  w.text("UnitOfMeasure", code, 9);
  w.text("Description", unit_description(code), 256);
  w.end("UOMTableEntry");
}

void write_uom_table(SaftWriter& w, const SectionScope& s) {
  w.start("UOMTable");
  std::set<std::string> written{"H87"};
  write_uom_entry(w, "H87");
  for (const std::string& unit : db::saft_product_units(s.conn, s.company_id)) {
    const std::string trimmed = util::trim(unit);
    if (trimmed.empty()) continue;
    const std::string code(ubl::map_unit_code(trimmed));
    if (!written.insert(code).second) continue;
    write_uom_entry(w, code);
  }
  w.end("UOMTable");
}

void write_products(SaftWriter& w, const SectionScope& s) {
  w.start("Products");
  db::for_each_saft_product(s.conn, s.company_id, [&](const db::SaftProduct& p) {
    const std::string code(ubl::map_unit_code(p.unit.empty() ? "buc" : p.unit));
    w.start("Product");
    w.text("ProductCode", p.code && !p.code->empty() ? *p.code : p.id, 70);
    w.text("Description", p.name, 256);
    w.text("ProductCommodityCode", "00000000");
    w.text("UOMBase", code, 9);
    w.text("UOMStandard", code, 9);
    w.text("UOMToUOMBaseConversionFactor", "1");
    w.end("Product");
  });
  w.end("Products");
}

// Year and month of a YYYY-MM... text as a month index; year 0 month 1 when it does not read.
std::int64_t month_index(std::string_view date) {
  if (date.size() >= 7) {
    const auto year = util::trim(date.substr(0, 4));
    const auto month = util::trim(date.substr(5, 2));
    try {
      std::size_t a = 0, b = 0;
      const int y = std::stoi(year, &a);
      const int m = std::stoi(month, &b);
      if (a == year.size() && b == month.size()) return static_cast<std::int64_t>(y) * 12 + m;
    } catch (const std::exception&) {
    }
  }
  return 1;
}

Decimal sum_amounts(const std::vector<std::string>& texts, std::string_view label) {
  Decimal sum;
  for (const auto& t : texts) sum += money_of(t, label);
  return sum;
}

Decimal masterfiles_at_least_zero(const Decimal& d) { return d.is_negative() ? Decimal() : d; }

void write_assets(SaftWriter& w, const SectionScope& s) {
  const std::string s7(s.first.substr(0, 7)), e7(s.last.substr(0, 7));
  w.start("Assets");
  for (const auto& a : db::saft_assets(s.conn, s.company_id, s.first, s.last)) {
    const std::string label = "mijlocul fix " + (a.asset_code.empty() ? a.id : a.asset_code);
    const Decimal cost = money_of(a.acquisition_cost, label);
    const std::string acquired_on = a.date_of_acquisition.substr(0, 10);
    const bool acquired = acquired_on >= s.first && acquired_on <= s.last;
    const bool disposed = a.disposal_date && a.disposal_date->substr(0, 10) >= s.first &&
                          a.disposal_date->substr(0, 10) <= s.last;
    const auto in_period = db::saft_depreciation_amounts(s.conn, s.company_id, a.id, s7, e7);
    // The register before the period: every row up to the month before its first.
    const std::int64_t previous = month_index(s.first) - 2;
    const auto before =
        db::saft_depreciation_amounts(s.conn, s.company_id, a.id, "",
                                      fmt::format("{:04}-{:02}", previous / 12, previous % 12 + 1));
    const bool has_register = !in_period.empty() || !before.empty();
    Decimal charge, accumulated_before;
    if (has_register) {
      charge = sum_amounts(in_period, label);
      accumulated_before = std::min(sum_amounts(before, label), cost);
    } else if (a.life_months > 0 && cost > 0) {
      const Decimal monthly =
          (cost / Decimal(a.life_months)).round_dp(2, util::RoundingMode::HalfAwayFromZero);
      const std::int64_t start = month_index(a.start_up_date);
      std::optional<std::int64_t> cap;
      if (a.disposal_date) cap = month_index(*a.disposal_date) - start - 1;
      const auto capped = [&](std::int64_t k) { return cap ? std::min(k, *cap) : k; };
      const std::int64_t months_before = capped(month_index(s.first) - 1 - start);
      const std::int64_t months_to_end = capped(month_index(s.last) - start);
      const auto accumulated = [&](std::int64_t k) {
        if (k <= 0) return Decimal();
        if (k < a.life_months) return monthly * Decimal(k);
        return cost;
      };
      accumulated_before = accumulated(months_before);
      charge = masterfiles_at_least_zero(accumulated(months_to_end) - accumulated_before);
    }
    Decimal appreciation, extraordinary;
    std::string extraordinary_method;
    std::optional<Decimal> fair_value;
    for (const auto& r : db::saft_asset_revaluations(s.conn, s.company_id, a.id, s.first, s.last)) {
      const auto d = [&](const std::string& t) { return money_of(t, label); };
      const Decimal reserve = d(r.reserve_movement);
      appreciation += d(r.income_amount) + (reserve > 0 ? reserve : Decimal());
      const Decimal expense = d(r.expense_amount);
      extraordinary += expense;
      if (extraordinary_method.empty() && expense > 0 && !r.method.empty())
        extraordinary_method = r.method;
      fair_value = r.fair_value && !util::trim(*r.fair_value).empty()
                       ? std::optional<Decimal>(money_of(*r.fair_value, label))
                       : std::nullopt;
    }
    const Decimal costs_begin = acquired ? Decimal() : cost;
    const Decimal addition = acquired ? cost : Decimal();
    Decimal costs_end, disposal, book_begin, book_end, accumulated;
    if (disposed) {
      disposal = masterfiles_at_least_zero(cost - accumulated_before - charge);
      book_begin = masterfiles_at_least_zero(cost - accumulated_before);
    } else {
      costs_end = fair_value.value_or(cost);
      book_begin = masterfiles_at_least_zero(costs_begin - accumulated_before);
      book_end =
          masterfiles_at_least_zero(book_begin + addition - charge + appreciation - extraordinary);
      accumulated = masterfiles_at_least_zero(costs_end - book_end);
    }
    Decimal percentage;
    if (auto p = Decimal::parse(util::trim(a.depreciation_pct)); p && *p > 0)
      percentage = *p;
    else if (a.life_months > 0)
      percentage = (Decimal(1200) / Decimal(a.life_months))
                       .round_dp(4, util::RoundingMode::HalfAwayFromZero);

    w.start("Asset");
    w.text("AssetID", a.asset_code, 35);
    w.text("AccountID", a.account_id, 35);
    w.text("Description", a.description, 256);
    if (!a.supplier_id.empty() && a.supplier_id != "0") {
      w.start("AssetSupplier");
      w.text("SupplierName", a.supplier_name.empty() ? "N/A" : a.supplier_name, 70);
      w.text("SupplierID", a.supplier_id, 35);
      w.start("PostalAddress");
      w.text("City", "N/A");
      w.text("Country", "RO");
      w.text("AddressType", "StreetAddress");
      w.end("PostalAddress");
      w.end("AssetSupplier");
    }
    w.text("DateOfAcquisition", acquired_on);
    w.text("StartUpDate", a.start_up_date.substr(0, 10));
    w.start("Valuations");
    w.start("Valuation");
    w.text("AssetValuationType", "Contabil");
    const std::string valuation_class = a.subgroup && !util::trim(*a.subgroup).empty()
                                            ? util::trim(*a.subgroup)
                                            : a.valuation_class;
    w.text("ValuationClass", valuation_class, 9);
    w.text("AcquisitionAndProductionCostsBegin", money_text(costs_begin));
    w.text("AcquisitionAndProductionCostsEnd", money_text(costs_end));
    w.text("InvestmentSupport", "0.00");
    w.text("AssetLifeMonth", std::to_string(a.life_months));
    w.text("AssetAddition", money_text(addition));
    w.text("Transfers", "0.00");
    w.text("AssetDisposal", money_text(disposal));
    w.text("BookValueBegin", money_text(book_begin));
    w.text("DepreciationMethod", a.depreciation_method, 35);
    w.text("DepreciationPercentage", fixed_text(percentage, 4));
    w.text("DepreciationForPeriod", money_text(charge));
    w.text("AppreciationForPeriod", money_text(appreciation));
    w.start("ExtraordinaryDepreciationsForPeriod");
    w.start("ExtraordinaryDepreciationForPeriod");
    w.text("ExtraordinaryDepreciationMethod",
           extraordinary > 0 && !extraordinary_method.empty() ? extraordinary_method : "0", 35);
    w.text("ExtraordinaryDepreciationAmountForPeriod", money_text(extraordinary));
    w.end("ExtraordinaryDepreciationForPeriod");
    w.end("ExtraordinaryDepreciationsForPeriod");
    w.text("AccumulatedDepreciation", money_text(accumulated));
    w.text("BookValueEnd", money_text(book_end));
    w.end("Valuation");
    w.end("Valuations");
    w.end("Asset");
  }
  w.end("Assets");
}

}  // namespace

void write_saft_year_master_files(SaftWriter& w, const SectionScope& s) {
  w.start("MasterFiles");
  write_accounts(w, s);
  for (std::string_view name : {"Customers", "Suppliers", "TaxTable", "UOMTable",
                                "AnalysisTypeTable", "MovementTypeTable", "Products", "Owners"})
    w.empty(name);
  write_assets(w, s);
  w.end("MasterFiles");
}

void saft_purchase_tax_codes(const SectionScope& s, SaftUsedTaxCodes& used) {
  const auto add = [&](std::string code, std::string description, std::string percentage) {
    used.purchases.push_back({std::move(code), std::move(description), std::move(percentage)});
  };
  // A stored figure that does not read is skipped here: the invoice's own section refuses
  // it by name.
  for (const auto& [category, rate_text] :
       db::saft_purchase_tax_pairs(s.conn, s.company_id, s.first, s.last)) {
    const auto stored = Decimal::parse(util::trim(rate_text));
    if (!stored) continue;
    const Decimal rate = saft_purchase_percentage(*stored);
    const std::string percentage = rate.normalize().to_string();
    add(util::map_saft_tax_code(category, rate, true),
        purchase_tax_description(category, percentage, rate), percentage);
  }
  db::for_each_saft_purchase_without_lines(
      s.conn, s.company_id, s.first, s.last, [&](const db::SaftPurchaseRow& r) {
        const auto net = Decimal::parse(util::trim(r.net_amount));
        const auto vat = Decimal::parse(util::trim(r.vat_amount));
        if (!net || !vat || (!db::is_lei(r.currency) && !r.rate)) return;
        const Decimal rate =
            saft_implied_purchase_rate(db::lei_value(*net, r.currency, r.rate), *vat);
        const std::string percentage = rate.normalize().to_string();
        add(util::map_saft_tax_code("S", rate, true),
            purchase_tax_description("S", percentage, rate), percentage);
      });
}

void write_saft_master_files_start(SaftWriter& w, const SectionScope& s) {
  w.start("MasterFiles");
  write_accounts(w, s);
  const auto partners = with_named_ledger_amounts(
      s, [&] { return db::saft_partner_balances(s.conn, s.company_id, s.first, s.last); });
  write_customers(w, s, partners.customers);
  write_suppliers(w, s, partners.suppliers);
}

void write_saft_master_files_end(SaftWriter& w, const SectionScope& s,
                                 const SaftUsedTaxCodes& used) {
  write_tax_table(w, used);
  write_uom_table(w, s);
  w.empty("AnalysisTypeTable");
  w.empty("MovementTypeTable");
  write_products(w, s);
  w.empty("Owners");
  w.empty("Assets");
  w.end("MasterFiles");
}

}  // namespace tovanel::domain
