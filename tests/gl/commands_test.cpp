#include <array>

#include <gtest/gtest.h>

#include "commands/gl/gl.hpp"
#include "db/gl/generator.hpp"
#include "db/gl/manual_notes.hpp"
#include "db/gl/posting.hpp"
#include "db/gl/reports.hpp"
#include "support/command_fixture.hpp"
#include "util/after_answer.hpp"
#include "util/json_record.hpp"
#include "util/text.hpp"

namespace tovanel::db {
TOVANEL_JSON_RECORD(AccountLedgerEntry, date, document, explanation, contra, debit, credit, balance,
                    balance_side, amount_fx_foreign, currency_code)
TOVANEL_JSON_RECORD(AccountLedger, account_code, account_name, opening_debit, opening_credit,
                    entries, total_debit, total_credit, closing_debit, closing_credit)
TOVANEL_JSON_RECORD(JournalRegisterRow, nr_crt, date, document, explanation, debit_account,
                    credit_account, debit, credit)
TOVANEL_JSON_RECORD(JournalRegister, rows, total_debit, total_credit, balanced)
TOVANEL_JSON_RECORD(ManualJournalLine, account_code, account_name, debit, credit)
TOVANEL_JSON_RECORD(ManualJournal, source_id, journal_id, date, description, lines, total_debit,
                    total_credit)
}  // namespace tovanel::db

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

  // An opening note of 2024 and two notes of 2025, one with a foreign amount.
  void three_notes() {
    db.exec(
        "INSERT INTO chart_of_accounts (id, company_id, account_code, account_name) VALUES "
        "('a1', 'c1', '5311', 'Casa în lei'), ('a2', 'c1', '4111', 'Clienți \"interni\"');"
        "INSERT INTO gl_journal (id, company_id, journal_id, journal_type, transaction_id, "
        "transaction_date, description, source_type, source_id) VALUES "
        "('j0', 'c1', 'NC', 'MANUAL', 'm0', '2024-12-31', 'Sold\ninițial\t\\', 'MANUAL', 'm0'), "
        "('j1', 'c1', 'BANCA', 'PAYMENT', 'p1', '2025-05-20', NULL, 'PAYMENT', 'p1'), "
        "('j2', 'c1', 'NC', 'MANUAL', 'm2', '2025-05-21', 'Corecție €', 'MANUAL', 'm2');"
        "INSERT INTO gl_entry (id, journal_pk, record_id, account_code, debit, credit, "
        "partner_cui, amount_fx_foreign, currency_code) VALUES "
        "('e1', 'j0', 1, '5311', '100.00', '0.00', NULL, NULL, NULL), "
        "('e2', 'j0', 2, '1012', '0.00', '100.00', NULL, NULL, NULL), "
        "('e3', 'j1', 1, '5124', '1988.00', '0.00', NULL, '400.00', 'EUR'), "
        "('e4', 'j1', 2, '4111', '0.00', '1988.00', 'RO1', NULL, NULL), "
        "('e5', 'j2', 1, '4111', '5.5', '0.00', 'RO1', NULL, NULL), "
        "('e6', 'j2', 2, '5311', '0.00', '5.50', NULL, NULL, NULL)");
    db.recount_day_totals();
  }

  static util::Json slice(const util::Json& all, std::size_t offset, std::size_t limit) {
    util::Json out = util::Json::array();
    for (std::size_t i = offset; i < all.size() && i < offset + limit; ++i) out.push_back(all[i]);
    return out;
  }

  // Walks every page of the register of `range` searched for `search` at each size, each
  // the slice of the whole register's rows that show the term: in the document or the
  // explanation in any case, or in the account as typed. Answers the rows matched.
  std::size_t expect_search_pages(const util::Json& range, const std::string& search,
                                  std::initializer_list<std::size_t> limits) {
    const util::Json reg = call("journal_register", range);
    const std::string lower = util::to_lower(search);
    util::Json rows = util::Json::array();
    for (const auto& row : reg["rows"]) {
      bool shown = false;
      for (const char* text : {"document", "explanation"})
        shown =
            shown || util::to_lower(row[text].get<std::string>()).find(lower) != std::string::npos;
      for (const char* account : {"debitAccount", "creditAccount"})
        shown = shown || row[account].get<std::string>().find(search) != std::string::npos;
      if (shown || search.empty()) rows.push_back(row);
    }
    for (std::size_t limit : limits) {
      SCOPED_TRACE(fmt::format("{} {} '{}' {}", range["periodFrom"].get<std::string>(),
                               range["periodTo"].get<std::string>(), search, limit));
      for (std::size_t offset = 0; offset <= rows.size() + limit; offset += limit) {
        util::Json args = range;
        args["offset"] = offset;
        args["limit"] = limit;
        if (!search.empty()) args["search"] = search;
        const util::Json page = call("load_journal_register_page", args);
        EXPECT_EQ(page["rows"], slice(rows, offset, limit)) << offset;
        EXPECT_EQ(page["offset"], offset);
        EXPECT_EQ(page["matchingRows"], rows.size());
        EXPECT_EQ(page["totalRows"], reg["rows"].size());
        for (const char* key : {"totalDebit", "totalCredit", "balanced"})
          EXPECT_EQ(page[key], reg[key]);
      }
    }
    return rows.size();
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
            "\"skippedReceived\":0,\"skippedReceivedRefs\":[],\"unratedReceivedRefs\":[],"
            "\"awaitingValidation\":0}");
}

