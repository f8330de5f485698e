#include "commands/reports/backup/files.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "core/log.hpp"
#include "db/pool/pool.hpp"
#include "db/pool/swap_journal.hpp"
#include "error/app_error.hpp"
#include "util/no_room.hpp"
#include "util/private_file.hpp"
#include "util/text.hpp"

namespace tovanel {
namespace fs = std::filesystem;

namespace {

constexpr const char* kFilesVacuumInto = "VACUUM INTO ?1";
constexpr const char* kFilesSynchronous = "PRAGMA synchronous";
constexpr const char* kFilesSynchronousOff = "PRAGMA synchronous = OFF";
constexpr const char* kVacuumFailed = "Copia bazei de date nu a putut fi făcută: {}";
constexpr const char* kRemoveDirFailed = "Eroare ștergere director ";
constexpr const char* kRemoveFileFailed = "Eroare ștergere fișier ";

std::string utc_format(const char* format) {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  ::gmtime_r(&now, &tm);
  char out[64];
  const std::size_t n = std::strftime(out, sizeof out, format, &tm);
  return std::string(out, n);
}

using util::io_error;

constexpr std::string_view kFilesTarget = "zelvoran_desktop_lib::commands::backup";

// One thread, started on first use, works through the queued folders in order. It stops
// between two files when the program ends.
class FilesRemover {
 public:
  static FilesRemover& instance() {
    static FilesRemover remover;
    return remover;
  }
  ~FilesRemover() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
  }

  void add(fs::path dir) {
    std::lock_guard lock(mutex_);
    if (dir == current_ || std::find(queue_.begin(), queue_.end(), dir) != queue_.end()) return;
    queue_.push_back(std::move(dir));
    if (!worker_.joinable()) worker_ = std::thread([this] { run(); });
    wake_.notify_all();
  }

  void wait() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [&] { return queue_.empty() && current_.empty(); });
  }

 private:
  void run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      if (stopping_) return;
      current_ = std::move(queue_.front());
      queue_.pop_front();
      const fs::path dir = current_;
      lock.unlock();
      std::error_code ec;
      remove_tree(dir, ec);
      if (ec && !stopping_) {
        log::warn(kFilesTarget, "restore: could not remove a replaced folder",
                  {{"path", dir.string()}, {"error", ec.message()}});
      }
      lock.lock();
      current_.clear();
      idle_.notify_all();
    }
  }

  // Depth first, links removed as links; the first failure is kept and the rest goes on.
  void remove_tree(const fs::path& dir, std::error_code& first) {
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    for (const fs::directory_iterator end; !ec && it != end && !stopping_; it.increment(ec)) {
      std::error_code kind;
      if (it->is_directory(kind) && !it->is_symlink(kind)) {
        remove_tree(it->path(), first);
      } else if (::unlink(it->path().c_str()) != 0 && errno != ENOENT && !first) {
        first = std::error_code(errno, std::generic_category());
      }
    }
    if (ec && ec != std::errc::no_such_file_or_directory && !first) first = ec;
    if (stopping_) return;
    if (::rmdir(dir.c_str()) != 0 && errno != ENOENT && !first) {
      first = std::error_code(errno, std::generic_category());
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<fs::path> queue_;
  fs::path current_;
  std::atomic<bool> stopping_{false};
  std::thread worker_;
};

}  // namespace

std::string scratch_prefix(const fs::path& beside) {
  return "." + beside.filename().string() + ".restore-";
}

void remove_later(fs::path dir) { FilesRemover::instance().add(std::move(dir)); }

void wait_for_removals() { FilesRemover::instance().wait(); }

void remove_restore_leftovers(const fs::path& db_file, const fs::path& archive_dir) {
  // A swap cut off by a crash still needs what lies in the scratch folders: it is finished
  // or undone first, and nothing is removed while it cannot be.
  db::settle_interrupted_swap(db_file);
  for (const fs::path& beside : {db_file, archive_dir}) {
    const std::string prefix = scratch_prefix(beside);
    std::error_code ec;
    fs::directory_iterator it(beside.parent_path(), ec);
    for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
      std::error_code kind;
      if (it->path().filename().string().starts_with(prefix) && it->is_directory(kind) &&
          !it->is_symlink(kind)) {
        remove_later(it->path());
      }
    }
  }
}

