#include <gtest/gtest.h>

#include "db/companies/companies.hpp"
#include "error/app_error.hpp"
#include "support/migrated_db.hpp"

namespace tovanel {
namespace {

struct CuiCase {
  const char* input;
  const char* error;  // nullptr: valid
};

constexpr const char* kFormat =
    "Date invalide: CUI invalid: '{}'. Format așteptat: 2-10 cifre, cu sau fără prefix RO.";
constexpr const char* kCheck = "Date invalide: CUI invalid (cifra de control nu corespunde).";

TEST(CompanyCui, TableOfCodes) {
  const CuiCase cases[] = {
      {"12345674", nullptr},  // body 1..7 -> check digit 4
      {"124", nullptr},
      {"19", nullptr},
      {"  ro12345674 ", nullptr},  // blanks and a lower-case prefix
      {"RO 12345674", nullptr},    // blank after the prefix is trimmed
      {"1234567897", nullptr},     // ten digits use all nine weights
      {"1234567898", kCheck},
      {"125", kCheck},
      {"11", kCheck},
      {"12345675", kCheck},
      {"RO", kFormat},
      {"019", kFormat},  // no code begins with 0
      {"7", kFormat},
      {"12345678901", kFormat},
      {"RORO12345674", kFormat},  // only one prefix is removed
      {"RO1234567A", kFormat},    // a letter is a format error, not a check-digit one
      {"RO١٢٣", kFormat},         // non-ASCII digits
      {"123 45674", kFormat},     // a blank inside
      {"", kFormat},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    if (c.error == nullptr) {
      EXPECT_NO_THROW(db::validate_company_cui(c.input));
      continue;
    }
    try {
      db::validate_company_cui(c.input);
      ADD_FAILURE() << "accepted";
    } catch (const AppError& e) {
      EXPECT_EQ(e.kind(), ErrorKind::Validation);
      std::string expected = c.error;
      if (auto at = expected.find("{}"); at != std::string::npos) expected.replace(at, 2, c.input);
      EXPECT_EQ(e.display_text(), expected);
    }
  }
}

db::CompanyFields fields(std::string legal_name) {
  db::CompanyFields f;
  f.legal_name = std::move(legal_name);
  f.address = "Str. Lungă 1";
  f.city = "Cluj-Napoca";
  f.county = "CJ";
  return f;
}

TEST(CompanyStore, ListsActiveByBinaryNameOrderAndFetchFindsDeleted) {
  testing::MigratedDb db;
  db::insert_company(*db.pool, "c-a", "19", fields("acme"), 100);
  db::insert_company(*db.pool, "c-z", "124", fields("Zeta"), 100);
  db::insert_company(*db.pool, "c-s", "12345674", fields("Șantier"), 100);
  db::insert_company(*db.pool, "c-d", "1234567897", fields("Beta"), 100);
  ASSERT_TRUE(db::deactivate_company(*db.pool, "c-d", 200));

  std::vector<std::string> names;
  for (const auto& c : db::fetch_companies(*db.pool)) names.push_back(c.legal_name);
  EXPECT_EQ(names, (std::vector<std::string>{"Zeta", "acme", "Șantier"}));

  const auto deleted = db::fetch_company(*db.pool, "c-d");
  EXPECT_FALSE(deleted.is_active);
  EXPECT_EQ(deleted.updated_at, 200);
  EXPECT_FALSE(deleted.trade_name.has_value());
  EXPECT_FALSE(deleted.logo_path.has_value());

  try {
    db::fetch_company(*db.pool, "missing");
    FAIL();
  } catch (const AppError& e) {
    EXPECT_EQ(e.kind(), ErrorKind::NotFound);
  }
  EXPECT_FALSE(db::deactivate_company(*db.pool, "missing", 1));
  EXPECT_FALSE(db::last_invoice_number(*db.pool, "missing").has_value());
}

}  // namespace
}  // namespace tovanel
