// The overview's slow figures read ahead at start are the ones its first opening asks for.

#include "app/overview_ahead.hpp"

#include <gtest/gtest.h>

#include "db/pool/kept_answers.hpp"
#include "support/command_fixture.hpp"

namespace tovanel {
namespace {

using util::Json;

class OverviewAhead : public testing::CommandFixture {
 protected:
  std::string company(const std::string& cui, const std::string& vat_period) {
    const Json c = call("create_company", {{"input",
                                            {{"cui", cui},
                                             {"legalName", "Firma " + cui},
                                             {"address", "Str. Mare 1"},
                                             {"city", "Iași"},
                                             {"county", "IS"}}}});
    const std::string id = c["id"];
    call("update_company", {{"id", id}, {"input", {{"vatPeriod", vat_period}}}});
    return id;
  }
  db::KeptAnswers& kept() { return state().pool().kept_answers(); }
  // The overview's three slow reads of November 2026, as its page sends them.
  void ask_overview(const std::string& id, const std::string& vat_from, const std::string& vat_to) {
    for (const char* direction : {"RECEIVABLE", "PAYABLE"})
      call("aging_report", {{"companyId", id},
                            {"direction", direction},
                            {"asOf", "2026-11-30"},
                            {"totalsOnly", true}});
    call("compute_d300", {{"companyId", id}, {"periodFrom", vat_from}, {"periodTo", vat_to}});
  }
};

TEST_F(OverviewAhead, TheCompanyLastWorkedInHasItsFiguresKeptForTheOverview) {
  call("auth_setup_admin", {{"username", "ana"}, {"password", "parola-lunga-1"}});
  const std::string quarterly = company("12345674", "quarterly");
  const std::string other = company("18547290", "monthly");
  call("remember_active_company", {{"companyId", quarterly}});
  EXPECT_EQ(overview_ahead_companies(state().pool()), std::vector<std::string>{quarterly});

  read_overview_ahead(state(), "2026-11-19", {});
  const auto reads = kept().reads();
  // The quarter holding November for the quarterly payer.
  ask_overview(quarterly, "2026-10-01", "2026-12-31");
  EXPECT_EQ(kept().reads(), reads);
  EXPECT_EQ(kept().kept_given(), 3u);
  // A company nobody last worked in is read when its overview asks.
  ask_overview(other, "2026-11-01", "2026-11-30");
  EXPECT_EQ(kept().reads(), reads + 3);
}

TEST_F(OverviewAhead, WithoutACompanyLastWorkedInOnlyAnOnlyCompanyIsRead) {
  login_as("u-admin", "ana", "admin");
  EXPECT_TRUE(overview_ahead_companies(state().pool()).empty());
  const std::string only = company("12345674", "monthly");
  EXPECT_EQ(overview_ahead_companies(state().pool()), std::vector<std::string>{only});
  read_overview_ahead(state(), "2026-11-19", {});
  ask_overview(only, "2026-11-01", "2026-11-30");
  EXPECT_EQ(kept().kept_given(), 3u);
  company("18547290", "monthly");
  EXPECT_TRUE(overview_ahead_companies(state().pool()).empty());
}

}  // namespace
}  // namespace tovanel
