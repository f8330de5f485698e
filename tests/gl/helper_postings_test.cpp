#include "db/gl/helper_postings.hpp"

#include <functional>

#include <gtest/gtest.h>

#include "db/period_locks.hpp"
#include "error/app_error.hpp"
#include "gl/support/refusal.hpp"
#include "support/ledger_db.hpp"

namespace tovanel::db {
namespace {

Decimal helper_postings_d(const char* text) { return *Decimal::parse(text); }

using tovanel::testing::refusal;

class HelperPostings : public ::testing::Test {
 protected:
  tovanel::testing::LedgerDb db;

  StockMovementPosting stock(const char* account, const char* value, bool inbound,
                             const char* date = "2025-03-10") {
    return {"c1", "row1", date, account, helper_postings_d(value), inbound, false};
  }

  // The header columns a posting writes, for the note of one key.
  std::string header(const char* source_type, const char* source_id) {
    return db.text(
        std::string("SELECT journal_id || '|' || journal_type || '|' || transaction_id || '|' || "
                    "description FROM gl_journal WHERE source_type = '") +
        source_type + "' AND source_id = '" + source_id + "'");
  }
};

TEST_F(HelperPostings, AStockMovementMovesItsValueBetweenTheStockAndItsCounterAccount) {
  struct Case {
    const char* account;
    const char* value;
    bool inbound;
    const char* journal;
  };
  const Case cases[] = {
      {"371", "1200.50", true,
       "STOCK row1 2025-03-10 STOCURI #1 371 1200.50 0.00\n"
       "STOCK row1 2025-03-10 STOCURI #2 607 0.00 1200.50\n"},
      {"301", "80", false,
       "STOCK row1 2025-03-10 STOCURI #1 601 80.00 0.00\n"
       "STOCK row1 2025-03-10 STOCURI #2 301 0.00 80.00\n"},
      {"345", "10", true,
       "STOCK row1 2025-03-10 STOCURI #1 345 10.00 0.00\n"
       "STOCK row1 2025-03-10 STOCURI #2 711 0.00 10.00\n"},
      {"3021", "10.129", true,
       "STOCK row1 2025-03-10 STOCURI #1 3021 10.12 0.00\n"
       "STOCK row1 2025-03-10 STOCURI #2 602 0.00 10.12\n"},
      {"381", "-5", false,
       "STOCK row1 2025-03-10 STOCURI #1 608 -5.00 0.00\n"
       "STOCK row1 2025-03-10 STOCURI #2 381 0.00 -5.00\n"},
      {"35", "1", true,
       "STOCK row1 2025-03-10 STOCURI #1 35 1.00 0.00\n"
       "STOCK row1 2025-03-10 STOCURI #2 607 0.00 1.00\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.account);
    post_stock_movement(*db.pool, stock(c.account, c.value, c.inbound));
    EXPECT_EQ(db.journal(), c.journal);
  }
  EXPECT_EQ(header("STOCK", "row1"), "STOCURI|STOCK|STK-row1|Recepție stoc");
  post_stock_movement(*db.pool, stock("371", "3", false));
  EXPECT_EQ(header("STOCK", "row1"), "STOCURI|STOCK|STK-row1|Descărcare gestiune");
  EXPECT_EQ(stock_expense_account("303.01"), "603");
  EXPECT_EQ(stock_expense_account("348"), "711");
  EXPECT_EQ(stock_expense_account("4428"), "607");
}

TEST_F(HelperPostings, AStockRowWithNoValueOrDeleteOnlyKeepsNoNote) {
  post_stock_movement(*db.pool, stock("371", "50", true));
  post_stock_movement(*db.pool, stock("371", "0", true));
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM gl_journal"), 0);
  post_stock_movement(*db.pool, stock("371", "50", true));
  auto only_delete = stock("371", "50", true);
  only_delete.delete_only = true;
  post_stock_movement(*db.pool, only_delete);
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM gl_journal"), 0);
}

// Every helper keeps the earlier note when it refuses: a date that is not a real day, a
// locked month of the new date, or a locked month of the note it would replace.
TEST_F(HelperPostings, RefusalsNameTheirDocumentAndLeaveTheEarlierNote) {
  post_stock_movement(*db.pool, stock("371", "50", true, "2025-02-10"));
  post_gl_note_from_pairs(*db.pool, {"c1",
                                     "DIVERSE",
                                     "PROVISION",
                                     "p1",
                                     "2025-02-10",
                                     "Provizion",
                                     {{"6812", "1511", helper_postings_d("5")}}});
  const std::string before = db.journal();
  insert_period_lock(*db.pool, "c1", "2025-04", "manual", std::nullopt, std::nullopt);
  const auto reval = [&](const char* date) {
    return AssetRevaluationPosting{"c1",
                                   "r1",
                                   date,
                                   "2131",
                                   "2813",
                                   helper_postings_d("10"),
                                   helper_postings_d("0"),
                                   helper_postings_d("11"),
                                   helper_postings_d("1"),
                                   helper_postings_d("0"),
                                   helper_postings_d("0"),
                                   helper_postings_d("0")};
  };
  const auto pairs = [&](const char* date) {
    return PairNote{
        "c1", "DIVERSE", "PROVISION", "p1", date, "x", {{"6812", "1511", helper_postings_d("9")}}};
  };
  struct Case {
    const char* what;
    std::function<void()> call;
    const char* expected;
  };
  const Case cases[] = {
      {"stock, a month", [&] { post_stock_movement(*db.pool, stock("371", "1", true, "2025-03")); },
       "Validation: Data mișcării de stoc este invalidă (aștept formatul AAAA-LL-ZZ)."},
      {"stock, day first",
       [&] { post_stock_movement(*db.pool, stock("371", "1", true, "24-03-2024")); },
       "Validation: Data mișcării de stoc este invalidă"},
      {"stock, locked",
       [&] { post_stock_movement(*db.pool, stock("371", "1", true, "2025-04-01")); },
       "Validation: Perioada aprilie 2025 este blocată (blocare manuală) — mișcarea de stoc nu "
       "poate "
       "fi postată."},
      {"revaluation, no such day",
       [&] { post_asset_revaluation_gl(*db.pool, reval("2024-02-30")); },
       "Validation: Data reevaluării este invalidă (aștept formatul AAAA-LL-ZZ)."},
      {"revaluation, locked", [&] { post_asset_revaluation_gl(*db.pool, reval("2025-04-30")); },
       "Validation: Perioada aprilie 2025 este blocată (blocare manuală) — reevaluarea mijlocului "
       "fix nu poate fi postată."},
      {"pairs, no such month", [&] { post_gl_note_from_pairs(*db.pool, pairs("2024-13-40")); },
       "Validation: Data notei contabile este invalidă (aștept formatul AAAA-LL-ZZ)."},
      {"pairs, locked", [&] { post_gl_note_from_pairs(*db.pool, pairs("2025-04-15")); },
       "Validation: Perioada aprilie 2025 este blocată (blocare manuală) — nota contabilă nu poate "
       "fi postată."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string got = refusal(c.call);
    EXPECT_EQ(got.rfind(c.expected, 0), 0u) << got;
    EXPECT_EQ(db.journal(), before);
  }
  // The February notes cannot be moved out of, nor removed from, a locked February.
  insert_period_lock(*db.pool, "c1", "2025-02", "manual", std::nullopt, std::nullopt);
  EXPECT_NE(refusal([&] {
              post_stock_movement(*db.pool, stock("371", "0", true, "2025-03-01"));
            }).find("Perioada februarie 2025 este blocată"),
            std::string::npos);
  EXPECT_NE(refusal([&] {
              post_gl_note_from_pairs(*db.pool, pairs("2025-03-01"));
            }).find("Perioada februarie 2025 este blocată"),
            std::string::npos);
  EXPECT_EQ(db.journal(), before);
}

TEST_F(HelperPostings, ARevaluationPostsTheNetValueMethodLines) {
  struct Case {
    const char* what;
    const char *gross, *depreciation, *fair, *reserve, *income, *expense, *realised;
    const char* journal;
  };
  const Case cases[] = {
      {"increase into the reserve", "10000", "4000", "7000", "1000", "0", "0", "0",
       "#1 2813 4000.00 0.00\n#2 2131 0.00 4000.00\n#3 2131 1000.00 0.00\n"
       "#4 105 0.00 1000.00\n"},
      {"increase covering an earlier deficit", "10000", "4000", "7000", "700", "300", "0", "0",
       "#1 2813 4000.00 0.00\n#2 2131 0.00 4000.00\n#3 2131 1000.00 0.00\n"
       "#4 7558 0.00 300.00\n#5 105 0.00 700.00\n"},
      {"decrease past the reserve", "10000", "4000", "5500", "-200", "0", "300", "0",
       "#1 2813 4000.00 0.00\n#2 2131 0.00 4000.00\n#3 2131 0.00 500.00\n"
       "#4 105 200.00 0.00\n#5 655 300.00 0.00\n"},
      {"decrease with no reserve", "1000", "0", "900", "0", "0", "100", "0",
       "#1 2131 0.00 100.00\n#2 655 100.00 0.00\n"},
      {"only the elimination", "1000", "400", "600", "0", "0", "0", "0",
       "#1 2813 400.00 0.00\n#2 2131 0.00 400.00\n"},
      {"depreciation over the cost", "1000", "1200", "50", "50", "0", "0", "0",
       "#1 2813 1200.00 0.00\n#2 2131 0.00 1200.00\n#3 2131 50.00 0.00\n#4 105 0.00 50.00\n"},
      {"reserve realised on disposal", "0", "0", "0", "0", "0", "0", "700",
       "#1 105 700.00 0.00\n#2 1175 0.00 700.00\n"},
      {"nothing to post", "1000", "0", "1000", "0", "0", "0", "0", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    post_asset_revaluation_gl(
        *db.pool,
        {"c1", "r1", "2025-06-30", "2131", "2813", helper_postings_d(c.gross),
         helper_postings_d(c.depreciation), helper_postings_d(c.fair), helper_postings_d(c.reserve),
         helper_postings_d(c.income), helper_postings_d(c.expense), helper_postings_d(c.realised)});
    std::string expected;
    for (std::string_view rest = c.journal; !rest.empty();) {
      const auto end = rest.find('\n') + 1;
      expected += "ASSET_REVAL r1 2025-06-30 REEVALUARE " + std::string(rest.substr(0, end));
      rest.remove_prefix(end);
    }
    EXPECT_EQ(db.journal(), expected);
  }
  post_asset_revaluation_gl(
      *db.pool, {"c1", "r1", "2025-06-30", "2131", "2813", helper_postings_d("0"),
                 helper_postings_d("0"), helper_postings_d("0"), helper_postings_d("0"),
                 helper_postings_d("0"), helper_postings_d("0"), helper_postings_d("5")});
  EXPECT_EQ(header("ASSET_REVAL", "r1"), "REEVALUARE|ASSET_REVAL|r1|Reevaluare imobilizare r1");
  const std::string before = db.journal();
  EXPECT_EQ(refusal([&] {
              post_asset_revaluation_gl(
                  *db.pool,
                  {"c1", "r1", "2025-06-30", "2131", "2813", helper_postings_d("10000"),
                   helper_postings_d("4000"), helper_postings_d("7000"), helper_postings_d("700"),
                   helper_postings_d("299.99"), helper_postings_d("0"), helper_postings_d("0")});
            }).rfind("Other: GL dezechilibrat pentru r1:", 0),
            0u);
  EXPECT_EQ(db.journal(), before);
}

TEST_F(HelperPostings, PairsBecomeLinePairsAndAZeroSumLeavesNoNote) {
  const auto post = [&](std::vector<AccountPair> pairs) {
    return post_gl_note_from_pairs(
        *db.pool, {"c1", "DIVERSE", "PROVISION", "p1", "2025-05-31", "Provizion", pairs});
  };
  auto r = post({{"6812", "1511", helper_postings_d("500.00")}});
  EXPECT_EQ(r.total, "500.00");
  EXPECT_EQ(r.date, "2025-05-31");
  EXPECT_TRUE(r.posted);
  EXPECT_EQ(header("PROVISION", "p1"), "DIVERSE|PROVISION|PROVISION-p1|Provizion");
  EXPECT_EQ(db.journal(),
            "PROVISION p1 2025-05-31 DIVERSE #1 6812 500.00 0.00\n"
            "PROVISION p1 2025-05-31 DIVERSE #2 1511 0.00 500.00\n");

  r = post({{"6812", "1511", helper_postings_d("100.00")},
            {"6588", "1518", helper_postings_d("0")},
            {"471", "7588", helper_postings_d("-2.5")}});
  EXPECT_EQ(r.total, "97.50");
  EXPECT_EQ(db.journal(),
            "PROVISION p1 2025-05-31 DIVERSE #1 6812 100.00 0.00\n"
            "PROVISION p1 2025-05-31 DIVERSE #2 1511 0.00 100.00\n"
            "PROVISION p1 2025-05-31 DIVERSE #3 471 -2.50 0.00\n"
            "PROVISION p1 2025-05-31 DIVERSE #4 7588 0.00 -2.50\n");

  for (const auto& zero : {std::vector<AccountPair>{{"6812", "1511", helper_postings_d("100")},
                                                    {"6812", "1511", helper_postings_d("-100")}},
                           std::vector<AccountPair>{{"6812", "1511", helper_postings_d("0")}}}) {
    post({{"6812", "1511", helper_postings_d("1")}});
    r = post(zero);
    EXPECT_EQ(r.total, "0.00");
    EXPECT_FALSE(r.posted);
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM gl_journal"), 0);
  }
}

}  // namespace
}  // namespace tovanel::db
