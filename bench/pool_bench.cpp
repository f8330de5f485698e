// Opening the pool and a migration pass that has nothing to apply (every start after
// the first), and the first start's full migration of an empty database.
#include <filesystem>
#include <random>

#include <benchmark/benchmark.h>

#include "db/pool/migrate.hpp"

namespace {

std::filesystem::path scratch_file() {
  static std::random_device rd;
  return std::filesystem::temp_directory_path() /
         ("tovanel-bench-" + std::to_string(rd()) + std::to_string(rd()) + ".db");
}

void remove_db(const std::filesystem::path& p) {
  std::error_code ec;
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(p.string() + suffix, ec);
}

void BM_OpenPoolAndEmptyMigrationPass(benchmark::State& state) {
  auto file = scratch_file();
  {
    auto pool = tovanel::db::Pool::open(file);
    tovanel::db::run_migrations(*pool, tovanel::db::embedded_migrations());
  }
  for (auto _ : state) {
    auto pool = tovanel::db::Pool::open(file);
    tovanel::db::run_migrations(*pool, tovanel::db::embedded_migrations());
    benchmark::DoNotOptimize(pool);
  }
  remove_db(file);
}
BENCHMARK(BM_OpenPoolAndEmptyMigrationPass)->Unit(benchmark::kMillisecond);

void BM_MigrateEmptyDatabaseToLatest(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto file = scratch_file();
    state.ResumeTiming();
    auto pool = tovanel::db::Pool::open(file);
    tovanel::db::run_migrations(*pool, tovanel::db::embedded_migrations());
    state.PauseTiming();
    pool.reset();
    remove_db(file);
    state.ResumeTiming();
  }
  state.counters["migrations"] = static_cast<double>(tovanel::db::embedded_migrations().size());
}
BENCHMARK(BM_MigrateEmptyDatabaseToLatest)->Unit(benchmark::kMillisecond);

}  // namespace
