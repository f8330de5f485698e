#include "db/partners/accounts.hpp"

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

// Every account of the chart as "code class parent", in list order.
std::vector<std::string> rows_of(const Json& chart) {
  std::vector<std::string> out;
  for (const auto& a : chart) {
    out.push_back(a["accountCode"].get<std::string>() + " " + a["accountClass"].dump() + " " +
                  a["parentCode"].dump());
  }
  return out;
}

TEST_F(Accounts, StandardChartIsSeededAndReseedingRestoresIt) {
  const auto total = static_cast<std::int64_t>(db::standard_accounts().size());
  EXPECT_EQ(seed(kCompanyA), total);
  EXPECT_EQ(seed(kCompanyA), 0);
  const Json chart = ok("list_accounts", Json{{"companyId", kCompanyA}});
  ASSERT_EQ(chart.size(), static_cast<std::size_t>(total));
  EXPECT_EQ(chart[0]["accountCode"], "101");
  EXPECT_EQ(chart[1]["accountCode"], "1011");
  EXPECT_EQ(chart[2]["accountCode"], "1012");
  EXPECT_EQ(chart[3]["accountCode"], "104");

  std::set<std::string> codes;
  std::map<std::string, std::string> parents;
  for (const auto& a : chart) {
    const std::string code = a["accountCode"];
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
  // Each account's parent is in the chart too.
  for (const auto& [code, parent] : parents) EXPECT_EQ(codes.count(parent), 1u) << code;
  for (const auto& [code, parent] : std::map<std::string, std::string>{{"1012", "101"},
                                                                       {"1175", "117"},
                                                                       {"2812", "281"},
                                                                       {"2813", "281"},
                                                                       {"2814", "281"},
                                                                       {"4111", "411"},
                                                                       {"4282", "428"},
                                                                       {"5311", "531"},
                                                                       {"5314", "531"},
                                                                       {"6458", "645"},
                                                                       {"7558", "758"},
                                                                       {"7588", "758"}}) {
    EXPECT_EQ(parents[code], parent) << code;
  }
  // What the backfills give older companies, and what the product types and postings use.
  for (const char* code :
       {"427", "4282", "471", "472", "1511", "1515", "1518", "6812", "7812", "345", "711", "512",
        "442", "581",  "457", "301", "302",  "601",  "602",  "701",  "704",  "707", "607", "371"}) {
    EXPECT_EQ(codes.count(code), 1u) << code;
  }
  EXPECT_EQ(ok("list_accounts", Json{{"companyId", kCompanyB}}), Json::array());

  // A deleted standard account comes back; the others are left as they are.
  const auto id_of = [&](const char* code) {
    for (const auto& a : ok("list_accounts", Json{{"companyId", kCompanyA}}))
      if (a["accountCode"] == code) return a["id"].get<std::string>();
    return std::string();
  };
  ok("update_account",
     Json{
         {"id", id_of("709")}, {"companyId", kCompanyA}, {"input", {{"accountName", "Reduceri"}}}});
  ok("delete_account", Json{{"id", id_of("4111")}, {"companyId", kCompanyA}});
  ok("delete_account", Json{{"id", id_of("411")}, {"companyId", kCompanyA}});
  EXPECT_EQ(seed(kCompanyA), 2);
  EXPECT_EQ(rows_of(ok("list_accounts", Json{{"companyId", kCompanyA}})), rows_of(chart));
  EXPECT_EQ(ok("get_account", Json{{"id", id_of("709")}, {"companyId", kCompanyA}})["accountName"],
            "Reduceri");

  // A chart that holds its own accounts gets the standard ones beside them.
  create(kCompanyB, {{"accountCode", "999"}, {"accountName", "Test"}, {"active", false}});
  EXPECT_EQ(seed(kCompanyB), total);
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM chart_of_accounts WHERE company_id = 'co-b'"),
            total + 1);
}

