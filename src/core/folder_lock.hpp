#pragma once
// One process per data folder. The lock is a file in the folder itself, taken through the
// folder's resolved path, so two starts meet whatever link or spelling names the folder, and
// the system gives it back when the process ends, however it ends. Whatever repairs another
// process's leftovers (a restore cut off in its swap, stale snapshots, previews) runs only
// while this process holds the lock: a second process would take the first one's work in
// progress for leftovers.
//
// A process holds one folder's lock at a time: taking another folder's gives the earlier
// one back (tests move from folder to folder; the program keeps its one).

#include <filesystem>

namespace tovanel {

enum class FolderLock {
  Held,         // this process holds the folder's lock (now or already)
  Taken,        // another process holds it
  Unavailable,  // the folder or its lock file cannot be made
};

inline constexpr const char* kFolderLockFile = "instance.lock";

// `dir` with every link resolved; `dir` itself when it cannot be.
std::filesystem::path resolved_folder(const std::filesystem::path& dir);

// Takes the lock of `dir` (created 0700 when missing) for this process, or confirms that
// this process holds it already.
FolderLock hold_data_folder(const std::filesystem::path& dir);

}  // namespace tovanel
