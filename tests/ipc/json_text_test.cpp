#include "ipc/json_text.hpp"

#include <gtest/gtest.h>

namespace tovanel {
namespace {

struct TextLeaf {
  std::string partner_name;
  std::optional<std::string> art331_code;
  std::optional<bool> vat_registered;
  bool cash_vat = false;
  std::int64_t invoice_count = 0;
};
TOVANEL_JSON_RECORD(TextLeaf, partner_name, art331_code, vat_registered, cash_vat, invoice_count)

struct TextRoot {
  std::string company_cui;
  std::vector<TextLeaf> partners;
  std::vector<std::int64_t> months;
  std::optional<TextLeaf> first;
  int small = 0;
};
TOVANEL_JSON_RECORD_NAMED(TextRoot, (company_cui, "cui"), (partners, "partners"), (months, "luni"),
                          (first, "first"), (small, "small"))

using util::Json;

std::string written(std::string_view s) {
  JsonTextWriter w;
  w.string(s);
  EXPECT_TRUE(w.ok()) << s;
  return w.take();
}

// The written text must be what the tree would dump, byte for byte.
TEST(JsonTextWriter, StringsAsTheTreeWritesThem) {
  const std::string cases[] = {
      "",
      "plain",
      "ghilimele \" și \\ bară",
      std::string("nul\0la mijloc", 13),
      "\b\f\n\r\t",
      "\x01\x1f\x7f",
      "diacritice ăâîșț ĂÂÎȘȚ € 𝄞",
      "/slash/ and </script>",
      "\xef\xbb\xbf"
      "bom",
  };
  for (const auto& s : cases) EXPECT_EQ(written(s), Json(s).dump()) << s;
}

// Plain text is copied eight bytes at a time: a character that needs care must be found
// wherever it falls in a block, and the bytes around it kept.
TEST(JsonTextWriter, SpecialCharactersAtEveryPositionOfABlock) {
  const std::string specials[] = {"\"", "\\", "\n", "\x01", "\x1f", "\x7f", " ", "ă", "€", "𝄞"};
  for (const auto& special : specials) {
    for (std::size_t at = 0; at < 19; ++at) {
      const std::string s = std::string(at, 'a') + special + std::string(19 - at, 'z');
      EXPECT_EQ(written(s), Json(s).dump()) << at;
    }
  }
  JsonTextWriter w;
  w.string(std::string(12, 'a') + "\xff" + "bcdefghij");
  EXPECT_FALSE(w.ok());
}

// Text the tree refuses to write makes the writer fail, so the caller can fall back.
TEST(JsonTextWriter, InvalidUtf8IsReported) {
  const char* cases[] = {"\xff",    "a\xc3", "\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80",
                         "\xe2\x82"};
  for (const char* s : cases) {
    JsonTextWriter w;
    w.string(s);
    EXPECT_FALSE(w.ok()) << s;
    EXPECT_THROW((void)Json(s).dump(), std::exception) << s;
  }
}

// The text grows past what was set aside, also by one string needing six bytes a byte and
// by appended values larger than what is already written.
TEST(JsonTextWriter, TextGrowsPastItsRoom) {
  JsonTextWriter w, values;
  w.reserve(3);
  Json tree = Json::array();
  w.begin_array();
  for (int i = 0; i < 300; ++i) {
    const std::string s = std::string(static_cast<std::size_t>(i), '\x01') + "ă\"";
    w.string(s);
    tree.push_back(s);
    values.integer(i);
    values.string(std::string(static_cast<std::size_t>(i) * 50, 'v'));
    w.begin_array();
    w.append_values(values);
    w.end_array();
    tree.push_back(Json::array({i, std::string(static_cast<std::size_t>(i) * 50, 'v')}));
  }
  w.end_array();
  ASSERT_TRUE(w.ok());
  EXPECT_EQ(w.take(), tree.dump());
  w.null();  // a taken writer starts again
  EXPECT_EQ(w.take(), "null");
}

TEST(JsonTextWriter, NestedValuesAsTheTreeWritesThem) {
  JsonTextWriter w;
  w.begin_array();
  w.begin_object();
  w.key("a");
  w.string("x");
  w.key("empty");
  w.begin_array();
  w.end_array();
  w.key("list");
  w.begin_array();
  w.begin_object();
  w.key("n");
  w.integer(-9223372036854775807 - 1);
  w.key("o");
  w.optional_string(std::nullopt);
  w.end_object();
  w.begin_object();
  w.end_object();
  w.end_array();
  w.key("b");
  w.optional_string(std::string("y"));
  w.end_object();
  w.begin_object();
  w.key("z");
  w.null();
  w.end_object();
  w.end_array();

  Json tree = Json::array();
  tree.push_back(Json::object());
  tree[0]["a"] = "x";
  tree[0]["empty"] = Json::array();
  tree[0]["list"] = Json::array({Json{{"n", INT64_MIN}, {"o", nullptr}}, Json::object()});
  tree[0]["b"] = "y";
  tree.push_back(Json{{"z", nullptr}});
  ASSERT_TRUE(w.ok());
  EXPECT_EQ(w.take(), tree.dump());
}

// A record written as text is what its tree dumps, names, order, nulls and all; one whose
// text is no UTF-8 is handed back as the tree, for the dispatcher to refuse as ever.
TEST(JsonTextWriter, RecordsAsTheirTree) {
  TextRoot root{"RO14399840",
                {{"Ana \"Pop\" SRL\n", "art. 331", true, true, 3},
                 {"Șantier Ț", std::nullopt, std::nullopt, false, -9223372036854775807 - 1}},
                {10, 11, 12},
                std::nullopt,
                -7};
  JsonText text = record_text(root);
  ASSERT_FALSE(text.tree);
  EXPECT_EQ(text.text, util::encode_json(root).dump());
  EXPECT_EQ(record_text(TextRoot{}).text, util::encode_json(TextRoot{}).dump());

  root.first = TextLeaf{"\xff", {}, {}, false, 0};
  text = record_text(root);
  ASSERT_TRUE(text.tree);
  EXPECT_EQ((*text.tree)["first"]["partnerName"], "\xff");
}

}  // namespace
}  // namespace tovanel
