#include "domain/declarations/d300.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

#include <fmt/format.h>

#include "core/log.hpp"
#include "error/app_error.hpp"
#include "util/dates.hpp"
#include "util/decimal.hpp"
#include "util/text.hpp"
#include "util/vat_rate_table.hpp"
#include "util/xml.hpp"

namespace tovanel::domain {
namespace {

using db::D300VatGroup;
using util::Decimal;
using util::RoundingMode;

constexpr std::string_view kD300BadYear =
    "Anul {} nu se încadrează în domeniul acceptat de XSD (2017–2100).";
constexpr std::string_view kD300BadCui =
    "CUI '{}' nu respectă pattern-ul XSD [1-9]\\d{{1,9}} după eliminarea prefixului RO.";
constexpr std::string_view kBothBalances =
    "R35_2 (sold TVA de plată neachitat din decontul precedent) și R38_2 (sold negativ TVA "
    "reportat, nesolicitat la rambursare) nu pot fi ambele diferite de zero — perioada "
    "precedentă se închide fie cu sold de plată, fie cu sold negativ, niciodată cu ambele "
    "(regulă DUK TVA(353739)/TVA(384042)).";
constexpr std::string_view kEarlierForm =
    "Decontul D300 al perioadei {} se depune pe formularul de dinainte de 2023, pe care "
    "programul nu îl generează. Folosiți formularul oficial al perioadei.";
constexpr std::string_view kD300BadPeriodType =
    "Tipul decontului „{}” nu corespunde perioadei {} – {}: L cere o lună, T un trimestru, S un "
    "semestru, A un an calendaristic, fiecare de la prima la ultima zi.";
constexpr std::string_view kCorridor =
    "D300 margin check: VAT outside expected corridor [{},{}] — verify source data";
constexpr std::string_view kFirstForm = "2023-01-01";
constexpr std::int64_t kLimit = 9'999'999'999'999;

Decimal d300_read(const std::string& text) {
  return Decimal::parse_with_exponent(util::trim(text)).value_or(Decimal());
}

std::int64_t d300_whole(const Decimal& d) {
  return d.round_dp(0, RoundingMode::HalfAwayFromZero).to_int64().value_or(0);
}

std::int64_t limited(std::int64_t v) { return std::clamp(v, -kLimit, kLimit); }

bool rate_is(const D300VatGroup& g, std::int64_t n) {
  if (n == 0) return false;  // a row without a rate in the period
  Decimal r = d300_read(g.vat_rate);
  if (!(r > 1)) r = r * 100;
  return d300_whole(r) == n;
}

bool services(const D300VatGroup& g) { return g.intra_eu_kind && *g.intra_eu_kind == "services"; }

struct Sum {
  Decimal base, vat;
};

template <class Pred>
Sum group_sum(const std::vector<D300VatGroup>& groups, Pred pred) {
  Sum s;
  for (const auto& g : groups)
    if (pred(g)) {
      s.base += d300_read(g.base);
      s.vat += d300_read(g.vat);
    }
  return s;
}

bool is_cat(const D300VatGroup& g, std::initializer_list<std::string_view> cats) {
  for (auto c : cats)
    if (g.vat_category == c) return true;
  return false;
}

int d300_month_of(std::string_view date) { return (date[5] - '0') * 10 + (date[6] - '0'); }
int d300_year_of(std::string_view date) {
  return (date[0] - '0') * 1000 + (date[1] - '0') * 100 + (date[2] - '0') * 10 + (date[3] - '0');
}

std::string nr_evid_of(const D300Submission& s, int luna, int an) {
  if (s.nr_evid && s.nr_evid->size() == 23 &&
      std::all_of(s.nr_evid->begin(), s.nr_evid->end(),
                  [](char c) { return c >= '0' && c <= '9'; }))
    return *s.nr_evid;
  std::string code = "301";
  if (s.tip_decont == "A") code = "304";
  if (s.tip_decont == "T") code = "302";
  if (s.tip_decont == "S") code = "303";
  const int next_month = luna == 12 ? 1 : luna + 1;
  const int next_year = luna == 12 ? an + 1 : an;
  const std::string core = fmt::format("10{}01{:02}{:02}25{:02}{:02}0000", code, luna, an % 100,
                                       next_month, next_year % 100);
  int sum = 0;
  for (char c : core) sum += c - '0';
  return core + fmt::format("{:02}", sum % 100);
}

std::string pro_rata_text(double v) {
  if (!(v >= 0)) v = 0;  // NaN too
  if (v > 100) v = 100;
  std::string t = fmt::format("{:.2f}", v);
  while (!t.empty() && t.back() == '0') t.pop_back();
  if (!t.empty() && t.back() == '.') t.pop_back();
  return t;
}

void corridor(const char* label, const Sum& s, int low_pct, int high_pct) {
  if (!(s.base > 0) || !(s.vat > 0)) return;
  const std::int64_t low = d300_whole(s.base * low_pct / 100);
  const std::int64_t high = d300_whole(s.base * high_pct / 100);
  const std::int64_t vat = d300_whole(s.vat);
  if (vat < low || vat > high)
    log::warn(log::kTargetLib, fmt::format(kCorridor, low, high),
              {{"row", label}, {"base", s.base.to_string()}, {"vat", s.vat.to_string()}});
}

}  // namespace

std::int64_t D300Rows::row(std::string_view name) const {
  for (const auto& [n, v] : rows)
    if (n == name) return v;
  return 0;
}

std::vector<std::string> d300_period_months(std::string_view tip, std::string_view from,
                                            std::string_view to) {
  auto months = period_months_of_type(tip, from, to);
  if (!months) throw AppError::validation(fmt::format(kD300BadPeriodType, tip, from, to));
  return std::move(*months);
}

std::optional<std::vector<std::string>> period_months_of_type(std::string_view tip,
                                                              std::string_view from,
                                                              std::string_view to) {
  const auto a = util::parse_iso_date(from);
  const auto b = util::parse_iso_date(to);
  if (!a || !b || from.size() != 10 || to.size() != 10) return std::nullopt;
  int span;
  if (tip == "L")
    span = 1;
  else if (tip == "T")
    span = 3;
  else if (tip == "S")
    span = 6;
  else if (tip == "A")
    span = 12;
  else
    return std::nullopt;
  const int first = d300_year_of(from) * 12 + d300_month_of(from) - 1;
  const int last = d300_year_of(to) * 12 + d300_month_of(to) - 1;
  // First day of an aligned block, last day of its last month.
  const auto end_of_month =
      std::chrono::year_month_day_last(b->year(), std::chrono::month_day_last(b->month()));
  if (static_cast<unsigned>(a->day()) != 1 || b->day() != end_of_month.day() ||
      last - first + 1 != span || (d300_month_of(from) - 1) % span != 0)
    return std::nullopt;
  std::vector<std::string> months;
  for (int n = first; n <= last; ++n)
    months.push_back(fmt::format("{:04}-{:02}", n / 12, n % 12 + 1));
  return months;
}

D300Rows compute_d300_rows(const db::D300Data& data, const D300Submission& s,
                           const D300Company& company, std::string_view period_date,
                           std::int64_t capital_goods) {
  D300Rows r;
  const int m = d300_month_of(period_date);
  r.an = d300_year_of(period_date);
  r.luna = m;
  if (s.tip_decont == "A")
    r.luna = 12;
  else if (s.tip_decont == "S")
    r.luna = m <= 6 ? 6 : 12;
  else if (s.tip_decont == "T")
    r.luna = m - ((m - 1) % 3) + 2;
  if (r.an < 2017 || r.an > 2100) throw AppError::validation(fmt::format(kD300BadYear, r.an));
  if (period_date < kFirstForm)
    throw AppError::validation(fmt::format(kEarlierForm, period_date.substr(0, 7)));

  std::string cui = util::trim(company.cui);
  if (util::ascii_upper(cui).size() > 1 && util::ascii_upper(cui).rfind("RO", 0) == 0)
    cui = util::trim(std::string_view(cui).substr(2));
  const bool cui_ok =
      cui.size() >= 2 && cui.size() <= 10 && cui[0] >= '1' && cui[0] <= '9' &&
      std::all_of(cui.begin(), cui.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (!cui_ok) throw AppError::validation(fmt::format(kD300BadCui, cui));
  r.cui = cui;
  r.den = util::truncate_code_points(company.legal_name, 200);
  std::string adresa;
  for (const auto* part : {&company.address, &company.city, &company.county}) {
    if (part->empty()) continue;
    if (!adresa.empty()) adresa += ", ";
    adresa += *part;
  }
  r.adresa = util::truncate_code_points(adresa, 1000);

  const auto& sales = data.groups;
  const auto& buys = data.purchase_groups;
  // The rows name the rates in force on the period's first day: 19, 9 and 5 until
  // 2025-07-31, 21, 11 and the housing 9 from 2025-08-01.
  const std::int64_t standard = util::standard_vat_rate_on(period_date).value_or(21);
  const util::ReducedRates reduced = util::reduced_vat_rates_on(period_date);
  const std::int64_t first = reduced.first, second = reduced.second;
  const Sum eu_goods = group_sum(sales, [](auto& g) { return is_cat(g, {"K"}) && !services(g); });
  const Sum eu_services = group_sum(sales, [](auto& g) { return is_cat(g, {"K"}) && services(g); });
  const Sum zero = group_sum(sales, [](auto& g) { return is_cat(g, {"Z", "G"}); });
  const Sum exempt = group_sum(sales, [](auto& g) { return is_cat(g, {"E"}); });
  const Sum s21 =
      group_sum(sales, [&](auto& g) { return is_cat(g, {"S"}) && rate_is(g, standard); });
  const Sum s11 = group_sum(sales, [&](auto& g) {
    return is_cat(g, {"S", "SR"}) && rate_is(g, first);
  });
  const Sum s9 = group_sum(sales, [&](auto& g) { return is_cat(g, {"S"}) && rate_is(g, second); });
  const Sum ae_sales =
      group_sum(sales, [](auto& g) { return is_cat(g, {"AE"}) && d300_read(g.vat).is_zero(); });
  const Sum ae21 =
      group_sum(buys, [&](auto& g) { return is_cat(g, {"AE"}) && rate_is(g, standard); });
  const Sum ae11 = group_sum(buys, [&](auto& g) { return is_cat(g, {"AE"}) && rate_is(g, first); });
  const Sum k_goods = group_sum(buys, [](auto& g) { return is_cat(g, {"K"}) && !services(g); });
  const Sum k_services = group_sum(buys, [](auto& g) { return is_cat(g, {"K"}) && services(g); });
  const Sum p21 =
      group_sum(buys, [&](auto& g) { return is_cat(g, {"S"}) && rate_is(g, standard); });
  const Sum p11 = group_sum(buys, [&](auto& g) { return is_cat(g, {"S"}) && rate_is(g, first); });
  const Sum p_exempt = group_sum(buys, [](auto& g) { return is_cat(g, {"E", "O", "Z"}); });
  const Sum p_exempt_services = group_sum(buys, [](auto& g) {
    return is_cat(g, {"E", "Z"}) && services(g);
  });

  const auto adjustment = [](const std::optional<std::int64_t>& given, const std::string& text) {
    return limited(given ? *given : d300_whole(d300_read(text)));
  };
  const std::int64_t R16_1 = adjustment(s.reg_colectata_baza, data.reg_colectata_baza);
  const std::int64_t R16_2 = adjustment(s.reg_colectata_tva, data.reg_colectata_tva);
  const std::int64_t R30_1 = adjustment(s.reg_dedusa_baza, data.reg_dedusa_baza);
  const std::int64_t R30_2 = adjustment(s.reg_dedusa_tva, data.reg_dedusa_tva);

  const auto band = [](std::int64_t rate) { return std::pair<int, int>(rate - 1, rate + 1); };
  corridor("R9_2", s21, band(standard).first, band(standard).second);
  corridor("R10_2", s11, band(first).first, band(first).second);
  corridor("R11_2", s9, band(second).first, band(second).second);
  corridor("R12_1_2", ae21, band(standard).first, band(standard).second);
  corridor("R12_2_2", ae11, band(first).first, band(first).second);

  Decimal p = 100;
  if (s.pro_rata) {
    const auto d = std::isfinite(*s.pro_rata) ? Decimal::from_double(*s.pro_rata) : std::nullopt;
    p = d ? *d : Decimal(100);
  }
  if (p < 0) p = 0;
  if (p > 100) p = 100;
  r.pro_rata = s.pro_rata && std::isfinite(*s.pro_rata) ? *s.pro_rata : 100;

  const std::int64_t R1_1 = d300_whole(eu_goods.base), R3_1 = d300_whole(eu_services.base);
  const std::int64_t R14_1 = d300_whole(zero.base), R15_1 = d300_whole(exempt.base);
  const std::int64_t R9_1 = d300_whole(s21.base), R9_2 = d300_whole(s21.vat);
  const std::int64_t R10_1 = d300_whole(s11.base), R10_2 = d300_whole(s11.vat);
  const std::int64_t R11_1 = d300_whole(s9.base), R11_2 = d300_whole(s9.vat);
  const std::int64_t R12_1_1 = d300_whole(ae21.base), R12_1_2 = d300_whole(ae21.vat);
  const std::int64_t R12_2_1 = d300_whole(ae11.base), R12_2_2 = d300_whole(ae11.vat);
  const std::int64_t R12_1 = R12_1_1 + R12_2_1, R12_2 = R12_1_2 + R12_2_2;
  const std::int64_t R13_1 = d300_whole(ae_sales.base);
  const std::int64_t R5_1 = d300_whole(k_goods.base), R5_2 = d300_whole(k_goods.vat);
  const std::int64_t R7_1 = d300_whole(k_services.base), R7_2 = d300_whole(k_services.vat);
  const std::int64_t R7_1_1 = d300_whole(d300_read(data.eu_services_base)),
                     R7_1_2 = d300_whole(d300_read(data.eu_services_vat));
  const std::int64_t R22_1 = d300_whole(p21.base), R22_2 = d300_whole(p21.vat);
  const std::int64_t R23_1 = d300_whole(p11.base), R23_2 = d300_whole(p11.vat);
  const std::int64_t R31_2 = capital_goods;
  const std::int64_t R26_1 = d300_whole(p_exempt.base),
                     R26_1_1 = d300_whole(p_exempt_services.base);
  const std::int64_t R17_1 =
      R1_1 + R3_1 + R5_1 + R7_1 + R9_1 + R10_1 + R11_1 + R12_1 + R13_1 + R14_1 + R15_1 + R16_1;
  const std::int64_t R17_2 = R5_2 + R7_2 + R9_2 + R10_2 + R11_2 + R12_2 + R16_2;
  const std::int64_t R27_1 = R5_1 + R7_1 + R22_1 + R23_1 + R12_1;
  const std::int64_t R27_2 = R5_2 + R7_2 + R22_2 + R23_2 + R12_2;
  const std::int64_t R28_2 = p == 100 ? R27_2 : d300_whole(Decimal(R27_2) * p / 100);
  const std::int64_t R32_2 = R28_2 + R30_2 + R31_2;
  const std::int64_t R33_2 = std::max<std::int64_t>(R32_2 - R17_2, 0);
  const std::int64_t R34_2 = std::max<std::int64_t>(R17_2 - R32_2, 0);
  const std::int64_t R35_2 = limited(s.reg_sold_anterior_plata.value_or(0));
  const std::int64_t R36_2 = limited(s.reg_regularizari_plata.value_or(0));
  const std::int64_t R38_2 = limited(s.reg_sold_anterior_negativ.value_or(0));
  const std::int64_t R39_2 = limited(s.reg_regularizari_negativ.value_or(0));
  if (R35_2 > 0 && R38_2 > 0) throw AppError::validation(std::string(kBothBalances));
  const std::int64_t R37_2 = R34_2 + R35_2 + R36_2;
  const std::int64_t R40_2 = R33_2 + R38_2 + R39_2;
  const std::int64_t R41_2 = std::max<std::int64_t>(R37_2 - R40_2, 0);
  const std::int64_t R42_2 = std::max<std::int64_t>(R40_2 - R37_2, 0);

  r.rows = {{"R1_1", R1_1},       {"R3_1", R3_1},       {"R3_1_1", R3_1},     {"R14_1", R14_1},
            {"R15_1", R15_1},     {"R9_1", R9_1},       {"R9_2", R9_2},       {"R10_1", R10_1},
            {"R10_2", R10_2},     {"R11_1", R11_1},     {"R11_2", R11_2},     {"R12_1", R12_1},
            {"R12_2", R12_2},     {"R12_1_1", R12_1_1}, {"R12_1_2", R12_1_2}, {"R12_2_1", R12_2_1},
            {"R12_2_2", R12_2_2}, {"R13_1", R13_1},     {"R16_1", R16_1},     {"R16_2", R16_2},
            {"R5_1", R5_1},       {"R5_2", R5_2},       {"R18_1", R5_1},      {"R18_2", R5_2},
            {"R7_1", R7_1},       {"R7_2", R7_2},       {"R7_1_1", R7_1_1},   {"R7_1_2", R7_1_2},
            {"R20_1", R7_1},      {"R20_2", R7_2},      {"R20_1_1", R7_1_1},  {"R20_1_2", R7_1_2},
            {"R22_1", R22_1},     {"R22_2", R22_2},     {"R23_1", R23_1},     {"R23_2", R23_2},
            {"R25_1", R12_1},     {"R25_2", R12_2},     {"R25_1_1", R12_1_1}, {"R25_1_2", R12_1_2},
            {"R25_2_1", R12_2_1}, {"R25_2_2", R12_2_2}, {"R30_1", R30_1},     {"R30_2", R30_2},
            {"R31_2", R31_2},     {"R26_1", R26_1},     {"R26_1_1", R26_1_1}, {"R17_1", R17_1},
            {"R17_2", R17_2},     {"R27_1", R27_1},     {"R27_2", R27_2},     {"R28_2", R28_2},
            {"R32_2", R32_2},     {"R33_2", R33_2},     {"R34_2", R34_2},     {"R35_2", R35_2},
            {"R36_2", R36_2},     {"R37_2", R37_2},     {"R38_2", R38_2},     {"R39_2", R39_2},
            {"R40_2", R40_2},     {"R41_2", R41_2},     {"R42_2", R42_2}};
  for (const auto& [name, v] : r.rows) r.total_plata_a += v;
  const auto& memo = data.cash_vat_memo;
  r.rows.insert(r.rows.end(), {{"valoare_a", memo.a_base},
                               {"tva_a", memo.a_vat},
                               {"valoare_a1", memo.a1_base},
                               {"tva_a1", memo.a1_vat},
                               {"valoare_b", memo.b_base},
                               {"tva_b", memo.b_vat},
                               {"valoare_b1", memo.b1_base},
                               {"tva_b1", memo.b1_vat}});

  r.nr_evid = nr_evid_of(s, r.luna, r.an);
  r.depus_reprezentant = s.depus_reprezentant.value_or(false) ? 1 : 0;
  r.bifa_interne = s.bifa_interne.value_or(false) ? 1 : 0;
  r.temei = s.temei.value_or(0);
  r.nume_declar = util::truncate_code_points(s.nume_declar, 75);
  r.prenume_declar = util::truncate_code_points(s.prenume_declar, 75);
  r.functie_declar = util::truncate_code_points(s.functie_declar, 50);
  r.banca = util::truncate_code_points(s.banca, 50);
  r.cont = util::truncate_code_points(s.cont, 50);
  r.caen = s.caen;
  r.tip_decont = s.tip_decont;
  const auto dn = [](const std::optional<bool>& b) { return b.value_or(false) ? "D" : "N"; };
  r.bifa_cereale = dn(s.bifa_cereale);
  r.bifa_mob = dn(s.bifa_mob);
  r.bifa_disp = dn(s.bifa_disp);
  r.bifa_cons = dn(s.bifa_cons);
  r.solicit_ramb = dn(s.solicit_ramb);
  return r;
}

std::string write_d300_xml(const D300Rows& r, const FormVersion& version) {
  std::vector<std::string> values;
  std::vector<std::pair<std::string, std::string>> attrs = {
      {"xmlns", version.namespace_uri},
      {"luna", std::to_string(r.luna)},
      {"an", std::to_string(r.an)},
      {"depusReprezentant", std::to_string(r.depus_reprezentant)},
      {"bifa_interne", std::to_string(r.bifa_interne)},
      {"temei", std::to_string(r.temei)},
      {"nume_declar", r.nume_declar},
      {"prenume_declar", r.prenume_declar},
      {"functie_declar", r.functie_declar},
      {"cui", r.cui},
      {"den", r.den},
      {"adresa", r.adresa},
      {"banca", r.banca},
      {"cont", r.cont},
      {"caen", r.caen},
      {"tip_decont", r.tip_decont},
      {"pro_rata", pro_rata_text(r.pro_rata)},
      {"bifa_cereale", r.bifa_cereale},
      {"bifa_mob", r.bifa_mob},
      {"bifa_disp", r.bifa_disp},
      {"bifa_cons", r.bifa_cons},
      {"solicit_ramb", r.solicit_ramb},
      {"nr_evid", util::trim(r.nr_evid).empty() ? std::string("0") : util::trim(r.nr_evid)},
      {"totalPlata_A", std::to_string(r.total_plata_a)},
  };
  for (const auto& [name, v] : r.rows)
    if (v != 0) attrs.emplace_back(name, std::to_string(v));
  std::vector<util::XmlAttribute> list;
  list.reserve(attrs.size());
  for (const auto& [n, v] : attrs) list.push_back({n, v});
  util::XmlWriter w = util::new_xml_writer();
  util::write_xml_empty(w, version.root, list);
  return util::xml_pretty_print(util::finish_xml_writer(std::move(w)) + "\n");
}

}  // namespace tovanel::domain
