// Upgrading a database written by the first schema versions, where money, quantities and
// rates were REAL: the rebuilds must keep every row, amounts must become two-decimal text
// and quantities, prices and rates must keep their digits.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "db/gl/generator.hpp"
#include "db/pool/migrate.hpp"
#include "db/sqlite.hpp"
#include "error/app_error.hpp"
#include "support/test_env.hpp"

namespace tovanel::db {
namespace {

std::string text_at(Statement& st, int column) {
  auto value = st.optional_text(column);
  return value ? *value : std::string("<null>");
}

// First column of every row, in the query's order.
std::vector<std::string> column(Pool& pool, const std::string& sql) {
  auto conn = pool.acquire();
  auto st = conn->prepare(sql);
  std::vector<std::string> out;
  while (st.step()) out.push_back(text_at(st, 0));
  return out;
}

std::string scalar(Pool& pool, const std::string& sql) {
  auto rows = column(pool, sql);
  return rows.empty() ? std::string("<no row>") : rows.front();
}

std::vector<Migration> schema_upgrade_up_to(std::int64_t version) {
  std::vector<Migration> out;
  for (auto& m : embedded_migrations())
    if (m.version <= version) out.push_back(m);
  return out;
}

// A database left at version 3 by an old installation: REAL money, one storno that names
// its invoice only in the notes, duplicate notification keys and a stray token setting.
constexpr const char* kVersion3Data = R"sql(
INSERT INTO companies (id, cui, legal_name, address, city, county)
  VALUES ('c1', 'RO18547290', 'Alfa SRL', 'Str. Unirii 1', 'Cluj-Napoca', 'Cluj');
INSERT INTO contacts (id, company_id, contact_type, legal_name)
  VALUES ('k1', 'c1', 'CUSTOMER', 'Beta SA');
INSERT INTO invoices (id, company_id, contact_id, series, number, full_number, issue_date, due_date,
    exchange_rate, subtotal_amount, vat_amount, total_amount, status, notes)
  VALUES
  ('i1', 'c1', 'k1', 'FACT', 1, 'FACT-0001', '2024-01-10', '2024-02-09', 4.9712, 1.5, 0.285, 1.785, 'VALIDATED', NULL),
  ('i2', 'c1', 'k1', 'FACT', 2, 'FACT-0002', '2024-01-20', '2024-02-19', NULL, -1.5, -0.29, -1.79, 'DRAFT',
   'STORNO_OF: FACT-0001|anulare'),
  ('i3', 'c1', 'k1', 'FACT', 3, 'FACT-0003', '2024-02-01', '2024-03-02', NULL, 100, 19, 119, 'DRAFT', NULL);
INSERT INTO invoice_line_items (id, invoice_id, position, name, quantity, unit, unit_price, vat_rate,
    vat_category, subtotal_amount, vat_amount, total_amount)
  VALUES
  ('l1', 'i1', 1, 'Consultanță', 1.5, 'ora', 19.99, 19, 'S', 29.985, 5.70, 35.69),
  ('l2', 'i1', 2, 'Cablu', 0.333333, 'm', 1234567.123456, 9.5, 'S', 411522.37, 39094.63, 450617.0),
  ('l3', 'i2', 1, 'Consultanță', -1.5, 'ora', 19.99, 19, 'S', -29.99, -5.70, -35.69),
  ('l4', 'i3', 1, 'Abonament', 2.0, 'luna', 50, 0, 'Z', 100, 0, 100);
INSERT INTO invoice_events (id, invoice_id, event_type, message)
  VALUES ('e1', 'i1', 'CREATED', 'Factură creată ca ciornă'),
         ('e2', 'i1', 'STATUS_VALIDATED', 'Validată'),
         ('e3', 'i2', 'STORNO_CREATED', 'Storno creat');
INSERT INTO payments (id, invoice_id, company_id, amount, paid_at)
  VALUES ('p1', 'i1', 'c1', '1.785', '2024-01-15'), ('p2', 'i3', 'c1', '50', '2024-02-10');
INSERT INTO recurring_invoices (id, company_id, template_name, client_id, frequency, next_issue_date,
    series, lines_json)
  VALUES ('r1', 'c1', 'Abonament', 'k1', 'monthly', '2024-03-01', 'FACT', '[]');
INSERT INTO received_invoices (id, company_id, anaf_download_id, issuer_cui, issuer_name, total_amount,
    currency, issue_date, xml_path)
  VALUES ('ri1', 'c1', 'dl-1', 'RO123', 'Gama SRL', 1190.5, 'RON', '2024-01-05', '/arhiva/ri1.xml');
INSERT INTO received_invoices (id, company_id, anaf_download_id, issuer_cui, issuer_name, series,
    number, total_amount, currency, issue_date, xml_path)
  VALUES ('ri2', 'c1', 'dl-2', 'RO123', 'Gama SRL', 'TOSL', '108', 10, 'RON', '2024-01-06', '/a/2.xml'),
         ('ri3', 'c1', 'dl-3', 'RO123', 'Gama SRL', 'FA', 'FA 9', 10, 'RON', '2024-01-07', '/a/3.xml'),
         ('ri4', 'c1', 'dl-4', 'RO123', 'Gama SRL', NULL, '2024-7', 10, 'RON', '2024-01-08', '/a/4.xml');
INSERT INTO notifications (id, notification_type, title, body, data)
  VALUES ('n1', 'SPV_MESSAGE', 't', 'b', 'spv_msg_7'), ('n2', 'SPV_MESSAGE', 't', 'b', 'spv_msg_7'),
         ('n3', 'SPV_MESSAGE', 't', 'b', ''), ('n4', 'SPV_MESSAGE', 't', 'b', ''),
         ('n5', 'SPV_MESSAGE', 't', 'b', NULL);
INSERT INTO settings (key, value)
  VALUES ('smartbill_token_c1', 'secret'), ('smartbill_user_c1', 'alfa'), ('quiet_hours', '1');
)sql";

class SchemaUpgrade : public ::testing::Test {
 protected:
  void SetUp() override {
    pool_ = Pool::open(dir_.path() / "data.db");
    run_migrations(*pool_, schema_upgrade_up_to(3));
    pool_->acquire()->exec(kVersion3Data);
    run_migrations(*pool_, embedded_migrations());
  }

