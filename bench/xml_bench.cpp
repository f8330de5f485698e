// Attribute filtering runs on every value of every declaration row, and the indenter on
// every finished document.
#include <string>

#include <benchmark/benchmark.h>

#include "util/xml.hpp"

namespace {

void BM_StripCleanAttribute(benchmark::State& state) {
  const std::string value = "SC Exemplu Comercial SRL, Str. Mărășești nr. 12, București";
  for (auto _ : state) {
    auto stripped = tovanel::util::strip_invalid_xml_chars(value);
    benchmark::DoNotOptimize(stripped);
  }
}
BENCHMARK(BM_StripCleanAttribute);

void BM_PrettyPrintDeclaration(benchmark::State& state) {
  auto writer = tovanel::util::new_xml_writer();
  tovanel::util::write_xml_start(writer, "declaratie", {{"luna", "3"}, {"an", "2025"}});
  for (int i = 0; i < state.range(0); ++i) {
    tovanel::util::write_xml_empty(
        writer, "rand", {{"cui", "RO12345678"}, {"den", "Partener & Fiii"}, {"baza", "1234.56"}});
  }
  tovanel::util::write_xml_end(writer, "declaratie");
  const std::string compact = tovanel::util::finish_xml_writer(std::move(writer));
  for (auto _ : state) benchmark::DoNotOptimize(tovanel::util::xml_pretty_print(compact));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(compact.size()));
}
BENCHMARK(BM_PrettyPrintDeclaration)->Arg(10000);

}  // namespace
