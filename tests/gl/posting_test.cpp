#include "db/gl/posting.hpp"

#include <cstdio>
#include <map>

#include <gtest/gtest.h>

#include "db/gl/generator.hpp"
#include "db/period_locks.hpp"
#include "error/app_error.hpp"
#include "gl/support/refusal.hpp"
#include "support/ledger_db.hpp"

namespace tovanel::db {
namespace {

Decimal posting_d(const char* text) { return *Decimal::parse(text); }

GlNote manual(const std::string& id, const std::string& date,
              std::optional<std::string> partner = std::nullopt) {
  return {"c1", "NC", "MANUAL", "MANUAL", id, date, "Nota " + id, std::move(partner)};
}

using tovanel::testing::refusal;

// The rows of two queries, compared both ways.
void expect_same_rows(tovanel::testing::LedgerDb& db, const std::string& fresh,
                      const std::string& kept) {
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM (" + fresh + " EXCEPT " + kept + ")"), 0);
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM (" + kept + " EXCEPT " + fresh + ")"), 0);
}

// The month totals as the day totals give them, compared with those kept.
void expect_months_follow_days(tovanel::testing::LedgerDb& db) {
  const std::string fresh =
      "SELECT company_id, account_code, substr(transaction_date, 1, 7), sum(lines), "
      "sum(odd_lines), sum(debit_bani), sum(credit_bani) FROM gl_day_totals "
      "GROUP BY company_id, account_code, substr(transaction_date, 1, 7)";
  const std::string kept =
      "SELECT company_id, account_code, month, lines, odd_lines, debit_bani, credit_bani "
      "FROM gl_month_totals";
  expect_same_rows(db, fresh, kept);
}

// The partners' month totals as the lines give them, compared with those kept.
void expect_partner_months_counted_afresh(tovanel::testing::LedgerDb& db) {
  const std::string fresh =
      "SELECT j.company_id, substr(j.transaction_date, 1, 7), COALESCE(e.customer_id, ''), "
      "COALESCE(e.supplier_id, ''), count(*), sum(e.debit_bani IS NULL OR e.credit_bani IS NULL), "
      "sum(COALESCE(e.debit_bani, 0)), sum(COALESCE(e.credit_bani, 0)) FROM gl_entry e "
      "JOIN gl_journal j ON j.id = e.journal_pk "
      "WHERE COALESCE(e.customer_id, '') != '' OR COALESCE(e.supplier_id, '') != '' "
      "GROUP BY 1, 2, 3, 4";
  const std::string kept =
      "SELECT company_id, month, customer_id, supplier_id, lines, odd_lines, debit_bani, "
      "credit_bani FROM gl_partner_month_totals";
  expect_same_rows(db, fresh, kept);
}

// The day totals as the lines give them, compared with those kept, the month totals as
// those give them, and the partners' month totals.
void expect_totals_counted_afresh(tovanel::testing::LedgerDb& db) {
  const std::string fresh =
      "SELECT j.company_id, e.account_code, j.transaction_date, count(*), "
      "sum(e.debit_bani IS NULL OR e.credit_bani IS NULL), sum(COALESCE(e.debit_bani, 0)), "
      "sum(COALESCE(e.credit_bani, 0)) FROM gl_entry e JOIN gl_journal j ON j.id = "
      "e.journal_pk GROUP BY j.company_id, e.account_code, j.transaction_date";
  const std::string kept =
      "SELECT company_id, account_code, transaction_date, lines, odd_lines, debit_bani, "
      "credit_bani FROM gl_day_totals";
  expect_same_rows(db, fresh, kept);
  expect_months_follow_days(db);
  expect_partner_months_counted_afresh(db);
}

class Posting : public ::testing::Test {
 protected:
  tovanel::testing::LedgerDb db;
};

TEST_F(Posting, RefusalsLeaveTheEarlierNoteAndAcceptedNotesReplaceIt) {
  post_gl_note(*db.pool, manual("n1", "2025-03-10"),
               {{"6022", posting_d("10.00"), 0}, {"401", 0, posting_d("10.00")}});
  const std::string before = db.journal();
  insert_period_lock(*db.pool, "c1", "2025-04", "manual", std::nullopt, std::nullopt);
  struct Case {
    const char* what;
    GlNote note;
    std::vector<GlNoteLine> lines;
    const char* expected;  // prefix of the refusal
  };
  const Case cases[] = {
      {"off by one ban",
       manual("n1", "2025-03-11"),
       {{"6022", posting_d("10.01"), 0}, {"401", 0, posting_d("10.00")}},
       "Other: GL dezechilibrat pentru n1: Σdebit=10.01 Σcredit=10.00 diferenta=0.01"},
      {"a month, not a date",
       manual("n1", "2025-03"),
       {},
       "Validation: Data notei contabile este invalidă"},
      {"no such day",
       manual("n1", "2024-13-40"),
       {},
       "Validation: Data notei contabile este invalidă"},
      {"slashes", manual("n1", "2024/01/05"), {}, "Validation: Data notei contabile este invalidă"},
      {"locked month",
       manual("n1", "2025-04-02"),
       {{"6022", posting_d("1"), 0}, {"401", 0, posting_d("1")}},
       "Validation: Perioada aprilie 2025 este blocată (blocare manuală) — nota contabilă nu poate "
       "fi "
       "postată."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(refusal([&] { post_gl_note(*db.pool, c.note, c.lines); }).rfind(c.expected, 0), 0u)
        << refusal([&] { post_gl_note(*db.pool, c.note, c.lines); });
    EXPECT_EQ(db.journal(), before);
  }
  post_gl_note(*db.pool, manual("n1", "2025-03-12"),
               {{"6022", posting_d("7"), 0}, {"401", 0, posting_d("7")}});
  EXPECT_EQ(db.journal(),
            "MANUAL n1 2025-03-12 NC #1 6022 7.00 0.00\n"
            "MANUAL n1 2025-03-12 NC #2 401 0.00 7.00\n");
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM gl_journal"), 1);
}

// A filed return holds the notes of what it declares: the VAT return the notes of invoices
// and the VAT close, the payroll return the payroll's; every other note of the month posts.
TEST_F(Posting, AFiledReturnRefusesOnlyTheNotesItDeclares) {
  insert_period_lock(*db.pool, "c1", "2025-01", "declaration:D300", std::nullopt, std::nullopt);
  insert_period_lock(*db.pool, "c1", "2025-01", "declaration:D112", std::nullopt, std::nullopt);
  const std::vector<GlNoteLine> lines = {{"6022", posting_d("5"), 0}, {"401", 0, posting_d("5")}};
  const struct {
    const char* source_type;
    const char* holder;  // empty: posted
  } cases[] = {
      {"MANUAL", ""},
      {"PAYMENT", ""},
      {"DEPREC", ""},
      {"INVOICE", "D300, care acoperă documentele cu TVA și închiderea TVA"},
      {"VAT_CLOSE", "D300, care acoperă documentele cu TVA și închiderea TVA"},
      {"PAYROLL", "D112, care acoperă salariile, dividendele și notele lor"},
      {"DIVIDEND", "D112, care acoperă salariile, dividendele și notele lor"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source_type);
    GlNote note{"c1",         "NC",  "MANUAL", c.source_type, std::string("s-") + c.source_type,
                "2025-01-20", "Nota"};
    if (*c.holder == '\0') {
      post_gl_note(*db.pool, note, lines);
      continue;
    }
    EXPECT_NE(refusal([&] { post_gl_note(*db.pool, note, lines); })
                  .find(std::string("Perioada ianuarie 2025 este blocată (declarație depusă: ") +
                        c.holder + ") — nota contabilă nu poate fi postată."),
              std::string::npos);
  }
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM gl_journal"), 3);
}

TEST_F(Posting, ANoteInALockedMonthCanBeNeitherReplacedNorDeleted) {
  post_gl_note(*db.pool, manual("n1", "2025-01-31"),
               {{"6022", posting_d("5"), 0}, {"401", 0, posting_d("5")}});
  insert_period_lock(*db.pool, "c1", "2025-01", "declaration:SAFT", std::nullopt, std::nullopt);
  EXPECT_NE(
      refusal([&] {
        post_gl_note(*db.pool, manual("n1", "2025-02-01"),
                     {{"6022", posting_d("5"), 0}, {"401", 0, posting_d("5")}});
      })
          .find("Perioada ianuarie 2025 este blocată (declarație depusă: SAFT, care acoperă toate "
                "înregistrările lunii)"),
      std::string::npos);
  EXPECT_NE(
      refusal([&] { delete_gl_note(*db.pool, "c1", "MANUAL", "n1"); }).find("nu poate fi ștearsă"),
      std::string::npos);
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM gl_entry"), 2);
  EXPECT_FALSE(delete_gl_note(*db.pool, "c1", "MANUAL", "none"));
}

// Several notes of one source type go together, or none does when one lies in a locked month.
TEST_F(Posting, NotesOfSeveralKeysAreDeletedTogetherOrNotAtAll) {
  for (const auto& [id, day] :
       {std::pair{"a", "2025-01-31"}, {"b", "2025-02-03"}, {"c", "2025-02-04"}})
    post_gl_note(*db.pool, manual(id, day),
                 {{"6022", posting_d("5"), 0}, {"401", 0, posting_d("5")}});
  insert_period_lock(*db.pool, "c1", "2025-01", "declaration:SAFT", std::nullopt, std::nullopt);
  const auto delete_notes = [&](std::vector<std::string> ids) {
    auto conn = db.pool->acquire();
    Transaction tx(*conn);
    const std::size_t n = delete_gl_notes(*conn, "c1", "MANUAL", ids);
    tx.commit();
    return n;
  };
  EXPECT_NE(refusal([&] {
              delete_notes({"b", "a"});
            }).find("nu poate fi ștearsă"),
            std::string::npos);
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM gl_journal"), 3);
  EXPECT_EQ(delete_notes({"b", "c", "none"}), 2u);
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM gl_journal"), 1);
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM gl_entry"), 2);
}

TEST_F(Posting, AmountsAreCutToTwoDecimalsAndPartnerColumnsGoToPartnerAccounts) {
  post_gl_note(*db.pool, manual("n2", "2025-03-10", "RO12345678"),
               {{"4111", posting_d("12.349"), 0},
                {"707", 0, posting_d("12.341")},
                {"401", posting_d("-0.00"), 0},
                {"5121", posting_d("7"), 0},
                {"462", 0, posting_d("7")}});
  auto conn = db.pool->acquire();
  auto st = conn->prepare(
      "SELECT account_code, debit, credit, IFNULL(partner_cui,'-'), IFNULL(customer_id,'-'), "
      "IFNULL(supplier_id,'-'), tax_type, tax_code FROM gl_entry ORDER BY record_id");
  std::vector<std::string> rows;
  while (st.step()) {
    std::string row;
    for (int i = 0; i < 8; ++i) row += st.text(i) + (i < 7 ? " " : "");
    rows.push_back(row);
  }
  EXPECT_EQ(rows, (std::vector<std::string>{
                      "4111 12.34 0.00 RO12345678 0012345678 - 000 000000",
                      "707 0.00 12.34 - - - 000 000000",
                      "401 0.00 0.00 RO12345678 - 0012345678 000 000000",
                      "5121 7.00 0.00 - - - 000 000000",
                      "462 0.00 7.00 RO12345678 - 0012345678 000 000000",
                  }));
}

TEST_F(Posting, ABlankPartnerIsCopiedWithoutIdentifiers) {
  post_gl_note(*db.pool, manual("n3", "2025-03-10", "  "),
               {{"4111", posting_d("1"), 0}, {"707", 0, posting_d("1")}});
  EXPECT_EQ(db.text("SELECT partner_cui || '|' || IFNULL(customer_id,'null') FROM gl_entry "
                    "WHERE account_code = '4111'"),
            "  |null");
}

TEST_F(Posting, AnEmptyNoteReplacesTheEarlierOneWithAHeaderOnly) {
  post_gl_note(*db.pool, manual("n4", "2025-03-10"),
               {{"6022", posting_d("5"), 0}, {"401", 0, posting_d("5")}});
  post_gl_note(*db.pool, manual("n4", "2025-03-10"), {});
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM gl_journal"), 1);
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM gl_entry"), 0);
}

TEST(GlMoney, ParsesTrimmedTextsAndWritesTwoDecimals) {
  EXPECT_EQ(parse_gl_money(" 12.50 "), posting_d("12.5"));
  EXPECT_EQ(parse_gl_money(""), Decimal());
  EXPECT_EQ(parse_gl_money("abc"), Decimal());
  EXPECT_EQ(parse_gl_money("1.5e2"), posting_d("150"));
  EXPECT_EQ(gl_money_text(posting_d("123.4")), "123.40");
  EXPECT_EQ(gl_money_text(posting_d("-0.004")), "0.00");
  EXPECT_EQ(gl_money_text(posting_d("-12.349")), "-12.34");
}

TEST_F(Posting, TheDatabaseSumsMoneyTextsExactly) {
  EXPECT_EQ(db.text("SELECT gl_sum(v) FROM (SELECT '0.10' AS v UNION ALL SELECT '0.20' "
                    "UNION ALL SELECT NULL)"),
            "0.30");
  EXPECT_EQ(db.text("SELECT gl_sum(v) FROM (SELECT 1 AS v WHERE 0)"), "0");
  // Ninety-nine million lei in bani, where a double sum would have drifted.
  EXPECT_EQ(db.text("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
                    "100000) SELECT gl_sum('990.01') FROM n"),
            "99001000.00");
  auto conn = db.pool->acquire();
  EXPECT_THROW(conn->prepare("SELECT gl_sum(v) FROM (SELECT 'x1' AS v)").step(), AppError);
}

// A line's amount counts in bani only as plain text with exactly two decimals, at most 19
// characters; any other line counts as odd on its day.
TEST_F(Posting, ALineCountsInBaniOnlyFromPlainTwoDecimalText) {
  auto conn = db.pool->acquire();
  conn->exec(
      "INSERT INTO gl_journal (id, company_id, journal_id, journal_type, transaction_id, "
      "transaction_date, source_type, source_id) VALUES ('jb', 'c1', 'NC', 'MANUAL', 'b', "
      "'2025-05-05', 'MANUAL', 'b')");
  const std::pair<std::string, std::string> cases[] = {
      {"0.00", "0"},
      {"-0.00", "0"},
      {"5.00", "500"},
      {"-0.50", "-50"},
      {"00012.30", "1230"},
      {"1234567890123456.00", "123456789012345600"},
      {"12.345", "odd"},
      {"5.0", "odd"},
      {".50", "odd"},
      {"-.50", "odd"},
      {"+5.00", "odd"},
      {"--1.00", "odd"},
      {"1-2.00", "odd"},
      {"12 .00", "odd"},
      {"x5.00", "odd"},
      {"1e5", "odd"},
      {"5,00", "odd"},
      {"12345678901234567.00", "odd"},
      {"\u0661\u0662.00", "odd"}};
  int n = 0, odd = 0;
  for (const auto& [text, bani] : cases) {
    SCOPED_TRACE(text);
    const std::string id = "e" + std::to_string(++n);
    conn->prepare(
            "INSERT INTO gl_entry (id, journal_pk, record_id, account_code, debit, credit) "
            "VALUES (?1, 'jb', ?2, '4111', ?3, '0.00')")
        .bind(1, id)
        .bind(2, n)
        .bind(3, text)
        .exec();
    EXPECT_EQ(db.text("SELECT COALESCE(debit_bani, 'odd') || ' ' || credit_bani FROM gl_entry "
                      "WHERE id = '" +
                      id + "'"),
              bani + " 0");
    if (bani == "odd") ++odd;
  }
  db.recount_day_totals();
  EXPECT_EQ(db.text("SELECT lines || ' ' || odd_lines FROM gl_day_totals"),
            std::to_string(n) + " " + std::to_string(odd));
}

// Lines are written several to a statement: a long note must keep every line, its order,
// its partner columns and its day totals, then give them all back when replaced.
TEST_F(Posting, LongNotesKeepEveryLineAndTheirDayTotals) {
  std::vector<GlNoteLine> lines;
  std::string expected;
  for (int i = 1; i <= 19; ++i) {
    const std::string account = i % 2 ? "4111" : "707";
    lines.push_back({account, posting_d("1.00") * Decimal(i), 0});
    expected += "MANUAL n9 2025-05-05 NC #" + std::to_string(i) + " " + account + " " +
                std::to_string(i) + ".00 0.00\n";
  }
  lines.push_back({"5121", 0, posting_d("190.00")});
  expected += "MANUAL n9 2025-05-05 NC #20 5121 0.00 190.00\n";
  post_gl_note(*db.pool, manual("n9", "2025-05-05", "RO123"), lines);
  EXPECT_EQ(db.journal(), expected);
  EXPECT_EQ(db.text("SELECT COUNT(*) || ' ' || COUNT(partner_cui) || ' ' || COUNT(customer_id) "
                    "FROM gl_entry"),
            "20 10 10");
  EXPECT_EQ(db.text("SELECT group_concat(account_code || ' ' || lines || ' ' || debit_bani || ' ' "
                    "|| credit_bani, '; ') FROM (SELECT * FROM gl_day_totals ORDER BY "
                    "account_code)"),
            "4111 10 10000 0; 5121 1 0 19000; 707 9 9000 0");
  post_gl_note(*db.pool, manual("n9", "2025-05-06"),
               {{"6022", posting_d("3"), 0}, {"401", 0, posting_d("3")}});
  EXPECT_EQ(db.text("SELECT group_concat(account_code || ' ' || transaction_date || ' ' || lines, "
                    "'; ') FROM (SELECT * FROM gl_day_totals ORDER BY account_code)"),
            "401 2025-05-06 1; 6022 2025-05-06 1");
}

// Posting a note again as it stands leaves its rows in place; any difference in what a
// note writes replaces it.
TEST_F(Posting, AnUnchangedNoteStaysAndAnyDifferenceReplacesIt) {
  const std::vector<GlNoteLine> lines = {{"4111", posting_d("12.50"), 0},
                                         {"707", 0, posting_d("12.50")}};
  const auto ids = [&] {
    return db.text(
        "SELECT group_concat(id, ' ') FROM (SELECT j.id FROM gl_journal j UNION ALL "
        "SELECT e.id FROM gl_entry e)");
  };
  const auto totals = [&] {
    return db.text(
        "SELECT group_concat(account_code || ' ' || transaction_date || ' ' || lines "
        "|| ' ' || debit_bani || ' ' || credit_bani, '; ') FROM (SELECT * FROM "
        "gl_day_totals ORDER BY account_code, transaction_date)");
  };
  post_gl_note(*db.pool, manual("n5", "2025-06-02", "RO123"), lines);
  const std::string first_ids = ids(), first_totals = totals(), first_journal = db.journal();
  post_gl_note(*db.pool, manual("n5", "2025-06-02", "RO123"), lines);
  EXPECT_EQ(ids(), first_ids);
  EXPECT_EQ(totals(), first_totals);
  EXPECT_EQ(db.journal(), first_journal);

  struct Case {
    const char* what;
    GlNote note;
    std::vector<GlNoteLine> lines;
    const char* journal;
  };
  GlNote described = manual("n5", "2025-06-02", "RO123");
  described.description = "Alta";
  const Case cases[] = {
      {"date", manual("n5", "2025-06-03", "RO123"), lines,
       "MANUAL n5 2025-06-03 NC #1 4111 12.50 0.00\nMANUAL n5 2025-06-03 NC #2 707 0.00 12.50\n"},
      {"description", described, lines,
       "MANUAL n5 2025-06-02 NC #1 4111 12.50 0.00\nMANUAL n5 2025-06-02 NC #2 707 0.00 12.50\n"},
      {"partner", manual("n5", "2025-06-02", "RO999"), lines,
       "MANUAL n5 2025-06-02 NC #1 4111 12.50 0.00\nMANUAL n5 2025-06-02 NC #2 707 0.00 12.50\n"},
      {"amount",
       manual("n5", "2025-06-02", "RO123"),
       {{"4111", posting_d("12.51"), 0}, {"707", 0, posting_d("12.51")}},
       "MANUAL n5 2025-06-02 NC #1 4111 12.51 0.00\nMANUAL n5 2025-06-02 NC #2 707 0.00 12.51\n"},
      {"account",
       manual("n5", "2025-06-02", "RO123"),
       {{"4111", posting_d("12.50"), 0}, {"704", 0, posting_d("12.50")}},
       "MANUAL n5 2025-06-02 NC #1 4111 12.50 0.00\nMANUAL n5 2025-06-02 NC #2 704 0.00 12.50\n"},
      {"one line more",
       manual("n5", "2025-06-02", "RO123"),
       {{"4111", posting_d("12.50"), 0},
        {"707", 0, posting_d("10.00")},
        {"708", 0, posting_d("2.50")}},
       "MANUAL n5 2025-06-02 NC #1 4111 12.50 0.00\nMANUAL n5 2025-06-02 NC #2 707 0.00 10.00\n"
       "MANUAL n5 2025-06-02 NC #3 708 0.00 2.50\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    post_gl_note(*db.pool, manual("n5", "2025-06-02", "RO123"), lines);
    const std::string before = ids();
    post_gl_note(*db.pool, c.note, c.lines);
    EXPECT_NE(ids(), before);
    EXPECT_EQ(db.journal(), c.journal);
    EXPECT_EQ(db.text("SELECT COUNT(DISTINCT partner_cui) || ' ' || MAX(partner_cui) FROM "
                      "gl_entry"),
              std::string("1 ") + (c.note.partner_cui ? *c.note.partner_cui : ""));
    EXPECT_EQ(db.text("SELECT description FROM gl_journal"), c.note.description);
  }
  post_gl_note(*db.pool, manual("n5", "2025-06-02", "RO123"), lines);
  EXPECT_EQ(totals(), first_totals);
}

// A batch writes its notes many rows to a statement: every note and line must arrive once,
// whatever statement sizes the counts split into, with day totals that agree with the
// lines; a key queued twice ends as its second note, an unchanged note stays in place.
TEST_F(Posting, ABatchWritesEveryNoteOnceWithItsDayTotals) {
  post_gl_note(*db.pool, manual("a-same", "2025-07-01"),
               {{"4111", posting_d("5.00"), 0}, {"707", 0, posting_d("5.00")}});
  post_gl_note(*db.pool, manual("a-old", "2025-07-01"),
               {{"4111", posting_d("6.00"), 0}, {"707", 0, posting_d("6.00")}});
  const std::string same_id = db.text("SELECT id FROM gl_journal WHERE source_id = 'a-same'");

  auto built = [](const std::string& id, const std::string& date, int lines, int cents) {
    GlBuiltNote note{{"j-" + id, "c1", "NC", "MANUAL", id, date, "MANUAL", id, "Nota " + id,
                      std::nullopt, std::nullopt},
                     {}};
    for (int n = 1; n < lines; ++n)
      note.lines.push_back(
          make_gl_line(n, n % 2 ? "4111" : "5121", Decimal::from_scaled(cents * n, 2), Decimal()));
    note.lines.push_back(make_gl_line(lines, "707", Decimal(),
                                      Decimal::from_scaled(cents * lines * (lines - 1) / 2, 2)));
    return note;
  };
  std::map<std::string, std::string> expected;  // by source id
  auto expect = [&](const GlBuiltNote& note) {
    std::string text;
    for (const auto& l : note.lines)
      text += "MANUAL " + note.header.source_id + " " + note.header.transaction_date + " NC #" +
              std::to_string(l.record_id) + " " + l.account_code + " " + gl_money_text(l.debit) +
              " " + gl_money_text(l.credit) + "\n";
    expected[note.header.source_id] = text;
  };
  expected["a-same"] =
      "MANUAL a-same 2025-07-01 NC #1 4111 5.00 0.00\nMANUAL a-same 2025-07-01 NC #2 707 0.00 "
      "5.00\n";
  {
    auto conn = db.pool->acquire();
    Transaction tx(*conn);
    GlNoteBatch batch(*conn);
    GlBuiltNote same{{"j-x", "c1", "NC", "MANUAL", "a-same", "2025-07-01", "MANUAL", "a-same",
                      "Nota a-same", std::nullopt, std::nullopt},
                     {make_gl_line(1, "4111", posting_d("5.00"), 0),
                      make_gl_line(2, "707", 0, posting_d("5.00"))}};
    batch.add(same);
    GlBuiltNote changed = built("a-old", "2025-07-02", 3, 100);
    expect(changed);
    batch.add(changed);
    for (int i = 1; i <= 150; ++i) {
      char id[8];
      std::snprintf(id, sizeof id, "b%03d", i);
      GlBuiltNote note =
          built(id, "2025-07-" + std::string(i % 28 < 9 ? "0" : "") + std::to_string(i % 28 + 1),
                i % 7 + 2, i);
      expect(note);
      batch.add(std::move(note));
    }
    GlBuiltNote again = built("b149", "2025-08-01", 4, 7);
    again.header.id = "j-b149-again";
    expect(again);
    batch.add(again);
    batch.flush();
    // The unchanged note, the changed one and the key added twice.
    EXPECT_EQ(batch.replaced(), 3u);
    tx.commit();
  }
  std::string all;
  for (const auto& [id, text] : expected) all += text;
  EXPECT_EQ(db.journal(), all);
  EXPECT_EQ(db.text("SELECT id FROM gl_journal WHERE source_id = 'a-same'"), same_id);
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM gl_journal"), 152);
  expect_totals_counted_afresh(db);
}

// The day totals kept as notes are generated, regenerated, posted by hand, replaced and
// deleted are the ones counted afresh from the lines, lines too large to count in bani
// among them.
TEST_F(Posting, DayTotalsStayThoseCountedAfreshFromTheLines) {
  db.invoice("inv1", "F1", "2025-03-10", "VALIDATED");
  db.line("inv1", "S", "19", "1000.00", "190.00");
  db.line("inv1", "S", "19", "200.00", "38.00", "service");
  db.invoice("inv2", "F2", "2025-03-10", "VALIDATED");
  db.line("inv2", "S", "19", "50.00", "9.50");
  db.invoice("inv3", "F3", "2025-03-11", "VALIDATED");
  db.line("inv3", "S", "9", "300.00", "27.00");
  const Decimal huge = posting_d("100000000000000000.01");  // 21 characters as text
  generate_gl_journal(*db.pool, "c1", "2025-01-01", "2025-12-31");
  post_gl_note(*db.pool, manual("m1", "2025-03-10", "RO123"),
               {{"4111", huge, 0}, {"707", 0, huge}});
  post_gl_note(*db.pool, manual("m2", "2025-03-11", "RO123"),
               {{"5311", posting_d("12.34"), 0}, {"4111", 0, posting_d("12.34")}});
  // Negative, single-digit and sub-leu amounts, and 19 characters, the longest counted.
  post_gl_note(*db.pool, manual("m3", "2025-03-12", "RO123"),
               {{"4111", posting_d("-12.34"), posting_d("0.05")},
                {"707", posting_d("-0.50"), posting_d("-12.89")},
                {"5311", posting_d("1000000000000000.01"), 0},
                {"4111", 0, posting_d("1000000000000000.01")}});
  {
    SCOPED_TRACE("generated and posted");
    expect_totals_counted_afresh(db);
    EXPECT_EQ(db.scalar("SELECT SUM(odd_lines) FROM gl_day_totals"), 2);
  }
  // Changed, moved and withdrawn invoices replace and take down their notes.
  db.exec(
      "UPDATE invoice_line_items SET subtotal_amount = '300.00', vat_amount = '57.00' WHERE "
      "invoice_id = 'inv1' AND position = 1;"
      "UPDATE invoices SET issue_date = '2025-04-01' WHERE id = 'inv3';"
      "UPDATE invoices SET status = 'DRAFT' WHERE id = 'inv2'");
  generate_gl_journal(*db.pool, "c1", "2025-01-01", "2025-12-31");
  {
    SCOPED_TRACE("regenerated");
    expect_totals_counted_afresh(db);
  }
  post_gl_note(*db.pool, manual("m1", "2025-04-01", "RO123"),
               {{"4111", huge, 0}, {"707", 0, huge}});
  EXPECT_TRUE(delete_gl_note(*db.pool, "c1", "MANUAL", "m2"));
  generate_gl_journal(*db.pool, "c1", "2025-03-01", "2025-04-30");
  {
    SCOPED_TRACE("replaced by hand, deleted and regenerated unchanged");
    expect_totals_counted_afresh(db);
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM gl_day_totals WHERE transaction_date = "
                        "'2025-03-11'"),
              0);
  }
  // A note moved by hand to another month, its lines given another partner or one where
  // they had none, and a day's row given another day and account.
  db.exec(
      "UPDATE gl_journal SET transaction_date = '2025-05-20' WHERE source_id = 'm1';"
      "UPDATE gl_entry SET customer_id = '0099' WHERE account_code = '4111' AND journal_pk = "
      "(SELECT id FROM gl_journal WHERE source_id = 'm1');"
      "UPDATE gl_entry SET supplier_id = '0077' WHERE account_code = '707' AND journal_pk = "
      "(SELECT id FROM gl_journal WHERE source_id = 'm1');"
      "UPDATE gl_day_totals SET transaction_date = '2025-06-02', account_code = '5311' WHERE "
      "transaction_date = '2025-03-10' AND account_code = '4111'");
  {
    SCOPED_TRACE("moved by hand");
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM gl_month_totals WHERE month IN ('2025-05', "
                        "'2025-06')"),
              3);
    expect_months_follow_days(db);
    expect_partner_months_counted_afresh(db);
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM gl_partner_month_totals WHERE month = '2025-05' "
                        "AND customer_id IN ('0099', '') AND supplier_id IN ('', '0077')"),
              2);
  }
}

}  // namespace
}  // namespace tovanel::db
