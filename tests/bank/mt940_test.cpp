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

// Each :20: opens a statement of its own, in wrapped {1:}{2:}{4: ... -} blocks as well as
// bare; each is checked from its own opening to its own closing balance.
TEST(Mt940, EachReferenceIsAStatementWithItsOwnCheck) {
  const auto file = parse_mt940_statements(testing::corpus_file("mt940/two_days.sta"));
  ASSERT_EQ(file.statements.size(), 2u);
  const auto& day1 = file.statements[0];
  EXPECT_EQ(day1.statement_ref, "DAY1");
  EXPECT_EQ(day1.account_iban, "RO49AAAA1B31007593840000");
  EXPECT_EQ(day1.statement_date, "2024-01-01");
  EXPECT_EQ(day1.opening_balance.to_string(), "1000.00");
  EXPECT_EQ(day1.closing_balance.to_string(), "1150.00");
  ASSERT_EQ(day1.transactions.size(), 2u);
  EXPECT_EQ(day1.transactions[0].counterparty_name, "CLIENT MARE SRL");
  EXPECT_EQ(day1.transactions[0].reference, "/ORDP/CLIENT MARE SRLPLATA FACTURA FACT-0015");
  EXPECT_EQ(day1.transactions[1].amount.to_string(), "-50.00");
  EXPECT_EQ(day1.integrity_ok, true);
  const auto& day2 = file.statements[1];
  EXPECT_EQ(day2.statement_ref, "DAY2");
  EXPECT_EQ(day2.opening_balance.to_string(), "1150.00");
  EXPECT_EQ(day2.closing_balance.to_string(), "1144.50");
  ASSERT_EQ(day2.transactions.size(), 1u);
  EXPECT_EQ(day2.transactions[0].booking_date, "2023-12-31");
  EXPECT_EQ(day2.transactions[0].counterparty_cui, "998877");
  EXPECT_EQ(day2.integrity_ok, true);
  EXPECT_TRUE(day1.warnings.empty() && day2.warnings.empty());

  // Two wrapped messages of two accounts and currencies, with trailer blocks between them:
  // the closing balance before "-}" reads, and a statement that does not add up is told.
  const auto wrapped = parse_mt940_statements(
      "{1:F01BANKROBUAXXX0000000000}{2:I940BANKROBUXXXXN}{4:\r\n:20:EUR1\r\n"
      ":25:BANKROBU/RO66BACX0000001234567890\r\n:60F:C240301EUR500,00\r\n"
      ":61:2403010301C25,50NTRF\r\n:86:INCASARE\r\n:62F:C240301EUR525,50\r\n-}"
      "{5:{CHK:ABC}}{1:F01BANKROBUAXXX0000000000}{2:I940BANKROBUXXXXN}{4::20:CHF1\r\n"
      ":25:RO12BACX0000009876543210CHF\r\n:60F:C240301CHF80,00\r\n:61:240301D5,00NTRF\r\n"
      ":62F:C240301CHF70,00\r\n-}");
  ASSERT_EQ(wrapped.statements.size(), 2u);
  const auto& eur = wrapped.statements[0];
  EXPECT_EQ(eur.currency, "EUR");
  EXPECT_EQ(eur.account_iban, "RO66BACX0000001234567890");
  EXPECT_EQ(eur.closing_balance.to_string(), "525.50");
  EXPECT_EQ(eur.transactions.at(0).currency, "EUR");
  EXPECT_EQ(eur.integrity_ok, true);
  const auto& chf = wrapped.statements[1];
  EXPECT_EQ(chf.statement_ref, "CHF1");
  EXPECT_EQ(chf.currency, "CHF");
  EXPECT_EQ(chf.account_iban, "RO12BACX0000009876543210");
  EXPECT_EQ(chf.closing_balance.to_string(), "70.00");
  EXPECT_EQ(chf.integrity_ok, false);
  EXPECT_EQ(chf.warnings,
            std::vector<std::string>{"Verificarea soldurilor: sold inițial(80,00) "
                                     "+ rulaj(-5,00) ≠ sold final(70,00), diferență 5,00"});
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
  // Malformed amounts (a point, an exponent, a letter inside) and impossible dates are
  // unreadable lines too.
  for (const char* bad : {"2403050305c10,00", "2403050305CXY1000,00", "2403050305X10,00",
                          "24AB050305C10,00", "2403050305C,,", "240305C", "2403050305C1000.50",
                          "2403050305D1e400NTRF", "2403050305D12x50NTRF", "2513450101C1,00",
                          "2402300230C1,00", "2400000000C1,00", "2403051345C1,00"}) {
    const auto s = parse_mt940(std::string(":61:2403050305C1,00\n:61:") + bad + "\n:86:LATE\n");
    ASSERT_EQ(s.transactions.size(), 1u) << bad;
    EXPECT_EQ(s.transactions[0].reference, std::nullopt) << bad;
    ASSERT_EQ(s.warnings.size(), 1u) << bad;
    EXPECT_EQ(s.warnings[0], std::string("Eticheta :61: nu poate fi citită: ") + bad);
  }
}

