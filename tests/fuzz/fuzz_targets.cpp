// libFuzzer entry points for the statement readers; one binary per reader, chosen by
// TOVANEL_FUZZ_TARGET at build time. Each reader must return for any bytes without
// crashing, hanging or tripping the sanitizers.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "bank/csv.hpp"
#include "bank/statement.hpp"
#include "util/text.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  using namespace tovanel::bank;
#if TOVANEL_FUZZ_TARGET == 1
  (void)parse_mt940(bytes);
#elif TOVANEL_FUZZ_TARGET == 2
  (void)parse_camt053(bytes);
#elif TOVANEL_FUZZ_TARGET == 3
  const auto lines = statement_lines(decode_statement_text(bytes));
  if (auto profile = detect_bank_profile(lines)) {
    (void)parse_bank_profile_rows(bytes, *profile);
  } else {
    (void)parse_bank_csv(bytes);
  }
  (void)parse_statement_date(bytes);
  (void)parse_statement_amount(bytes);
#elif TOVANEL_FUZZ_TARGET == 4
  const std::string text = decode_statement_text(bytes);
  // The decoder's output is always valid UTF-8.
  if (!tovanel::util::is_valid_utf8(text)) __builtin_trap();
#endif
  return 0;
}