TEST_F(Accounts, ReseedingRepairsWhatOlderBackfillsWrote) {
  // As the payroll backfills wrote them: no class, parents that name no account.
  db.exec(
      "INSERT INTO chart_of_accounts (id, company_id, account_code, account_name, parent_code) "
      "VALUES ('m1', 'co-a', '427', 'Rețineri din remunerații datorate terților', '42'), "
      "('m2', 'co-a', '462', 'Creditori diverși', '46'), "
      "('m3', 'co-a', '4282', 'Alte creanțe în legătură cu personalul', '428')");
  seed(kCompanyA);
  for (const char* id : {"m1", "m2", "m3"}) {
    const Json a = ok("get_account", Json{{"id", id}, {"companyId", kCompanyA}});
    SCOPED_TRACE(a.dump());
    EXPECT_EQ(a["accountClass"], 4);
    EXPECT_EQ(a["parentCode"], std::string(id) == "m3" ? Json("428") : Json(nullptr));
  }
  // A user's own parent link that names an account is kept.
  create(kCompanyA, {{"accountCode", "4011"},
                     {"accountName", "Furnizori interni"},
                     {"accountClass", 4},
                     {"parentCode", "401"}});
  seed(kCompanyA);
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM chart_of_accounts WHERE account_code = '4011' AND "
                      "parent_code = '401'"),
            1);
}

TEST_F(Accounts, SeedingIsAllOrNothing) {
  EXPECT_EQ(fails("seed_standard_accounts", Json{{"companyId", "nope"}}), database());

  // A failure midway leaves the chart as it was; a later call can still fill it.
  db.exec(
      "CREATE TRIGGER refuse_401 BEFORE INSERT ON chart_of_accounts "
      "WHEN NEW.account_code = '401' BEGIN SELECT RAISE(ABORT, 'refused'); END");
  EXPECT_EQ(fails("seed_standard_accounts", Json{{"companyId", kCompanyA}}), database());
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM chart_of_accounts WHERE company_id = 'co-a'"), 0);
  db.exec("DROP TRIGGER refuse_401");
  EXPECT_EQ(seed(kCompanyA), static_cast<std::int64_t>(db::standard_accounts().size()));
}

