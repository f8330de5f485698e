#include "commands/reports/documents.hpp"

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/backend.hpp"

namespace tovanel {
namespace {

using util::Json;
namespace fs = std::filesystem;

fs::path documents(testing::Backend& b) {
  return b.db.dir.path() / "xdg" / "com.vardoni.zelvoran" / "documents";
}

std::string documents_read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

TEST(OpenDocInBrowserTest, HostileNamesAreRefusedAndNothingIsWrittenOrOpened) {
  testing::Backend b;
  auto opener = std::make_shared<RecordingOpener>();
  b.app().set_opener(opener);
  const std::string bad_name = "Date invalide: Numele fișierului nu este valid.";
  const std::string bad_ext = "Date invalide: Documentul poate fi doar un fișier .html sau .svg.";
  struct Case {
    std::string name;
    std::string message;
  };
  const Case cases[] = {
      {"../x.html", bad_name},  {"a/b.html", bad_name},
      {"a\\b.html", bad_name},  {"/etc/x.html", bad_name},
      {"..html", bad_name},     {".html", bad_name},
      {"", bad_name},           {std::string(200, 'a') + ".html", bad_name},
      {"a\nb.html", bad_name},  {std::string("a\0b.html", 8), bad_name},
      {"a\x7f.html", bad_name}, {"a\xc2\x85.html", bad_name},  // a C1 control (NEL)
      {"a\xff.html", bad_name},                                // not UTF-8
      {"x.exe", bad_ext},       {"x.html.sh", bad_ext},
      {"x", bad_ext},
  };
  for (const auto& c : cases) {
    Answer a = b.call("open_doc_in_browser", {{"html", "<p>x</p>"}, {"fileName", c.name}});
    EXPECT_EQ(a.value(), (Json{{"kind", "Validation"}, {"message", c.message}})) << c.name;
  }
  EXPECT_TRUE(opener->opened().empty());
  EXPECT_FALSE(fs::exists(documents(b)) && !fs::is_empty(documents(b)));
}

TEST(OpenDocInBrowserTest, WritesAPrivateFileThenOpensIt) {
  testing::Backend b;
  auto opener = std::make_shared<RecordingOpener>();
  b.app().set_opener(opener);
  const fs::path target = documents(b) / "ordin-de-plata-7.html";
  // A link planted where the document goes is replaced, never written through.
  const fs::path victim = b.db.dir.path() / "victim.txt";
  { std::ofstream(victim) << "keep"; }
  fs::create_directories(documents(b));
  fs::create_symlink(victim, target);

  const std::string html = "<!doctype html><p>Ordin de plată nr. 7 — 1.234,50 lei</p>";
  Answer a = b.call("open_doc_in_browser", {{"html", html}, {"fileName", "ordin-de-plata-7.html"}});
  ASSERT_TRUE(a.ok) << a.json;
  EXPECT_EQ(a.value(), target.string());
  EXPECT_FALSE(fs::is_symlink(target));
  EXPECT_EQ(documents_read_file(target), html);
  EXPECT_EQ(documents_read_file(victim), "keep");
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(documents(b).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(opener->opened().size(), 1u);
  EXPECT_EQ(opener->opened().back(), target);

  // Printing again replaces the document; SVG is accepted too; nothing temporary is left.
  ASSERT_TRUE(
      b.call("open_doc_in_browser", {{"html", "<p>2</p>"}, {"fileName", "ordin-de-plata-7.html"}})
          .ok);
  EXPECT_EQ(documents_read_file(target), "<p>2</p>");
  ASSERT_TRUE(b.call("open_doc_in_browser", {{"html", "<svg/>"}, {"fileName", "Grafic.SVG"}}).ok);
  EXPECT_EQ(std::distance(fs::directory_iterator(documents(b)), fs::directory_iterator{}), 2);

  opener->fail_with("no browser");
  EXPECT_EQ(b.call("open_doc_in_browser", {{"html", "x"}, {"fileName", "a.html"}}).value(),
            (Json{{"kind", "Other"}, {"message", "no browser"}}));
}

}  // namespace
}  // namespace tovanel
