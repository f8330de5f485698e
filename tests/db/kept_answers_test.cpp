#include "db/pool/kept_answers.hpp"

#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "db/pool/pool.hpp"
#include "error/app_error.hpp"
#include "support/test_env.hpp"

namespace tovanel::db {
namespace {

using tovanel::testing::TempDir;

// A book of one counter: each read answers the counter as it stands and counts itself.
struct Counter {
  Counter() : pool(Pool::open(dir.path() / "data.db")) {
    pool->acquire()->exec("CREATE TABLE t (v INTEGER); INSERT INTO t VALUES (1);");
  }
  std::string value() {
    ++reads;
    auto conn = pool->acquire();
    auto st = conn->prepare("SELECT v FROM t");
    EXPECT_TRUE(st.step());
    return std::to_string(st.int64(0));
  }
  std::string answer(KeptAnswers& kept, const std::string& key = "v") {
    return kept.answer(key, [&] { return value(); });
  }
  TempDir dir;
  std::shared_ptr<Pool> pool;
  int reads = 0;
};

TEST(KeptAnswers, AnAnswerIsKeptUntilAnyOtherConnectionCommits) {
  Counter c;
  KeptAnswers kept(c.pool->connection_options());
  EXPECT_EQ(c.answer(kept), "1");
  EXPECT_EQ(c.answer(kept), "1");
  EXPECT_EQ(c.reads, 1);
  EXPECT_EQ(c.answer(kept, "w"), "1");  // another key is read on its own
  EXPECT_EQ(c.reads, 2);

  c.pool->acquire()->exec("UPDATE t SET v = 2");
  EXPECT_EQ(c.answer(kept), "2");
  EXPECT_EQ(c.reads, 3);

  // A connection outside the pool, as another process's would be.
  auto other = Connection::open(c.pool->connection_options());
  other.exec("UPDATE t SET v = 3");
  EXPECT_EQ(c.answer(kept), "3");
  EXPECT_EQ(c.answer(kept), "3");
  EXPECT_EQ(c.reads, 4);

  // A transaction rolled back changed nothing.
  {
    auto conn = c.pool->acquire();
    Transaction tx(*conn);
    conn->exec("UPDATE t SET v = 4");
  }
  EXPECT_EQ(c.answer(kept), "3");
  EXPECT_EQ(c.reads, 4);
  EXPECT_EQ(kept.reads(), 4u);
  EXPECT_EQ(kept.kept_given(), 3u);
}

TEST(KeptAnswers, AnAnswerReadWhileACommitLandedOrThatFailedIsNotKept) {
  Counter c;
  KeptAnswers kept(c.pool->connection_options());
  // The commit lands after the read: what it read is the old value, not to be kept.
  EXPECT_EQ(kept.answer("v",
                        [&] {
                          const std::string v = c.value();
                          c.pool->acquire()->exec("UPDATE t SET v = 5");
                          return v;
                        }),
            "1");
  EXPECT_EQ(c.answer(kept), "5");
  EXPECT_EQ(c.reads, 2);

  EXPECT_THROW(kept.answer("bad", [&]() -> std::string { throw AppError::validation("nu"); }),
               AppError);
  EXPECT_EQ(c.answer(kept, "bad"), "5");
  EXPECT_EQ(c.answer(kept, "bad"), "5");
  EXPECT_EQ(c.reads, 3);
}

TEST(KeptAnswers, TheLeastRecentlyUsedGoesPastItsRoom) {
  Counter c;
  KeptAnswers kept(c.pool->connection_options(), 2);
  c.answer(kept, "a");
  c.answer(kept, "b");
  c.answer(kept, "a");  // kept; now the most recent
  c.answer(kept, "c");  // b goes
  EXPECT_EQ(c.reads, 3);
  c.answer(kept, "a");
  EXPECT_EQ(c.reads, 3);
  c.answer(kept, "b");
  EXPECT_EQ(c.reads, 4);
}

// A second caller of a key being read waits for that read; when a commit lands during it, the
// second reads for itself what the commit left.
TEST(KeptAnswers, ACallerOfAKeyBeingReadTakesThatReadsAnswerUnlessACommitLanded) {
  for (const bool commit : {false, true}) {
    SCOPED_TRACE(commit ? "a commit during the read" : "nothing committed");
    Counter c;
    KeptAnswers kept(c.pool->connection_options());
    std::string second;
    std::thread other;
    const std::string first = kept.answer("v", [&] {
      const std::string v = c.value();
      other = std::thread([&] { second = c.answer(kept); });
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      if (commit) c.pool->acquire()->exec("UPDATE t SET v = 7");
      return v;
    });
    other.join();
    EXPECT_EQ(first, "1");
    EXPECT_EQ(second, commit ? "7" : "1");
    EXPECT_EQ(c.reads, commit ? 2 : 1);
  }
}

// Closed before its file is replaced (a restore), it keeps nothing and reads every time.
TEST(KeptAnswers, ClosedItReadsEveryTime) {
  Counter c;
  KeptAnswers& kept = c.pool->kept_answers();
  c.answer(kept);
  kept.close();
  c.answer(kept);
  c.answer(kept);
  EXPECT_EQ(c.reads, 3);
}

}  // namespace
}  // namespace tovanel::db
