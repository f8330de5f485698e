#include "db/stock/nir.hpp"

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "error/app_error.hpp"
#include "support/stock_db.hpp"

namespace tovanel {
namespace {

class Nir : public testing::StockDb {
 protected:
  Nir() { warehouse("g1"); }

  void received(const std::string& id, const char* company = kA) {
    db.exec(
        "INSERT INTO received_invoices (id, company_id, anaf_download_id, issuer_cui, issuer_name, "
        "total_amount, currency, issue_date, xml_path) VALUES ('" +
        id + "', '" + company + "', 'dl-" + id +
        "', 'RO123', 'Furnizor SRL', 0, 'RON', "
        "'2025-03-02', 'x.xml')");
  }

  db::NirInput note(const std::string& product_id, std::optional<std::string> invoice = {},
                    bool retail = false) {
    db::NirInput in;
    in.gestiune_id = "g1";
    in.received_invoice_id = std::move(invoice);
    in.nir_date = "2025-03-05";
    in.retail_mode = retail;
    if (retail) {
      in.lines.push_back({product_id, "Marfa", "buc", "10", "12.345", "21", "30", 1});
    } else {
      in.lines.push_back({product_id, "Marfa", "buc", "1000", "1.2345", "21", std::nullopt, 1});
    }
    in.lines.push_back({std::nullopt, "Transport", std::nullopt, "1", "50", "21", std::nullopt, 2});
    return in;
  }

