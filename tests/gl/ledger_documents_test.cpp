// The ledger names a stock document by the document's own series and number: a walk of a
// month's journal register and its cards finds no internal id where a number belongs.

#include <cctype>
#include <set>
#include <string_view>

#include <gtest/gtest.h>

#include "db/gl/reports.hpp"
#include "db/production/dezmembrari.hpp"
#include "db/production/manufacturing/bom.hpp"
#include "db/production/manufacturing/orders.hpp"
#include "db/stock/avize.hpp"
#include "db/stock/nir.hpp"
#include "gl/support/raw_note.hpp"
#include "support/stock_db.hpp"

namespace tovanel {
namespace {

// Whether the text holds a run of 20 or more hexadecimal digits, dashes between them
// allowed: an id such as 01a285ec-bfa3-7c21-….
bool holds_an_id(std::string_view text) {
  std::size_t digits = 0;
  for (const char c : text) {
    if (std::isxdigit(static_cast<unsigned char>(c))) {
      if (++digits >= 20) return true;
    } else if (c != '-') {
      digits = 0;
    }
  }
  return false;
}

class LedgerDocuments : public testing::StockDb {
 protected:
  static constexpr const char* kFrom = "2025-04-01";
  static constexpr const char* kTo = "2025-04-30";

  LedgerDocuments() {
    warehouse("g1");
    product("goods", "CMP", "371");
    product("m1", "CMP", "301");
    product("fg", "CMP", "345");
    product("whole", "CMP", "345");
    db.exec(
        "INSERT INTO contacts (id, company_id, contact_type, cui, legal_name) VALUES "
        "('c1', 'co-a', 'customer', 'RO999', 'Client SRL')");
  }

  // A month of every kind of stock document; the NIR's number, the delivery note's number
  // and the production order's id.
  struct Month {
    std::string aviz, order, dezmembrare;
  };
  Month month_of_documents() {
    db.exec("UPDATE companies SET nir_series = 'NR' WHERE id = 'co-a'");
    db::NirInput nir;
    nir.gestiune_id = "g1";
    nir.nir_date = "2025-04-02";
    nir.lines.push_back({"goods", "Marfă", "buc", "10", "5", "21", std::nullopt, 1});
    db::finalize_nir(pool, kA, db::create_nir(pool, kA, nir).id);

    in("m1", "2025-04-01", "100", "10.00", "g1");
    in("whole", "2025-04-01", "4", "50.00", "g1");
    db::StockEntryInput typed{kA, "m1", "2025-04-03", "1"};
    typed.doc_type = "BC";
    typed.doc_ref = "12";
    typed.gestiune_id = "g1";
    db::record_movement(pool, typed, db::Dir::Out);

    db::CreateAvizInput av;
    av.company_id = kA;
    av.contact_id = "c1";
    av.series = "AV";
    av.aviz_date = "2025-04-05";
    av.gestiune_id = "g1";
    av.lines.push_back({"goods", "Marfă", std::nullopt, 2, "buc", 50, 21, "S", "product"});
    const auto aviz = db::create_aviz(pool, av).aviz;
    db::issue_aviz(pool, kA, aviz.id);

    const auto bom = db::create_bom(pool, kA, {"fg", "Rețetă", "1", {{"m1", "2", "buc", 1}}});
    db::ProduceInput run;
    run.bom_id = bom.id;
    run.gestiune_id = "g1";
    run.qty_produced = "3";
    run.production_date = "2025-04-10";
    const auto order = db::produce(pool, kA, run);

    db::CreateDezmembrareInput dz;
    dz.company_id = kA;
    dz.gestiune_id = "g1";
    dz.dismantled_product_id = "whole";
    dz.dismantled_qty = 1;
    dz.dezmembrare_date = "2025-04-12";
    dz.lines = {{"m1", 3, 10}};
    const std::string dezmembrare = db::create_dezmembrare(pool, dz).dezmembrare.id;
    db::post_dezmembrare(pool, kA, dezmembrare);
    return {aviz.full_number, order.id, dezmembrare};
  }
};

std::string short_ref(const std::string& id) {
  std::string tail = id.substr(id.size() - 8);
  for (char& c : tail) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return tail;
}

TEST_F(LedgerDocuments, RegisterAndCardsNameEveryStockDocumentByItsNumber) {
  const Month m = month_of_documents();
  // Notes written before a disassembly and a count named their document by its short
  // reference carry the whole id in their text.
  db.exec(
      "UPDATE gl_journal SET description = 'Dezmembrare stoc ' || source_id WHERE "
      "source_type = 'DEZMEMBRARE'");
  const std::string session = "01a285ec-bfa3-7c21-9d4e-5f6a7b8c9d0e";
  testing::raw_note(db, session, "2025-04-20", {"607 4.00 0.00", "371 0.00 4.00"}, "INVENTORY", kA);
  db.exec(
      "UPDATE gl_journal SET journal_id = 'INV-01a285ec', description = 'Diferențe inventar "
      "— sesiune " +
      session + " (2025-04-20) neimputabil' WHERE source_id = '" + session + "'");

  std::set<std::string> documents, explanations;
  std::size_t walked = 0;
  auto walk = [&](const std::string& document, const std::string& explanation) {
    ++walked;
    documents.insert(document);
    explanations.insert(explanation);
    EXPECT_FALSE(holds_an_id(document)) << document;
    EXPECT_FALSE(holds_an_id(explanation)) << explanation;
  };
  for (const auto& row : db::journal_register(pool, kA, kFrom, kTo).rows)
    walk(row.document, row.explanation);
  for (const std::optional<std::string>& partner :
       {std::optional<std::string>(), std::optional<std::string>("RO999")}) {
    for (const auto& card : db::account_ledger(pool, kA, kFrom, kTo, partner))
      for (const auto& e : card.entries) walk(e.document, e.explanation);
  }
  EXPECT_GT(walked, 20u);
  for (const std::string& expected : std::vector<std::string>{
           "NIR NR-1", "STOCURI NIR NR-1", "VANZARI " + m.aviz, "STOCURI Aviz " + m.aviz,
           "STOCURI BC 12", "STOCURI Producție " + short_ref(m.order),
           "STOCURI " + short_ref(m.dezmembrare), "STOCURI Dezmembrare " + short_ref(m.dezmembrare),
           "INV-01a285ec " + short_ref(session)}) {
    EXPECT_EQ(documents.count(expected), 1u) << expected;
  }
  EXPECT_EQ(explanations.count("Recepție NIR NR-1"), 1u);
  EXPECT_EQ(explanations.count("Dezmembrare stoc " + short_ref(m.dezmembrare)), 1u);
  EXPECT_EQ(explanations.count("Diferențe inventar — sesiune " + short_ref(session) +
                               " (2025-04-20) neimputabil"),
            1u);
}

}  // namespace
}  // namespace tovanel
