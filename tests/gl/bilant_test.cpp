// The annual balance-sheet declaration: row rules, size class and form choice, the whole
// document of a micro company's year in each of the three forms, and the export.
//
// No schema of the balance-sheet forms is published, so each form is checked against a
// golden file written by hand from that form's row table (tests/fixtures/bilant).

#include "domain/gl/bilant.hpp"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "domain/declarations/duk.hpp"
#include "support/command_fixture.hpp"
#include "support/fake_kit.hpp"

namespace tovanel::testing {
namespace {

namespace fs = std::filesystem;
using domain::BilantRowMap;
using domain::TrialBalanceLines;

std::string golden(const std::string& name) {
  std::ifstream in(fs::path(TOVANEL_SOURCE_DIR) / "tests/fixtures/bilant" / name);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A line with the opening and closing nets given (debit positive), as the trial balance
// writes them.
db::TrialBalanceRow line(const std::string& code, const std::string& opening,
                         const std::string& closing) {
  const auto side = [](const std::string& v, bool debit) {
    const bool negative = v.starts_with('-');
    if (negative == debit) return std::string("0");
    return negative ? v.substr(1) : v;
  };
  db::TrialBalanceRow r;
  r.account_code = code;
  r.opening_debit = side(opening, true);
  r.opening_credit = side(opening, false);
  r.closing_debit = side(closing, true);
  r.closing_credit = side(closing, false);
  return r;
}

db::TrialBalanceRow turnover(const std::string& code, const std::string& debit,
                             const std::string& credit) {
  db::TrialBalanceRow r;
  r.account_code = code;
  r.period_debit = debit;
  r.period_credit = credit;
  return r;
}

std::string rows_of(const BilantRowMap& m, std::initializer_list<std::string> keys) {
  std::string out;
  for (const auto& k : keys) {
    const auto it = m.find(k);
    out += k + "=" + (it == m.end() ? std::string("absent") : std::to_string(it->second)) + " ";
  }
  return out;
}

TEST(BilantRows, ValuesRoundOnceHalvesAwayAndAnOutOfRangeRowIsAnError) {
  using util::Decimal;
  const std::vector<std::pair<std::string, std::int64_t>> cases = {
      {"1234.5", 1235}, {"-1234.5", -1235}, {"0.49", 0}, {"-0.5", -1}, {"2.5", 3}};
  for (const auto& [text, want] : cases)
    EXPECT_EQ(domain::row_value(domain::amount_value(text), "F10_0011"), want) << text;
  EXPECT_EQ(domain::amount_value("1.5e3"), Decimal(1500));
  EXPECT_EQ(domain::amount_value("abc"), Decimal());
  EXPECT_EQ(domain::amount_value(""), Decimal());
  try {
    domain::row_value(*Decimal::parse("9223372036854775808"), "F10_0082");
    FAIL() << "an out-of-range row must not become a number";
  } catch (const AppError& e) {
    EXPECT_NE(std::string(e.what()).find("F10_0082"), std::string::npos) << e.what();
  }
  // A line whose amount overflows a row is an error of the whole computation, not a 0.
  EXPECT_THROW(domain::compute_bilant_short_rows({line("5121", "0", "10000000000000000000")}),
               AppError);
}

TEST(BilantRows, ReceivableOrPayableAccounts) {
  for (const char* yes : {"4", "40", "401", "4111", "4711", "4721", "5191", "518", "4092"})
    EXPECT_TRUE(domain::is_receivable_or_payable_account(yes)) << yes;
  for (const char* no : {"471", "472", "475", "4751", "4093", "40931", "40941", "", "512", "51"})
    EXPECT_FALSE(domain::is_receivable_or_payable_account(no)) << no;
}

TEST(BilantRows, ShortFormRows) {
  EXPECT_EQ(domain::compute_bilant_short_rows({}).size(), 40u);
  const BilantRowMap m = domain::compute_bilant_short_rows({
      line("4111", "100", "-30"),  // debit at the start, credit at the end: 006 / 013 split
      line("401", "-70", "0"),
      line("4761", "0", "5"),     // row 010 and the debit side of the settlements
      line("1012", "0", "-0.4"),  // three signed totals of 0.4 round once in row 049
      line("1061", "0", "-0.4"), line("1171", "0", "-0.4"),
      line("201", "-300", "-300"),  // only column 1 of row 001 is raised to 0
      line("1211", "0", "-999"),    // no row takes 1211
      line("121", "0", "-500"), line("704", "0", "-200"), line("601", "0", "150"),
      line("129", "0", "30"),  // the profit distributed lowers equity on its own row
  });
  EXPECT_EQ(rows_of(m, {"F10_0061", "F10_0062", "F10_0131", "F10_0132", "F10_0102", "F10_0262",
                        "F10_0322", "F10_0382", "F10_0422", "F10_0432", "F10_0492", "F10_0011",
                        "F10_0012", "F10_0041", "F10_0111"}),
            "F10_0061=100 F10_0062=5 F10_0131=70 F10_0132=30 F10_0102=5 F10_0262=0 F10_0322=0 "
            "F10_0382=0 F10_0422=550 F10_0432=30 F10_0492=521 F10_0011=0 F10_0012=-300 "
            "F10_0041=-300 "
            "F10_0111=absent ");
}

TEST(BilantRows, FullFormClampsAndKeepsNegativeEquity) {
  const BilantRowMap empty = domain::compute_bilant_f10_rows({});
  EXPECT_EQ(rows_of(empty, {"F10_0071", "F10_1002", "F10_0191", "F10_0441"}),
            "F10_0071=0 F10_1002=0 F10_0191=absent F10_0441=absent ");

  const BilantRowMap m = domain::compute_bilant_f10_rows({
      line("1012", "50", "-200"),  // capital 200 at the end, a debit of 50 at the start
      line("117", "-5000", "2000"),
      line("4111", "-100", "0.4"),  // group A of row 034 nets below 0 in column 1
      line("4423", "0", "-300"),
      line("4424", "50", "1000.4"),  // 034 (group B) and 052 (offsets 4423)
      line("628", "0", "8000"),
  });
  EXPECT_EQ(rows_of(m, {"F10_0341", "F10_0342", "F10_0522", "F10_0801", "F10_0851", "F10_0951",
                        "F10_0952", "F10_0961", "F10_0962", "F10_0982"}),
            "F10_0341=50 F10_0342=1001 F10_0522=0 F10_0801=0 F10_0851=0 F10_0951=5000 "
            "F10_0952=0 F10_0961=0 F10_0962=2000 F10_0982=8000 ");
  // Equity of a loss-making year: 200 - 2000 - 8000, kept with its sign in rows 100 and 103.
  EXPECT_EQ(rows_of(m, {"F10_1001", "F10_1002", "F10_1032"}),
            "F10_1001=4950 F10_1002=-9800 F10_1032=-9800 ");
}

TEST(BilantRows, FullFormEquityOfEveryClassOneAccount) {
  // Capital 1,000, a profit of 3,500 in 121 and a legal reserve of 175 (106 from 129), own
  // shares bought for 300 (109), a gain of 50 (141) and a loss of 20 (149) on them: equity
  // 1,000 + 175 - 300 + 50 - 20 + 3,500 - 175 = 4,230, the assets less the debts.
  const BilantRowMap m = domain::compute_bilant_f10_rows({
      line("1012", "0", "-1000"),
      line("1061", "0", "-175"),
      line("109", "0", "300"),
      line("141", "0", "-50"),
      line("149", "0", "20"),
      line("121", "0", "-3500"),
      line("129", "0", "175"),
      line("5121", "0", "4230"),
  });
  EXPECT_EQ(rows_of(m, {"F10_0902", "F10_0922", "F10_0932", "F10_0942", "F10_0972", "F10_0992",
                        "F10_1002", "F10_0552"}),
            "F10_0902=175 F10_0922=300 F10_0932=50 F10_0942=20 F10_0972=3500 F10_0992=175 "
            "F10_1002=4230 F10_0552=4230 ");
}

TEST(BilantRows, ProfitAndLossRowsFromTurnovers) {
  const BilantRowMap m = domain::sum_bilant_rows({
      turnover("701", "10", "1000.40"), turnover("6091", "500", "0"),  // left out
      turnover("607", "200", "0"), turnover("641", "300", "0"), turnover("766", "0", "10.10"),
      turnover("691", "100", "0"), turnover("7", "0", "99"),  // one character matches no group
  });
  EXPECT_EQ(
      rows_of(m, {"001", "016", "042", "043", "052", "062", "063", "064", "066", "069", "070"}),
      "001=1000 016=1000 042=500 043=500 052=10 062=1011 063=500 064=511 066=100 069=411 "
      "070=0 ");
  EXPECT_EQ(domain::sum_bilant_rows({}).size(), 14u);
  EXPECT_EQ(domain::format_bilant_attributes({{"F10_0021", 1350}, {"F10_0011", -20}}),
            R"(F10_0011="-20" F10_0021="1350")");
  EXPECT_EQ(domain::format_bilant_attributes({}), "");
}

TEST(BilantForm, CountiesAndSizeClasses) {
  const std::vector<std::pair<std::string, int>> counties = {
      {"b", 40}, {" B ", 40}, {"cj ", 12}, {"GR", 42}, {"CL", 41}, {"Cluj", 40}, {"", 40}};
  for (const auto& [text, number] : counties)
    EXPECT_EQ(domain::county_number(text), number) << text;

  struct Size {
    const char* assets;
    const char* turnover;
    std::int64_t employees;
    const char* form;
  };
  for (const Size& s : std::vector<Size>{{"3000000", "5000000", 0, "BS"},
                                         {"2250000", "10000000", 5, "UU"},
                                         {"2250000.01", "0", 11, "BS"},
                                         {"30000000", "60000000", 0, "BL"},
                                         {"30000000", "1", 51, "BL"},
                                         {"25000000", "50000000", 50, "BS"},
                                         {"abc", "5000000", 11, "BS"}})
    EXPECT_EQ(domain::computed_bilant_form(s.assets, s.turnover, s.employees), s.form)
        << s.assets << " " << s.turnover << " " << s.employees;
}

// A micro company's year by hand: capital paid in 2025 with a service closed into 121 and
// carried to 117 on 2026-01-01; in 2026 equipment bought and depreciated, a loan, goods
// bought and sold, a service, payments and loan interest.
class BilantDeclaration : public CommandFixture {
 protected:
  BilantDeclaration() {
    login_as("u1", "ana", "contabil");
    db.exec(
        "INSERT INTO companies (id, cui, legal_name, registry_number, address, city, county, "
        "tax_regime) VALUES ('c1', '14399840', 'Alfa & Fiii SRL', 'J12/1/2020', 'Str. A 1', "
        "'Cluj-Napoca', 'cj ', 'micro'), ('c2', '123', 'Pierdere SRL', NULL, 'Str. B 2', '', "
        "' b', 'micro'), ('c3', '456', 'Cluj SRL', NULL, 'X', 'Y', 'Cluj', 'micro')");
    note("c1", "n1", "2025-12-10", "MANUAL", {{"5121", "10000", "0"}, {"1012", "0", "10000"}});
    note("c1", "n2", "2025-12-15", "MANUAL", {{"4111", "1000", "0"}, {"704", "0", "1000"}});
    note("c1", "n3", "2025-12-31", "PNL_CLOSE", {{"704", "1000", "0"}, {"121", "0", "1000"}});
    note("c1", "n4", "2026-01-01", "ANNUAL_CLOSE", {{"121", "1000", "0"}, {"117", "0", "1000"}});
    note("c1", "n5", "2026-01-10", "MANUAL",
         {{"2131", "6000", "0"}, {"4426", "1260", "0"}, {"404", "0", "7260"}});
    note("c1", "n6", "2026-02-01", "MANUAL", {{"5121", "20000", "0"}, {"1621", "0", "20000"}});
    note("c1", "n7", "2026-02-05", "MANUAL", {{"404", "7260", "0"}, {"5121", "0", "7260"}});
    note("c1", "n8", "2026-03-01", "MANUAL",
         {{"371", "6000", "0"}, {"4426", "1260", "0"}, {"401", "0", "7260"}});
    note("c1", "n9", "2026-04-01", "MANUAL",
         {{"4111", "12100", "0"}, {"707", "0", "10000"}, {"4427", "0", "2100"}});
    note("c1", "n10", "2026-04-01", "MANUAL", {{"607", "6000", "0"}, {"371", "0", "6000"}});
    note("c1", "n11", "2026-05-01", "MANUAL",
         {{"4111", "3630", "0"}, {"704", "0", "3000"}, {"4427", "0", "630"}});
    note("c1", "n12", "2026-05-20", "MANUAL", {{"5121", "13100", "0"}, {"4111", "0", "13100"}});
    note("c1", "n13", "2026-06-10", "MANUAL", {{"401", "5000", "0"}, {"5121", "0", "5000"}});
    note("c1", "n14", "2026-12-31", "MANUAL", {{"6811", "500", "0"}, {"2813", "0", "500"}});
    note("c1", "n15", "2026-12-31", "MANUAL", {{"666", "400", "0"}, {"5121", "0", "400"}});
    // A loss-making year: capital 200, expenses of 1000.
    note("c2", "m1", "2026-03-01", "MANUAL", {{"5121", "200", "0"}, {"1012", "0", "200"}});
    note("c2", "m2", "2026-03-02", "MANUAL",
         {{"628", "1000", "0"}, {"5121", "0", "200"}, {"401", "0", "800"}});
  }

  struct Entry {
    std::string account, debit, credit;
  };

  void note(const std::string& company, const std::string& id, const std::string& date,
            const std::string& source, const std::vector<Entry>& entries) {
    db.exec(
        "INSERT INTO gl_journal (id, company_id, journal_id, journal_type, transaction_id, "
        "transaction_date, source_type, source_id) VALUES ('" +
        id + "', '" + company + "', 'NC', 'MANUAL', '" + id + "', '" + date + "', '" + source +
        "', '" + id + "')");
    int record = 0;
    for (const auto& e : entries) {
      const std::string n = std::to_string(++record);
      db.exec(
          "INSERT INTO gl_entry (id, journal_pk, record_id, account_code, debit, credit) "
          "VALUES ('" +
          id + "-" + n + "', '" + id + "', " + n + ", '" + e.account + "', '" + e.debit + "', '" +
          e.credit + "')");
    }
    db.recount_day_totals();
  }

  static util::Json args(const std::string& company = "c1", int year = 2026) {
    return {{"companyId", company}, {"year", year}, {"caen", " 6201 "}};
  }

  static std::string attribute(const std::string& xml, const std::string& name) {
    const auto at = xml.find(" " + name + "=\"");
    if (at == std::string::npos) return "absent";
    const auto from = at + name.size() + 3;
    return xml.substr(from, xml.find('"', from) - from);
  }

  TempDir out;
};

TEST_F(BilantDeclaration, EachFormOfTheMicroYearMatchesItsRowTable) {
  const std::string uu = call("preview_bilant_xml", args()).get<std::string>();
  EXPECT_EQ(uu, golden("micro_2026_uu.xml"));
  EXPECT_EQ(attribute(uu, "F10_0492"), attribute(uu, "totalPlata_A"));

  util::Json bs = args();
  bs["priorYearForm"] = "BS";  // a prior year's form wins over the computed one
  EXPECT_EQ(call("preview_bilant_xml", bs).get<std::string>(), golden("micro_2026_bs.xml"));

  util::Json bl = args();
  bl["formOverride"] = "BL";
  bl["priorYearForm"] = "BS";  // the user's choice wins over the prior year's
  EXPECT_EQ(call("preview_bilant_xml", bl).get<std::string>(), golden("micro_2026_bl.xml"));

  util::Json lower = args();
  lower["formOverride"] = "bl";  // not a form code: the computed form stands
  lower["avgEmployees"] = -3;
  EXPECT_EQ(attribute(call("preview_bilant_xml", lower).get<std::string>(), "tipBIL"), "UU");
}

TEST_F(BilantDeclaration, ALossMakingCompanyKeepsNegativeEquityInEveryForm) {
  for (const char* form : {"UU", "BS", "BL"}) {
    util::Json a = args("c2");
    a["formOverride"] = form;
    const std::string xml = call("preview_bilant_xml", a).get<std::string>();
    EXPECT_EQ(attribute(xml, "totalPlata_A"), "-800") << form;
    EXPECT_EQ(attribute(xml, "codTT"), "40") << form;
    EXPECT_EQ(attribute(xml, "regCom"), "") << form;
    EXPECT_EQ(attribute(xml, "adresa"), "Str. B 2, ,  b") << form;
  }
}

TEST_F(BilantDeclaration, RefusalsNameWhatIsWrong) {
  for (const char* caen : {"62010", "620", "62A1", ""}) {
    util::Json a = args();
    a["caen"] = caen;
    EXPECT_EQ(refusal("preview_bilant_xml", a),
              "Validation: Date invalide: Cod CAEN invalid — introduceți 4 cifre (ex. 6201).")
        << caen;
  }
  EXPECT_EQ(refusal("preview_bilant_xml", args("c3")),
            "Validation: Date invalide: Cod județ invalid: 'Cluj'. Folosiți codul auto din 2 "
            "litere (ex. CJ, B, IF, TM).");
  const std::string year = refusal("preview_bilant_xml", args("c1", 2024));
  EXPECT_NE(year.find("S1005"), std::string::npos) << year;
  EXPECT_NE(year.find("2024-12-31"), std::string::npos) << year;
  EXPECT_EQ(refusal("preview_bilant_xml", args("nobody")).rfind("NotFound", 0), 0u);
}

TEST_F(BilantDeclaration, ExportWritesTheFileAndListsTheFilingWithoutLocks) {
  // A kit that would refuse everything: this declaration has no validator, so it is written.
  FakeKit kit("printf 'E: refuzat\\n' > \"$7\"; echo Erori");
  ScopedEnv env(std::string(domain::kDukKitVariable), kit.root().string());

  util::Json bad = args();
  bad["caen"] = "62A1";
  bad["destPath"] = "relative/bilant-2026.xml";
  EXPECT_NE(refusal("export_bilant_xml", bad).find("Cod CAEN invalid"), std::string::npos);
  util::Json upper = args();
  upper["destPath"] = (out.path() / "bilant-2026.XML").string();
  EXPECT_EQ(refusal("export_bilant_xml", upper).rfind("Validation", 0), 0u);

  util::Json a = args();
  const fs::path dest = out.path() / "bilant-2026.xml";
  a["destPath"] = dest.string();
  const util::Json r = call("export_bilant_xml", a);
  EXPECT_EQ(r["path"], dest.string());
  EXPECT_TRUE(r["written"].get<bool>());
  EXPECT_FALSE(r["dukAvailable"].get<bool>());
  ASSERT_EQ(r["issues"].size(), 1u);  // the year's tax is not posted
  EXPECT_EQ(r["issues"][0]["code"], "IMPOZIT_NEINREGISTRAT");
  std::ifstream in(dest);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), golden("micro_2026_uu.xml"));
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM period_locks"), 0);
  const util::Json filings = call("list_declaration_filings", {{"companyId", "c1"}});
  ASSERT_EQ(filings.size(), 1u);
  EXPECT_EQ(filings[0]["kind"], "BILANT");
  EXPECT_EQ(filings[0]["period"], "2026");
  EXPECT_EQ(filings[0]["filePath"], dest.string());
  for (const auto& f : fs::directory_iterator(out.path()))
    EXPECT_EQ(f.path().filename(), "bilant-2026.xml");  // no temporary left beside it
}

TEST_F(BilantDeclaration, AFilingThatCannotBeRecordedIsSaidInTheAnswer) {
  db.exec(
      "CREATE TRIGGER refuse_filing BEFORE INSERT ON declaration_filings BEGIN SELECT "
      "RAISE(ABORT, 'disk full'); END");
  util::Json a = args();
  a["destPath"] = (out.path() / "bilant-2026.xml").string();
  const util::Json r = call("export_bilant_xml", a);
  EXPECT_TRUE(r["written"].get<bool>());
  ASSERT_EQ(r["issues"].size(), 2u);
  EXPECT_EQ(r["issues"][0]["severity"], "error");
  EXPECT_EQ(r["issues"][0]["code"], "FILING");
  EXPECT_TRUE(fs::exists(out.path() / "bilant-2026.xml"));
}

// The balance sheet reads the booked result; the profit and loss states the same one, with
// the tax as booked, and the export says when the year's tax is not posted.
TEST_F(BilantDeclaration, BothPartsStateTheBookedResult) {
  const auto result_of = [&] {
    const std::string xml = call("preview_bilant_xml", args()).get<std::string>();
    EXPECT_EQ(attribute(xml, "F20_0092"), attribute(xml, "F10_0422"));
    return attribute(xml, "F20_0092");
  };
  util::Json a = args();
  a["destPath"] = (out.path() / "bilant-2026.xml").string();
  EXPECT_EQ(result_of(), "6100");
  const util::Json unposted = call("export_bilant_xml", a);
  ASSERT_EQ(unposted["issues"].size(), 1u);
  EXPECT_EQ(unposted["issues"][0]["severity"], "warning");
  EXPECT_EQ(unposted["issues"][0]["message"],
            "Impozitul pe venit al anului 2026 nu este înregistrat în contabilitate (estimat: "
            "130.00 lei): bilanțul și contul de profit și pierdere arată rezultatul fără el.");

  note("c1", "t1", "2026-12-31", "MANUAL", {{"698", "130", "0"}, {"4418", "0", "130"}});
  EXPECT_EQ(result_of(), "5970");
  EXPECT_EQ(call("export_bilant_xml", a)["issues"].size(), 0u);
}

TEST_F(BilantDeclaration, OperatorsMayPreviewButNotExport) {
  login_as("u2", "ion", "operator");
  call("preview_bilant_xml", args());
  util::Json a = args();
  a["destPath"] = (out.path() / "bilant-2026.xml").string();
  EXPECT_NE(refusal("export_bilant_xml", a), "");
  EXPECT_FALSE(fs::exists(out.path() / "bilant-2026.xml"));
}

}  // namespace
}  // namespace tovanel::testing
