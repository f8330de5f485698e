// Backup and restore of a company year against the standard tools side by side:
// export_backup against `sqlite3 VACUUM INTO` plus `zip -6 -r`, import_backup against
// `unzip` plus `PRAGMA integrity_check`. TOVANEL_BENCH_SCALE (default 0.1) scales the
// full year (2 million ledger lines in a database of some 450 MB, 20,000 archive files of
// 470 MB together). Each reports the wall seconds of its fastest and slowest run, the CPU
// seconds a run (the whole process for ours, the child processes for the tools) and the
// one-minute load average at its end: the machine may be shared.

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include "bench_backend.hpp"

namespace tovanel::bench {
namespace {

namespace fs = std::filesystem;

double scale() {
  const char* v = std::getenv("TOVANEL_BENCH_SCALE");
  return v ? std::atof(v) : 0.1;
}

BenchBackend& year() {
  static BenchBackend backend("backup", [](db::Pool& pool) {
    const auto lines = static_cast<std::int64_t>(2'000'000 * scale());
    auto conn = pool.acquire();
    conn->exec(
        "INSERT INTO companies (id, cui, legal_name, address, city, county) VALUES "
        "('c1', 'RO12345678', 'Firma SRL', 'Str. 1', 'Cluj', 'CJ')");
    // Ledger-sized rows: some 220 bytes each, as the journal's lines take.
    conn->exec(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
        std::to_string(lines) +
        ") INSERT INTO gl_journal (id, company_id, journal_id, journal_type, transaction_id, "
        "transaction_date, description, source_type, source_id) SELECT 'g' || i, 'c1', 'VZ', "
        "'sales', 't' || i, '2025-' || printf('%02d', 1 + i % 12) || '-15', "
        "hex(randomblob(70)), 'invoice', 's' || i FROM n");
  });
  return backend;
}

double process_cpu_s() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

double children_cpu_s() {
  rusage ru{};
  getrusage(RUSAGE_CHILDREN, &ru);
  auto s = [](const timeval& tv) {
    return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) / 1e6;
  };
  return s(ru.ru_utime) + s(ru.ru_stime);
}

// Runs `body` once per iteration and records the figures named at the top.
template <class Body>
void timed_runs(benchmark::State& state, double (*cpu)(), Body&& body) {
  double fastest = 1e300, slowest = 0, cpu_total = 0;
  for (auto _ : state) {
    const double cpu_start = cpu();
    const auto start = std::chrono::steady_clock::now();
    body();
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    cpu_total += cpu() - cpu_start;
    fastest = std::min(fastest, wall);
    slowest = std::max(slowest, wall);
  }
  double load[1] = {0};
  getloadavg(load, 1);
  state.counters["min_s"] = fastest;
  state.counters["max_s"] = slowest;
  state.counters["cpu_s"] = cpu_total / static_cast<double>(state.iterations());
  state.counters["load1"] = load[0];
}

fs::path archive_dir() { return year().dir / "data" / "com.vardoni.zelvoran" / "archive"; }

void fill_archive() {
  static bool done = false;
  if (done) return;
  done = true;
  const int files = static_cast<int>(20'000 * scale());
  std::mt19937 rng(7);
  std::string xml(24'000, ' ');
  for (int i = 0; i < files; ++i) {
    const fs::path file =
        archive_dir() / "sent" / std::to_string(i % 50) / (std::to_string(i) + ".xml");
    fs::create_directories(file.parent_path());
    for (auto& c : xml) c = "<>/abcdefghij0123456789 "[rng() % 24];
    std::ofstream(file, std::ios::binary) << xml;
  }
}

void BM_ExportBackup(benchmark::State& state) {
  fill_archive();
  const fs::path dest = year().dir / "b.zip";
  timed_runs(state, process_cpu_s, [&] {
    auto a = year().invoker->invoke("export_backup", util::Json{{"destPath", dest.string()}});
    if (!a.ok) state.SkipWithError(a.json.c_str());
  });
  state.counters["zip_MB"] = static_cast<double>(fs::file_size(dest)) / 1e6;
}
BENCHMARK(BM_ExportBackup)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_VacuumIntoPlusZip(benchmark::State& state) {
  fill_archive();
  const fs::path d = year().dir;
  timed_runs(state, children_cpu_s, [&] {
    const std::string cmd = "cd '" + d.string() +
                            "' && rm -f s.db t.zip && sqlite3 data.db \"VACUUM INTO 's.db'\" && " +
                            "zip -6 -qr t.zip s.db data/com.vardoni.zelvoran/archive";
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("sqlite3/zip failed");
  });
}
BENCHMARK(BM_VacuumIntoPlusZip)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ImportBackup(benchmark::State& state) {
  fill_archive();
  const fs::path zip = year().dir / "r.zip";
  year().invoker->invoke("export_backup", util::Json{{"destPath", zip.string()}});
  timed_runs(state, process_cpu_s, [&] {
    set_session_user(*year().invoker->app().state(), {"u1", "bench", "admin"});
    auto a = year().invoker->invoke("import_backup", util::Json{{"path", zip.string()}});
    if (!a.ok) state.SkipWithError(a.json.c_str());
  });
}
BENCHMARK(BM_ImportBackup)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_UnzipPlusIntegrityCheck(benchmark::State& state) {
  const fs::path d = year().dir;
  timed_runs(state, children_cpu_s, [&] {
    const std::string cmd = "cd '" + d.string() + "' && rm -rf u && unzip -q r.zip -d u && " +
                            "sqlite3 u/data.db 'PRAGMA integrity_check' >/dev/null";
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("unzip/sqlite3 failed");
  });
}
BENCHMARK(BM_UnzipPlusIntegrityCheck)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace tovanel::bench
