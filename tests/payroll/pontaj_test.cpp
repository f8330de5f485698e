#include <gtest/gtest.h>

#include "support/partners_backend.hpp"

namespace tovanel {
namespace {

using util::Json;

class Pontaje : public testing::PartnersBackend {
 protected:
  Pontaje() {
    db.exec(
        "INSERT INTO employees (id, company_id, cnp, full_name, gross_salary, created_at, "
        "updated_at) VALUES ('e-a', 'co-a', '1800101221144', 'Pop Ana', '4050', 0, 0), "
        "('e-b', 'co-b', '2850203400122', 'Ion Mara', '4050', 0, 0)");
  }
  Json input(Json extra = Json::object()) {
    Json in = {
        {"companyId", kCompanyA}, {"employeeId", "e-a"}, {"period", "2026-03"}, {"workedDays", 20}};
    for (auto it = extra.begin(); it != extra.end(); ++it) in[it.key()] = it.value();
    return in;
  }
  Json create_fails(Json extra) {
    return fails("create_pontaj", {{"input", input(std::move(extra))}});
  }
};

TEST_F(Pontaje, CreateNormalisesAndTheListReadsTheMonth) {
  const Json p =
      ok("create_pontaj", {{"input", input({{"overtimeHours", " 007.50 "}, {"notes", "   "}})}});
  EXPECT_EQ(p["overtimeHours"], "7.50");
  EXPECT_EQ(p["nightHours"], "0");
  EXPECT_EQ(p["absenceDays"], 0);
  EXPECT_EQ(p["notes"], "");
  const Json list = ok("list_pontaje", {{"companyId", kCompanyA}, {"period", "2026-03"}});
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["id"], p["id"]);
  EXPECT_EQ(ok("list_pontaje", {{"companyId", kCompanyA}, {"period", "2026-04"}}), Json::array());
  // One timesheet per employee and month.
  EXPECT_EQ(create_fails({}), database());

  const Json u = ok("update_pontaj", {{"id", p["id"]},
                                      {"companyId", kCompanyA},
                                      {"input", {{"leaveDays", 2}, {"nightHours", "+2"}}}});
  EXPECT_EQ(u["leaveDays"], 2);
  EXPECT_EQ(u["nightHours"], "2");
  EXPECT_EQ(u["overtimeHours"], "7.50");
  EXPECT_EQ(fails("update_pontaj",
                  {{"id", p["id"]}, {"companyId", kCompanyB}, {"input", Json::object()}}),
            not_found());
  EXPECT_EQ(fails("delete_pontaj", {{"id", p["id"]}, {"companyId", kCompanyB}}), not_found());
  EXPECT_EQ(ok("delete_pontaj", {{"id", p["id"]}, {"companyId", kCompanyA}}), nullptr);
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM pontaje"), 0);
}

TEST_F(Pontaje, RefusesWhatThePayrollCouldNotRead) {
  const std::string period = "Perioada trebuie să fie în format YYYY-MM.";
  struct Row {
    Json extra;
    std::string message;
  };
  const Row rows[] = {
      {{{"period", "2026-1"}}, period},
      {{{"period", "2026-13"}}, period},
      {{{"period", "2026/03"}}, period},
      {{{"workedDays", -1}, {"absenceDays", -1}}, "Zile lucrate nu poate fi negativ."},
      {{{"absenceDays", -1}, {"leaveDays", -1}}, "Zile absență nu poate fi negativ."},
      {{{"leaveDays", -3}}, "Zile concediu nu poate fi negativ."},
      {{{"overtimeHours", "1.5e1"}},
       "Ore invalide — folosiți formatul 1.5 (fără notație științifică)."},
      {{{"nightHours", "one"}}, "Ore invalide — folosiți formatul 1.5 (fără notație științifică)."},
      {{{"overtimeHours", "1,5"}}, "Ore invalide — folosiți formatul numeric (ex. 1.5)."},
      {{{"nightHours", ""}}, "Ore invalide — folosiți formatul numeric (ex. 1.5)."},
      {{{"overtimeHours", "-0.5"}}, "Orele nu pot fi negative."},
      {{{"employeeId", "e-b"}}, "Angajatul selectat nu aparține companiei."},
      {{{"employeeId", "nobody"}}, "Angajatul selectat nu aparține companiei."},
  };
  for (const Row& r : rows) EXPECT_EQ(create_fails(r.extra), validation(r.message)) << r.extra;
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM pontaje"), 0);
}

}  // namespace
}  // namespace tovanel
