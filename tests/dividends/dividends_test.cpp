#include "db/dividends/dividends.hpp"

#include <gtest/gtest.h>

#include "error/app_error.hpp"
#include "support/partners_backend.hpp"

namespace tovanel {
namespace {

using util::Json;

TEST(DividendRates, ByDistributionDateFromTheDatedTable) {
  struct Row {
    const char* date;
    bool interim;
    std::int64_t rate;
  };
  const Row rows[] = {
      {"2022-12-31", false, 5},  {"2023-01-01", false, 8},  {"2024-12-31", false, 8},
      {"2025-01-01", false, 10}, {"2025-12-31", false, 10}, {"2026-01-01", false, 16},
      {"2026-05-20", true, 10},  {"2025-03-01", true, 10},
  };
  for (const Row& r : rows) EXPECT_EQ(db::dividend_tax_rate(r.date, r.interim), r.rate) << r.date;
  for (const char* refused : {"2016-12-31", "2027-01-01"}) {
    EXPECT_THROW(db::dividend_tax_rate(refused, false), AppError) << refused;
  }
  EXPECT_THROW(db::dividend_tax_rate("2024-06-30", true), AppError);
}

TEST(DividendRates, TaxDeadline) {
  struct Row {
    const char* distributed;
    std::optional<std::string> paid;
    const char* deadline;
  };
  const Row rows[] = {
      {"2025-06-30", std::nullopt, "2026-01-25"}, {"2025-06-01", "2025-06-10", "2025-07-25"},
      {"2025-06-01", "2025-12-05", "2026-01-25"}, {"2025-06-01", "2026-02-01", "2026-01-25"},
      {"2025-06-01", "10.06.2025", "2026-01-25"}, {"2025-06-01", "   ", "2026-01-25"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(db::dividend_tax_deadline(r.distributed, r.paid), r.deadline)
        << r.paid.value_or("null");
  }
}

class Dividends : public testing::PartnersBackend {
 protected:
  Json input(Json extra = Json::object()) {
    Json in = {{"companyId", kCompanyA},
               {"distributionDate", "2026-03-15"},
               {"grossAmount", "1000"},
               {"shareholder", "Pop Ana"}};
    for (auto it = extra.begin(); it != extra.end(); ++it) in[it.key()] = it.value();
    return in;
  }
  Json create(Json extra = Json::object()) {
    return ok("create_dividend", {{"input", input(std::move(extra))}});
  }
  Json create_fails(Json extra) {
    return fails("create_dividend", {{"input", input(std::move(extra))}});
  }

  // "account:debit:credit" of the dividend's note, in line order.
  std::vector<std::string> note(const std::string& id) {
    auto conn = db.pool->acquire();
    auto st = conn->prepare(
        "SELECT e.account_code, e.debit, e.credit FROM gl_entry e JOIN gl_journal j "
        "ON j.id = e.journal_pk WHERE j.source_type = 'DIVIDEND' AND j.source_id = ?1 "
        "ORDER BY e.record_id");
    st.bind(1, id);
    std::vector<std::string> out;
    while (st.step()) out.push_back(st.text(0) + ":" + st.text(1) + ":" + st.text(2));
    return out;
  }
  std::int64_t rows() { return db.scalar("SELECT COUNT(*) FROM dividends"); }
  std::int64_t notes() {
    return db.scalar("SELECT COUNT(*) FROM gl_journal WHERE source_type = 'DIVIDEND'");
  }
  void lock(const char* month) {
    db.exec(std::string("INSERT INTO period_locks (id, company_id, period, locked_at, source) "
                        "VALUES ('l-") +
            month + "', 'co-a', '" + month + "', 0, 'declaration:D205')");
  }
};

TEST_F(Dividends, CreateStoresAmountsAndPostsItsNote) {
  const Json d = create({{"distributionDate", " 2023-05-10 "}, {"grossAmount", "1234.565"}});
  EXPECT_EQ(d["grossAmount"], "1234.57");
  EXPECT_EQ(d["taxRate"], 8);
  EXPECT_EQ(d["taxAmount"], "98.77");
  EXPECT_EQ(d["netAmount"], "1135.80");
  EXPECT_EQ(d["beneficiaryType"], "PF");
  EXPECT_EQ(d["beneficiaryResident"], true);
  EXPECT_EQ(d["paymentDate"], nullptr);
  EXPECT_EQ(d["taxDeadline"], "2024-01-25");
  EXPECT_EQ(note(d["id"]),
            (std::vector<std::string>{"117:1234.57:0.00", "457:0.00:1135.80", "446:0.00:98.77"}));
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM gl_journal WHERE description = "
                      "'Repartizare dividende 2023-05-10 (impozit 8%)'"),
            1);

