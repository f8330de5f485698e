#include <map>
#include <tuple>

#include <gtest/gtest.h>

#include "support/partners_backend.hpp"
#include "util/decimal.hpp"

namespace tovanel {
namespace {

using util::Json;

class ExpenseReports : public testing::PartnersBackend {
 protected:
  ExpenseReports() {
    db.exec(
        "INSERT INTO employees (id, company_id, cnp, full_name, gross_salary, created_at, "
        "updated_at) VALUES ('e-a', 'co-a', '1800101221144', 'Pop Ana', '4050', 0, 0), "
        "('e-b', 'co-b', '2850203400122', 'Ion Mara', '4050', 0, 0)");
  }
  // Per diem 300 over four March days: 4 × 57.50 = 230 non-taxable, 70 taxable; a transport
  // line of 100 with 19 VAT.
  static Json input(const Json& extra = Json::object()) {
    Json in = {
        {"companyId", kCompanyA},
        {"employeeId", "e-a"},
        {"delegationFrom", "2026-03-02"},
        {"delegationTo", "2026-03-05"},
        {"destination", "Cluj"},
        {"days", 4},
        {"diurnaAcordata", "300"},
        {"salariuBaza", "4050"},
        {"reportDate", "2026-03-06"},
        {"lines", Json::array({{{"category", "transport"}, {"amount", "100"}, {"vatAmount", "19"}},
                               {{"category", "diurna"}, {"amount", "999"}}})}};
    for (auto it = extra.begin(); it != extra.end(); ++it) in[it.key()] = it.value();
    return in;
  }
  Json create(const Json& extra = Json::object()) {
    return ok("create_expense_report", {{"input", input(extra)}});
  }
  std::string advance(const char* amount) {
    return ok("create_treasury_advance", {{"input",
                                           {{"companyId", kCompanyA},
                                            {"employeeId", "e-a"},
                                            {"amount", amount},
                                            {"grantedDate", "2026-03-01"}}}})["id"];
  }
  Json approve(const Json& detail, const char* date = "2026-03-10") {
    return ok("approve_expense_report",
              {{"id", detail["report"]["id"]}, {"companyId", kCompanyA}, {"approveDate", date}});
  }
  std::string advance_status(const std::string& id) {
    auto conn = db.pool->acquire();
    auto st = conn->prepare("SELECT status FROM treasury_advances WHERE id=?1");
    st.bind(1, id);
    return st.step() ? st.text(0) : "";
  }
  // "account:debit:credit" of the expense-report notes, in posting order.
  std::vector<std::string> note() {
    auto conn = db.pool->acquire();
    auto st = conn->prepare(
        "SELECT e.account_code, e.debit, e.credit FROM gl_entry e JOIN gl_journal j ON j.id = "
        "e.journal_pk WHERE j.source_type='EXPENSE_REPORT' ORDER BY j.rowid, e.record_id");
    std::vector<std::string> out;
    while (st.step()) out.push_back(st.text(0) + ":" + st.text(1) + ":" + st.text(2));
    return out;
  }
  std::vector<std::string> payroll_rows() {
    auto conn = db.pool->acquire();
    auto st = conn->prepare(
        "SELECT period, amount, period_lock_status FROM payroll_extra_income ORDER BY period");
    std::vector<std::string> out;
    while (st.step()) out.push_back(st.text(0) + ":" + st.text(1) + ":" + st.text(2));
    return out;
  }
};

TEST_F(ExpenseReports, CreationStoresThePerDiemSplitAndDefaultAccounts) {
  const Json d = create(
      {{"lines",
        Json::array({{{"category", "cazare"}, {"amount", "12.5"}},
                     {{"category", "combustibil"}, {"amount", "1"}},
                     {{"category", "alte"}, {"amount", "1"}},
                     {{"category", "transport"}, {"amount", "1"}, {"accountCode", "6241"}}})}});
  const Json& r = d["report"];
  EXPECT_EQ(r["status"], "draft");
  EXPECT_EQ(r["diurnaNeimpozabila"], "230.00");
  EXPECT_EQ(r["diurnaImpozabila"], "70.00");
  EXPECT_EQ(r["diurnaInterna"], "23.00");
  EXPECT_EQ(r["diurnaBreakdownJson"],
            R"([{"period":"2026-03","nontax":"230.00","excess":"70.00"}])");
  EXPECT_EQ(d["diurnaCalc"]["capZi"], "57.50");
  std::vector<std::string> accounts;
  for (const Json& l : d["lines"]) accounts.push_back(l["accountCode"]);
  EXPECT_EQ(accounts, (std::vector<std::string>{"625", "6022", "628", "6241"}));
  EXPECT_EQ(d["lines"][0]["amount"], "12.5");

  // The company's stored ceiling serves both the report and the calculator.
  db.exec(
      "INSERT INTO payroll_config (id, company_id, diurna_plafon_neimpozabil, updated_at) VALUES "
      "('pc', 'co-a', '60', 0)");
  const Json stored = create();
  EXPECT_EQ(stored["report"]["diurnaNeimpozabila"], "240.00");
  const Json calc = ok("compute_diurna", {{"companyId", kCompanyA},
                                          {"diurnaAcordata", "300"},
                                          {"zileDelegare", 4},
                                          {"salariuBrut", "4050"},
                                          {"year", 2026},
                                          {"month", 3}});
  EXPECT_EQ(calc["limitAZi"], "60.00");
  EXPECT_EQ(calc["diurnaNeimpozabila"], stored["report"]["diurnaNeimpozabila"]);
  EXPECT_EQ(ok("list_expense_reports", {{"companyId", kCompanyA}}).size(), 2u);
}

TEST_F(ExpenseReports, CreationRefusesWhatCouldNotBeComputedOrFed) {
  struct Row {
    Json extra;
    std::string message;
  };
  const std::string dates = "Datele delegației trebuie să fie reale, în formatul AAAA-LL-ZZ.";
  const Row rows[] = {
      {{{"delegationFrom", "2026-03-30"}, {"delegationTo", "2026-04-02"}, {"days", 3}},
       "Numărul de zile (3) nu corespunde intervalului delegației 2026-03-30 – 2026-04-02 (4 "
       "zile calendaristice). Corectați zilele sau datele delegației."},
      {{{"delegationFrom", "02.03.2026"}}, dates},
      {{{"delegationTo", "2026-02-30"}}, dates},
      {{{"delegationTo", "2026-03-01"}},
       "Sfârșitul delegației nu poate fi înaintea începutului ei."},
      {{{"salariuBaza", "4.050,00"}}, "Salariul de bază invalid — folosiți formatul 1234.56."},
      {{{"diurnaAcordata", "3OO"}}, "Diurna acordată invalid — folosiți formatul 1234.56."},
      {{{"employeeId", "e-b"}}, "Angajatul selectat nu aparține companiei."},
      {{{"lines", Json::array({{{"category", "transport"}, {"amount", "12,50"}}})}},
       "line amount must be a valid decimal"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(fails("create_expense_report", {{"input", input(r.extra)}}), validation(r.message))
        << r.extra;
  }
  // A line the table refuses leaves no report behind.
  EXPECT_EQ(
      fails("create_expense_report",
            {{"input",
              input({{"lines", Json::array({{{"category", "cadouri"}, {"amount", "1"}}})}})}}),
      database());
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM expense_reports"), 0);
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM expense_lines"), 0);
}

TEST_F(ExpenseReports, ApprovalSettlesTheAdvanceByCase) {
  const std::vector<std::string> debits = {"625:300.00:0.00", "624:100.00:0.00", "4426:19.00:0.00"};
  struct Case {
    const char* advance;
    std::vector<std::string> settlement;
  };
  const Case cases[] = {
      {"500", {"542:0.00:419.00", "5311:81.00:0.00", "542:0.00:81.00"}},
      {"400", {"542:0.00:400.00", "5311:0.00:19.00"}},
      {nullptr, {"5311:0.00:419.00"}},
      {"419", {"542:0.00:419.00"}},
      {"418.99", {"542:0.00:418.99", "5311:0.00:0.01"}},
  };
  for (const Case& c : cases) {
    db.exec("DELETE FROM gl_journal WHERE source_type='EXPENSE_REPORT'");
    const std::string a = c.advance ? advance(c.advance) : "";
    const Json d = create(c.advance ? Json{{"advanceId", a}} : Json::object());
    const Json approved = approve(d);
    EXPECT_EQ(approved["report"]["status"], "approved");
    std::vector<std::string> expected = debits;
    expected.insert(expected.end(), c.settlement.begin(), c.settlement.end());
    EXPECT_EQ(note(), expected) << (c.advance ? c.advance : "none");
    if (c.advance) {
      EXPECT_EQ(advance_status(a), "settled");
    }
    // Approving again changes nothing.
    EXPECT_EQ(approve(d), approved);
  }
}

TEST_F(ExpenseReports, ACompanyOutsideVatBooksTheVatPaidAsPartOfTheCost) {
  db.exec("UPDATE companies SET vat_payer = 0");
  approve(create(Json::object()));
  EXPECT_EQ(note(),
            (std::vector<std::string>{"625:300.00:0.00", "624:119.00:0.00", "5311:0.00:419.00"}));
}

TEST_F(ExpenseReports, AnAdvanceIsSettledOnceAndReturnedWhenNothingWasSpent) {
  const std::string a = advance("500");
  const Json first = create({{"advanceId", a}});
  const Json second = create({{"advanceId", a}});
  approve(first);
  db.exec("DELETE FROM gl_journal WHERE source_type='EXPENSE_REPORT'");
  // The advance is already settled: the second report is paid from the cash desk.
  approve(second);
  EXPECT_EQ(note(), (std::vector<std::string>{"625:300.00:0.00", "624:100.00:0.00",
                                              "4426:19.00:0.00", "5311:0.00:419.00"}));

  db.exec("DELETE FROM gl_journal WHERE source_type='EXPENSE_REPORT'");
  const std::string unused = advance("250");
  const Json empty = create({{"advanceId", unused},
                             {"days", nullptr},
                             {"diurnaAcordata", nullptr},
                             {"lines", Json::array({{{"category", "alte"}, {"amount", "0"}}})}});
  EXPECT_EQ(approve(empty)["report"]["status"], "approved");
  EXPECT_EQ(note(), (std::vector<std::string>{"5311:250.00:0.00", "542:0.00:250.00"}));
  EXPECT_EQ(advance_status(unused), "returned");
}

TEST_F(ExpenseReports, ATwoMonthDelegationFeedsThePayrollOfBothMonths) {
  db.exec(
      "INSERT INTO period_locks (id, company_id, period, locked_at, source) VALUES "
      "('l1', 'co-a', '2026-04', 0, 'declaration:D112')");
  // 400 over 30 March – 2 April: 100 a day, 2 × 57.50 non-taxable in each month.
  const Json d = create({{"delegationFrom", "2026-03-30"},
                         {"delegationTo", "2026-04-02"},
                         {"diurnaAcordata", "400"}});
  EXPECT_EQ(d["report"]["diurnaImpozabila"], "170.00");
  approve(d, "2026-03-31");
  EXPECT_EQ(payroll_rows(),
            (std::vector<std::string>{"2026-03:85.00:open", "2026-04:85.00:needs_rectificativa"}));
}

// The approved delegation goes through to each month's payroll run: the excess joins the
// month's gross through 641/625 and the extra withholding is recovered through 4282/421.
TEST_F(ExpenseReports, EachMonthsPayrollRunPostsItsShareOfTheExcess) {
  const Json d = create({{"delegationFrom", "2026-03-30"},
                         {"delegationTo", "2026-04-02"},
                         {"diurnaAcordata", "400"}});
  approve(d, "2026-03-31");
  // Debit less credit of the payroll note dated in the month.
  const auto note_of = [&](const char* month) {
    auto conn = db.pool->acquire();
    auto st = conn->prepare(
        "SELECT e.account_code, e.debit, e.credit FROM gl_entry e JOIN gl_journal j ON j.id = "
        "e.journal_pk WHERE j.source_type='PAYROLL' AND substr(j.transaction_date, 1, 7)=?1");
    st.bind(1, std::string(month));
    std::map<std::string, util::Decimal> out;
    while (st.step()) {
      out[st.text(0)] += *util::Decimal::parse(st.text(1)) - *util::Decimal::parse(st.text(2));
    }
    return out;
  };
  // 4050 + 85: CAS 1034 (salary 1013), CASS 414 (405), tax 269 (263), so 36 more withheld.
  for (const auto& [from, to, month] : {std::tuple{"2026-03-01", "2026-03-31", "2026-03"},
                                        {"2026-04-01", "2026-04-30", "2026-04"}}) {
    const Json r =
        ok("run_payroll", {{"companyId", kCompanyA}, {"periodFrom", from}, {"periodTo", to}});
    ASSERT_EQ(r["states"].size(), 1u) << r;
    // The sheet shows the salary's own contributions; the excess is settled through the note.
    EXPECT_EQ(r["states"][0]["cas"], "1013.00") << month;
    auto b = note_of(month);
    EXPECT_EQ(b["641"], *util::Decimal::parse("4135")) << month;
    EXPECT_EQ(b["625"], *util::Decimal::parse("-85")) << month;
    EXPECT_EQ(b["4282"], *util::Decimal::parse("36")) << month;
    util::Decimal sum;
    for (const auto& [account, value] : b) sum += value;
    EXPECT_TRUE(sum.is_zero()) << month;
  }
}

TEST_F(ExpenseReports, AFailureAfterTheNoteLeavesEverythingAsItWas) {
  const std::string a = advance("500");
  const Json d = create({{"advanceId", a}});
  db.exec(
      "CREATE TRIGGER refuse_feed BEFORE INSERT ON payroll_extra_income BEGIN SELECT "
      "RAISE(ABORT, 'injected'); END");
  EXPECT_EQ(
      fails("approve_expense_report",
            {{"id", d["report"]["id"]}, {"companyId", kCompanyA}, {"approveDate", "2026-03-10"}}),
      database());
  EXPECT_TRUE(note().empty());
  EXPECT_EQ(advance_status(a), "granted");
  EXPECT_TRUE(payroll_rows().empty());
  EXPECT_EQ(ok("get_expense_report",
               {{"id", d["report"]["id"]}, {"companyId", kCompanyA}})["report"]["status"],
            "draft");

  // A month locked for its books refuses the note, and a bad date is refused before anything.
  db.exec("DROP TRIGGER refuse_feed");
  db.exec(
      "INSERT INTO period_locks (id, company_id, period, locked_at, source) VALUES "
      "('l1', 'co-a', '2026-05', 0, 'declaration:SAFT')");
  EXPECT_EQ(fails("approve_expense_report", {{"id", d["report"]["id"]},
                                             {"companyId", kCompanyA},
                                             {"approveDate", "2026-05-20"}})["kind"],
            "Validation");
  EXPECT_EQ(
      fails("approve_expense_report",
            {{"id", d["report"]["id"]}, {"companyId", kCompanyA}, {"approveDate", "2026-13-45"}}),
      validation("Data notei contabile este invalidă (aștept formatul AAAA-LL-ZZ)."));
  EXPECT_EQ(advance_status(a), "granted");
}

TEST_F(ExpenseReports, OnlyDraftsAreDeleted) {
  const Json draft = create();
  const Json done = create();
  approve(done);
  const auto key = [](const Json& d) {
    return Json{{"id", d["report"]["id"]}, {"companyId", kCompanyA}};
  };
  EXPECT_EQ(fails("delete_expense_report", key(done)),
            validation("Only draft reports can be deleted"));
  EXPECT_EQ(ok("delete_expense_report", key(draft)), nullptr);
  EXPECT_EQ(fails("get_expense_report", key(draft)), not_found());
  EXPECT_EQ(fails("get_expense_report", {{"id", done["report"]["id"]}, {"companyId", kCompanyB}}),
            not_found());
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM expense_lines"), 2);
}

}  // namespace
}  // namespace tovanel
