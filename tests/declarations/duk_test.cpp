#include "domain/declarations/duk.hpp"

#include <filesystem>

#include <gtest/gtest.h>

#include "error/app_error.hpp"
#include "support/fake_kit.hpp"

namespace tovanel::domain {
namespace {

namespace fs = std::filesystem;
using testing::FakeKit;

struct OutcomeCase {
  const char* name;
  const char* script;
  bool passed;
  std::vector<std::pair<std::string, std::string>> issues;  // severity, message start
};

TEST(DukRun, OutcomesOfTheValidator) {
  const std::vector<OutcomeCase> cases = {
      {"ok", "printf 'ok\\n' > \"$7\"; echo 'Validare fara erori'", true, {}},
      {"ok without verdict", "printf '  OK ' > \"$7\"", true, {}},
      {"remarks only",
       "printf 'A: Suma nu se încadrează în plaja uzuală\\n' > \"$7\"; echo 'Atentionari'",
       true,
       {{"warning", "Suma nu se încadrează în plaja uzuală"}}},
      {"errors",
       "printf 'E: Suma de control invalidă\\n  rândul 2\\n\\nF: lipsește totalPlata_A\\n"
       "A: atenție\\n' > \"$7\"; echo 'Erori'",
       false,
       {{"error", "Suma de control invalidă rândul 2"},
        {"error", "lipsește totalPlata_A"},
        {"warning", "atenție"}}},
      {"no output", "exit 3", false, {{"error", "Validatorul oficial ANAF nu a produs"}}},
      {"refusal without blocks",
       "echo 'Fisierul nu poate fi citit'; echo 'Erori' ",
       false,
       {{"error", "Validatorul oficial ANAF a respins declarația: Fisierul nu poate fi citit"}}},
      {"error block with a pass verdict",
       "printf 'E: x\\n' > \"$7\"; echo 'fara erori'",
       false,
       {{"error", "x"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeKit kit(c.script);
    const DukOutcome o = run_duk_validation(kit.root(), DeclKind::D300, "<x/>");
    EXPECT_TRUE(o.available);
    EXPECT_EQ(o.passed, c.passed);
    ASSERT_EQ(o.issues.size(), c.issues.size());
    for (std::size_t i = 0; i < c.issues.size(); ++i) {
      EXPECT_EQ(o.issues[i].severity, c.issues[i].first);
      EXPECT_EQ(o.issues[i].code, "DUK");
      EXPECT_EQ(o.issues[i].message.rfind(c.issues[i].second, 0), 0u) << o.issues[i].message;
    }
  }
}

TEST(DukRun, HandsTheFixedCommandLineAndRemovesItsFolderWhole) {
  FakeKit kit(
      "[ \"$1\" = -Djava.awt.headless=true ] && [ \"$2\" = -jar ] && [ \"$4\" = -v ] && "
      "[ \"$5\" = D300 ] || exit 0\n"
      "grep -q '<d300/>' \"$6\" || exit 0\n"
      "touch \"$6.log\" \"$(dirname \"$6\")/validator.trc\"; echo ok > \"$7\"");
  const DukOutcome first = run_duk_validation(kit.root(), DeclKind::D300, "<d300/>");
  const DukOutcome second = run_duk_validation(kit.root(), DeclKind::D300, "<d300/>");
  EXPECT_TRUE(first.passed);
  EXPECT_TRUE(second.passed);
  const auto folders = kit.folders();
  ASSERT_EQ(folders.size(), 2u);
  EXPECT_NE(folders[0], folders[1]);
  for (const auto& f : folders) EXPECT_FALSE(fs::exists(f)) << f;
}

TEST(DukRun, AHangingValidatorIsKilled) {
  FakeKit kit("sleep 30 & sleep 30");
  const DukOutcome o =
      run_duk_validation(kit.root(), DeclKind::D300, "<x/>", std::chrono::milliseconds(300));
  EXPECT_TRUE(o.available);
  EXPECT_FALSE(o.passed);
  ASSERT_EQ(o.issues.size(), 1u);
  EXPECT_EQ(o.issues[0].severity, "error");
  EXPECT_NE(o.issues[0].message.find("a fost oprit"), std::string::npos);
  for (const auto& f : kit.folders()) EXPECT_FALSE(fs::exists(f));
}

TEST(DukRun, AnyMissingKitFileIsNotAvailable) {
  for (const char* missing :
       {"duk/lib/D300Validator.jar", "duk/DUKIntegrator.jar", "jre-min/bin/java"}) {
    SCOPED_TRACE(missing);
    FakeKit kit("echo ok > \"$7\"");
    fs::remove(kit.root() / missing);
    const DukOutcome o = run_duk_validation(kit.root(), DeclKind::D300, "<x/>");
    EXPECT_FALSE(o.available);
    EXPECT_FALSE(o.passed);
    EXPECT_TRUE(o.issues.empty());
    EXPECT_TRUE(kit.folders().empty());
  }
  // Another kind's validator archive does not stand in for the one asked.
  FakeKit kit("echo ok > \"$7\"");
  EXPECT_FALSE(run_duk_validation(kit.root(), DeclKind::D205, "<x/>").available);
}

TEST(DukRun, ARuntimeThatCannotStartIsAnError) {
  FakeKit kit("echo ok");
  fs::permissions(kit.root() / "jre-min" / "bin" / "java", fs::perms::owner_read);
  try {
    run_duk_validation(kit.root(), DeclKind::D300, "<x/>");
    FAIL() << "expected an error";
  } catch (const AppError& e) {
    EXPECT_EQ(e.kind(), ErrorKind::Other);
    EXPECT_NE(std::string(e.what()).find("Nu pot porni DUKIntegrator"), std::string::npos);
  }
}

TEST(DukRun, KitRootIsTheResourcesSubfolderWhenItHoldsTheKit) {
  testing::TempDir dir;
  EXPECT_EQ(resolve_duk_dir(dir.path()), dir.path());
  fs::create_directories(dir.path() / "resources" / "duk");
  EXPECT_EQ(resolve_duk_dir(dir.path()), dir.path() / "resources");
}

}  // namespace
}  // namespace tovanel::domain
