// The daily generation of recurring invoices over a real migrated database.

#include "background/recurring.hpp"

#include <chrono>
#include <memory>

#include <gtest/gtest.h>

#include "core/clock.hpp"
#include "db/settings.hpp"
#include "support/invoice_backend.hpp"

namespace tovanel::background {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

constexpr const char* kLine21 =
    R"([{"name":"Abonament","quantity":"2","unitPrice":"100.00","vatRate":21}])";

class Recurring : public testing::InvoiceBackend {
 protected:
  Recurring() {
    // 00:30 on 15 March in Bucharest, still the 14th in UTC: "today" is the local date.
    time = std::make_shared<VirtualTimekeeper>(sys_days(2026y / 3 / 14) + 22h + 30min);
    backend.app().set_time(time);
    backend.app().set_events(events);
  }

  void add_template(const std::string& id, const std::string& next, const char* lines = kLine21,
                    const std::string& frequency = "monthly", const char* company = kA,
                    const char* contract = nullptr, bool auto_submit = false) {
    const std::string client = std::string(company) == kA ? kCustomerA : kCustomerB;
    db.exec(
        "INSERT INTO recurring_invoices (id, company_id, template_name, client_id, frequency, "
        "next_issue_date, day_of_month, auto_submit_anaf, series, lines_json, contract_id) "
        "VALUES ('" +
        id + "', '" + company + "', 'Șablon " + id + "', '" + client + "', '" + frequency + "', '" +
        next + "', 15, " + (auto_submit ? "1" : "0") + ", 'FACT', '" + lines + "', " +
        (contract ? "'" + std::string(contract) + "'" : "NULL") + ")");
  }

  void add_contract(const char* id, const char* status, const char* end_date) {
    db.exec(
        std::string("INSERT INTO contracts (id, company_id, title, start_date, end_date, status, "
                    "created_at, updated_at) VALUES ('") +
        id + "', 'co-a', 'Contract " + id + "', '2025-01-01', " +
        (end_date ? "'" + std::string(end_date) + "'" : "NULL") + ", '" + status + "', 0, 0)");
  }

  void run() { run_recurring_generation(backend.app()); }
  std::int64_t invoices() { return count("SELECT COUNT(*) FROM invoices"); }
  std::string next_of(const std::string& id) {
    return text("SELECT next_issue_date FROM recurring_invoices WHERE id = '" + id + "'");
  }
  std::int64_t notices(const char* type) {
    return count(std::string("SELECT COUNT(*) FROM notifications WHERE notification_type = '") +
                 type + "'");
  }

  std::shared_ptr<VirtualTimekeeper> time;
  std::shared_ptr<MemoryEventSink> events = std::make_shared<MemoryEventSink>();
};

TEST_F(Recurring, ADueTemplateGivesOneDraftDatedTodayAndMovesOnAPeriod) {
  add_template("t1", "2026-03-15");
  run();

  ASSERT_EQ(invoices(), 1);
  EXPECT_EQ(text("SELECT full_number || ' ' || issue_date || ' ' || due_date || ' ' || status || "
                 "' ' || currency || ' ' || payment_means_code || ' [' || notes || '] ' || "
                 "subtotal_amount || ' ' || vat_amount || ' ' || total_amount || ' ' || contact_id "
                 "FROM invoices"),
            "FACT-0001 2026-03-15 2026-04-14 DRAFT RON 30 [] 200.00 42.00 242.00 ct-a");
  EXPECT_EQ(count("SELECT COUNT(*) FROM invoices WHERE exchange_rate IS NULL"), 1);
  EXPECT_EQ(text("SELECT position || ' ' || name || ' ' || quantity || ' ' || unit || ' ' || "
                 "unit_price || ' ' || vat_rate || ' ' || vat_category || ' ' || total_amount "
                 "FROM invoice_line_items"),
            "1 Abonament 2 BUC 100.00 21 S 242.00");
  EXPECT_EQ(text("SELECT event_type || ': ' || message FROM invoice_events"),
            "CREATED: Factură creată automat din șablon recurent");
  EXPECT_EQ(next_of("t1"), "2026-04-15");
  EXPECT_EQ(counter(), 1);

  auto sent = events->events();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].name, "recurring_invoice_generated");
  auto payload = util::Json::parse(sent[0].payload_json);
  EXPECT_EQ(payload["templateId"], "t1");
  EXPECT_EQ(payload["templateName"], "Șablon t1");
  EXPECT_EQ(payload["fullNumber"], "FACT-0001");
  EXPECT_EQ(payload["invoiceId"], text("SELECT id FROM invoices"));

  run();  // not due again before its next date
  EXPECT_EQ(invoices(), 1);
}

