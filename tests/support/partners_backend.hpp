#pragma once
// The shared back end (migrated temporary database, gate and dispatcher, logged in as an
// administrator) with two companies to own partners, products and accounts.

#include <string>

#include <gtest/gtest.h>

#include "support/backend.hpp"

namespace tovanel::testing {

class PartnersBackend : public ::testing::Test {
 protected:
  static constexpr const char* kCompanyA = "co-a";
  static constexpr const char* kCompanyB = "co-b";
  // The own fiscal code of company A, stored with its RO prefix.
  static constexpr const char* kOwnCui = "11223342";

  PartnersBackend() {
    db.exec(std::string("INSERT INTO companies (id, cui, legal_name, address, city, county) VALUES "
                        "('co-a', 'RO") +
            kOwnCui +
            "', 'Alfa SRL', 'Str. 1', 'Cluj', 'CJ'), "
            "('co-b', '76543210', 'Beta SRL', 'Str. 2', 'Iasi', 'IS')");
  }

  Answer call(std::string_view cmd, util::Json args) { return backend.call(cmd, std::move(args)); }

  // The answer of a call that must succeed.
  util::Json ok(std::string_view cmd, util::Json args) {
    Answer a = call(cmd, std::move(args));
    EXPECT_TRUE(a.ok) << cmd << ": " << a.json;
    return a.ok ? a.value() : util::Json();
  }

  // The error reply ({"kind", "message"}) or argument text of a call that must fail.
  util::Json fails(std::string_view cmd, util::Json args) {
    Answer a = call(cmd, std::move(args));
    EXPECT_FALSE(a.ok) << cmd << " succeeded: " << a.json;
    return a.ok ? util::Json() : a.value();
  }

  static util::Json error(const char* kind, const std::string& message) {
    return util::Json{{"kind", kind}, {"message", message}};
  }
  static util::Json not_found() { return error("NotFound", "Înregistrare inexistentă"); }
  static util::Json database() { return error("Database", "Eroare la accesarea bazei de date."); }
  static util::Json validation(const std::string& text) {
    return error("Validation", "Date invalide: " + text);
  }

  Backend backend;  // logged in as admin
  MigratedDb& db = backend.db;
};

}  // namespace tovanel::testing
