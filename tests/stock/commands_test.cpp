#include <gtest/gtest.h>

#include "support/partners_backend.hpp"

namespace tovanel {
namespace {

using util::Json;

class StockCommands : public testing::PartnersBackend {
 protected:
  StockCommands() {
    db.exec(
        "INSERT INTO products (id, company_id, name) VALUES ('pa', 'co-a', 'Ciment'), "
        "('pb', 'co-b', 'Var')");
  }
  static Json entry(Json fields) {
    Json e{{"companyId", kCompanyA},
           {"productId", "pa"},
           {"entryDate", "2025-03-01"},
           {"qty", "1"},
           {"unitCost", "1.00"}};
    e.update(fields);
    return Json{{"input", e}};
  }
  Json gestiune(const char* company, Json input) {
    return ok("create_gestiune", Json{{"companyId", company}, {"input", input}});
  }
};

TEST_F(StockCommands, WarehousesKeepTheirCodesAndTheDefaultOne) {
  const Json a1 = gestiune(kCompanyA, {{"cod", " A1 "}, {"denumire", "Depozit"}});
  EXPECT_EQ(a1["cod"], "A1");
  EXPECT_EQ(a1["tip"], "cantitativ_valorica");
  EXPECT_EQ(a1["contStoc"], "371");
  EXPECT_EQ(a1["isDefault"], 0);
  EXPECT_EQ(a1["adresa"], nullptr);
  EXPECT_EQ(fails("create_gestiune",
                  {{"companyId", kCompanyA}, {"input", {{"cod", "A1"}, {"denumire", "X"}}}}),
            validation("Există deja o gestiune cu codul 'A1'."));
  EXPECT_EQ(fails("create_gestiune",
                  {{"companyId", kCompanyA}, {"input", {{"cod", " "}, {"denumire", ""}}}}),
            validation("Codul gestiunii este obligatoriu."));
  gestiune(kCompanyA, {{"cod", "a1"}, {"denumire", "Mic"}});
  gestiune(kCompanyB, {{"cod", "A1"}, {"denumire", "Alt"}});

  const Json def = ok("get_default_gestiune_id", {{"companyId", kCompanyA}});
  EXPECT_EQ(def, "gest-default-co-a");
  EXPECT_EQ(ok("get_default_gestiune_id", {{"companyId", kCompanyA}}), def);
  const Json list = ok("list_gestiuni", {{"companyId", kCompanyA}});
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0]["id"], def);  // the default first, though PRINCIPALA sorts last

  const Json upd = ok("update_gestiune", {{"id", a1["id"]},
                                          {"companyId", kCompanyA},
                                          {"input", {{"cod", "A2"}, {"denumire", "Nou"}}}});
  EXPECT_EQ(upd["tip"], "cantitativ_valorica");
  EXPECT_EQ(fails("update_gestiune", {{"id", a1["id"]},
                                      {"companyId", kCompanyB},
                                      {"input", {{"cod", "Z"}, {"denumire", "Z"}}}}),
            not_found());
  EXPECT_EQ(fails("delete_gestiune", {{"id", def}, {"companyId", kCompanyA}}),
            validation("Gestiunea principală (default) nu poate fi ștearsă."));
  ok("record_stock_receipt", entry({{"gestiuneId", a1["id"]}}));
  EXPECT_EQ(fails("delete_gestiune", {{"id", a1["id"]}, {"companyId", kCompanyA}}),
            validation("Gestiunea are mișcări de stoc înregistrate și nu poate fi ștearsă."));
  EXPECT_EQ(list[2]["cod"], "a1");  // codes in byte order
  EXPECT_EQ(ok("delete_gestiune", {{"id", list[2]["id"]}, {"companyId", kCompanyA}}), nullptr);
}

TEST_F(StockCommands, ManualEntriesRefuseBadInputBeforeWriting) {
  const Json b_gest = gestiune(kCompanyB, {{"cod", "B"}, {"denumire", "B"}});
  const std::pair<Json, Json> cases[] = {
      {entry({{"productId", "pb"}}), not_found()},
      {entry({{"qty", "abc"}}), validation("Cantitate invalida.")},
      {entry({{"qty", "0"}}), validation("Cantitatea trebuie sa fie > 0.")},
      {entry({{"qty", "0.0000001"}}), validation("Cantitatea trebuie sa fie > 0.")},
      {entry({{"unitCost", " "}}), validation("Cost unitar invalid - folositi formatul 12.34.")},
      {entry({{"unitCost", "-1"}}), validation("Costul unitar nu poate fi negativ.")},
      {entry({{"entryDate", "2025-02-29"}}),
       validation("Data mișcării de stoc este invalidă (aștept formatul AAAA-LL-ZZ).")},
      {entry({{"gestiuneId", b_gest["id"]}}), not_found()},
      {entry({{"docType", "transfer"}}),
       validation("Tipul de document TRANSFER este rezervat documentelor generate de program și "
                  "nu poate fi folosit la o intrare sau ieșire manuală.")},
  };
  for (const auto& [args, error] : cases) {
    EXPECT_EQ(fails("record_stock_receipt", args), error) << args;
  }
  for (const char* type : {"DEZMEMBRARE", "PRODUCTION", "AVIZ"}) {
    EXPECT_EQ(fails("record_stock_issue", entry({{"docType", type}}))["kind"], "Validation");
  }
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM stock_ledger"), 0);
}

TEST_F(StockCommands, EntriesQueriesAndTheNegativeStockWarning) {
  EXPECT_EQ(ok("record_stock_receipt", entry({{"qty", " 2.5 "}, {"unitCost", "10.129"}})), nullptr);
  // An issue's unit cost is not read.
  EXPECT_EQ(ok("record_stock_issue", entry({{"qty", "5"}, {"unitCost", "x"}})),
            "Atentie: stocul a devenit negativ (gestiune negativa) - verificati receptiile.");
  const Json rows = ok("stock_ledger", {{"companyId", kCompanyA}, {"productId", "pa"}});
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0]["qty"], "2.500000");
  EXPECT_EQ(rows[0]["unitCost"], "10.12");
  EXPECT_EQ(rows[0]["value"], "25.30");
  EXPECT_EQ(rows[1]["direction"], "OUT");
  EXPECT_EQ(rows[1]["runQty"], "-2.500000");
  EXPECT_EQ(ok("stock_on_hand", {{"companyId", kCompanyA}, {"productId", "pa"}}),
            Json::array({"-2.500000", rows[1]["runValue"]}));
  EXPECT_EQ(ok("stock_on_hand",
               {{"companyId", kCompanyA}, {"productId", "pa"}, {"gestiuneId", "nowhere"}}),
            Json::array({"0.000000", "0.00"}));
  EXPECT_EQ(
      ok("stock_ledger", {{"companyId", kCompanyA}, {"productId", "pa"}, {"gestiuneId", "x"}}),
      Json::array());
  EXPECT_EQ(ok("set_stock_valuation", {{"companyId", kCompanyA},
                                       {"productId", "pa"},
                                       {"method", "lifo"},
                                       {"stockAccount", "371"}}),
            nullptr);
  EXPECT_EQ(fails("set_stock_valuation", {{"companyId", kCompanyA},
                                          {"productId", "pa"},
                                          {"method", "AVG"},
                                          {"stockAccount", "371"}})["kind"],
            "Validation");
}

}  // namespace
}  // namespace tovanel
