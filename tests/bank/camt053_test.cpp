#include <gtest/gtest.h>

#include "bank/corpus.hpp"
#include "bank/statement.hpp"

namespace tovanel::bank {
namespace {

std::string document(const std::string& statement_body) {
  return "<?xml version=\"1.0\"?><Document><BkToCstmrStmt><Stmt>" + statement_body +
         "</Stmt></BkToCstmrStmt></Document>";
}

std::string entry(const std::string& amount, const std::string& indicator,
                  const std::string& rest = "<BookgDt><Dt>2024-01-15</Dt></BookgDt>") {
  return "<Ntry><Amt Ccy=\"RON\">" + amount + "</Amt><CdtDbtInd>" + indicator + "</CdtDbtInd>" +
         rest + "</Ntry>";
}

std::string balance(const std::string& code, const std::string& amount,
                    const std::string& indicator) {
  return "<Bal><Tp><CdOrPrtry><Cd>" + code + "</Cd></CdOrPrtry></Tp><Amt>" + amount +
         "</Amt><CdtDbtInd>" + indicator + "</CdtDbtInd></Bal>";
}

TEST(Camt053, StatementWithOneDebitEntry) {
  const auto s = parse_camt053(testing::corpus_file("camt053/one_entry.xml"));
  EXPECT_EQ(s.statement_ref, "S1");
  EXPECT_EQ(s.statement_date, "2024-01-31");
  EXPECT_EQ(s.currency, "EUR");
  EXPECT_EQ(s.opening_balance.to_string(), "100.00");
  EXPECT_EQ(s.closing_balance.to_string(), "90.00");
  EXPECT_EQ(s.integrity_ok, true);
  EXPECT_TRUE(s.warnings.empty());
  ASSERT_EQ(s.transactions.size(), 1u);
  const auto& t = s.transactions[0];
  EXPECT_EQ(t.amount.to_string(), "-10.00");
  EXPECT_EQ(t.currency, "EUR");
  EXPECT_EQ(t.booking_date, "2024-01-15");
  EXPECT_EQ(t.value_date, "2024-01-15");
  EXPECT_EQ(t.counterparty_name, "ACME SRL");
  EXPECT_EQ(t.counterparty_iban, "RO49AAAA1B31007593840000");
  EXPECT_EQ(t.counterparty_cui, std::nullopt);
  EXPECT_EQ(t.reference, "FACTURA 12");
}

TEST(Camt053, PrefixedNamesReferencesAndRemittanceParts) {
  const auto s = parse_camt053(testing::corpus_file("camt053/prefixed.xml"));
  EXPECT_EQ(s.statement_ref, "P&1");
  ASSERT_EQ(s.transactions.size(), 1u);
  EXPECT_EQ(s.transactions[0].amount.to_string(), "10.50");
  EXPECT_EQ(s.transactions[0].counterparty_name, "CLIENT");
  EXPECT_EQ(s.transactions[0].reference, "AB CD");
  EXPECT_EQ(s.integrity_ok, std::nullopt);
}

// The creditor's structured reference and the additional details follow the free text in
// the reference, each once; balances in two currencies are told.
TEST(Camt053, StructuredReferenceAndDetailsAreKept) {
  const std::string details =
      "<BookgDt><Dt>2024-01-15</Dt></BookgDt><NtryDtls><TxDtls><RmtInf>"
      "<Ustrd>PLATA FACTURA</Ustrd><Strd><CdtrRefInf><Tp><CdOrPrtry><Cd>SCOR</Cd></CdOrPrtry>"
      "</Tp><Ref>FCT-0042</Ref></CdtrRefInf></Strd></RmtInf><AddtlTxInf>OP 17 din 15.01"
      "</AddtlTxInf></TxDtls></NtryDtls>";
  const std::string only_structured =
      "<BookgDt><Dt>2024-01-15</Dt></BookgDt><NtryDtls><TxDtls><RmtInf><Ustrd>FCT-0042 ALFA"
      "</Ustrd><Strd><CdtrRefInf><Ref>FCT-0042</Ref></CdtrRefInf></Strd></RmtInf>"
      "</TxDtls></NtryDtls>";
  const std::string mixed =
      "<Bal><Tp><CdOrPrtry><Cd>OPBD</Cd></CdOrPrtry></Tp><Amt Ccy=\"RON\">"
      "5.00</Amt></Bal><Bal><Tp><CdOrPrtry><Cd>CLBD</Cd></CdOrPrtry></Tp>"
      "<Amt Ccy=\"EUR\">8.00</Amt></Bal>";
  const auto s = parse_camt053(
      document(mixed + entry("1.00", "CRDT", details) + entry("1.00", "CRDT", only_structured) +
               entry("1.00", "CRDT",
                     "<BookgDt><Dt>2024-01-15</Dt></BookgDt><NtryDtls><TxDtls><RmtInf><Strd>"
                     "<CdtrRefInf><Ref>RF18539007547034</Ref></CdtrRefInf></Strd></RmtInf>"
                     "</TxDtls></NtryDtls>")));
  ASSERT_EQ(s.transactions.size(), 3u);
  EXPECT_EQ(s.transactions[0].reference, "PLATA FACTURA FCT-0042 OP 17 din 15.01");
  EXPECT_EQ(s.transactions[1].reference, "FCT-0042 ALFA");
  EXPECT_EQ(s.transactions[2].reference, "RF18539007547034");
  EXPECT_EQ(s.transactions[2].txn_hash,
            compute_txn_hash("2024-01-15", s.transactions[2].amount, "RF18539007547034"));
  EXPECT_EQ(s.integrity_ok, true);
  EXPECT_EQ(s.warnings, std::vector<std::string>{"Soldul inițial este în RON, iar soldul final în "
                                                 "EUR — verificați extrasul: soldurile nu se pot "
                                                 "compara."});
}

TEST(Camt053, BalancesAreSignedByTheirOwnIndicator) {
  const auto s =
      parse_camt053(document(balance("OPBD", "150.00", "DBIT") + balance("PRCD", "999.00", "CRDT") +
                             balance("CLBD", "140.00", "DBIT") + entry("10.00", "CRDT")));
  EXPECT_EQ(s.opening_balance.to_string(), "-150.00");
  EXPECT_EQ(s.closing_balance.to_string(), "-140.00");
  EXPECT_EQ(s.integrity_ok, true);
  // The indicator may stand before the amount too.
  const auto before = parse_camt053(
      document("<Bal><CdtDbtInd>DBIT</CdtDbtInd><Tp><CdOrPrtry><Cd>OPBD</Cd></CdOrPrtry></Tp>"
               "<Amt>5</Amt></Bal>"));
  EXPECT_EQ(before.opening_balance.to_string(), "-5");
}

TEST(Camt053, EntriesWithoutDateOrAmountAreReported) {
  const auto s = parse_camt053(
      document(entry("1.00", "CRDT", "") +
               entry("2.00", "CRDT", "<BookgDt><DtTm>2024-01-01T00:00</DtTm></BookgDt>") +
               entry("12,50", "CRDT") + entry("3.00", "CRDT", "") + entry("4.00", "DBIT")));
  ASSERT_EQ(s.transactions.size(), 1u);
  EXPECT_EQ(s.transactions[0].amount.to_string(), "-4.00");
  EXPECT_EQ(s.warnings,
            (std::vector<std::string>{
                "CAMT.053: intrare cu sumă lipsă/invalidă la data 15.01.2024 — ignorată.",
                "CAMT.053: 3 intrare(i) fără dată de înregistrare (BookgDt) — ignorate."}));
}

TEST(Camt053, CounterpartyFollowsTheDirection) {
  const std::string parties =
      "<BookgDt><Dt>2024-01-15</Dt></BookgDt><RltdPties><Dbtr><Nm>PAYER</Nm></Dbtr>"
      "<Cdtr><Pty><Nm>NOT READ</Nm></Pty></Cdtr><DbtrAcct><Id><IBAN>RO01</IBAN></Id></DbtrAcct>"
      "</RltdPties>";
  const auto s = parse_camt053(document(entry("1", "CRDT", parties) + entry("1", "DBIT", parties)));
  ASSERT_EQ(s.transactions.size(), 2u);
  for (const auto& t : s.transactions) {
    EXPECT_EQ(t.counterparty_name, "PAYER");
    EXPECT_EQ(t.counterparty_iban, "RO01");
  }
}

TEST(Camt053, XmlErrorKeepsWhatWasReadBefore) {
  const auto s = parse_camt053(
      document(entry("1,0", "CRDT") + entry("2.00", "CRDT") + "<Ntry><Amt>3.00</Amt></Wrong>"));
  ASSERT_EQ(s.transactions.size(), 1u);
  ASSERT_EQ(s.warnings.size(), 2u);
  EXPECT_EQ(s.warnings[0],
            "CAMT.053: intrare cu sumă lipsă/invalidă la data 15.01.2024 — ignorată.");
  EXPECT_EQ(s.warnings[1].rfind("Eroare de citire XML: ", 0), 0u) << s.warnings[1];
}

// Only the predefined and character references: a document type, with whatever entities
// it declares, is refused before anything is expanded or fetched.
TEST(Camt053, DocumentTypesAndEntitiesAreRefused) {
  const std::string laughs =
      "<?xml version=\"1.0\"?><!DOCTYPE Document [<!ENTITY a \"aaaaaaaaaa\">"
      "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\">]>"
      "<Document><BkToCstmrStmt><Stmt><Id>&c;</Id>" +
      entry("1.00", "CRDT") + "</Stmt></BkToCstmrStmt></Document>";
  const std::string external =
      "<?xml version=\"1.0\"?><!DOCTYPE Document [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
      "<Document><BkToCstmrStmt><Stmt><Id>&x;</Id></Stmt></BkToCstmrStmt></Document>";
  for (const auto& xml : {laughs, external}) {
    const auto s = parse_camt053(xml);
    EXPECT_TRUE(s.transactions.empty());
    EXPECT_EQ(s.statement_ref, "");
    ASSERT_EQ(s.warnings.size(), 1u);
    EXPECT_EQ(s.warnings[0].rfind("Eroare de citire XML: ", 0), 0u);
  }
  // An undeclared entity is a plain XML error.
  const auto undeclared = parse_camt053(document("<Id>&x;</Id>"));
  EXPECT_EQ(undeclared.statement_ref, "");
  ASSERT_FALSE(undeclared.warnings.empty());
  EXPECT_EQ(undeclared.warnings[0].rfind("Eroare de citire XML: ", 0), 0u);
}

TEST(Camt053, EachStatementOnItsOwnAndUtf16) {
  const std::string two =
      "<Document><BkToCstmrStmt><Stmt><Id>A</Id><FrToDt><FrDtTm>2024-02-01T00:00:00</FrDtTm>"
      "</FrToDt><Acct><Id><IBAN>ro66 bacx 0000 0012 3456 7890</IBAN></Id><Ccy>EUR</Ccy></Acct>" +
      balance("OPBD", "10.00", "CRDT") + balance("CLBD", "11.00", "CRDT") + entry("1", "CRDT") +
      "</Stmt><Stmt><Id>B</Id><Acct><Id><IBAN>RO12BACX0000009876543210</IBAN></Id></Acct>" +
      balance("OPBD", "5.00", "CRDT") + balance("CLBD", "5.00", "CRDT") + entry("2", "CRDT") +
      "</Stmt></BkToCstmrStmt></Document>";
  const auto file = parse_camt053_statements(two);
  EXPECT_FALSE(file.notification);
  ASSERT_EQ(file.statements.size(), 2u);
  const auto& a = file.statements[0];
  EXPECT_EQ(a.statement_ref, "A");
  EXPECT_EQ(a.statement_date, "2024-02-01");
  EXPECT_EQ(a.account_iban, "RO66BACX0000001234567890");
  // The account's currency names the statement, though its entries are written in RON.
  EXPECT_EQ(a.currency, "EUR");
  EXPECT_EQ(a.integrity_ok, true);
  ASSERT_EQ(a.transactions.size(), 1u);
  const auto& b = file.statements[1];
  EXPECT_EQ(b.statement_ref, "B");
  EXPECT_EQ(b.statement_date, "");
  EXPECT_EQ(b.account_iban, "RO12BACX0000009876543210");
  EXPECT_EQ(b.integrity_ok, false);
  ASSERT_EQ(b.transactions.size(), 1u);
  EXPECT_EQ(b.transactions[0].amount.to_string(), "2");
  // The same document in UTF-16LE with its mark and a declaration naming UTF-16.
  std::string utf16 = "\xFF\xFE";
  for (char c : "<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + two) {
    utf16.push_back(c);
    utf16.push_back('\0');
  }
  EXPECT_EQ(parse_camt053_statements(utf16).statements.size(), 2u);
}

TEST(Camt053, NotificationsAndImpossibleDates) {
  const std::string notification = "<Document><BkToCstmrDbtCdtNtfctn><Ntfctn><Id>N1</Id>" +
                                   entry("1", "CRDT") +
                                   "</Ntfctn></BkToCstmrDbtCdtNtfctn></Document>";
  const auto n = parse_camt053_statements(notification);
  EXPECT_TRUE(n.notification);
  EXPECT_TRUE(n.statements.at(0).transactions.empty());

  const auto s = parse_camt053(
      document("<CreDtTm>2024-00-00T10:00:00</CreDtTm>" + entry("1", "CRDT") +
               entry("2", "CRDT", "<BookgDt><Dt>2025-13-45</Dt></BookgDt>") +
               entry("3", "CRDT",
                     "<BookgDt><Dt>2024-01-15</Dt></BookgDt><ValDt><Dt>2024-02-30</Dt></ValDt>")));
  EXPECT_EQ(s.statement_date, "");
  ASSERT_EQ(s.transactions.size(), 1u);
  EXPECT_EQ(s.warnings, (std::vector<std::string>{
                            "CAMT.053: intrare cu dată imposibilă (2025-13-45) — ignorată.",
                            "CAMT.053: intrare cu dată imposibilă (2024-02-30) — ignorată."}));
}

// Text is read a run at a time between other nodes (a CDATA section's own text is not
// read), references are resolved, and an entry written empty never ends.
TEST(Camt053, TextRunsReferencesAndEmptyEntries) {
  struct Case {
    std::string ustrd;
    std::string reference;
  };
  const Case cases[] = {
      {"A<![CDATA[B]]>C", "A C"},
      {"A<!--note-->B<?pi x?>D", "A B D"},
      {"x &amp; y&#65; ", "x & yA"},
      {"<![CDATA[only]]>", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ustrd);
    const auto s = parse_camt053(document(entry(
        "1.00", "CRDT", "<BookgDt><Dt>2024-01-15</Dt></BookgDt><Ustrd>" + c.ustrd + "</Ustrd>")));
    ASSERT_EQ(s.transactions.size(), 1u);
    EXPECT_EQ(s.transactions[0].reference.value_or(""), c.reference);
  }
  const auto empty = parse_camt053(document("<Ntry/>" + entry("2.00", "CRDT") + "<Ntry/>"));
  ASSERT_EQ(empty.transactions.size(), 1u);
  EXPECT_TRUE(empty.warnings.empty());
  const auto odd_currency =
      parse_camt053(document("<Ntry><Amt Ccy=\"a&amp;b\">3</Amt><BookgDt><Dt>2024-01-15</Dt>"
                             "</BookgDt></Ntry>"));
  ASSERT_EQ(odd_currency.transactions.size(), 1u);
  EXPECT_EQ(odd_currency.transactions[0].currency, "a&b");
}

}  // namespace
}  // namespace tovanel::bank