// What a chart of accounts can hold: the code's form, its class and its parent.
TEST_F(Accounts, CodesClassesAndParentsAreChecked) {
  for (const char* code : {"401", "411", "4111", "512", "5121", "999"}) {
    create(kCompanyA,
           {{"accountCode", code}, {"accountName", code}, {"accountClass", code[0] - '0'}});
  }
  const std::string form =
      "Cod de cont invalid: '{}'. Un cont sintetic are 3-6 cifre (de ex. 401, 4111), iar un cont "
      "analitic se scrie cont.sufix (de ex. 5121.01).";
  auto with = [](std::string text, const std::string& a, const std::string& b = "",
                 const std::string& c = "") {
    for (const std::string* v : {&a, &b, &c}) {
      const auto at = text.find("{}");
      if (at == std::string::npos) break;
      text.replace(at, 2, *v);
    }
    return text;
  };
  const std::string not_prefix =
      "Contul {} nu poate fi subordonat contului {}: codul unui cont începe cu codul contului "
      "părinte (de ex. 4111 sub 411, 5121.01 sub 5121).";
  const std::string missing = "Contul părinte {} nu există în planul de conturi al companiei.";
  const std::string mismatch =
      "Clasa {} nu corespunde contului {}: clasa unui cont este prima cifră a codului ({}).";
  struct Case {
    Json input;           // accountName added
    std::string refusal;  // empty: accepted
    Json stored_parent;   // for accepted cases
  };
  const Case cases[] = {
      {{{"accountCode", "abc"}}, with(form, "abc"), nullptr},
      {{{"accountCode", "4"}}, with(form, "4"), nullptr},
      {{{"accountCode", "40"}}, with(form, "40"), nullptr},
      {{{"accountCode", ""}}, with(form, ""), nullptr},
      {{{"accountCode", "0401"}}, with(form, "0401"), nullptr},
      {{{"accountCode", "1234567"}}, with(form, "1234567"), nullptr},
      {{{"accountCode", "401."}, {"accountClass", 4}}, with(form, "401."), nullptr},
      {{{"accountCode", " 402"}}, with(form, " 402"), nullptr},
      {{{"accountCode", "5121.0 1"}, {"accountClass", 5}}, with(form, "5121.0 1"), nullptr},
      {{{"accountCode", "402"}}, "", nullptr},
      {{{"accountCode", "403"}, {"accountClass", 4}}, "", nullptr},
      {{{"accountCode", "9991"}, {"accountClass", 9}, {"parentCode", "999"}}, "", "999"},
      {{{"accountCode", "4112"}, {"parentCode", "401"}}, with(not_prefix, "4112", "401"), nullptr},
      {{{"accountCode", "4118"}, {"parentCode", "4118"}},
       with(not_prefix, "4118", "4118"),
       nullptr},
      {{{"accountCode", "4113"}, {"parentCode", "41"}}, with(missing, "41"), nullptr},
      {{{"accountCode", "4114"}, {"parentCode", "411"}}, "", "411"},
      {{{"accountCode", "4015"}, {"parentCode", "401"}, {"accountClass", 4}}, "", "401"},
      {{{"accountCode", "6021"}, {"parentCode", "602"}}, with(missing, "602"), nullptr},
      {{{"accountCode", "5121.01"}, {"accountClass", 6}},
       with(mismatch, "6", "5121.01", "5"),
       nullptr},
      {{{"accountCode", "701"}, {"accountClass", 0}}, with(mismatch, "0", "701", "7"), nullptr},
      {{{"accountCode", "5121.01"}},
       with("Contul analitic {} trebuie să aibă clasa {}, prima cifră a codului.", "5121.01", "5"),
       nullptr},
      // An analytic account is placed under the account it details unless told otherwise.
      {{{"accountCode", "5121.01"}, {"accountClass", 5}}, "", "5121"},
      {{{"accountCode", "5121.01.A"}, {"accountClass", 5}}, "", "5121.01"},
      {{{"accountCode", "5121.02"}, {"accountClass", 5}, {"parentCode", "512"}}, "", "512"},
      {{{"accountCode", "5121.03"}, {"accountClass", 5}, {"parentCode", "5121.0"}},
       with(not_prefix, "5121.03", "5121.0"),
       nullptr},
      {{{"accountCode", "411.9"}, {"accountClass", 4}, {"parentCode", "4111"}},
       with(not_prefix, "411.9", "4111"),
       nullptr},
      {{{"accountCode", "4011.01"}, {"accountClass", 4}}, with(missing, "4011"), nullptr},
      {{{"accountCode", "5124.01"}, {"accountClass", 5}, {"parentCode", "512"}}, "", "512"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input.dump());
    Json input = c.input;
    input["accountName"] = "Cont";
    const auto before = db.scalar("SELECT COUNT(*) FROM chart_of_accounts");
    Answer a = call("create_account", Json{{"companyId", kCompanyA}, {"input", input}});
    if (c.refusal.empty()) {
      ASSERT_TRUE(a.ok) << a.json;
      EXPECT_EQ(a.value()["parentCode"], c.stored_parent);
    } else {
      ASSERT_FALSE(a.ok);
      EXPECT_EQ(a.value(), validation(c.refusal));
      EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM chart_of_accounts"), before);
    }
  }

  // An update checks the account it leaves behind.
  const Json acc = create(kCompanyA, {{"accountCode", "4012"}, {"accountName", "x"}});
  auto update = [&](Json input) {
    return fails("update_account",
                 Json{{"id", acc["id"]}, {"companyId", kCompanyA}, {"input", std::move(input)}});
  };
  EXPECT_EQ(update({{"accountClass", 6}}), validation(with(mismatch, "6", "4012", "4")));
  EXPECT_EQ(update({{"parentCode", "411"}}), validation(with(not_prefix, "4012", "411")));
  EXPECT_EQ(update({{"accountCode", "x12"}}), validation(with(form, "x12")));
  EXPECT_EQ(update({{"accountCode", "601"}, {"parentCode", "401"}}),
            validation(with(not_prefix, "601", "401")));
}

