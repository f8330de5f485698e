#include <gtest/gtest.h>

#include "support/assets_fixture.hpp"

namespace tovanel::testing {
namespace {

class AssetRegister : public AssetsFixture {};

TEST_F(AssetRegister, CreationRefusalsComeInOrder) {
  create(asset("MF1", "2131", "100", 12, "liniara", "2025-01-10"));
  struct Case {
    const char* what;
    util::Json patch;
    const char* expected;
  };
  const Case cases[] = {
      {"life 0 before the method",
       {{"lifeMonths", 0}, {"depreciationMethod", "liniar"}},
       "Validation: Date invalide: Durata de amortizare trebuie să fie de cel puțin 1 lună."},
      {"unknown method",
       {{"depreciationMethod", "liniar"}},
       "Validation: Date invalide: Metodă de amortizare nesuportată: 'liniar'. Valori acceptate: "
       "liniara, "
       "degresiva, accelerata, super_accelerata."},
      {"unknown fiscal method",
       {{"fiscalMethod", "Degresiva"}},
       "Validation: Date invalide: Metodă de amortizare nesuportată: 'Degresiva'. Valori "
       "acceptate: liniara, "
       "degresiva, accelerata, super_accelerata."},
      {"super-accelerated second-hand",
       {{"depreciationMethod", "super_accelerata"}, {"isNew", false}},
       "Validation: Date invalide: Super-accelerată (OUG 8/2026) se aplică doar activelor NOI "
       "(is_new = true)."},
      {"no such day",
       {{"dateOfAcquisition", "2025-02-30"}},
       "Validation: Date invalide: Data achiziției invalidă — folosiți formatul AAAA-LL-ZZ."},
      {"short start-up",
       {{"startUpDate", "2025-3-1"}},
       "Validation: Date invalide: Data punerii în funcțiune invalidă — folosiți formatul "
       "AAAA-LL-ZZ."},
      {"bad disposal",
       {{"disposalDate", "x"}},
       "Validation: Date invalide: Data scoaterii din uz invalidă — folosiți formatul AAAA-LL-ZZ."},
      {"code taken",
       {{"assetCode", "MF1"}},
       "Validation: Date invalide: Există deja un mijloc fix cu codul 'MF1' pentru această "
       "companie."},
      {"decimal comma",
       {{"acquisitionCost", "12,50"}},
       "Validation: Date invalide: Cost invalid — folosiți 1234.56."},
      {"negative cost",
       {{"acquisitionCost", "-1"}},
       "Validation: Date invalide: Costul nu poate fi negativ."},
  };
  for (const auto& c : cases) {
    auto input = asset("MF2", "2131", "100", 12, "liniara", "2025-01-10");
    input.update(c.patch);
    EXPECT_EQ(c.expected, refusal("create_fixed_asset", {{"companyId", "c1"}, {"input", input}}))
        << c.what;
  }
  EXPECT_EQ(1, count("SELECT COUNT(*) FROM fixed_assets"));
  // The same code in another company is its own.
  create(asset("MF1", "2131", "100", 12, "liniara", "2025-01-10"), "c2");
}

TEST_F(AssetRegister, CreationStoresDefaultsTrimmedMethodsAndTheCostAsEntered) {
  const auto a = call("create_fixed_asset", {{"companyId", "c1"},
                                             {"input",
                                              {{"assetCode", "MF1"},
                                               {"description", "Strung"},
                                               {"dateOfAcquisition", "2025-01-10"},
                                               {"startUpDate", ""},
                                               {"acquisitionCost", " 0012.50 "},
                                               {"depreciationMethod", " degresiva "},
                                               {"fiscalMethod", " liniara "}}}});
  EXPECT_EQ("213", a["accountId"]);
  EXPECT_EQ("Corporala", a["valuationClass"]);
  EXPECT_EQ("0", a["supplierId"]);
  EXPECT_EQ("2025-01-10", a["startUpDate"]);
  EXPECT_EQ("12.50", a["acquisitionCost"]);
  EXPECT_EQ(60, a["lifeMonths"]);
  // Stored trimmed, so the run charges it by its method instead of skipping it.
  EXPECT_EQ("degresiva", a["depreciationMethod"]);
  EXPECT_EQ("liniara", a["fiscalMethod"]);
  EXPECT_TRUE(a["disposalDate"].is_null());
  EXPECT_EQ(true, a["active"]);
  EXPECT_EQ(true, a["isNew"]);
}

TEST_F(AssetRegister, UpdateKeepsWhatItDoesNotOwnAndRefusesAShortLife) {
  auto input = asset("MF1", "2131", "1000", 24, "liniara", "2025-01-10");
  input["fiscalMethod"] = "degresiva";
  const std::string id = create(input);
  const auto args = [&](util::Json patch) {
    auto in = asset("MF1", "2131", "", 24, "liniara", "2025-01-10");
    in.update(patch);
    return util::Json{{"id", id}, {"companyId", "c1"}, {"input", in}};
  };
  EXPECT_EQ("Validation: Date invalide: Durata de amortizare trebuie să fie de cel puțin 1 lună.",
            refusal("update_fixed_asset", args({{"lifeMonths", 0}})));
  const auto a = call("update_fixed_asset", args({{"valuationClass", "Alta"},
                                                  {"startUpDate", ""},
                                                  {"depreciationMethod", " accelerata "},
                                                  {"fiscalMethod", " "},
                                                  {"lifeMonths", 36}}));
  EXPECT_EQ("1000", a["acquisitionCost"]);
  EXPECT_EQ("Corporala", a["valuationClass"]);
  EXPECT_EQ("accelerata", a["depreciationMethod"]);
  EXPECT_TRUE(a["fiscalMethod"].is_null());
  EXPECT_EQ(36, a["lifeMonths"]);
  EXPECT_EQ(
      "NotFound",
      refusal("update_fixed_asset",
              {{"id", id}, {"companyId", "c2"}, {"input", args(util::Json::object())["input"]}})
          .substr(0, 8));
}

TEST_F(AssetRegister, DeletionIsRefusedOnceTheAssetHasRecordsOrALockedMonth) {
  const std::string charged = create(asset("MF1", "2131", "1200", 12, "liniara", "2025-01-10"));
  const std::string locked = create(asset("MF2", "2131", "1200", 12, "liniara", "2025-03-10"));
  const std::string plain = create(asset("MF3", "2131", "1200", 12, "liniara", "2025-05-10"));
  run("2025-02-01", "2025-02-28");
  lock("2025-03");
  EXPECT_EQ(
      "Validation: Date invalide: Mijlocul fix are înregistrări contabile (amortizări, reevaluări "
      "sau casare) — "
      "folosiți casarea, nu ștergerea.",
      refusal("delete_fixed_asset", {{"id", charged}, {"companyId", "c1"}}));
  EXPECT_EQ(
      "Validation: Date invalide: Perioada martie 2025 este blocată (blocare manuală) — mijlocul "
      "fix "
      "nu "
      "poate fi șters.",
      refusal("delete_fixed_asset", {{"id", locked}, {"companyId", "c1"}}));
  call("delete_fixed_asset", {{"id", plain}, {"companyId", "c1"}});
  EXPECT_EQ("NotFound",
            refusal("delete_fixed_asset", {{"id", plain}, {"companyId", "c1"}}).substr(0, 8));
}

TEST_F(AssetRegister, ListingSearchesAndOrdersByCodeBytes) {
  create(asset("A9", "2131", "1", 12, "liniara", "2025-01-10"));
  create(asset("A10", "2141", "1", 12, "liniara", "2025-01-10"));
  auto in = asset("B1", "2133", "1", 12, "liniara", "2025-01-10");
  in["description"] = "Utilaj 213";
  create(in);
  const auto codes = [&](util::Json args) {
    std::string out;
    for (const auto& a : call("list_fixed_assets", args))
      out += a["assetCode"].get<std::string>() + " ";
    return out;
  };
  EXPECT_EQ("A10 A9 B1 ", codes({{"companyId", "c1"}, {"query", ""}}));
  EXPECT_EQ("A9 B1 ", codes({{"companyId", "c1"}, {"query", "213"}}));
  EXPECT_EQ("A9 ", codes({{"companyId", "c1"}, {"limit", 1}, {"offset", 1}}));
}

}  // namespace
}  // namespace tovanel::testing
