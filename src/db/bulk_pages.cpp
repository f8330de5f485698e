#include "db/bulk_pages.hpp"

#include <sqlite3.h>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

#include <sys/mman.h>

namespace tovanel::db {

namespace {

constexpr std::size_t kRunBytes = std::size_t{2} << 20;
// Address space only: a run is backed by memory while it holds a page.
constexpr std::size_t kReservedRuns = 4096;
// The page size SQLite gives every database here; pages of other sizes come from malloc.
constexpr std::size_t kPageBytes = 4096;

thread_local int t_holders = 0;

struct Run {
  void* free = nullptr;   // slots given back, linked through their first bytes
  std::size_t taken = 0;  // slots handed out from the start, freed or not
  std::size_t live = 0;
  bool mapped = false;
};

struct Runs {
  sqlite3_mem_methods base{};
  char* start = nullptr;
  std::size_t slot = 0;  // a page and SQLite's header for it
  std::size_t per_run = 0;
  std::mutex mutex;
  std::vector<Run> runs;
  std::set<std::size_t> open;  // mapped runs with room, lowest first
  std::size_t mapped = 0;
  int holders = 0;  // of every thread

  bool holds(const void* p) const {
    const auto at = reinterpret_cast<std::uintptr_t>(p);
    const auto first = reinterpret_cast<std::uintptr_t>(start);
    return start != nullptr && at >= first && at - first < kReservedRuns * kRunBytes;
  }
  std::size_t run_of(const void* p) const {
    return static_cast<std::size_t>(static_cast<const char*>(p) - start) / kRunBytes;
  }
  char* at(std::size_t run) const { return start + run * kRunBytes; }

  bool map(std::size_t r) {
    if (::mmap(at(r), kRunBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED,
               -1, 0) == MAP_FAILED)
      return false;
    // Only a request: where the system has no large pages free, the run is in small ones.
    ::madvise(at(r), kRunBytes, MADV_HUGEPAGE);
    runs[r].mapped = true;
    ++mapped;
    open.insert(r);
    return true;
  }

  // Mapped again with no access: the memory goes back, the address space stays set apart.
  void unmap(std::size_t r) {
    ::mmap(at(r), kRunBytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED | MAP_NORESERVE, -1,
           0);
    runs[r] = Run{};
    --mapped;
    open.erase(r);
  }

  // The lowest run with room, so pages kept long gather in few runs and the rest empty out.
  void* take() {
    std::lock_guard lock(mutex);
    if (open.empty()) {
      std::size_t r = 0;
      while (r < kReservedRuns && runs[r].mapped) ++r;
      if (r == kReservedRuns || !map(r)) return nullptr;
    }
    const std::size_t r = *open.begin();
    Run& run = runs[r];
    void* p = nullptr;
    if (run.free != nullptr) {
      p = run.free;
      std::memcpy(&run.free, p, sizeof(void*));
    } else {
      p = at(r) + run.taken++ * slot;
    }
    ++run.live;
    if (run.free == nullptr && run.taken == per_run) open.erase(r);
    return p;
  }

  void give_back(void* p) {
    std::lock_guard lock(mutex);
    const std::size_t r = run_of(p);
    Run& run = runs[r];
    std::memcpy(p, &run.free, sizeof(void*));
    run.free = p;
    if (--run.live == 0) {
      // A bulk write frees and takes pages again as it goes (a statement's temporary
      // table): its empty runs wait for its end rather than being mapped anew each time.
      if (holders == 0) {
        unmap(r);
        return;
      }
      run.free = nullptr;
      run.taken = 0;
    }
    open.insert(r);
  }

  void hold() {
    std::lock_guard lock(mutex);
    ++holders;
  }

  void let_go() {
    std::lock_guard lock(mutex);
    if (--holders > 0) return;
    for (std::size_t r = 0; r < runs.size(); ++r)
      if (runs[r].mapped && runs[r].live == 0) unmap(r);
  }
};

Runs g_runs;

bool routed(int n) {
  return t_holders > 0 && static_cast<std::size_t>(n) > kPageBytes &&
         static_cast<std::size_t>(n) <= g_runs.slot;
}

void* runs_malloc(int n) {
  if (routed(n))
    if (void* p = g_runs.take()) return p;
  return g_runs.base.xMalloc(n);
}

void runs_free(void* p) {
  if (g_runs.holds(p))
    g_runs.give_back(p);
  else
    g_runs.base.xFree(p);
}

void* runs_realloc(void* p, int n) {
  if (!g_runs.holds(p)) return g_runs.base.xRealloc(p, n);
  if (n > 0 && static_cast<std::size_t>(n) <= g_runs.slot) return p;
  void* moved = g_runs.base.xMalloc(n);
  if (moved == nullptr) return nullptr;
  std::memcpy(moved, p, g_runs.slot);
  g_runs.give_back(p);
  return moved;
}

int runs_size(void* p) {
  return g_runs.holds(p) ? static_cast<int>(g_runs.slot) : g_runs.base.xSize(p);
}

int runs_roundup(int n) { return g_runs.base.xRoundup(n); }
int runs_init(void*) { return g_runs.base.xInit(g_runs.base.pAppData); }
void runs_shutdown(void*) { g_runs.base.xShutdown(g_runs.base.pAppData); }

}  // namespace

BulkPages::BulkPages() {
  ++t_holders;
  g_runs.hold();
}

BulkPages::~BulkPages() {
  --t_holders;
  g_runs.let_go();
}

bool install_bulk_pages() {
  int header = 0;
  if (sqlite3_config(SQLITE_CONFIG_PCACHE_HDRSZ, &header) != SQLITE_OK || header <= 0) return false;
  if (sqlite3_config(SQLITE_CONFIG_GETMALLOC, &g_runs.base) != SQLITE_OK) return false;
  // One run more than is used, so the first can start on a 2 MB boundary.
  const std::size_t bytes = (kReservedRuns + 1) * kRunBytes;
  void* reserved =
      ::mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (reserved == MAP_FAILED) return false;
  const auto address = reinterpret_cast<std::uintptr_t>(reserved);
  const std::uintptr_t aligned = (address + kRunBytes - 1) & ~(kRunBytes - 1);
  g_runs.slot = (kPageBytes + static_cast<std::size_t>(header) + 15) & ~std::size_t{15};
  g_runs.per_run = kRunBytes / g_runs.slot;
  g_runs.runs.resize(kReservedRuns);
  static const sqlite3_mem_methods methods{runs_malloc,  runs_free, runs_realloc,  runs_size,
                                           runs_roundup, runs_init, runs_shutdown, nullptr};
  if (sqlite3_config(SQLITE_CONFIG_MALLOC, &methods) != SQLITE_OK) {
    ::munmap(reserved, bytes);
    return false;
  }
  g_runs.start = reinterpret_cast<char*>(aligned);
  return true;
}

std::size_t bulk_page_bytes() {
  std::lock_guard lock(g_runs.mutex);
  return g_runs.mapped * kRunBytes;
}

}  // namespace tovanel::db
