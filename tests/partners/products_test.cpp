#include <gtest/gtest.h>

#include "support/partners_backend.hpp"

namespace tovanel {
namespace {

using util::Json;

constexpr const char* kBadPrice = "Preț unitar invalid — folosiți formatul 1234.56.";
constexpr const char* kNegativePrice = "Prețul unitar nu poate fi negativ.";

std::string bad_rate(const std::string& rate) {
  return "Cotă TVA invalidă: " + rate + ". Valori permise: 0, 5, 9, 11, 19, 21.";
}
std::string duplicate_code(const std::string& code) {
  return "Există deja un produs cu codul '" + code + "' pentru această companie.";
}

class Products : public testing::PartnersBackend {
 protected:
  Json create(Json input, const char* company = kCompanyA) {
    return ok("create_product", Json{{"companyId", company}, {"input", std::move(input)}});
  }
  Json update(const Json& product, Json input) {
    return ok("update_product",
              Json{{"id", product["id"]}, {"companyId", kCompanyA}, {"input", std::move(input)}});
  }
  Json update_fails(const Json& product, Json input) {
    return fails(
        "update_product",
        Json{{"id", product["id"]}, {"companyId", kCompanyA}, {"input", std::move(input)}});
  }
  static std::vector<std::string> names(const Json& list) {
    std::vector<std::string> out;
    for (const auto& p : list) out.push_back(p["name"]);
    return out;
  }
};

TEST_F(Products, CreationDefaults) {
  const Json p = create({{"name", "Șurub"}});
  const Json expected_subset = {
      {"companyId", kCompanyA}, {"name", "Șurub"},          {"unit", "buc"},
      {"unitPrice", "0.00"},    {"vatRate", "21"},          {"vatCategory", "S"},
      {"code", nullptr},        {"barcode", nullptr},       {"productType", "marfa"},
      {"isService", false},     {"active", true},           {"valuationMethod", "CMP"},
      {"stockAccount", "371"},  {"productGroupId", nullptr}};
  for (auto it = expected_subset.begin(); it != expected_subset.end(); ++it) {
    EXPECT_EQ(p[it.key()], it.value()) << it.key();
  }
  EXPECT_EQ(p["createdAt"], p["updatedAt"]);
  EXPECT_EQ(p, ok("get_product", Json{{"id", p["id"]}, {"companyId", kCompanyA}}));
  EXPECT_EQ(fails("get_product", Json{{"id", p["id"]}, {"companyId", kCompanyB}}), not_found());
  EXPECT_EQ(fails("create_product", Json{{"companyId", "nope"}, {"input", {{"name", "X"}}}}),
            database());
}

TEST_F(Products, PriceAndRateChecksAndTheStoredText) {
  struct Case {
    Json input;
    std::string refusal;  // empty: accepted
    const char* price;
    const char* rate;
  };
  const Case cases[] = {
      {{{"unitPrice", " 12.50 "}}, "", "12.50", "21"},
      {{{"unitPrice", "0"}}, "", "0", "21"},
      // Only canonical decimal text: an exponent could be read differently elsewhere.
      {{{"unitPrice", "1.5e2"}}, kBadPrice, nullptr, nullptr},
      {{{"unitPrice", "12,50"}}, kBadPrice, nullptr, nullptr},
      {{{"unitPrice", "1e29"}}, kBadPrice, nullptr, nullptr},
      {{{"unitPrice", "100000000000000000000000000000"}},
       "Valori prea mari pe linia 1 ('Preț unitar') — suma depășește domeniul de calcul.",
       nullptr,
       nullptr},
      {{{"unitPrice", ""}}, kBadPrice, nullptr, nullptr},
      {{{"unitPrice", "-1"}}, kNegativePrice, nullptr, nullptr},
      {{{"vatRate", " 9 "}}, "", "0.00", "9"},
      {{{"vatRate", "011"}}, "", "0.00", "11"},
      {{{"vatRate", "24"}}, bad_rate("24"), nullptr, nullptr},
      {{{"vatRate", "21.00"}}, bad_rate("21.00"), nullptr, nullptr},
      {{{"vatRate", "21%"}}, bad_rate("21%"), nullptr, nullptr},
      {{{"vatRate", ""}}, bad_rate(""), nullptr, nullptr},
      {{{"unitPrice", "abc"}, {"vatRate", "24"}}, kBadPrice, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input.dump());
    Json input = c.input;
    input["name"] = "P";
    if (c.refusal.empty()) {
      const Json p = create(input);
      EXPECT_EQ(p["unitPrice"], c.price);
      EXPECT_EQ(p["vatRate"], c.rate);
    } else {
      EXPECT_EQ(fails("create_product", Json{{"companyId", kCompanyA}, {"input", input}}),
                validation(c.refusal));
    }
  }
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM products"), 4);
}

// A VAT category goes with its rate as e-invoices require: S above 0 %, the others at 0 %.
TEST_F(Products, VatCategoryGoesWithTheRate) {
  const std::string s_at_zero =
      "Categoria TVA S (standard) cere o cotă mai mare de 0%. Pentru 0% alegeți categoria "
      "potrivită (Z, E, AE, K, G sau O).";
  auto zero_only = [](const std::string& category, const std::string& rate) {
    return "Categoria TVA " + category + " se aplică numai cu cota 0%, nu cu " + rate + "%.";
  };
  struct Case {
    const char* category;  // nullptr: not sent (S)
    const char* rate;      // nullptr: not sent (21)
    std::string refusal;   // empty: accepted
  };
  const Case cases[] = {
      {"S", "21", ""},
      {"S", "9", ""},
      {nullptr, nullptr, ""},
      {"S", "0", s_at_zero},
      {nullptr, "0", s_at_zero},
      {"Z", "0", ""},
      {"E", "0", ""},
      {"AE", "0", ""},
      {"K", "0", ""},
      {"G", "0", ""},
      {"O", "0", ""},
      {"AE", "21", zero_only("AE", "21")},
      {"E", "9", zero_only("E", "9")},
      {"K", nullptr, zero_only("K", "21")},
      {"Z", "11", zero_only("Z", "11")},
      {"s", "21", "Categorie TVA necunoscută: 's'. Valori permise: S, Z, E, AE, K, G, O."},
      {"R", "9", "Categorie TVA necunoscută: 'R'. Valori permise: S, Z, E, AE, K, G, O."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.category ? c.category : "-") + "/" + (c.rate ? c.rate : "-"));
    Json input = {{"name", "P"}};
    if (c.category) input["vatCategory"] = c.category;
    if (c.rate) input["vatRate"] = c.rate;
    if (c.refusal.empty()) {
      create(input);
    } else {
      EXPECT_EQ(fails("create_product", Json{{"companyId", kCompanyA}, {"input", input}}),
                validation(c.refusal));
    }
  }
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM products"), 9);

