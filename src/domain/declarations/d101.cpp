#include "domain/declarations/d101.hpp"

#include <array>

#include <fmt/format.h>

#include "domain/declarations/form_versions.hpp"
#include "domain/declarations/tax_year.hpp"
#include "error/app_error.hpp"
#include "util/cui.hpp"
#include "util/text.hpp"
#include "util/xml.hpp"

namespace tovanel::domain {
namespace {

constexpr auto kDeclD101HalfUp = util::RoundingMode::HalfAwayFromZero;
constexpr std::string_view kDeclD101BadMonth = "D101: luna {} este invalidă — trebuie să fie 1-12.";
constexpr std::string_view kDeclD101BadCaen =
    "D101: codul CAEN „{}” este invalid — introduceți cele 4 cifre ale activității (ex. 6201).";
constexpr std::string_view kDeclD101NoDeclarant =
    "D101: completați numele și prenumele declarantului.";

util::Decimal decl_d101_r2(const util::Decimal& d) { return d.round_dp(2, kDeclD101HalfUp); }
util::Decimal decl_d101_max0(const util::Decimal& d) {
  return d.is_negative() ? util::Decimal() : d;
}
util::Decimal dmin(const util::Decimal& a, const util::Decimal& b) { return a < b ? a : b; }

std::string decl_d101_text2(const util::Decimal& d) {
  const util::Decimal r = decl_d101_r2(d);
  return (r.is_zero() ? util::Decimal() : r).to_string_fixed(2, kDeclD101HalfUp);
}

}  // namespace

D101Result compute_d101_figures(const D101Input& in, int fiscal_year) {
  const TaxYearFigures& year = tax_year_figures(fiscal_year);
  const util::Decimal fiscal = in.accounting_result.value - in.non_taxable_revenue.value -
                               in.fiscal_deductions.value + in.non_deductible_expenses.value;
  // Before the cap a loss carried forward may absorb the whole positive result.
  const util::Decimal limit = year.loss_cap ? decl_d101_r2(*year.loss_cap * decl_d101_max0(fiscal))
                                            : decl_d101_max0(fiscal);
  const util::Decimal loss = decl_d101_max0(in.prior_loss.value);
  const util::Decimal used = dmin(loss, limit);
  const util::Decimal remaining = decl_d101_max0(loss - used);
  const util::Decimal taxable = decl_d101_max0(fiscal - used);
  const util::Decimal tax = decl_d101_r2(taxable * year.profit_rate);
  const util::Decimal turnover_ceiling =
      decl_d101_r2(in.turnover.value * *util::Decimal::parse("0.0075"));
  const util::Decimal tax_ceiling = decl_d101_r2(tax * *util::Decimal::parse("0.20"));
  const util::Decimal cap = dmin(turnover_ceiling, tax_ceiling);
  const util::Decimal credit = decl_d101_max0(dmin(in.sponsorship.value, cap));
  const util::Decimal after = decl_d101_max0(tax - credit);
  const util::Decimal diff = after - in.anticipated_payments.value;
  D101Result r;
  r.accounting_result = decl_d101_text2(in.accounting_result.value);
  r.non_taxable_revenue = decl_d101_text2(in.non_taxable_revenue.value);
  r.fiscal_deductions = decl_d101_text2(in.fiscal_deductions.value);
  r.non_deductible_expenses = decl_d101_text2(in.non_deductible_expenses.value);
  r.fiscal_result = decl_d101_text2(fiscal);
  r.prior_loss = decl_d101_text2(in.prior_loss.value);
  r.loss_used = decl_d101_text2(used);
  r.loss_remaining = decl_d101_text2(remaining);
  r.taxable_profit = decl_d101_text2(taxable);
  r.tax16 = decl_d101_text2(tax);
  r.sponsorship_cap = decl_d101_text2(cap);
  r.sponsorship_credit = decl_d101_text2(credit);
  r.tax_after_credits = decl_d101_text2(after);
  r.anticipated_payments = decl_d101_text2(in.anticipated_payments.value);
  r.balance_due = decl_d101_text2(decl_d101_max0(diff));
  r.balance_recoverable = decl_d101_text2(decl_d101_max0(-diff));
  r.scadenta = d101_due_date(fiscal_year);
  return r;
}

std::string write_d101_xml(const D101Header& h) {
  if (h.luna < 1 || h.luna > 12) throw AppError::validation(fmt::format(kDeclD101BadMonth, h.luna));
  // "0000" is no activity: the return names the company's own.
  if (h.caen.size() != 4 || h.caen.find_first_not_of("0123456789") != std::string::npos ||
      h.caen == "0000")
    throw AppError::validation(fmt::format(kDeclD101BadCaen, h.caen));
  if (util::trim(h.nume_declar).empty() || util::trim(h.prenume_declar).empty())
    throw AppError::validation(std::string(kDeclD101NoDeclarant));
  const FormVersion version = lookup_form_version(DeclKind::D101, fmt::format("{:04}-01-01", h.an));
  std::string a;
  const auto attr = [&](std::string_view name, const auto& value) {
    if (!a.empty()) a += ' ';
    a += fmt::format(R"({}="{}")", name, value);
  };
  const auto text = [&](std::string_view name, const std::string& value) {
    attr(name, util::xml_escape(value));
  };
  attr("xmlns", version.namespace_uri);
  attr("d_recN", 1);
  attr("d_prof", 0);
  attr("d_reg", 0);
  attr("temei", 1);
  if (h.an >= 2022) attr("d_grup", 1);
  attr("luna_i", h.luna_i);
  attr("luna", h.luna);
  attr("an", h.an);
  attr("an_i", h.an_i);
  attr("d_rec", h.an >= 2024 ? 2 : static_cast<int>(h.d_rec));
  attr("d_anulare", static_cast<int>(h.d_anulare));
  attr("d_succ", static_cast<int>(h.d_succ));
  attr("d_alte", static_cast<int>(h.d_alte));
  attr("d_reglem", static_cast<int>(h.d_reglem));
  text("Data_I", h.data_i);
  text("Data_S", h.data_s);
  text("cod_obligatie", h.cod_obligatie);
  text("scadenta", h.scadenta);
  text("cod_bug", h.cod_bug);
  text("nr_evid", h.nr_evid);
  attr("totalPlata_A", h.total_plata_a);
  text("cif", util::declared_fiscal_code(h.cif));
  text("caen", h.caen);
  text("denumire", h.denumire);
  text("adresa", h.adresa);
  text("nume_declar", h.nume_declar);
  text("prenume_declar", h.prenume_declar);
  text("functie_declar", h.functie_declar);
  for (const auto& [name, value] :
       {std::pair{"telefon", &h.telefon}, std::pair{"fax", &h.fax}, std::pair{"email", &h.email}})
    if (*value && !(*value)->empty()) text(name, **value);
  const std::array<const std::optional<std::int64_t>*, 15> rows = {
      &h.p1, &h.p2,  &h.p3,  &h.p4,  &h.p5,  &h.p6,  &h.p7, &h.p8,
      &h.p9, &h.p10, &h.p11, &h.p12, &h.p13, &h.p14, &h.p15};
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (*rows[i]) attr(fmt::format("P{}", i + 1), **rows[i]);
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + version.root + " " + a + "/>\n";
}

}  // namespace tovanel::domain
