#include "anaf/archive.hpp"

#include <string>

#include <gtest/gtest.h>

namespace tovanel::anaf {
namespace {

TEST(ArchivePaths, FolderNamesKeepLettersDigitsAndThreeMarks) {
  struct Case {
    std::string input;
    std::string expected;
  };
  const Case cases[] = {
      {"FA/2025 001", "FA2025001"},
      {"Șură-ă_1.x", "Șură-ă_1.x"},
      {"../..", "...."},
      {"a\xff"
       "b",
       "ab"},  // a byte that is not UTF-8 is dropped
      {"", ""},
      {std::string(70, 'z') + "/", std::string(64, 'z')},
      {"٣٤", "٣٤"},  // digits of another script
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(sanitize_path_component(c.input), c.expected);
  }
}

TEST(ArchivePaths, SentFolderAndItsRoot) {
  EXPECT_EQ(sent_invoice_folder("/r", "RO 123", "2025-03-14", "FA/2025 001"),
            std::filesystem::path("/r/sent/RO123/2025/FA2025001"));
  EXPECT_EQ(sent_invoice_folder("/r", "1", "25-", "N1"),
            std::filesystem::path("/r/sent/1/0000/N1"));

  EXPECT_TRUE(lies_inside("/r/sent/1/2025/N1", "/r"));
  EXPECT_TRUE(lies_inside("/r/sent/1/2025/N1", "/r/"));
  EXPECT_FALSE(lies_inside("/rr/sent", "/r"));
  // Levels of dots that climb out of the root are caught.
  EXPECT_FALSE(lies_inside(sent_invoice_folder("/r", "..", "..//", ".."), "/r"));
  EXPECT_TRUE(lies_inside(sent_invoice_folder("/r", "1", "2025", ".."), "/r"));
}

TEST(ArchivePaths, EfacturaCifIsDigitsOnly) {
  EXPECT_EQ(efactura_cif("RO11223342"), "11223342");
  EXPECT_EQ(efactura_cif(" ro 112 233 42 "), "11223342");
  EXPECT_EQ(efactura_cif("76543210"), "76543210");
}

}  // namespace
}  // namespace tovanel::anaf
