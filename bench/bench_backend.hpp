#pragma once
// The benchmarks' back end: a migrated database in a temporary folder, filled by the
// benchmark, behind an in-process invoker with an administrator logged in.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "app/catalogue.hpp"
#include "db/pool/migrate.hpp"
#include "db/pool/pool.hpp"
#include "ipc/invoke.hpp"
#include "state/app_state.hpp"

namespace tovanel::bench {

// `threads` callers each run `command` `each` times at once; the "number" of every answer
// and the seconds it took, or nothing when a call failed.
struct NumberedRun {
  std::vector<std::int64_t> numbers;
  double seconds = 0;
};
inline std::optional<NumberedRun> create_concurrently(Invoker& invoker, const std::string& command,
                                                      const util::Json& args, int threads,
                                                      int each) {
  NumberedRun run;
  run.numbers.assign(static_cast<std::size_t>(threads * each), 0);
  std::atomic<bool> failed{false};
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      for (int k = 0; k < each; ++k) {
        Answer a = invoker.invoke(command, args);
        if (!a.ok) {
          failed = true;
          return;
        }
        run.numbers[static_cast<std::size_t>(t * each + k)] =
            a.value()["number"].get<std::int64_t>();
      }
    });
  }
  for (auto& w : workers) w.join();
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (failed) return std::nullopt;
  return run;
}

struct BenchBackend {
  std::filesystem::path dir;
  std::shared_ptr<db::Pool> pool;
  std::shared_ptr<Invoker> invoker;

  // Set when the folder is kept after the run; `reused` when a kept folder a run had finished
  // (its "ready" mark) was opened again: migrated to this build, not filled.
  bool kept = false, reused = false;

  template <typename Fill>
  BenchBackend(std::string_view name, Fill fill, const std::filesystem::path& keep_in = {}) {
    if (keep_in.empty()) {
      std::random_device rd;
      dir = std::filesystem::temp_directory_path() / fmt::format("tovanel-{}-bench-{}", name, rd());
    } else {
      kept = true;
      dir = keep_in / name;
      reused = std::filesystem::exists(dir / "ready");
      if (!reused) std::filesystem::remove_all(dir);
    }
    std::filesystem::create_directories(dir);
    setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    pool = db::Pool::open(dir / "data.db");
    db::run_migrations(*pool, db::embedded_migrations());
    if (!reused) fill(*pool);
    invoker = std::make_shared<Invoker>(nullptr, command_catalogue());
    invoker->app().manage(AppState(pool));
    set_session_user(*invoker->app().state(), {"u1", "bench", "admin"});
  }
  ~BenchBackend() {
    invoker.reset();
    pool.reset();
    if (kept) return;
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  BenchBackend(const BenchBackend&) = delete;
  BenchBackend& operator=(const BenchBackend&) = delete;
};

}  // namespace tovanel::bench
