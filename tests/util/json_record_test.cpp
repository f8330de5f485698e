#include "util/json_record.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tovanel::records_test {

struct PeriodLock {
  std::string id;
  std::string company_id;
  std::string period;
  std::int64_t locked_at = 0;
  std::string source;
  std::optional<std::string> locked_by;
  std::optional<std::string> note;
  bool operator==(const PeriodLock&) const = default;
};
TOVANEL_JSON_RECORD(PeriodLock, id, company_id, period, locked_at, source, locked_by, note)

struct Page {
  std::int32_t offset = 0;
  std::int32_t limit = 0;
};
TOVANEL_JSON_RECORD(Page, offset, limit)

// Stands in for a type that brings its own text form, like a decimal amount.
struct Amount {
  std::string text;
};
inline void to_json(util::Json& j, const Amount& a) { j = a.text; }
inline void from_json(const util::Json& j, Amount& a) {
  auto text = j.get<std::string>();
  if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos) {
    throw AppError::validation("Sumă invalidă");
  }
  a.text = text;
}

struct Filter {
  std::string company_id;
  std::optional<std::vector<std::string>> statuses;
  std::optional<Amount> min_total;
  Page page;
  std::optional<Page> next_page;
  std::vector<Page> history;
  double ratio = 0;
  bool archived = false;
  std::uint16_t year_offset = 0;
};
TOVANEL_JSON_RECORD(Filter, company_id, statuses, min_total, page, next_page, history, ratio,
                    archived, year_offset)

struct ListArgs {
  Filter filter;
};
TOVANEL_JSON_RECORD(ListArgs, filter)

struct Row {
  std::string kind;
  std::int32_t vat_rate = 0;
};
TOVANEL_JSON_RECORD_NAMED(Row, (kind, "type"), (vat_rate, "VatRate"))

struct Wide {
  std::int64_t f_1, f_2, f_3, f_4, f_5, f_6, f_7, f_8, f_9, f_10, f_11, f_12, f_13, f_14, f_15,
      f_16, f_17, f_18, f_19, f_20, f_21, f_22, f_23, f_24, f_25, f_26, f_27, f_28, f_29, f_30,
      f_31, f_32, f_33, f_34, f_35, f_36, f_37, f_38, f_39, f_40, f_41, f_42, f_43, f_44, f_45,
      f_46, f_47, f_48, f_49, f_50, f_51, f_52, f_53, f_54, f_55, f_56, f_57, f_58, f_59, f_60,
      f_61, f_62, f_63, f_64, f_65, f_66, f_67, f_68, f_69, f_70;
};
TOVANEL_JSON_RECORD(Wide, f_1, f_2, f_3, f_4, f_5, f_6, f_7, f_8, f_9, f_10, f_11, f_12, f_13, f_14,
                    f_15, f_16, f_17, f_18, f_19, f_20, f_21, f_22, f_23, f_24, f_25, f_26, f_27,
                    f_28, f_29, f_30, f_31, f_32, f_33, f_34, f_35, f_36, f_37, f_38, f_39, f_40,
                    f_41, f_42, f_43, f_44, f_45, f_46, f_47, f_48, f_49, f_50, f_51, f_52, f_53,
                    f_54, f_55, f_56, f_57, f_58, f_59, f_60, f_61, f_62, f_63, f_64, f_65, f_66,
                    f_67, f_68, f_69, f_70)

}  // namespace tovanel::records_test

namespace tovanel::util {
namespace {

using records_test::Filter;
using records_test::ListArgs;
using records_test::PeriodLock;

static_assert(json_detail::camel_key("company_id").view() == "companyId");
static_assert(json_detail::camel_key("id").view() == "id");
static_assert(json_detail::camel_key("line_2_total").view() == "line2Total");
static_assert(json_detail::camel_key("cash_vat_from_date").view() == "cashVatFromDate");

TEST(JsonRecord, WritesCamelCaseInDeclarationOrderWithNulls) {
  PeriodLock lock{"l1", "c1", "2026-03", 1760000000, "manual", std::nullopt, std::nullopt};
  EXPECT_EQ(encode_json(lock).dump(),
            R"({"id":"l1","companyId":"c1","period":"2026-03","lockedAt":1760000000,)"
            R"("source":"manual","lockedBy":null,"note":null})");
  lock.locked_by = "ana";
  EXPECT_EQ(decode_json<PeriodLock>(encode_json(lock)), lock);
}

TEST(JsonRecord, OptionalAbsentOrNullIsEmptyAndUnknownKeysAreIgnored) {
  auto lock = decode_json<PeriodLock>(
      parse_json(R"({"id":"l1","companyId":"c1","period":"p","lockedAt":-5,"source":"s",)"
                 R"("lockedBy":null,"extra":[1,2]})"));
  EXPECT_EQ(lock.locked_at, -5);
  EXPECT_EQ(lock.locked_by, std::nullopt);
  EXPECT_EQ(lock.note, std::nullopt);
}

TEST(JsonRecord, NestedRecordsVectorsAndOwnTypesRoundTrip) {
  auto args = decode_json<ListArgs>(parse_json(R"({"filter":{
      "companyId":"c1","statuses":["DRAFT","VALIDATED"],"minTotal":"12.50",
      "page":{"offset":0,"limit":50},"nextPage":{"offset":50,"limit":50},
      "history":[{"offset":1,"limit":2}],"ratio":2,"archived":true,"yearOffset":65535}})"));
  const Filter& f = args.filter;
  EXPECT_EQ(f.statuses, (std::vector<std::string>{"DRAFT", "VALIDATED"}));
  ASSERT_TRUE(f.min_total);
  EXPECT_EQ(f.min_total->text, "12.50");
  EXPECT_EQ(f.page.limit, 50);
  ASSERT_TRUE(f.next_page);
  EXPECT_EQ(f.next_page->offset, 50);
  ASSERT_EQ(f.history.size(), 1u);
  EXPECT_EQ(f.history[0].limit, 2);
  EXPECT_EQ(f.ratio, 2.0);
  EXPECT_TRUE(f.archived);
  EXPECT_EQ(f.year_offset, 65535);