// By month, each month of the range (the first and last cut to it) is the balance read for it
// alone, the closings carried from one month to the next; a reversed range is refused.
TEST_F(LedgerCommands, BalanceByMonthIsEachMonthsOwnBalance) {
  three_notes();
  const auto range = [](const char* from, const char* to) {
    return util::Json{{"companyId", "c1"}, {"periodFrom", from}, {"periodTo", to}};
  };
  util::Json by_month = range("2025-04-10", "2025-06-30");
  by_month["byMonth"] = true;
  const auto months = call("trial_balance", by_month)["months"];
  ASSERT_EQ(months.size(), 3u);
  const std::array<std::array<const char*, 3>, 3> expected = {
      {{"2025-04", "2025-04-10", "2025-04-30"},
       {"2025-05", "2025-05-01", "2025-05-31"},
       {"2025-06", "2025-06-01", "2025-06-30"}}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const auto [month, from, to] = expected[i];
    util::Json alone = call("trial_balance", range(from, to));
    alone["month"] = month;
    EXPECT_EQ(months[i], alone) << month;
  }
  // May's movements close into June's opening.
  EXPECT_EQ(months[1]["totalPeriodDebit"], "1993.50");
  EXPECT_EQ(months[2]["totalOpeningDebit"], months[1]["totalClosingDebit"]);
  by_month["periodTo"] = "2025-03-31";
  EXPECT_NE(refusal("trial_balance", by_month), "");
}

TEST_F(LedgerCommands, CardEntriesCarryTheCurrencyOnlyWhenTheLineHasOne) {
  db.exec(
      "INSERT INTO gl_journal (id, company_id, journal_id, journal_type, transaction_id, "
      "transaction_date, source_type, source_id) VALUES ('j1', 'c1', 'BANCA', 'PAYMENT', "
      "'p1', '2025-05-20', 'PAYMENT', 'p1');"
      "INSERT INTO gl_entry (id, journal_pk, record_id, account_code, debit, credit, "
      "amount_fx_foreign, currency_code) VALUES ('e1', 'j1', 1, '5124', '1988.00', '0.00', "
      "' ', 'EUR'), ('e2', 'j1', 2, '4111', '0.00', '1988.00', NULL, NULL)");
  db.recount_day_totals();
  const auto cards =
      call("general_ledger",
           {{"companyId", "c1"}, {"periodFrom", "2025-01-01"}, {"periodTo", "2025-12-31"}});
  ASSERT_EQ(cards.size(), 2u);
  EXPECT_FALSE(cards[0]["entries"][0].contains("amountFxForeign"));
  EXPECT_FALSE(cards[0]["entries"][0].contains("currencyCode"));
  EXPECT_EQ(cards[1]["entries"][0]["currencyCode"], "EUR");
  EXPECT_EQ(cards[1]["entries"][0]["document"], "BANCA p1");
}

