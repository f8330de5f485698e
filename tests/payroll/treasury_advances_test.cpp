#include <gtest/gtest.h>

#include "support/partners_backend.hpp"

namespace tovanel {
namespace {

using util::Json;

class Advances : public testing::PartnersBackend {
 protected:
  Advances() {
    db.exec(
        "INSERT INTO employees (id, company_id, cnp, full_name, gross_salary, created_at, "
        "updated_at) VALUES ('e-a', 'co-a', '1800101221144', 'Pop Ana', '4050', 0, 0), "
        "('e-b', 'co-b', '2850203400122', 'Ion Mara', '4050', 0, 0)");
  }
  Json input(Json extra = Json::object()) {
    Json in = {{"companyId", kCompanyA},
               {"employeeId", "e-a"},
               {"amount", "1500.555"},
               {"grantedDate", "2026-03-02"}};
    for (auto it = extra.begin(); it != extra.end(); ++it) in[it.key()] = it.value();
    return in;
  }
  Json grant(Json extra = Json::object()) {
    return ok("create_treasury_advance", {{"input", input(std::move(extra))}});
  }
  // "source:account:debit:credit" of every note, in posting order.
  std::vector<std::string> ledger() {
    auto conn = db.pool->acquire();
    auto st = conn->prepare(
        "SELECT j.source_type, e.account_code, e.debit, e.credit FROM gl_entry e JOIN gl_journal "
        "j ON j.id = e.journal_pk ORDER BY j.rowid, e.record_id");
    std::vector<std::string> out;
    while (st.step()) {
      out.push_back(st.text(0) + ":" + st.text(1) + ":" + st.text(2) + ":" + st.text(3));
    }
    return out;
  }
  Json key(const Json& a, const char* company = kCompanyA) {
    return {{"id", a["id"]}, {"companyId", company}};
  }
};

TEST_F(Advances, GrantAndReturnPostTheirNotes) {
  const Json a = grant({{"method", "bank"}});
  EXPECT_EQ(a["amount"], "1500.56");
  EXPECT_EQ(a["currency"], "RON");
  EXPECT_EQ(a["status"], "granted");
  EXPECT_EQ(ledger(), (std::vector<std::string>{"AVANS_TREZORERIE:542:1500.56:0.00",
                                                "AVANS_TREZORERIE:5121:0.00:1500.56"}));
  Json ret = key(a);
  ret["returnDate"] = "2026-03-01";
  EXPECT_EQ(fails("return_treasury_advance", ret),
            validation("Data restituirii nu poate fi înaintea datei acordării avansului."));
  ret["returnDate"] = "2026-03-20";
  EXPECT_EQ(ok("return_treasury_advance", ret)["status"], "returned");
  EXPECT_EQ(fails("return_treasury_advance", ret),
            validation("Only 'granted' advances can be returned"));
  EXPECT_EQ(fails("delete_treasury_advance", key(a)),
            validation("Only draft 'granted' advances can be deleted"));
  EXPECT_EQ(ledger().size(), 4u);
  EXPECT_EQ(ledger()[2], "AVANS_RETURN:5121:1500.56:0.00");
  EXPECT_EQ(ok("list_treasury_advances", {{"companyId", kCompanyB}}), Json::array());
  EXPECT_EQ(fails("get_treasury_advance", key(a, kCompanyB)), not_found());
}

TEST_F(Advances, RefusesAmountsDatesAndEmployeesThatCannotBeSettled) {
  struct Row {
    Json extra;
    std::string message;
  };
  const Row rows[] = {
      {{{"amount", "abc"}}, "amount must be a valid decimal"},
      {{{"amount", "0"}}, "Suma avansului trebuie să fie mai mare decât 0."},
      {{{"amount", "0.004"}}, "Suma avansului trebuie să fie mai mare decât 0."},
      {{{"amount", "-3"}}, "Suma avansului trebuie să fie mai mare decât 0."},
      {{{"grantedDate", "2026-13-45"}},
       "Data acordării avansului trebuie să fie o dată reală, în formatul AAAA-LL-ZZ."},
      {{{"employeeId", "e-b"}}, "Angajatul selectat nu aparține companiei."},
      {{{"employeeId", "Pop Ana"}}, "Angajatul selectat nu aparține companiei."},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(fails("create_treasury_advance", {{"input", input(r.extra)}}), validation(r.message))
        << r.extra;
  }
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM treasury_advances"), 0);
}

TEST_F(Advances, ALockedMonthKeepsRowAndNoteTogether) {
  // A payroll return does not hold a treasury advance; a return of the books does.
  db.exec(
      "INSERT INTO period_locks (id, company_id, period, locked_at, source) VALUES "
      "('l0', 'co-a', '2026-02', 0, 'declaration:D112'), "
      "('l1', 'co-a', '2026-02', 0, 'declaration:SAFT')");
  EXPECT_EQ(
      fails("create_treasury_advance", {{"input", input({{"grantedDate", "2026-02-10"}})}})["kind"],
      "Validation");
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM treasury_advances"), 0);

  const Json a = grant();
  db.exec(
      "INSERT INTO period_locks (id, company_id, period, locked_at, source) VALUES "
      "('l2', 'co-a', '2026-03', 0, 'declaration:SAFT')");
  EXPECT_EQ(fails("delete_treasury_advance", key(a)),
            validation("Perioada martie 2026 este blocată (declarație depusă: SAFT, care acoperă "
                       "toate înregistrările lunii) — avansul nu poate fi "
                       "șters. Deblocați perioada pentru a înregistra o corecție."));
  db.exec("DELETE FROM period_locks");
  EXPECT_EQ(ok("delete_treasury_advance", key(a)), nullptr);
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM treasury_advances"), 0);
  EXPECT_TRUE(ledger().empty());
}

}  // namespace
}  // namespace tovanel