  Json out = encode_json(args);
  EXPECT_EQ(out["filter"]["minTotal"], "12.50");
  EXPECT_EQ(out["filter"]["nextPage"].dump(), R"({"offset":50,"limit":50})");
  EXPECT_EQ(decode_json<ListArgs>(out).filter.history[0].offset, 1);
}

TEST(JsonRecord, ExplicitNames) {
  records_test::Row row{"service", 21};
  EXPECT_EQ(encode_json(row).dump(), R"({"type":"service","VatRate":21})");
  EXPECT_EQ(decode_json<records_test::Row>(parse_json(R"({"type":"x","VatRate":9})")).vat_rate, 9);
  EXPECT_THROW(decode_json<records_test::Row>(parse_json(R"({"kind":"x","vatRate":9})")),
               JsonFieldError);
}

TEST(JsonRecord, SeventyMembers) {
  records_test::Wide wide{};
  wide.f_1 = 1;
  wide.f_70 = 70;
  Json out = encode_json(wide);
  ASSERT_EQ(out.size(), 70u);
  EXPECT_EQ(out.begin().key(), "f1");
  EXPECT_EQ(out["f70"], 70);
  EXPECT_EQ(decode_json<records_test::Wide>(out).f_70, 70);
}

// Each case patches one member of a valid argument object; a null patch removes the member.
struct BadInput {
  const char* pointer;
  const char* patch;
  JsonFieldError::Kind kind;
  const char* path;
  const char* message;
};

class JsonRecordErrors : public ::testing::TestWithParam<BadInput> {};

const char* const kValidArgs = R"({"filter":{"companyId":"c1","page":{"offset":0,"limit":10},
    "history":[{"offset":1,"limit":1}],"ratio":0.5,"archived":false,"yearOffset":1}})";

TEST_P(JsonRecordErrors, LocatesTheFault) {
  const BadInput& c = GetParam();
  Json args = parse_json(kValidArgs);
  ASSERT_NO_THROW(decode_json<ListArgs>(args));
  Json::json_pointer pointer(c.pointer);
  if (std::string(c.patch) == "null") {
    args.at(pointer.parent_pointer()).erase(pointer.back());
  } else {
    args[pointer] = parse_json(c.patch);
  }
  try {
    decode_json<ListArgs>(args);
    FAIL() << "accepted " << args.dump();
  } catch (const JsonFieldError& e) {
    EXPECT_EQ(e.kind(), c.kind);
    EXPECT_EQ(e.key(), "filter");
    EXPECT_EQ(e.path_text(), c.path);
    EXPECT_STREQ(e.what(), c.message);
  }
}

