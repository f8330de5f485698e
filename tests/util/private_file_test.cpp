#include "util/private_file.hpp"

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <sys/resource.h>

#include "error/app_error.hpp"
#include "support/test_env.hpp"

namespace tovanel::util {
namespace {

namespace fs = std::filesystem;

std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::size_t entries(const fs::path& dir) {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++n;
  return n;
}

TEST(PrivateFile, ALinkAtTheTargetIsReplacedNeverFollowed) {
  testing::TempDir tmp;
  const fs::path books = tmp.path() / "data.db";
  std::ofstream(books) << "the books";
  const fs::path target = tmp.path() / "d300.xml";
  fs::create_symlink(books, target);
  write_private(target, "<D300/>");
  EXPECT_EQ(read_all(books), "the books");
  EXPECT_FALSE(fs::is_symlink(target));
  EXPECT_EQ(read_all(target), "<D300/>");

  fs::remove(target);
  fs::create_symlink(books, target);
  std::ofstream(tmp.path() / "source.xml") << "<copy/>";
  copy_private(tmp.path() / "source.xml", target);
  EXPECT_EQ(read_all(books), "the books");
  EXPECT_EQ(read_all(target), "<copy/>");
  EXPECT_EQ(entries(tmp.path()), 3u);  // no temporary file left
}

// A write the disk cannot take (here a file-size limit, as a full disk would) leaves the
// old file whole and no temporary file, and says in Romanian what to do.
TEST(PrivateFile, AFailedWriteLeavesTheOldFileAndNoTemporary) {
  testing::TempDir tmp;
  const fs::path target = tmp.path() / "jurnal.csv";
  std::ofstream(target) << "old";
  struct rlimit old_limit {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  const auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old_limit;
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string failure;
  try {
    write_private(target, std::string(100000, 'x'));
  } catch (const AppError& e) {
    failure = e.text();
  }
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  ::signal(SIGXFSZ, old_handler);
  EXPECT_NE(failure.find("jurnal.csv"), std::string::npos) << failure;
  EXPECT_EQ(read_all(target), "old");
  EXPECT_EQ(entries(tmp.path()), 1u);
  EXPECT_NE(file_error_text(target, ENOSPC).find("Eliberați spațiu"), std::string::npos);
}

// The descriptors of this process still open on `path` after it was replaced.
int held_replaced(const fs::path& path) {
  int held = 0;
  for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    const fs::path to = fs::read_symlink(e.path(), ec);
    if (!ec && to.string() == path.string() + " (deleted)") ++held;
  }
  return held;
}

// A large file replaced is freed apart from the rename, and let go of soon after: the
// target holds the new bytes at once, and another name of the old file keeps it whole.
TEST(PrivateFile, AReplacedLargeFileIsLetGo) {
  testing::TempDir tmp;
  const fs::path target = tmp.path() / "d406.xml";
  { std::ofstream(target) << "old"; }
  fs::resize_file(target, std::uintmax_t{48} << 20);
  write_private(target, "<AuditFile/>");
  EXPECT_EQ(read_all(target), "<AuditFile/>");
  for (int k = 0; k < 500 && held_replaced(target) > 0; ++k)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(held_replaced(target), 0);

  fs::resize_file(target, std::uintmax_t{48} << 20);
  fs::create_hard_link(target, tmp.path() / "copie.xml");
  write_private(target, "<New/>");
  EXPECT_EQ(read_all(target), "<New/>");
  EXPECT_EQ(fs::file_size(tmp.path() / "copie.xml"), std::uintmax_t{48} << 20);
  EXPECT_EQ(entries(tmp.path()), 2u);
}

}  // namespace
}  // namespace tovanel::util
