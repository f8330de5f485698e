#include <gtest/gtest.h>

#include "support/command_fixture.hpp"

namespace tovanel::testing {
namespace {

util::Json line(const char* account, const char* debit, const char* credit) {
  return {{"accountCode", account}, {"debit", debit}, {"credit", credit}};
}

class ManualJournals : public CommandFixture {
 protected:
  ManualJournals() {
    login_as("u7", "maria", "contabil");
    db.exec(
        "INSERT INTO companies (id, cui, legal_name, address, city, county) VALUES "
        "('c1', '14399840', 'Alfa SRL', 'Str. A 1', 'Cluj-Napoca', 'CJ'), "
        "('c2', '18547290', 'Beta SRL', 'Str. B 2', 'București', 'B');"
        "INSERT INTO chart_of_accounts (id, company_id, account_code, account_name, active) "
        "VALUES ('a1', 'c1', '4111', 'Clienți', 1), ('a2', 'c1', '5121', 'Conturi la bănci', 1), "
        "('a3', 'c1', '1012', 'Capital subscris vărsat', 0), ('a4', 'c2', '709', 'Reduceri', 1)");
  }

  util::Json note(const char* date, util::Json lines, const char* description = " Sold ") {
    return {{"companyId", "c1"}, {"date", date}, {"description", description}, {"lines", lines}};
  }

