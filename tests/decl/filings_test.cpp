#include "db/decl/filings.hpp"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "db/period_locks.hpp"
#include "decl/export.hpp"
#include "error/app_error.hpp"
#include "support/fake_kit.hpp"
#include "support/migrated_db.hpp"

namespace tovanel::decl {
namespace {

namespace fs = std::filesystem;
using testing::FakeKit;

struct FilingDb : testing::MigratedDb {
  FilingDb() {
    exec(
        "INSERT INTO companies (id, cui, legal_name, address, city, county) VALUES "
        "('c1', '14399840', 'Alfa SRL', 'Str. A 1', 'Cluj-Napoca', 'CJ')");
  }
  std::vector<std::string> locks(const std::string& source_like = "%") {
    std::vector<std::string> out;
    auto conn = pool->acquire();
    auto st = conn->prepare(
        "SELECT period || ' ' || source FROM period_locks WHERE company_id = 'c1' AND source "
        "LIKE ?1 ORDER BY period");
    st.bind(1, source_like);
    while (st.step()) out.push_back(st.text(0));
    return out;
  }
  std::int64_t filings() { return scalar("SELECT COUNT(*) FROM declaration_filings"); }
};

TEST(DeclarationFiling, LocksEveryRealMonthOfThePeriod) {
  struct Case {
    const char* period;
    std::optional<std::string> last;
    std::vector<std::string> locked;
  };
  const std::vector<Case> cases = {
      {"2025-03", std::nullopt, {"2025-03"}},
      {"2025-01", "2025-03", {"2025-01", "2025-02", "2025-03"}},
      {"2024-11", "2025-02", {"2024-11", "2024-12", "2025-01", "2025-02"}},
      {"2025-05", "2025-02", {"2025-05"}},
      {"2025", std::nullopt, {}},
      {"2025-13", std::nullopt, {}},
      {"2025-ab", std::nullopt, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.period);
    FilingDb db;
    db::decl::record_declaration_filing(*db.pool, "c1", "D300", c.period, c.last, false,
                                        std::string("/tmp/x.xml"));
    EXPECT_EQ(db.filings(), 1);
    std::vector<std::string> expected;
    for (const auto& m : c.locked) expected.push_back(m + " declaration:D300");
    EXPECT_EQ(db.locks(), expected);
  }
}

TEST(DeclarationFiling, KeepsAUserLockAndAddsARowPerExport) {
  FilingDb db;
  db::insert_period_lock(*db.pool, "c1", "2025-03", "manual", std::string("u1"), std::nullopt);
  for (int i = 0; i < 2; ++i)
    db::decl::record_declaration_filing(*db.pool, "c1", "D300", "2025-03", std::nullopt, i == 1,
                                        std::nullopt);
  EXPECT_EQ(db.filings(), 2);
  EXPECT_EQ(db.locks(), std::vector<std::string>{"2025-03 manual"});
  const auto rows = db::decl::list_declaration_filings(*db.pool, "c1");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].anaf_status, "EXPORTED");
  EXPECT_TRUE(rows[0].is_rectificative || rows[1].is_rectificative);
}

