#include "core/log.hpp"

#include <fstream>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "support/test_env.hpp"

namespace tovanel::log {
namespace {

using tovanel::testing::ScopedEnv;
using tovanel::testing::TempDir;

TEST(LogFilter, DefaultPassesInfoOfTheProgramAndOnlyWarnOfTheSqlLayer) {
  for (std::optional<std::string_view> spec :
       {std::optional<std::string_view>{}, std::optional<std::string_view>{""},
        std::optional<std::string_view>{"info,zelvoran_desktop_lib=bogus"},
        std::optional<std::string_view>{"debug,,"}, std::optional<std::string_view>{"a b=info"}}) {
    SCOPED_TRACE(spec ? std::string(*spec) : "unset");
    auto f = Filter::parse(spec);
    EXPECT_TRUE(f.allows(Level::Info, "zelvoran_desktop_lib"));
    EXPECT_TRUE(f.allows(Level::Error, "zelvoran_desktop_lib::db::pool"));
    EXPECT_FALSE(f.allows(Level::Debug, "zelvoran_desktop_lib"));
    EXPECT_FALSE(f.allows(Level::Info, "sql::query"));
    EXPECT_TRUE(f.allows(Level::Warn, "sql::query"));
    EXPECT_TRUE(f.allows(Level::Warn, "sql"));
  }
}

TEST(LogFilter, DirectivesByTargetPrefix) {
  auto f = Filter::parse("warn,zelvoran_desktop_lib::db=debug,sql=error");
  EXPECT_FALSE(f.allows(Level::Info, "zelvoran_desktop_lib"));
  EXPECT_TRUE(f.allows(Level::Debug, "zelvoran_desktop_lib::db::pool"));
  EXPECT_FALSE(f.allows(Level::Debug, "zelvoran_desktop_lib::dbx"));
  EXPECT_FALSE(f.allows(Level::Warn, "sql::pool"));
  EXPECT_TRUE(f.allows(Level::Error, "sql::pool"));
  // A directive that does not name the SQL layer leaves it at WARN.
  auto g = Filter::parse("debug");
  EXPECT_TRUE(g.allows(Level::Debug, "zelvoran_desktop_lib"));
  EXPECT_FALSE(g.allows(Level::Info, "sql::query"));
}

TEST(LogLine, FormatHasUtcMicrosecondsLevelTargetMessageAndFields) {
  Record r{Level::Warn,
           "zelvoran_desktop_lib::db::audit",
           "Failed to write",
           {{"action", "LOGIN"}, {"error", "disk full"}},
           "2026-12-15T03:23:11.000042Z"};
  EXPECT_EQ(format_line(r),
            "2026-12-15T03:23:11.000042Z  WARN zelvoran_desktop_lib::db::audit: "
            "Failed to write action=LOGIN error=\"disk full\"");
  EXPECT_NE(format_line(r, true).find("\x1b["), std::string::npos);
}

// A field and a printed text escape the same characters: DEL is a control character too.
TEST(LogLine, FieldsAndPrintedTextEscapeTheSameControlCharacters) {
  struct Case {
    std::string value, field, printed;
  };
  const Case cases[] = {
      {"a\x7f"
       "b",
       "\"a\\x7fb\"", "a\\x7fb"},
      {"\x1b[2J", "\"\\x1b[2J\"", "\\x1b[2J"},
      {"x\ny", "\"x\\ny\"", "x\\ny"},
      {"say \"hi\"", "\"say \\\"hi\\\"\"", "say \"hi\""},
      {"ș~", "ș~", "ș~"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.printed);
    Record r{Level::Info, "t", "m", {{"v", c.value}}, "T"};
    EXPECT_EQ(format_line(r), "T  INFO t: m v=" + c.field);
    EXPECT_EQ(printable(c.value), c.printed);
  }
}

std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(LogSetup, FileReceivesFilteredEventsWithoutColourAndAppends) {
  TempDir dir;
  ScopedEnv filter(kFilterEnvVar, std::nullopt);
  auto logs = dir.path() / "logs";
  std::filesystem::create_directories(logs);
  { std::ofstream(logs / "zelvoran.log") << "[2026-01-01][00:00:00][INFO][shell] earlier\n"; }

  auto path = setup(logs);
  ASSERT_TRUE(path);
  info("zelvoran_desktop_lib", "kept");
  debug("zelvoran_desktop_lib", "dropped");
  info("sql::query", "dropped too");
  warn("sql::query", "slow statement");
  install(Filter::default_filter(), {});

  auto text = read_file(*path);
  EXPECT_EQ(text.rfind("[2026-01-01][00:00:00][INFO][shell] earlier\n", 0), 0u);
  EXPECT_NE(text.find("INFO zelvoran_desktop_lib: File logging enabled path="), std::string::npos);
  EXPECT_NE(text.find("INFO zelvoran_desktop_lib: kept\n"), std::string::npos);
  EXPECT_NE(text.find("WARN sql::query: slow statement\n"), std::string::npos);
  EXPECT_EQ(text.find("dropped"), std::string::npos);
  EXPECT_EQ(text.find("\x1b["), std::string::npos);
  std::regex stamp(R"(\n\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}Z  INFO zelvoran_desktop_lib: kept)");
  EXPECT_TRUE(std::regex_search(text, stamp));
}

TEST(LogSetup, UnusableFolderFallsBackToConsoleSilently) {
  TempDir dir;
  { std::ofstream(dir.path() / "logs") << "a file where the folder should be"; }
  auto path = setup(dir.path() / "logs");
  EXPECT_FALSE(path);
  install(Filter::default_filter(), {});
}

// Every writer of zelvoran.log shares one limit: records of any size never take the file,
// nor its previous copy, past it.
TEST(LogFile, TheLimitHoldsForEveryWriterOfTheFile) {
  TempDir dir;
  auto path = dir.path() / "zelvoran.log";
  auto shell_side = RotatingFile::open(path);
  ASSERT_TRUE(shell_side);
  auto sink = file_sink(path);
  ASSERT_TRUE(sink);
  EXPECT_EQ(RotatingFile::open(path), shell_side);
  install(Filter::default_filter(), {sink});
  const std::string huge(20 * 1024 * 1024, 'n');
  for (int i = 0; i < 30; ++i) {
    info(kTargetLib, "refused", {{"command", huge}});
    shell_side->append("[shell] " + std::string(3000, 's'));
  }
  install(Filter::default_filter(), {});
  EXPECT_LE(std::filesystem::file_size(path), kLogFileLimit);
  EXPECT_LE(std::filesystem::file_size(path.string() + ".1"), kLogFileLimit);
  std::istringstream lines(read_file(path));
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), kLogLineMax + 3);
  EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST(LogFile, PrintableCutsShortAndEscapes) {
  EXPECT_EQ(printable("get_app_info"), "get_app_info");
  EXPECT_EQ(printable("a\nFAKE\r\t\x1b[31m\\", 80), "a\\nFAKE\\r\\t\\x1b[31m\\\\");
  EXPECT_EQ(printable(std::string(100, 'x'), 10), "xxxxxxxxxx…");
  // Never inside a character: "ș" is two bytes.
  EXPECT_EQ(printable("aaș", 3), "aa…");
}

TEST(LogSetup, NoColorNeedsANonEmptyValue) {
  {
    ScopedEnv e("NO_COLOR", "1");
    EXPECT_TRUE(no_color_requested());
  }
  {
    ScopedEnv e("NO_COLOR", "");
    EXPECT_FALSE(no_color_requested());
  }
  {
    ScopedEnv e("NO_COLOR", std::nullopt);
    EXPECT_FALSE(no_color_requested());
  }
}

}  // namespace
}  // namespace tovanel::log