TEST_F(Accounts, AccountsInUseStay) {
  seed(kCompanyA);
  const auto id_of = [&](const char* code) {
    for (const auto& a : ok("list_accounts", Json{{"companyId", kCompanyA}}))
      if (a["accountCode"] == code) return a["id"].get<std::string>();
    return std::string();
  };
  auto remove = [&](const char* code) {
    return call("delete_account", Json{{"id", id_of(code)}, {"companyId", kCompanyA}});
  };
  // Parent of other accounts.
  EXPECT_EQ(remove("411").value(),
            validation("Contul 411 nu poate fi șters: are conturi subordonate (4111)."));
  EXPECT_EQ(
      remove("281").value(),
      validation("Contul 281 nu poate fi șters: are conturi subordonate (2811, 2812, 2813)."));
  // Named by journal lines, product-type accounts or products.
  db.exec(
      "INSERT INTO gl_journal (id, company_id, journal_id, journal_type, transaction_id, "
      "transaction_date, description, source_type, source_id) VALUES ('j1', 'co-a', 'J1', 'GEN', "
      "'t1', '2025-01-01', 'Notă', 'MANUAL', 'n1')");
  db.exec(
      "INSERT INTO gl_entry (id, journal_pk, record_id, account_code, debit, credit) VALUES "
      "('e1', 'j1', 'r1', '5311', '10.00', '0.00'), ('e2', 'j1', 'r2', '401', '0.00', '10.00')");
  db.recount_day_totals();
  EXPECT_EQ(remove("5311").value(),
            validation("Contul 5311 nu poate fi șters: are 1 înregistrări în registrul jurnal."));
  ok("set_account_mapping",
     Json{{"companyId", kCompanyA},
          {"productType", "marfa"},
          {"input", {{"stockAccount", "371"}, {"usesStock", true}, {"retailCapable", true}}}});
  EXPECT_EQ(remove("371").value(),
            validation("Contul 371 nu poate fi șters: este folosit în conturile tipurilor de "
                       "produs."));
  ok("create_product", Json{{"companyId", kCompanyA},
                            {"input", {{"name", "Masă"}, {"productType", "produs_finit"}}}});
  EXPECT_EQ(remove("345").value(),
            validation("Contul 345 nu poate fi șters: este contul de stoc al unor produse."));
  // Another company's use does not count; an unused account goes.
  EXPECT_TRUE(remove("4111").ok);
  EXPECT_TRUE(remove("411").ok);

  // Recoding is refused for the same reasons; renaming is not.
  const Json recode = {
      {"id", id_of("401")}, {"companyId", kCompanyA}, {"input", {{"accountCode", "4010"}}}};
  EXPECT_EQ(fails("update_account", recode),
            validation("Contul 401 nu poate fi recodificat: are 1 înregistrări în registrul "
                       "jurnal."));
  EXPECT_EQ(
      ok("update_account", Json{{"id", id_of("401")},
                                {"companyId", kCompanyA},
                                {"input", {{"accountName", "Furnizori interni"}}}})["accountName"],
      "Furnizori interni");
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM chart_of_accounts WHERE account_code IN ('411', "
                      "'4111', '5311', '371', '345', '281', '401') AND company_id = 'co-a'"),
            5);
}

