#include "domain/payroll/d112_xml.hpp"

#include <map>
#include <string_view>

#include <fmt/format.h>

#include "util/text.hpp"
#include "util/xml.hpp"

namespace tovanel::domain {
namespace {

using util::xml_escape;

bool decl_d112_in_cass_base(const std::string& code) {
  return code == "01" || code == "07" || code == "10";
}

bool counted_in_roll_up(const std::string& code) {
  static constexpr std::string_view kCodes[] = {"01", "02", "03", "04", "05", "06",
                                                "12", "13", "14", "16", "51"};
  for (auto c : kCodes)
    if (code == c) return true;
  return false;
}

// A rate in ten-thousandths (25 % is 2500), which the whole-lei shares below are taken by.
std::int64_t ten_thousandths(const util::Decimal& rate) {
  return (rate * 10000).round_dp(0, util::RoundingMode::HalfAwayFromZero).to_int64().value_or(0);
}

// The whole-lei share of a whole-lei base, halves rounded up.
std::int64_t share(std::int64_t rate, std::int64_t base) { return (rate * base + 5000) / 10000; }

struct Rates {
  std::int64_t cas, cass, cam;
};

Rates rates_of(const D112Rates& r) {
  return {ten_thousandths(r.cas), ten_thousandths(r.cass), ten_thousandths(r.cam)};
}

struct Contributions {
  std::int64_t cas, cass, cas_base, cass_base, indemnities;
};

// With certificates the contributions are taken again on the salary and the indemnities.
Contributions contributions_of(const D112Employee& e, const Rates& r) {
  if (e.concedii.empty()) return {e.cas, e.cass, e.baza_cas, e.baza_cass, 0};
  std::int64_t t = 0, k = 0;
  for (const auto& c : e.concedii) {
    const std::int64_t amount = c.suma_angajator + c.suma_fnuass;
    t += amount;
    if (decl_d112_in_cass_base(c.cod_indemnizatie)) k += amount;
  }
  const std::int64_t cas_base = e.baza_cas + t;
  const std::int64_t cass_base = e.baza_cass + k;
  return {share(r.cas, cas_base), share(r.cass, cass_base), cas_base, cass_base, t};
}

std::uint32_t daily_hours(const D112Employee& e) {
  const std::string& t = e.tip_contract;
  if (!t.empty() && t[0] == 'P') {
    std::string_view rest = std::string_view(t).substr(1);
    if (!rest.empty() && rest[0] == '+') rest.remove_prefix(1);
    if (rest.size() == 1 && rest[0] >= '1' && rest[0] <= '8') {
      return static_cast<std::uint32_t>(rest[0] - '0');
    }
  }
  return e.ore_norma;
}

std::string exception_attributes(const D112Employee& e) {
  if (e.tip_contract.empty() || e.tip_contract[0] != 'P') return "";
  int reason = 0;
  if (e.pensionar) {
    reason = 4;
  } else if (e.exceptie_cas_min == "elev_student") {
    reason = 1;
  } else if (e.exceptie_cas_min == "ucenic") {
    reason = 2;
  } else if (e.exceptie_cas_min == "dizabilitate") {
    reason = 3;
  } else if (e.exceptie_cas_min == "contracte_multiple") {
    reason = 5;
  }
  if (reason == 0) return R"( asigExc="2")";
  return fmt::format(R"( asigExc="1" motivExc="{}")", reason);
}

std::string daily_base(std::int64_t base, std::int64_t days) {
  if (days == 0) return "0";
  const std::int64_t q = (base * 100 + days / 2) / days;
  const std::int64_t whole = q / 100;
  const std::int64_t cents = q % 100 < 0 ? -(q % 100) : q % 100;
  return fmt::format("{}.{:02}", whole, cents);
}

struct LeaveGroup {
  std::int64_t count = 0, days = 0, employer_days = 0, fund_days = 0, employer = 0, fund = 0;
  void add(const D112MedicalLeave& c) {
    ++count;
    days += c.zile_angajator + c.zile_fnuass;
    employer_days += c.zile_angajator;
    fund_days += c.zile_fnuass;
    employer += c.suma_angajator;
    fund += c.suma_fnuass;
  }
};

void write_employee(std::string& out, std::size_t index, const D112Employee& e, const D112Header& h,
                    const Rates& r) {
  const Contributions c = contributions_of(e, r);
  const std::uint32_t hours = daily_hours(e) * e.zile_lucrate;
  out += fmt::format(R"(  <asigurat idAsig="{}" cnpAsig="{}" numeAsig="{}" prenAsig="{}")", index,
                     xml_escape(e.cnp), xml_escape(e.nume), xml_escape(e.prenume));
  if (!e.data_angajare.empty()) out += fmt::format(R"( dataAng="{}")", xml_escape(e.data_angajare));
  out += fmt::format(R"( casaSn="{}" asigCI="1" asigSO="1")", xml_escape(h.casa_ang));
  out += exception_attributes(e);
  out += fmt::format(R"( Timp_E3="{}">)", e.impozit);
  out += "\n";
  const bool leave = !e.concedii.empty();
  if (!leave) {
    out += fmt::format(
        R"(    <asiguratA A_1="{}" A_sal1="{}" A_sal2="{}" A_2="{}" A_3="{}" A_4="{}" A_5="{}" A_6="{}" A_7="0" A_8="{}" A_9="{}" A_11="{}" A_12="{}" A_13="{}" A_14="{}"/>)",
        xml_escape(e.tip_asigurat), e.sal1, e.venit_brut, e.pensionar ? 1 : 0,
        xml_escape(e.tip_contract), e.ore_norma, e.baza_cam, hours, e.zile_lucrate, e.baza_cas,
        e.baza_cass, c.cass, e.baza_cas, c.cas);
    out += "\n";
  } else {
    out += fmt::format(
        R"(    <asiguratB1 B1_1="1" B1_sal1="{}" B1_sal2="{}" B1_2="{}" B1_3="{}" B1_4="{}" B1_5="{}" B1_6="{}" B1_7="0" B1_10="{}" B1_15="{}"/>)",
        e.sal1, e.venit_brut, e.pensionar ? 1 : 0, xml_escape(e.tip_contract), e.ore_norma,
        e.baza_cam, hours, e.baza_cas, e.zile_lucrate);
    out += "\n";
    if (e.zile_lucrate != 0) {
      out += fmt::format(
          R"(    <asiguratB2 B2_2="{}" B2_5="{}" B2_5P="{}" B2_5S="0" B2_5C="0" B2_6S="0" B2_6C="0" B2_7S="0" B2_7C="0"/>)",
          e.zile_lucrate, e.baza_cas, e.baza_diferenta_pt);
      out += "\n";
    }
    std::int64_t days = 0, employer = 0, fund = 0;
    for (const auto& l : e.concedii) {
      days += l.zile_angajator + l.zile_fnuass;
      employer += l.suma_angajator;
      fund += l.suma_fnuass;
    }
    out += fmt::format(R"(    <asiguratB3 B3_1="{}" B3_6="{}" B3_7="{}" B3_12="{}" B3_13="{}"/>)",
                       days, days, c.indemnities, employer, fund);
    out += "\n";
    const std::int64_t p = e.baza_diferenta_pt >= 1 ? e.baza_diferenta_pt : 0;
    out += fmt::format(
        R"(    <asiguratB4 B4_1="{}" B4_3="{}" B4_5="{}" B4_6="{}" B4_7="{}" B4_8="{}" B4_7P="{}" B4_8P="{}" B4_5P="{}" B4_6P="{}" B4_7S="0" B4_7C="0" B4_8D="{}" B4_6D="{}" B4_14="{}"/>)",
        e.zile_lucrate, e.baza_cas, c.cass_base, c.cass, c.cas_base, c.cas, p, share(r.cas, p), p,
        share(r.cass, p), e.cas_diferenta_pt, e.cass_diferenta_pt, e.baza_cam);
    out += "\n";
    for (const auto& l : e.concedii) {
      out += fmt::format(
          R"(    <asiguratD D_1="{}" D_2="{}" D_5="{}" D_6="{}" D_7="{}" D_9="{}" D_10="{}" D_14="{}" D_15="{}" D_16="{}" D_17="{}" D_18="{}" D_19="{}" D_20="{}" D_21="{}" D_23="{}")",
          xml_escape(l.serie), xml_escape(l.numar), xml_escape(l.data_acordare),
          xml_escape(l.data_inceput), xml_escape(l.data_sfarsit), xml_escape(l.cod_indemnizatie),
          l.loc_prescriere, l.zile_angajator, l.zile_fnuass, l.zile_angajator + l.zile_fnuass,
          l.baza_calcul, l.zile_baza, daily_base(l.baza_calcul, l.zile_baza), l.suma_angajator,
          l.suma_fnuass, xml_escape(l.cod_boala));
      if (l.cod_indemnizatie == "01" && l.procent > 0)
        out += fmt::format(R"( D_28="{}")", l.procent);
      out += "/>\n";
    }
  }
  const std::int64_t income = e.venit_brut + c.indemnities;
  const std::int64_t contributions = c.cas + c.cass;
  const std::int64_t total_deduction = std::max<std::int64_t>(e.deducere_totala, 0);
  const std::int64_t child = std::min(total_deduction, std::max<std::int64_t>(e.deducere_copii, 0));
  const std::int64_t basic = std::max<std::int64_t>(e.deducere_totala - child, 0);
  const std::int64_t net = income - contributions - e.impozit;
  out += fmt::format(
      R"(<asiguratE1 E1_1="{}" E1_2="{}" E1_3="0" E1_4="{}" E1_41="{}" E1_42="{}" E1_421="{}" E1_422="0" E1_5="0" E1_6="{}" E1_7="{}"/>)",
      income, contributions, e.deducere_totala, basic, child, child, e.baza_impozit, e.impozit);
  out += "\n";
  out += fmt::format(
      R"(<asiguratE3 E3_1="{}" E3_2="{}" E3_3="1" E3_4="P" E3_8="{}" E3_9="{}" E3_12="{}" E3_121="{}" E3_122="{}" E3_1221="{}" E3_1222="0" E3_14="{}" E3_15="{}" E3_16="{}" E3_19="0" E3_23="{}"/>)",
      leave ? "B" : "A", leave ? std::string("1") : xml_escape(e.tip_asigurat), income,
      contributions, e.deducere_totala, basic, child, child, e.baza_impozit, e.impozit, net,
      e.venit_suplimentar);
  out += "\n</asigurat>\n";
}

}  // namespace

std::string write_d112_xml(const D112Header& h, const D112Rates& rates,
                           const std::vector<D112Employee>& employees) {
  const Rates r = rates_of(rates);
  std::int64_t s_tax = 0, s_cas = 0, s_cass = 0, s_cam_base = 0, s_458 = 0, s_459 = 0;
  std::int64_t gross = 0, cas_bases = 0, indemnities = 0;
  LeaveGroup totals, by_percent[3];
  std::int64_t all_fund = 0;
  bool any_leave = false, any_office = false;
  std::map<std::string, std::int64_t> office_tax;
  std::int64_t head_office_tax = 0;
  for (const auto& e : employees) {
    const Contributions c = contributions_of(e, r);
    s_tax += e.impozit;
    s_cas += c.cas;
    s_cass += c.cass;
    s_cam_base += e.baza_cam;
    s_458 += e.cas_diferenta_pt;
    s_459 += e.cass_diferenta_pt;
    gross += e.venit_brut;
    cas_bases += e.baza_cas;
    indemnities += c.indemnities;
    for (const auto& l : e.concedii) {
      any_leave = true;
      all_fund += l.suma_fnuass;
      if (counted_in_roll_up(l.cod_indemnizatie)) totals.add(l);
      if (l.cod_indemnizatie == "01") {
        if (l.procent == 55) by_percent[0].add(l);
        if (l.procent == 65) by_percent[1].add(l);
        if (l.procent == 75) by_percent[2].add(l);
      }
    }
    const std::string office = util::trim(e.sediu_cif);
    if (office.empty()) {
      head_office_tax += e.impozit;
    } else {
      any_office = true;
      office_tax[office] += e.impozit;
    }
  }
  // CAM on the summed base, rounded once on the total.
  const std::int64_t cam = share(r.cam, s_cam_base);
  const std::int64_t total = s_tax + s_cas + s_cass + cam + s_458 + s_459;

  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += fmt::format(
      R"(<{} xmlns="{}" luna_r="{}" an_r="{}" d_rec="{}" nume_declar="{}" prenume_declar="{}" functie_declar="{}">)",
      h.root, h.namespace_uri, h.luna, h.an, h.d_rec ? 1 : 0, xml_escape(h.nume_declar),
      xml_escape(h.prenume_declar), xml_escape(h.functie_declar));
  out += "\n";
  out += fmt::format(
      R"(<angajator cif="{}" caen="{}" den="{}" casaAng="{}" datCAM="{}" totalPlata_A="{}">)",
      xml_escape(h.cif), xml_escape(h.caen), xml_escape(h.den), xml_escape(h.casa_ang),
      cam > 0 ? 1 : 0, total);
  out += "\n";
  const auto obligation = [&](const char* code, const char* budget, std::int64_t amount) {
    out += fmt::format(
        R"(    <angajatorA A_codOblig="{}" A_codBugetar="{}" A_datorat="{}" A_deductibil="0" A_scutit="0" A_plata="{}"/>)",
        code, budget, amount, amount);
    out += "\n";
  };
  obligation("602", "5503XXXXXX", s_tax);
  obligation("412", "5503XXXXXX", s_cas);
  obligation("432", "5503XXXXXX", s_cass);
  obligation("480", "20470300XX", cam);
  if (s_458 > 0) obligation("458", "5503XXXXXX", s_458);
  if (s_459 > 0) obligation("459", "5503XXXXXX", s_459);
  const std::size_t n = employees.size();
  out += fmt::format(
      R"(    <angajatorB B_cnp="{}" B_sanatate="{}" B_pensie="{}" B_sal="{}" B_brutSalarii="{}"/>)",
      n, n, n, n, gross);
  out += "\n";
  out += fmt::format(
      R"(    <angajatorC1 C1_11="{}" C1_12="{}" C1_13="0" C1_21="0" C1_22="0" C1_23="0" C1_31="0" C1_32="0" C1_33="0" C1_T1="{}" C1_T2="{}" C1_T="0" C1_T3="0" C1_5="0"/>)",
      cas_bases, indemnities, cas_bases, indemnities);
  out += "\n";
  if (any_leave) {
    out += fmt::format(
        R"(    <angajatorC2 C2_11="{}" C2_12="{}" C2_13="{}" C2_14="{}" C2_15="{}" C2_16="{}")",
        totals.count, totals.days, totals.employer_days, totals.fund_days, totals.employer,
        totals.fund);
    const int bases[] = {121, 131, 141};
    for (int g = 0; g < 3; ++g) {
      const LeaveGroup& x = by_percent[g];
      if (x.count == 0) continue;
      const int b = bases[g];
      out += fmt::format(R"( C2_{}="{}" C2_{}="{}" C2_{}="{}" C2_{}="{}" C2_{}="{}" C2_{}="{}")", b,
                         x.count, b + 1, x.days, b + 2, x.employer_days, b + 3, x.fund_days, b + 4,
                         x.employer, b + 5, x.fund);
    }
    out += fmt::format(R"( C2_T6="{}" C2_10="{}" C2_140="{}"/>)", all_fund, all_fund, all_fund);
    out += "\n";
  }
  out += fmt::format(R"(    <angajatorC4 C4_baza="{}" C4_ct="{}"/>)", s_cam_base, cam);
  out += "\n";
  if (any_office) {
    out += fmt::format(
        R"(    <angajatorF1 F1_suma="{}" F1_suma_ded="0" F1_suma_scut="0" F1_deplata="{}"/>)",
        head_office_tax, head_office_tax);
    out += "\n";
    int id = 0;
    for (const auto& [cif, tax] : office_tax) {
      out += fmt::format(
          R"(    <angajatorF2 F2_cif="{}" F2_id="{}" F2_suma="{}" F2_suma_ded="0" F2_suma_scut="0" F2_deplata="{}"/>)",
          xml_escape(cif), ++id, tax, tax);
      out += "\n";
    }
  }
  out += "</angajator>\n";
  for (std::size_t i = 0; i < employees.size(); ++i) write_employee(out, i + 1, employees[i], h, r);
  out += fmt::format("</{}>\n", h.root);
  return out;
}

}  // namespace tovanel::domain