using K = JsonFieldError::Kind;
INSTANTIATE_TEST_SUITE_P(
    Cases, JsonRecordErrors,
    ::testing::Values(
        BadInput{"/filter", "[]", K::WrongType, "filter",
                 "invalid type: array, expected an object at `filter`"},
        BadInput{"/filter/companyId", "5", K::WrongType, "filter.companyId",
                 "invalid type: integer `5`, expected a string at `filter.companyId`"},
        BadInput{"/filter/companyId", "{\"x\":null}", K::WrongType, "filter.companyId",
                 "invalid type: object, expected a string at `filter.companyId`"},
        BadInput{"/filter/page/limit", "null", K::Missing, "filter.page.limit",
                 "missing field `limit` at `filter.page`"},
        BadInput{"/filter/page/limit", "5000000000", K::BadValue, "filter.page.limit",
                 "invalid value: integer `5000000000`, expected a 32-bit integer at "
                 "`filter.page.limit`"},
        BadInput{"/filter/page/limit", "1.5", K::WrongType, "filter.page.limit",
                 "invalid type: floating point `1.5`, expected a 32-bit integer at "
                 "`filter.page.limit`"},
        BadInput{"/filter/statuses", "[\"A\",3]", K::WrongType, "filter.statuses[1]",
                 "invalid type: integer `3`, expected a string at `filter.statuses[1]`"},
        BadInput{"/filter/history/1", "{\"offset\":1}", K::Missing, "filter.history[1].limit",
                 "missing field `limit` at `filter.history[1]`"},
        BadInput{"/filter/archived", "\"yes\"", K::WrongType, "filter.archived",
                 "invalid type: string \"yes\", expected a boolean at `filter.archived`"},
        BadInput{"/filter/ratio", "\"0.5\"", K::WrongType, "filter.ratio",
                 "invalid type: string \"0.5\", expected a number at `filter.ratio`"},
        BadInput{"/filter/yearOffset", "-1", K::BadValue, "filter.yearOffset",
                 "invalid value: integer `-1`, expected an unsigned 16-bit integer at "
                 "`filter.yearOffset`"},
        BadInput{"/filter/yearOffset", "65536", K::BadValue, "filter.yearOffset",
                 "invalid value: integer `65536`, expected an unsigned 16-bit integer at "
                 "`filter.yearOffset`"},
        BadInput{"/filter/minTotal", "\"12,5\"", K::BadValue, "filter.minTotal",
                 "invalid value: string \"12,5\": Sumă invalidă at `filter.minTotal`"},
        BadInput{"/filter/minTotal", "7", K::BadValue, "filter.minTotal",
                 "invalid value: integer `7`: type must be string, but is number at "
                 "`filter.minTotal`"}));

TEST(JsonRecordErrors, MissingTopLevelMember) {
  try {
    decode_json<ListArgs>(parse_json(R"({"Filter":{}})"));
    FAIL();
  } catch (const JsonFieldError& e) {
    EXPECT_EQ(e.kind(), JsonFieldError::Kind::Missing);
    EXPECT_EQ(e.path(), std::vector<std::string>{"filter"});
    EXPECT_STREQ(e.what(), "missing field `filter`");
  }
}

TEST(JsonFieldError, LongTextsAreShortenedInTheMessage) {
  std::string long_text(500, 'x');
  Json value = long_text;
  auto e = JsonFieldError::wrong_type(value, "a boolean");
  EXPECT_LT(std::string(e.what()).size(), 120u);
}

struct DuplicateCase {
  const char* json;
  const char* key;
  const char* message;
};

TEST(ParseJson, RefusesRepeatedKeysAtAnyDepth) {
  const DuplicateCase cases[] = {
      {R"({"a":1,"a":2})", "a", "duplicate field `a`"},
      {R"({"x":{"b":1,"c":{},"b":2}})", "x", "duplicate field `b` at `x`"},
      {R"({"x":[{"a":1},[],{"a":1,"a":2}]})", "x", "duplicate field `a` at `x[2]`"},
      {R"([1,{"k":{"z":0,"z":0}}])", "[1]", "duplicate field `z` at `[1].k`"},
  };
  for (const auto& c : cases) {
    try {
      parse_json(c.json);
      ADD_FAILURE() << "accepted " << c.json;
    } catch (const JsonFieldError& e) {
      EXPECT_EQ(e.kind(), JsonFieldError::Kind::Duplicate);
      EXPECT_EQ(e.key(), c.key);
      EXPECT_STREQ(e.what(), c.message) << c.json;
    }
  }
  // The same key in sibling objects is fine.
  EXPECT_EQ(parse_json(R"({"a":{"b":1},"c":{"b":2},"d":[{"b":3},{"b":4}]})").size(), 3u);
}

TEST(ParseJson, KeepsMemberOrder) {
  EXPECT_EQ(parse_json(R"({"z":1,"a":2,"m":3})").dump(), R"({"z":1,"a":2,"m":3})");
}

TEST(ParseJson, MalformedTextIsAJsonError) {
  const std::string deep = std::string(1000, '[') + std::string(1000, ']');
  for (std::string text : {std::string("{"), std::string("{\"a\":1} x"), std::string(""),
                           std::string("{'a':1}"), std::string("\"\xC3\x28\""), deep}) {
    try {
      parse_json(text);
      ADD_FAILURE() << "accepted " << text.substr(0, 20);
    } catch (const AppError& e) {
      EXPECT_EQ(e.kind(), ErrorKind::Json);
      EXPECT_EQ(e.text().find("[json.exception"), std::string::npos);
    }
  }
}

TEST(ParseJsonAs, EveryFailureIsAnAppError) {
  try {
    parse_json_as<ListArgs>(R"({"filter":{"companyId":"c1","page":{"offset":"0","limit":1}}})");
    FAIL();
  } catch (const AppError& e) {
    EXPECT_EQ(e.kind(), ErrorKind::Json);
    EXPECT_EQ(e.text(),
              "invalid type: string \"0\", expected a 32-bit integer at `filter.page.offset`");
  }
  EXPECT_THROW(parse_json_as<ListArgs>(R"({"filter":1,"filter":2})"), AppError);
}

}  // namespace
}  // namespace tovanel::util