  // An update checks the pair it leaves behind.
  const Json p = create({{"name", "Export"}});
  EXPECT_EQ(update_fails(p, {{"vatCategory", "G"}}), validation(zero_only("G", "21")));
  EXPECT_EQ(update_fails(p, {{"vatRate", "0"}}), validation(s_at_zero));
  EXPECT_EQ(update(p, {{"vatCategory", "G"}, {"vatRate", "0"}})["vatCategory"], "G");
  EXPECT_EQ(update_fails(p, {{"vatRate", "21"}}), validation(zero_only("G", "21")));
  EXPECT_EQ(update(p, {{"name", "Export UE"}})["vatRate"], "0");
}

// A product's stock account is the one its type maps to, the company's override first.
TEST_F(Products, StockAccountFollowsTheTypeMapping) {
  struct Case {
    const char* type;
    const char* account;
  };
  const Case cases[] = {{"marfa", "371"},
                        {"produs_finit", "345"},
                        {"materie_prima", "301"},
                        {"material_consumabil", "302"},
                        {"serviciu", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(create({{"name", c.type}, {"productType", c.type}})["stockAccount"], c.account);
  }
  ok("set_account_mapping",
     Json{{"companyId", kCompanyA},
          {"productType", "produs_finit"},
          {"input", {{"stockAccount", "3451"}, {"usesStock", true}, {"retailCapable", false}}}});
  const Json p = create({{"name", "Masă"}, {"productType", "produs_finit"}});
  EXPECT_EQ(p["stockAccount"], "3451");
  // Another type brings its account; other edits keep the stored one.
  EXPECT_EQ(update(p, {{"productType", "marfa"}})["stockAccount"], "371");
  db.exec("UPDATE products SET stock_account = '3712' WHERE id = '" + p["id"].get<std::string>() +
          "'");
  EXPECT_EQ(update(p, {{"name", "Masă mare"}})["stockAccount"], "3712");
}

TEST_F(Products, CodeRuleOnCreateAndUpdate) {
  EXPECT_EQ(create({{"name", "Blank"}, {"code", "   "}})["code"], nullptr);
  EXPECT_EQ(create({{"name", "Blank 2"}, {"code", "   "}})["code"], nullptr);
  const Json p1 = create({{"name", "Unu"}, {"code", " P1 "}});
  EXPECT_EQ(p1["code"], "P1");
  // The duplicate is reported before the price; case matters; other companies do not count.
  EXPECT_EQ(fails("create_product",
                  Json{{"companyId", kCompanyA},
                       {"input", {{"name", "X"}, {"code", "P1 "}, {"unitPrice", "x"}}}}),
            validation(duplicate_code("P1")));
  create({{"name", "Mic"}, {"code", "p1"}});
  create({{"name", "Altundeva"}, {"code", "P1"}}, kCompanyB);

  const Json p2 = create({{"name", "Doi"}, {"code", "P2"}});
  EXPECT_EQ(update_fails(p2, {{"code", "P1"}}), validation(duplicate_code("P1")));
  EXPECT_EQ(update(p2, {{"code", "P2"}})["code"], "P2");
  // An edited code keeps its blanks; the rule compares the trimmed text.
  EXPECT_EQ(update(p2, {{"code", " P3 "}})["code"], " P3 ");
  create({{"name", "Trei"}, {"code", "P3"}});
  // The stored code is checked again on an edit that does not touch it.
  EXPECT_EQ(update_fails(p2, {{"name", "Doi bis"}}), validation(duplicate_code("P3")));
  EXPECT_EQ(update_fails(p2, {{"unitPrice", "-2"}, {"code", "P9"}}), validation(kNegativePrice));
}

TEST_F(Products, TypeAndServiceFlag) {
  struct Case {
    Json input;
    const char* type;
    bool is_service;
  };
  const Case cases[] = {
      {{{"isService", true}}, "serviciu", true},
      {{{"productType", "serviciu"}, {"isService", false}}, "serviciu", true},
      {{{"productType", " produs_finit\t"}}, "produs_finit", false},
      {{{"productType", "Marfa"}, {"isService", true}}, "serviciu", true},
      {{{"productType", "marfă"}}, "marfa", false},
      {{{"productType", "marfa"}, {"isService", true}}, "marfa", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input.dump());
    Json input = c.input;
    input["name"] = "T";
    const Json p = create(input);
    EXPECT_EQ(p["productType"], c.type);
    EXPECT_EQ(p["isService"], c.is_service);
  }

  const Json service = create({{"name", "Consultanță"}, {"productType", "serviciu"}});
  EXPECT_EQ(update(service, {{"isService", false}, {"productType", "serviciu"}})["isService"],
            true);
  const Json goods = update(service, {{"isService", false}});
  EXPECT_EQ(goods["productType"], "marfa");
  EXPECT_EQ(goods["isService"], false);
  const Json flagged = update(goods, {{"isService", true}});
  EXPECT_EQ(flagged["productType"], "marfa");
  EXPECT_EQ(flagged["isService"], true);

  // An empty edit brings a stray stored type back into line.
  db.exec("UPDATE products SET product_type = 'altceva', is_service = 0 WHERE id = '" +
          goods["id"].get<std::string>() + "'");
  const Json fixed = update(goods, Json::object());
  EXPECT_EQ(fixed["productType"], "marfa");
  EXPECT_EQ(fixed["unitPrice"], goods["unitPrice"]);
  EXPECT_EQ(fixed["createdAt"], goods["createdAt"]);
}

TEST_F(Products, UpdateMergesAndNeverClears) {
  const Json p = create({{"name", "Cablu"},
                         {"unit", "m"},
                         {"barcode", "5941234567890"},
                         {"unitPrice", "3.20"},
                         {"productGroupId", "g1"}});
  db.exec("UPDATE products SET unit_price = '3,20' WHERE id = '" + p["id"].get<std::string>() +
          "'");
  const Json v = update(
      p, {{"unitPrice", nullptr}, {"barcode", nullptr}, {"stockQty", "12.5"}, {"active", false}});
  EXPECT_EQ(v["unitPrice"], "3,20");  // stored values are not checked again
  EXPECT_EQ(v["barcode"], "5941234567890");
  EXPECT_EQ(v["stockQty"], "12.5");
  EXPECT_EQ(v["active"], false);
  EXPECT_EQ(v["unit"], "m");
  EXPECT_EQ(v["productGroupId"], "g1");
  EXPECT_EQ(fails("update_product",
                  Json{{"id", p["id"]}, {"companyId", kCompanyB}, {"input", Json::object()}}),
            not_found());
}

TEST_F(Products, ListingAndSearch) {
  for (const char* name :
       {"cablu", "Cablu UTP", "Bec 50%", "Bec 500W", "Priză_dublă", "Prizăxdublă", "Șurub M8"}) {
    create({{"name", name}});
  }
  create({{"name", "Inactiv"}, {"code", "CAB-9"}, {"active", false}});
  create({{"name", "Cablu B"}}, kCompanyB);

  auto list = [&](Json args) {
    args["companyId"] = kCompanyA;
    return names(ok("list_products", args));
  };
  auto search = [&](const char* q) {
    return names(ok("search_products", Json{{"companyId", kCompanyA}, {"query", q}}));
  };
  using V = std::vector<std::string>;
  const V all = {"Bec 50%",     "Bec 500W",    "Cablu UTP", "Inactiv",
                 "Priză_dublă", "Prizăxdublă", "cablu",     "Șurub M8"};
  EXPECT_EQ(list(Json::object()), all);
  EXPECT_EQ(list({{"query", nullptr}, {"limit", -5}, {"offset", -3}}), all);
  EXPECT_EQ(list({{"limit", 2}, {"offset", 2}}), (V{"Cablu UTP", "Inactiv"}));
  EXPECT_EQ(search("CA"), (V{"Cablu UTP", "Inactiv", "cablu"}));  // name or code, ASCII case
  EXPECT_EQ(search("50%"), V{"Bec 50%"});
  EXPECT_EQ(search("_"), V{"Priză_dublă"});
  // Diacritics and case are ignored on both sides.
  EXPECT_EQ(search("surub"), V{"Șurub M8"});
  EXPECT_EQ(search("ȘURUB"), V{"Șurub M8"});
  EXPECT_EQ(search("priza_"), V{"Priză_dublă"});
  EXPECT_EQ(search(""), all);
}

TEST_F(Products, DeletionFollowsTheForeignKeysAndKeepsMovedProducts) {
  const Json stocked = create({{"name", "Stocat"}});
  const std::string stocked_id = stocked["id"];
  db.exec(
      "INSERT INTO stock_ledger (id, company_id, product_id, entry_date, direction) VALUES "
      "('sl1', 'co-a', '" +
      stocked_id +
      "', '2026-01-05', 'IN'), "
      "('sl2', 'co-a', '" +
      stocked_id + "', '2026-01-06', 'OUT')");
  const Json used = create({{"name", "Din rețetă"}});
  const std::string used_id = used["id"];
  db.exec(
      "INSERT INTO bom (id, company_id, product_id, name, created_at) VALUES "
      "('b1', 'co-a', '" +
      used_id + "', 'Rețetă', 0)");

  EXPECT_EQ(fails("delete_product", Json{{"id", stocked_id}, {"companyId", kCompanyB}}),
            not_found());
  // A product that has moved keeps its card, and the notes the card posted their source.
  EXPECT_EQ(fails("delete_product", Json{{"id", stocked_id}, {"companyId", kCompanyA}}),
            validation("Produsul are mișcări de stoc și nu poate fi șters; dezactivați-l dacă nu "
                       "îl mai folosiți."));
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM stock_ledger"), 2);
  const std::string unmoved_id = create({{"name", "Nemișcat"}})["id"];
  EXPECT_EQ(ok("delete_product", Json{{"id", unmoved_id}, {"companyId", kCompanyA}}), nullptr);
  EXPECT_EQ(fails("delete_product", Json{{"id", unmoved_id}, {"companyId", kCompanyA}}),
            not_found());

  EXPECT_EQ(fails("delete_product", Json{{"id", used_id}, {"companyId", kCompanyA}}), database());
  EXPECT_EQ(ok("get_product", Json{{"id", used_id}, {"companyId", kCompanyA}})["name"],
            "Din rețetă");
}

TEST_F(Products, AccountMappingDefaultsAndOverrides) {
  const Json defaults = ok("list_account_mappings", Json{{"companyId", kCompanyA}});
  const Json expected_defaults = Json::parse(R"([
    {"productType":"marfa","isOverride":false,"stockAccount":"371","expenseAccount":"607","incomeAccount":"707","usesStock":true,"retailCapable":true},
    {"productType":"produs_finit","isOverride":false,"stockAccount":"345","expenseAccount":"711","incomeAccount":"701","usesStock":true,"retailCapable":false},
    {"productType":"materie_prima","isOverride":false,"stockAccount":"301","expenseAccount":"601","incomeAccount":null,"usesStock":true,"retailCapable":false},
    {"productType":"material_consumabil","isOverride":false,"stockAccount":"302","expenseAccount":"602","incomeAccount":null,"usesStock":true,"retailCapable":false},
    {"productType":"serviciu","isOverride":false,"stockAccount":null,"expenseAccount":null,"incomeAccount":"704","usesStock":false,"retailCapable":false}
  ])");
  EXPECT_EQ(defaults.dump(), util::Json(expected_defaults).dump());
  EXPECT_EQ(ok("list_account_mappings", Json{{"companyId", "nope"}}), defaults);
  EXPECT_EQ(ok("resolve_accounts", Json{{"companyId", kCompanyA}, {"productType", " serviciu"}}),
            (Json{{"stockAccount", "371"},
                  {"expenseAccount", "607"},
                  {"incomeAccount", "707"},
                  {"usesStock", true},
                  {"retailCapable", true}}));

  const Json set = ok("set_account_mapping", Json{{"companyId", kCompanyA},
                                                  {"productType", "serviciu"},
                                                  {"input",
                                                   {{"stockAccount", ""},
                                                    {"incomeAccount", "7041"},
                                                    {"usesStock", false},
                                                    {"retailCapable", true}}}});
  EXPECT_EQ(set, (Json{{"productType", "serviciu"},
                       {"isOverride", true},
                       {"stockAccount", ""},
                       {"expenseAccount", nullptr},
                       {"incomeAccount", "7041"},
                       {"usesStock", false},
                       {"retailCapable", true}}));
  Json after = ok("list_account_mappings", Json{{"companyId", kCompanyA}});
  EXPECT_EQ(after[4], set);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(after[i], defaults[i]);
  EXPECT_EQ(ok("list_account_mappings", Json{{"companyId", kCompanyB}}), defaults);

  // An override with a null account resolves to null, not to the default.
  ok("set_account_mapping", Json{{"companyId", kCompanyA},
                                 {"productType", "marfa"},
                                 {"input", {{"usesStock", true}, {"retailCapable", true}}}});
  const auto id_before =
      db.scalar("SELECT rowid FROM account_mapping WHERE product_type = 'marfa'");
  ok("set_account_mapping",
     Json{{"companyId", kCompanyA},
          {"productType", "marfa"},
          {"input", {{"expenseAccount", "6071"}, {"usesStock", true}, {"retailCapable", false}}}});
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM account_mapping WHERE company_id = 'co-a'"), 2);
  EXPECT_EQ(db.scalar("SELECT rowid FROM account_mapping WHERE product_type = 'marfa'"), id_before);
  EXPECT_EQ(ok("resolve_accounts", Json{{"companyId", kCompanyA}, {"productType", "marfa"}}),
            (Json{{"stockAccount", nullptr},
                  {"expenseAccount", "6071"},
                  {"incomeAccount", nullptr},
                  {"usesStock", true},
                  {"retailCapable", false}}));

  for (const char* type : {" marfa", "MARFA"}) {
    EXPECT_EQ(fails("set_account_mapping",
                    Json{{"companyId", kCompanyA},
                         {"productType", type},
                         {"input", {{"usesStock", true}, {"retailCapable", true}}}}),
              validation(std::string("Tip produs invalid: ") + type +
                         ". Valori permise: marfa, produs_finit, materie_prima, "
                         "material_consumabil, serviciu"));
  }
  EXPECT_TRUE(fails("set_account_mapping", Json{{"companyId", kCompanyA},
                                                {"productType", "marfa"},
                                                {"input", {{"retailCapable", true}}}})
                  .is_string());
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM account_mapping"), 2);

  Json reset =
      ok("reset_account_mapping", Json{{"companyId", kCompanyA}, {"productType", "marfa"}});
  EXPECT_EQ(reset, defaults[0]);
  reset = ok("reset_account_mapping", Json{{"companyId", kCompanyA}, {"productType", "altceva"}});
  Json expected = defaults[0];
  expected["productType"] = "altceva";
  EXPECT_EQ(reset, expected);
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM account_mapping"), 1);
}

TEST_F(Products, ProductGroups) {
  auto create_group = [&](const char* company, const char* name) {
    return ok("create_product_group", Json{{"companyId", company}, {"input", {{"name", name}}}});
  };
  EXPECT_EQ(create_group(kCompanyA, "\u00a0 Scule  ")["name"], "Scule");
  EXPECT_EQ(create_group(kCompanyA, "   ")["name"], "");
  const Json twin1 = create_group(kCompanyA, "zinc");
  const Json twin2 = create_group(kCompanyA, "zinc");
  EXPECT_NE(twin1["id"], twin2["id"]);
  create_group(kCompanyA, "șuruburi");
  create_group(kCompanyB, "Altele");

  std::vector<std::string> got;
  for (const auto& g : ok("list_product_groups", Json{{"companyId", kCompanyA}}))
    got.push_back(g["name"]);
  EXPECT_EQ(got, (std::vector<std::string>{"", "Scule", "zinc", "zinc", "șuruburi"}));
  EXPECT_EQ(ok("list_product_groups", Json{{"companyId", "nope"}}), Json::array());

  const Json p = create({{"name", "Cheie"}, {"productGroupId", twin1["id"]}});
  EXPECT_EQ(fails("delete_product_group", Json{{"id", twin1["id"]}, {"companyId", kCompanyB}}),
            not_found());
  EXPECT_EQ(ok("delete_product_group", Json{{"id", twin1["id"]}, {"companyId", kCompanyA}}),
            nullptr);
  EXPECT_EQ(fails("delete_product_group", Json{{"id", twin1["id"]}, {"companyId", kCompanyA}}),
            not_found());
  EXPECT_EQ(ok("get_product", Json{{"id", p["id"]}, {"companyId", kCompanyA}})["productGroupId"],
            twin1["id"]);
}

}  // namespace
}  // namespace tovanel