// The cards, the register and the manual notes are written as text: byte for byte what the
// tree of their records writes (an absent foreign amount left out of a card entry).
TEST_F(LedgerCommands, LargeAnswersAreWrittenAsTheirRecordsWouldBe) {
  three_notes();
  const util::Json range = {
      {"companyId", "c1"}, {"periodFrom", "2025-01-01"}, {"periodTo", "2025-12-31"}};
  auto cards_tree = [](const std::vector<db::AccountLedger>& cards) {
    util::Json out = cards;
    for (auto& card : out)
      for (auto& entry : card["entries"])
        for (const char* key : {"amountFxForeign", "currencyCode"})
          if (entry[key].is_null()) entry.erase(key);
    return out.dump();
  };
  EXPECT_EQ(
      backend.call("general_ledger", range).json,
      cards_tree(db::account_ledger(*db.pool, "c1", "2025-01-01", "2025-12-31", std::nullopt)));
  util::Json partner = range;
  partner["partnerCui"] = " RO1 ";
  EXPECT_EQ(backend.call("partner_ledger", partner).json,
            cards_tree(db::account_ledger(*db.pool, "c1", "2025-01-01", "2025-12-31", "RO1")));
  for (const char* from : {"2024-01-01", "2026-01-01"}) {
    util::Json r = range;
    r["periodFrom"] = from;
    EXPECT_EQ(backend.call("journal_register", r).json,
              util::encode_json(db::journal_register(*db.pool, "c1", from, "2025-12-31")).dump());
    EXPECT_EQ(
        backend.call("list_manual_journals", r).json,
        util::encode_json(db::list_manual_journals(*db.pool, "c1", from, "2025-12-31")).dump());
  }
}