  const Json exempt = create({{"beneficiaryType", "PJ"}, {"exemptArt434", true}});
  EXPECT_EQ(exempt["taxRate"], 0);
  EXPECT_EQ(exempt["netAmount"], "1000.00");
  EXPECT_EQ(note(exempt["id"]), (std::vector<std::string>{"117:1000.00:0.00", "457:0.00:1000.00"}));

  const Json list = ok("list_dividends", {{"companyId", kCompanyA}});
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]["id"], exempt["id"]);
  EXPECT_EQ(ok("list_dividends", {{"companyId", kCompanyB}}), Json::array());
}

TEST_F(Dividends, CreateRefusesBadInputAndWritesNothing) {
  const std::string exempt_rule =
      "Scutirea art. 43 alin. (4) se aplică doar dividendelor către o persoană juridică "
      "rezidentă (participație ≥10% deținută ≥1 an).";
  struct Row {
    Json extra;
    std::string message;
  };
  const Row cases[] = {
      {{{"distributionDate", "2026-02-30"}},
       "Data distribuirii trebuie să fie o dată calendaristică validă (AAAA-LL-ZZ)."},
      {{{"grossAmount", "1.000,5"}}, "Sumă brută dividende invalidă."},
      {{{"grossAmount", "0.004"}}, "Suma brută a dividendelor trebuie să fie > 0."},
      {{{"beneficiaryCnp", "1800101221145"}},
       "CNP beneficiar invalid — 13 cifre cu cifra de control corectă."},
      {{{"exemptArt434", true}}, exempt_rule},
      {{{"exemptArt434", true}, {"beneficiaryType", "PJ"}, {"beneficiaryResident", false}},
       exempt_rule},
      {{{"distributionDate", "2024-06-30"}, {"interim2025", true}},
       "Cota de 10% pentru dividendele din situațiile interimare 2025 se aplică doar "
       "distribuirilor începând cu 2025-01-01."},
      {{{"distributionDate", "2027-02-01"}},
       "Cota impozitului pe dividende nu este tabelată pentru data 2027-02-01. Un administrator "
       "o poate introduce, cu sursa legală, în Setări › Cota impozitului pe dividende."},
      {{{"paymentDate", "10.06.2026"}},
       "Data plății trebuie să fie o dată calendaristică validă (AAAA-LL-ZZ)."},
      {{{"paymentDate", "2026-03-14"}}, "Data plății nu poate fi înaintea datei distribuirii."},
  };
  for (const Row& r : cases) EXPECT_EQ(create_fails(r.extra), validation(r.message)) << r.extra;
  EXPECT_EQ(rows(), 0);
}

// A year past the built-in table takes the rate an administrator typed for it with its law;
// once a dividend of that year is recorded the rate stays.
TEST_F(Dividends, AYearPastTheTableTakesTheRateTypedForIt) {
  const auto rate = [](Json changes) {
    Json input = {{"year", 2027}, {"rate", 16}, {"source", "Cod fiscal art. 43 alin. (2)"}};
    input.update(changes);
    return Json{{"input", input}};
  };
  for (const auto& [changes, message] : std::vector<std::pair<Json, const char*>>{
           {{{"year", 2026}},
            "Anul 2026 are cota impozitului pe dividende în tabelul programului; ea nu poate fi "
            "înlocuită."},
           {{{"rate", 101}}, "Cota trebuie să fie un procent întreg între 0 și 100."},
           {{{"source", " "}},
            "Introduceți sursa legală a cotei (actul normativ care o stabilește)."},
       }) {
    EXPECT_EQ(fails("set_dividend_rate", rate(changes)), validation(message)) << changes;
  }
  ok("set_dividend_rate", rate(Json::object()));
  const Json listed = ok("list_dividend_rates", Json::object());
  EXPECT_EQ(listed.back()["firstDay"], "2027-01-01");
  EXPECT_EQ(listed.back()["typed"], true);
  const Json d = create({{"distributionDate", "2027-02-01"}, {"grossAmount", "1000"}});
  EXPECT_EQ(d["taxRate"], 16);
  EXPECT_EQ(d["taxAmount"], "160.00");
  EXPECT_EQ(fails("set_dividend_rate", rate({{"rate", 10}})),
            validation("Au fost deja distribuite dividende în 2027; cota anului nu mai poate fi "
                       "schimbată."));
}