TEST(DeclarationFiling, AFailingLockInsertLeavesNoFilingAndIsReported) {
  FilingDb db;
  db.exec(
      "CREATE TRIGGER refuse_lock BEFORE INSERT ON period_locks WHEN NEW.period = '2025-02' "
      "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
  EXPECT_THROW(db::decl::record_declaration_filing(*db.pool, "c1", "D300", "2025-01",
                                                   std::string("2025-03"), false, std::nullopt),
               AppError);
  EXPECT_EQ(db.filings(), 0);
  EXPECT_TRUE(db.locks().empty());
}

TEST(DeclarationFiling, DeclaredMonthsRefuseBoundsThatAreNoMonthOrReversed) {
  EXPECT_EQ(db::decl::declared_months("2025-11-01", "2026-01-31"),
            (std::vector<std::string>{"2025-11", "2025-12", "2026-01"}));
  for (const auto& [a, b] :
       std::vector<std::pair<const char*, const char*>>{{"2025-13-01", "2025-13-31"},
                                                        {"2025-00", "2025-01"},
                                                        {"2025-03", "2025-02"},
                                                        {"2025", "2025-01"},
                                                        {"2025-01", "x"}}) {
    SCOPED_TRACE(std::string(a) + " " + b);
    try {
      db::decl::declared_months(a, b);
      FAIL();
    } catch (const AppError& e) {
      EXPECT_EQ(e.kind(), ErrorKind::Validation);
    }
  }
}

// The export write path, with a fake validator kit.
struct ExportFixture : ::testing::Test {
  FilingDb db;
  testing::TempDir out;
  std::string dest = (out.path() / "d300.xml").string();

  DeclarationExport request(bool override = false) {
    DeclarationExport r;
    r.company_id = "c1";
    r.validator_kind = DeclKind::D300;
    r.kind = "D300";
    r.period = "2026-01";
    r.last_period = "2026-03";
    r.dest_path = dest;
    r.skip_duk_override = override;
    r.months = {"2026-01", "2026-02", "2026-03"};
    return r;
  }
};

TEST_F(ExportFixture, ARefusedRunWritesNothingAndGivesBackOnlyItsOwnLocks) {
  db::insert_period_lock(*db.pool, "c1", "2026-02", "manual", std::nullopt, std::nullopt);
  FakeKit kit("printf 'E: rd. 9 invalid\\n' > \"$7\"; echo Erori");
  bool locked_while_building = false;
  const ExportResult r = export_declaration(*db.pool, {kit.root()}, request(), [&](auto&) {
    locked_while_building = db::check_period_lock(*db.pool, "c1", "2026-01") &&
                            db::check_period_lock(*db.pool, "c1", "2026-03");
    return std::string("<d/>");
  });
  EXPECT_TRUE(locked_while_building);
  EXPECT_FALSE(r.written);
  EXPECT_EQ(r.path, "");
  EXPECT_TRUE(r.duk_available);
  EXPECT_FALSE(r.duk_passed);
  ASSERT_EQ(r.issues.size(), 1u);
  EXPECT_FALSE(fs::exists(dest));
  EXPECT_EQ(db.filings(), 0);
  EXPECT_EQ(db.locks(), std::vector<std::string>{"2026-02 manual"});
}

TEST_F(ExportFixture, AnOverrideWritesRecordsAndLocksWithTheIssues) {
  FakeKit kit("printf 'E: rd. 9 invalid\\n' > \"$7\"; echo Erori");
  const ExportResult r = export_declaration(*db.pool, {kit.root()}, request(true),
                                            [](auto&) { return std::string("<d/>"); });
  EXPECT_TRUE(r.written);
  EXPECT_EQ(r.path, dest);
  EXPECT_FALSE(r.duk_passed);
  EXPECT_EQ(r.issues.size(), 1u);
  std::ifstream in(dest);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "<d/>");
  EXPECT_EQ(db.filings(), 1);
  EXPECT_EQ(db.locks().size(), 3u);
  for (const auto& f : fs::directory_iterator(out.path()))
    EXPECT_EQ(f.path().filename(), "d300.xml");  // no staged copy left behind
}

TEST_F(ExportFixture, AMissingKitWritesUnvalidatedWithAWarning) {
  testing::TempDir empty;
  const ExportResult r = export_declaration(*db.pool, {empty.path()}, request(),
                                            [](auto&) { return std::string("<d/>"); });
  EXPECT_TRUE(r.written);
  EXPECT_FALSE(r.duk_available);
  EXPECT_FALSE(r.duk_passed);
  ASSERT_EQ(r.issues.size(), 1u);
  EXPECT_EQ(r.issues[0].severity, "warning");
  EXPECT_EQ(r.issues[0].code, "DUK");
  EXPECT_EQ(db.filings(), 1);
}

TEST_F(ExportFixture, AFailedBuildGivesTheLocksBack) {
  testing::TempDir empty;
  EXPECT_THROW(export_declaration(*db.pool, {empty.path()}, request(),
                                  [](auto&) -> std::string { throw AppError::validation("x"); }),
               AppError);
  EXPECT_TRUE(db.locks().empty());
  EXPECT_FALSE(fs::exists(dest));
}

TEST_F(ExportFixture, AFilingThatCannotBeRecordedIsAnErrorIssue) {
  db.exec(
      "CREATE TRIGGER refuse_filing BEFORE INSERT ON declaration_filings BEGIN SELECT "
      "RAISE(ABORT, 'disk full'); END");
  FakeKit kit("echo ok > \"$7\"");
  const ExportResult r = export_declaration(*db.pool, {kit.root()}, request(),
                                            [](auto&) { return std::string("<d/>"); });
  EXPECT_TRUE(r.written);
  EXPECT_TRUE(r.duk_passed);
  ASSERT_EQ(r.issues.size(), 1u);
  EXPECT_EQ(r.issues[0].severity, "error");
  EXPECT_EQ(r.issues[0].code, "FILING");
  // The file is declared: the months it locked before reading stay locked.
  EXPECT_EQ(db.locks().size(), 3u);
}

TEST_F(ExportFixture, ADestinationOutsideTheRulesIsRefusedBeforeAnyLock) {
  testing::TempDir empty;
  auto r = request();
  r.dest_path = "relative/d300.xml";
  EXPECT_THROW(
      export_declaration(*db.pool, {empty.path()}, r, [](auto&) { return std::string("<d/>"); }),
      AppError);
  EXPECT_TRUE(db.locks().empty());
}

}  // namespace
}  // namespace tovanel::decl