// The pages of the register and of the cards make up the whole answers, whatever the page
// size; the totals, balances and row numbers are those of the whole period.
TEST_F(LedgerCommands, PagesAddUpToTheWholeRegisterAndCards) {
  three_notes();
  login_as("u8", "ion", "viewer");
  const util::Json range = {
      {"companyId", "c1"}, {"periodFrom", "2024-01-01"}, {"periodTo", "2025-12-31"}};
  const util::Json reg = call("journal_register", range);
  const util::Json cards = call("general_ledger", range);
  for (int limit : {1, 4, 1000}) {
    SCOPED_TRACE(limit);
    util::Json rows = util::Json::array();
    for (int offset = 0; offset < 8; offset += limit) {
      util::Json args = range;
      args["offset"] = offset;
      args["limit"] = limit;
      const util::Json page = call("load_journal_register_page", args);
      EXPECT_EQ(page["totalRows"], 6);
      EXPECT_EQ(page["matchingRows"], 6);
      EXPECT_EQ(page["totalDebit"], reg["totalDebit"]);
      EXPECT_EQ(page["balanced"], reg["balanced"]);
      for (const auto& r : page["rows"]) rows.push_back(r);
    }
    EXPECT_EQ(rows, reg["rows"]);

    util::Json entries = util::Json::object();
    for (int offset = 0; offset < 4; offset += limit) {
      util::Json args = range;
      args["offset"] = offset;
      args["limit"] = limit;
      const util::Json page = call("load_general_ledger_page", args);
      ASSERT_EQ(page.size(), cards.size());
      for (std::size_t k = 0; k < page.size(); ++k) {
        util::Json card = page[k];
        EXPECT_EQ(card["entryCount"], cards[k]["entries"].size());
        for (const auto& e : card["entries"])
          entries[card["accountCode"].get<std::string>()].push_back(e);
        card.erase("entryCount");
        card["entries"] = cards[k]["entries"];
        EXPECT_EQ(card, cards[k]);
      }
    }
    for (const auto& c : cards)
      EXPECT_EQ(entries.value(c["accountCode"].get<std::string>(), util::Json::array()),
                c["entries"]);
  }

  // The screen's search: text in any case, accounts as typed; rows keep their numbers.
  struct Search {
    const char* text;
    std::vector<int> numbers;
  };
  for (const Search& c : {Search{"CORECȚIE", {5, 6}}, Search{"banca p", {3, 4}},
                          Search{"5311", {1, 6}}, Search{"nimic", {}}}) {
    SCOPED_TRACE(c.text);
    util::Json args = range;
    args["offset"] = 0;
    args["limit"] = 100;
    args["search"] = c.text;
    const util::Json page = call("load_journal_register_page", args);
    std::vector<int> numbers;
    for (const auto& r : page["rows"]) numbers.push_back(r["nrCrt"]);
    EXPECT_EQ(numbers, c.numbers);
    EXPECT_EQ(page["matchingRows"], c.numbers.size());
    EXPECT_EQ(page["totalRows"], 6);
  }

  // One account's card alone, a page further on; a card with lines only before the range.
  util::Json one = range;
  one["periodFrom"] = "2025-01-01";
  one["accountCode"] = "5311";
  one["offset"] = 0;
  one["limit"] = 5;
  const util::Json card = call("load_general_ledger_page", one);
  ASSERT_EQ(card.size(), 1u);
  EXPECT_EQ(card[0]["openingDebit"], "100.00");
  EXPECT_EQ(card[0]["entryCount"], 1);
  EXPECT_EQ(card[0]["entries"][0]["balance"], "94.50");
  one["accountCode"] = "1012";
  EXPECT_EQ(call("load_general_ledger_page", one)[0]["entryCount"], 0);

  const std::pair<int, int> bad_pages[] = {{-1, 10}, {0, 0}, {0, 1001}};
  for (auto [offset, limit] : bad_pages) {
    util::Json args = range;
    args["offset"] = offset;
    args["limit"] = limit;
    for (const char* command : {"load_journal_register_page", "load_general_ledger_page"})
      EXPECT_EQ(refusal(command, args),
                fmt::format("Validation: Date invalide: Pagina cerută este invalidă (de la {}, {} "
                            "rânduri): rândurile încep de la 0, iar o pagină are între 1 și 1000 "
                            "rânduri.",
                            offset, limit));
  }
  // Impossible dates and a range ending before it starts are refused, not answered empty.
  const std::pair<const char*, const char*> bad_ranges[] = {
      {"2026-13-45", "2026-12-31"}, {"2025-03-01", "2025-02-30"}, {"2025-03-31", "2025-03-01"}};
  for (auto [from, to] : bad_ranges) {
    util::Json args = range;
    args["periodFrom"] = from;
    args["periodTo"] = to;
    args["offset"] = 0;
    args["limit"] = 10;
    for (const char* command : {"load_journal_register_page", "load_general_ledger_page"})
      EXPECT_EQ(refusal(command, args).rfind("Validation: Date invalide: Data de ", 0), 0u)
          << command << " " << from << " " << to;
  }
}

