#include "db/stock/avize.hpp"

#include <atomic>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "db/gl/generator.hpp"
#include "db/invoices/invoices.hpp"
#include "error/app_error.hpp"
#include "support/stock_db.hpp"

namespace tovanel {
namespace {

class Avize : public testing::StockDb {
 protected:
  Avize() {
    db.exec(
        "INSERT INTO contacts (id, company_id, contact_type, cui, legal_name) VALUES "
        "('c1', 'co-a', 'customer', 'RO999', 'Client SRL'), "
        "('c2', 'co-a', 'customer', NULL, 'Alt client'), "
        "('cb', 'co-b', 'customer', NULL, 'Client B')");
    product("p1");
    in("p1", "2025-03-01", "10", "30.00");
  }

  db::CreateAvizInput note(const std::string& currency = "RON",
                           std::optional<double> rate = std::nullopt) {
    db::CreateAvizInput in;
    in.company_id = kA;
    in.contact_id = "c1";
    in.series = "AV";
    in.aviz_date = "2025-03-10";
    in.currency = currency;
    in.exchange_rate = rate;
    in.lines.push_back({"p1", "Ciment", std::nullopt, 2, "buc", 50, 21, "S", "product"});
    in.lines.push_back({std::nullopt, "Manopera", std::nullopt, 1, "buc", 50, 21, "S", {}});
    return in;
  }

  void invoice(const std::string& id, const std::string& contact, const std::string& total,
               const std::string& currency = "RON") {
    db.exec(
        "INSERT INTO invoices (id, company_id, contact_id, series, number, full_number, "
        "issue_date, due_date, currency, subtotal_amount, vat_amount, total_amount) VALUES ('" +
        id + "', 'co-a', '" + contact + "', 'F', " + std::to_string(++invoices_) + ", 'F-" + id +
        "', '2025-03-15', '2025-04-15', '" + currency + "', '0', '0', '" + total + "')");
  }

  int invoices_ = 0;

