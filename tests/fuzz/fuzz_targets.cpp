// libFuzzer entry points for the statement readers; one binary per reader, all linked from
// this one object, the reader chosen by the binary's name (fuzz_mt940, fuzz_camt053,
// fuzz_csv, fuzz_decode). Each reader must return for any bytes without crashing, hanging
// or tripping the sanitizers.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "bank/csv.hpp"
#include "bank/statement.hpp"
#include "util/text.hpp"

namespace {

enum class FuzzTargetsReader { kMt940, kCamt053, kCsv, kDecode };
FuzzTargetsReader fuzz_targets_reader = FuzzTargetsReader::kMt940;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  std::string_view name = (*argv)[0];
  if (const auto slash = name.rfind('/'); slash != std::string_view::npos)
    name.remove_prefix(slash + 1);
  if (name == "fuzz_mt940") {
    fuzz_targets_reader = FuzzTargetsReader::kMt940;
  } else if (name == "fuzz_camt053") {
    fuzz_targets_reader = FuzzTargetsReader::kCamt053;
  } else if (name == "fuzz_csv") {
    fuzz_targets_reader = FuzzTargetsReader::kCsv;
  } else if (name == "fuzz_decode") {
    fuzz_targets_reader = FuzzTargetsReader::kDecode;
  } else {
    std::fprintf(stderr, "unknown fuzz target name: %.*s\n", static_cast<int>(name.size()),
                 name.data());
    std::abort();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  using namespace tovanel::bank;
  switch (fuzz_targets_reader) {
    case FuzzTargetsReader::kMt940:
      (void)parse_mt940(bytes);
      break;
    case FuzzTargetsReader::kCamt053:
      (void)parse_camt053(bytes);
      break;
    case FuzzTargetsReader::kCsv: {
      const auto lines = statement_lines(decode_statement_text(bytes));
      if (auto profile = detect_bank_profile(lines)) {
        (void)parse_bank_profile_rows(bytes, *profile);
      } else {
        (void)parse_bank_csv(bytes);
      }
      (void)parse_statement_date(bytes);
      (void)parse_statement_amount(bytes);
      break;
    }
    case FuzzTargetsReader::kDecode: {
      const std::string text = decode_statement_text(bytes);
      // The decoder's output is always valid UTF-8.
      if (!tovanel::util::is_valid_utf8(text)) __builtin_trap();
      break;
    }
  }
  return 0;
}