TEST_F(Dividends, ARefusedNoteLeavesNoRow) {
  lock("2026-03");
  EXPECT_EQ(create_fails({})["kind"], "Validation");
  // A failure inside the note, after the row was written.
  db.exec(
      "CREATE TRIGGER fail_tax_line BEFORE INSERT ON gl_entry WHEN NEW.account_code = '446' "
      "BEGIN SELECT RAISE(ABORT, 'injected'); END");
  EXPECT_EQ(create_fails({{"distributionDate", "2026-04-01"}}), database());
  EXPECT_EQ(rows(), 0);
  EXPECT_EQ(notes(), 0);
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM gl_entry"), 0);
}

TEST_F(Dividends, BeneficiaryUpdate) {
  const Json d = create();
  Json update = {{"id", d["id"]},
                 {"companyId", kCompanyA},
                 {"paymentDate", "2026-04-10"},
                 {"shareholder", "Pop Ana Maria"},
                 {"beneficiaryCnp", " 1800101221144 "}};
  const Json u = ok("update_dividend_beneficiary", {{"update", update}});
  EXPECT_EQ(u["paymentDate"], "2026-04-10");
  EXPECT_EQ(u["taxDeadline"], "2026-05-25");
  EXPECT_EQ(u["beneficiaryCnp"], "1800101221144");
  EXPECT_EQ(u["taxAmount"], "160.00");

  update["paymentDate"] = "2026-03-01";
  EXPECT_EQ(fails("update_dividend_beneficiary", {{"update", update}}),
            validation("Data plății nu poate fi înaintea datei distribuirii."));
  update["paymentDate"] = nullptr;
  update["companyId"] = kCompanyB;
  EXPECT_EQ(fails("update_dividend_beneficiary", {{"update", update}}), not_found());

  // An exempt dividend keeps rate 0, so it cannot become a natural person's or a non-resident's.
  const Json exempt = create({{"beneficiaryType", "PJ"}, {"exemptArt434", true}});
  Json to_pf = {{"id", exempt["id"]}, {"companyId", kCompanyA}};
  Json to_nonresident = {{"id", exempt["id"]},
                         {"companyId", kCompanyA},
                         {"beneficiaryType", "PJ"},
                         {"beneficiaryResident", false}};
  for (const Json& bad : {to_pf, to_nonresident}) {
    EXPECT_EQ(fails("update_dividend_beneficiary", {{"update", bad}})["kind"], "Validation");
  }
  to_pf["beneficiaryType"] = "PJ";
  EXPECT_EQ(ok("update_dividend_beneficiary", {{"update", to_pf}})["taxRate"], 0);
}

TEST_F(Dividends, DeleteRemovesRowAndNoteUnlessLocked) {
  const Json d = create();
  lock("2026-03");
  EXPECT_EQ(fails("delete_dividend", {{"id", d["id"]}, {"companyId", kCompanyA}}),
            validation("Perioada martie 2026 este blocată (declarație depusă: D205, care acoperă "
                       "salariile, dividendele și notele lor) — dividendul nu poate "
                       "fi șters. Deblocați perioada pentru a înregistra o corecție."));
  EXPECT_EQ(rows(), 1);
  EXPECT_EQ(notes(), 1);
  db.exec("DELETE FROM period_locks");
  EXPECT_EQ(fails("delete_dividend", {{"id", d["id"]}, {"companyId", kCompanyB}}), not_found());
  EXPECT_EQ(ok("delete_dividend", {{"id", d["id"]}, {"companyId", kCompanyA}}), nullptr);
  EXPECT_EQ(rows(), 0);
  EXPECT_EQ(notes(), 0);
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM gl_entry"), 0);
}

}  // namespace
}  // namespace tovanel
