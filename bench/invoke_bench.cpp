// Calls per second and latency of a trivial command through gate + dispatcher, with one
// and with eight callers at once. Each caller waits for its answer before the next call,
// as the window's command client does for one screen.

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "ipc/invoke.hpp"

namespace {

using Clock = std::chrono::steady_clock;

void BM_TrivialCommand(benchmark::State& state) {
  const int callers = static_cast<int>(state.range(0));
  const int calls_per_caller = 20000;

  tovanel::CommandRegistry registry;
  registry.add("get_autostart", [] { return true; });  // asynchronous: runs on a worker
  tovanel::Invoker invoker(nullptr, registry);
  invoker.app().manage(tovanel::AppState(nullptr));
  tovanel::set_session_user(*invoker.app().state(), {"u1", "bench", "operator"});

  std::vector<double> latencies;
  double seconds = 0;
  for (auto _ : state) {
    std::vector<std::vector<double>> per_caller(callers);
    auto start = Clock::now();
    std::vector<std::thread> threads;
    for (int c = 0; c < callers; ++c) {
      threads.emplace_back([&, c] {
        auto& mine = per_caller[c];
        mine.reserve(calls_per_caller);
        for (int i = 0; i < calls_per_caller; ++i) {
          auto t0 = Clock::now();
          auto answer = invoker.invoke("get_autostart");
          benchmark::DoNotOptimize(answer);
          mine.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        }
      });
    }
    for (auto& t : threads) t.join();
    seconds += std::chrono::duration<double>(Clock::now() - start).count();
    for (auto& v : per_caller) latencies.insert(latencies.end(), v.begin(), v.end());
  }
  std::sort(latencies.begin(), latencies.end());
  auto pct = [&](double p) {
    return latencies[static_cast<std::size_t>(p * (latencies.size() - 1))];
  };
  state.counters["calls_per_s"] = latencies.size() / seconds;
  state.counters["p50_us"] = pct(0.50);
  state.counters["p99_us"] = pct(0.99);
}

BENCHMARK(BM_TrivialCommand)
    ->Arg(1)
    ->Arg(8)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
