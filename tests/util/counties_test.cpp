#include "util/counties.hpp"

#include <set>
#include <string>

#include <gtest/gtest.h>

#include "util/text.hpp"

namespace tovanel::util {
namespace {

TEST(Counties, TheOfficialListOnce) {
  std::set<std::string_view> codes;
  for (const auto& c : romanian_counties()) {
    EXPECT_TRUE(codes.insert(c.code).second) << c.code;
    EXPECT_EQ(county_code_of(c.code), std::string(c.code));
    EXPECT_EQ(county_code_of(c.name), std::string(c.code)) << c.name;
  }
  EXPECT_EQ(codes.size(), 42u);
}

TEST(Counties, CodeOfWhatUsersAndTheRegisterWrite) {
  struct Case {
    const char* text;
    const char* code;  // nullptr: none
  };
  const Case cases[] = {
      {"bv", "BV"},
      {" Br ", "BR"},
      {"Brasov", "BV"},
      {"Brăila", "BR"},
      {"BRAILA", "BR"},
      {"b", "B"},
      {"Bucuresti", "B"},
      {"Municipiul București", "B"},
      {"Mun. Bucuresti", "B"},
      {"Jud. Cluj", "CJ"},
      {"Județul Timiș", "TM"},
      {"Caras Severin", "CS"},
      {"Satu-Mare", "SM"},
      {"xx", nullptr},
      {"ZZ", nullptr},
      {"", nullptr},
      {"Brasovia", nullptr},
      {"Sector 1", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto code = county_code_of(c.text);
    if (c.code) {
      EXPECT_EQ(code, std::string(c.code));
    } else {
      EXPECT_FALSE(code);
    }
  }
}

TEST(Counties, BucharestSectorsForTheInvoice) {
  struct Case {
    const char* city;
    int sector;  // 0: none
  };
  const Case cases[] = {
      {"Sector 3", 3}, {"SECTOR6", 6},   {"sectorul 1", 1}, {"București, Sector 2", 2},
      {"Sector 7", 0}, {"Sector 12", 0}, {"București", 0},  {"Sector", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.city);
    EXPECT_EQ(bucharest_sector(c.city).value_or(0), c.sector);
  }
  EXPECT_EQ(ubl_country_subentity("B"), "RO-B");
  EXPECT_EQ(ubl_country_subentity("BV"), "RO-BV");
  EXPECT_EQ(ubl_city_name("B", "București, Sector 4"), "SECTOR4");
  EXPECT_EQ(ubl_city_name("B", "București"), "București");
  EXPECT_EQ(ubl_city_name("IF", "Sector 1"), "Sector 1");  // only Bucharest has sectors
  EXPECT_TRUE(is_romania(std::nullopt));
  EXPECT_TRUE(is_romania(" ro "));
  EXPECT_TRUE(is_romania(""));
  EXPECT_FALSE(is_romania("RS"));
}

TEST(Text, FoldForSearchIgnoresCaseAndDiacritics) {
  EXPECT_EQ(fold_for_search("Distribuție"), "distributie");
  EXPECT_EQ(fold_for_search("ȘURUB"), "surub");
  EXPECT_EQ(fold_for_search("Şurub ţeavă"), "surub teava");  // the cedilla forms too
  EXPECT_EQ(fold_for_search("Îngrășământ Â"), "ingrasamant a");
  EXPECT_EQ(fold_for_search("Straße 50%"), "strasse 50%");
  EXPECT_EQ(fold_for_search("a\xFFz"), "a\xFFz");  // a stray byte stays
}

}  // namespace
}  // namespace tovanel::util
