#include "util/cnp.hpp"

#include <gtest/gtest.h>

namespace tovanel::util {
namespace {

TEST(Cnp, AcceptsCodesWithTheRightControlDigit) {
  const char* valid[] = {
      "1800101221144",
      "  1800101221144\n",
      "\xC2\xA0"
      "1800101221144"
      "\xE2\x80\x83",  // no-break space, em space
      "0000000000000",
      "9601014001231",
      "2900101100071",  // weighted sum leaves 10: control digit 1
  };
  for (const char* code : valid) EXPECT_TRUE(validate_cnp(code)) << code;
}

TEST(Cnp, RefusesEverythingElse) {
  const char* invalid[] = {
      "",
      "   ",
      "180010122114",
      "18001012211440",
      "1800101221145",
      "2900101100070",  // remainder 10 with control digit 0
      "180010 221144",
      "18001012211a4",
      "1800101221\xD9\xA1"
      "4",                          // Arabic-Indic digit one
      "1800101221144\xEF\xBB\xBF",  // a byte-order mark is not white space
  };
  for (const char* code : invalid) EXPECT_FALSE(validate_cnp(code)) << code;
}

}  // namespace
}  // namespace tovanel::util