  tovanel::testing::TempDir dir_;
  std::shared_ptr<Pool> pool_;
};

TEST_F(SchemaUpgrade, KeepsEveryRowOfTheRebuiltTablesAndTheirChildren) {
  Pool& p = *pool_;
  EXPECT_EQ(column(p, "SELECT id FROM invoices ORDER BY id"),
            (std::vector<std::string>{"i1", "i2", "i3"}));
  EXPECT_EQ(column(p, "SELECT id FROM invoice_line_items ORDER BY id"),
            (std::vector<std::string>{"l1", "l2", "l3", "l4"}));
  EXPECT_EQ(column(p, "SELECT id FROM invoice_events ORDER BY id"),
            (std::vector<std::string>{"e1", "e2", "e3"}));
  EXPECT_EQ(column(p, "SELECT id || ' ' || amount FROM payments ORDER BY id"),
            (std::vector<std::string>{"p1 1.785", "p2 50"}));
  EXPECT_EQ(column(p, "SELECT id || ' ' || client_id FROM recurring_invoices ORDER BY id"),
            (std::vector<std::string>{"r1 k1"}));
  EXPECT_EQ(column(p, "SELECT id FROM received_invoices ORDER BY id"),
            (std::vector<std::string>{"ri1", "ri2", "ri3", "ri4"}));
  EXPECT_EQ(scalar(p, "SELECT count(*) FROM pragma_foreign_key_check"), "0");
  EXPECT_EQ(scalar(p, "PRAGMA integrity_check"), "ok");
}

TEST_F(SchemaUpgrade, AmountsBecomeTwoDecimalTextWhileQuantitiesPricesAndRatesKeepTheirDigits) {
  struct Case {
    const char* query;
    const char* expected;
  };
  const Case cases[] = {
      {"SELECT subtotal_amount || ' ' || vat_amount || ' ' || total_amount FROM invoices WHERE id "
       "= 'i1'",
       "1.50 0.29 1.79"},
      {"SELECT subtotal_amount || ' ' || vat_amount || ' ' || total_amount FROM invoices WHERE id "
       "= 'i2'",
       "-1.50 -0.29 -1.79"},
      {"SELECT subtotal_amount || ' ' || vat_amount || ' ' || total_amount FROM invoices WHERE id "
       "= 'i3'",
       "100.00 19.00 119.00"},
      {"SELECT exchange_rate FROM invoices WHERE id = 'i1'", "4.9712"},
      {"SELECT typeof(exchange_rate) FROM invoices WHERE id = 'i1'", "real"},
      {"SELECT quantity || ' ' || unit_price || ' ' || vat_rate FROM invoice_line_items WHERE id = "
       "'l1'",
       "1.5 19.99 19"},
      {"SELECT quantity || ' ' || unit_price || ' ' || vat_rate FROM invoice_line_items WHERE id = "
       "'l2'",
       "0.333333 1234567.123456 9.5"},
      {"SELECT quantity || ' ' || unit_price || ' ' || vat_rate FROM invoice_line_items WHERE id = "
       "'l3'",
       "-1.5 19.99 19"},
      {"SELECT quantity || ' ' || unit_price || ' ' || vat_rate FROM invoice_line_items WHERE id = "
       "'l4'",
       "2 50 0"},
      {"SELECT subtotal_amount || ' ' || vat_amount || ' ' || total_amount FROM invoice_line_items "
       "WHERE id = 'l1'",
       "29.99 5.70 35.69"},
      {"SELECT total_amount FROM invoice_line_items WHERE id = 'l2'", "450617.00"},
      {"SELECT total_amount FROM received_invoices WHERE id = 'ri1'", "1190.50"},
      {"SELECT group_concat(DISTINCT typeof(quantity) || typeof(unit_price) || typeof(vat_rate) || "
       "typeof(total_amount)) FROM invoice_line_items",
       "texttexttexttext"},
      {"SELECT payment_means_code || ' ' || revenue_kind FROM invoices JOIN invoice_line_items "
       "ON invoice_line_items.invoice_id = invoices.id WHERE invoice_line_items.id = 'l1'",
       "30 goods"},
  };
  for (const auto& c : cases) EXPECT_EQ(scalar(*pool_, c.query), c.expected) << c.query;
}

TEST_F(SchemaUpgrade, RebuiltTablesKeepTheirCascadesAndKeys) {
  Pool& p = *pool_;
  pool_->acquire()->exec("DELETE FROM invoices WHERE id = 'i3'");
  EXPECT_EQ(scalar(p, "SELECT count(*) FROM invoice_line_items WHERE invoice_id = 'i3'"), "0");
  EXPECT_EQ(scalar(p, "SELECT count(*) FROM payments WHERE invoice_id = 'i3'"), "0");

  // The series and number stay unique per company after the rebuild.
  EXPECT_THROW(
      pool_->acquire()->exec(
          "INSERT INTO invoices (id, company_id, contact_id, series, number, full_number, "
          "issue_date, due_date, subtotal_amount, vat_amount, total_amount) VALUES ('i9', 'c1', "
          "'k1', 'FACT', 1, 'FACT-0001', '2024-05-01', '2024-05-31', '1', '0', '1')"),
      AppError);

  // The foreign keys that the rebuild of payments and templates exists to add.
  const char* keys[][3] = {
      {"payments", "company_id", "CASCADE"},
      {"payments", "invoice_id", "CASCADE"},
      {"recurring_invoices", "company_id", "CASCADE"},
      {"recurring_invoices", "client_id", "RESTRICT"},
      {"invoice_line_items", "invoice_id", "CASCADE"},
      {"received_invoices", "company_id", "CASCADE"},
  };
  for (const auto& k : keys) {
    EXPECT_EQ(scalar(p, std::string("SELECT on_delete FROM pragma_foreign_key_list('") + k[0] +
                            "') WHERE \"from\" = '" + k[1] + "'"),
              k[2])
        << k[0] << "." << k[1];
  }
}

TEST_F(SchemaUpgrade, RepairsDataLeftByOlderVersions) {
  Pool& p = *pool_;
  EXPECT_EQ(
      scalar(p, "SELECT coalesce(storno_of_invoice_id, '<null>') FROM invoices WHERE id = 'i2'"),
      "i1");
  EXPECT_EQ(
      scalar(p, "SELECT coalesce(storno_of_invoice_id, '<null>') FROM invoices WHERE id = 'i1'"),
      "<null>");
  EXPECT_EQ(column(p, "SELECT id FROM notifications ORDER BY id"),
            (std::vector<std::string>{"n1", "n3", "n4", "n5"}));
  EXPECT_EQ(column(p, "SELECT key FROM settings ORDER BY key"),
            (std::vector<std::string>{"quiet_hours", "smartbill_user_c1"}));
  // A received number kept without its series gets it back in front; a whole one stays.
  EXPECT_EQ(column(p, "SELECT coalesce(number, '<null>') FROM received_invoices ORDER BY id"),
            (std::vector<std::string>{"<null>", "TOSL108", "FA 9", "2024-7"}));
}

TEST(SchemaFresh, VatRateCatalogueEndsInLegalOrderWithRepealedRatesInactive) {
  tovanel::testing::TempDir dir;
  auto pool = Pool::open(dir.path() / "data.db");
  run_migrations(*pool, embedded_migrations());
  EXPECT_EQ(column(*pool,
                   "SELECT id || ' ' || rate || ' ' || active || ' ' || label FROM vat_rates "
                   "ORDER BY sort_order, CAST(rate AS REAL)"),
            (std::vector<std::string>{
                "vat-21 21 1 Standard 21%",
                "vat-11 11 1 Redus 11%",
                "vat-9 9 1 Redus 9% (locuințe, până la 31.07.2026)",
                "vat-0 0 1 Cotă zero 0%",
                "vat-19 19 0 Standard 19% (abrogat 01.08.2025)",
                "vat-5 5 0 Redus 5% (abrogat 01.08.2025)",
            }));
}

// Statement lines written before their table lost its unique key: every line, its order
// and its state stay, and deleting the statement still takes its lines.
TEST(SchemaUpgradeBank, LinesKeepTheirRowsOrderAndCascade) {
  tovanel::testing::TempDir dir;
  auto pool = Pool::open(dir.path() / "data.db");
  run_migrations(*pool, schema_upgrade_up_to(610));
  pool->acquire()->exec(R"sql(
INSERT INTO companies (id, cui, legal_name, address, city, county)
  VALUES ('c1', 'RO18547290', 'Alfa SRL', 'Str. Unirii 1', 'Cluj-Napoca', 'Cluj');
INSERT INTO bank_statements (id, company_id, source_format, content_hash)
  VALUES ('s1', 'c1', 'MT940', 'h1'), ('s2', 'c1', 'MT940', 'h2');
INSERT INTO bank_transactions (rowid, id, statement_id, company_id, booking_date, amount,
    txn_hash, status, matched_invoice_id)
  VALUES (7, 't1', 's1', 'c1', '2024-01-02', '-5.00', 'a', 'MATCHED', 'i1'),
         (3, 't2', 's1', 'c1', '2024-01-02', '7.00', 'a-1', 'UNMATCHED', NULL),
         (5, 't3', 's2', 'c1', '2024-01-01', '1.00', 'b', 'IGNORED', NULL);
)sql");
  run_migrations(*pool, embedded_migrations());
  Pool& p = *pool;
  EXPECT_EQ(column(p,
                   "SELECT rowid || ' ' || id || ' ' || amount || ' ' || txn_hash || ' ' || "
                   "status || ' ' || coalesce(matched_invoice_id, '-') FROM bank_transactions "
                   "WHERE statement_id = 's1' ORDER BY booking_date, rowid"),
            (std::vector<std::string>{"3 t2 7.00 a-1 UNMATCHED -", "7 t1 -5.00 a MATCHED i1"}));
  EXPECT_EQ(column(p, "SELECT name FROM pragma_index_list('bank_transactions') ORDER BY name"),
            (std::vector<std::string>{"idx_bank_txn_statement", "idx_bank_txn_status",
                                      "sqlite_autoindex_bank_transactions_1"}));
  pool->acquire()->exec("DELETE FROM bank_statements WHERE id = 's1'");
  EXPECT_EQ(column(p, "SELECT id FROM bank_transactions"), (std::vector<std::string>{"t3"}));
  EXPECT_EQ(scalar(p, "SELECT count(*) FROM pragma_foreign_key_check"), "0");
  EXPECT_EQ(scalar(p, "PRAGMA integrity_check"), "ok");
}

// A month generated before the ledger kept a foreign line's rate holds its invoices' lines
// in lei only, and one generated before each month had its own stamps says nothing of which
// writes came after it: the upgrade leaves both stale, so the next audit file makes their
// notes again, after which the month is current.
TEST(SchemaUpgradeLedger, MonthsGeneratedBeforeTheUpgradeAreMadeAgain) {
  for (const int version : {750, 770}) {
    SCOPED_TRACE(version);
    tovanel::testing::TempDir dir;
    auto pool = Pool::open(dir.path() / "data.db");
    run_migrations(*pool, schema_upgrade_up_to(version));
    pool->acquire()->exec(R"sql(
INSERT INTO companies (id, cui, legal_name, address, city, county)
  VALUES ('c1', 'RO18547290', 'Alfa SRL', 'Str. Unirii 1', 'Cluj-Napoca', 'Cluj');
INSERT INTO gl_generated_months (company_id, month, source_changes)
  SELECT 'c1', '2026-03', changes FROM gl_source_changes;
)sql");
    run_migrations(*pool, embedded_migrations());
    EXPECT_FALSE(gl_month_is_current(*pool, "c1", "2026-03"));
    generate_gl_journal(*pool, "c1", "2026-03-01", "2026-03-31");
    EXPECT_TRUE(gl_month_is_current(*pool, "c1", "2026-03"));
  }
}

// The ageing rows of the invoices already written are filled in one pass over the payments
// and the settled advances: they are the rows the triggers would write for each invoice, for
// an invoice settled by its payments (the later of its day and its last payment's), paid in
// part, settled by an advance, paid with an amount that is no plain bani, with none, with a
// payment of another company, a credit note, and a draft (no row).
TEST(SchemaUpgradeAgeing, TheFilledRowsAreThoseOfEachInvoice) {
  tovanel::testing::TempDir dir;
  auto pool = Pool::open(dir.path() / "data.db");
  run_migrations(*pool, schema_upgrade_up_to(920));
  pool->acquire()->exec(R"sql(
INSERT INTO companies (id, cui, legal_name, address, city, county)
  VALUES ('c1', 'RO18547290', 'Alfa SRL', 'Str. Unirii 1', 'Cluj-Napoca', 'Cluj'),
         ('c2', 'RO14399840', 'Beta SRL', 'Str. Unirii 2', 'Cluj-Napoca', 'Cluj');
INSERT INTO contacts (id, company_id, contact_type, legal_name)
  VALUES ('k1', 'c1', 'CUSTOMER', 'Gama SA');
INSERT INTO invoices (id, company_id, contact_id, series, number, full_number, issue_date, due_date,
    subtotal_amount, vat_amount, total_amount, status)
  VALUES ('paid', 'c1', 'k1', 'F', 1, 'F-1', '2026-03-10', '2026-04-09', '100.00', '19.00', '119.00', 'VALIDATED'),
         ('part', 'c1', 'k1', 'F', 2, 'F-2', '2026-03-11', '2026-04-10', '100.00', '19.00', '119.00', 'SUBMITTED'),
         ('adv', 'c1', 'k1', 'F', 3, 'F-3', '2026-03-12', '2026-04-11', '100.00', '19.00', '119.00', 'VALIDATED'),
         ('odd', 'c1', 'k1', 'F', 4, 'F-4', '2026-03-13', '2026-04-12', '100.00', '19.00', '119.00', 'QUEUED'),
         ('none', 'c1', 'k1', 'F', 5, 'F-5', '2026-03-14', '2026-04-13', '0.00', '0.00', '0.00', 'STORNED'),
         ('other', 'c1', 'k1', 'F', 6, 'F-6', '2026-03-15', '2026-04-14', '10.00', '1.90', '11.90', 'VALIDATED'),
         ('credit', 'c1', 'k1', 'F', 7, 'F-7', '2026-03-16', '2026-04-15', '-100.00', '-19.00', '-119.00', 'VALIDATED'),
         ('advance', 'c1', 'k1', 'A', 1, 'A-1', '2026-02-01', '2026-02-01', '50.00', '9.50', '59.50', 'VALIDATED'),
         ('draft', 'c1', 'k1', 'F', 8, 'F-8', '2026-03-17', '2026-04-16', '10.00', '1.90', '11.90', 'DRAFT');
INSERT INTO payments (id, invoice_id, company_id, amount, paid_at)
  VALUES ('p1', 'paid', 'c1', '100.00', '2026-03-20'),
         ('p2', 'paid', 'c1', '19.00', '2026-03-25T10:00:00'),
         ('p3', 'part', 'c1', '50.00', '2026-03-21'),
         ('p4', 'adv', 'c1', '59.50', '2026-03-22'),
         ('p5', 'odd', 'c1', '119', '2026-03-23'),
         ('p6', 'other', 'c2', '11.90', '2026-03-24');
INSERT INTO advance_invoice_settlements (id, company_id, final_invoice_id, advance_invoice_id,
    advance_base, advance_vat, advance_vat_rate)
  VALUES ('s1', 'c1', 'adv', 'advance', '50.00', '9.50', '19');
)sql");
  run_migrations(*pool, embedded_migrations());
  const std::string columns =
      "company_id, settled_from, invoice_id, total_amount, contact_id, due_date, "
      "storno_of_invoice_id, currency, exchange_rate, full_number, issue_date, number, status, "
      "paid_bani, last_paid";
  const auto rows = [&](const std::string& from) {
    return column(*pool,
                  "SELECT invoice_id || ' ' || settled_from || ' ' || "
                  "COALESCE(paid_bani, 'null') || ' ' || COALESCE(last_paid, 'null') FROM " +
                      from + " ORDER BY invoice_id");
  };
  EXPECT_EQ(rows("aging_receivables"),
            (std::vector<std::string>{
                "adv 2026-03-22 11900 2026-03-22", "advance ~ 0 null", "credit ~ 0 null",
                "none 2026-03-14 0 null", "odd ~ null 2026-03-23", "other ~ 0 null",
                "paid 2026-03-25 11900 2026-03-25", "part ~ 5000 2026-03-21"}));
  EXPECT_EQ(rows("aging_receivables"), rows("aging_receivable_rows"));
  EXPECT_EQ(scalar(*pool, "SELECT count(*) FROM (SELECT " + columns +
                              " FROM aging_receivables EXCEPT SELECT " + columns +
                              " FROM aging_receivable_rows)"),
            "0");
}

// The ledger lines move to a table keyed by note, line number and id: every line keeps its
// columns (two lines of one number too, as a hand edit leaves them), the totals still follow
// a line changed or taken away, and a note's delete still takes its lines down.
TEST(SchemaUpgradeLedger, LinesKeepTheirRowsTotalsAndCascade) {
  tovanel::testing::TempDir dir;
  auto pool = Pool::open(dir.path() / "data.db");
  run_migrations(*pool, schema_upgrade_up_to(790));
  pool->acquire()->exec(R"sql(
INSERT INTO companies (id, cui, legal_name, address, city, county)
  VALUES ('c1', 'RO18547290', 'Alfa SRL', 'Str. Unirii 1', 'Cluj-Napoca', 'Cluj');
INSERT INTO gl_journal (id, company_id, journal_id, journal_type, transaction_id,
    transaction_date, source_type, source_id)
  VALUES ('n1', 'c1', 'VANZARI', 'SALES', 'F1', '2026-03-02', 'INVOICE', 'i1'),
         ('n2', 'c1', 'BANCA', 'BANK', 'P1', '2026-03-05', 'PAYMENT', 'p1');
INSERT INTO gl_entry (id, journal_pk, record_id, account_code, debit, credit, partner_cui,
    customer_id, tax_type, tax_code, tax_percentage, amount_fx_foreign, currency_code,
    exchange_rate)
  VALUES ('e2', 'n1', 2, '707', '0.00', '100.00', NULL, NULL, '300', '310309', '21.00', '20.00',
          'EUR', '5.0000'),
         ('e1', 'n1', 1, '4111', '121.00', '0.00', 'RO1', 'RO1', '000', '000000', NULL, NULL,
          NULL, NULL),
         ('e3', 'n1', 2, '4427', '0.00', '21.00', NULL, NULL, '300', '310309', '21.00', NULL,
          NULL, NULL),
         ('e4', 'n2', 1, '5121', '121.00', '0.00', NULL, NULL, '000', '000000', NULL, NULL,
          NULL, NULL),
         ('e5', 'n2', 2, '4111', '0.00', '121.00', 'RO1', 'RO1', '000', '000000', NULL, NULL,
          NULL, NULL);
)sql");
  pool->acquire()->exec(
      "INSERT INTO gl_day_totals (company_id, account_code, transaction_date, lines, "
      "odd_lines, debit_bani, credit_bani) SELECT j.company_id, e.account_code, "
      "j.transaction_date, count(*), 0, sum(e.debit_bani), sum(e.credit_bani) FROM gl_journal j "
      "JOIN gl_entry e ON e.journal_pk = j.id GROUP BY 1, 2, 3");
  pool->acquire()->exec(
      "INSERT INTO gl_partner_month_totals (company_id, month, customer_id, supplier_id, lines, "
      "odd_lines, debit_bani, credit_bani) VALUES ('c1', '2026-03', 'RO1', '', 2, 0, 12100, "
      "12100)");
  const std::string lines =
      "SELECT id || ' ' || journal_pk || ' ' || record_id || ' ' || account_code || ' ' || "
      "debit || ' ' || credit || ' ' || coalesce(partner_cui, '-') || ' ' || "
      "coalesce(customer_id, '-') || ' ' || tax_type || ' ' || tax_code || ' ' || "
      "coalesce(tax_percentage, '-') || ' ' || coalesce(amount_fx_foreign, '-') || ' ' || "
      "coalesce(currency_code, '-') || ' ' || coalesce(exchange_rate, '-') || ' ' || "
      "debit_bani || ' ' || credit_bani FROM gl_entry ORDER BY id";
  const auto before = column(*pool, lines);
  run_migrations(*pool, embedded_migrations());
  Pool& p = *pool;
  EXPECT_EQ(column(p, lines), before);
  EXPECT_EQ(column(p,
                   "SELECT id FROM gl_entry WHERE journal_pk = 'n1' ORDER BY journal_pk, "
                   "record_id, id"),
            (std::vector<std::string>{"e1", "e2", "e3"}));
  EXPECT_EQ(column(p,
                   "SELECT name FROM pragma_index_list('gl_entry') WHERE origin = 'c' "
                   "ORDER BY name"),
            (std::vector<std::string>{"idx_gl_entry_account_amounts", "idx_gl_entry_currency"}));
  // A changed line moves its totals, a removed one takes its own away.
  pool->acquire()->exec("UPDATE gl_entry SET debit = '120.00' WHERE id = 'e4'");
  pool->acquire()->exec("UPDATE gl_entry SET credit = '20.00' WHERE id = 'e3'");
  pool->acquire()->exec("DELETE FROM gl_entry WHERE id = 'e4'");
  EXPECT_EQ(column(p,
                   "SELECT account_code || ' ' || transaction_date || ' ' || lines || ' ' || "
                   "debit_bani || ' ' || credit_bani FROM gl_day_totals ORDER BY 1"),
            (std::vector<std::string>{"4111 2026-03-02 1 12100 0", "4111 2026-03-05 1 0 12100",
                                      "4427 2026-03-02 1 0 2000", "707 2026-03-02 1 0 10000"}));
  pool->acquire()->exec("DELETE FROM gl_journal WHERE id = 'n2'");
  EXPECT_EQ(column(p, "SELECT id FROM gl_entry ORDER BY id"),
            (std::vector<std::string>{"e1", "e2", "e3"}));
  EXPECT_EQ(column(p,
                   "SELECT lines || ' ' || debit_bani || ' ' || credit_bani FROM "
                   "gl_partner_month_totals"),
            (std::vector<std::string>{"1 12100 0"}));
  EXPECT_EQ(scalar(p, "SELECT count(*) FROM pragma_foreign_key_check"), "0");
  EXPECT_EQ(scalar(p, "PRAGMA integrity_check"), "ok");
}

}  // namespace
}  // namespace tovanel::db