TEST_F(Recurring, CatchUpMakesOneInvoiceAndSkipsTheMissedPeriods) {
  add_template("late", "2025-10-15");
  add_template("odd", "2026-03-01", kLine21, "weekly");
  run();
  EXPECT_EQ(count("SELECT COUNT(*) FROM invoices WHERE issue_date = '2026-03-15'"), 2);
  EXPECT_EQ(next_of("late"), "2026-04-15");
  // A frequency the date step does not know never gets past today: due again every run.
  EXPECT_EQ(next_of("odd"), "2026-03-15");
  run();
  EXPECT_EQ(invoices(), 3);
}

TEST_F(Recurring, ContractsHoldBackTheirTemplatesUnlessActiveAndNotEnded) {
  add_contract("k-term", "terminated", nullptr);
  add_contract("k-ended", "active", "2026-03-14");
  add_contract("k-today", "active", "2026-03-15");
  add_contract("k-open", "active", nullptr);
  add_contract("k-draft", "draft", "2027-01-01");
  for (const char* k : {"k-term", "k-ended", "k-today", "k-open", "k-draft"})
    add_template(std::string("t-") + k, "2026-03-15", kLine21, "monthly", kA, k);
  run();
  EXPECT_EQ(next_of("t-k-today"), "2026-04-15");
  EXPECT_EQ(next_of("t-k-open"), "2026-04-15");
  for (const char* held : {"t-k-term", "t-k-ended", "t-k-draft"})
    EXPECT_EQ(next_of(held), "2026-03-15") << held;
  EXPECT_EQ(invoices(), 2);
}

TEST_F(Recurring, UnusableTemplatesStayDueWithOneNoticeAndGiveTheNumberBack) {
  add_template("rate19", "2026-03-15", R"([{"vatRate":19}])");
  add_template("empty", "2026-03-14", "[]");
  add_template("broken", "2026-03-13", "{nu e json");
  add_template("dropped", "2026-03-12", R"([{"vatRate":7}])");
  run();
  run();
  EXPECT_EQ(invoices(), 0);
  EXPECT_EQ(counter(), 0);
  EXPECT_EQ(notices("recurring_skipped"), 4);
  EXPECT_EQ(text("SELECT body FROM notifications WHERE data = 'rate19'"),
            "Șablonul recurent „Șablon rate19” nu a putut genera factura: cota TVA 19% nu mai este "
            "validă pentru facturi emise la 2026-03-15, (Legea 141/2025) — folosiți 21% sau 11%. "
            "Editați șablonul pentru a relua generarea automată.");
  EXPECT_EQ(text("SELECT body FROM notifications WHERE data = 'empty'"),
            "Șablonul recurent „Șablon empty” nu a putut genera factura: nu are linii valide. "
            "Editați șablonul pentru a relua generarea automată.");
  EXPECT_EQ(text("SELECT title FROM notifications WHERE data = 'broken'"),
            "Factură recurentă negenerată");

  // A read notice still counts; a deleted one makes room for the next.
  db.exec("UPDATE notifications SET is_read = 1");
  run();
  EXPECT_EQ(notices("recurring_skipped"), 4);
  db.exec("DELETE FROM notifications WHERE data = 'rate19'");
  run();
  EXPECT_EQ(notices("recurring_skipped"), 4);

  db.exec("UPDATE recurring_invoices SET lines_json = '[{\"vatRate\":21}]' WHERE id = 'rate19'");
  run();
  EXPECT_EQ(invoices(), 1);
  EXPECT_EQ(text("SELECT full_number FROM invoices"), "FACT-0001");
}

TEST_F(Recurring, ALockedMonthIsNotInvoicedAndIsNoticedOnce) {
  lock(kA, "2026-03");
  add_template("t1", "2026-03-15");
  run();
  run();
  EXPECT_EQ(invoices(), 0);
  EXPECT_EQ(counter(), 0);
  EXPECT_EQ(next_of("t1"), "2026-03-15");
  EXPECT_EQ(notices("recurring_skipped"), 1);
  EXPECT_NE(text("SELECT body FROM notifications").find("luna martie 2026 este blocată"),
            std::string::npos);
}

