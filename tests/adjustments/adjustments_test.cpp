#include <gtest/gtest.h>

#include "support/assets_fixture.hpp"

namespace tovanel::testing {
namespace {

class Provisions : public AssetsFixture {
 protected:
  util::Json input(util::Json patch = util::Json::object()) {
    util::Json in{{"companyId", "c1"},          {"account15x", " 1511 "},
                  {"description", "Litigiu"},   {"amount", "1500.5"},
                  {"createdPeriod", "2024-02"}, {"obligationPresent", true},
                  {"outflowProbable", true},    {"estimateReliable", true}};
    in.update(patch);
    return {{"input", in}};
  }
};

TEST_F(Provisions, ConstitutedAndReversedWithTheirNotes) {
  struct Case {
    util::Json patch;
    const char* expected;
  };
  const Case cases[] = {
      {{{"account15x", "15110"}},
       "Validation: Date invalide: Contul de provizion trebuie din clasa 151x (1511–1518)."},
      {{{"description", " "}}, "Validation: Date invalide: Descrierea este obligatorie."},
      {{{"createdPeriod", "2024-2"}},
       "Validation: Date invalide: Perioada de constituire trebuie în format AAAA-LL."},
      {{{"createdPeriod", "2024-13"}},
       "Validation: Date invalide: Perioada de constituire trebuie în format AAAA-LL."},
      {{{"estimateReliable", false}},
       "Validation: Date invalide: Provizionul se recunoaște doar dacă sunt îndeplinite CUMULATIV "
       "cele trei "
       "condiții (OMFP 1802/2014 pct. 374): obligație actuală, ieșire probabilă de resurse, "
       "estimare credibilă."},
      {{{"amount", "1500,50"}}, "Validation: Date invalide: Suma este invalidă."},
      {{{"amount", "1.5e3"}}, "Validation: Date invalide: Suma este invalidă."},
      {{{"amount", "-10"}}, "Validation: Date invalide: Suma trebuie să fie pozitivă."},
  };
  for (const auto& c : cases) EXPECT_EQ(c.expected, refusal("create_provision", input(c.patch)));

  const auto p = call("create_provision", input());
  const std::string id = p["id"];
  EXPECT_EQ("1511", p["account15x"]);
  EXPECT_EQ("1500.5", p["amount"]);
  EXPECT_EQ(id + "|2024-02-29|1:6812:1500.50:0.00;2:1511:0.00:1500.50;", notes("PROVISION"));

  const auto reverse = [&](const char* period) {
    return util::Json{{"id", id}, {"companyId", "c1"}, {"period", period}};
  };
  EXPECT_EQ("Validation: Date invalide: Perioada trebuie în format AAAA-LL.",
            refusal("reverse_provision", reverse("2025-00")));
  EXPECT_EQ(
      "Validation: Date invalide: Perioada reluării (2024-01) nu poate fi anterioară lunii de "
      "constituire a "
      "provizionului (2024-02).",
      refusal("reverse_provision", reverse("2024-01")));
  lock("2025-04");
  EXPECT_EQ(
      "Validation: Date invalide: Perioada aprilie 2025 este blocată (blocare manuală) — nota "
      "contabilă nu poate fi "
      "postată. Deblocați perioada pentru a înregistra o corecție.",
      refusal("reverse_provision", reverse("2025-04")));
  EXPECT_EQ("active", call("list_provisions", {{"companyId", "c1"}})[0]["status"]);
  const auto reversed = call("reverse_provision", reverse("2025-03"));
  EXPECT_EQ("reversed", reversed["status"]);
  EXPECT_EQ("2025-03", reversed["reversedPeriod"]);
  EXPECT_EQ(id + "|2025-03-31|1:1511:1500.50:0.00;2:7812:0.00:1500.50;",
            notes("PROVISION_REVERSE"));
  EXPECT_EQ("Validation: Date invalide: Provizionul este deja reluat.",
            refusal("reverse_provision", reverse("2025-05")));

  lock("2025-03");
  EXPECT_EQ(
      "Validation: Date invalide: Perioada martie 2025 este blocată (blocare manuală) — "
      "provizionul "
      "nu poate fi "
      "șters. Deblocați perioada pentru a înregistra o corecție.",
      refusal("delete_provision", {{"id", id}, {"companyId", "c1"}}));
  db.exec("DELETE FROM period_locks");
  call("delete_provision", {{"id", id}, {"companyId", "c1"}});
  EXPECT_EQ(0, count("SELECT COUNT(*) FROM gl_journal WHERE source_id = '" + id + "'"));
  EXPECT_EQ("NotFound",
            refusal("delete_provision", {{"id", id}, {"companyId", "c1"}}).substr(0, 8));

  // A refused constitution leaves no provision behind.
  lock("2024-02");
  refusal("create_provision", input());
  EXPECT_EQ(0, count("SELECT COUNT(*) FROM provisions"));
}

class Accruals : public AssetsFixture {
 protected:
  std::string create(const char* kind, const char* amount, int months, const char* start,
                     const char* counter = "613") {
    return call("create_accrual", {{"input",
                                    {{"companyId", "c1"},
                                     {"kind", kind},
                                     {"description", " Asigurare "},
                                     {"counterAcct", counter},
                                     {"totalAmount", amount},
                                     {"startPeriod", start},
                                     {"months", months}}}})["id"];
  }
  util::Json run(const char* period) {
    return call("run_accruals", {{"companyId", "c1"}, {"period", period}});
  }
};

TEST_F(Accruals, SharesAddUpToTheTotalAndNeverPassIt) {
  create("prepaid", "1000", 3, "2025-01");
  create("deferred", "1.00", 200, "2025-01", "706");
  EXPECT_NE(std::string::npos,
            notes("ACCRUAL_DEFER").find("|2025-01-01|1:471:1000.00:0.00;2:613:0.00:1000.00;"));
  util::Decimal recognised_471;
  util::Decimal recognised_472;
  for (int m = 0; m < 200; ++m) {
    const std::string period = fmt::format("{:04}-{:02}", 2025 + m / 12, m % 12 + 1);
    const auto r = run(period.c_str());
    EXPECT_EQ(true, r["posted"].get<bool>() || m >= 100) << period;
  }
  recognised_471 = balance("471");
  recognised_472 = balance("472");
  EXPECT_EQ(util::Decimal(), recognised_471);  // 1000.00 in, 333.33 + 333.33 + 333.34 out
  EXPECT_EQ(util::Decimal(), recognised_472);  // 1.00 over 200 months recognises 1.00, not 1.99
  const auto march = run("2025-03");
  EXPECT_EQ("333.35", march["total"]);  // 333.34 and the deferred 0.01
  EXPECT_EQ("2025-03-31", march["entryDate"]);
}

TEST_F(Accruals, EntryRefusalsAndDeletionRebuildsRecognisedMonths) {
  EXPECT_EQ("Validation: Date invalide: Suma trebuie să fie pozitivă.",
            refusal("create_accrual", {{"input",
                                        {{"companyId", "c1"},
                                         {"kind", "prepaid"},
                                         {"description", "x"},
                                         {"counterAcct", "613"},
                                         {"totalAmount", "0.004"},
                                         {"startPeriod", "2025-01"},
                                         {"months", 2}}}}));
  EXPECT_EQ("Validation: Date invalide: Perioada de start trebuie în format AAAA-LL.",
            refusal("create_accrual", {{"input",
                                        {{"companyId", "c1"},
                                         {"kind", "prepaid"},
                                         {"description", "x"},
                                         {"counterAcct", "613"},
                                         {"totalAmount", "10"},
                                         {"startPeriod", "2025-13"},
                                         {"months", 2}}}}));
  EXPECT_EQ("Validation: Date invalide: Perioada trebuie în format AAAA-LL.",
            refusal("run_accruals", {{"companyId", "c1"}, {"period", "2025-00"}}));

  const std::string a = create("prepaid", "99.999", 2, "2025-01");
  const std::string b = create("prepaid", "300", 3, "2025-01", "628");
  EXPECT_EQ("99.99", call("list_accruals", {{"companyId", "c1"}})[1]["totalAmount"]);
  run("2025-01");
  run("2025-02");
  call("delete_accrual", {{"id", a}, {"companyId", "c1"}});
  // The months already run no longer carry the deleted schedule.
  EXPECT_EQ(
      "2025-01|2025-01-31|1:628:100.00:0.00;2:471:0.00:100.00;\n"
      "2025-02|2025-02-28|1:628:100.00:0.00;2:471:0.00:100.00;",
      notes("ACCRUAL"));
  lock("2025-02");
  EXPECT_EQ(
      "Validation: Date invalide: Perioada februarie 2025 este blocată (blocare manuală) — nota "
      "contabilă nu poate fi "
      "postată. Deblocați perioada pentru a înregistra o corecție.",
      refusal("delete_accrual", {{"id", b}, {"companyId", "c1"}}));
  EXPECT_EQ(1u, call("list_accruals", {{"companyId", "c1"}}).size());
  EXPECT_EQ("NotFound", refusal("delete_accrual", {{"id", a}, {"companyId", "c1"}}).substr(0, 8));
}

}  // namespace
}  // namespace tovanel::testing
