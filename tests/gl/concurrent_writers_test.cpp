// The journal generation next to other writers: every writer waits for SQLite's lock and
// succeeds; none is starved of a pooled connection by a writer that wants a second one.

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "db/gl/generator.hpp"
#include "db/payments/payments.hpp"
#include "error/app_error.hpp"
#include "support/ledger_db.hpp"

namespace tovanel::db {
namespace {

// A few hundred sales with payments, a third in EUR, and a cash-VAT storno, so that the run
// reads per document for a while inside its transaction.
class Busy : public ::testing::Test {
 protected:
  tovanel::testing::LedgerDb db;

  void SetUp() override {
    db.exec("UPDATE companies SET cash_vat = 1 WHERE id = 'c1'");
    for (int i = 1; i <= 300; ++i) {
      const std::string id = "inv" + std::to_string(i);
      const std::string date =
          "2025-03-" + std::string(i % 28 < 9 ? "0" : "") + std::to_string(i % 28 + 1);
      if (i % 3 == 0)
        db.invoice(id, "F" + std::to_string(i), date, "VALIDATED", "EUR", "4.97");
      else
        db.invoice(id, "F" + std::to_string(i), date, "VALIDATED");
      db.exec("UPDATE invoices SET total_amount = '119.00' WHERE id = '" + id + "'");
      db.line(id, "S", "19", "100.00", "19.00");
      db.payment("p" + std::to_string(i), id, "50.00", date);
    }
    // A storno of a partly paid cash-VAT sale: its VAT split reads the storned invoice.
    db.invoice("st1", "F301", "2025-03-30", "VALIDATED");
    db.exec("UPDATE invoices SET storno_of_invoice_id = 'inv1' WHERE id = 'st1'");
    db.line("st1", "S", "19", "-100.00", "-19.00");
  }

  static AddPaymentArgs payment(int n) {
    AddPaymentArgs a;
    a.invoice_id = "inv" + std::to_string(n);
    a.company_id = "c1";
    a.amount = "10.00";
    a.paid_at = "2025-04-01";
    return a;
  }
};

// Runs every job on its own thread at once; answers the messages of those that failed.
std::vector<std::string> run_together(const std::vector<std::function<void()>>& jobs) {
  std::mutex m;
  std::vector<std::string> failures;
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (const auto& job : jobs) {
    threads.emplace_back([&, job] {
      ++ready;
      while (ready < static_cast<int>(jobs.size())) std::this_thread::yield();
      try {
        job();
      } catch (const AppError& e) {
        std::lock_guard lock(m);
        failures.push_back(format_app_error(e));
      }
    });
  }
  for (auto& t : threads) t.join();
  return failures;
}

TEST_F(Busy, OneGenerationAndEightPaymentsAllSucceed) {
  std::vector<std::function<void()>> jobs;
  GlGenerationResult result;
  jobs.push_back([&] { result = generate_gl_journal(*db.pool, "c1", "2025-03-01", "2025-03-31"); });
  for (int n = 1; n <= 8; ++n)
    jobs.push_back([this, n] { insert_invoice_payment(*db.pool, payment(n)); });

  EXPECT_EQ(run_together(jobs), std::vector<std::string>{});
  EXPECT_EQ(result.journals_inserted, 601u);
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM payments WHERE paid_at = '2025-04-01'"), 8);
  EXPECT_EQ(db.pool->acquires_while_writing(), 0u);
}

TEST_F(Busy, TenGenerationsAtOnceAllSucceedWithOneJournal) {
  generate_gl_journal(*db.pool, "c1", "2025-03-01", "2025-03-31");
  const std::string alone = db.journal();
  std::vector<std::function<void()>> jobs;
  for (int n = 0; n < 10; ++n)
    jobs.push_back([this] { generate_gl_journal(*db.pool, "c1", "2025-03-01", "2025-03-31"); });

  EXPECT_EQ(run_together(jobs), std::vector<std::string>{});
  EXPECT_EQ(db.journal(), alone);
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM gl_journal"), 601);
  EXPECT_EQ(db.pool->acquires_while_writing(), 0u);
}

// Every write of a queued generation takes its turn, the months' stamps after its commit
// included: with a busy wait far shorter than one run, none of ten is refused busy.
TEST_F(Busy, TenQueuedGenerationsWriteOnlyInTheirTurn) {
  ConnectionOptions impatient{db.dir.path() / "data.db"};
  impatient.busy_timeout_ms = 20;
  const auto pool = Pool::open(impatient, tovanel::testing::MigratedDb::strict());
  generate_gl_journal(*pool, "c1", "2025-03-01", "2025-03-31");
  const std::string alone = db.journal();
  std::vector<std::function<void()>> jobs;
  for (int n = 0; n < 10; ++n)
    jobs.push_back([&] { generate_gl_journal(*pool, "c1", "2025-03-01", "2025-03-31"); });

  EXPECT_EQ(run_together(jobs), std::vector<std::string>{});
  EXPECT_EQ(db.journal(), alone);
  EXPECT_TRUE(gl_month_is_current(*pool, "c1", "2025-03"));
  EXPECT_EQ(pool->acquires_while_writing(), 0u);
}

}  // namespace
}  // namespace tovanel::db
