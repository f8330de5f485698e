#include <gtest/gtest.h>

#include "domain/declarations/form_versions.hpp"
#include "error/app_error.hpp"

namespace tovanel::domain {
namespace {

TEST(FormVersions, PicksTheRowOfTheDayAndRefusesADayItLacks) {
  struct Case {
    DeclKind kind;
    const char* date;
    const char* label;  // nullptr: refused
  };
  const Case cases[] = {
      {DeclKind::D300, "2025-12-31", "D300 v11 (≤2025-12)"},
      {DeclKind::D300, "2026-01-01", "D300 v12 (≥2026-01)"},
      {DeclKind::D300, "2022-12-31", nullptr},
      {DeclKind::D112, "2025-12-31", "D112 v6 (2025)"},
      {DeclKind::D112, "2024-12-31", nullptr},
      {DeclKind::D112, "2026-06-30", "D112 v7 (≤2026-06)"},
      {DeclKind::D112, "2026-07-01", "D112 v7 (≥2026-07, model Ordin 605/2026)"},
      {DeclKind::D101, "2023-12-31", "D101 v9 (2012–2023, DUK-confirmed)"},
      {DeclKind::D101, "2024-01-01", "D101 v10 (≥2024, OPANAF 206/2025, DUK-confirmed)"},
      {DeclKind::D101, "2011-12-31", nullptr},
      {DeclKind::D394, "2021-12-31", nullptr},
      // The v5 form (21 % and 11 %) is for operations from August 2025 only.
      {DeclKind::D394, "2025-07-31", nullptr},
      {DeclKind::D394, "2025-08-01", "D394 v5 (informatii/rezumat1/rezumat2/op1/op2/op11)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.date);
    if (c.label) {
      EXPECT_EQ(lookup_form_version(c.kind, c.date).label, c.label);
      continue;
    }
    try {
      lookup_form_version(c.kind, c.date);
      FAIL() << "expected a refusal";
    } catch (const AppError& e) {
      EXPECT_EQ(e.kind(), ErrorKind::Validation);
      EXPECT_NE(std::string(e.what()).find(std::string(decl_kind_code(c.kind)) + " în perioada " +
                                           c.date + " — actualizați"),
                std::string::npos)
          << e.what();
    }
  }
  EXPECT_FALSE(lookup_form_version(DeclKind::D300, "2030-05-01").valid_to.has_value());
  EXPECT_EQ(lookup_form_version(DeclKind::D700, "2026-02-01").root, "D700");
}

}  // namespace
}  // namespace tovanel::domain
