#include "shell/grant.hpp"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

#include "core/kept_file.hpp"
#include "shell/plugins.hpp"
#include "support/test_env.hpp"

namespace fs = std::filesystem;
using tovanel::shell::Grant;
using tovanel::shell::ScopeRoots;

namespace {

struct GrantFixture : ::testing::Test {
  tovanel::testing::TempDir tmp;
  fs::path root = fs::canonical(tmp.path());
  ScopeRoots roots{root / "data",      root / "config",    root / "cache",  root / "tmp",
                   root / "Downloads", root / "Documents", root / "Desktop"};
  void SetUp() override {
    for (const auto& d : {roots.app_data, roots.app_config, roots.app_cache, roots.temp,
                          roots.download, roots.document, roots.desktop, root / "elsewhere"})
      fs::create_directories(d);
    std::ofstream(roots.app_data / "data.db") << "db";
  }
};

TEST_F(GrantFixture, PluginCommandsAndScopes) {
  Grant grant(roots);
  std::string data = roots.app_data.string(), tmpd = roots.temp.string(),
              docs = roots.document.string(), out = (root / "elsewhere").string();
  struct Case {
    std::string command, target;
    bool allowed;
  } cases[] = {
      {"plugin:opener|open_url", "mailto:office@example.ro", true},
      {"plugin:opener|open_url", "https://example.ro/", true},
      {"plugin:opener|open_url", "file:///etc/passwd", false},
      {"plugin:opener|open_url", "javascript:alert(1)", false},
      {"plugin:clipboard-manager|write_text", "", true},
      {"plugin:clipboard-manager|read_text", "", false},
      {"plugin:process|exit", "", true},
      {"plugin:process|restart", "", false},
      {"plugin:window|theme", "", true},
      {"plugin:window|set_title", "", false},
      {"plugin:shell|execute", "", false},
      {"plugin:http|fetch", "", false},
      {"plugin:autostart|enable", "", false},
      {"plugin:fs|read_file", tmpd + "/export.xml", true},
      {"plugin:fs|write_file", docs + "/d394.xml", true},
      {"plugin:fs|read_text_file", docs + "/notes.txt", false},
      {"plugin:fs|read_text_file", data + "/logs/zelvoran.log", true},
      // Sizes of documents: the same scope as reading them.
      {"plugin:fs|stat", tmpd + "/export.pdf", true},
      {"plugin:fs|stat", data + "/archive/f.xml", true},
      {"plugin:fs|stat", docs + "/notes.txt", false},
      {"plugin:fs|stat", data + "/data.db", false},
      {"plugin:fs|stat", out + "/x", false},
      // The database and the data folder stay out of the page's reach.
      {"plugin:fs|read_file", data + "/data.db", false},
      {"plugin:fs|read_file", data + "/data.db-wal", false},
      {"plugin:fs|write_file", data + "/data.db", false},
      // Nor any copy of the books the program leaves beside them.
      {"plugin:fs|read_file", data + "/data.db.bak", false},
      {"plugin:fs|read_text_file", data + "/data.db.bak", false},
      {"plugin:fs|stat", data + "/data.db.bak", false},
      {"plugin:opener|open_path", data + "/data.db.bak", false},
      {"plugin:fs|read_file", data + "/.data.db.restore-Ab12Cd/previous/data.db", false},
      {"plugin:fs|read_file", data + "/zelvoran_snapshot_20260101_120000_Ab12Cd", false},
      {"plugin:fs|read_file", data + "/data_restore_check.db", false},
      {"plugin:fs|read_file", data + "/documents/data.db.txt", true},
      {"plugin:fs|write_text_file", data + "/settings.json", false},
      {"plugin:fs|write_file", out + "/x", false},
      {"plugin:fs|write_file", "relative/path.xml", false},
      {"plugin:fs|write_file", "", false},
      // ".." is resolved before the scope test.
      {"plugin:fs|write_file", docs + "/../elsewhere/x", false},
      {"plugin:fs|read_file", tmpd + "/../data/data.db", false},
      {"plugin:fs|write_file", docs + "/sub/../ok.xml", true},
      {"plugin:opener|open_path", docs + "/export.pdf", true},
      {"plugin:opener|open_path", "/etc/passwd", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(grant.decide(c.command, c.target).allowed, c.allowed) << c.command << " " << c.target;
}

TEST_F(GrantFixture, SymbolicLinkOutOfAScopeIsRefused) {
  Grant grant(roots);
  fs::create_symlink(root / "elsewhere", roots.temp / "link");
  fs::create_symlink(roots.app_data, roots.document / "data-link");
  EXPECT_FALSE(grant.decide("plugin:fs|write_file", (roots.temp / "link" / "x").string()).allowed);
  EXPECT_FALSE(grant.decide("plugin:fs|read_file", (roots.temp / "link" / "x").string()).allowed);
  EXPECT_FALSE(
      grant.decide("plugin:fs|write_file", (roots.document / "data-link" / "data.db").string())
          .allowed);
  EXPECT_FALSE(
      grant.decide("plugin:fs|write_file", (roots.document / "data-link" / "new.txt").string())
          .allowed);
}

TEST_F(GrantFixture, PathPickedInADialogIsReachableButNeverTheDataFolder) {
  Grant grant(roots);
  auto picked = (root / "elsewhere" / "import.csv").string();
  EXPECT_FALSE(grant.decide("plugin:fs|read_text_file", picked).allowed);
  grant.remember_picked(picked);
  EXPECT_TRUE(grant.decide("plugin:fs|read_text_file", picked).allowed);
  EXPECT_TRUE(grant.decide("plugin:fs|write_text_file", picked).allowed);
  EXPECT_FALSE(grant.decide("plugin:fs|read_text_file", picked + ".other").allowed);

  auto db = (roots.app_data / "data.db").string();
  grant.remember_picked(db);
  EXPECT_FALSE(grant.decide("plugin:fs|write_file", db).allowed);
  EXPECT_FALSE(grant.decide("plugin:fs|read_file", db).allowed);
}

TEST_F(GrantFixture, StatAnswersTheFileInformationWithinTheScope) {
  Grant grant(roots);
  tovanel::shell::PluginHost host(grant, {});
  std::ofstream(roots.temp / "f.pdf") << "12345";
  auto stat = [&](const fs::path& path) {
    tovanel::shell::IpcAnswer out;
    const nlohmann::json payload{{"path", path.string()}};
    if (!grant.decide("plugin:fs|stat", path.string()).allowed) return nlohmann::json("refused");
    host.handle({"", "plugin:fs|stat", payload}, [&](tovanel::shell::IpcAnswer a) { out = a; });
    return out.ok ? nlohmann::json::parse(out.json) : nlohmann::json(out.json);
  };
  const auto info = stat(roots.temp / "f.pdf");
  EXPECT_EQ(info["size"], 5);
  EXPECT_EQ(info["isFile"], true);
  EXPECT_EQ(info["isDirectory"], false);
  EXPECT_GT(info["mtime"].get<std::int64_t>(), 1600000000000);
  EXPECT_EQ(stat(roots.temp)["isDirectory"], true);
  EXPECT_EQ(stat(roots.app_data / "data.db"), "refused");
  EXPECT_NE(stat(roots.temp / "missing.pdf").get<std::string>().find("cannot stat"),
            std::string::npos);
}

// The page reads the documents the books name through the file plugin: what is no regular
// file, or is past the cap, is refused at once in Romanian, never waited on.
TEST_F(GrantFixture, ReadsOfTheFilePluginAreRegularFilesWithinTheCap) {
  Grant grant(roots);
  tovanel::shell::PluginHost host(grant, {});
  const fs::path fifo = roots.temp / "fifo.xml";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path huge = roots.temp / "huge.pdf";
  std::ofstream(huge).close();
  fs::resize_file(huge, tovanel::kKeptFileMaxBytes + 1);
  std::ofstream(roots.temp / "ok.xml") << "<a/>";
  auto read = [&](const fs::path& path) {
    tovanel::shell::IpcAnswer out;
    host.handle({"", "plugin:fs|read_text_file", nlohmann::json{{"path", path.string()}}},
                [&](tovanel::shell::IpcAnswer a) { out = a; });
    return out;
  };
  EXPECT_EQ(read(roots.temp / "ok.xml").json, "\"<a/>\"");
  for (const auto& [path, says] :
       {std::pair{fifo, "nu este un fișier obișnuit"}, std::pair{roots.temp, "nu este un fișier"},
        std::pair{huge, "depășește limita de 64 MiB"}}) {
    const auto answer = read(path);
    EXPECT_FALSE(answer.ok) << path;
    EXPECT_NE(answer.json.find(says), std::string::npos) << answer.json;
  }
}

TEST(PathWithin, ComparesWholeComponents) {
  EXPECT_TRUE(tovanel::shell::path_within("/a/b/c", "/a/b"));
  EXPECT_TRUE(tovanel::shell::path_within("/a/b", "/a/b"));
  EXPECT_FALSE(tovanel::shell::path_within("/a/bc", "/a/b"));
  EXPECT_FALSE(tovanel::shell::path_within("/a", "/a/b"));
}

}  // namespace
