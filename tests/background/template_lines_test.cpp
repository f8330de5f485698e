// Reading recurring template lines and their amounts.

#include "background/template_lines.hpp"

#include <gtest/gtest.h>

namespace tovanel::background {
namespace {

using util::Json;

TemplateLinesResult read(const std::string& lines_json, const char* date = "2026-03-02") {
  return read_template_lines(parse_template_lines(lines_json), "tpl-1", date);
}

TemplateLine only_line(const std::string& element) {
  auto r = read("[" + element + "]");
  auto* lines = std::get_if<TemplateLines>(&r);
  if (lines == nullptr || lines->lines.size() != 1) throw std::runtime_error("no single line");
  return lines->lines[0];
}

TEST(TemplateLines, ParseAcceptsOnlyOneArray) {
  EXPECT_TRUE(parse_template_lines(" \t\r\n[]\n ").empty());
  EXPECT_EQ(parse_template_lines("[1, {}]").size(), 2u);
  for (const char* bad : {"{}", "\"[]\"", "3", "[1,", "[] x", ""}) {
    EXPECT_THROW(parse_template_lines(bad), std::invalid_argument) << bad;
  }
}

TEST(TemplateLines, FieldsAndTheirDefaults) {
  struct Case {
    const char* element;
    const char* name;
    std::optional<std::string> description;
    const char* quantity;
    const char* unit_price;
    const char* unit;
    const char* category;
  };
  const Case cases[] = {
      {R"({"vatRate": 21})", "Servicii", std::nullopt, "1", "0", "BUC", "S"},
      {R"({"name": "", "description": "Chirie", "vatRate": 21})", "", "Chirie", "1", "0", "BUC",
       "S"},
      {R"({"description": "Chirie", "vatRate": 21})", "Chirie", "Chirie", "1", "0", "BUC", "S"},
      {R"({"name": 5, "unit": null, "vatCategory": "Z", "vatRate": 21})", "Servicii", std::nullopt,
       "1", "0", "BUC", "Z"},
      {R"({"quantity": "doi", "unitPrice": true, "vatRate": 21})", "Servicii", std::nullopt, "1",
       "0", "BUC", "S"},
      {R"({"quantity": -3, "unitPrice": "10.005", "unit": "ore", "vatRate": 21})", "Servicii",
       std::nullopt, "-3", "10.01", "ore", "S"},
      {R"({"quantity": 1.5, "unitPrice": 19.99, "vatCategory": "XYZ", "vatRate": 21})", "Servicii",
       std::nullopt, "1.5", "19.99", "BUC", "XYZ"},
  };
  for (const auto& c : cases) {
    auto line = only_line(c.element);
    EXPECT_EQ(line.name, c.name) << c.element;
    EXPECT_EQ(line.description, c.description) << c.element;
    EXPECT_EQ(line.quantity, c.quantity) << c.element;
    EXPECT_EQ(line.unit_price, c.unit_price) << c.element;
    EXPECT_EQ(line.unit, c.unit) << c.element;
    EXPECT_EQ(line.vat_category, c.category) << c.element;
  }
}

TEST(TemplateLines, VatRateReading) {
  // Element -> the stored rate, "" when the line is dropped, "!" when the rate is no rate of
  // the issue date (the template waits for the user).
  struct Case {
    const char* element;
    const char* rate;
  };
  const Case cases[] = {
      {R"({"vatRate": 21})", "21"},
      {R"({"vatRate": "21.00"})", "21.00"},
      {R"({"vatRate": "11.4"})", "!"},  // rounds to a known rate, but is none itself
      {R"({"vatRate": 0})", "0"},
      {R"({"vatRate": 21, "vatCategory": "AE"})", "0"},
      {R"({"vatRate": 21.0})", ""},  // a fraction counts as missing
      {R"({"vatRate": 2.1e1})", ""},
      {R"({"vatRate": null})", ""},
      {R"({})", ""},
      {R"(7)", ""},
      {R"({"vatRate": "douăzeci"})", ""},
      {R"({"vatRate": 7})", ""},
      {R"({"vatRate": -5})", ""},
      {R"({"vatRate": "20"})", ""},
      {R"({"vatRate": 18446744073709551615})", ""},
  };
  for (const auto& c : cases) {
    auto r = read(std::string("[") + c.element + "]");
    if (*c.rate == '\0') {
      EXPECT_TRUE(std::holds_alternative<NoValidLines>(r)) << c.element;
    } else if (*c.rate == '!') {
      EXPECT_TRUE(std::holds_alternative<RateBlocked>(r)) << c.element;
    } else {
      auto* lines = std::get_if<TemplateLines>(&r);
      ASSERT_NE(lines, nullptr) << c.element;
      EXPECT_EQ(lines->lines[0].vat_rate, c.rate) << c.element;
    }
  }
}

TEST(TemplateLines, AmountsKeepTheDigitsTheyCarry) {
  struct Case {
    const char* element;
    const char* net;
    const char* vat;
    const char* total;
  };
  const Case cases[] = {
      {R"({"quantity": "2", "unitPrice": "100.00", "vatRate": 21})", "200.00", "42.00", "242.00"},
      {R"({"quantity": "2", "unitPrice": "100", "vatRate": 21})", "200", "42", "242"},
      {R"({"quantity": "1", "unitPrice": "199.99", "vatRate": 21})", "199.99", "42.00", "241.99"},
      {R"({"quantity": "1", "unitPrice": "50", "vatRate": 11})", "50", "5.50", "55.50"},
      {R"({"quantity": "3", "unitPrice": "0.335", "vatRate": 9})", "1.01", "0.09", "1.10"},
      {R"({"quantity": "1", "unitPrice": "-1.005", "vatRate": 0})", "-1.01", "0.00", "-1.01"},
      {R"({"quantity": "1", "unitPrice": "100", "vatRate": 21, "vatCategory": "Z"})", "100", "0",
       "100"},
  };
  for (const auto& c : cases) {
    auto line = only_line(c.element);
    EXPECT_EQ(line.subtotal_amount, c.net) << c.element;
    EXPECT_EQ(line.vat_amount, c.vat) << c.element;
    EXPECT_EQ(line.total_amount, c.total) << c.element;
  }
}

TEST(TemplateLines, InvoiceTotalsSumTheAcceptedLines) {
  auto r = read(R"([{"name": "Abonament", "quantity": "2", "unitPrice": "100.00", "vatRate": 21},
                    {"vatRate": 7},
                    {"quantity": "1", "unitPrice": "50.5", "vatRate": 11}])");
  auto& lines = std::get<TemplateLines>(r);
  ASSERT_EQ(lines.lines.size(), 2u);
  EXPECT_EQ(lines.lines[0].name, "Abonament");
  EXPECT_EQ(lines.subtotal_amount, "250.50");
  EXPECT_EQ(lines.vat_amount, "47.56");  // 42.00 + 5.56 (5.555 rounded away from zero)
  EXPECT_EQ(lines.total_amount, "298.06");
}

TEST(TemplateLines, RatesRefusedOnTheIssueDateBlockTheTemplate) {
  struct Case {
    const char* lines;
    const char* date;
    const char* blocked;  // "" when lines come back
  };
  const Case cases[] = {
      {R"([{"vatRate": 19}])", "2025-07-31", ""},
      {R"([{"vatRate": 19}])", "2025-08-01", "19"},
      {R"([{"vatRate": "19.00"}])", "2025-08-01", "19.00"},
      {R"([{"vatRate": 9}])", "2026-07-31", ""},
      {R"([{"vatRate": 9}])", "2026-08-01", "9"},
      // The category does not matter: a Z line at 19 still blocks.
      {R"([{"vatRate": 19, "vatCategory": "Z"}])", "2026-03-02", "19"},
      {R"([{"vatRate": 7}, {"vatRate": 5}])", "2026-03-02", "5"},
      {R"([{"vatRate": 5}, {"vatRate": "x"}])", "2026-03-02", "5"},
  };
  for (const auto& c : cases) {
    auto r = read(c.lines, c.date);
    if (*c.blocked == '\0') {
      EXPECT_TRUE(std::holds_alternative<TemplateLines>(r)) << c.lines << " " << c.date;
    } else {
      auto* blocked = std::get_if<RateBlocked>(&r);
      ASSERT_NE(blocked, nullptr) << c.lines << " " << c.date;
      EXPECT_EQ(blocked->rate.to_string(), c.blocked);
    }
  }
}

}  // namespace
}  // namespace tovanel::background