  std::string refusal(const std::function<void()>& f) {
    try {
      f();
    } catch (const AppError& e) {
      return e.text();
    }
    return "<passed>";
  }
};

TEST_F(Avize, IssuePostsRevenueOn418AndTheCostOnlyThroughTheStockRows) {
  const auto created = db::create_aviz(pool, note());
  EXPECT_EQ(created.aviz.full_number, "AV-0001");
  EXPECT_EQ(created.aviz.total_amount, "181.50");
  const auto issued = db::issue_aviz(pool, kA, created.aviz.id);
  EXPECT_EQ(issued.aviz.status, "ISSUED");
  EXPECT_FALSE(issued.warning);
  EXPECT_EQ(balance("418", "AVIZ"), "181.50");
  EXPECT_EQ(balance("701", "AVIZ"), "-100.00");
  EXPECT_EQ(balance("707", "AVIZ"), "-50.00");
  EXPECT_EQ(balance("4428", "AVIZ"), "-31.50");
  EXPECT_EQ(balance("607"), "-240.00");  // 300.00 received, 60.00 issued: once
  EXPECT_EQ(balance("371"), "240.00");
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM gl_journal WHERE source_type = 'AVIZ_COGS'"), 0);
  EXPECT_EQ(text("SELECT aviz_id FROM stock_ledger WHERE direction = 'OUT'"), created.aviz.id);
  EXPECT_EQ(refusal([&] { db::issue_aviz(pool, kA, created.aviz.id); }),
            "Avizul are status 'ISSUED'; doar avizele DRAFT pot fi emise.");

  // More than the stock holds: issued, and the warning is answered.
  auto big = note();
  big.lines[0].quantity = 20;
  EXPECT_TRUE(db::issue_aviz(pool, kA, db::create_aviz(pool, big).aviz.id).warning);
}

TEST_F(Avize, AForeignCurrencyNotePostsLeiAtItsRate) {
  // Refused when made, so no numbered draft is left that could never be issued.
  for (const auto& rate : {std::optional<double>(), std::optional<double>(0.0)}) {
    EXPECT_EQ(refusal([&] { db::create_aviz(pool, note("eur", rate)); }),
              "Avizul este în EUR și nu are curs de schimb; completați cursul pentru a-l "
              "înregistra în lei.");
  }
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM avize"), 0);
  const auto eur = db::create_aviz(pool, note("EUR", 4.975));
  db::issue_aviz(pool, kA, eur.aviz.id);
  EXPECT_EQ(balance("701", "AVIZ"), "-497.50");
  EXPECT_EQ(balance("707", "AVIZ"), "-248.75");
  EXPECT_EQ(balance("4428", "AVIZ"), "-156.71");  // 31.50 EUR
  EXPECT_EQ(balance("418", "AVIZ"), "902.96");
}

TEST_F(Avize, ParallelIssuesMoveTheStockOnceAndAFailureLeavesTheDraft) {
  const auto a = db::create_aviz(pool, note());
  db.exec(
      "CREATE TRIGGER fail_issue BEFORE UPDATE OF status ON avize "
      "BEGIN SELECT RAISE(ABORT, 'injected'); END");
  EXPECT_THROW(db::issue_aviz(pool, kA, a.aviz.id), AppError);
  db.exec("DROP TRIGGER fail_issue");
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM stock_ledger WHERE direction = 'OUT'"), 0);
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM gl_journal WHERE source_type = 'AVIZ'"), 0);

  std::atomic<int> passed{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&] {
      try {
        db::issue_aviz(pool, kA, a.aviz.id);
        ++passed;
      } catch (const AppError&) {
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(passed, 1);
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM stock_ledger WHERE direction = 'OUT'"), 1);
}

TEST_F(Avize, ParallelCreationsTakeConsecutiveNumbers) {
  std::vector<std::thread> threads;
  std::mutex m;
  std::set<std::int64_t> numbers;
  for (int i = 0; i < 16; ++i) {
    threads.emplace_back([&] {
      const auto n = db::create_aviz(pool, note()).aviz.number;
      std::lock_guard lock(m);
      numbers.insert(n);
    });
  }
  for (auto& t : threads) t.join();
  ASSERT_EQ(numbers.size(), 16u);
  EXPECT_EQ(*numbers.begin(), 1);
  EXPECT_EQ(*numbers.rbegin(), 16);
}

TEST_F(Avize, LinesKeepThePriceAsTypedAndNameOnlyTheCompanysRecords) {
  auto in = note();
  in.lines[0].quantity = 3;
  in.lines[0].unit_price = 1.3333;
  in.lines[1].unit_price = 0.125;
  const auto a = db::create_aviz(pool, in);
  EXPECT_EQ(a.lines[0].unit_price, "1.3333");
  EXPECT_EQ(a.lines[0].subtotal_amount, "4.00");
  EXPECT_EQ(a.lines[1].unit_price, "0.125");
  EXPECT_EQ(a.lines[1].subtotal_amount, "0.13");
  EXPECT_EQ(a.lines[0].vat_rate, "21.00");

  in = note();
  in.contact_id = "cb";
  EXPECT_EQ(refusal([&] { db::create_aviz(pool, in); }),
            "Clientul nu există sau nu aparține companiei.");
  in = note();
  in.gestiune_id = "nowhere";
  EXPECT_EQ(refusal([&] { db::create_aviz(pool, in); }),
            "Gestiunea nu există sau nu aparține companiei.");
  in = note();
  in.aviz_date = "2025-02-30";
  EXPECT_EQ(refusal([&] { db::create_aviz(pool, in); }),
            "Data avizului este invalidă (aștept formatul AAAA-LL-ZZ).");
}

TEST_F(Avize, ConversionNeedsTheCustomersInvoiceOfTheNotesTotal) {
  const auto a = db::create_aviz(pool, note());
  db::issue_aviz(pool, kA, a.aviz.id);
  invoice("i-other", "c2", "181.50");
  invoice("i-less", "c1", "181.00");
  invoice("i1", "c1", "181.5");
  EXPECT_EQ(refusal([&] { db::convert_aviz_to_invoice(pool, kA, a.aviz.id, "i-other"); }),
            "Factura nu este emisă clientului avizului.");
  EXPECT_EQ(refusal([&] { db::convert_aviz_to_invoice(pool, kA, a.aviz.id, "i-less"); }),
            "Totalul facturii (181,00 RON) diferă de totalul avizului (181,50 RON).");
  EXPECT_EQ(refusal([&] { db::convert_aviz_to_invoice(pool, kB, a.aviz.id, "i1"); }), "");

  const auto done = db::convert_aviz_to_invoice(pool, kA, a.aviz.id, "i1");
  EXPECT_EQ(done.status, "INVOICED");
  EXPECT_EQ(done.invoice_id, "i1");
  EXPECT_EQ(text("SELECT aviz_id FROM invoices WHERE id = 'i1'"), a.aviz.id);
  EXPECT_EQ(balance("418"), "0.00");
  EXPECT_EQ(balance("4111"), "181.50");
  EXPECT_EQ(balance("4428"), "0.00");
  EXPECT_EQ(balance("4427"), "-31.50");
  EXPECT_EQ(db::convert_aviz_to_invoice(pool, kA, a.aviz.id, "i1").status, "INVOICED");

  // An invoice already tied to a note serves no second one.
  const auto b = db::create_aviz(pool, note());
  db::issue_aviz(pool, kA, b.aviz.id);
  EXPECT_EQ(refusal([&] { db::convert_aviz_to_invoice(pool, kA, b.aviz.id, "i1"); }),
            "Factura este deja asociată altui aviz.");
  EXPECT_EQ(text("SELECT status FROM avize WHERE id = '" + b.aviz.id + "'"), "ISSUED");

  // The draft deleted, its note stands issued again with the goods' 418 back.
  db::delete_invoice(pool, "i1", kA);
  EXPECT_EQ(text("SELECT status || ':' || COALESCE(invoice_id, '-') FROM avize WHERE id = '" +
                 a.aviz.id + "'"),
            "ISSUED:-");
  EXPECT_EQ(balance("418"), "363.00");  // both notes' goods, neither invoiced
  EXPECT_EQ(balance("4111"), "0.00");
  invoice("i2", "c1", "181.5");
  EXPECT_EQ(db::convert_aviz_to_invoice(pool, kA, a.aviz.id, "i2").status, "INVOICED");
}

// 20 m² of goods on the note (20 × 130 + 21% = 3,146.00); the invoice bills them with a
// transport of 1,500 (4,100 + 861 = 4,961.00): goods are revenue once, the transport once.
TEST_F(Avize, AnInvoiceBillingMoreThanTheNoteBooksOnlyWhatTheNoteDidNot) {
  db::CreateAvizInput tiles = note();
  tiles.lines.clear();
  tiles.lines.push_back({"p1", "Gresie", std::nullopt, 20, "mp", 130, 21, "S", {}});
  in("p1", "2025-03-01", "40", "30.00");
  const auto link = [&](const std::string& invoice_id, const std::string& total,
                        const std::string& lines) {
    const auto a = db::create_aviz(pool, tiles);
    EXPECT_EQ(a.aviz.total_amount, "3146.00");
    db::issue_aviz(pool, kA, a.aviz.id);
    invoice(invoice_id, "c1", total);
    db.exec("UPDATE invoices SET status = 'VALIDATED' WHERE id = '" + invoice_id + "'");
    db.exec(
        "INSERT INTO invoice_line_items (id, invoice_id, position, name, quantity, unit, "
        "unit_price, vat_rate, vat_category, subtotal_amount, vat_amount, total_amount, "
        "revenue_kind) VALUES " +
        lines);
    EXPECT_EQ(db::convert_aviz_to_invoice(pool, kA, a.aviz.id, invoice_id).status, "INVOICED");
    db::generate_gl_journal(pool, kA, "2025-03-01", "2025-03-31");
  };
  link("i1", "4961",
       "('l1', 'i1', 1, 'Gresie', 20, 'mp', 130, 21, 'S', 2600, 546, 3146, 'goods'), "
       "('l2', 'i1', 2, 'Transport', 1, 'buc', 1500, 21, 'S', 1500, 315, 1815, 'service')");
  EXPECT_EQ(balance("707"), "-2600.00");
  EXPECT_EQ(balance("704"), "-1500.00");
  EXPECT_EQ(balance("4111"), "4961.00");
  EXPECT_EQ(balance("4427"), "-861.00");
  EXPECT_EQ(balance("418"), "0.00");
  EXPECT_EQ(balance("4428"), "0.00");

  // An invoice of just the note's goods books nothing of its own.
  link("i2", "3146", "('l3', 'i2', 1, 'Gresie', 20, 'mp', 130, 21, 'S', 2600, 546, 3146, 'goods')");
  EXPECT_EQ(balance("707"), "-5200.00");
  EXPECT_EQ(balance("4111"), "8107.00");
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM gl_journal WHERE source_id = 'i2' AND source_type = "
                      "'INVOICE'"),
            0);
}

}  // namespace
}  // namespace tovanel
