// December's trial balance, D300 and D394 read the year's own figures whatever years stand
// before it: a file holding 2025 and 2026 answers as one holding 2026 alone above the
// closing balances of 2025.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "db/gl/reports.hpp"
#include "support/backend.hpp"
#include "support/day_totals.hpp"

namespace tovanel::testing {
namespace {

util::Json range(std::string_view from, std::string_view to) {
  return {{"companyId", "c-co"}, {"periodFrom", from}, {"periodTo", to}};
}

util::Json ok(Backend& b, std::string_view cmd, const util::Json& args) {
  const Answer a = b.call(cmd, args);
  EXPECT_TRUE(a.ok) << cmd << ": " << a.json;
  return a.value();
}

void add_company(Backend& b) {
  b.db.exec(
      "INSERT INTO companies (id, cui, legal_name, address, city, county, phone, iban, "
      "vat_payer, contact_person) VALUES ('c-co', 'RO14399840', 'Istoric SRL', 'Str. 1', "
      "'Cluj-Napoca', 'CJ', '0264 123 456', 'RO49AAAA1B31007593840000', 1, 'Ana Pop')");
  for (int k = 0; k < 4; ++k)
    b.db.exec(fmt::format(
        "INSERT INTO contacts (id, company_id, contact_type, cui, legal_name, city, county, "
        "country) VALUES ('k{0}', 'c-co', '{1}', 'RO{2}', 'Partener {0} SRL', 'Cluj-Napoca', "
        "'CJ', 'RO')",
        k, k == 0 ? "SUPPLIER" : "CUSTOMER", 10'000'000 + k));
}

// A year of sales (a few each month, paid but for every third) and purchases, generated.
void add_year(Backend& b, int year) {
  for (int i = 0; i < 36; ++i) {
    const std::string id = fmt::format("i{}-{}", year, i);
    const std::string day = fmt::format("{}-{:02}-{:02}", year, 1 + i / 3, 3 + 9 * (i % 3));
    const int net = 100 * (i + 1);
    b.db.exec(fmt::format(
        "INSERT INTO invoices (id, company_id, contact_id, series, number, full_number, "
        "issue_date, due_date, currency, subtotal_amount, vat_amount, total_amount, status) "
        "VALUES ('{0}', 'c-co', 'k{1}', 'F', {2}, 'F{2}', '{3}', '{3}', 'RON', '{4}.00', "
        "'{5}.00', '{6}.00', 'VALIDATED');"
        "INSERT INTO invoice_line_items (id, invoice_id, position, name, quantity, unit, "
        "unit_price, vat_rate, vat_category, subtotal_amount, vat_amount, total_amount, "
        "revenue_kind) VALUES ('{0}-1', '{0}', 1, 'Articol', '1', 'buc', '{4}.00', '21', 'S', "
        "'{4}.00', '{5}.00', '{6}.00', 'product')",
        id, 1 + i % 3, year * 100 + i, day, net, net * 21 / 100, net * 121 / 100));
    if (i % 3 != 2)
      b.db.exec(fmt::format(
          "INSERT INTO payments (id, invoice_id, company_id, amount, paid_at, method, "
          "reference) VALUES ('p{0}', '{0}', 'c-co', '{1}.00', '{2}T10:00:00', 'transfer', "
          "'{0}')",
          id, net * 121 / 100, day));
  }
  for (int r = 0; r < 12; ++r) {
    const std::string id = fmt::format("r{}-{}", year, r);
    b.db.exec(fmt::format(
        "INSERT INTO received_invoices (id, company_id, anaf_download_id, issuer_cui, "
        "issuer_name, series, number, total_amount, net_amount, vat_amount, currency, "
        "issue_date, xml_path, status) VALUES ('{0}', 'c-co', '{0}', 'RO10000000', "
        "'Partener 0 SRL', 'A', '{1}', '1210.00', '1000.00', '210.00', 'RON', "
        "'{2}-{3:02}-15', '/x.xml', 'NEW');"
        "INSERT INTO received_invoice_vat_lines (id, received_invoice_id, vat_rate, "
        "vat_category, base_amount, vat_amount) VALUES ('{0}', '{0}', '21', 'S', '1000.00', "
        "'210.00')",
        id, year * 100 + r, year, r + 1));
  }
  ok(b, "generate_gl_entries", range(fmt::format("{}-01-01", year), fmt::format("{}-12-31", year)));
}

TEST(History, DecemberReadsAsInAFileOfItsYearAlone) {
  Backend two;
  add_company(two);
  add_year(two, 2025);
  add_year(two, 2026);

  // The one-year file opens with 2025's closing balances on its last day.
  Backend one;
  add_company(one);
  const db::TrialBalance closed =
      db::load_account_balances(*two.db.pool, "c-co", "2025-01-01", "2025-12-31");
  one.db.exec(
      "INSERT INTO gl_journal (id, company_id, journal_id, journal_type, transaction_id, "
      "transaction_date, source_type, source_id) VALUES ('open', 'c-co', 'NC', 'MANUAL', "
      "'SI', '2025-12-31', 'MANUAL', 'open')");
  int record = 0;
  for (const auto& row : closed.rows)
    one.db.exec(fmt::format(
        "INSERT INTO gl_entry (id, journal_pk, record_id, account_code, debit, credit) VALUES "
        "('o{0}', 'open', {0}, '{1}', '{2}', '{3}')",
        ++record, row.account_code, row.closing_debit, row.closing_credit));
  ASSERT_GT(record, 3);
  add_year(one, 2026);
  recount_day_totals(*one.db.pool->acquire());

  // The month, a few days within it (an opening that ends within a month) and the year.
  const std::pair<const char*, const char*> ranges[] = {
      {"2026-12-01", "2026-12-31"}, {"2026-12-04", "2026-12-20"}, {"2026-01-01", "2026-12-31"}};
  for (const auto& [from, to] : ranges) {
    const util::Json tb = ok(two, "trial_balance", range(from, to));
    EXPECT_EQ(tb.dump(), ok(one, "trial_balance", range(from, to)).dump()) << from;
    EXPECT_EQ(tb["balanced"], true) << from;
    ASSERT_FALSE(tb["rows"].empty()) << from;
    // The period is the lines of its days.
    auto conn = two.db.pool->acquire();
    auto lines = conn->prepare(
        "SELECT printf('%d.%02d', s / 100, s % 100) FROM (SELECT CAST(sum(e.debit_bani) AS "
        "INTEGER) AS s FROM gl_entry e JOIN gl_journal j ON j.id = e.journal_pk "
        "WHERE j.transaction_date BETWEEN ?1 AND ?2)");
    lines.bind(1, from).bind(2, to);
    ASSERT_TRUE(lines.step());
    EXPECT_EQ(tb["totalPeriodDebit"], lines.text(0)) << from;
  }
  const util::Json december = range("2026-12-01", "2026-12-31");
  for (const char* cmd : {"compute_d300", "compute_d394"}) {
    const util::Json a = ok(two, cmd, december);
    EXPECT_EQ(a.dump(), ok(one, cmd, december).dump()) << cmd;
  }
}

}  // namespace
}  // namespace tovanel::testing
