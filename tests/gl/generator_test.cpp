#include "db/gl/generator.hpp"

#include <sched.h>

#include <fstream>
#include <optional>
#include <sstream>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "db/declarations/vat/period_totals.hpp"
#include "db/gl/cash_vat.hpp"
#include "db/gl/closing.hpp"
#include "db/gl/fiscal_receipt.hpp"
#include "db/period_locks.hpp"
#include "error/app_error.hpp"
#include "gl/support/refusal.hpp"
#include "support/ledger_db.hpp"

namespace tovanel::db {
namespace {

std::string fixture(const std::string& name) {
  std::ifstream in(std::string(TOVANEL_SOURCE_DIR) + "/tests/fixtures/ledger/" + name);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

using tovanel::testing::refusal;

// Half a year of a small company: sales with a storno, an advance and its settlement, a
// purchase with a reverse-charge line, an export in EUR paid in two parts across a
// month-end revaluation, a purchase in EUR paid at a higher rate, and payments in lei.
class SmallYear : public ::testing::Test {
 protected:
  tovanel::testing::LedgerDb db;

  void SetUp() override {
    db.invoice("inv1", "F1", "2025-01-15", "VALIDATED");
    db.line("inv1", "S", "19", "1000.00", "190.00");
    db.line("inv1", "S", "19", "200.00", "38.00", "service");
    db.invoice("inv2", "F2", "2025-02-10", "VALIDATED");
    db.exec("UPDATE invoices SET storno_of_invoice_id = 'inv1' WHERE id = 'inv2'");
    db.line("inv2", "S", "19", "-200.00", "-38.00", " service ");
    db.invoice("inv3", "F3", "2025-03-01", "VALIDATED");
    db.exec("UPDATE invoices SET invoice_kind = 'advance' WHERE id = 'inv3'");
    db.line("inv3", "S", "19", "500.00", "95.00");
    db.invoice("inv4", "F4", "2025-03-20", "VALIDATED");
    db.line("inv4", "S", "19", "2000.00", "380.00");
    db.exec(
        "INSERT INTO advance_invoice_settlements (id, company_id, final_invoice_id, "
        "advance_invoice_id, advance_base, advance_vat, advance_vat_rate) VALUES "
        "('s1', 'c1', 'inv4', 'inv3', '500.00', '95.00', '19.00')");
    db.invoice("inv5", "F5", "2025-05-10", "VALIDATED", "EUR", "4.95");
    db.line("inv5", "Z", "0", "1000.00", "0.00");
    db.payment("p1", "inv5", "400.00", "2025-05-20", "transfer", "4.97");
    db.exec(
        "INSERT INTO fx_revaluation (id, company_id, period, invoice_id, invoice_kind, "
        "currency, foreign_outstanding, month_end_rate, prior_rate, revalued_lei, prior_lei, "
        "diff_lei) VALUES ('fx1', 'c1', '2025-05', 'inv5', 'ISSUED', 'EUR', '600', "
        "' 4.9600 ', '4.95', '2976', '2970', '6')");
    db.payment("p2", "inv5", "600.00", "2025-06-15", "transfer", "4.98");
    db.payment("p3", "inv1", "1428.00", "2025-02-01T10:30:00", "Numerar");
    db.received("r1", "FA", "12", "2025-04-05");
    db.received_line("r1", "S", "19", "1000.00", "190.00");
    db.received_line("r1", "K", "19", "500.00", "95.00");
    db.exec(
        "INSERT INTO received_invoice_payments (id, received_invoice_id, company_id, amount, "
        "paid_at, method, exchange_rate) VALUES "
        "('rp1', 'r1', 'c1', '1690.00', '2025-04-30', 'transfer', NULL)");
    db.received("r2", "FB", "7", "2025-06-01", "RO9000002", "eur", "4.95");
    db.received_line("r2", "S", "19", "100.00", "19.00");
    db.exec(
        "INSERT INTO received_invoice_payments (id, received_invoice_id, company_id, amount, "
        "paid_at, method, exchange_rate) VALUES "
        "('rp2', 'r2', 'c1', '119.00', '2025-06-20', 'card', 5.00)");
    // A purchase whose VAT breakdown was never read, and a draft sale: neither is posted.
    db.received("r3", "FC", "3", "2025-06-02", "RO9000003", "RON", "NULL", "NULL");
    db.invoice("inv6", "F6", "2025-06-03", "DRAFT");
    db.line("inv6", "S", "19", "10.00", "1.90");
  }

  GlGenerationResult generate() {
    return generate_gl_journal(*db.pool, "c1", "2025-01-01", "2025-12-31");
  }
};

TEST_F(SmallYear, PostsTheNotesOfTheHandWrittenJournal) {
  const auto result = generate();
  EXPECT_EQ(db.journal(), fixture("small_year.journal"));
  EXPECT_EQ(result.journals_inserted, 13u);
  EXPECT_EQ(result.entries_inserted, 41u);
  EXPECT_EQ(result.journals_replaced, 0u);
  EXPECT_EQ(result.skipped_received_refs, std::vector<std::string>{"FC3"});
  EXPECT_EQ(result.skipped_received, 1u);
  // The foreign line keeps its currency; tax columns carry the sales and purchase codes.
  EXPECT_EQ(db.text("SELECT currency_code || ' ' || amount_fx_foreign FROM gl_entry e JOIN "
                    "gl_journal j ON j.id = e.journal_pk WHERE j.source_id = 'p1' AND "
                    "e.account_code = '5124'"),
            "EUR 400.00");
  EXPECT_EQ(db.text("SELECT tax_code || ' ' || tax_percentage || ' ' || tax_base || ' ' || "
                    "tax_amount FROM gl_entry e JOIN gl_journal j ON j.id = e.journal_pk WHERE "
                    "j.source_id = 's1' AND e.account_code = '419'"),
            "310309 19.00 -500.00 -95.00");
  EXPECT_EQ(db.text("SELECT group_concat(tax_code, ',') FROM (SELECT e.tax_code FROM gl_entry e "
                    "JOIN gl_journal j ON j.id = e.journal_pk WHERE j.source_id = 'r1' "
                    "ORDER BY e.record_id)"),
            "301101,301101,300201,300201,300201,000000");
  EXPECT_EQ(db.text("SELECT description || '|' || transaction_id || '|' || customer_id FROM "
                    "gl_journal WHERE source_id = 'inv2'"),
            "Storno factură F2|F2|0012345678");
}

TEST_F(SmallYear, GeneratingTwiceGivesTheSameJournal) {
  const auto first = generate();
  const std::string journal = db.journal();
  const auto second = generate();
  EXPECT_EQ(db.journal(), journal);
  EXPECT_EQ(second.journals_inserted, first.journals_inserted);
  EXPECT_EQ(second.journals_replaced, first.journals_inserted);
  // A regeneration builds the received invoices beside its run and still lists them.
  EXPECT_EQ(second.skipped_received_refs, std::vector<std::string>{"FC3"});
  EXPECT_EQ(second.skipped_received, 1u);
}

// A generated note edited by hand is written again as the documents give it, under new ids;
// every other note keeps its ids.
TEST_F(SmallYear, RegeneratingRestoresANoteEditedByHand) {
  const auto note_of = [](const std::string& source) {
    return "(SELECT id FROM gl_journal WHERE source_id = '" + source + "')";
  };
  const std::string everything =
      "SELECT group_concat(x, char(10)) FROM (SELECT j.source_type || ' ' || j.source_id || ' ' "
      "|| j.journal_id || ' ' || j.journal_type || ' ' || j.transaction_id || ' ' || "
      "j.transaction_date || ' ' || ifnull(j.description, '-') || ' ' || ifnull(j.customer_id, "
      "'-') || ' ' || ifnull(j.supplier_id, '-') || ' #' || e.record_id || ' ' || e.account_code "
      "|| ' ' || e.debit || ' ' || e.credit || ' ' || ifnull(e.partner_cui, '-') || ' ' || "
      "ifnull(e.customer_id, '-') || ' ' || ifnull(e.supplier_id, '-') || ' ' || "
      "ifnull(e.tax_type, '-') || ' ' || ifnull(e.tax_code, '-') || ' ' || "
      "ifnull(e.tax_percentage, '-') || ' ' || ifnull(e.tax_base, '-') || ' ' || "
      "ifnull(e.tax_amount, '-') || ' ' || ifnull(e.amount_fx_foreign, '-') || ' ' || "
      "ifnull(e.currency_code, '-') || ' ' || ifnull(e.exchange_rate, '-') AS x FROM gl_journal "
      "j JOIN gl_entry e ON e.journal_pk = j.id ORDER BY j.source_type, j.source_id, "
      "e.record_id)";
  // The ids of every note and line, the edited note's apart.
  const auto ids = [&](const std::string& edited) {
    return db.text(
        "SELECT group_concat(x, ' ') FROM (SELECT j.source_id || ':' || j.id || ':' || e.id AS "
        "x FROM gl_journal j JOIN gl_entry e ON e.journal_pk = j.id WHERE j.source_id != '" +
        edited + "' ORDER BY j.source_id, e.record_id)");
  };
  generate();
  const std::string books = db.text(everything);
  struct Case {
    const char* what;
    const char* source;
    std::string edit;
  };
  const Case cases[] = {
      {"an amount", "inv1",
       "UPDATE gl_entry SET debit = '1.00' WHERE record_id = 1 AND journal_pk = " +
           note_of("inv1")},
      {"an account", "inv4",
       "UPDATE gl_entry SET account_code = '708' WHERE record_id = 2 AND journal_pk = " +
           note_of("inv4")},
      {"a line added", "p3",
       "INSERT INTO gl_entry (id, journal_pk, record_id, account_code, debit, credit) VALUES "
       "('x1', " +
           note_of("p3") + ", 3, '5311', '0.00', '0.00')"},
      {"a line removed", "r1",
       "DELETE FROM gl_entry WHERE record_id = 2 AND journal_pk = " + note_of("r1")},
      {"every line removed", "rp1", "DELETE FROM gl_entry WHERE journal_pk = " + note_of("rp1")},
      {"its date, out of the range", "inv5",
       "UPDATE gl_journal SET transaction_date = '2024-12-31' WHERE source_id = 'inv5'"},
      {"its description", "inv2",
       "UPDATE gl_journal SET description = NULL WHERE source_id = 'inv2'"},
      {"a foreign amount", "p2",
       "UPDATE gl_entry SET amount_fx_foreign = '601.00' WHERE amount_fx_foreign IS NOT NULL "
       "AND journal_pk = " +
           note_of("p2")},
      {"a rate", "p1",
       "UPDATE gl_entry SET exchange_rate = NULL WHERE journal_pk = " + note_of("p1")},
      {"a tax code", "r2",
       "UPDATE gl_entry SET tax_code = '000000' WHERE journal_pk = " + note_of("r2")},
      {"a partner", "s1",
       "UPDATE gl_entry SET partner_cui = NULL WHERE account_code = '4111' AND journal_pk = " +
           note_of("s1")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string kept = ids(c.source);
    const std::string edited =
        db.text("SELECT id FROM gl_journal WHERE source_id = '" + std::string(c.source) + "'");
    db.exec(c.edit);
    ASSERT_NE(db.text(everything), books);
    const auto result = generate();
    EXPECT_EQ(db.text(everything), books);
    EXPECT_EQ(ids(c.source), kept);
    EXPECT_NE(
        db.text("SELECT id FROM gl_journal WHERE source_id = '" + std::string(c.source) + "'"),
        edited);
    EXPECT_EQ(result.journals_replaced, result.journals_inserted);
  }
}

TEST_F(SmallYear, ASourceNoLongerSelectedLosesItsNote) {
  generate();
  db.exec(
      "UPDATE invoices SET status = 'REJECTED' WHERE id = 'inv4';"  // and its settlement
      "DELETE FROM invoice_line_items WHERE invoice_id = 'inv3';"
      "UPDATE received_invoices SET status = 'REJECTED' WHERE id = 'r2';"  // and its payment
      "UPDATE invoices SET issue_date = '2026-01-05' WHERE id = 'inv1';");
  generate();
  const std::string journal = db.journal();
  for (const char* gone : {"INVOICE inv4 ", "ADVANCE_STORNO s1 ", "INVOICE inv3 ",
                           "RECEIVED_INVOICE r2 ", "RECEIVED_PAYMENT rp2 ", "INVOICE inv1 "})
    EXPECT_EQ(journal.find(gone), std::string::npos) << gone;
  EXPECT_NE(journal.find("INVOICE inv5 "), std::string::npos);
  // The notes taken down took their lines along.
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM gl_entry WHERE journal_pk NOT IN "
                      "(SELECT id FROM gl_journal)"),
            0);
  // A note outside the range is not touched by a run over another range.
  db.exec("UPDATE invoices SET issue_date = '2025-01-15' WHERE id = 'inv1'");
  generate_gl_journal(*db.pool, "c1", "2025-01-01", "2025-01-31");
  EXPECT_NE(db.journal().find("INVOICE inv1 "), std::string::npos);
  EXPECT_NE(db.journal().find("INVOICE inv5 "), std::string::npos);
}

TEST_F(SmallYear, RefusalsLeaveTheJournalAsItWas) {
  generate();
  const std::string before = db.journal();
  struct Case {
    const char* what;
    const char* change;
    const char* undo;
    const char* expected;
  };
  const Case cases[] = {
      {"amount that is no number",
       "UPDATE invoice_line_items SET vat_amount = '38,00' WHERE "
       "invoice_id = 'inv1' AND revenue_kind = 'service'",
       "UPDATE invoice_line_items SET vat_amount = '38.00' WHERE invoice_id = 'inv1' AND "
       "revenue_kind = 'service'",
       "Validation: Suma „38,00” a documentului factura F1 nu poate fi citită"},
      {"VAT rate missing",
       "UPDATE received_invoice_vat_lines SET vat_rate = '' WHERE "
       "received_invoice_id = 'r2'",
       "UPDATE received_invoice_vat_lines SET vat_rate = '19' WHERE received_invoice_id = 'r2'",
       "Validation: Cota TVA „” a documentului factura primită FB7 nu poate fi citită"},
      {"payment date that is no date", "UPDATE payments SET paid_at = '2025-06-1x' WHERE id = 'p2'",
       "UPDATE payments SET paid_at = '2025-06-15' WHERE id = 'p2'",
       "Validation: Data documentului plata p2 este invalidă: '2025-06-1x'"},
      {"revaluation rate that is no number",
       "UPDATE fx_revaluation SET month_end_rate = 'n/a' WHERE id = 'fx1'",
       "UPDATE fx_revaluation SET month_end_rate = '4.96' WHERE id = 'fx1'",
       "Validation: Cursul de reevaluare „n/a” al facturii inv5 nu poate fi citit"},
      {"locked month",
       "INSERT INTO period_locks (id, company_id, period, locked_at, source) VALUES "
       "('l1', 'c1', '2025-03', 0, 'manual'), ('l2', 'c1', '2025-05', 0, 'manual')",
       "DELETE FROM period_locks",
       "Validation: Perioada martie 2025 este blocată (blocare manuală) — regenerarea ar modifica "
       "cifrele declarate."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    db.exec(c.change);
    const std::string got = refusal([&] { generate(); });
    EXPECT_EQ(got.rfind(c.expected, 0), 0u) << got;
    EXPECT_EQ(db.journal(), before);
    // The connection the run held checks foreign keys again.
    EXPECT_EQ(db.scalar("PRAGMA foreign_keys"), 1);
    db.exec(c.undo);
  }
}

// The calling thread limited to its first core while it lives: the generator then reads and
// writes on one thread.
class OneCore {
 public:
  OneCore() {
    ::sched_getaffinity(0, sizeof saved_, &saved_);
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int c = 0; c < CPU_SETSIZE; ++c)
      if (CPU_ISSET(c, &saved_)) {
        CPU_SET(c, &one);
        break;
      }
    ::sched_setaffinity(0, sizeof one, &one);
  }
  ~OneCore() { ::sched_setaffinity(0, sizeof saved_, &saved_); }
  OneCore(const OneCore&) = delete;
  OneCore& operator=(const OneCore&) = delete;

 private:
  cpu_set_t saved_;
};

// A year of more notes than one batch writes, read and written on one thread or on two: the
// same books, and of two faults the same one named. A note whose earlier one lies in a locked
// month is refused by the writer; a payment that cannot be dated is met later by the reader.
TEST(ManyNotes, OneThreadOrTwoGiveTheSameBooksAndTheSameFault) {
  std::string books[2], faults[2][2];
  for (const bool one_core : {false, true}) {
    SCOPED_TRACE(one_core ? "one core" : "all cores");
    std::optional<OneCore> pinned;
    if (one_core) pinned.emplace();
    tovanel::testing::LedgerDb db;
    for (int i = 0; i < 150; ++i) {
      const std::string id = "inv" + std::to_string(i);
      const std::string day = i == 0 ? "2025-01-10" : "2025-04-" + std::to_string(10 + i % 18);
      db.invoice(id, "F" + std::to_string(i), day, "VALIDATED");
      db.line(id, "S", "19", std::to_string(100 + i) + ".00", "19.00");
      if (i % 2 == 0) db.payment("p" + std::to_string(i), id, "50.00", "2025-05-02");
    }
    generate_gl_journal(*db.pool, "c1", "2025-01-01", "2025-12-31");
    books[one_core] = db.journal();
    db.exec("UPDATE payments SET paid_at = '2025-05-0x' WHERE id = 'p148'");
    faults[one_core][0] =
        refusal([&] { generate_gl_journal(*db.pool, "c1", "2025-01-01", "2025-12-31"); });
    db.exec("UPDATE invoices SET issue_date = '2025-04-01' WHERE id = 'inv0'");
    db.exec(
        "INSERT INTO period_locks (id, company_id, period, locked_at, source) VALUES "
        "('l1', 'c1', '2025-01', 0, 'manual')");
    faults[one_core][1] =
        refusal([&] { generate_gl_journal(*db.pool, "c1", "2025-04-01", "2025-12-31"); });
    EXPECT_EQ(db.journal(), books[one_core]);
    EXPECT_EQ(db.scalar("PRAGMA foreign_keys"), 1);
  }
  EXPECT_EQ(books[0], books[1]);
  EXPECT_EQ(faults[0][0], faults[1][0]);
  EXPECT_EQ(faults[0][0].rfind("Validation: Data documentului plata p148 este invalidă", 0), 0u)
      << faults[0][0];
  EXPECT_EQ(faults[0][1], faults[1][1]);
  EXPECT_EQ(faults[0][1].rfind("Validation: Perioada ianuarie 2025 este blocată", 0), 0u)
      << faults[0][1];
}

// A year regenerated with the later parts of its invoices and its payments built beside the
// run (from three cores, more parts on more): the same books as on one core, a regeneration
// that finds them unchanged keeps every note and its id, and of faults in the invoices' parts
// and in the payments the one a run on one thread meets first is named.
TEST(ManyNotes, NotesBuiltBesideTheRunGiveTheSameBooksAndTheSameFault) {
  struct Fault {
    const char* name;
    std::vector<const char*> sql;
    const char* named;  // the start of the fault named
  };
  const Fault faults[] = {
      {"a payment",
       {"UPDATE payments SET paid_at = '2025-11-0x' WHERE id = 'p140'"},
       "Validation: Data documentului plata p140 este invalidă"},
      {"a later invoice before a payment",
       {"UPDATE payments SET paid_at = '2025-11-0x' WHERE id = 'p140'",
        "UPDATE invoice_line_items SET vat_amount = 'x' WHERE invoice_id = 'inv120'"},
       "Validation: Suma „x”"},
      {"an earlier invoice before a later one",
       {"UPDATE invoice_line_items SET vat_amount = 'y' WHERE invoice_id = 'inv120'",
        "UPDATE invoice_line_items SET vat_amount = 'z' WHERE invoice_id = 'inv10'"},
       "Validation: Suma „z”"},
      {"an earlier payment before a later one",
       {"UPDATE payments SET paid_at = '2025-11-0x' WHERE id = 'p140'",
        "UPDATE payments SET paid_at = '2025-02-0x' WHERE id = 'p20'"},
       "Validation: Data documentului plata p20 este invalidă"},
  };
  std::string books[2], named[2][std::size(faults)];
  for (const bool one_core : {false, true}) {
    SCOPED_TRACE(one_core ? "one core" : "all cores");
    std::optional<OneCore> pinned;
    if (one_core) pinned.emplace();
    tovanel::testing::LedgerDb db;
    for (int i = 0; i < 160; ++i) {
      const std::string id = "inv" + std::to_string(i);
      const std::string day = fmt::format("2025-{:02}-{:02}", 1 + i * 12 / 160, 1 + i % 28);
      db.invoice(id, "F" + std::to_string(i), day, "VALIDATED");
      db.line(id, "S", "19", std::to_string(100 + i) + ".00", "19.00");
      if (i % 2 == 0) db.payment("p" + std::to_string(i), id, "50.00", day);
    }
    const auto first = generate_gl_journal(*db.pool, "c1", "2025-01-01", "2025-12-31");
    books[one_core] = db.journal();
    const std::string ids = db.text("SELECT group_concat(id, ',') FROM gl_journal");
    const auto again = generate_gl_journal(*db.pool, "c1", "2025-01-01", "2025-12-31");
    EXPECT_EQ(again.journals_inserted, first.journals_inserted);
    EXPECT_EQ(again.entries_inserted, first.entries_inserted);
    EXPECT_EQ(again.journals_replaced, first.journals_inserted);
    EXPECT_EQ(db.text("SELECT group_concat(id, ',') FROM gl_journal"), ids);
    for (std::size_t f = 0; f < std::size(faults); ++f) {
      SCOPED_TRACE(faults[f].name);
      for (const char* sql : faults[f].sql) db.exec(sql);
      named[one_core][f] =
          refusal([&] { generate_gl_journal(*db.pool, "c1", "2025-01-01", "2025-12-31"); });
      db.exec("UPDATE payments SET paid_at = '2025-11-01' WHERE id = 'p140'");
      db.exec("UPDATE payments SET paid_at = '2025-02-21' WHERE id = 'p20'");
      db.exec("UPDATE invoice_line_items SET vat_amount = '19.00'");
      EXPECT_EQ(named[one_core][f].rfind(faults[f].named, 0), 0u) << named[one_core][f];
      EXPECT_EQ(db.journal(), books[one_core]);
    }
  }
  EXPECT_EQ(books[0], books[1]);
  for (std::size_t f = 0; f < std::size(faults); ++f) EXPECT_EQ(named[0][f], named[1][f]);
}

// A note the database refuses after whole batches were written takes the run down with it,
// on one thread or two: no note and no total is left, the connection is out of its
// transaction, and once the refusal is gone the same books are made.
TEST(ManyNotes, ANoteTheDatabaseRefusesDropsTheWholeRun) {
  std::string books[2];
  for (const bool one_core : {false, true}) {
    SCOPED_TRACE(one_core ? "one core" : "all cores");
    std::optional<OneCore> pinned;
    if (one_core) pinned.emplace();
    tovanel::testing::LedgerDb db;
    // Days of their own for the first 100 invoices, then days already taken.
    for (int i = 0; i < 150; ++i) {
      const int n = i < 100 ? i : i - 100;
      const std::string id = "inv" + std::to_string(i);
      db.invoice(id, "F" + std::to_string(i),
                 fmt::format("2025-{:02}-{:02}", 1 + n / 28, 1 + n % 28), "VALIDATED");
      db.line(id, "S", "19", std::to_string(100 + i) + ".00", "19.00");
    }
    db.exec("CREATE UNIQUE INDEX one_note_a_day ON gl_journal(company_id, transaction_date)");
    const std::string got =
        refusal([&] { generate_gl_journal(*db.pool, "c1", "2025-01-01", "2025-12-31"); });
    EXPECT_NE(got.find("UNIQUE constraint failed"), std::string::npos) << got;
    EXPECT_EQ(db.scalar("SELECT count(*) FROM gl_journal"), 0);
    EXPECT_EQ(db.scalar("SELECT count(*) FROM gl_entry"), 0);
    EXPECT_EQ(db.scalar("SELECT count(*) FROM gl_day_totals"), 0);
    EXPECT_EQ(db.scalar("PRAGMA foreign_keys"), 1);
    db.exec("DROP INDEX one_note_a_day");
    generate_gl_journal(*db.pool, "c1", "2025-01-01", "2025-12-31");
    EXPECT_EQ(db.scalar("SELECT count(*) FROM gl_journal"), 150);
    books[one_core] = db.journal();
  }
  EXPECT_EQ(books[0], books[1]);
}

// Invoices of one day, entered out of their order with their lines interleaved and one
// without lines: each note carries its own invoice's lines and no other's.
TEST(InvoicesOfOneDay, EachNoteCarriesItsOwnLines) {
  tovanel::testing::LedgerDb db;
  for (const char* id : {"d3", "d1", "d2"}) db.invoice(id, id, "2025-04-01", "VALIDATED");
  db.line("d3", "S", "21", "300.00", "63.00");
  db.line("d1", "S", "21", "100.00", "21.00");
  db.line("d3", "S", "21", "30.00", "6.30", "service");
  db.line("d1", "S", "21", "10.00", "2.10");
  generate_gl_journal(*db.pool, "c1", "2025-04-01", "2025-04-30");
  const std::string j = db.journal();
  EXPECT_EQ(j.find("INVOICE d2 "), std::string::npos) << j;
  for (const char* expected : {
           "INVOICE d1 2025-04-01 VANZARI #1 4111 133.10 0.00\n",
           "INVOICE d1 2025-04-01 VANZARI #2 707 0.00 110.00\n",
           "INVOICE d1 2025-04-01 VANZARI #3 4427 0.00 23.10\n",
           "INVOICE d3 2025-04-01 VANZARI #1 4111 399.30 0.00\n",
           "INVOICE d3 2025-04-01 VANZARI #4 704 0.00 30.00\n",
       })
    EXPECT_NE(j.find(expected), std::string::npos) << expected << "\n" << j;
}

TEST(CashVatShares, SuccessivePaymentsAddUpToTheInvoiceVat) {
  const std::vector<RateLine> one = {{2100, 10000, 2100}};
  auto a = allocate_paid_share(12100, one, 0, 5000);
  auto b = allocate_paid_share(12100, one, 5000, 7100);
  EXPECT_EQ(std::make_pair(a[0].base, a[0].vat), std::make_pair(4132l, 868l));
  EXPECT_EQ(std::make_pair(b[0].base, b[0].vat), std::make_pair(5868l, 1232l));
  const std::vector<RateLine> two = {{900, 5000, 450}, {2100, 10000, 2100}};
  auto c = allocate_paid_share(17550, two, 0, 10000);
  auto e = allocate_paid_share(17550, two, 10000, 7550);
  EXPECT_EQ(c[0].vat + e[0].vat, 450);
  EXPECT_EQ(c[1].vat + e[1].vat, 2100);
  EXPECT_EQ(c[1].vat, 1197);
  EXPECT_EQ(allocate_paid_share(12100, one, 12100, 500)[0].vat, 0);
  EXPECT_EQ(allocate_paid_share(0, one, 0, 500)[0].vat, 0);
  EXPECT_EQ(allocate_paid_share(12100, {{2100, -100, -21}}, 0, 500)[0].vat, 0);
}

// Under cash VAT the invoice's VAT waits on 4428 and each payment moves its share to
// 4427; a storno of a partly paid invoice reverses the due part on 4427 and the rest on
// 4428, in the same run as the original's posting.
TEST(CashVat, PaymentsMoveTheDeferredVatAndAStornoSplitsIt) {
  tovanel::testing::LedgerDb db;
  db.exec("UPDATE companies SET cash_vat = 1 WHERE id = 'c1'");
  db.invoice("cv1", "F10", "2025-01-10", "VALIDATED");
  db.line("cv1", "S", "21", "1000.00", "210.00");
  db.payment("cp1", "cv1", "605.00", "2025-01-20");
  db.payment("cp2", "cv1", "605.00", "2025-02-05");
  db.invoice("cv2", "F11", "2025-03-01", "VALIDATED");
  db.line("cv2", "S", "21", "100.00", "21.00");
  db.payment("cp3", "cv2", "50.00", "2025-03-05");
  db.invoice("cv3", "F12", "2025-03-10", "VALIDATED");
  db.exec("UPDATE invoices SET storno_of_invoice_id = 'cv2' WHERE id = 'cv3'");
  db.line("cv3", "S", "21", "-100.00", "-21.00");
  generate_gl_journal(*db.pool, "c1", "2025-01-01", "2025-03-31");
  const std::string j = db.journal();
  for (const char* expected : {
           "INVOICE cv1 2025-01-10 VANZARI #3 4428 0.00 210.00\n",
           "PAYMENT cp1 2025-01-20 BANCA #3 4428 105.00 0.00\n",
           "PAYMENT cp1 2025-01-20 BANCA #4 4427 0.00 105.00\n",
           "PAYMENT cp2 2025-02-05 BANCA #3 4428 105.00 0.00\n",
           "INVOICE cv3 2025-03-10 VANZARI #1 4111 0.00 121.00\n",
           "INVOICE cv3 2025-03-10 VANZARI #3 4427 8.68 0.00\n",
           "INVOICE cv3 2025-03-10 VANZARI #4 4428 12.32 0.00\n",
       })
    EXPECT_NE(j.find(expected), std::string::npos) << expected << "\n" << j;
}

// A reverse-charge or intra-community purchase carries no VAT on the supplier's document:
// the buyer self-assesses it on the base, at the line's rate when it names one, else at
// the standard rate of the document's date.
TEST(ReceivedSelfAssessment, VatOfTheDateOnBothSides) {
  struct Case {
    const char *date, *category, *rate, *base, *vat, *percent;
  };
  const Case cases[] = {
      {"2025-09-10", "K", "0", "1000.00", "210.00", "21.00"},
      {"2025-07-31", "AE", "0", "1000.00", "190.00", "19.00"},
      {"2025-09-10", "AE", "11", "1000.00", "110.00", "11.00"},
      {"2025-09-10", "K", "0", "-200.00", "-42.00", "21.00"},  // a credit note
      {"2016-06-30", "K", "0", "333.33", "66.67", "20.00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.date) + " " + c.category + " " + c.rate + " " + c.base);
    tovanel::testing::LedgerDb db;
    db.received("rk", "FK", "1", c.date);
    db.received_line("rk", c.category, c.rate, c.base, "0.00");
    generate_gl_journal(*db.pool, "c1", "2016-01-01", "2025-12-31");
    const std::string d = std::string(" ") + c.date + " CUMPARARI ";
    EXPECT_EQ(db.journal(), "RECEIVED_INVOICE rk" + d + "#1 607 " + c.base + " 0.00\n" +
                                "RECEIVED_INVOICE rk" + d + "#2 4426 " + c.vat + " 0.00\n" +
                                "RECEIVED_INVOICE rk" + d + "#3 4427 0.00 " + c.vat + "\n" +
                                "RECEIVED_INVOICE rk" + d + "#4 401 0.00 " + c.base + "\n");
    EXPECT_EQ(db.text("SELECT tax_percentage || ' ' || tax_amount FROM gl_entry WHERE "
                      "account_code = '607'"),
              std::string(c.percent) + " " + c.vat);
    const auto totals = sum_issued_received_vat(*db.pool, "c1", "2016-01-01", "2025-12-31");
    EXPECT_EQ(totals.vat_collected.to_string(), c.vat);
    EXPECT_EQ(totals.vat_deductible.to_string(), c.vat);
  }
  // A date before every known standard rate is refused, naming the invoice.
  tovanel::testing::LedgerDb db;
  db.received("rk", "FK", "1", "2015-12-31");
  db.received_line("rk", "K", "0", "100.00", "0.00");
  EXPECT_EQ(refusal([&] { generate_gl_journal(*db.pool, "c1", "2015-01-01", "2015-12-31"); }),
            "Validation: Cota standard de TVA pentru data 2015-12-31 nu este cunoscută — "
            "autolichidarea TVA pentru factura primită FK1 nu poate fi calculată.");
}

// Without VAT registration nothing is deducted: an advance paid carries its VAT on 4091, and
// its settlement takes it back from there.
TEST(ReceivedOutsideVat, TheAdvanceCarriesItsVat) {
  tovanel::testing::LedgerDb db;
  db.exec("UPDATE companies SET vat_payer = 0 WHERE id = 'c1'");
  db.received("ra", "AV", "1", "2025-09-01", "RO9000001", "RON", "NULL", "'0'", 1);
  db.received_line("ra", "S", "21", "100.00", "21.00");
  db.received("rf", "FF", "2", "2025-09-20");
  db.received_line("rf", "S", "21", "300.00", "63.00");
  db.exec(
      "INSERT INTO advance_received_settlements (id, company_id, advance_received_id, "
      "final_received_id, advance_base, advance_vat, advance_vat_rate) VALUES ('s1', 'c1', "
      "'ra', 'rf', '100.00', '21.00', '21')");
  generate_gl_journal(*db.pool, "c1", "2025-09-01", "2025-09-30");
  EXPECT_EQ(db.journal(),
            "ADVANCE_RECV_STORNO s1 2025-09-20 CUMPARARI #1 4091 0.00 100.00\n"
            "ADVANCE_RECV_STORNO s1 2025-09-20 CUMPARARI #2 4091 0.00 21.00\n"
            "ADVANCE_RECV_STORNO s1 2025-09-20 CUMPARARI #3 401 121.00 0.00\n"
            "RECEIVED_INVOICE ra 2025-09-01 CUMPARARI #1 4091 100.00 0.00\n"
            "RECEIVED_INVOICE ra 2025-09-01 CUMPARARI #2 4091 21.00 0.00\n"
            "RECEIVED_INVOICE ra 2025-09-01 CUMPARARI #3 401 0.00 121.00\n"
            "RECEIVED_INVOICE rf 2025-09-20 CUMPARARI #1 607 300.00 0.00\n"
            "RECEIVED_INVOICE rf 2025-09-20 CUMPARARI #2 607 63.00 0.00\n"
            "RECEIVED_INVOICE rf 2025-09-20 CUMPARARI #3 401 0.00 363.00\n");
}

// An asset sold is revenue of 7583, outside the turnover the closing and the D101 count.
TEST(IssuedFixedAssetSale, PostsToItsOwnRevenueOutsideTheTurnover) {
  tovanel::testing::LedgerDb db;
  db.invoice("inv1", "F1", "2025-06-15", "VALIDATED");
  db.line("inv1", "S", "19", "1000.00", "190.00");
  db.line("inv1", "S", "19", "5000.00", "950.00", "fixed_asset");
  generate_gl_journal(*db.pool, "c1", "2025-06-01", "2025-06-30");
  EXPECT_EQ(db.journal(),
            "INVOICE inv1 2025-06-15 VANZARI #1 4111 7140.00 0.00\n"
            "INVOICE inv1 2025-06-15 VANZARI #2 7583 0.00 5000.00\n"
            "INVOICE inv1 2025-06-15 VANZARI #3 4427 0.00 950.00\n"
            "INVOICE inv1 2025-06-15 VANZARI #4 707 0.00 1000.00\n"
            "INVOICE inv1 2025-06-15 VANZARI #5 4427 0.00 190.00\n");
  const auto p = db::compute_income_tax(*db.pool, "c1", "profit", "2025-06-01", "2025-06-30");
  EXPECT_EQ(p.cifra_afaceri, "1000.00");
  EXPECT_EQ(p.operating_revenue, "6000.00");
}

// A foreign invoice without a rate is never posted as lei: it is listed as needing one,
// and an earlier note it had is removed.
TEST(ReceivedWithoutRate, KeptOutOfTheJournalAndListed) {
  tovanel::testing::LedgerDb db;
  db.received("re", "FE", "9", "2025-09-10", "DE123", "EUR", "5.0851");
  db.received_line("re", "K", "0", "800.00", "0.00");
  db.received("rr", "FR", "1", "2025-09-11");
  db.received_line("rr", "S", "21", "100.00", "21.00");
  generate_gl_journal(*db.pool, "c1", "2025-09-01", "2025-09-30");
  EXPECT_NE(db.journal().find("RECEIVED_INVOICE re 2025-09-10 CUMPARARI #1 607 4068.08 0.00"),
            std::string::npos);
  db.exec("UPDATE received_invoices SET exchange_rate = NULL WHERE id = 're'");
  const auto result = generate_gl_journal(*db.pool, "c1", "2025-09-01", "2025-09-30");
  EXPECT_EQ(result.unrated_received_refs, std::vector<std::string>{"FE9"});
  EXPECT_TRUE(result.skipped_received_refs.empty());
  EXPECT_EQ(db.journal().find("RECEIVED_INVOICE re "), std::string::npos);
  EXPECT_NE(db.journal().find("RECEIVED_INVOICE rr "), std::string::npos);
  const auto totals = sum_issued_received_vat(*db.pool, "c1", "2025-09-01", "2025-09-30");
  EXPECT_EQ(totals.vat_deductible.to_string(), "21.00");
  EXPECT_EQ(totals.vat_collected.to_string(), "0.00");
}

// The invoice converts each VAT group (or line), two payments convert parts of the total:
// the payment that settles the foreign balance takes the bani left between them.
TEST(ForeignPaymentsInTwoParts, LeaveNothingOnThePartnerAccount) {
  tovanel::testing::LedgerDb db;
  db.invoice("ie", "F2", "2025-09-05", "VALIDATED", "EUR", "5.0923");
  db.exec("UPDATE invoices SET total_amount = '367.03' WHERE id = 'ie'");
  db.line("ie", "S", "21", "101.11", "21.23", "product");
  db.line("ie", "S", "21", "202.22", "42.47", "service");
  db.payment("pe1", "ie", "150.00", "2025-09-15", "transfer", "5.10");
  db.payment("pe2", "ie", "217.03", "2025-09-25", "transfer", "5.08");
  db.received("re", "FE", "9", "2025-09-05", "DE123", "EUR", "5.0923");
  db.exec("UPDATE received_invoices SET total_amount = '367.03' WHERE id = 're'");
  db.received_line("re", "S", "21", "101.11", "21.23");
  db.received_line("re", "S", "21", "202.22", "42.47");
  db.exec(
      "INSERT INTO received_invoice_payments (id, received_invoice_id, company_id, amount, "
      "paid_at, method, exchange_rate) VALUES "
      "('rpe1', 're', 'c1', '150.00', '2025-09-15', 'transfer', 5.10),"
      "('rpe2', 're', 'c1', '217.03', '2025-09-25', 'transfer', 5.08)");
  generate_gl_journal(*db.pool, "c1", "2025-09-01", "2025-09-30");
  const auto balance = [&](const std::string& account) {
    return db.text(
        "SELECT printf('%.2f', SUM(CAST(debit AS REAL) - CAST(credit AS REAL))) FROM "
        "gl_entry WHERE account_code = '" +
        account + "'");
  };
  // 514.88 + 108.11 + 1029.76 + 216.27 = 1869.02 posted; 367.03 × 5.0923 would be 1869.03.
  EXPECT_EQ(balance("4111"), "0.00");
  EXPECT_EQ(balance("401"), "0.00");
  const std::string j = db.journal();
  for (const char* expected : {
           "PAYMENT pe1 2025-09-15 BANCA #2 4111 0.00 763.85\n",
           "PAYMENT pe2 2025-09-25 BANCA #2 4111 0.00 1105.17\n",
           "PAYMENT pe2 2025-09-25 BANCA #3 665 2.66 0.00\n",
           "RECEIVED_PAYMENT rpe2 2025-09-25 BANCA #1 401 1105.17 0.00\n",
           "RECEIVED_PAYMENT rpe2 2025-09-25 BANCA #3 765 0.00 2.66\n",
       })
    EXPECT_NE(j.find(expected), std::string::npos) << expected << "\n" << j;
}

TEST(ZReport, LinkedInvoicesSettle4111AndTheRestIsSplitByMeansOfPayment) {
  tovanel::testing::LedgerDb db;
  db.invoice("zi", "F20", "2025-05-30", "VALIDATED");
  db.line("zi", "S", "21", "100.00", "21.00");
  db.exec(
      "INSERT INTO fiscal_receipts (id, company_id, serie_casa, nr_z, report_date, total, "
      "numerar, card, tichete, status) VALUES ('z1', 'c1', 'AB123', 45, '2025-05-31', "
      "'1210.00', '610.00', '600.00', '0', 'POSTED');"
      "INSERT INTO fiscal_receipt_vat_lines (id, receipt_id, vat_category, rate, baza, tva) "
      "VALUES ('zl', 'z1', 'S', '21', '1000.00', '210.00');"
      "INSERT INTO fiscal_receipt_invoice_links (id, receipt_id, invoice_id, amount, "
      "pay_means) VALUES ('zk', 'z1', 'zi', '121.00', 'CASH')");
  const auto result = generate_gl_journal(*db.pool, "c1", "2025-05-01", "2025-05-31");
  EXPECT_EQ(result.journals_inserted, 2u);
  const std::string j = db.journal();
  EXPECT_NE(j.find("FISCAL_RECEIPT z1 2025-05-31 VANZARI #1 5311 121.00 0.00\n"
                   "FISCAL_RECEIPT z1 2025-05-31 VANZARI #2 4111 0.00 121.00\n"
                   "FISCAL_RECEIPT z1 2025-05-31 VANZARI #3 5311 489.00 0.00\n"
                   "FISCAL_RECEIPT z1 2025-05-31 VANZARI #4 707 0.00 404.13\n"
                   "FISCAL_RECEIPT z1 2025-05-31 VANZARI #5 4427 0.00 84.87\n"
                   "FISCAL_RECEIPT z1 2025-05-31 VANZARI #6 5125 600.00 0.00\n"
                   "FISCAL_RECEIPT z1 2025-05-31 VANZARI #7 707 0.00 495.87\n"
                   "FISCAL_RECEIPT z1 2025-05-31 VANZARI #8 4427 0.00 104.13\n"),
            std::string::npos)
      << j;
  EXPECT_EQ(db.text("SELECT transaction_id || '|' || description FROM gl_journal WHERE "
                    "source_id = 'z1'"),
            "Z45/AB123|Raport Z 45 / AB123 / 31.05.2025");
  // Links above the report's rate are refused, and the earlier note stays.
  db.exec("UPDATE fiscal_receipt_invoice_links SET amount = '1300.00'");
  EXPECT_EQ(refusal([&] {
              post_fiscal_receipt_gl(*db.pool, "c1", "z1");
            }).rfind("Validation: Facturile legate depășesc Z pe cota 21%", 0),
            0u);
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM gl_entry e JOIN gl_journal j ON j.id = e.journal_pk "
                      "WHERE j.source_id = 'z1'"),
            8);
}

}  // namespace
}  // namespace tovanel::db
