#pragma once
// The benchmarks' back end: a migrated database in a temporary folder, filled by the
// benchmark, behind an in-process invoker with an administrator logged in.

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string_view>

#include <fmt/format.h>

#include "app/catalogue.hpp"
#include "db/pool/migrate.hpp"
#include "db/pool/pool.hpp"
#include "ipc/invoke.hpp"
#include "state/app_state.hpp"

namespace tovanel::bench {

struct BenchBackend {
  std::filesystem::path dir;
  std::shared_ptr<db::Pool> pool;
  std::shared_ptr<Invoker> invoker;

  template <typename Fill>
  BenchBackend(std::string_view name, Fill fill) {
    std::random_device rd;
    dir = std::filesystem::temp_directory_path() / fmt::format("tovanel-{}-bench-{}", name, rd());
    std::filesystem::create_directories(dir);
    setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    pool = db::Pool::open(dir / "data.db");
    db::run_migrations(*pool, db::embedded_migrations());
    fill(*pool);
    invoker = std::make_shared<Invoker>(nullptr, command_catalogue());
    invoker->app().manage(AppState(pool));
    set_session_user(*invoker->app().state(), {"u1", "bench", "admin"});
  }
  ~BenchBackend() {
    invoker.reset();
    pool.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  BenchBackend(const BenchBackend&) = delete;
  BenchBackend& operator=(const BenchBackend&) = delete;
};

}  // namespace tovanel::bench
