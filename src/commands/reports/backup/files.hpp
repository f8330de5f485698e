#pragma once
// File work shared by the backup, the restore, the personal-data export and the wipe.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "state/app_state.hpp"
#include "util/zip_writer.hpp"

namespace tovanel {

// Adds every regular file under `dir` as `prefix`/relative/path ("/" between
// components). Links are not followed and not stored; empty folders leave no entry.
void zip_add_dir_recursive(util::ZipWriter& zip, const std::filesystem::path& dir,
                           std::string_view prefix);

// A consistent copy of the live database (its WAL included) in a fresh private file in
// `folder`; removed when the object ends.
class Snapshot {
 public:
  Snapshot(const AppState& state, const std::filesystem::path& folder);
  ~Snapshot();
  Snapshot(const Snapshot&) = delete;
  Snapshot& operator=(const Snapshot&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Removes everything inside `dir`, never the folder itself; links are removed, not
// followed. Archive error naming the first entry that could not be removed.
void clear_directory(const std::filesystem::path& dir);

// The restore's scratch folders are named beside what they replace: `.data.db.restore-`
// and six random characters beside the database file, likewise beside the archive folder.
std::string scratch_prefix(const std::filesystem::path& beside);

// Removes the folder with everything in it on a thread of its own: what a restore replaced
// (thousands of files) goes after the answer. A folder already queued is not queued again;
// one the program did not get to before it ended is left for remove_restore_leftovers.
void remove_later(std::filesystem::path dir);
// Waits until every folder handed to remove_later is gone or could not be removed.
void wait_for_removals();
// Finishes or undoes a swap an interrupted restore left (Io error when it cannot, and then
// nothing is removed), then hands the scratch folders an earlier run left beside the
// database file and beside the archive folder to remove_later.
void remove_restore_leftovers(const std::filesystem::path& db_file,
                              const std::filesystem::path& archive_dir);

// Removes the database copies ("zelvoran_snapshot_…") that a backup cut off by a crash left
// in `dir`, and the temporary files (".tovanel-…") of writes cut off there; only at start,
// when nothing writes. Answers how many.
std::size_t remove_stale_snapshots(const std::filesystem::path& dir);

// "%Y%m%d_%H%M%S" and "%d.%m.%Y %H:%M UTC" of the current UTC time.
std::string utc_stamp();
std::string utc_readme_date();

}  // namespace tovanel

namespace tovanel {

// Registers and their supporting documents are kept 10 years from the end of their
// financial year, payroll records 50.
inline constexpr int kRetentionYears = 10;
inline constexpr int kPayrollRetentionYears = 50;

// The first financial year still under retention, as the four-digit year text: a date
// compared as text with it is under retention when it is not smaller.
std::string retention_first_year(int years);

}  // namespace tovanel