TEST_F(Recurring, AFailedWriteRollsTheCounterBackAndOtherTemplatesGoOn) {
  // A line that the database refuses, for company A only.
  db.exec(
      "CREATE TRIGGER refuse_lines BEFORE INSERT ON invoice_line_items "
      "WHEN (SELECT company_id FROM invoices WHERE id = NEW.invoice_id) = 'co-a' "
      "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  add_template("a", "2026-03-01");
  add_template("b", "2026-03-02", kLine21, "monthly", kB);
  run();
  EXPECT_EQ(counter(kA), 0);
  EXPECT_EQ(next_of("a"), "2026-03-01");
  EXPECT_EQ(count("SELECT COUNT(*) FROM invoices WHERE company_id = 'co-a'"), 0);
  EXPECT_EQ(text("SELECT full_number FROM invoices WHERE company_id = 'co-b'"), "FACT-0001");
  EXPECT_EQ(notices("recurring_skipped"), 0);

  // The number taken back is the next one given by any means.
  db.exec("DROP TRIGGER refuse_lines");
  auto manual = create_simple("2026-03-15");
  EXPECT_EQ(manual["fullNumber"], "FACT-0001");
}

TEST_F(Recurring, ANumberAlreadyTakenFailsUntilTheCounterMovesOn) {
  auto manual = create_simple("2026-03-10");  // FACT-0001
  db.exec("UPDATE companies SET last_invoice_number = 0 WHERE id = 'co-a'");
  add_template("t1", "2026-03-15");
  run();
  EXPECT_EQ(invoices(), 1);
  EXPECT_EQ(counter(), 0);
  db.exec("UPDATE companies SET last_invoice_number = 1 WHERE id = 'co-a'");
  run();
  EXPECT_EQ(text("SELECT full_number FROM invoices WHERE id != '" +
                 manual["id"].get<std::string>() + "'"),
            "FACT-0002");
}

TEST_F(Recurring, AutomaticSubmission) {
  bool token = false;
  std::string failure;
  std::vector<std::string> submitted;
  auto& sync = backend.app().sync_services();
  sync.has_company_token = [&](const AppState&, const std::string&) { return token; };
  sync.submit_invoice = [&](App&, const std::string& company, const std::string& invoice,
                            bool test_env) -> std::string {
    submitted.push_back(company + " " + invoice + (test_env ? " test" : " prod"));
    if (!failure.empty()) throw AppError::other(failure);
    return "upload-1";
  };

  // Without a token the draft stays, quietly.
  add_template("t1", "2026-03-15", kLine21, "monthly", kA, nullptr, true);
  run();
  EXPECT_TRUE(submitted.empty());
  EXPECT_EQ(notices("auto_submit_failed"), 0);

  token = true;
  db.exec("UPDATE recurring_invoices SET next_issue_date = '2026-03-15'");
  db::upsert_setting(*db.pool, "use_anaf_test_env", "1");
  run();
  ASSERT_EQ(submitted.size(), 1u);
  EXPECT_TRUE(submitted[0].starts_with("co-a ") && submitted[0].ends_with(" test"));
  EXPECT_EQ(notices("auto_submit_failed"), 0);

  failure = "ANAF indisponibil";
  db.exec("UPDATE recurring_invoices SET next_issue_date = '2026-03-15'");
  run();
  ASSERT_EQ(notices("auto_submit_failed"), 1);
  const std::string id = text("SELECT id FROM invoices WHERE full_number = 'FACT-0003'");
  EXPECT_EQ(text("SELECT data FROM notifications"),
            R"({"fullNumber":"FACT-0003","invoiceId":")" + id + R"("})");
  EXPECT_EQ(text("SELECT title FROM notifications"), "Trimitere automată eșuată: FACT-0003");
  EXPECT_EQ(text("SELECT body FROM notifications"),
            "Factura FACT-0003 nu a putut fi trimisă automat la ANAF: ANAF indisponibil. A fost "
            "salvată ca DRAFT — trimitere manuală necesară.");
  auto sent = events->events();
  ASSERT_EQ(sent.back().name, "invoice_status_changed");
  EXPECT_EQ(
      util::Json::parse(sent.back().payload_json),
      (util::Json{{"invoiceId", id}, {"newStatus", "DRAFT"}, {"reason", "auto_submit_failed"}}));
}

}  // namespace
}  // namespace tovanel::background
