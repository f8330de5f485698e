#include <map>
#include <set>

#include <gtest/gtest.h>

#include "support/partners_backend.hpp"

namespace tovanel {
namespace {

using util::Json;

std::string code_taken(const std::string& code) {
  return "Conflict: Contul cu codul '" + code + "' există deja pentru această companie.";
}

class Accounts : public testing::PartnersBackend {
 protected:
  // Migrations that backfill accounts ran before the companies existed, so charts start empty.
  Json seed(const char* company) {
    return ok("seed_standard_accounts", Json{{"companyId", company}});
  }
  Json create(const char* company, Json input) {
    return ok("create_account", Json{{"companyId", company}, {"input", std::move(input)}});
  }
};

TEST_F(Accounts, StandardChartIsSeededOnce) {
  EXPECT_EQ(seed(kCompanyA), 105);
  EXPECT_EQ(seed(kCompanyA), 0);
  const Json chart = ok("list_accounts", Json{{"companyId", kCompanyA}});
  ASSERT_EQ(chart.size(), 105u);
  EXPECT_EQ(chart[0]["accountCode"], "101");
  EXPECT_EQ(chart[1]["accountCode"], "1012");
  EXPECT_EQ(chart[2]["accountCode"], "104");

  std::set<std::string> codes;
  std::map<std::string, std::string> parents;
  std::string previous;
  for (const auto& a : chart) {
    const std::string code = a["accountCode"];
    EXPECT_LT(previous, code);
    previous = code;
    codes.insert(code);
    EXPECT_EQ(a["accountClass"], code[0] - '0') << code;
    EXPECT_EQ(a["active"], true);
    EXPECT_EQ(a["createdAt"], a["updatedAt"]);
    if (!a["parentCode"].is_null()) parents[code] = a["parentCode"];
    if (code == "635") {
      EXPECT_EQ(a["accountName"], "Cheltuieli cu alte impozite, taxe și vărsăminte");
    }
    if (code == "4111") {
      EXPECT_EQ(a["accountName"], "Clienți");
    }
  }
  EXPECT_EQ(parents, (std::map<std::string, std::string>{{"1012", "101"},
                                                         {"1175", "117"},
                                                         {"2812", "281"},
                                                         {"2813", "281"},
                                                         {"2814", "281"},
                                                         {"4111", "411"},
                                                         {"5311", "531"},
                                                         {"5314", "531"},
                                                         {"6458", "645"},
                                                         {"7558", "758"}}));
  for (const char* absent : {"427", "4282", "471", "472", "1511", "1515", "1518", "6812", "7812"}) {
    EXPECT_EQ(codes.count(absent), 0u) << absent;
  }
  EXPECT_EQ(ok("list_accounts", Json{{"companyId", kCompanyB}}), Json::array());
}

TEST_F(Accounts, SeedingIsAllOrNothing) {
  // A chart that holds anything, even one inactive row, is left alone.
  create(kCompanyB, {{"accountCode", "999"}, {"accountName", "Test"}, {"active", false}});
  EXPECT_EQ(seed(kCompanyB), 0);
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM chart_of_accounts WHERE company_id = 'co-b'"), 1);

  EXPECT_EQ(fails("seed_standard_accounts", Json{{"companyId", "nope"}}), database());

  // A failure midway leaves an empty chart that a later call can still fill.
  db.exec(
      "CREATE TRIGGER refuse_401 BEFORE INSERT ON chart_of_accounts "
      "WHEN NEW.account_code = '401' BEGIN SELECT RAISE(ABORT, 'refused'); END");
  EXPECT_EQ(fails("seed_standard_accounts", Json{{"companyId", kCompanyA}}), database());
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM chart_of_accounts WHERE company_id = 'co-a'"), 0);
  db.exec("DROP TRIGGER refuse_401");
  EXPECT_EQ(seed(kCompanyA), 105);
}

TEST_F(Accounts, CreateUpdateDeleteAndDuplicateCodes) {
  const Json a =
      create(kCompanyA,
             {{"accountCode", "4111"}, {"accountName", "Clienți interni"}, {"parentCode", "999"}});
  EXPECT_EQ(a["id"].get<std::string>().size(), 36u);
  EXPECT_EQ(a["accountClass"], nullptr);
  EXPECT_EQ(a["active"], true);
  EXPECT_EQ(a["parentCode"], "999");
  EXPECT_EQ(create(kCompanyA, {{"accountCode", ""}, {"accountName", ""}})["accountCode"], "");
  create(kCompanyB, {{"accountCode", "4111"}, {"accountName", "Altă companie"}});
  const Json b =
      create(kCompanyA,
             {{"accountCode", "419"}, {"accountName", "Clienți — creditori"}, {"accountClass", 4}});

  Json dup = fails(
      "create_account",
      Json{{"companyId", kCompanyA}, {"input", {{"accountCode", "4111"}, {"accountName", "x"}}}});
  EXPECT_EQ(dup, error("Conflict", code_taken("4111")));
  auto update = [&](const Json& account, Json input, const char* company = kCompanyA) {
    return call("update_account",
                Json{{"id", account["id"]}, {"companyId", company}, {"input", input}});
  };
  Answer moved = update(b, {{"accountCode", "4111"}});
  ASSERT_FALSE(moved.ok);
  EXPECT_EQ(moved.value(), error("Conflict", code_taken("4111")));
  Answer same =
      update(b, {{"accountCode", "419"}, {"parentCode", nullptr}, {"accountClass", nullptr}});
  ASSERT_TRUE(same.ok) << same.json;
  EXPECT_EQ(same.value()["accountClass"], 4);
  EXPECT_EQ(same.value()["createdAt"], b["createdAt"]);
  Answer renamed = update(a, {{"accountName", "Clienți"}, {"active", false}});
  ASSERT_TRUE(renamed.ok);
  EXPECT_EQ(renamed.value()["accountName"], "Clienți");
  EXPECT_EQ(renamed.value()["parentCode"], "999");
  EXPECT_EQ(ok("list_accounts", Json{{"companyId", kCompanyA}}).size(), 3u);  // inactive listed

  EXPECT_EQ(update(a, Json::object(), kCompanyB).value(), not_found());
  EXPECT_EQ(fails("get_account", Json{{"id", a["id"]}, {"companyId", kCompanyB}}), not_found());
  EXPECT_EQ(fails("delete_account", Json{{"id", a["id"]}, {"companyId", kCompanyB}}), not_found());
  EXPECT_EQ(ok("delete_account", Json{{"id", a["id"]}, {"companyId", kCompanyA}}), nullptr);
  EXPECT_EQ(fails("delete_account", Json{{"id", a["id"]}, {"companyId", kCompanyA}}), not_found());
  EXPECT_EQ(fails("create_account", Json{{"companyId", "nope"},
                                         {"input", {{"accountCode", "1"}, {"accountName", "x"}}}}),
            database());
}

}  // namespace
}  // namespace tovanel
