#include "db/payroll/extra_income.hpp"

#include <gtest/gtest.h>

#include "db/payroll/month_reads.hpp"
#include "support/partners_backend.hpp"

namespace tovanel {
namespace {

using util::Decimal;

class ExtraIncome : public testing::PartnersBackend {
 protected:
  ExtraIncome() {
    db.exec(
        "INSERT INTO employees (id, company_id, cnp, full_name, gross_salary, created_at, "
        "updated_at) VALUES ('e-a', 'co-a', '1800101221144', 'Pop Ana', '4050', 0, 0)");
  }
  db::PayrollExtraIncome upsert(const char* period, const char* report, const char* status,
                                const char* amount) {
    auto conn = db.pool->acquire();
    return db::upsert_payroll_extra_income(*conn, kCompanyA, "e-a", period, report, status,
                                           *Decimal::parse(amount));
  }
};

TEST_F(ExtraIncome, OneRowPerReportEmployeeAndMonth) {
  const auto first = upsert("2026-03", "r1", db::kExtraIncomeOpen, "12.344");
  EXPECT_EQ(first.amount, "12.34");
  EXPECT_EQ(first.kind, "venit_asimilat");
  EXPECT_EQ(first.source, "diurna_decont");
  EXPECT_TRUE(first.flag_cas && first.flag_cass && first.flag_impozit && first.flag_cam);
  const auto again = upsert("2026-03", "r1", db::kExtraIncomeNeedsRectificativa, "12.345");
  EXPECT_EQ(again.id, first.id);
  EXPECT_EQ(again.created_at, first.created_at);
  EXPECT_EQ(again.amount, "12.35");
  EXPECT_EQ(again.period_lock_status, "needs_rectificativa");
  EXPECT_EQ(upsert("2026-04", "r1", db::kExtraIncomeOpen, "40").amount, "40.00");
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM payroll_extra_income"), 2);

  // The payroll of a month reads only what was stored while the month was open.
  auto conn = db.pool->acquire();
  EXPECT_TRUE(db::month_extra_income(*conn, kCompanyA, "2026-03").empty());
  const auto april = db::month_extra_income(*conn, kCompanyA, "2026-04");
  ASSERT_EQ(april.size(), 1u);
  EXPECT_EQ(april[0].amount, "40.00");
}

}  // namespace
}  // namespace tovanel
