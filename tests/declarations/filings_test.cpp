#include "db/declarations/filings.hpp"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>
#include <sys/wait.h>

#include "db/companies/companies.hpp"
#include "db/period_locks.hpp"
#include "domain/declarations/export.hpp"
#include "domain/declarations/saft/saft.hpp"
#include "error/app_error.hpp"
#include "support/fake_kit.hpp"
#include "support/migrated_db.hpp"
#include "util/dates.hpp"

namespace tovanel::domain {
namespace {

namespace fs = std::filesystem;
using testing::FakeKit;

struct FilingDb : testing::MigratedDb {
  FilingDb() {
    exec(
        "INSERT INTO companies (id, cui, legal_name, address, city, county, phone, "
        "contact_person) VALUES ('c1', '14399840', 'Alfa SRL', 'Str. A 1', 'Cluj-Napoca', 'CJ', "
        "'0264000000', 'Ana Pop')");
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
    db::record_declaration_filing(*db.pool, "c1", "D300", c.period, c.last, false,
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
    db::record_declaration_filing(*db.pool, "c1", "D300", "2025-03", std::nullopt, i == 1,
                                  std::nullopt);
  EXPECT_EQ(db.filings(), 2);
  // The user's lock stays as it was; the return adds the lock of what it declares.
  EXPECT_EQ(db.locks(), (std::vector<std::string>{"2025-03 declaration:D300", "2025-03 manual"}));
  const auto rows = db::list_declaration_filings(*db.pool, "c1");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].anaf_status, "EXPORTED");
  EXPECT_TRUE(rows[0].is_rectificative || rows[1].is_rectificative);
}

TEST(DeclarationFiling, AFailingLockInsertLeavesNoFilingAndIsReported) {
  FilingDb db;
  db.exec(
      "CREATE TRIGGER refuse_lock BEFORE INSERT ON period_locks WHEN NEW.period = '2025-02' "
      "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
  EXPECT_THROW(db::record_declaration_filing(*db.pool, "c1", "D300", "2025-01",
                                             std::string("2025-03"), false, std::nullopt),
               AppError);
  EXPECT_EQ(db.filings(), 0);
  EXPECT_TRUE(db.locks().empty());
}

TEST(DeclarationFiling, DeclaredMonthsRefuseBoundsThatAreNoMonthOrReversed) {
  EXPECT_EQ(db::declared_months("2025-11-01", "2026-01-31"),
            (std::vector<std::string>{"2025-11", "2025-12", "2026-01"}));
  for (const auto& [a, b] :
       std::vector<std::pair<const char*, const char*>>{{"2025-13-01", "2025-13-31"},
                                                        {"2025-00", "2025-01"},
                                                        {"2025-03", "2025-02"},
                                                        {"2025", "2025-01"},
                                                        {"2025-01", "x"}}) {
    SCOPED_TRACE(std::string(a) + " " + b);
    try {
      db::declared_months(a, b);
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

  db::ExportJournal journal(const std::string& staged_suffix) {
    return {dest + staged_suffix, dest, "2026-01", std::nullopt, false, true};
  }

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
    locked_while_building = db::check_period_lock(*db.pool, "c1", "2026-01", db::Booking::kVat) &&
                            db::check_period_lock(*db.pool, "c1", "2026-03", db::Booking::kVat);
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

std::string filings_read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs one export in a child process on a pool of its own; `kill_after` ends it with
// SIGKILL. Answers the exit status (-1 when killed).
template <class Run>
int export_in_child(const fs::path& db_file, Run&& run,
                    std::optional<std::chrono::microseconds> kill_after = std::nullopt) {
  const pid_t child = fork();
  if (child == 0) {
    // A child killed mid-run leaves its validator's private folder: keep it in the test's own.
    ::setenv("TMPDIR", db_file.parent_path().c_str(), 1);
    try {
      auto pool = db::Pool::open(db_file);
      run(*pool);
    } catch (...) {
      _exit(2);
    }
    _exit(0);
  }
  if (kill_after) {
    std::this_thread::sleep_for(*kill_after);
    ::kill(child, SIGKILL);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// An export cut off before its rename leaves its months locked by itself and its staged
// file; the next start gives both back, so the month takes journals and invoices again.
TEST_F(ExportFixture, AnExportCutOffBeforeItsRenameIsUndoneAtStart) {
  testing::TempDir empty;
  const fs::path file = db.dir.path() / "data.db";
  EXPECT_EQ(export_in_child(file,
                            [&](db::Pool& pool) {
                              export_declaration_file(pool, {empty.path()}, request(),
                                                      [](const fs::path& staged, auto&) {
                                                        std::ofstream(staged) << "<D300 partial";
                                                        _exit(0);
                                                      });
                            }),
            0);
  EXPECT_EQ(db.locks("declaration-pending:%").size(), 3u);
  EXPECT_TRUE(db::check_period_lock(*db.pool, "c1", "2026-02", db::Booking::kVat));
  std::size_t staged = 0;
  for (const auto& f : fs::directory_iterator(out.path()))
    staged += f.path().filename().string().find(".tmp-") != std::string::npos;
  EXPECT_EQ(staged, 1u);

  EXPECT_EQ(db::settle_interrupted_exports(*db.pool), 1u);
  EXPECT_TRUE(db.locks().empty());
  EXPECT_TRUE(fs::is_empty(out.path()));
  EXPECT_EQ(db.filings(), 0);
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM declaration_exports"), 0);

  // A file at the destination that the export did not rename there is not its own: the
  // lock goes, the file stays.
  db::take_declaration_locks(*db.pool, "c1", "D300", {"2026-01"}, journal(".tmp-x"));
  std::ofstream(dest) << "<D300/>";
  db.exec("UPDATE declaration_exports SET process_token = 'dead'");
  EXPECT_EQ(db::settle_interrupted_exports(*db.pool), 1u);
  EXPECT_TRUE(db.locks().empty());
  EXPECT_EQ(filings_read(dest), "<D300/>");
  EXPECT_EQ(db.filings(), 0);
  // A lock of an export this process still runs is left alone.
  db::take_declaration_locks(*db.pool, "c1", "D300", {"2026-01"}, journal(".tmp-y"));
  EXPECT_EQ(db::settle_interrupted_exports(*db.pool), 0u);
  EXPECT_EQ(db.locks("declaration-pending:%").size(), 1u);
}

// Killed after the rename and before the filing: the next start finds the file whole in
// place and records its filing, so the month is filed and locked, never a file without one.
TEST_F(ExportFixture, AnExportKilledAfterItsRenameIsFiledAtStart) {
  testing::TempDir empty;
  const fs::path file = db.dir.path() / "data.db";
  EXPECT_EQ(export_in_child(file,
                            [&](db::Pool& pool) {
                              auto r = request();
                              r.after_rename = [] { _exit(0); };
                              export_declaration(pool, {empty.path()}, r,
                                                 [](auto&) { return std::string("<D300/>"); });
                            }),
            0);
  EXPECT_EQ(filings_read(dest), "<D300/>");
  EXPECT_EQ(db.filings(), 0);
  EXPECT_EQ(db.locks("declaration-pending:%").size(), 3u);

  EXPECT_EQ(db::settle_interrupted_exports(*db.pool), 1u);
  EXPECT_EQ(db.filings(), 1);
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM declaration_filings WHERE kind = 'D300' AND period = "
                      "'2026-01' AND file_path = '" +
                      dest + "'"),
            1);
  EXPECT_EQ(db.locks(),
            (std::vector<std::string>{"2026-01 declaration:D300", "2026-02 declaration:D300",
                                      "2026-03 declaration:D300"}));
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM declaration_exports"), 0);
}

// A pending lock taken in the very second of a restart belongs to a dead process all the
// same: the start releases it, and an export that finds one takes the month over with a
// lock and a filing of its own.
TEST_F(ExportFixture, ADeadProcessesLockIsToldByItsTokenNotByTheClock) {
  testing::TempDir empty;
  const fs::path file = db.dir.path() / "data.db";
  const auto die_building = [&](db::Pool& pool) {
    export_declaration(pool, {empty.path()}, request(), [](auto&) -> std::string { _exit(0); });
  };
  ASSERT_EQ(export_in_child(file, die_building), 0);
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM period_locks WHERE source LIKE "
                      "'declaration-pending:%' AND locked_at >= strftime('%s','now') - 1"),
            3);
  EXPECT_EQ(db::settle_interrupted_exports(*db.pool), 1u);
  EXPECT_TRUE(db.locks().empty());

  ASSERT_EQ(export_in_child(file, die_building), 0);
  const ExportResult r = export_declaration(*db.pool, {empty.path()}, request(),
                                            [](auto&) { return std::string("<D300/>"); });
  EXPECT_TRUE(r.written);
  EXPECT_EQ(db.filings(), 1);
  EXPECT_EQ(db.locks(),
            (std::vector<std::string>{"2026-01 declaration:D300", "2026-02 declaration:D300",
                                      "2026-03 declaration:D300"}));
  // Nothing of the dead export is left for the next start to take away.
  EXPECT_EQ(db::settle_interrupted_exports(*db.pool), 0u);
  EXPECT_EQ(db.locks().size(), 3u);
}

// Killed at random points of each kind of write (the file built in memory, the file
// streamed by the SAF-T writer): after the start's recovery the month is either filed
// with its whole file or free, no lock without a filing and nothing half written.
TEST_F(ExportFixture, RandomKillsLeaveAFilingOrNothing) {
  FakeKit d300_kit("echo ok > \"$7\"");
  FakeKit d406_kit("echo ok > \"$7\"", "D406");
  const fs::path file = db.dir.path() / "data.db";
  const db::Company company = db::fetch_company(*db.pool, "c1");
  const std::string text = "<D300>" + std::string(400000, 'x') + "</D300>";
  struct Kind {
    std::string label;
    std::function<void(db::Pool&)> run;
  };
  const Kind kinds[] = {
      {"built in memory",
       [&](db::Pool& pool) {
         export_declaration(pool, {d300_kit.root()}, request(), [&](auto&) { return text; });
       }},
      {"streamed",
       [&](db::Pool& pool) {
         auto r = request();
         r.validator_kind = DeclKind::D406;
         r.kind = "SAFT";
         export_declaration_file(pool, {d406_kit.root()}, r, [&](const fs::path& staged, auto&) {
           write_saft_audit_file(pool, company, {"2026-01-01", "2026-03-31", SaftKind::Quarter},
                                 staged);
         });
       }},
  };
  std::mt19937 random(20261217);
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.label);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(export_in_child(file, kind.run), 0);
    const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - start);
    const std::string complete = filings_read(dest);
    ASSERT_FALSE(complete.empty());
    std::uniform_int_distribution<long> at(0, whole.count() * 11 / 10);
    int filed = 0, free = 0;
    for (int kill = 0; kill < 22; ++kill) {
      db.exec("DELETE FROM declaration_filings; DELETE FROM period_locks");
      fs::remove(dest);
      const std::chrono::microseconds after(at(random));
      export_in_child(file, kind.run, after);
      db::settle_interrupted_exports(*db.pool);
      SCOPED_TRACE("killed after " + std::to_string(after.count()) + " us");
      EXPECT_TRUE(db.locks("declaration-pending:%").empty());
      if (db.filings() == 1) {
        ++filed;
        EXPECT_EQ(db.locks().size(), 3u);
        EXPECT_EQ(filings_read(dest), complete);
      } else {
        ++free;
        EXPECT_EQ(db.filings(), 0);
        EXPECT_TRUE(db.locks().empty());
        EXPECT_FALSE(fs::exists(dest)) << "a file without its filing";
      }
      for (const auto& f : fs::directory_iterator(out.path()))
        EXPECT_EQ(f.path().filename(), "d300.xml") << "left beside the destination";
    }
    EXPECT_GT(free, 0);
    RecordProperty(kind.label + " filed", filed);
  }
}

// A second export of the company waits for the first, instead of finding its months locked
// halfway; another company's does not wait.
TEST(ExportTurnTest, ExportsOfOneCompanyTakeTurns) {
  std::atomic<int> inside{0};
  std::atomic<int> most{0};
  auto run = [&](const std::string& company) {
    const ExportTurn turn(company);
    const ExportTurn again(company);  // the same thread takes it again
    const int now = ++inside;
    most = std::max(most.load(), now);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    --inside;
  };
  std::thread a(run, "c1"), b(run, "c1");
  a.join();
  b.join();
  EXPECT_EQ(most.load(), 1);
  most = 0;
  {
    const ExportTurn held("c1");
    std::thread other(run, "c2");
    other.join();  // would never end if c2 waited for c1
  }
  EXPECT_EQ(most.load(), 1);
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
}  // namespace tovanel::domain
