#pragma once
// The restore's swap of the database and its folders, recorded before its first rename so
// that a crash anywhere in it leaves books that a start can make whole again: the old ones
// or the new ones, never a mix.
//
// The swap is a list of renames on one file system each. One of them, the pivot, puts the
// new database in place: once it is done the swap goes forward, before it the swap goes
// back. Every step is told done or not by the file system alone (a rename moves its source
// away and makes its target), so finishing and undoing can start from any point and be
// interrupted again.
//
//   db::SwapPlan plan = ...;                 // only the steps whose source exists
//   db::write_swap_journal(live_db, plan);   // durable before the first rename
//   db::run_swap(live_db, plan);             // forward; removes the journal when done
//   db::settle_interrupted_swap(live_db);    // at start, before the database is opened

#include <cstddef>
#include <filesystem>
#include <functional>
#include <vector>

namespace tovanel::db {

struct SwapStep {
  std::filesystem::path from;
  std::filesystem::path to;
};

struct SwapPlan {
  std::vector<SwapStep> steps;
  std::size_t pivot = 0;  // the step that puts the new database in place
  // The replaced database after the swap, and the safety copy made of it (a second link).
  std::filesystem::path old_db;
  std::filesystem::path safety;
};

// ".data.db.restore-journal" beside the database file.
std::filesystem::path swap_journal_path(const std::filesystem::path& db_file);

// Io error when the journal cannot be written whole.
void write_swap_journal(const std::filesystem::path& db_file, const SwapPlan& plan);

// Does the steps not done yet in order, makes the safety copy, flushes the file systems
// and removes the journal. Io error naming the step that failed; the caller undoes.
void run_swap(const std::filesystem::path& db_file, const SwapPlan& plan);

// Puts back, in reverse order, every step that was done and removes the journal. Never
// throws: a step that cannot be put back is logged and the journal stays for the next start.
void undo_swap(const std::filesystem::path& db_file, const SwapPlan& plan) noexcept;

// At start: a journal left by a crash is finished (pivot done) or undone (not done).
// Answers false when there was none. Io error when a step fails; the journal then stays.
bool settle_interrupted_swap(const std::filesystem::path& db_file);

// Called with the step's index before each rename of run_swap: a test stops the program
// there. None by default.
void set_swap_step_hook(std::function<void(std::size_t step)> hook);

}  // namespace tovanel::db
