#include "domain/declarations/d100.hpp"

#include <array>
#include <charconv>
#include <system_error>

#include <fmt/format.h>

#include "domain/declarations/evidence.hpp"
#include "domain/declarations/form_versions.hpp"
#include "error/app_error.hpp"
#include "util/cui.hpp"
#include "util/text.hpp"
#include "util/xml.hpp"

namespace tovanel::domain {
namespace {

constexpr auto kDeclD100HalfUp = util::RoundingMode::HalfAwayFromZero;

constexpr std::string_view kDeclD100BadMonth = "D100: luna {} este invalidă — trebuie să fie 1-12.";
constexpr std::string_view kNoMicroRate =
    "D100: obligația {} (impozit pe veniturile microîntreprinderilor) nu are cota completată — "
    "introduceți cota aplicată (1 sau 3).";
constexpr std::string_view kBadPrior = "Plăți anterioare invalide — folosiți formatul 1234.56.";
constexpr std::string_view kNegativePrior = "Plățile anterioare nu pot fi negative.";
constexpr std::string_view kBadDividendTax =
    "Impozitul dividendului {} nu este o sumă validă: „{}”. Corectați dividendul în registru.";
constexpr std::string_view kProfitQ4Label = "Impozit pe profit (se regularizează prin D101)";
constexpr std::string_view kProfitQ4Note =
    "Trimestrul IV nu se declară prin D100 pentru impozitul pe profit — se regularizează prin "
    "D101 (termen 25 iunie anul următor pentru exercițiile 2021-2025, ulterior 25 martie).";
constexpr std::string_view kCeilingPassedLabel =
    "Impozit pe veniturile microîntreprinderilor — plafon depășit";
constexpr std::string_view kCeilingPassed =
    "Veniturile anului până la sfârșitul trimestrului ({} lei) depășesc plafonul regimului "
    "microîntreprinderilor pentru {} ({} euro, adică {} lei la cursul BNR de {} lei/euro; Cod "
    "fiscal art. 47 alin. (1) lit. c)). Din acest trimestru firma datorează impozit pe profit, "
    "nu impozit pe veniturile microîntreprinderilor.";

constexpr std::array<D100Code, 5> kDeclD100Codes = {{
    {kD100Micro, "Impozit pe veniturile microîntreprinderilor", true},
    {kD100Profit, "Impozit pe profit", true},
    {kD100DividendPf,
     "Impozit pe veniturile din dividende distribuite persoanelor fizice (art. 97 C.fisc.)", true},
    {kD100DividendPj, "Impozit pe dividende distribuite persoanelor juridice (art. 43 C.fisc.)",
     true},
    {kD100DividendNonResident, "Impozit dividende nerezidenți (D207)", false},
}};

// Whole lei, halves away from zero; a zero never carries a sign.
std::string whole_text(const util::Decimal& d) {
  const util::Decimal r = d.round_dp(0, kDeclD100HalfUp);
  return r.is_zero() ? "0" : r.to_string();
}

// A form amount as the whole number the declaration carries; 0 outside 64 bits.
std::int64_t decl_d100_whole(const FormAmount& a) {
  return a.value.round_dp(0, kDeclD100HalfUp).to_int64().value_or(0);
}

util::Decimal decl_d100_at_least_zero(const util::Decimal& d) {
  return d.is_negative() ? util::Decimal() : d;
}

std::string quarter_due_date(std::uint32_t quarter, std::int32_t year) {
  switch (quarter) {
    case 1:
      return fmt::format("25.04.{}", year);
    case 2:
      return fmt::format("25.07.{}", year);
    case 3:
      return fmt::format("25.10.{}", year);
    default:
      return fmt::format("25.01.{}", std::int64_t{year} + 1);
  }
}

// The month a dividend's tax is declared for: the month it was paid (or December of its year,
// when unpaid by then), the one before the month of its deadline on the 25th. Empty when the
// deadline is no date.
std::string declared_dividend_month(std::string_view deadline) {
  int year = 0, month = 0;
  if (deadline.size() < 7 || deadline[4] != '-') return {};
  const auto y = std::from_chars(deadline.data(), deadline.data() + 4, year);
  const auto m = std::from_chars(deadline.data() + 5, deadline.data() + 7, month);
  if (y.ec != std::errc() || m.ec != std::errc() || month < 1 || month > 12) return {};
  if (--month == 0) {
    month = 12;
    --year;
  }
  return fmt::format("{:04}-{:02}", year, month);
}

}  // namespace

std::span<const D100Code> d100_codes() { return kDeclD100Codes; }

const D100Code& d100_code(std::uint32_t code) {
  for (const auto& c : kDeclD100Codes)
    if (c.code == code) return c;
  throw AppError::other(fmt::format("unknown D100 obligation code {}", code));
}

std::string write_d100_xml(const D100Header& h) {
  if (h.luna < 1 || h.luna > 12) throw AppError::validation(fmt::format(kDeclD100BadMonth, h.luna));
  const FormVersion version =
      lookup_form_version(DeclKind::D100, fmt::format("{:04}-{:02}-01", h.an, h.luna));
  std::vector<std::string> lines;
  std::int64_t total = 0;
  for (const auto& o : h.obligatii) {
    if (o.cod_oblig == kD100Micro && !o.cota)
      throw AppError::validation(fmt::format(kNoMicroRate, o.cod_oblig));
    std::string line =
        fmt::format(R"(  <obligatie cod_oblig="{}" cod_bugetar="{}" scadenta="{}" nr_evid="{}")",
                    o.cod_oblig, util::xml_escape(o.cod_bugetar), util::xml_escape(o.scadenta),
                    obligation_evidence_number(o.nr_evid, h.luna, h.an, o.cod_oblig, o.scadenta));
    const auto amount = [&](std::string_view name, const std::optional<FormAmount>& a,
                            bool counts) {
      if (!a) return;
      const std::int64_t v = decl_d100_whole(*a);
      if (counts) total += v;
      line += fmt::format(R"( {}="{}")", name, v);
    };
    amount("suma_dat", o.suma_dat, true);
    amount("suma_ded", o.suma_ded, true);
    amount("suma_plata", o.suma_plata, true);
    amount("suma_rest", o.suma_rest, true);
    if (o.cota) line += fmt::format(R"( cota="{}")", *o.cota);
    amount("suma_redu", o.suma_redu, false);
    line += "/>\n";
    lines.push_back(std::move(line));
  }
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += fmt::format(
      R"(<{} xmlns="{}" luna="{}" an="{}" d_anulare="{}" cui="{}" den="{}" adresa="{}" totalPlata_A="{}" nume_declar="{}" prenume_declar="{}" functie_declar="{}")",
      version.root, version.namespace_uri, h.luna, h.an, h.d_anulare,
      util::xml_escape(util::declared_fiscal_code(h.cui)), util::xml_escape(h.den),
      util::xml_escape(h.adresa), total < 0 ? 0 : total, util::xml_escape(h.nume_declar),
      util::xml_escape(h.prenume_declar), util::xml_escape(h.functie_declar));
  const auto optional_text = [&](std::string_view name, const std::optional<std::string>& t) {
    if (t && !t->empty()) out += fmt::format(R"( {}="{}")", name, util::xml_escape(*t));
  };
  optional_text("telefon", h.telefon);
  optional_text("fax", h.fax);
  optional_text("mai", h.email);
  out += ">\n";
  for (const auto& l : lines) out += l;
  out += fmt::format("</{}>\n", version.root);
  return out;
}

void apply_micro_ceiling(D100ComputeResult& r, const MicroCeiling& ceiling,
                         const util::Decimal& revenue_to_date, std::int32_t year) {
  if (!ceiling.passed) return;
  r.applicable = false;
  r.note = fmt::format(fmt::runtime(kCeilingPassed), whole_text(revenue_to_date), year,
                       whole_text(ceiling.ceiling_eur), whole_text(ceiling.ceiling_lei),
                       ceiling.eur_ron.to_string());
  r.label = std::string(kCeilingPassedLabel);
  r.suma_datorata = "0";
  r.suma_de_plata = "0";
  r.scadenta = "—";
}

util::Decimal parse_prior_payments(std::string_view text) {
  const std::string t = util::trim(text);
  if (t.empty()) return {};
  const auto v = util::Decimal::parse(t);
  if (!v) throw AppError::validation(std::string(kBadPrior));
  if (v->is_negative()) throw AppError::validation(std::string(kNegativePrior));
  return *v;
}

D100ComputeResult d100_main_obligation(const D100MainFigures& f) {
  D100ComputeResult r;
  const util::Decimal base = decl_d100_at_least_zero(f.base);
  const util::Decimal pct = (f.rate * 100).round_dp(0, kDeclD100HalfUp);
  r.base = whole_text(base);
  r.rate_pct = whole_text(pct);
  r.prior_payments = whole_text(f.prior_payments);
  if (f.micro) {
    r.cod_oblig = std::to_string(kD100Micro);
    r.label = fmt::format("{} ({}%)", d100_code(kD100Micro).label, r.rate_pct);
  } else {
    r.cod_oblig = std::to_string(kD100Profit);
    r.label = fmt::format("{} ({}%)", d100_code(kD100Profit).label, r.rate_pct);
  }
  if (!f.micro && f.quarter == 4) {
    r.applicable = false;
    r.note = std::string(kProfitQ4Note);
    r.label = std::string(kProfitQ4Label);
    r.suma_datorata = "0";
    r.suma_de_plata = "0";
    r.scadenta = "—";
    return r;
  }
  const util::Decimal due = (base * f.rate).round_dp(0, kDeclD100HalfUp);
  const util::Decimal to_pay =
      decl_d100_at_least_zero(due - f.prior_payments).round_dp(0, kDeclD100HalfUp);
  r.suma_datorata = whole_text(due);
  r.suma_de_plata = whole_text(to_pay);
  r.scadenta = quarter_due_date(f.quarter, f.year);
  return r;
}

std::vector<D100DividendObligation> d100_dividend_rows(std::uint32_t quarter, std::int32_t year,
                                                       const std::vector<D100Dividend>& dividends) {
  const std::uint32_t q = quarter < 1 ? 1 : (quarter > 4 ? 4 : quarter);
  struct Category {
    std::uint32_t code;
    bool (*belongs)(const D100Dividend&);
  };
  const std::array<Category, 3> categories = {{
      {kD100DividendPf,
       [](const D100Dividend& d) {
         return d.resident && !d.exempt_art43_4 && d.beneficiary_type != "PJ";
       }},
      {kD100DividendPj,
       [](const D100Dividend& d) {
         return d.resident && !d.exempt_art43_4 && d.beneficiary_type == "PJ";
       }},
      {kD100DividendNonResident, [](const D100Dividend& d) { return !d.resident; }},
  }};
  std::vector<D100DividendObligation> rows;
  for (std::uint32_t m = q * 3 - 2; m <= q * 3; ++m) {
    const std::string month = fmt::format("{:04}-{:02}", year, m);
    for (const auto& cat : categories) {
      util::Decimal sum;
      std::uint32_t count = 0;
      for (const auto& d : dividends) {
        if (!cat.belongs(d) || declared_dividend_month(d.tax_deadline) != month) continue;
        const auto tax = util::Decimal::parse(util::trim(d.tax_amount));
        if (!tax) throw AppError::validation(fmt::format(kBadDividendTax, d.id, d.tax_amount));
        sum += *tax;
        ++count;
      }
      if (count == 0) continue;
      const std::int64_t due_year = m == 12 ? std::int64_t{year} + 1 : year;
      rows.push_back({std::to_string(cat.code), std::string(d100_code(cat.code).label),
                      sum.round_dp(2, kDeclD100HalfUp).to_string(),
                      fmt::format("25.{:02}.{}", m % 12 + 1, due_year), count});
    }
  }
  return rows;
}

}  // namespace tovanel::domain