TEST_F(Accounts, ListedInTheOrderAccountantsReadIt) {
  for (const char* code : {"402", "401", "4011", "401.10", "401.2", "401.01", "4011.1", "1012",
                           "101", "512", "5121", "5121.10", "5121.9"}) {
    create(kCompanyA,
           {{"accountCode", code}, {"accountName", code}, {"accountClass", code[0] - '0'}});
  }
  std::vector<std::string> codes;
  for (const auto& a : ok("list_accounts", Json{{"companyId", kCompanyA}}))
    codes.push_back(a["accountCode"]);
  EXPECT_EQ(codes,
            (std::vector<std::string>{"101", "1012", "401", "401.01", "401.2", "401.10", "4011",
                                      "4011.1", "402", "512", "5121", "5121.9", "5121.10"}));
}

TEST_F(Accounts, CreateUpdateDeleteAndDuplicateCodes) {
  seed(kCompanyB);
  const Json a = create(kCompanyA, {{"accountCode", "999"}, {"accountName", "Diverse"}});
  const Json c =
      create(kCompanyA,
             {{"accountCode", "9991"}, {"accountName", "Clienți interni"}, {"parentCode", "999"}});
  EXPECT_EQ(c["id"].get<std::string>().size(), 36u);
  EXPECT_EQ(c["accountClass"], nullptr);
  EXPECT_EQ(c["active"], true);
  EXPECT_EQ(c["parentCode"], "999");
  create(kCompanyB, {{"accountCode", "9991"}, {"accountName", "Altă companie"}});
  const Json b =
      create(kCompanyA,
             {{"accountCode", "419"}, {"accountName", "Clienți — creditori"}, {"accountClass", 4}});

  Json dup = fails(
      "create_account",
      Json{{"companyId", kCompanyA}, {"input", {{"accountCode", "9991"}, {"accountName", "x"}}}});
  EXPECT_EQ(dup, error("Conflict", code_taken("9991")));
  auto update = [&](const Json& account, Json input, const char* company = kCompanyA) {
    return call("update_account",
                Json{{"id", account["id"]}, {"companyId", company}, {"input", input}});
  };
  Answer moved = update(b, {{"accountCode", "9991"}, {"accountClass", 9}});
  ASSERT_FALSE(moved.ok);
  EXPECT_EQ(moved.value(), error("Conflict", code_taken("9991")));
  Answer same =
      update(b, {{"accountCode", "419"}, {"parentCode", nullptr}, {"accountClass", nullptr}});
  ASSERT_TRUE(same.ok) << same.json;
  EXPECT_EQ(same.value()["accountClass"], 4);
  EXPECT_EQ(same.value()["createdAt"], b["createdAt"]);
  Answer renamed = update(c, {{"accountName", "Clienți"}, {"active", false}});
  ASSERT_TRUE(renamed.ok);
  EXPECT_EQ(renamed.value()["accountName"], "Clienți");
  EXPECT_EQ(renamed.value()["parentCode"], "999");
  EXPECT_EQ(ok("list_accounts", Json{{"companyId", kCompanyA}}).size(), 3u);  // inactive listed

  EXPECT_EQ(update(c, Json::object(), kCompanyB).value(), not_found());
  EXPECT_EQ(fails("get_account", Json{{"id", c["id"]}, {"companyId", kCompanyB}}), not_found());
  EXPECT_EQ(fails("delete_account", Json{{"id", c["id"]}, {"companyId", kCompanyB}}), not_found());
  EXPECT_EQ(ok("delete_account", Json{{"id", c["id"]}, {"companyId", kCompanyA}}), nullptr);
  EXPECT_EQ(fails("delete_account", Json{{"id", c["id"]}, {"companyId", kCompanyA}}), not_found());
  EXPECT_EQ(ok("delete_account", Json{{"id", a["id"]}, {"companyId", kCompanyA}}), nullptr);
  EXPECT_EQ(
      fails("create_account",
            Json{{"companyId", "nope"}, {"input", {{"accountCode", "101"}, {"accountName", "x"}}}}),
      database());
}

}  // namespace
}  // namespace tovanel
