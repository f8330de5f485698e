#include <gtest/gtest.h>

#include "bank/corpus.hpp"
#include "bank/statement.hpp"

namespace tovanel::bank {
namespace {

ParsedTransaction only_line(const std::string& statement_line) {
  const auto s = parse_mt940(":20:X\n:61:" + statement_line + "\n");
  EXPECT_EQ(s.transactions.size(), 1u) << statement_line;
  return s.transactions.empty() ? ParsedTransaction{} : s.transactions[0];
}

TEST(Mt940, OneLineStatementWithCounterparty) {
  const auto s = parse_mt940(testing::corpus_file("mt940/one_line.sta"));
  EXPECT_EQ(s.statement_ref, "STMT1");
  EXPECT_EQ(s.statement_date, "2024-01-01");
  EXPECT_EQ(s.currency, "RON");
  EXPECT_EQ(s.opening_balance.to_string(), "1000.00");
  EXPECT_EQ(s.closing_balance.to_string(), "850.00");
  EXPECT_EQ(s.integrity_ok, true);
  EXPECT_TRUE(s.warnings.empty());
  ASSERT_EQ(s.transactions.size(), 1u);
  const auto& t = s.transactions[0];
  EXPECT_EQ(t.booking_date, "2024-01-02");
  EXPECT_EQ(t.value_date, "2024-01-02");
  EXPECT_EQ(t.amount.to_string(), "-150.00");
  EXPECT_EQ(t.currency, "RON");
  EXPECT_EQ(t.counterparty_name, "ACME SRL");
  EXPECT_EQ(t.counterparty_iban, "RO49AAAA1B31007593840000");
  EXPECT_EQ(t.counterparty_cui, "12345678");
  EXPECT_EQ(t.reference, "/NAME/ACME SRL/ CUI:12345678 RO49AAAA1B31007593840000");
  EXPECT_EQ(t.txn_hash, compute_txn_hash("2024-01-02", t.amount, t.reference));
}

// Several days in one file: the balance check runs from the first opening balance to the
// last closing balance, so a consistent file passes it.
TEST(Mt940, SeveralDaysCheckFirstOpeningAgainstLastClosing) {
  const auto s = parse_mt940(testing::corpus_file("mt940/two_days.sta"));
  EXPECT_EQ(s.statement_ref, "DAY2");
  EXPECT_EQ(s.statement_date, "2024-01-01");
  EXPECT_EQ(s.opening_balance.to_string(), "1000.00");
  EXPECT_EQ(s.closing_balance.to_string(), "1144.50");
  ASSERT_EQ(s.transactions.size(), 3u);
  EXPECT_EQ(s.transactions[0].counterparty_name, "CLIENT MARE SRL");
  EXPECT_EQ(s.transactions[0].reference, "/ORDP/CLIENT MARE SRL\nPLATA FACTURA FACT-0015");
  EXPECT_EQ(s.transactions[1].amount.to_string(), "-50.00");
  EXPECT_EQ(s.transactions[1].reference, std::nullopt);
  EXPECT_EQ(s.transactions[2].booking_date, "2023-12-31");
  EXPECT_EQ(s.transactions[2].counterparty_cui, "998877");
  EXPECT_EQ(s.integrity_ok, true);
  EXPECT_TRUE(s.warnings.empty());

  const auto broken =
      parse_mt940(":60F:C240101RON100,00\n:61:240102C1,00\n:62F:C240102RON100,00\n");
  EXPECT_EQ(broken.integrity_ok, false);
  EXPECT_EQ(broken.warnings, std::vector<std::string>{
                                 "Integrity check: opening(100.00) + sum(1.00) ≠ closing(100.00)"});
}

TEST(Mt940, StatementLineDatesMarksAndAmounts) {
  struct Case {
    const char* line;
    const char* booking;
    const char* value;
    const char* amount;
  } cases[] = {
      {"2312310102C100,00NTRF", "2024-01-02", "2023-12-31", "100.00"},
      {"2401011231D5,5", "2023-12-31", "2024-01-01", "-5.5"},
      {"240305C42,10NTRF", "2024-03-05", "2024-03-05", "42.10"},
      {"2403050305RD7,00", "2024-03-05", "2024-03-05", "7.00"},
      {"2403050305DR7,00", "2024-03-05", "2024-03-05", "-7.00"},
      {"2403050305RC7,00", "2024-03-05", "2024-03-05", "-7.00"},
      {"2403050305CR1000,00", "2024-03-05", "2024-03-05", "1000.00"},
      {"2403050305CX1000,00", "2024-03-05", "2024-03-05", "1000.00"},
      {"2403050305C1000.50", "2024-03-05", "2024-03-05", "1000"},
      {"2403050305D150", "2024-03-05", "2024-03-05", "-150"},
  };
  for (const auto& c : cases) {
    const auto t = only_line(c.line);
    EXPECT_EQ(t.booking_date, c.booking) << c.line;
    EXPECT_EQ(t.value_date, c.value) << c.line;
    EXPECT_EQ(t.amount.to_string(), c.amount) << c.line;
    EXPECT_EQ(t.reference, std::nullopt);
  }
}

TEST(Mt940, UnreadableLinesWarnAndKeepThePendingOne) {
  for (const char* bad : {"2403050305c10,00", "2403050305CXY1000,00", "2403050305X10,00",
                          "24AB050305C10,00", "2403050305C,,", "240305C"}) {
    const auto s = parse_mt940(std::string(":61:2403050305C1,00\n:61:") + bad + "\n:86:LATE\n");
    ASSERT_EQ(s.transactions.size(), 1u) << bad;
    EXPECT_EQ(s.transactions[0].reference, std::nullopt) << bad;
    ASSERT_EQ(s.warnings.size(), 1u) << bad;
    EXPECT_EQ(s.warnings[0], std::string("Could not parse :61: tag: ") + bad);
  }
}

TEST(Mt940, InformationTextGivesTheCounterparty) {
  struct Case {
    const char* info;
    std::optional<std::string> name, iban, cui;
  } cases[] = {
      {"/NAME/ACME SRL/ADDR/X", "ACME SRL", std::nullopt, std::nullopt},
      {"/name/  Beta SA  \r\nRO49AAAA1B31007593840000", "Beta SA", "RO49AAAA1B31007593840000",
       std::nullopt},
      {"/ORDP/ACME SRL", "ACME SRL", std::nullopt, std::nullopt},
      {"/ORDP/\nACME SRL", "ACME SRL", std::nullopt, std::nullopt},
      {"/ORDP", "/ORDP", std::nullopt, std::nullopt},
      {"PLATA FACTURA 12", "PLATA FACTURA 12", std::nullopt, std::nullopt},
      // An IBAN glued to other letters or digits is no IBAN; lower case is read upper-cased.
      {"X RO49AAAA1B310075938400001", "X RO49AAAA1B310075938400001", std::nullopt, std::nullopt},
      {"x ro49aaaa1b31007593840000 y", "x ro49aaaa1b31007593840000 y", "RO49AAAA1B31007593840000",
       std::nullopt},
      {"CUI: 12345678 CIF 87654321", "CUI: 12345678 CIF 87654321", std::nullopt, "87654321"},
      {"cui:1 cif:22", "cui:1 cif:22", std::nullopt, "22"},
  };
  for (const auto& c : cases) {
    const auto s = parse_mt940(std::string(":61:2403050305C1,00\n:86:") + c.info + "\n");
    ASSERT_EQ(s.transactions.size(), 1u) << c.info;
    const auto& t = s.transactions[0];
    EXPECT_EQ(t.counterparty_name, c.name) << c.info;
    EXPECT_EQ(t.counterparty_iban, c.iban) << c.info;
    EXPECT_EQ(t.counterparty_cui, c.cui) << c.info;
  }
}

TEST(Mt940, TagsBalancesAndWhatIsSkipped) {
  // Tags open only at a line start; a :86: without a line before it, a second :86:,
  // lower-case tag names and a balance running into a trailer are skipped.
  const auto s = parse_mt940(
      "header :20:NOTATAG\n:86:ORPHAN\n:20: REF1 \n:60f:C240101RON5,00\n:60F:C240101EUR10,00\n"
      ":61:2401020102C1,00\n:86:FIRST\n:86:SECOND\n:62F:C240102EUR11,00\n-}\n");
  EXPECT_EQ(s.statement_ref, "REF1");
  EXPECT_EQ(s.currency, "EUR");
  EXPECT_EQ(s.opening_balance.to_string(), "10.00");
  EXPECT_TRUE(s.closing_balance.is_zero());
  ASSERT_EQ(s.transactions.size(), 1u);
  EXPECT_EQ(s.transactions[0].reference, "FIRST");
  EXPECT_EQ(s.transactions[0].currency, "EUR");

  const auto empty = parse_mt940("no tags at all");
  EXPECT_EQ(empty.currency, "RON");
  EXPECT_TRUE(empty.transactions.empty());
  EXPECT_EQ(empty.integrity_ok, std::nullopt);
  // A line before any balance carries no currency; the import falls back for it.
  EXPECT_EQ(parse_mt940(":61:2401020102C1,00\n").transactions.at(0).currency, "");
}

}  // namespace
}  // namespace tovanel::bank
