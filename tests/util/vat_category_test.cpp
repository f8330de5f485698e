#include "util/vat_category.hpp"

#include <gtest/gtest.h>

namespace tovanel::util {
namespace {

// Whose VAT a received line charges: another state's only when the supplier's VAT id names
// that state and the line is taxed there.
TEST(ForeignVatState, TheSuppliersStateAndATaxedLine) {
  struct Case {
    const char* supplier;
    const char* category;
    std::optional<std::string> state;
  };
  const Case cases[] = {
      {"FR40303265045", "S", "FR"},        {" nl123456789b01 ", "s", "NL"},
      {"ATU12345678", "S", "AT"},          {"EL094014201", "S", "EL"},
      {"RO14399840", "S", std::nullopt},   {"14399840", "S", std::nullopt},
      {"NECUNOSCUT", "S", std::nullopt},  // the placeholder of a missing code
      {"DE123456789", "AE", std::nullopt}, {"DE123456789", "K", std::nullopt},
      {"DE123456789", "E", std::nullopt},  {"DE123456789", "Z", std::nullopt},
      {"DE123456789", "O", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.supplier) + " " + c.category);
    EXPECT_EQ(foreign_vat_state(c.supplier, c.category), c.state);
  }
}

}  // namespace
}  // namespace tovanel::util
