#include <gtest/gtest.h>

#include "support/partners_backend.hpp"

namespace tovanel {
namespace {

using util::Json;

class VatRates : public testing::PartnersBackend {
 protected:
  std::vector<std::string> rates(Json args = Json::object()) {
    std::vector<std::string> out;
    for (const auto& r : ok("list_vat_rates", std::move(args))) out.push_back(r["rate"]);
    return out;
  }
};

using V = std::vector<std::string>;

TEST_F(VatRates, CatalogueOfANewDatabase) {
  EXPECT_EQ(rates(), (V{"21", "11", "9", "0", "19", "5"}));
  EXPECT_EQ(rates({{"activeOnly", nullptr}}), (V{"21", "11", "9", "0", "19", "5"}));
  EXPECT_EQ(rates({{"activeOnly", true}}), (V{"21", "11", "9", "0"}));
  const Json r9 = ok("get_vat_rate", Json{{"id", "vat-9"}});
  EXPECT_EQ(r9["label"], "Redus 9% (locuințe, până la 31.07.2026)");
  EXPECT_EQ(r9["sortOrder"], 2);
  const Json r19 = ok("get_vat_rate", Json{{"id", "vat-19"}});
  EXPECT_EQ(r19["label"], "Standard 19% (abrogat 01.08.2025)");
  EXPECT_EQ(r19["active"], false);
  EXPECT_EQ(r19["sortOrder"], 8);
}

TEST_F(VatRates, CreateUpdateDeleteAndNumericTies) {
  const Json r13 = ok("create_vat_rate", Json{{"input", {{"rate", "13"}, {"label", "Test 13%"}}}});
  EXPECT_EQ(r13["id"].get<std::string>().size(), 36u);
  EXPECT_EQ(r13["active"], true);
  EXPECT_EQ(r13["sortOrder"], 0);
  EXPECT_EQ(rates(), (V{"13", "21", "11", "9", "0", "19", "5"}));

  // Ties of the sort order go by the number, not the text; an inactive second 21 is allowed.
  ok("create_vat_rate", Json{{"input", {{"rate", "5"}, {"label", "a"}, {"sortOrder", 20}}}});
  ok("create_vat_rate",
     Json{{"input", {{"rate", "11"}, {"label", "b"}, {"active", false}, {"sortOrder", 20}}}});
  ok("create_vat_rate",
     Json{{"input", {{"rate", "21"}, {"label", "c"}, {"active", false}, {"sortOrder", 21}}}});
  EXPECT_EQ(rates(), (V{"13", "21", "11", "9", "0", "19", "5", "5", "11", "21"}));

  const Json before = ok("get_vat_rate", Json{{"id", "vat-11"}});
  EXPECT_EQ(ok("update_vat_rate", Json{{"id", "vat-11"}, {"input", Json::object()}}), before);
  Json off = ok("update_vat_rate", Json{{"id", "vat-11"}, {"input", {{"active", false}}}});
  Json expected = before;
  expected["active"] = false;
  EXPECT_EQ(off, expected);
  EXPECT_EQ(ok("set_vat_rate_active", Json{{"id", "vat-11"}, {"active", true}}), before);

  // The standard rate goes in two steps: deactivated, then deleted.
  EXPECT_EQ(fails("delete_vat_rate", Json{{"id", "vat-21"}}),
            validation("Cota standard de 21% nu poate fi ștearsă cât timp este activă. "
                       "Dezactivați-o întâi; documentele emise își păstrează cota."));
  ok("set_vat_rate_active", Json{{"id", "vat-21"}, {"active", false}});
  EXPECT_EQ(ok("delete_vat_rate", Json{{"id", "vat-21"}}), nullptr);
  for (const char* cmd : {"get_vat_rate", "delete_vat_rate"}) {
    EXPECT_EQ(fails(cmd, Json{{"id", "vat-21"}}), not_found()) << cmd;
  }
  EXPECT_EQ(fails("update_vat_rate", Json{{"id", "vat-21"}, {"input", {{"label", "x"}}}}),
            not_found());
  EXPECT_EQ(fails("set_vat_rate_active", Json{{"id", "vat-21"}, {"active", true}}), not_found());
  EXPECT_TRUE(fails("set_vat_rate_active", Json{{"id", "vat-11"}}).is_string());
  EXPECT_TRUE(fails("create_vat_rate", Json{{"input", {{"rate", "5"}}}}).is_string());
}

// The invoice editor's picker offers one active row per percentage.
TEST_F(VatRates, OneActiveRowPerPercentage) {
  auto same = [](const char* rate, const char* label) {
    return "Există deja o cotă TVA activă de " + std::string(rate) + "% (" + label +
           "). Dezactivați-o pe aceea sau folosiți-o pe ea.";
  };
  struct Case {
    Json input;
    std::string refusal;  // empty: accepted
  };
  const Case cases[] = {
      {{{"rate", "21"}, {"label", "Încă 21"}}, same("21", "Standard 21%")},
      {{{"rate", "21.00"}, {"label", "Încă 21"}}, same("21.00", "Standard 21%")},
      {{{"rate", " 0 "}, {"label", "Scutit"}}, same("0", "Cotă zero 0%")},
      {{{"rate", "21"}, {"label", "Inactivă"}, {"active", false}}, ""},
      {{{"rate", "19"}, {"label", "19 din nou"}}, ""},  // the repealed 19 % is inactive
      {{{"rate", "19"}, {"label", "Altă 19"}}, same("19", "19 din nou")},
      {{{"rate", "13"}, {"label", "Nouă"}}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input.dump());
    if (c.refusal.empty()) {
      ok("create_vat_rate", Json{{"input", c.input}});
    } else {
      EXPECT_EQ(fails("create_vat_rate", Json{{"input", c.input}}), validation(c.refusal));
    }
  }
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM vat_rates"), 9);

  // Editing or reactivating into a taken percentage is refused the same way.
  EXPECT_EQ(fails("update_vat_rate", Json{{"id", "vat-9"}, {"input", {{"rate", "11"}}}}),
            validation(same("11", "Redus 11%")));
  ok("create_vat_rate", Json{{"input", {{"rate", "5"}, {"label", "Cinci"}}}});
  EXPECT_EQ(fails("set_vat_rate_active", Json{{"id", "vat-5"}, {"active", true}}),
            validation(same("5", "Cinci")));
  EXPECT_EQ(fails("update_vat_rate", Json{{"id", "vat-19"}, {"input", {{"active", true}}}}),
            validation(same("19", "19 din nou")));
  EXPECT_EQ(
      ok("update_vat_rate", Json{{"id", "vat-21"}, {"input", {{"label", "Standard"}}}})["label"],
      "Standard");
}

TEST_F(VatRates, NoteOnRepealedAndTransitionalRates) {
  const std::string repealed19 =
      "Cota 19% a fost abrogată de la 01.08.2025 (Legea 141/2025). Pentru operațiuni noi folosiți "
      "21% (standard) sau 11% (redus); păstrați 19% doar pentru corectarea/stornarea facturilor "
      "emise înainte de 01.08.2025.";
  const std::string transitional =
      "Cota 9% se aplică doar tranzitoriu pentru livrarea de locuințe care îndeplinesc condițiile "
      "Legii 141/2025 (suprafață utilă ≤120 mp, valoare ≤600.000 lei exclusiv TVA, act de avans "
      "încheiat înainte de 01.08.2025), până la 31.07.2026.";
  const std::string expired =
      "Cota de 9% pentru locuințe (regim tranzitoriu Legea 141/2025 art. III) este valabilă doar "
      "pentru livrări până la 31.07.2026; de la 01.08.2026 se aplică 21%.";
  struct Case {
    int rate;
    const char* date;
    Json note;
  };
  const Case cases[] = {
      {19, "2025-07-31", nullptr},
      {19, "2025-08-01", repealed19},
      {5, "2030-01-01",
       "Cota 5% a fost abrogată de la 01.08.2025 (Legea 141/2025). Pentru operațiuni noi "
       "folosiți 21% (standard) sau 11% (redus); păstrați 5% doar pentru corectarea/stornarea "
       "facturilor emise înainte de 01.08.2025."},
      {9, "2025-07-31", nullptr},
      {9, "2025-08-01", transitional},
      {9, "2026-07-31", transitional},
      {9, "2026-07-31T10:00", expired},
      {9, "2026-08-01", expired},
      {9, "", nullptr},
      {21, "2026-01-01", nullptr},
      {11, "2030-01-01", nullptr},
      {0, "2026-01-01", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.rate) + " " + c.date);
    EXPECT_EQ(ok("vat_rate_note", Json{{"ratePct", c.rate}, {"issueDate", c.date}}), c.note);
  }
  EXPECT_TRUE(
      fails("vat_rate_note", Json{{"ratePct", 9.0}, {"issueDate", "2026-01-01"}}).is_string());
}

}  // namespace
}  // namespace tovanel
