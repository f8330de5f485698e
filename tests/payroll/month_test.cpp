#include "domain/payroll/month.hpp"

#include <map>

#include <gtest/gtest.h>

#include "support/partners_backend.hpp"

namespace tovanel {
namespace {

using domain::Decimal;
using domain::LeaveSlice;
using util::Json;

Decimal month_d(const char* text) { return *Decimal::parse(text); }

TEST(PayrollMonthPieces, PayWithLeaveRoundsEachContributionOnce) {
  struct Row {
    std::vector<LeaveSlice> slices;
    const char *gross, *deduction, *carve_out;
    unsigned nzl;
    // salary_gross, cas, cass, cam, taxable, tax, net, paid days
    std::vector<std::string> out;
  };
  const Row rows[] = {
      {{}, "5000", "0", "0", 21, {"5000", "1250", "500", "113", "3250", "325", "2925", "21"}},
      {{{month_d("0"), month_d("0"), 5, false, false}},
       "5000",
       "0",
       "0",
       21,
       {"3810", "953", "381", "86", "2476", "248", "2228", "16"}},
      {{{month_d("100"), month_d("50"), 3, true, false},
        {month_d("200"), month_d("0"), 2, false, true},
        {{}, {}, 4, false, false}},
       "5000",
       "0",
       "0",
       21,
       {"2857", "802", "301", "64", "1954", "195", "1909", "12"}},
      {{}, "5000", "5000", "300", 21, {"5000", "1175", "470", "106", "0", "0", "3355", "21"}},
      {{{month_d("1000"), month_d("0"), 21, false, false}},
       "5000",
       "0",
       "0",
       21,
       {"0", "250", "0", "0", "0", "0", "750", "0"}},
      {{}, "5000.50", "0", "0", 0, {"5001", "1250", "500", "113", "3251", "325", "2926", "1"}},
  };
  for (const Row& r : rows) {
    const auto p = domain::compute_month_pay_with_leave(
        r.slices, month_d(r.gross), month_d(r.deduction), month_d(r.carve_out), r.nzl);
    const std::vector<std::string> got = {
        p.salary_gross.to_string(),       p.total_cas.to_string(),
        p.total_cass.to_string(),         p.cam.to_string(),
        p.total_taxable_base.to_string(), p.total_income_tax.to_string(),
        p.total_net.to_string(),          std::to_string(p.paid_days)};
    EXPECT_EQ(got, r.out) << r.gross << " nzl " << r.nzl << " slices " << r.slices.size();
  }
}

TEST(PayrollMonthPieces, PartTimeMinimumBase) {
  const auto jan = domain::require_payroll_rates(2026, 1);
  const auto jul = domain::require_payroll_rates(2026, 7);
  struct Row {
    const char* gross;
    const char* contract;
    bool exempt;
    const domain::PayrollRates* rates;
    unsigned days, nzl;
    std::optional<std::vector<int>> out;  // minimum base, CAS difference, CASS difference
  };
  const Row rows[] = {
      {"2000", "P4", false, &jan, 18, 18, std::vector<int>{3750, 438, 175}},
      {"2000", "P4", false, &jul, 23, 23, std::vector<int>{4125, 531, 213}},
      {"2000", "P4", false, &jan, 9, 18, std::nullopt},
      {"1000.5", "P4", false, &jan, 7, 21, std::vector<int>{1250, 63, 25}},
      {"3750", "P4", false, &jan, 18, 18, std::nullopt},
      {"3749.99", "P4", false, &jan, 18, 18, std::vector<int>{3750, 1, 0}},
      {"2000", "N", false, &jan, 18, 18, std::nullopt},
      {"2000", "P4", true, &jan, 18, 18, std::nullopt},
      {"0", "P4", false, &jan, 18, 18, std::nullopt},
  };
  for (const Row& r : rows) {
    const auto m = domain::compute_part_time_min_contributions(month_d(r.gross), r.contract,
                                                               r.exempt, *r.rates, r.days, r.nzl);
    ASSERT_EQ(m.has_value(), r.out.has_value()) << r.gross << " " << r.days << "/" << r.nzl;
    if (m) {
      EXPECT_EQ(m->minimum_base, Decimal((*r.out)[0]));
      EXPECT_EQ(m->cas_difference, Decimal((*r.out)[1]));
      EXPECT_EQ(m->cass_difference, Decimal((*r.out)[2]));
    }
  }
}

TEST(PayrollMonthPieces, NetDeductionCaps) {
  using domain::Deduction;
  const auto caps = [](const char* net, std::vector<Deduction> list) {
    return domain::apply_retineri_caps(month_d(net), list);
  };
  auto r = caps("3000", {{"a", "pensie_alimentara", "427", month_d("2000")},
                         {"b", "poprire", "427", month_d("1200")}});
  ASSERT_EQ(r.applied.size(), 1u);
  EXPECT_EQ(r.applied[0].amount, month_d("1500"));
  EXPECT_EQ(r.net_after, month_d("1500"));
  EXPECT_TRUE(r.capped);
  r = caps("3000", {{"a", "poprire", "427", month_d("800")},
                    {"b", "sindicat", "462", month_d("50")},
                    {"c", "avans", "4282", month_d("900")}});
  ASSERT_EQ(r.applied.size(), 3u);
  EXPECT_EQ(r.applied[2].amount, month_d("650"));
  EXPECT_EQ(r.total_withheld, month_d("1500"));
  EXPECT_EQ(caps("1001", {{"a", "poprire", "427", month_d("400")}}).total_withheld.to_string(),
            "333.67");
  r = caps("0", {{"a", "poprire", "427", month_d("10")}});
  EXPECT_TRUE(r.applied.empty());
  EXPECT_TRUE(r.capped);
  r = caps("-50", {{"a", "poprire", "427", month_d("10")}});
  EXPECT_EQ(r.net_after, month_d("-50"));
  r = caps("900", {{"a", "poprire", "427", month_d("100")}});
  EXPECT_FALSE(r.capped);
  EXPECT_EQ(r.net_after, month_d("800"));
}

db::Employee worker(const char* id, const char* gross) {
  db::Employee e;
  e.id = id;
  e.company_id = "co";
  e.cnp = "1800101221144";
  e.full_name = id;
  e.gross_salary = gross;
  e.personal_deduction = "0";
  e.deducere_suplimentara_copii = "0";
  e.employment_date = "2024-01-01";
  return e;
}

// A certificate coded 01 of ion's, the employer paying it all.
db::MedicalLeave certificate(const char* from, const char* to, const char* employer) {
  db::MedicalLeave leave;
  leave.id = "m1";
  leave.employee_id = "ion";
  leave.cod_indemnizatie = "01";
  leave.data_inceput = from;
  leave.data_sfarsit = to;
  leave.suma_angajator = employer;
  leave.suma_fnuass = "0";
  return leave;
}

TEST(PayrollMonthPieces, ExtraIncomeAndLeaveOfOneEmployee) {
  // January 2026: an attested minimum-wage employee with 100 lei of taxable per-diem excess.
  domain::MonthInputs jan;
  jan.employees.push_back(worker("ana", "4050"));
  jan.employees.back().beneficiar_suma_netaxabila = true;
  jan.extra_income.push_back({"x1", "ana", "100"});
  const auto a = domain::compute_payroll_month(jan, 2026, 1).employees.at(0);
  EXPECT_EQ(a.carve_out, month_d("300"));
  EXPECT_EQ(a.cas, month_d("938"));
  EXPECT_EQ(a.income_tax, month_d("244"));
  EXPECT_EQ(a.net, month_d("2493"));
  EXPECT_EQ(a.cas_with_extra, month_d("963"));
  EXPECT_EQ(a.cass_with_extra, month_d("385"));
  EXPECT_EQ(a.taxable_base_with_extra, month_d("2502"));
  EXPECT_EQ(a.tax_with_extra, month_d("250"));
  EXPECT_EQ(a.extra_withholding, month_d("41"));
  EXPECT_EQ(a.cam_base, month_d("3850"));

  // June 2026 (21 working days): one certificate coded 01 of five working days.
  domain::MonthInputs june;
  june.employees.push_back(worker("ion", "5000"));
  june.leaves.push_back(certificate("2026-06-08", "2026-06-12", "200"));
  const auto m = domain::compute_payroll_month(june, 2026, 6);
  const auto& p = m.employees.at(0);
  EXPECT_EQ(m.working_days, 21u);
  EXPECT_EQ(p.leave.salary_gross, month_d("3810"));
  EXPECT_EQ(p.leave.total_cas, month_d("1003"));
  EXPECT_EQ(p.leave.total_cass, month_d("401"));
  EXPECT_EQ(p.leave.total_income_tax, month_d("261"));
  EXPECT_EQ(p.leave.total_net, month_d("2345"));
  EXPECT_EQ(p.leave.salary_income_tax, month_d("248"));
  EXPECT_EQ(p.leave.indemnity_taxable_base, month_d("130"));
  EXPECT_EQ(p.paid_days, 16u);
  EXPECT_EQ(m.total_leave_cas, month_d("50"));
  EXPECT_EQ(m.total_leave_cass, month_d("20"));
  EXPECT_EQ(m.total_leave_tax, month_d("13"));
}

// July 2026 (23 working days, minimum wage 4,325): five days of leave leave 18 paid days of a
// 4,868 contract, 3,810 lei, and 698 lei of indemnity; one dependant. The deduction is read
// off the month's 4,508 (23 % of 4,325 = 995), not off the contract's 4,868 (843).
TEST(PayrollMonthPieces, TheDeductionOfALeaveMonthFollowsTheMonthsGross) {
  domain::MonthInputs july;
  july.employees.push_back(worker("ion", "4868"));
  july.employees.back().persoane_intretinere = 1;
  july.leaves.push_back(certificate("2026-07-06", "2026-07-10", "698"));
  const auto m = domain::compute_payroll_month(july, 2026, 7);
  const auto& p = m.employees.at(0);
  EXPECT_EQ(m.working_days, 23u);
  EXPECT_EQ(p.leave.salary_gross, month_d("3810"));
  EXPECT_EQ(p.leave.total_cas, month_d("1127"));
  EXPECT_EQ(p.leave.total_cass, month_d("451"));
  EXPECT_EQ(p.personal_deduction, month_d("995"));  // what the D112 declares
  // 4,508 − 1,127 − 451 − 995 = 1,935, at 10 %.
  EXPECT_EQ(p.leave.total_taxable_base, month_d("1935"));
  EXPECT_EQ(p.leave.total_income_tax, month_d("194"));
}

// Four employees of March 2026 (22 working days): an attested minimum-wage employee, one with
// an addition and a deduction, a part-time P4 below the minimum base, one with a certificate;
// and two outside the month.
class PayrollRun : public testing::PartnersBackend {
 protected:
  void SetUp() override {
    ana = add("Pop Ana", "1800101221144", "4050",
              {{"beneficiarSumaNetaxabila", true}, {"persoaneIntretinere", 0}});
    ion = add("Ionescu Ion", "2850203400122", "5000", {{"persoaneIntretinere", 1}});
    maria = add("Marin Maria", "1900304123452", "2000", {{"tipContract", "P4"}});
    elena = add("Enache Elena", "2960415123463", "5000", Json::object());
    add("Nou Venit", "1750520333315", "9000", {{"employmentDate", "2026-04-01"}});
    add("Plecat Vechi", "1750520333315", "9000",
        {{"employmentDate", "2020-01-01"}, {"contractEndDate", "2026-02-28"}});
    ok("create_spor", {{"input",
                        {{"companyId", kCompanyA},
                         {"employeeId", ion},
                         {"period", "2026-03"},
                         {"amount", "500"}}}});
    ok("create_retinere", {{"input",
                            {{"companyId", kCompanyA},
                             {"employeeId", ion},
                             {"period", "2026-03"},
                             {"amount", "300"},
                             {"kind", "poprire"}}}});
    db.exec(
        "INSERT INTO medical_leaves (id, company_id, employee_id, period_ym, serie, numar, "
        "cod_indemnizatie, data_acordare, data_inceput, data_sfarsit, zile_angajator, "
        "suma_angajator, suma_fnuass) VALUES ('ml1', 'co-a', '" +
        elena +
        "', '2026-03', 'CCMAA', '123', '01', '2026-03-09', '2026-03-09', '2026-03-13', 5, "
        "'200.00', '0.00')");
  }