// A year past what one answer holds: the whole-range cards and register answer their first
// entries and rows up to the bound, say how many there are, and keep the year's totals; a
// cut card goes on with the page from where it stops.
TEST_F(LedgerCommands, AWholeRangeAnswerHoldsABoundedShareOfALargeYear) {
  const std::int64_t notes = kWholeAnswerEntries / 2 + 1'000;
  db.exec(fmt::format(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < {0}) "
      "INSERT INTO gl_journal (id, company_id, journal_id, journal_type, transaction_id, "
      "transaction_date, source_type, source_id) SELECT 'j' || printf('%06d', i), 'c1', 'NC', "
      "'MANUAL', i, date('2025-01-01', '+' || (i % 365) || ' days'), 'MANUAL', i FROM n;"
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < {0}) "
      "INSERT INTO gl_entry (id, journal_pk, record_id, account_code, debit, credit) "
      "SELECT 'e' || i || '-' || s, 'j' || printf('%06d', i), s, "
      "CASE s WHEN 1 THEN '5311' ELSE '4111' END, CASE s WHEN 1 THEN '1.25' ELSE '0.00' END, "
      "CASE s WHEN 1 THEN '0.00' ELSE '1.25' END FROM n, (SELECT 1 AS s UNION ALL SELECT 2)",
      notes));
  db.recount_day_totals();
  const util::Json range = {
      {"companyId", "c1"}, {"periodFrom", "2025-01-01"}, {"periodTo", "2025-12-31"}};

  const util::Json cards = call("general_ledger", range);
  util::Json pages = range;
  pages["offset"] = 0;
  pages["limit"] = 1000;
  const util::Json first = call("load_general_ledger_page", pages);
  ASSERT_EQ(cards.size(), 2u);
  std::size_t shown = 0;
  for (std::size_t k = 0; k < cards.size(); ++k) {
    const util::Json& card = cards[k];
    SCOPED_TRACE(card["accountCode"].get<std::string>());
    shown += card["entries"].size();
    EXPECT_EQ(card["entryCount"], notes);
    for (const char* key : {"totalDebit", "totalCredit", "closingDebit", "closingCredit"})
      EXPECT_EQ(card[key], first[k][key]);
    EXPECT_EQ(slice(card["entries"], 0, 1000), first[k]["entries"]);
    util::Json next = pages;
    next["accountCode"] = card["accountCode"];
    next["offset"] = card["entries"].size();
    next["limit"] = 1;
    const util::Json after_cut = call("load_general_ledger_page", next);
    ASSERT_EQ(after_cut[0]["entries"].size(), 1u);
    const std::int64_t position = card["entries"].size() + 1;
    EXPECT_EQ(after_cut[0]["entries"][0]["balance"],
              fmt::format("{}.{:02}", position * 125 / 100, position * 125 % 100));
  }
  EXPECT_EQ(shown, static_cast<std::size_t>(kWholeAnswerEntries));

  const util::Json reg = call("journal_register", range);
  const util::Json page = call("load_journal_register_page", pages);
  EXPECT_EQ(reg["rows"].size(), static_cast<std::size_t>(kWholeAnswerEntries));
  EXPECT_EQ(reg["totalRows"], 2 * notes);
  EXPECT_EQ(slice(reg["rows"], 0, 1000), page["rows"]);
  for (const char* key : {"totalDebit", "totalCredit", "balanced"}) EXPECT_EQ(reg[key], page[key]);
  EXPECT_EQ(reg["totalDebit"], fmt::format("{}.{:02}", notes * 125 / 100, notes * 125 % 100));
}

