// Throughput of the exact decimal on invoice-sized values: sums, products and text.

#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "util/decimal.hpp"

namespace {

using tovanel::util::Decimal;

std::vector<Decimal> amounts() {
  std::vector<Decimal> values;
  for (int i = 1; i <= 1024; ++i) {
    values.push_back(*Decimal::parse(std::to_string(i * 37) + "." + std::to_string(10 + i % 90)));
  }
  return values;
}

void BM_DecimalAdd(benchmark::State& state) {
  const auto values = amounts();
  for (auto _ : state) {
    Decimal sum;
    for (const auto& v : values) sum += v;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}
BENCHMARK(BM_DecimalAdd);

void BM_DecimalMultiply(benchmark::State& state) {
  const auto values = amounts();
  const Decimal rate = *Decimal::parse("0.21");
  for (auto _ : state) {
    for (const auto& v : values) benchmark::DoNotOptimize(v * rate);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}
BENCHMARK(BM_DecimalMultiply);

void BM_DecimalToString(benchmark::State& state) {
  const auto values = amounts();
  for (auto _ : state) {
    for (const auto& v : values) benchmark::DoNotOptimize(v.to_string());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}
BENCHMARK(BM_DecimalToString);

}  // namespace