// The name comes from a party codeword, or from "Platitor" on money in and "Beneficiar" on
// money out; free text names nobody unless it is one plain line, which is the name whole, so
// no word fragment is taken for a name.
TEST(Mt940, InformationTextGivesTheCounterparty) {
  struct Case {
    const char* mark;
    const char* info;
    std::optional<std::string> name, iban, cui;
  } cases[] = {
      {"C", "/NAME/ACME SRL/ADDR/X", "ACME SRL", std::nullopt, std::nullopt},
      {"C", "/name/  Beta SA  \r\nRO49AAAA1B31007593840000", "Beta SA", "RO49AAAA1B31007593840000",
       std::nullopt},
      {"C", "/ORDP/ACME SRL", "ACME SRL", std::nullopt, std::nullopt},
      {"C", "/ORDP/\nACME SRL", "ACME SRL", std::nullopt, std::nullopt},
      {"C", "/ORDP/ACME SRL/\n/REMI/FACT 12/", "ACME SRL", std::nullopt, std::nullopt},
      {"D", "/ORDP/NOI SRL/\n/BENM/FURNIZOR SA/", "FURNIZOR SA", std::nullopt, std::nullopt},
      {"C", "/ORDP", std::nullopt, std::nullopt, std::nullopt},
      {"C", "PLATA FACTURA 12", "PLATA FACTURA 12", std::nullopt, std::nullopt},
      {"C", "  ALFA SRL  ", "ALFA SRL", std::nullopt, std::nullopt},
      {"C", "ALFA SRL CUI:123456", std::nullopt, std::nullopt, "123456"},
      {"C", "ALFA SRL RO49AAAA1B31007593840000", std::nullopt, "RO49AAAA1B31007593840000",
       std::nullopt},
      {"C", "?20FACT 12?21ALFA", std::nullopt, std::nullopt, std::nullopt},
      {"C", "12345", std::nullopt, std::nullopt, std::nullopt},
      // A name on a first line of its own, above the details.
      {"C", "CLIENT BANCA SRL\r\nPlata factura FACT-0001", "CLIENT BANCA SRL", std::nullopt,
       std::nullopt},
      {"D", "Furnizor Utilaje S.A.;\nFACT 2268 CUI:123", "Furnizor Utilaje S.A.", std::nullopt,
       "123"},
      {"C", "PLATA FACTURA 12\nALFA SRL", std::nullopt, std::nullopt, std::nullopt},
      // A field word ("Banca") says the line is details, not a name.
      {"C", "Plata factura FACT-0001 Client Banca SRL", std::nullopt, std::nullopt, std::nullopt},
      {"C", "Incasare OP; Platitor: ALFA DISTRIBUTIE SRL; CUI:123456", "ALFA DISTRIBUTIE SRL",
       std::nullopt, "123456"},
      {"C", "INCASARE PLATITOR  TEHNO GRUP SRL RO49AAAA1B31007593840000 FACT 12", "TEHNO GRUP SRL",
       "RO49AAAA1B31007593840000", std::nullopt},
      // The name wrapped over two lines is whole; a next line of its own field ends it.
      {"C", "Incasare Plătitor: CONSTRUCTII MONTAJ IND\nUSTRIALE SRL\nCUI 445566",
       "CONSTRUCTII MONTAJ INDUSTRIALE SRL", std::nullopt, "445566"},
      {"D", "Plata; Platitor: NOI SRL; Beneficiar: FURNIZOR SA; Detalii: F 9", "FURNIZOR SA",
       std::nullopt, std::nullopt},
      {"D", "Plata; Platitor: NOI SRL", std::nullopt, std::nullopt, std::nullopt},
      // An IBAN glued to other letters or digits is no IBAN; lower case is read upper-cased.
      {"C", "X RO49AAAA1B310075938400001", std::nullopt, std::nullopt, std::nullopt},
      {"C", "x ro49aaaa1b31007593840000 y", std::nullopt, "RO49AAAA1B31007593840000", std::nullopt},
      {"C", "CUI: 12345678 CIF 87654321", std::nullopt, std::nullopt, "87654321"},
      {"C", "cui:1 cif:22", std::nullopt, std::nullopt, "22"},
      // Wrapped lines are one field: an IBAN split by the wrap is whole again.
      {"C", "PLATA DE LA RO48RNCB0\n090012345678000 ALFA SRL", std::nullopt,
       "RO48RNCB0090012345678000", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto s =
        parse_mt940(std::string(":61:2403050305") + c.mark + "1,00\n:86:" + c.info + "\n");
    ASSERT_EQ(s.transactions.size(), 1u) << c.info;
    const auto& t = s.transactions[0];
    EXPECT_EQ(t.counterparty_name, c.name) << c.info;
    EXPECT_EQ(t.counterparty_iban, c.iban) << c.info;
    EXPECT_EQ(t.counterparty_cui, c.cui) << c.info;
  }
  // Without a name in the text, the statement line's own details name the party.
  const auto line =
      parse_mt940(":61:2403050305C1,00NTRFNONREF//B1\nALFA SRL\n:86:PLATA FACTURA 12\n");
  EXPECT_EQ(line.transactions.at(0).counterparty_name, "ALFA SRL");
  EXPECT_EQ(line.transactions.at(0).amount.to_string(), "1.00");
}

// Every route to a name drops the separators and blanks after it, however many (a crafted
// run of a hundred thousand), and a name longer than any bank writes is cut.
TEST(Mt940, NamesLoseTrailingSeparatorsAndAreBounded) {
  const std::string run(100'000, '-');
  const std::string mixed = std::string(" /-;\xC2\xA0,|: ") + run + "\xC2\xA0 ";
  struct Case {
    std::string line;
    std::string info;
    const char* name;
  } cases[] = {
      {"C1,00", "/NAME/ALFA SRL" + mixed, "ALFA SRL"},
      {"C1,00", "Platitor: ALFA SRL " + run, "ALFA SRL"},
      {"D1,00", "Beneficiar: BETA SRL" + mixed, "BETA SRL"},
      {"C1,00", "166?20PLATA?32GAMA SRL" + std::string(100'000, '/'), "GAMA SRL"},
      {"C1,00NTRFNONREF\nDELTA SRL" + mixed, "", "DELTA SRL"},
      {"C1,00", "/NAME/" + run, nullptr},
  };
  for (const auto& c : cases) {
    const auto s = parse_mt940(":61:2403050305" + c.line + "\n:86:" + c.info + "\n");
    ASSERT_EQ(s.transactions.size(), 1u) << c.name;
    EXPECT_EQ(s.transactions[0].counterparty_name,
              c.name ? std::optional<std::string>(c.name) : std::nullopt);
  }
  const std::string long_name = std::string(138, 'A') + "Ș-" + std::string(50, 'B');
  const auto s = parse_mt940(":61:2403050305C1,00\n:86:/NAME/" + long_name + "\n");
  EXPECT_EQ(s.transactions.at(0).counterparty_name, std::string(138, 'A') + "Ș");
}

// The structured forms: a transaction code, then "?", "+", "~" or "^" with a two-digit
// subfield number; 20-29 are the payment details, each a field (joined by a blank), 31 the
// account, 32-33 the name, or 33 the account when it holds an IBAN.
TEST(Mt940, InformationSubfieldsAndWrappedLines) {
  for (const char sep : {'?', '+', '~', '^'}) {
    std::string text =
        "166|00TRANSFER|20PLATA FACT ALF-0127|21DIN 05.03|30RNCBROBU|31RO48RNCB0090012345\n"
        "678000|32ALFA DISTRIB|33UTIE SRL";
    for (char& c : text) c = c == '|' ? sep : c;
    const auto s = parse_mt940(":61:2403050305C1,00\n:86:" + text + "\n");
    ASSERT_EQ(s.transactions.size(), 1u) << sep;
    const auto& t = s.transactions[0];
    EXPECT_EQ(t.reference, "PLATA FACT ALF-0127 DIN 05.03") << sep;
    EXPECT_EQ(t.counterparty_name, "ALFA DISTRIBUTIE SRL") << sep;
    EXPECT_EQ(t.counterparty_iban, "RO48RNCB0090012345678000") << sep;
  }
  // A number closing one subfield stays apart from the next one's words; an IBAN in 33 is
  // the account, not the name's end.
  const auto ing = parse_mt940(
      ":61:2403050305D25,00\n:86:~20Comision~2125-Comision transfer~32NEXTERP ROMANIA SRL    "
      "~33NL34 RABO 0142 6233 93\n");
  EXPECT_EQ(ing.transactions.at(0).reference, "Comision 25-Comision transfer");
  EXPECT_EQ(ing.transactions.at(0).counterparty_name, "NEXTERP ROMANIA SRL");
  EXPECT_EQ(ing.transactions.at(0).counterparty_iban, "NL34RABO0142623393");
  // An invoice number cut by the line wrap reads whole in the reference.
  const auto wrapped = parse_mt940(":61:2403050305C1,00\n:86:PLATA FACTURA ALF-01\n27 CLIENT\n");
  EXPECT_EQ(wrapped.transactions.at(0).reference, "PLATA FACTURA ALF-0127 CLIENT");
  // A lone plus sign in ordinary text is no subfield.
  const auto plain = parse_mt940(":61:2403050305C1,00\n:86:+40 721 000 000 SUNATI\n");
  EXPECT_EQ(plain.transactions.at(0).reference, "+40 721 000 000 SUNATI");
}

TEST(Mt940, TagsBalancesAndWhatIsSkipped) {
  // Tags open only at a line start; a :86: without a line before it, a second :86: and
  // lower-case tag names are skipped; the block end "-}" is no part of a balance.
  const auto s = parse_mt940(
      "header :20:NOTATAG\n:86:ORPHAN\n:20: REF1 \n:60f:C240101RON5,00\n:60F:C240101EUR10,00\n"
      ":61:2401020102C1,00\n:86:FIRST\n:86:SECOND\n:62F:C240102EUR11,00\n-}\n");
  EXPECT_EQ(s.statement_ref, "REF1");
  EXPECT_EQ(s.currency, "EUR");
  EXPECT_EQ(s.opening_balance.to_string(), "10.00");
  EXPECT_EQ(s.closing_balance.to_string(), "11.00");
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

// The account line with its currency written after it, apart or glued, and an IBAN that
// ends in letters of its own; the currency stands in when no balance gives one.
TEST(Mt940, AccountLineAndItsCurrency) {
  struct Case {
    const char* line;
    const char* account;
    const char* currency;
    const char* line_currency;
  } cases[] = {
      {"NL34RABO0142623393 EUR", "NL34RABO0142623393", "EUR", "EUR"},
      {"NL34RABO0142623393EUR", "NL34RABO0142623393", "EUR", "EUR"},
      {"INGBROBU/RO49AAAA1B31007593840000 ron", "RO49AAAA1B31007593840000", "RON", "RON"},
      {"RO49 AAAA 1B31 0075 9384 0000", "RO49AAAA1B31007593840000", "RON", ""},
      {"GB94BARC10201530093459", "GB94BARC10201530093459", "RON", ""},
  };
  for (const auto& c : cases) {
    const auto s = parse_mt940(std::string(":20:A\n:25:") + c.line + "\n:61:2403050305C1,00\n");
    EXPECT_EQ(s.account_iban, c.account) << c.line;
    EXPECT_EQ(s.currency, c.currency) << c.line;
    EXPECT_EQ(s.transactions.at(0).currency, c.line_currency) << c.line;
  }
  const auto with_balance =
      parse_mt940(":20:A\n:25:NL34RABO0142623393 EUR\n:61:2403050305C1,00\n:62F:C240305CHF1,00\n");
  EXPECT_EQ(with_balance.currency, "CHF");
}

// A tag of no statement and balances in two currencies are told; the statement is kept.
TEST(Mt940, UnknownTagsAndMixedCurrenciesWarn) {
  const auto s = parse_mt940(
      ":9401:BRD\n:20:R1\n:25:RO49AAAA1B31007593840000\n:60F:C240305RON1000,00\n"
      ":61:2403050305C200,00NTRF\n:86:X\n:62F:C240305EUR1200,00\n");
  EXPECT_EQ(s.statement_ref, "R1");
  EXPECT_EQ(s.currency, "RON");
  EXPECT_EQ(s.transactions.size(), 1u);
  EXPECT_EQ(s.integrity_ok, true);
  EXPECT_EQ(s.warnings,
            (std::vector<std::string>{
                "Rândul „:9401:BRD” nu este o etichetă MT940 — a fost ignorat.",
                "Soldul inițial este în RON, iar soldul final în EUR — verificați extrasul: "
                "soldurile nu se pot compara."}));
  EXPECT_EQ(parse_mt940_statements(":9401:\n:20:R1\n:61:2403050305C1,00\n").statements.size(), 1u);
  // Amounts in the balance warning are written the Romanian way.
  EXPECT_EQ(parse_mt940(":60F:C240305RON1000,00\n:61:2403050305D1234567,5\n"
                        ":62F:C240305RON0,00\n")
                .warnings,
            std::vector<std::string>{"Verificarea soldurilor: sold inițial(1.000,00) + "
                                     "rulaj(-1.234.567,50) ≠ sold final(0,00), diferență "
                                     "1.233.567,50"});
}

}  // namespace
}  // namespace tovanel::bank