// Every page of the register and of each card, walked at several sizes over periods of odd
// shapes, is the same slice of the whole answers, with the same totals and counts: several
// notes a day in an order other than their keys', days running over a page's end, amounts
// with more decimals than bani (which the day totals cannot sum), a manual note, a split
// note, an opening from the days before the range in its own month, an empty period.
TEST_F(LedgerCommands, EveryPageIsTheSameSliceOfTheWholeAnswer) {
  three_notes();
  // Notes inserted in key order; shown by number, which runs the other way within a day.
  struct Note {
    const char *date, *number, *source, *description;
    std::vector<std::array<const char*, 3>> lines;  // account, debit, credit
  };
  const Note notes[] = {
      {"2025-03-01",
       "n3",
       "INVOICE",
       "Factura 3",
       {{"4111", "119.00", "0.00"}, {"707", "0.00", "100.00"}, {"4427", "0.00", "19.00"}}},
      {"2025-03-01",
       "n2",
       "INVOICE",
       "Factura 2",
       {{"4111", "238.00", "0.00"}, {"707", "0.00", "238.00"}}},
      {"2025-03-01",
       "n2",
       "PAYMENT",
       "Încasare",
       {{"5121", "50.00", "0.00"}, {"4111", "0.00", "50.00"}}},
      {"2025-03-01",
       "n1",
       "INVOICE",
       "Factura 1",
       {{"4111", "10.00", "0.00"}, {"707", "0.00", "10.00"}}},
      {"2025-03-02",
       "m9",
       "MANUAL",
       "Diferențe",
       {{"6588", "10.005", "0.00"}, {"5311", "0.00", "10.005"}}},
      {"2025-03-02",
       "m8",
       "MANUAL",
       "Corecție",
       {{"4111", "-5.00", "0.00"}, {"707", "0.00", "-5.00"}}},
      {"2025-03-04",
       "n5",
       "INVOICE",
       "Factura 5",
       {{"4111", "30.00", "0.00"}, {"707", "0.00", "25.00"}, {"4427", "0.00", "5.00"}}},
      {"2025-03-04",
       "n4",
       "PAYMENT",
       "Încasare",
       {{"5311", "30.00", "0.00"}, {"4111", "0.00", "30.00"}}},
      {"2025-03-31",
       "n6",
       "INVOICE",
       "Factura 6",
       {{"4111", "1.00", "0.00"}, {"707", "0.00", "1.00"}}},
  };
  int k = 0;
  for (const Note& n : notes) {
    const std::string id = fmt::format("p{:02}", k++);
    db.exec(fmt::format(
        "INSERT INTO gl_journal (id, company_id, journal_id, journal_type, transaction_id, "
        "transaction_date, description, source_type, source_id) VALUES ('{0}', 'c1', '{1}', "
        "'{2}', '{3}', '{4}', '{5}', '{2}', '{0}')",
        id, std::string_view(n.source) == "MANUAL" ? "NC" : "VZ", n.source, n.number, n.date,
        n.description));
    int r = 0;
    for (const auto& [account, debit, credit] : n.lines)
      db.exec(
          fmt::format("INSERT INTO gl_entry (id, journal_pk, record_id, account_code, debit, "
                      "credit) VALUES ('{0}-{1}', '{0}', {1}, '{2}', '{3}', '{4}')",
                      id, ++r, account, debit, credit));
  }
  db.recount_day_totals();

  const std::pair<const char*, const char*> periods[] = {{"2024-01-01", "2025-12-31"},
                                                         {"2025-03-02", "2025-03-31"},
                                                         {"2025-03-01", "2025-03-01"},
                                                         {"2025-06-01", "2025-06-30"}};
  for (const auto& [from, to] : periods) {
    const util::Json range = {{"companyId", "c1"}, {"periodFrom", from}, {"periodTo", to}};
    const util::Json cards = call("general_ledger", range);
    // Terms in another case, without the diacritics the texts have, of one or two
    // characters, an account's first digits, none found, and one across a line break.
    for (const char* search : {"", "factura", "FACTURA 2", "ÎNCASARE", "incasare", "corecție",
                               "707", "41", "4", "nimic", "sold\nINIȚIAL"})
      expect_search_pages(range, search, {1, 2, 5, 1000});
    for (std::size_t limit : {1, 3, 1000}) {
      SCOPED_TRACE(fmt::format("{} {} cards {}", from, to, limit));
      for (std::size_t offset = 0; offset <= 12; offset += limit) {
        util::Json args = range;
        args["offset"] = offset;
        args["limit"] = limit;
        const util::Json all = call("load_general_ledger_page", args);
        ASSERT_EQ(all.size(), cards.size());
        for (std::size_t c = 0; c < cards.size(); ++c) {
          util::Json one = args;
          one["accountCode"] = cards[c]["accountCode"];
          const util::Json alone = call("load_general_ledger_page", one);
          ASSERT_EQ(alone.size(), 1u);
          EXPECT_EQ(alone[0], all[c]);
          util::Json card = all[c];
          EXPECT_EQ(card["entryCount"], cards[c]["entries"].size());
          EXPECT_EQ(card["entries"], slice(cards[c]["entries"], offset, limit))
              << cards[c]["accountCode"] << " " << offset;
          card.erase("entryCount");
          card["entries"] = cards[c]["entries"];
          EXPECT_EQ(card, cards[c]);
        }
      }
    }
  }
}

