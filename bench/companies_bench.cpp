// A login (one Argon2id verification, the session and the audit entry) and
// list_companies over 50 companies, both through the gate and the dispatcher.
#include <filesystem>
#include <random>

#include <benchmark/benchmark.h>

#include "app/catalogue.hpp"
#include "db/pool/migrate.hpp"
#include "ipc/invoke.hpp"
#include "state/app_state.hpp"
#include "util/password.hpp"

namespace {

using tovanel::util::Json;

struct BenchDb {
  std::filesystem::path file;
  std::shared_ptr<tovanel::db::Pool> pool;
  BenchDb() {
    static std::random_device rd;
    file = std::filesystem::temp_directory_path() /
           ("tovanel-bench-" + std::to_string(rd()) + std::to_string(rd()) + ".db");
    pool = tovanel::db::Pool::open(file);
    tovanel::db::run_migrations(*pool, tovanel::db::embedded_migrations());
  }
  ~BenchDb() {
    pool->close();
    pool.reset();
    std::error_code ec;
    for (const char* suffix : {"", "-wal", "-shm"})
      std::filesystem::remove(file.string() + suffix, ec);
  }
};

void BM_Login(benchmark::State& state) {
  BenchDb db;
  tovanel::Invoker invoker(nullptr, tovanel::command_catalogue());
  invoker.app().manage(tovanel::AppState(db.pool));
  invoker.invoke("auth_setup_admin", Json{{"username", "admin"}, {"password", "bench-password"}});
  for (auto _ : state) {
    auto answer =
        invoker.invoke("auth_login", Json{{"username", "admin"}, {"password", "bench-password"}});
    if (!answer.ok) state.SkipWithError(answer.json.c_str());
  }
}
BENCHMARK(BM_Login)->Unit(benchmark::kMillisecond);

void BM_ListFiftyCompanies(benchmark::State& state) {
  BenchDb db;
  tovanel::Invoker invoker(nullptr, tovanel::command_catalogue());
  invoker.app().manage(tovanel::AppState(db.pool));
  tovanel::set_session_user(*invoker.app().state(), {"u", "admin", "admin"});
  for (int i = 0; i < 50; ++i) {
    // Eight-digit codes with a valid check digit.
    const std::string body = std::to_string(1000000 + i);
    int sum = 0;
    const int weights[] = {7, 5, 3, 2, 1, 7, 5, 3, 2};
    for (std::size_t k = 0; k < body.size(); ++k)
      sum += (body[k] - '0') * weights[k + 9 - body.size()];
    const std::string cui = body + std::to_string(sum * 10 % 11 % 10);
    auto answer =
        invoker.invoke("create_company", Json{{"input",
                                               {{"cui", cui},
                                                {"legalName", "Firma " + std::to_string(i)},
                                                {"address", "Str. 1"},
                                                {"city", "Iași"},
                                                {"county", "IS"}}}});
    if (!answer.ok) state.SkipWithError(answer.json.c_str());
  }
  for (auto _ : state) {
    auto answer = invoker.invoke("list_companies");
    benchmark::DoNotOptimize(answer);
  }
}
BENCHMARK(BM_ListFiftyCompanies)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

void BM_VerifyPasswordOnly(benchmark::State& state) {
  const std::string stored = tovanel::util::hash_password("bench-password");
  for (auto _ : state)
    benchmark::DoNotOptimize(tovanel::util::verify_password("bench-password", stored));
}
BENCHMARK(BM_VerifyPasswordOnly)->Unit(benchmark::kMillisecond);

}  // namespace
