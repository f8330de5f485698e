#include "db/gl/reports.hpp"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include "db/gl/amounts.hpp"
#include "db/gl/generator.hpp"
#include "db/gl/posting.hpp"
#include "error/app_error.hpp"
#include "support/command_output.hpp"
#include "support/ledger_db.hpp"

namespace tovanel::db {
namespace {

Decimal reports_d(const char* text) { return *Decimal::parse(text); }

void note(tovanel::testing::LedgerDb& db, const std::string& id, const std::string& date,
          std::vector<GlNoteLine> lines, std::optional<std::string> partner = std::nullopt) {
  post_gl_note(*db.pool, {"c1", "NC", "MANUAL", "MANUAL", id, date, "Nota " + id, partner}, lines);
}

// Rows written straight into the tables, for ledgers the posting routines refuse to make.
void raw_line(tovanel::testing::LedgerDb& db, const std::string& note, const std::string& date,
              int record, const std::string& account, const std::string& debit,
              const std::string& credit) {
  db.exec(
      "INSERT OR IGNORE INTO gl_journal (id, company_id, journal_id, journal_type, "
      "transaction_id, transaction_date, source_type, source_id) VALUES ('" +
      note + "', 'c1', 'NC', 'MANUAL', '" + note + "', '" + date + "', 'MANUAL', '" + note + "')");
  db.exec(
      "INSERT INTO gl_entry (id, journal_pk, record_id, account_code, debit, credit) VALUES "
      "('" +
      note + "-" + std::to_string(record) + "', '" + note + "', " + std::to_string(record) + ", '" +
      account + "', '" + debit + "', '" + credit + "')");
  db.recount_day_totals();
}

std::string run(const std::string& command) { return tovanel::testing::command_output(command); }

// Net balance per account (debit positive) up to `end` (exclusive), as computed by the
// `ledger` program from a journal written from the stored lines.
std::map<std::string, Decimal> ledger_balances(tovanel::testing::LedgerDb& db,
                                               const std::string& end) {
  const auto file = db.dir.path() / "books.journal";
  {
    std::ofstream out(file);
    auto conn = db.pool->acquire();
    auto st = conn->prepare(
        "SELECT j.id, j.transaction_date, e.account_code, e.debit, e.credit FROM gl_journal j "
        "JOIN gl_entry e ON e.journal_pk = j.id WHERE j.company_id = 'c1' ORDER BY "
        "j.transaction_date, j.id, e.record_id");
    std::string current;
    while (st.step()) {
      if (st.text(0) != current) {
        current = st.text(0);
        out << "\n" << st.text(1) << " " << current << "\n";
      }
      out << "    A" << st.text(2) << "    " << st.text(3) << "\n";
      out << "    A" << st.text(2) << "    -" << st.text(4) << "\n";
    }
  }
  const std::string text =
      run("ledger -f " + file.string() + " -e " + end +
          " --flat --no-total --format '%(account) %(quantity(display_total))\\n' bal 2>&1");
  std::map<std::string, Decimal> out;
  std::istringstream in(text);
  std::string account, amount;
  while (in >> account >> amount) {
    EXPECT_EQ(account[0], 'A') << text;
    std::string plain;
    for (char c : amount)
      if (c != ',') plain += c;
    out[account.substr(1)] = Decimal::parse(plain).value_or(Decimal(-999999));
  }
  return out;
}

TEST(TrialBalance, AgreesWithAnIndependentLedgerToTheBan) {
  tovanel::testing::LedgerDb db;
  // A year of generated notes and some manual ones around the range's first day.
  db.invoice("i1", "F1", "2025-01-15", "VALIDATED");
  db.line("i1", "S", "19", "1000.33", "190.06");
  db.invoice("i2", "F2", "2025-03-03", "VALIDATED", "EUR", "4.9735");
  db.line("i2", "S", "19", "100.00", "19.00");
  db.payment("p1", "i2", "60.00", "2025-04-01", "transfer", "4.99");
  db.received("r1", "FA", "1", "2025-02-10");
  db.received_line("r1", "S", "9", "333.33", "30.00");
  generate_gl_journal(*db.pool, "c1", "2025-01-01", "2025-12-31");
  note(db, "m1", "2024-12-31",
       {{"5121", reports_d("5000.01"), 0}, {"1012", 0, reports_d("5000.01")}});
  note(db, "m2", "2025-03-01",
       {{"6022", reports_d("0.10"), 0},
        {"6023", reports_d("0.20"), 0},
        {"5311", 0, reports_d("0.30")}});
  note(db, "m3", "2025-07-01", {{"6022", reports_d("99"), 0}, {"5311", 0, reports_d("99")}});

  const auto tb = load_account_balances(*db.pool, "c1", "2025-03-01", "2025-06-30");
  const auto opening = ledger_balances(db, "2025-03-01");
  const auto closing = ledger_balances(db, "2025-07-01");
  ASSERT_FALSE(closing.empty());
  Decimal closing_debit, closing_credit;
  for (const auto& row : tb.rows) {
    SCOPED_TRACE(row.account_code);
    const Decimal net = *Decimal::parse(row.closing_debit) - *Decimal::parse(row.closing_credit);
    EXPECT_EQ(net, closing.count(row.account_code) ? closing.at(row.account_code) : Decimal());
    const Decimal open = *Decimal::parse(row.opening_debit) - *Decimal::parse(row.opening_credit);
    EXPECT_EQ(open, opening.count(row.account_code) ? opening.at(row.account_code) : Decimal());
    closing_debit += net > 0 ? net : Decimal();
    closing_credit += net.is_negative() ? -net : Decimal();
  }
  for (const auto& [account, net] : closing)
    if (!net.is_zero()) {
      EXPECT_NE(std::find_if(tb.rows.begin(), tb.rows.end(),
                             [&](auto& r) { return r.account_code == account; }),
                tb.rows.end())
          << account;
    }
  EXPECT_EQ(tb.total_closing_debit, gl_money_text(closing_debit));
  EXPECT_EQ(tb.total_closing_credit, gl_money_text(closing_credit));
  EXPECT_TRUE(tb.balanced);
}

TEST(TrialBalance, RowsFollowTheOpeningAndTheRange) {
  tovanel::testing::LedgerDb db;
  db.exec(
      "INSERT INTO chart_of_accounts (id, company_id, account_code, account_name) VALUES "
      "('a1', 'c1', '5121', 'Conturi la bănci în lei'), ('a2', 'c1', '9999', 'Fără rulaj')");
  note(db, "m1", "2025-01-10", {{"5121", reports_d("100"), 0}, {"4111", 0, reports_d("100")}});
  note(db, "m2", "2025-01-20", {{"4111", reports_d("100"), 0}, {"5121", 0, reports_d("100")}});
  note(db, "m3", "2025-01-25", {{"1012", reports_d("250"), 0}, {"462", 0, reports_d("250")}});
  note(db, "m4", "2025-02-05", {{"5121", reports_d("50"), 0}, {"1012", 0, reports_d("50")}});
  const auto tb = load_account_balances(*db.pool, "c1", "2025-02-01", "2025-02-28");
  std::vector<std::string> rows;
  for (const auto& r : tb.rows)
    rows.push_back(r.account_code + " " + r.account_name + " " + r.opening_debit + " " +
                   r.opening_credit + " " + r.period_debit + " " + r.period_credit + " " +
                   r.closing_debit + " " + r.closing_credit);
  EXPECT_EQ(rows, (std::vector<std::string>{
                      "1012 1012 250.00 0.00 0.00 50.00 200.00 0.00",
                      "462 462 0.00 250.00 0.00 0.00 0.00 250.00",
                      "5121 Conturi la bănci în lei 0.00 0.00 50.00 0.00 50.00 0.00",
                  }));
  EXPECT_TRUE(tb.balanced);
  raw_line(db, "bad", "2025-01-31", 1, "6022", "0.01", "0.00");
  EXPECT_FALSE(load_account_balances(*db.pool, "c1", "2025-02-01", "2025-02-28").balanced);
  const auto empty = load_account_balances(*db.pool, "c2", "2025-01-01", "2025-12-31");
  EXPECT_TRUE(empty.rows.empty());
  EXPECT_EQ(empty.total_closing_debit, "0.00");
  EXPECT_TRUE(empty.balanced);
}

// The day totals in bani must stay what the lines' texts sum to, whatever writes the notes.
void expect_day_totals_agree(tovanel::testing::LedgerDb& db, const std::string& step) {
  SCOPED_TRACE(step);
  std::map<std::string, std::string> fresh, kept;
  auto conn = db.pool->acquire();
  auto st = conn->prepare(
      "SELECT j.company_id || ' ' || e.account_code || ' ' || j.transaction_date, count(*), "
      "gl_sum(e.debit), gl_sum(e.credit) FROM gl_entry e JOIN gl_journal j ON j.id = e.journal_pk "
      "GROUP BY j.company_id, e.account_code, j.transaction_date");
  while (st.step()) {
    fresh[st.text(0)] = st.text(1) + " " + round2(*Decimal::parse(st.text(2))).to_string() + " " +
                        round2(*Decimal::parse(st.text(3))).to_string();
  }
  auto kt = conn->prepare(
      "SELECT company_id || ' ' || account_code || ' ' || transaction_date, lines, odd_lines, "
      "debit_bani, credit_bani FROM gl_day_totals");
  while (kt.step()) {
    EXPECT_EQ(kt.int64(2), 0) << kt.text(0);
    kept[kt.text(0)] = kt.text(1) + " " + Decimal::from_scaled(kt.int64(3), 2).to_string() + " " +
                       Decimal::from_scaled(kt.int64(4), 2).to_string();
  }
  EXPECT_EQ(kept, fresh);
}

TEST(TrialBalance, DayTotalsFollowPostingReplacingAndDeleting) {
  tovanel::testing::LedgerDb db;
  note(db, "m1", "2025-01-10",
       {{"5121", reports_d("100.10"), 0}, {"4111", 0, reports_d("100.10")}});
  note(db, "m2", "2025-01-10", {{"5121", reports_d("0.05"), 0}, {"4111", 0, reports_d("0.05")}});
  note(db, "m3", "2025-02-01", {{"6022", reports_d("-7.25"), 0}, {"5311", 0, reports_d("-7.25")}});
  expect_day_totals_agree(db, "posted");
  // The same source again: other accounts, another day.
  note(db, "m1", "2025-03-03", {{"5311", reports_d("40"), 0}, {"1012", 0, reports_d("40")}});
  expect_day_totals_agree(db, "replaced");
  EXPECT_TRUE(delete_gl_note(*db.pool, "c1", "MANUAL", "m2"));
  expect_day_totals_agree(db, "deleted");
  generate_gl_journal(*db.pool, "c1", "2025-01-01", "2025-12-31");
  db.exec("UPDATE gl_journal SET transaction_date = '2025-04-04' WHERE id = 'm3'");
  db.exec("UPDATE gl_entry SET debit = '12.00', account_code = '6028' WHERE debit = '40.00'");
  db.exec("DELETE FROM gl_entry WHERE credit = '40.00'");
  expect_day_totals_agree(db, "changed by hand");
  // Lines written before their note count once their writer counts them, as any other.
  db.exec(
      "BEGIN; PRAGMA defer_foreign_keys = ON; INSERT INTO gl_entry (id, journal_pk, record_id, "
      "account_code, debit, credit) VALUES ('early-1', 'early', 1, '5121', '3.30', '0.00'), "
      "('early-2', 'early', 2, '4111', '0.00', '3.30'); INSERT INTO gl_journal (id, company_id, "
      "journal_id, journal_type, transaction_id, transaction_date, source_type, source_id) "
      "VALUES ('early', 'c1', 'NC', 'MANUAL', 'early', '2025-01-10', 'MANUAL', 'early'); COMMIT");
  {
    auto conn = db.pool->acquire();
    const std::string_view early[] = {"early"};
    count_gl_day_totals(*conn, early);
  }
  expect_day_totals_agree(db, "lines before their note");
  db.exec("DELETE FROM gl_journal");
  expect_day_totals_agree(db, "emptied");
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM gl_day_totals"), 0);
}

// Amounts that are not plain two-decimal text are summed from their texts, exactly as
// before; so are sums beyond what the integer totals hold.
TEST(TrialBalance, OddAmountsAreSummedFromTheirTexts) {
  const struct {
    const char* text;
    const char* period;
  } cases[] = {
      {"1e3", "1000.00"}, {"  12.5 ", "12.50"},
      {"-0.00", "0.00"},  {"+5.00", "5.00"},
      {"0.005", "0.01"},  {"007.50", "7.50"},
      {"1.2.34", ""},     {"12345678901234567890.12", "12345678901234567890.12"},
      {"", "0.00"},       {"abc", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    tovanel::testing::LedgerDb db;
    raw_line(db, "n1", "2025-02-10", 1, "6022", c.text, "0.00");
    raw_line(db, "n1", "2025-02-10", 2, "5121", "0.00", "10.00");
    raw_line(db, "n0", "2025-01-05", 1, "6022", "2.50", "0.00");
    if (*c.period == '\0') {
      EXPECT_THROW(load_account_balances(*db.pool, "c1", "2025-02-01", "2025-02-28"), AppError);
      continue;
    }
    const auto tb = load_account_balances(*db.pool, "c1", "2025-02-01", "2025-02-28");
    ASSERT_EQ(tb.rows.size(), 2u);
    EXPECT_EQ(tb.rows[1].account_code, "6022");
    EXPECT_EQ(tb.rows[1].opening_debit, "2.50");
    EXPECT_EQ(tb.rows[1].period_debit, c.period);
    EXPECT_EQ(tb.rows[0].period_credit, "10.00");
  }

  tovanel::testing::LedgerDb db;
  for (int i = 0; i < 100; ++i)
    raw_line(db, "big", "2025-02-10", i, "5121", "999999999999999.99", "0.00");
  const auto tb = load_account_balances(*db.pool, "c1", "2025-01-01", "2025-12-31");
  ASSERT_EQ(tb.rows.size(), 1u);
  EXPECT_EQ(tb.rows[0].period_debit, "99999999999999999.00");
}

TEST(AccountCard, NamesTheContraAccountAndRunsTheBalance) {
  tovanel::testing::LedgerDb db;
  note(db, "m0", "2024-12-31", {{"5311", reports_d("100"), 0}, {"1012", 0, reports_d("100")}});
  note(db, "m1", "2025-01-10",
       {{"4111", reports_d("1190"), 0},
        {"707", 0, reports_d("1000")},
        {"4427", 0, reports_d("190")}},
       "RO12345678");
  note(db, "m2", "2025-01-11", {{"5311", reports_d("500"), 0}, {"4111", 0, reports_d("500")}},
       "RO12345678");
  note(db, "m3", "2025-01-12", {{"5311", 0, reports_d("150")}, {"6022", reports_d("150"), 0}});
  note(db, "m4", "2025-01-13", {{"5311", reports_d("50"), 0}, {"6022", 0, reports_d("50")}});
  note(db, "m5", "2025-01-14", {{"473", reports_d("10"), 0}, {"473", 0, reports_d("10")}});
  const auto cards = account_ledger(*db.pool, "c1", "2025-01-01", "2025-01-31", std::nullopt);
  std::map<std::string, std::vector<std::string>> seen;
  for (const auto& c : cards)
    for (const auto& e : c.entries)
      seen[c.account_code].push_back(e.document + " " + e.contra + " " + e.debit + " " + e.credit +
                                     " " + e.balance + e.balance_side);
  EXPECT_EQ(seen["4111"], (std::vector<std::string>{"NC m1 % 1190.00 0.00 1190.00D",
                                                    "NC m2 5311 0.00 500.00 690.00D"}));
  EXPECT_EQ(seen["707"], (std::vector<std::string>{"NC m1 4111 0.00 1000.00 1000.00C"}));
  EXPECT_EQ(seen["5311"], (std::vector<std::string>{"NC m2 4111 500.00 0.00 600.00D",
                                                    "NC m3 6022 0.00 150.00 450.00D",
                                                    "NC m4 6022 50.00 0.00 500.00D"}));
  EXPECT_EQ(seen["473"],
            (std::vector<std::string>{"NC m5  10.00 0.00 10.00D", "NC m5  0.00 10.00 0.00D"}));
  // An account with lines only before the range keeps a card without entries.
  auto c1012 =
      std::find_if(cards.begin(), cards.end(), [](auto& c) { return c.account_code == "1012"; });
  ASSERT_NE(c1012, cards.end());
  EXPECT_TRUE(c1012->entries.empty());
  EXPECT_EQ(c1012->closing_credit, "100.00");

  const auto partner = account_ledger(*db.pool, "c1", "2025-01-01", "2025-01-31", "RO12345678");
  ASSERT_EQ(partner.size(), 1u);
  EXPECT_EQ(partner[0].account_code, "4111");
  EXPECT_EQ(partner[0].entries.size(), 2u);
  EXPECT_EQ(partner[0].entries[1].contra, "5311");
  EXPECT_EQ(partner[0].closing_debit, "690.00");
}

// A line's contra account is the one account on the other side besides its own: a note
// whose other side repeats the line's account beside one, two or three others.
TEST(AccountCard, ContraLooksPastTheLinesOwnAccount) {
  tovanel::testing::LedgerDb db;
  note(db, "m1", "2025-01-10",
       {{"473", reports_d("30"), 0}, {"473", 0, reports_d("10")}, {"5311", 0, reports_d("20")}});
  note(db, "m2", "2025-01-11",
       {{"473", reports_d("30"), 0},
        {"473", 0, reports_d("10")},
        {"5311", 0, reports_d("10")},
        {"5121", 0, reports_d("10")}});
  note(db, "m3", "2025-01-12",
       {{"401", reports_d("40"), 0},
        {"401", 0, reports_d("10")},
        {"5311", 0, reports_d("10")},
        {"5121", 0, reports_d("10")},
        {"5125", 0, reports_d("10")}});
  std::map<std::string, std::vector<std::string>> seen;
  for (const auto& c : account_ledger(*db.pool, "c1", "2025-01-01", "2025-01-31", std::nullopt))
    for (const auto& e : c.entries) seen[c.account_code].push_back(e.document + " " + e.contra);
  EXPECT_EQ(seen["473"], (std::vector<std::string>{"NC m1 5311", "NC m1 ", "NC m2 %", "NC m2 "}));
  EXPECT_EQ(seen["401"], (std::vector<std::string>{"NC m3 %", "NC m3 "}));
  EXPECT_EQ(seen["5311"], (std::vector<std::string>{"NC m1 473", "NC m2 473", "NC m3 401"}));
}

// A card's opening is what the earlier lines' texts sum to: from the day totals where they
// are exact, from the texts where a day holds an odd amount or a total left the integers.
TEST(AccountCard, OpeningsAreTheSumOfEveryEarlierLine) {
  const struct {
    const char* text;
    int copies;
    const char* opening;
  } cases[] = {
      {"2.50", 1, "12.50"},
      {"1e3", 1, "1010.00"},
      {" 12.5 ", 1, "22.50"},
      {"999999999999999.99", 100, "100000000000000009.00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    tovanel::testing::LedgerDb db;
    raw_line(db, "n0", "2024-06-30", 1, "6022", "10.00", "0.00");
    for (int i = 0; i < c.copies; ++i)
      raw_line(db, "n1", "2025-01-05", 1 + i, "6022", c.text, "0.00");
    raw_line(db, "n2", "2025-02-01", 1, "6022", "1.00", "0.00");
    raw_line(db, "n3", "2025-02-01", 1, "5121", "0.00", "1.00");
    const auto cards = account_ledger(*db.pool, "c1", "2025-02-01", "2025-02-28", std::nullopt);
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_EQ(cards[1].account_code, "6022");
    EXPECT_EQ(cards[1].opening_debit, c.opening);
    EXPECT_EQ(cards[0].opening_debit, "0.00");
    EXPECT_EQ(cards[0].closing_credit, "1.00");
  }
}

// An opening counts the earlier months whole and the days of its own month before the
// range, dates compared as their texts are (a date written short sorts before its days).
TEST(AccountCard, OpeningsCountTheEarlierDaysOfTheirOwnMonth) {
  tovanel::testing::LedgerDb db;
  raw_line(db, "n1", "2024-12-31", 1, "6022", "1.00", "0.00");
  raw_line(db, "n2", "2025-02", 1, "6022", "2.00", "0.00");
  raw_line(db, "n3", "2025-02-01", 1, "6022", "4.00", "0.00");
  raw_line(db, "n4", "2025-02-09", 1, "6022", "8.00", "0.00");
  raw_line(db, "n5", "2025-02-10", 1, "6022", "16.00", "0.00");
  raw_line(db, "n6", "2025-03-01", 1, "6022", "32.00", "0.00");
  const struct {
    const char* from;
    const char* opening;
    std::size_t entries;
  } cases[] = {
      {"2025-01-01", "1.00", 5},  {"2025-02-01", "3.00", 4},  {"2025-02-09", "7.00", 3},
      {"2025-02-10", "15.00", 2}, {"2025-02-11", "31.00", 1}, {"2025-03-01", "31.00", 1},
      {"2025-04-01", "63.00", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from);
    const auto cards = account_ledger(*db.pool, "c1", c.from, "2025-12-31", std::nullopt);
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(cards[0].opening_debit, c.opening);
    EXPECT_EQ(cards[0].entries.size(), c.entries);
  }
}

// Within a day the notes show by number, then by note: not in the order they were stored.
TEST(AccountCard, ADaysNotesFollowTheirNumbers) {
  tovanel::testing::LedgerDb db;
  const struct {
    const char *id, *number, *date, *debit, *credit;
  } notes[] = {
      {"n-a", "NC-3", "2025-03-05", "30.00", "0.00"},
      {"n-b", "NC-1", "2025-03-05", "10.00", "0.00"},
      {"n-c", "NC-2", "2025-03-05", "0.00", "5.00"},
      {"n-0", "NC-2", "2025-03-05", "1.00", "0.00"},
      {"n-z", "NC-9", "2025-03-04", "2.00", "0.00"},
  };
  for (const auto& n : notes) {
    db.exec(std::string("INSERT INTO gl_journal (id, company_id, journal_id, journal_type, "
                        "transaction_id, transaction_date, source_type, source_id) VALUES ('") +
            n.id + "', 'c1', 'NC', 'MANUAL', '" + n.number + "', '" + n.date + "', 'MANUAL', '" +
            n.id + "')");
    db.exec(std::string("INSERT INTO gl_entry (id, journal_pk, record_id, account_code, debit, "
                        "credit) VALUES ('") +
            n.id + "-1', '" + n.id + "', 1, '5311', '" + n.debit + "', '" + n.credit + "'), ('" +
            n.id + "-2', '" + n.id + "', 2, '1012', '" + n.credit + "', '" + n.debit + "')");
  }
  db.recount_day_totals();
  const auto cards = account_ledger(*db.pool, "c1", "2025-03-01", "2025-03-31", std::nullopt);
  ASSERT_EQ(cards.size(), 2u);
  std::vector<std::string> seen;
  for (const auto& e : cards[1].entries)
    seen.push_back(e.date + " " + e.document + " " + e.balance + e.balance_side);
  EXPECT_EQ(seen, (std::vector<std::string>{"2025-03-04 NC NC-9 2.00D", "2025-03-05 NC NC-1 12.00D",
                                            "2025-03-05 NC NC-2 13.00D", "2025-03-05 NC NC-2 8.00D",
                                            "2025-03-05 NC NC-3 38.00D"}));
  const auto reg = journal_register(*db.pool, "c1", "2025-03-01", "2025-03-31");
  std::vector<std::string> rows;
  for (const auto& r : reg.rows)
    rows.push_back(r.document + " " + r.debit_account + "|" + r.credit_account);
  EXPECT_EQ(rows, (std::vector<std::string>{"NC NC-9 5311|", "NC NC-9 |1012", "NC NC-1 5311|",
                                            "NC NC-1 |1012", "NC NC-2 5311|", "NC NC-2 |1012",
                                            "NC NC-2 |5311", "NC NC-2 1012|", "NC NC-3 5311|",
                                            "NC NC-3 |1012"}));
}

// A stored amount shows as it reads, whether its text is already plain two-decimal text or
// needs reading and writing again: on the card and in the register alike.
TEST(AccountCard, AmountsShowAsTheyRead) {
  const struct {
    const char *stored, *shown;
  } cases[] = {
      {"49540.60", "49540.60"},
      {"0.05", "0.05"},
      {"-5.00", "-5.00"},
      {"-0.00", "0.00"},
      {"007.50", "7.50"},
      {"5.5", "5.50"},
      {"12.345", "12.34"},
      {"1e3", "1000.00"},
      {" 12.50 ", "12.50"},
      {"1234567890123456.78", "1234567890123456.78"},
      {"12345678901234567.89", "12345678901234567.89"},
      {"-0012.30", "-12.30"},
      {"12.3x", "0.00"},
      {".50", "0.50"},
      {"", "0.00"},
  };
  tovanel::testing::LedgerDb db;
  const int n = static_cast<int>(std::size(cases));
  for (int i = 0; i < n; ++i) {
    const std::string id = "a" + std::to_string(10 + i);
    const std::string date = "2025-01-" + std::to_string(10 + i);
    raw_line(db, id, date, 1, "6022", cases[i].stored, "0.00");
    raw_line(db, id, date, 2, "5311", "0.00", "1.00");
  }
  const auto cards = account_ledger(*db.pool, "c1", "2025-01-01", "2025-01-31", std::nullopt);
  ASSERT_EQ(cards.size(), 2u);
  ASSERT_EQ(cards[1].account_code, "6022");
  ASSERT_EQ(cards[1].entries.size(), std::size(cases));
  const auto reg = journal_register(*db.pool, "c1", "2025-01-01", "2025-01-31");
  ASSERT_EQ(reg.rows.size(), 2 * std::size(cases));
  Decimal running;
  for (int i = 0; i < n; ++i) {
    SCOPED_TRACE(cases[i].stored);
    running += parse_gl_money(cases[i].stored);
    EXPECT_EQ(cards[1].entries[i].debit, cases[i].shown);
    EXPECT_EQ(cards[1].entries[i].balance, gl_money_text(running.abs()));
    EXPECT_EQ(reg.rows[2 * i].debit, cases[i].shown);
  }
}

TEST(JournalRegister, ListsEveryLineInDateAndNoteOrder) {
  tovanel::testing::LedgerDb db;
  raw_line(db, "NC-9", "2025-01-05", 1, "4111", "1190.00", "0.00");
  raw_line(db, "NC-9", "2025-01-05", 2, "707", "0.00", "1000.00");
  raw_line(db, "NC-9", "2025-01-05", 3, "4427", "0.00", "190.00");
  raw_line(db, "NC-10", "2025-01-05", 1, "6022", "-5.00", "0.00");
  raw_line(db, "NC-10", "2025-01-05", 2, "5311", "0.00", "-5.00");
  const auto reg = journal_register(*db.pool, "c1", "2025-01-01", "2025-01-31");
  std::vector<std::string> rows;
  for (const auto& r : reg.rows)
    rows.push_back(std::to_string(r.nr_crt) + " " + r.document + " " + r.debit_account + "|" +
                   r.credit_account + " " + r.debit + " " + r.credit);
  EXPECT_EQ(rows, (std::vector<std::string>{
                      // A reduction keeps its account on its side.
                      "1 NC NC-10 6022| -5.00 0.00",
                      "2 NC NC-10 |5311 0.00 -5.00",
                      "3 NC NC-9 4111| 1190.00 0.00",
                      "4 NC NC-9 |707 0.00 1000.00",
                      "5 NC NC-9 |4427 0.00 190.00",
                  }));
  EXPECT_EQ(reg.total_debit, "1185.00");
  EXPECT_TRUE(reg.balanced);
  raw_line(db, "NC-11", "2025-01-06", 1, "6022", "0.01", "0.00");
  EXPECT_FALSE(journal_register(*db.pool, "c1", "2025-01-01", "2025-01-31").balanced);
}

}  // namespace
}  // namespace tovanel::db