// The search finds what the rows show while the notes and the documents they name change:
// a payment shows its invoice's number, which is then changed; a note is made again with
// another explanation; a note is deleted. The notes of a day are written together, as a
// batch writes them, so a change takes a packed day apart and a later note packs it again.
TEST_F(LedgerCommands, SearchFollowsTheNotesAndTheDocumentsTheyShow) {
  db.exec(
      "INSERT INTO contacts (id, company_id, contact_type, cui, legal_name, city, county, "
      "country) VALUES ('k1', 'c1', 'CUSTOMER', 'RO1', 'Beta SRL', 'Cluj-Napoca', 'CJ', 'RO');"
      "INSERT INTO invoices (id, company_id, contact_id, series, number, full_number, "
      "issue_date, due_date, currency, subtotal_amount, vat_amount, total_amount, status) "
      "VALUES ('i1', 'c1', 'k1', 'FCT', 7, 'FCT-0007', '2025-03-03', '2025-03-03', 'RON', "
      "'100.00', '19.00', '119.00', 'VALIDATED');"
      "INSERT INTO payments (id, invoice_id, company_id, amount, paid_at, method, reference) "
      "VALUES ('pay1', 'i1', 'c1', '119.00', '2025-03-05', 'BANK', 'OP 1')");
  auto post = [&](const char* type, const char* source, const char* date, const char* text,
                  std::vector<db::GlNoteLine> lines) {
    db::GlNote note;
    note.company_id = "c1";
    note.journal_id = type == std::string_view("MANUAL") ? "NC" : "VZ";
    note.journal_type = note.source_type = type;
    note.source_id = source;
    note.transaction_date = date;
    note.description = text;
    if (type == std::string_view("INVOICE")) note.number = "FCT-0007";
    db::post_gl_note(*db.pool, note, lines);
  };
  using util::Decimal;
  const Decimal d119 = Decimal::from_scaled(11900, 2), d100 = Decimal::from_scaled(10000, 2),
                d19 = Decimal::from_scaled(1900, 2), d10 = Decimal::from_scaled(1000, 2), d0;
  post("INVOICE", "i1", "2025-03-03", "Factură emisă",
       {{"4111", d119, d0}, {"707", d0, d100}, {"4427", d0, d19}});
  post("PAYMENT", "pay1", "2025-03-05", "Încasare factură",
       {{"5121", d119, d0}, {"4111", d0, d119}});
  post("MANUAL", "m1", "2025-03-05", "Corecție CASĂ", {{"5311", d10, d0}, {"7588", d0, d10}});
  // The rows posting writes from the notes it holds are the rows the view works out: the
  // invoice's and the manual note's own texts, the payment's from its invoice, the lines'
  // accounts in their order.
  const auto differing = [&] {
    return db.scalar(
        "SELECT count(*) FROM (SELECT company_id, transaction_date, journal_pk, lines, accounts, "
        "text FROM gl_note_search EXCEPT SELECT company_id, transaction_date, journal_pk, lines, "
        "accounts, text FROM gl_note_search_source) ");
  };
  EXPECT_EQ(db.scalar("SELECT count(*) FROM gl_note_search"), 3);
  EXPECT_EQ(differing(), 0);
  db.recount_day_totals();
  const auto unpacked = [&] {
    return db.scalar("SELECT count(*) FROM gl_note_search WHERE pack IS NULL AND text IS NOT NULL");
  };
  ASSERT_EQ(db.scalar("SELECT count(*) FROM gl_note_search_packs"), 2);
  const util::Json range = {
      {"companyId", "c1"}, {"periodFrom", "2025-03-01"}, {"periodTo", "2025-03-31"}};
  auto found = [&](const std::string& term) { return expect_search_pages(range, term, {2, 100}); };
  for (const char* term :
       {"FACTUR", "încasare", "ÎNCASARE", "incasare", "casă", "41", "4", "5121", "nimic"})
    found(term);
  // The payment's rows show its invoice's number.
  EXPECT_EQ(found("fct-0007"), 5u);

  db.exec("UPDATE invoices SET full_number = 'FCT-0099' WHERE id = 'i1'");
  EXPECT_EQ(found("fct-0099"), 2u);
  EXPECT_EQ(found("fct-0007"), 3u);
  EXPECT_EQ(found("casă"), 2u);
  EXPECT_EQ(unpacked(), 1);

  post("MANUAL", "m2", "2025-03-05", "Casă de marcat", {{"5311", d10, d0}, {"7588", d0, d10}});
  EXPECT_EQ(unpacked(), 0);
  EXPECT_EQ(found("casă"), 4u);
  post("MANUAL", "m1", "2025-03-05", "Regularizare", {{"5311", d10, d0}, {"7588", d0, d10}});
  EXPECT_EQ(found("casă"), 2u);
  EXPECT_EQ(found("REGULARIZARE"), 2u);

  db::delete_gl_note(*db.pool, "c1", "PAYMENT", "pay1");
  EXPECT_EQ(found("fct-0099"), 0u);
  EXPECT_EQ(found("FACTUR"), 3u);
}