  std::string entries() {
    auto conn = db.pool->acquire();
    auto st = conn->prepare(
        "SELECT j.journal_id, j.journal_type, j.transaction_id = j.source_id, j.transaction_date, "
        "j.description, e.record_id, e.account_code, e.debit, e.credit FROM gl_journal j JOIN "
        "gl_entry e ON e.journal_pk = j.id ORDER BY j.transaction_date, e.record_id");
    std::string out;
    while (st.step()) {
      for (int i = 0; i < 9; ++i) out += st.text(i) + (i < 8 ? "|" : "\n");
    }
    return out;
  }
};

TEST_F(ManualJournals, RefusalsComeInOrderAndWriteNothing) {
  db.exec(
      "INSERT INTO period_locks (id, company_id, period, locked_at, source) VALUES "
      "('l1', 'c1', '2025-04', 0, 'manual')");
  const auto two = [](util::Json a, util::Json b) { return util::Json::array({a, b}); };
  const auto ok = line("5121", "", "100");
  struct Case {
    const char* what;
    util::Json args;
    const char* expected;
  };
  const Case cases[] = {
      {"no such day, before the line count",
       note("2025-02-30", util::Json::array({line("", "x", "")})),
       "Data notei invalidă: '2025-02-30' — folosiți o dată calendaristică reală (AAAA-LL-ZZ)."},
      {"one line", note("2025-03-01", util::Json::array({line("", "x", "")})),
       "Nota contabilă trebuie să aibă cel puțin 2 linii."},
      {"no account", note("2025-03-01", two(ok, line("  ", "1", ""))),
       "Linia 2 nu are un cod de cont selectat."},
      {"thousands point", note("2025-03-01", two(line("4111", "1.234,56", ""), ok)),
       "Linia 1: suma debit invalidă «1.234,56»."},
      {"bad credit", note("2025-03-01", two(line("4111", "", "12a"), ok)),
       "Linia 1: suma credit invalidă «12a»."},
      {"negative", note("2025-03-01", two(line("4111", "-5", ""), ok)),
       "Linia 1: sumele debit/credit nu pot fi negative."},
      {"both sides", note("2025-03-01", two(line("4111", "1", "1"), ok)),
       "Linia 1: o linie contabilă nu poate avea atât debit cât și credit completate."},
      {"neither side", note("2025-03-01", two(line("4111", "0,00", ""), ok)),
       "Linia 1: completați suma debit SAU suma credit (nu ambele zero)."},
      {"account of another company", note("2025-03-01", two(line("709", "100", ""), ok)),
       "Contul «709» nu există în planul de conturi al companiei. Verificați codul sau adăugați "
       "contul mai întâi."},
      {"account with a full stop", note("2025-03-01", two(line("4111.", "100", ""), ok)),
       "Contul «4111.» nu există în planul de conturi al companiei. Verificați codul sau adăugați "
       "contul mai întâi."},
      {"off by a ban", note("2025-03-01", two(line("4111", "100", ""), line("5121", "", "99.99"))),
       "Nota nu este echilibrată — verificați că Σdebit = Σcredit. Detaliu: GL dezechilibrat "
       "pentru "},
      {"one-digit month", note("2025-3-01", two(line("4111", "100", ""), ok)),
       "Data notei invalidă: '2025-3-01'"},
      {"locked month", note("2025-04-10", two(line("4111", "100", ""), ok)),
       "Perioada aprilie 2025 este blocată (blocare manuală) — nota contabilă nu poate fi postată. "
       "Deblocați perioada pentru a înregistra o corecție."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string got = refusal("create_manual_journal", c.args);
    const std::string expected = std::string("Validation: Date invalide: ") + c.expected;
    EXPECT_EQ(got.substr(0, expected.size()), expected);
  }
  // The detail names the written sums and their difference.
  EXPECT_NE(refusal("create_manual_journal",
                    note("2025-03-01", two(line("4111", "100", ""), line("5121", "", "99.99"))))
                .find(": Σdebit=100.00 Σcredit=99.99 diferenta=0.01"),
            std::string::npos);
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM gl_journal"), 0);
}

TEST_F(ManualJournals, ANoteIsPostedListedAndDeleted) {
  const auto first =
      call("create_manual_journal",
           note("2025-03-05",
                util::Json::array({line(" 4111 ", "1234,56", ""), line("1012", "", "1234.56")})))
          .get<std::string>();
  EXPECT_EQ(first.size(), 36u);
  // A credit of 100.004 is written 100.00 and balances the debit.
  const auto second =
      call("create_manual_journal",
           note("2025-03-20",
                util::Json::array({line("5121", "100.00", ""), line("4111", "", "100.004")}), "  "))
          .get<std::string>();
  EXPECT_EQ(entries(),
            "NC|MANUAL|1|2025-03-05|Sold|1|4111|1234.56|0.00\n"
            "NC|MANUAL|1|2025-03-05|Sold|2|1012|0.00|1234.56\n"
            "NC|MANUAL|1|2025-03-20||1|5121|100.00|0.00\n"
            "NC|MANUAL|1|2025-03-20||2|4111|0.00|100.00\n");

  db.exec("DELETE FROM chart_of_accounts WHERE account_code = '1012'");
  const auto list =
      call("list_manual_journals",
           {{"companyId", "c1"}, {"periodFrom", "2025-03-01"}, {"periodTo", "2025-03-31"}});
  EXPECT_EQ(list, util::Json::parse(R"([
    {"sourceId": ")" + second + R"(", "journalId": "NC", "date": "2025-03-20", "description": "",
     "lines": [{"accountCode": "5121", "accountName": "Conturi la bănci", "debit": "100.00", "credit": "0.00"},
               {"accountCode": "4111", "accountName": "Clienți", "debit": "0.00", "credit": "100.00"}],
     "totalDebit": "100.00", "totalCredit": "100.00"},
    {"sourceId": ")" + first + R"(", "journalId": "NC", "date": "2025-03-05", "description": "Sold",
     "lines": [{"accountCode": "4111", "accountName": "Clienți", "debit": "1234.56", "credit": "0.00"},
               {"accountCode": "1012", "accountName": null, "debit": "0.00", "credit": "1234.56"}],
     "totalDebit": "1234.56", "totalCredit": "1234.56"}])"));
  EXPECT_EQ(call("list_manual_journals",
                 {{"companyId", "c1"}, {"periodFrom", "2025-04-01"}, {"periodTo", "2025-03-01"}}),
            util::Json::array());
  EXPECT_EQ(refusal("list_manual_journals",
                    {{"companyId", "c1"}, {"periodFrom", "2025-03"}, {"periodTo", "2025-03-31"}}),
            "Validation: Date invalide: Data de început invalidă: '2025-03' — folosiți o dată "
            "calendaristică reală (AAAA-LL-ZZ).");

  EXPECT_EQ(call("delete_manual_journal", {{"companyId", "c2"}, {"sourceId", first}}), false);
  EXPECT_EQ(call("delete_manual_journal", {{"companyId", "c1"}, {"sourceId", first}}), true);
  EXPECT_EQ(call("delete_manual_journal", {{"companyId", "c1"}, {"sourceId", first}}), false);
  db.exec(
      "INSERT INTO period_locks (id, company_id, period, locked_at, source) VALUES "
      "('l1', 'c1', '2025-03', 0, 'manual')");
  EXPECT_EQ(refusal("delete_manual_journal", {{"companyId", "c1"}, {"sourceId", second}}),
            "Validation: Date invalide: Perioada martie 2025 este blocată (blocare manuală) — nota "
            "contabilă nu poate fi ștearsă. Deblocați perioada pentru a înregistra o corecție.");
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM gl_entry"), 2);
}

// Newest day first; within a day by source id, whatever order the notes were stored in; a
// note without lines still shows, and each note's lines in their order.
TEST_F(ManualJournals, ADaysNotesFollowTheirSourceIds) {
  db.exec(
      "INSERT INTO gl_journal (id, company_id, journal_id, journal_type, transaction_id, "
      "transaction_date, source_type, source_id) VALUES "
      "('j1', 'c1', 'NC', 'MANUAL', 's-c', '2025-03-05', 'MANUAL', 's-c'), "
      "('j2', 'c1', 'NC', 'MANUAL', 's-a', '2025-03-05', 'MANUAL', 's-a'), "
      "('j3', 'c1', 'NC', 'MANUAL', 's-b', '2025-03-05', 'MANUAL', 's-b'), "
      "('j4', 'c1', 'NC', 'MANUAL', 's-z', '2025-03-04', 'MANUAL', 's-z'), "
      "('j5', 'c1', 'NC', 'MANUAL', 's-0', '2025-03-06', 'MANUAL', 's-0');"
      "INSERT INTO gl_entry (id, journal_pk, record_id, account_code, debit, credit) VALUES "
      "('e1', 'j1', 2, '5121', '0.00', '3.00'), ('e2', 'j1', 1, '4111', '3.00', '0.00'), "
      "('e3', 'j2', 1, '4111', '1.00', '0.00'), ('e4', 'j3', 1, '4111', '2.00', '0.00'), "
      "('e5', 'j4', 1, '709', '4.00', '0.00')");
  db.recount_day_totals();
  const auto list =
      call("list_manual_journals",
           {{"companyId", "c1"}, {"periodFrom", "2025-03-01"}, {"periodTo", "2025-03-31"}});
  std::vector<std::string> seen;
  for (const auto& n : list) {
    std::string row = n["date"].get<std::string>() + " " + n["sourceId"].get<std::string>();
    for (const auto& l : n["lines"]) row += " " + l["accountCode"].get<std::string>();
    seen.push_back(row + " " + n["totalDebit"].get<std::string>());
  }
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "2025-03-06 s-0 0", "2025-03-05 s-a 4111 1.00", "2025-03-05 s-b 4111 2.00",
                      "2025-03-05 s-c 4111 5121 3.00", "2025-03-04 s-z 709 4.00"}));
}

TEST_F(ManualJournals, ViewersMayOnlyRead) {
  login_as("u8", "ion", "viewer");
  call("list_manual_journals",
       {{"companyId", "c1"}, {"periodFrom", "2025-01-01"}, {"periodTo", "2025-12-31"}});
  EXPECT_EQ(refusal("create_manual_journal",
                    note("2025-01-01",
                         util::Json::array({line("4111", "1", ""), line("5121", "", "1")}))),
            "FORBIDDEN");
  EXPECT_EQ(refusal("delete_manual_journal", {{"companyId", "c1"}, {"sourceId", "x"}}),
            "FORBIDDEN");
}

}  // namespace
}  // namespace tovanel::testing
