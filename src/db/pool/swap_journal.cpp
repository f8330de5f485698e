#include "db/pool/swap_journal.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>

#include <sys/stat.h>

#include "core/log.hpp"
#include "error/app_error.hpp"
#include "util/json.hpp"
#include "util/private_file.hpp"

namespace tovanel::db {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kSwapTarget = "zelvoran_desktop_lib::commands::backup";
constexpr int kJournalVersion = 1;

std::mutex& hook_mutex() {
  static std::mutex m;
  return m;
}
std::function<void(std::size_t)>& hook() {
  static std::function<void(std::size_t)> h;
  return h;
}

void call_hook(std::size_t step) {
  std::function<void(std::size_t)> h;
  {
    std::lock_guard lock(hook_mutex());
    h = hook();
  }
  if (h) h(step);
}

bool present(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

void sync_folder(const fs::path& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::syncfs(fd);
  ::close(fd);
}

bool same_inode(const fs::path& a, const fs::path& b) {
  struct stat sa {
  }, sb{};
  return ::lstat(a.c_str(), &sa) == 0 && ::lstat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

void remove_journal(const fs::path& db_file) {
  const fs::path journal = swap_journal_path(db_file);
  if (::unlink(journal.c_str()) != 0 && errno != ENOENT) {
    throw util::io_error(journal, errno);
  }
  sync_folder(journal.parent_path());
}

SwapPlan read_journal(const fs::path& journal) {
  std::ifstream in(journal, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  const util::Json j = util::Json::parse(text.str(), nullptr, false);
  if (j.is_discarded() || !j.is_object() || j.value("version", 0) != kJournalVersion ||
      !j.contains("steps") || !j["steps"].is_array()) {
    throw AppError::io(util::file_error_text(journal, EINVAL), EINVAL);
  }
  SwapPlan plan;
  for (const auto& s : j["steps"])
    plan.steps.push_back({s.at(0).get<std::string>(), s.at(1).get<std::string>()});
  plan.pivot = j.value("pivot", std::size_t{0});
  plan.old_db = j.value("oldDb", std::string());
  plan.safety = j.value("safety", std::string());
  if (plan.pivot >= plan.steps.size()) {
    throw AppError::io(util::file_error_text(journal, EINVAL), EINVAL);
  }
  return plan;
}

}  // namespace

fs::path swap_journal_path(const fs::path& db_file) {
  return db_file.parent_path() / ("." + db_file.filename().string() + ".restore-journal");
}

void set_swap_step_hook(std::function<void(std::size_t)> h) {
  std::lock_guard lock(hook_mutex());
  hook() = std::move(h);
}

void write_swap_journal(const fs::path& db_file, const SwapPlan& plan) {
  util::Json steps = util::Json::array();
  for (const auto& s : plan.steps) steps.push_back({s.from.string(), s.to.string()});
  const util::Json j = {{"version", kJournalVersion},
                        {"pivot", plan.pivot},
                        {"oldDb", plan.old_db.string()},
                        {"safety", plan.safety.string()},
                        {"steps", std::move(steps)}};
  util::write_private(swap_journal_path(db_file), j.dump());
}

void run_swap(const fs::path& db_file, const SwapPlan& plan) {
  for (std::size_t i = 0; i < plan.steps.size(); ++i) {
    const SwapStep& s = plan.steps[i];
    if (!present(s.from) || present(s.to)) continue;  // done already
    call_hook(i);
    std::error_code ec;
    fs::rename(s.from, s.to, ec);
    if (ec) throw util::io_error(s.from, ec);
  }
  // The safety copy is the replaced database under a second name: a link where the file
  // system has them, else a copy.
  if (!plan.safety.empty() && present(plan.old_db) && !present(plan.safety)) {
    if (::link(plan.old_db.c_str(), plan.safety.c_str()) != 0) {
      util::copy_private(plan.old_db, plan.safety);
    }
  }
  // Every rename on the disk before the journal goes.
  for (const auto& s : plan.steps) sync_folder(s.to.parent_path());
  remove_journal(db_file);
}

void undo_swap(const fs::path& db_file, const SwapPlan& plan) noexcept {
  bool whole = true;
  if (!plan.safety.empty() && same_inode(plan.old_db, plan.safety)) {
    ::unlink(plan.safety.c_str());
  }
  for (auto it = plan.steps.rbegin(); it != plan.steps.rend(); ++it) {
    if (!present(it->to) || present(it->from)) continue;  // not done
    std::error_code ec;
    fs::rename(it->to, it->from, ec);
    if (ec) {
      whole = false;
      log::error(kSwapTarget, "import_backup: could not put back the previous item",
                 {{"path", it->from.string()}, {"error", ec.message()}});
    }
  }
  if (!whole) return;
  try {
    for (const auto& s : plan.steps) sync_folder(s.from.parent_path());
    remove_journal(db_file);
  } catch (const AppError& e) {
    log::error(kSwapTarget, "import_backup: swap journal not removed",
               {{"error", e.display_text()}});
  }
}

bool settle_interrupted_swap(const fs::path& db_file) {
  const fs::path journal = swap_journal_path(db_file);
  if (!present(journal)) return false;
  const SwapPlan plan = read_journal(journal);
  const SwapStep& pivot = plan.steps[plan.pivot];
  const bool forward = !present(pivot.from) && present(pivot.to);
  if (forward) {
    run_swap(db_file, plan);
  } else {
    undo_swap(db_file, plan);
    if (present(journal)) throw AppError::io(util::file_error_text(journal, EIO), EIO);
  }
  log::warn(
      kSwapTarget,
      forward ? "restore interrupted: finished at start" : "restore interrupted: undone at start",
      {{"steps", std::to_string(plan.steps.size())}});
  return true;
}

}  // namespace tovanel::db