// A generation answers before the search rows of its notes are written: a search asked
// meanwhile writes its range's first and finds what the register shows, and the rows are
// those the view works out. Without a search they are written once the answer has gone.
TEST_F(LedgerCommands, SearchRowsOfAGenerationFollowItsAnswer) {
  db.exec(
      "INSERT INTO contacts (id, company_id, contact_type, cui, legal_name, city, county, "
      "country) VALUES ('k1', 'c1', 'CUSTOMER', 'RO1', 'Beta SRL', 'Cluj-Napoca', 'CJ', 'RO');"
      "INSERT INTO invoices (id, company_id, contact_id, series, number, full_number, "
      "issue_date, due_date, currency, subtotal_amount, vat_amount, total_amount, status) "
      "VALUES ('i1', 'c1', 'k1', 'FCT', 7, 'FCT-0007', '2025-03-03', '2025-03-03', 'RON', "
      "'100.00', '19.00', '119.00', 'VALIDATED');"
      "INSERT INTO invoice_line_items (id, invoice_id, position, name, quantity, unit, "
      "unit_price, vat_rate, vat_category, subtotal_amount, vat_amount, total_amount, "
      "revenue_kind) VALUES ('l1', 'i1', 1, 'Articol', '1', 'buc', '100.00', '19', 'S', "
      "'100.00', '19.00', '119.00', 'product');"
      "INSERT INTO payments (id, invoice_id, company_id, amount, paid_at, method, reference) "
      "VALUES ('pay1', 'i1', 'c1', '119.00', '2025-04-05', 'BANK', 'OP 1')");
  const auto differing = [&] {
    return db.scalar(
        "SELECT count(*) FROM (SELECT company_id, transaction_date, journal_pk, lines, accounts, "
        "text FROM gl_note_search_source EXCEPT SELECT company_id, transaction_date, journal_pk, "
        "lines, accounts, text FROM gl_note_search) ");
  };
  const util::Json march = {
      {"companyId", "c1"}, {"periodFrom", "2025-03-01"}, {"periodTo", "2025-03-31"}};
  {
    util::AnswerScope answer;
    db::generate_gl_journal(*db.pool, "c1", "2025-03-01", "2025-04-30");
    EXPECT_EQ(db.scalar("SELECT count(*) FROM gl_note_search"), 0);
    EXPECT_EQ(db.scalar("SELECT count(*) FROM gl_note_search_pending"), 2);
    EXPECT_EQ(expect_search_pages(march, "fct-0007", {1, 100}), 3u);
    // March's rows are written, April's wait for the answer.
    EXPECT_EQ(db.scalar("SELECT count(*) FROM gl_note_search_pending WHERE month = '2025-04'"), 1);
    EXPECT_EQ(db.scalar("SELECT count(*) FROM gl_note_search_pending"), 1);
    EXPECT_EQ(db.scalar("SELECT count(*) FROM gl_note_search"), 1);
    EXPECT_TRUE(answer.run().empty());
  }
  EXPECT_EQ(db.scalar("SELECT count(*) FROM gl_note_search_pending"), 0);
  EXPECT_EQ(db.scalar("SELECT count(*) FROM gl_note_search"), 2);
  EXPECT_EQ(differing(), 0);
  EXPECT_EQ(expect_search_pages(
                {{"companyId", "c1"}, {"periodFrom", "2025-01-01"}, {"periodTo", "2025-12-31"}},
                "fct-0007", {100}),
            5u);
}

}  // namespace
}  // namespace tovanel::testing
