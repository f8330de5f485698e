#include "util/csv.hpp"

#include <gtest/gtest.h>

namespace tovanel::util {
namespace {

TEST(Csv, EscapeQuotesOnlyFieldsWithSpecialCharacters) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"a,b", "\"a,b\""},
      {"12\" ecran", "\"12\"\" ecran\""},
      {"\"", "\"\"\"\""},
      {"linia 1\nlinia 2", "\"linia 1\nlinia 2\""},
      {"a\rb", "\"a\rb\""},
      {"a;b", "a;b"},
      {"   spațiu", "   spațiu"},
      {"Ștefan cel Mare", "Ștefan cel Mare"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(escape_csv_field(in), out) << in;
}

TEST(Csv, SanitizeGuardsOnlyAFormulaFirstCharacter) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"=SUM(A1)", "'=SUM(A1)"},
      {"+40 721", "'+40 721"},
      {"-12.50", "'-12.50"},
      {"@cmd", "'@cmd"},
      {"\tx", "'\tx"},
      {"\rx", "'\rx"},
      {" =SUM(A1)", " =SUM(A1)"},
      {"\n=x", "\n=x"},
      {"a=b", "a=b"},
      {"Îi", "Îi"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(sanitize_csv_cell(in), out) << in;
}

TEST(Csv, GuardThenQuotePutsTheApostropheInsideTheQuotes) {
  EXPECT_EQ(escape_csv_field(sanitize_csv_cell("=a,b")), "\"'=a,b\"");
}

}  // namespace
}  // namespace tovanel::util