std::size_t remove_stale_snapshots(const fs::path& dir) {
  std::size_t removed = 0;
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
    std::error_code kind;
    const std::string name = it->path().filename().string();
    if ((name.starts_with("zelvoran_snapshot_") || name.starts_with(".tovanel-")) &&
        it->is_regular_file(kind) && !it->is_symlink(kind) && ::unlink(it->path().c_str()) == 0) {
      ++removed;
    }
  }
  return removed;
}

std::string utc_stamp() { return utc_format("%Y%m%d_%H%M%S"); }
std::string utc_readme_date() { return utc_format("%d.%m.%Y %H:%M UTC"); }

void zip_add_dir_recursive(util::ZipWriter& zip, const fs::path& dir, std::string_view prefix) {
  std::error_code ec;
  fs::recursive_directory_iterator it(dir, fs::directory_options::none, ec);
  if (ec) throw io_error(dir, ec);
  for (const fs::recursive_directory_iterator end; it != end; it.increment(ec)) {
    if (ec) throw io_error(dir, ec);
    const fs::file_status status = it->symlink_status(ec);
    if (ec) throw io_error(it->path(), ec);
    if (!fs::is_regular_file(status)) continue;  // folders are walked, links and others skipped
    std::string name(prefix);
    for (const auto& part : it->path().lexically_relative(dir)) {
      name += '/';
      name += util::lossy_utf8(part.native());
    }
    zip.add_file(name, it->path());
  }
  if (ec) throw io_error(dir, ec);
}

namespace {

// The copy and the journal SQLite keeps beside it while it writes the copy: a copy cut off
// (a full disk) leaves its journal behind.
void remove_snapshot_files(const fs::path& path) {
  ::unlink(path.c_str());
  ::unlink((path.string() + "-journal").c_str());
}

}  // namespace

Snapshot::Snapshot(const AppState& state, const fs::path& folder) {
  // A fresh empty file of our own: VACUUM INTO accepts it, and two exports in the same
  // second no longer collide.
  std::string name = (folder / ("zelvoran_snapshot_" + utc_stamp() + "_XXXXXX")).string();
  const int fd = ::mkstemp(name.data());
  if (fd < 0) throw io_error(name, errno);
  ::close(fd);
  path_ = name;
  try {
    auto conn = state.pool().acquire();
    // VACUUM INTO writes with the connection's sync setting: a scratch copy read once and
    // removed need not reach the disk, and flushing it cost as long as making it.
    std::int64_t synchronous = 2;
    {
      auto st = conn->prepare(kFilesSynchronous);
      if (st.step()) synchronous = st.int64(0);
    }
    conn->exec(kFilesSynchronousOff);
    struct Restore {
      db::Connection& conn;
      std::int64_t level;
      ~Restore() {
        try {
          conn.exec(fmt::format("PRAGMA synchronous = {}", level));
        } catch (const AppError&) {
        }
      }
    } restore{*conn, synchronous};
    conn->prepare(kFilesVacuumInto).bind(1, path_.string()).exec();
  } catch (const AppError& e) {
    remove_snapshot_files(path_);
    // SQLITE_FULL carries the system's error above its low byte where there was one.
    const int err = (e.code() & 0xff) == 13 ? (e.code() >> 8 ? e.code() >> 8 : ENOSPC) : e.code();
    if (util::no_room(err)) {
      throw AppError::other(
          fmt::format(fmt::runtime(kVacuumFailed), util::no_room_error(path_, err).text()));
    }
    throw AppError::other(fmt::format(fmt::runtime(kVacuumFailed), e.text()));
  }
}

Snapshot::~Snapshot() { remove_snapshot_files(path_); }

void clear_directory(const fs::path& dir) {
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) throw io_error(dir, ec);
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) throw io_error(dir, ec);
    const fs::path path = it->path();
    const bool is_dir = it->is_directory(ec) && !it->is_symlink(ec);
    std::error_code removal;
    if (is_dir) {
      fs::remove_all(path, removal);  // removes links inside as links
    } else {
      fs::remove(path, removal);
    }
    if (removal) {
      throw AppError::archive(fmt::format("{}{}: {}", is_dir ? kRemoveDirFailed : kRemoveFileFailed,
                                          path.string(), removal.message()));
    }
  }
  if (ec) throw io_error(dir, ec);
}

}  // namespace tovanel

namespace tovanel {

std::string retention_first_year(int years) {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  ::gmtime_r(&now, &tm);
  return fmt::format("{:04}", tm.tm_year + 1900 - years);
}

}  // namespace tovanel