  std::string add(const char* name, const char* cnp, const char* gross, Json extra) {
    Json input = {
        {"companyId", kCompanyA}, {"cnp", cnp}, {"fullName", name}, {"grossSalary", gross}};
    for (auto it = extra.begin(); it != extra.end(); ++it) input[it.key()] = it.value();
    return ok("create_employee", {{"input", input}})["id"];
  }

  Json run(const char* from = "2026-03-01", const char* to = "2026-03-31") {
    return call("run_payroll", {{"companyId", kCompanyA}, {"periodFrom", from}, {"periodTo", to}})
        .value();
  }

  // Debit less credit of each account of the payroll notes.
  std::map<std::string, Decimal> balances() {
    std::map<std::string, Decimal> out;
    auto conn = db.pool->acquire();
    auto st = conn->prepare(
        "SELECT e.account_code, e.debit, e.credit FROM gl_entry e JOIN gl_journal j "
        "ON j.id = e.journal_pk WHERE j.company_id = 'co-a' AND j.source_type = 'PAYROLL' "
        "ORDER BY e.record_id");
    while (st.step()) out[st.text(0)] += month_d(st.text(1).c_str()) - month_d(st.text(2).c_str());
    return out;
  }

  std::int64_t notes() {
    return db.scalar("SELECT COUNT(*) FROM gl_journal WHERE source_type = 'PAYROLL'");
  }

