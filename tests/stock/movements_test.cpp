// Hand-entered stock movement documents: stored as sent with the line defaults, numbered in
// the order given, one reference per company, written whole or not at all, and deleted
// only outside a locked month.

#include <gtest/gtest.h>

#include "support/partners_backend.hpp"

namespace tovanel {
namespace {

using util::Json;

class StockMovements : public testing::PartnersBackend {
 protected:
  StockMovements() {
    db.exec("INSERT INTO products (id, company_id, name) VALUES ('pa', 'co-a', 'Ciment')");
  }
  static Json line(Json fields = Json::object()) {
    Json l{{"productCode", "CIM-01"}, {"quantity", "10"}, {"movementSubtype", "10"}};
    l.update(fields);
    return l;
  }
  static Json movement(const char* company, const char* ref, Json lines, Json fields = {}) {
    Json in{{"movementRef", ref},
            {"movementDate", "2026-03-10"},
            {"movementType", "10"},
            {"lines", std::move(lines)}};
    if (fields.is_object()) in.update(fields);
    return {{"companyId", company}, {"input", in}};
  }
  std::int64_t stored() {
    return db.scalar("SELECT COUNT(*) FROM stock_movements") +
           db.scalar("SELECT COUNT(*) FROM stock_movement_lines");
  }
};

TEST_F(StockMovements, StoredWithTheLineDefaultsInTheOrderGiven) {
  const Json m = ok("create_stock_movement", movement(kCompanyA, "NIR-001",
                                                      {line({{"productId", "pa"}}),
                                                       line({{"productCode", "VAR-02"},
                                                             {"accountId", "301"},
                                                             {"supplierId", "0012345674"},
                                                             {"unitOfMeasure", "KGM"},
                                                             {"uomConvFactor", "1000"},
                                                             {"bookValue", "250.50"},
                                                             {"comments", "sac rupt"}}),
                                                       line({{"productCode", "X-03"}})}));
  EXPECT_EQ(m["postingDate"], "2026-03-10");  // none given: the movement date
  EXPECT_EQ(m["direction"], "IN");
  EXPECT_EQ(m["documentType"], nullptr);
  EXPECT_EQ(m["createdAt"], m["updatedAt"]);
  ASSERT_EQ(m["lines"].size(), 3u);
  const Json& first = m["lines"][0];
  EXPECT_EQ(first["lineNumber"], 1);
  EXPECT_EQ(first["productId"], "pa");
  EXPECT_EQ((Json{first["accountId"], first["customerId"], first["supplierId"],
                  first["unitOfMeasure"], first["uomConvFactor"], first["bookValue"]}),
            (Json{"371", "0", "0", "H87", "1", "0.00"}));
  EXPECT_EQ(first["comments"], nullptr);
  const Json& second = m["lines"][1];
  EXPECT_EQ((Json{second["lineNumber"], second["productCode"], second["accountId"],
                  second["supplierId"], second["unitOfMeasure"], second["uomConvFactor"],
                  second["bookValue"], second["comments"]}),
            (Json{2, "VAR-02", "301", "0012345674", "KGM", "1000", "250.50", "sac rupt"}));
  EXPECT_EQ(m["lines"][2]["lineNumber"], 3);
  EXPECT_EQ(m["lines"][2]["productId"], nullptr);

  // Given a posting date and a direction (an empty one too), they are kept as sent.
  const Json out = ok(
      "create_stock_movement",
      movement(kCompanyA, "BC-002", {line()}, {{"postingDate", "2026-03-31"}, {"direction", ""}}));
  EXPECT_EQ(out["postingDate"], "2026-03-31");
  EXPECT_EQ(out["direction"], "");

  const Json listed =
      ok("list_stock_movements",
         {{"companyId", kCompanyA}, {"dateFrom", "2026-03-01"}, {"dateTo", "2026-03-10"}});
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0]["movementRef"], "BC-002");  // same day: by reference
  EXPECT_EQ(listed[1], m);
  EXPECT_EQ(ok("list_stock_movements",
               {{"companyId", kCompanyB}, {"dateFrom", "2026-01-01"}, {"dateTo", "2026-12-31"}}),
            Json::array());
}

TEST_F(StockMovements, RefusalsLeaveNothingStored) {
  ok("create_stock_movement", movement(kCompanyA, "NIR-001", {line()}));
  const std::int64_t before = stored();
  // No line is refused first, even for a reference already taken.
  EXPECT_EQ(fails("create_stock_movement", movement(kCompanyA, "NIR-001", Json::array())),
            validation("O mișcare de stoc trebuie să aibă cel puțin o linie."));
  EXPECT_EQ(fails("create_stock_movement", movement(kCompanyA, "NIR-001", {line()})),
            validation("Există deja o mișcare cu referința 'NIR-001' pentru această companie."));
  // A product that does not exist fails its line: neither the header nor the first line stays.
  EXPECT_EQ(fails("create_stock_movement",
                  movement(kCompanyA, "NIR-002", {line(), line({{"productId", "nu-exista"}})})),
            database());
  // A quantity sent as a number is refused by the reader.
  EXPECT_FALSE(
      call("create_stock_movement", movement(kCompanyA, "NIR-003", {line({{"quantity", 10}})})).ok);
  EXPECT_EQ(stored(), before);
  // The same reference in another company is its own document.
  ok("create_stock_movement", movement(kCompanyB, "NIR-001", {line()}));
}

TEST_F(StockMovements, DeletedOnlyByItsCompanyAndOutsideALockedMonth) {
  const Json m = ok("create_stock_movement", movement(kCompanyA, "NIR-001", {line(), line()}));
  const Json id = m["id"];
  db.exec(
      "INSERT INTO period_locks (id, company_id, period, locked_at, source) VALUES "
      "('l1', 'co-a', '2026-03', 0, 'test')");
  const Json locked = fails("delete_stock_movement", {{"id", id}, {"companyId", kCompanyA}});
  EXPECT_EQ(locked["kind"], "Validation");
  EXPECT_NE(locked["message"].get<std::string>().find("Perioada martie 2026 este blocată"),
            std::string::npos)
      << locked;
  EXPECT_NE(locked["message"].get<std::string>().find("mișcarea de stoc nu poate fi ștearsă."),
            std::string::npos)
      << locked;
  db.exec("DELETE FROM period_locks");
  EXPECT_EQ(fails("delete_stock_movement", {{"id", id}, {"companyId", kCompanyB}}), not_found());
  EXPECT_EQ(ok("delete_stock_movement", {{"id", id}, {"companyId", kCompanyA}}), nullptr);
  EXPECT_EQ(stored(), 0);
  EXPECT_EQ(fails("delete_stock_movement", {{"id", id}, {"companyId", kCompanyA}}), not_found());
}

}  // namespace
}  // namespace tovanel
