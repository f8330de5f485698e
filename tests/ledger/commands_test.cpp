#include <gtest/gtest.h>

#include "support/command_fixture.hpp"

namespace tovanel::testing {
namespace {

class LedgerCommands : public CommandFixture {
 protected:
  LedgerCommands() {
    login_as("u7", "maria", "contabil");
    db.exec(
        "INSERT INTO companies (id, cui, legal_name, address, city, county) VALUES "
        "('c1', '14399840', 'Alfa SRL', 'Str. A 1', 'Cluj-Napoca', 'CJ')");
  }
};

TEST_F(LedgerCommands, LockingTakesOnlyAMonthAndRecordsWhoLockedIt) {
  for (const char* bad : {"2025-3", "2025-13", "2025-03-15", "03-2025", ""}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(refusal("lock_period", {{"companyId", "c1"}, {"period", bad}})
                  .rfind("Validation: Date invalide: Perioada '", 0),
              0u);
  }
  EXPECT_TRUE(call("lock_period", {{"companyId", "c1"}, {"period", "2025-03"}, {"note", "D300"}})
                  .is_null());
  call("lock_period", {{"companyId", "c1"}, {"period", "2025-03"}, {"note", "a doua"}});
  call("lock_period", {{"companyId", "c1"}, {"period", "2024-12"}});
  const auto locks = call("list_period_locks", {{"companyId", "c1"}});
  ASSERT_EQ(locks.size(), 2u);
  EXPECT_EQ(locks[0]["period"], "2025-03");
  EXPECT_EQ(locks[0]["note"], "D300");
  EXPECT_EQ(locks[0]["lockedBy"], "maria");
  EXPECT_EQ(locks[0]["source"], "manual");
  EXPECT_TRUE(locks[1]["note"].is_null());
  EXPECT_EQ(call("is_period_locked", {{"companyId", "c1"}, {"period", "2025-03"}}), true);
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM audit_log WHERE action = 'PERIOD_LOCK' AND "
                      "entity_id = '2025-03' AND user_id = 'u7' AND company_id = 'c1'"),
            2);
}

TEST_F(LedgerCommands, UnlockingAFiledMonthSaysSoInTheAuditEntry) {
  db.exec(
      "INSERT INTO period_locks (id, company_id, period, locked_at, source) VALUES "
      "('l1', 'c1', '2025-02', 0, 'declaration:D300')");
  call("unlock_period", {{"companyId", "c1"}, {"period", "2025-02"}});
  call("unlock_period", {{"companyId", "c1"}, {"period", "2025-01"}});
  EXPECT_EQ(call("is_period_locked", {{"companyId", "c1"}, {"period", "2025-02"}}), false);
  auto conn = db.pool->acquire();
  auto st = conn->prepare(
      "SELECT entity_id, IFNULL(metadata, 'null'), user_id FROM audit_log WHERE action = "
      "'PERIOD_UNLOCK' ORDER BY entity_id");
  std::vector<std::string> rows;
  while (st.step()) rows.push_back(st.text(0) + " " + st.text(1) + " " + st.text(2));
  EXPECT_EQ(rows, (std::vector<std::string>{
                      "2025-01 null u7",
                      "2025-02 {\"source\":\"declaration:D300\",\"lockedBy\":null,"
                      "\"filedDeclaration\":true} u7",
                  }));
}

TEST_F(LedgerCommands, ReadersMayReadAndOnlyAccountantsMayWrite) {
  login_as("u8", "ion", "viewer");
  const util::Json range = {
      {"companyId", "c1"}, {"periodFrom", "2025-01-01"}, {"periodTo", "2025-12-31"}};
  for (const char* reader : {"trial_balance", "general_ledger", "journal_register"})
    call(reader, range);
  EXPECT_NE(refusal("generate_gl_entries", range), "");
  EXPECT_NE(refusal("lock_period", {{"companyId", "c1"}, {"period", "2025-01"}}), "");
}

TEST_F(LedgerCommands, GenerationChecksBothDatesAndAnswersItsCounters) {
  EXPECT_EQ(
      refusal("generate_gl_entries",
              {{"companyId", "c1"}, {"periodFrom", "2025-02-30"}, {"periodTo", "2025-03-31"}}),
      "Validation: Date invalide: Data de început invalidă: '2025-02-30' — folosiți o dată "
      "calendaristică "
      "reală (AAAA-LL-ZZ).");
  EXPECT_EQ(refusal("generate_gl_entries",
                    {{"companyId", "c1"}, {"periodFrom", "2025-02-01"}, {"periodTo", "2025-03"}}),
            "Validation: Date invalide: Data de sfârșit invalidă: '2025-03' — folosiți o dată "
            "calendaristică "
            "reală (AAAA-LL-ZZ).");
  const auto result =
      call("generate_gl_entries",
           {{"companyId", "c1"}, {"periodFrom", "2025-01-01"}, {"periodTo", "2025-12-31"}});
  EXPECT_EQ(result.dump(),
            "{\"journalsInserted\":0,\"entriesInserted\":0,\"journalsReplaced\":0,"
            "\"skippedReceived\":0,\"skippedReceivedRefs\":[],\"unratedReceivedRefs\":[]}");
}

TEST_F(LedgerCommands, CardEntriesCarryTheCurrencyOnlyWhenTheLineHasOne) {
  db.exec(
      "INSERT INTO gl_journal (id, company_id, journal_id, journal_type, transaction_id, "
      "transaction_date, source_type, source_id) VALUES ('j1', 'c1', 'BANCA', 'PAYMENT', "
      "'p1', '2025-05-20', 'PAYMENT', 'p1');"
      "INSERT INTO gl_entry (id, journal_pk, record_id, account_code, debit, credit, "
      "amount_fx_foreign, currency_code) VALUES ('e1', 'j1', 1, '5124', '1988.00', '0.00', "
      "' ', 'EUR'), ('e2', 'j1', 2, '4111', '0.00', '1988.00', NULL, NULL)");
  const auto cards =
      call("general_ledger",
           {{"companyId", "c1"}, {"periodFrom", "2025-01-01"}, {"periodTo", "2025-12-31"}});
  ASSERT_EQ(cards.size(), 2u);
  EXPECT_FALSE(cards[0]["entries"][0].contains("amountFxForeign"));
  EXPECT_FALSE(cards[0]["entries"][0].contains("currencyCode"));
  EXPECT_EQ(cards[1]["entries"][0]["currencyCode"], "EUR");
  EXPECT_EQ(cards[1]["entries"][0]["document"], "BANCA p1");
}

}  // namespace
}  // namespace tovanel::testing