  std::string ana, ion, maria, elena;
};

TEST_F(PayrollRun, MonthSheetsAndTheirNote) {
  const Json r = run();
  ASSERT_TRUE(r.contains("states")) << r;
  ASSERT_EQ(r["states"].size(), 4u) << "hired after the month and gone before it are left out";
  std::map<std::string, Json> rows;
  for (const auto& s : r["states"]) rows[s["fullName"]] = s;
  EXPECT_EQ(rows["Pop Ana"]["net"], "2574.00");
  EXPECT_EQ(rows["Ionescu Ion"]["gross"], "5500.00");
  EXPECT_EQ(rows["Ionescu Ion"]["incomeTax"], "315.00") << "deduction 425 from the month's 5500";
  EXPECT_EQ(rows["Ionescu Ion"]["netEmployee"], "2960.00");
  EXPECT_EQ(rows["Marin Maria"]["cas"], "500.00");
  EXPECT_EQ(rows["Enache Elena"]["gross"], "4064.00");
  EXPECT_EQ(rows["Enache Elena"]["cas"], "1016.00");
  EXPECT_EQ(rows["Enache Elena"]["net"], "2378.00");
  EXPECT_EQ(r["totalGross"], "15614.00");
  EXPECT_EQ(r["totalCas"], "3829.00");
  EXPECT_EQ(r["totalCass"], "1531.00");
  EXPECT_EQ(r["totalIncomeTax"], "872.00");
  EXPECT_EQ(r["totalNet"], "9382.00");
  EXPECT_EQ(r["totalCam"], "340.00");
  EXPECT_EQ(r["totalRetinut"], "300.00");
  EXPECT_EQ(r["posted"], true);
  EXPECT_EQ(r["entryDate"], "2026-03-31");

  auto b = balances();
  Decimal sum;
  for (const auto& [account, value] : b) sum += value;
  EXPECT_TRUE(sum.is_zero());
  EXPECT_EQ(b["641"], month_d("15414"));
  EXPECT_EQ(b["4315"], month_d("-4267")) << "salaries 3779 + minimum base 438 + leave 50";
  EXPECT_EQ(b["4316"], month_d("-1706"));
  EXPECT_EQ(b["444"], month_d("-872"));
  EXPECT_EQ(b["436"], month_d("-340"));
  EXPECT_EQ(b["427"], month_d("-300"));
  EXPECT_EQ(b["6458"], month_d("813"));
  EXPECT_TRUE(b["423"].is_zero() == false);

  // A second run replaces the note.
  run();
  EXPECT_EQ(notes(), 1);
  EXPECT_EQ(balances(), b);
}

// Each full-time contract below the month's minimum wage is named, from that month's row:
// 4050 lei is the minimum in March 2026 and short of July's 4325; part-time owes no minimum.
TEST_F(PayrollRun, NamesEveryFullTimeGrossBelowTheMonthsMinimum) {
  add("Mic Salariu", "1750520333315", "5.20", Json::object());
  const auto shortfalls = [&](const char* from, const char* to) {
    std::map<std::string, Json> out;
    const Json r = run(from, to);
    for (const auto& s : r["states"]) out[s["fullName"]] = s["belowMinWage"];
    return out;
  };
  auto march = shortfalls("2026-03-01", "2026-03-31");
  EXPECT_EQ(march["Mic Salariu"], (Json{{"contractGross", "5.20"}, {"minWage", "4050"}}));
  for (const char* name : {"Pop Ana", "Ionescu Ion", "Marin Maria", "Enache Elena"})
    EXPECT_EQ(march[name], nullptr) << name;
  auto july = shortfalls("2026-07-01", "2026-07-31");
  EXPECT_EQ(july["Pop Ana"], (Json{{"contractGross", "4050"}, {"minWage", "4325"}}));
  EXPECT_EQ(july["Marin Maria"], nullptr);
}

TEST_F(PayrollRun, RefusalsWriteNothing) {
  for (const auto& [from, to] :
       std::vector<std::pair<const char*, const char*>>{{"2026-03-02", "2026-03-31"},
                                                        {"2026-03-01", "2026-03-30"},
                                                        {"2026-03-01", "2026-04-30"},
                                                        {"2026-03", "2026-03"},
                                                        {"2026-02-01", "2026-02-29"}}) {
    EXPECT_EQ(run(from, to),
              validation("Statul de salarii se calculează pe o lună întreagă: de la prima la "
                         "ultima zi a aceleiași luni (de exemplu 2026-03-01 și 2026-03-31)."))
        << from << " " << to;
  }
  EXPECT_EQ(run("2027-01-01", "2027-01-31"),
            validation("Parametrii salariali (salariul minim, suma netaxabilă) nu sunt tabelați "
                       "pentru luna 2027-01. Un administrator îi poate introduce, cu sursa "
                       "legală a fiecăruia, în Setări › Parametri salariali."));
  EXPECT_EQ(notes(), 0);

  run();
  const auto before = balances();
  ok("create_spor", {{"input",
                      {{"companyId", kCompanyA},
                       {"employeeId", ana},
                       {"period", "2026-03"},
                       {"amount", "1000"}}}});
  db.exec(
      "INSERT INTO period_locks (id, company_id, period, locked_at, source) "
      "VALUES ('l1', 'co-a', '2026-03', 0, 'declaration:D112')");
  EXPECT_EQ(run(),
            validation("Perioada martie 2026 este blocată (declarație depusă: D112, care acoperă "
                       "salariile, dividendele și notele lor) — salariile nu pot fi repostate. "
                       "Deblocați perioada pentru a înregistra o corecție."));
  EXPECT_EQ(balances(), before);
}

// January 2027 lies past the built-in table: refused until an administrator types its figures
// with their sources, then run with them; once run, its figures stay as they were.
TEST_F(PayrollRun, AMonthPastTheTableRunsOnTheFiguresTypedForIt) {
  const auto figures = [](Json changes) {
    Json input = {{"month", "2027-01"},
                  {"minWage", "4325"},
                  {"minWageSource", "HG 1/2027"},
                  {"carveOut", "200"},
                  {"carveOutSource", "Cod fiscal art. 138^3"},
                  {"carveOutGrossCeiling", "4600"},
                  {"carveOutGrossCeilingSource", "Cod fiscal art. 138^3"}};
    input.update(changes);
    return Json{{"input", input}};
  };
  EXPECT_EQ(run("2027-01-01", "2027-01-31")["kind"], "Validation");
  for (const auto& [changes, message] : std::vector<std::pair<Json, const char*>>{
           {{{"month", "2027-1"}}, "Luna trebuie scrisă AAAA-LL (de exemplu 2027-01)."},
           {{{"month", "2026-12"}},
            "Luna 2026-12 are parametrii salariali în tabelul programului; ei nu pot fi "
            "înlocuiți."},
           {{{"minWage", "0"}},
            "Salariul minim brut: introduceți o sumă în lei, mai mare decât zero."},
           {{{"carveOutSource", "  "}},
            "Suma netaxabilă: introduceți sursa legală (actul normativ care o stabilește)."},
           {{{"carveOut", "5000"}}, "Suma netaxabilă nu poate depăși salariul minim brut."},
           {{{"carveOutGrossCeiling", "4000"}},
            "Plafonul brut al sumei netaxabile nu poate fi sub salariul minim brut."},
       }) {
    EXPECT_EQ(fails("set_payroll_rates", figures(changes)), validation(message)) << changes;
  }
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM payroll_rates_typed"), 0);

  ok("set_payroll_rates", figures({{"minWage", "4400"}}));
  ok("set_payroll_rates", figures(Json::object()));  // a typo mended before the month is run
  const Json listed = ok("list_payroll_rates", Json::object());
  EXPECT_EQ(listed.back()["firstMonth"], "2027-01");
  EXPECT_EQ(listed.back()["minWage"], "4325");
  EXPECT_EQ(listed.back()["typed"], true);
  EXPECT_EQ(listed.front()["typed"], false);

  const Json january = run("2027-01-01", "2027-01-31");
  ASSERT_TRUE(january.contains("states")) << january;
  EXPECT_EQ(january["posted"], true);
  EXPECT_EQ(fails("set_payroll_rates", figures({{"minWage", "4500"}})),
            validation("Salariile lunii 2027-01 au fost deja calculate; parametrii ei nu mai pot "
                       "fi schimbați."));
  EXPECT_EQ(db.scalar("SELECT CAST(min_wage AS INTEGER) FROM payroll_rates_typed"), 4325);
  // The same figures compute the same month as December's on the built-in row.
  const Json december = run("2026-12-01", "2026-12-31");
  EXPECT_EQ(january["totalNet"], december["totalNet"]);
}

// A month past the built-in table warns of a gross below the minimum typed for it, in the run and
// in the employee form, not below the table's last one.
TEST_F(PayrollRun, AMonthPastTheTableWarnsByItsTypedMinimum) {
  ok("set_payroll_rates", {{"input",
                            {{"month", "2027-01"},
                             {"minWage", "4700"},
                             {"minWageSource", "HG 1/2027"},
                             {"carveOut", "200"},
                             {"carveOutSource", "Cod fiscal art. 138^3"},
                             {"carveOutGrossCeiling", "4900"},
                             {"carveOutGrossCeilingSource", "Cod fiscal art. 138^3"}}}});
  std::map<std::string, Json> below;
  const Json january = run("2027-01-01", "2027-01-31");
  ASSERT_TRUE(january.contains("states")) << january;
  for (const auto& s : january["states"]) below[s["fullName"]] = s["belowMinWage"];
  EXPECT_EQ(below["Pop Ana"], (Json{{"contractGross", "4050"}, {"minWage", "4700"}}));
  EXPECT_EQ(below["Marin Maria"], nullptr);  // part-time
  EXPECT_EQ(below["Ionescu Ion"], nullptr);
  // The form measures a salary paid from a month by the same row.
  const auto gross = util::Decimal::parse("4500");
  const auto form = domain::min_wage_shortfall(*db.pool, "N", *gross, 2027, 1);
  ASSERT_TRUE(form);
  EXPECT_EQ(form->min_wage.to_string(), "4700");
  EXPECT_EQ(form->month, "2027-01");
  EXPECT_FALSE(domain::min_wage_shortfall(*db.pool, "N", *gross, 2026, 12));
}

TEST_F(PayrollRun, UnreadableSourcesAreNamed) {
  db.exec("UPDATE payroll_sporuri SET amount = 'cinci sute'");
  EXPECT_EQ(run(), validation("O sumă din sporuri (angajatul Ionescu Ion) nu este un număr: „cinci "
                              "sute”; corectați-o înainte de calculul salariilor."));
  db.exec("DROP TABLE pontaje");
  EXPECT_EQ(run(), error("Other",
                         "Citirea pontajelor a eșuat; salariile lunii 2026-03 nu au fost "
                         "calculate."));
  EXPECT_EQ(notes(), 0);
}

// A per-diem excess of an employee without salary in the month still owes its contributions.
TEST_F(PayrollRun, ContributionsWithoutSalaryGrossArePosted) {
  db.exec("DELETE FROM medical_leaves");
  db.exec("UPDATE employees SET gross_salary = '0', tip_contract = 'N'");
  db.exec("DELETE FROM payroll_sporuri");
  db.exec(
      "INSERT INTO payroll_extra_income (id, company_id, employee_id, period, source_ref, "
      "amount, created_at, updated_at) VALUES ('x1', 'co-a', '" +
      ana + "', '2026-03', 'DEC-1', '100', 0, 0)");
  const Json r = run();
  EXPECT_EQ(r["posted"], true) << r;
  auto b = balances();
  EXPECT_EQ(b["625"], month_d("-100"));
  EXPECT_EQ(b["4315"], month_d("-25"));
  EXPECT_EQ(b["4282"], month_d("35"));
  Decimal sum;
  for (const auto& [account, value] : b) sum += value;
  EXPECT_TRUE(sum.is_zero());
}

}  // namespace
}  // namespace tovanel