  std::string create(const db::NirInput& in) { return db::create_nir(pool, kA, in).id; }
};

struct NoteCase {
  const char* account;
  bool linked;
  bool retail;
  // Expected balances on the NIR note: {account, debit - credit}.
  std::vector<std::pair<const char*, const char*>> nir;
};

TEST_F(Nir, FinalizationPostsTheStockAtTheLineValueAndTheNoteOfItsKind) {
  const NoteCase cases[] = {
      {"371", false, false, {{"607", "1234.50"}, {"408", "-1234.50"}}},
      {"301", false, false, {{"601", "1234.50"}, {"408", "-1234.50"}}},
      {"371", true, false, {}},
      {"302", true, false, {{"602", "1234.50"}, {"607", "-1234.50"}}},
      {"371", true, true, {{"371", "70.74"}, {"378", "-37.04"}, {"4428", "-33.70"}}},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string p = "p" + std::to_string(++n);
    product(p, "CMP", c.account);
    std::optional<std::string> invoice;
    if (c.linked) {
      invoice = "ri" + p;
      received(*invoice);
    }
    const std::string id = create(note(p, invoice, c.retail));
    const auto done = db::finalize_nir(pool, kA, id);
    EXPECT_EQ(done.status, "finalized");
    EXPECT_TRUE(done.finalized_at.has_value());
    const auto rows = card(p, "g1");
    ASSERT_EQ(rows.size(), 1u) << p;  // the free-text line moves no stock
    EXPECT_EQ(rows[0].value, c.retail ? "123.45" : "1234.50") << p;
    EXPECT_EQ(balance(c.account, "STOCK"), rows[0].value) << p;
    const std::string count = std::to_string(c.nir.size() ? 1 : 0);
    EXPECT_EQ(text("SELECT COUNT(*) FROM gl_journal WHERE source_type = 'NIR' AND source_id = '" +
                   id + "'"),
              count)
        << p;
    for (const auto& [account, amount] : c.nir) EXPECT_EQ(balance(account, "NIR"), amount) << p;
    db.exec("DELETE FROM gl_journal");
  }
}

TEST_F(Nir, FinalizingTwiceOrInParallelStocksOnce) {
  product("p1");
  const std::string id = create(note("p1"));
  std::vector<std::thread> threads;
  std::atomic<int> passed{0}, refused{0};
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&] {
      try {
        db::finalize_nir(pool, kA, id);
        ++passed;
      } catch (const AppError& e) {
        if (e.text() == "NIR-ul este deja finalizat.") ++refused;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(passed, 1);
  EXPECT_EQ(refused, 7);
  EXPECT_EQ(card("p1", "g1").size(), 1u);
  EXPECT_EQ(balance("371"), "1234.50");
  EXPECT_EQ(balance("408"), "-1234.50");
}

TEST_F(Nir, AFailedFinalizationLeavesTheDraftAsItWas) {
  product("p1");
  const std::string id = create(note("p1"));
  db.exec(
      "CREATE TRIGGER fail_nir BEFORE UPDATE OF status ON nir_documents "
      "BEGIN SELECT RAISE(ABORT, 'injected'); END");
  EXPECT_THROW(db::finalize_nir(pool, kA, id), AppError);
  db.exec("DROP TRIGGER fail_nir");
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM stock_ledger"), 0);
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM gl_journal"), 0);
  EXPECT_EQ(text("SELECT status FROM nir_documents WHERE id = '" + id + "'"), "draft");
  EXPECT_EQ(text("SELECT stock_value FROM products WHERE id = 'p1'"), "0.00");

  lock("2025-03");
  EXPECT_THROW(db::finalize_nir(pool, kA, id), AppError);
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM stock_ledger"), 0);
}

TEST_F(Nir, ANoteFinalizedWithoutInvoiceIsLinkedLater) {
  product("p1");
  product("p2", "CMP", "302");
  db::NirInput in = note("p1");
  in.lines[1].product_id = "p2";
  const std::string id = create(in);
  db::finalize_nir(pool, kA, id);
  EXPECT_EQ(balance("408"), "-1284.50");

  received("ri-b", kB);
  EXPECT_THROW(db::link_nir_received_invoice(pool, kA, id, "ri-b"), AppError);
  received("ri-a");
  const auto linked = db::link_nir_received_invoice(pool, kA, id, "ri-a");
  EXPECT_EQ(linked.received_invoice_id, "ri-a");
  // 408 cleared; the goods on 371 need nothing more, those on 302 leave the invoice's 607.
  EXPECT_EQ(balance("408"), "0.00");
  EXPECT_EQ(balance("602", "NIR"), "50.00");
  EXPECT_EQ(balance("607", "NIR"), "-50.00");
  EXPECT_EQ(balance("371"), "1234.50");
  EXPECT_EQ(balance("302"), "50.00");
  EXPECT_THROW(db::link_nir_received_invoice(pool, kA, id, "ri-a"), AppError);
}

TEST_F(Nir, CreationChecksThatEverythingIsTheCompanys) {
  product("p1");
  product("pb", "CMP", "371", kB);
  warehouse("gb", kB);
  received("ri-b", kB);
  auto refused = [&](db::NirInput in) {
    try {
      db::create_nir(pool, kA, in);
    } catch (const AppError& e) {
      return e.text();
    }
    return std::string("<passed>");
  };
  db::NirInput bad = note("p1");
  bad.gestiune_id = "gb";
  EXPECT_EQ(refused(bad), "Gestiunea nu există sau nu aparține companiei.");
  bad = note("p1", "ri-b");
  EXPECT_EQ(refused(bad), "Factura primită nu există sau nu aparține companiei.");
  bad = note("pb");
  EXPECT_EQ(refused(bad), "Linia 1: produsul 'pb' nu există sau nu aparține companiei.");
  bad = note("p1");
  bad.nir_date = "2025-02-30";
  EXPECT_EQ(refused(bad),
            "Data NIR invalidă: '2025-02-30' — folosiți o dată calendaristică reală (AAAA-LL-ZZ).");
  bad = note("p1");
  bad.lines[1].qty = "abc";
  EXPECT_EQ(refused(bad), "Linia 2 cantitate: valoare numerică invalidă: 'abc'");
  EXPECT_EQ(db.scalar("SELECT last_nir_number FROM companies WHERE id = 'co-a'"), 0);

  const auto a = db::create_nir(pool, kA, note("p1"));
  const auto b = db::create_nir(pool, kA, note("p1"));
  EXPECT_EQ(a.nir_number, 1);
  EXPECT_EQ(b.nir_number, 2);
  const auto detail = db::get_nir(pool, kA, a.id);
  EXPECT_EQ(detail.lines.at(0).value_cost, "1234.50");
  EXPECT_EQ(db::list_nir(pool, kA).at(0).id, b.id);
  EXPECT_THROW(db::get_nir(pool, kB, a.id), AppError);
}

TEST_F(Nir, AProposalFromAReceivedInvoiceHasOneLinePerRate) {
  received("ri");
  db.exec(
      "INSERT INTO received_invoice_vat_lines (id, received_invoice_id, vat_rate, vat_category, "
      "base_amount, vat_amount) VALUES ('v1', 'ri', '9', 'S', '100.00', '9.00'), "
      "('v2', 'ri', '21', 'S', '50.00', '10.50'), ('v3', 'ri', '11', 'S', '7', '0.77')");
  const auto in = db::nir_from_received_invoice(pool, kA, "ri");
  ASSERT_EQ(in.lines.size(), 3u);
  EXPECT_EQ(in.lines[0].vat_rate, "11");
  EXPECT_EQ(in.lines[2].denumire, "Marfă recepție (TVA 9%)");
  EXPECT_EQ(in.lines[2].line_no, 3);
  EXPECT_EQ(in.nir_date, "2025-03-02");
  EXPECT_EQ(in.supplier_name, "Furnizor SRL");
  EXPECT_THROW(db::nir_from_received_invoice(pool, kB, "ri"), AppError);

  // A company outside VAT deducts none: the goods cost it their VAT, charged or self-assessed
  // (19 %, the rate of 2025-03-02, on the base of a K line without VAT).
  db.exec(
      "UPDATE companies SET vat_payer = 0 WHERE id = 'co-a';"
      "INSERT INTO received_invoice_vat_lines (id, received_invoice_id, vat_rate, vat_category, "
      "base_amount, vat_amount) VALUES ('v4', 'ri', '0', 'K', '200.00', '0.00')");
  std::string costs;
  for (const auto& l : db::nir_from_received_invoice(pool, kA, "ri").lines)
    costs += l.unit_cost + " ";
  EXPECT_EQ(costs, "238.00 7.77 60.50 109.00 ");
  // The same share carries the VAT into the cost of each goods line read from the kept XML.
  std::string factors;
  for (const auto& [rate, factor] : db::nir_cost_factors(pool, kA, "ri"))
    factors += rate.to_string() + ":" +
               factor.round_dp(4, util::RoundingMode::HalfAwayFromZero).to_string() + " ";
  EXPECT_EQ(factors, "0:1.19 11:1.11 21:1.21 9:1.09 ");
}

// The goods lines of a received invoice shared to its VAT bases: 10 × 60 + 4 × 100 with a
// document discount of 100 has a base of 900.00, so the lines carry 540.00 and 360.00.
TEST(NirShares, LinesAddUpToEachRatesBaseOrAreRefused) {
  using util::Decimal;
  const auto d = [](const char* t) { return *Decimal::parse(t); };
  struct Case {
    const char* name;
    std::vector<db::NirBoughtLine> lines;
    std::vector<std::pair<Decimal, Decimal>> bases;
    std::optional<std::vector<std::string>> want;
  };
  const std::vector<Case> cases = {
      {"discount",
       {{d("21"), d("600")}, {d("21"), d("400")}},
       {{d("21"), d("900.00")}},
       std::vector<std::string>{"540.00", "360.00"}},
      {"charge",
       {{d("21"), d("600")}, {d("21"), d("400")}},
       {{d("21"), d("1050")}},
       std::vector<std::string>{"630.00", "420.00"}},
      // Thirds: the cent the floors leave goes to the largest remainder.
      {"cents",
       {{d("9"), d("1")}, {d("9"), d("1")}, {d("9"), d("1")}},
       {{d("9"), d("2.00")}},
       std::vector<std::string>{"0.67", "0.67", "0.66"}},
      {"rates apart",
       {{d("21"), d("100")}, {d("9"), d("50")}},
       {{d("9"), d("45")}, {d("21"), d("100")}},
       std::vector<std::string>{"100", "45.00"}},
      {"no base", {{d("21"), d("100")}}, {{d("9"), d("100")}}, std::nullopt},
      {"nothing to share by", {{d("21"), d("0")}}, {{d("21"), d("10")}}, std::nullopt},
      {"both signs",
       {{d("21"), d("100")}, {d("21"), d("-20")}},
       {{d("21"), d("70")}},
       std::nullopt},
  };
  for (const auto& c : cases) {
    const auto got = db::nir_nets_to_bases(c.lines, c.bases);
    ASSERT_EQ(got.has_value(), c.want.has_value()) << c.name;
    if (!got) continue;
    std::vector<std::string> texts;
    for (const auto& v : *got) texts.push_back(v.to_string());
    EXPECT_EQ(texts, *c.want) << c.name;
  }
}

}  // namespace
}  // namespace tovanel
