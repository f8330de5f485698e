#include "util/cui.hpp"

#include <gtest/gtest.h>

namespace tovanel::util {
namespace {

// The one check every caller uses: a company, a partner, an import and every declaration.
TEST(Cui, FormAndCheckDigit) {
  using enum CuiCheck;
  const std::pair<const char*, CuiCheck> cases[] = {
      // Codes of real companies, as the official sample documents carry them.
      {"31717537", Valid},
      {"4192537", Valid},
      {"57151520", Valid},
      {"RO8609468", Valid},
      {"14399840", Valid},
      {"14399841", BadCheckDigit},
      // Short and long codes use the weights from the right; a sum leaving 10 gives 0.
      {"19", Valid},
      {"60", Valid},
      {"140", Valid},
      {"1234567897", Valid},
      {"1234567896", BadCheckDigit},
      {"18", BadCheckDigit},
      // The prefix in any letter case, blanks around it.
      {"RO19", Valid},
      {"ro 19", Valid},
      {"  RO19  ", Valid},
      {"RORO19", BadForm},
      // A leading 0 is no code's first digit, even where the check digit would hold.
      {"019", BadForm},
      {"RO 0014399840", BadForm},
      {"", BadForm},
      {"   ", BadForm},
      {"RO", BadForm},
      {"R", BadForm},
      {"7", BadForm},
      {"12345678901", BadForm},
      {"19X", BadForm},
      {"1 9", BadForm},
      {"R\xC3\x93"
       "19",
       BadForm},
      {"RO\xD9\xA1\xD9\xA2", BadForm},  // non-ASCII digits
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(check_cui(text), expected);
    // A declaration takes an empty code as none given, and otherwise the same verdict.
    const bool blank = std::string_view(text).find_first_not_of(' ') == std::string_view::npos;
    EXPECT_EQ(validate_cui(text), blank || expected == Valid);
  }
}

}  // namespace
}  // namespace tovanel::util
