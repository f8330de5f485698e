// Z reports through the commands: the header's amount and date checks, the VAT breakdown,
// invoice links while DRAFT, posting and reversal with their ledger notes, and the card
// settlement.

#include <string>

#include <gtest/gtest.h>

#include "support/invoice_backend.hpp"

namespace tovanel {
namespace {

using util::Json;

class ZReports : public testing::InvoiceBackend {
 protected:
  static Json header(Json extra = Json::object()) {
    Json in = {{"serieCasa", "AB123"}, {"nrZ", 45},           {"reportDate", "2026-03-10"},
               {"total", "150.50"},    {"numerar", "100.00"}, {"card", "50.50"}};
    for (auto& [k, v] : extra.items()) in[k] = v;
    return in;
  }
  Answer create(Json extra = Json::object(), const char* company = kA) {
    return call("create_fiscal_receipt",
                {{"companyId", company}, {"input", header(std::move(extra))}});
  }
  std::string made(Json extra = Json::object(), const char* company = kA) {
    Answer a = create(std::move(extra), company);
    EXPECT_TRUE(a.ok) << a.json;
    return a.ok ? a.value()["id"].get<std::string>() : std::string();
  }
  static Json vat(const char* rate, const char* baza, const char* tva) {
    return {{"rate", rate}, {"baza", baza}, {"tva", tva}};
  }
  Answer set_vat(const std::string& id, Json lines) {
    return call("set_fiscal_receipt_vat_lines",
                {{"receiptId", id}, {"companyId", kA}, {"lines", std::move(lines)}});
  }
  Answer status(const std::string& id, const char* to) {
    return call("set_fiscal_receipt_status", {{"id", id}, {"companyId", kA}, {"status", to}});
  }
  Answer link(const std::string& id, const std::string& invoice, const char* amount,
              const char* means = "CASH") {
    return call("add_fiscal_receipt_invoice_link",
                {{"receiptId", id},
                 {"companyId", kA},
                 {"input", {{"invoiceId", invoice}, {"amount", amount}, {"payMeans", means}}}});
  }
  Answer settle(const std::string& id, Json commission) {
    Json args = {{"id", id}, {"companyId", kA}};
    if (!commission.is_discarded()) args["commission"] = std::move(commission);
    return call("settle_fiscal_receipt_pos", std::move(args));
  }
  // A DRAFT report of 150.50 with its 21% breakdown, posted.
  std::string posted() {
    const std::string id = made();
    EXPECT_TRUE(set_vat(id, Json::array({vat("21", "124.38", "26.12")})).ok);
    EXPECT_TRUE(status(id, "POSTED").ok);
    return id;
  }
  // The lines of a report's note as "account debit credit", in line order.
  std::string note(const std::string& id, const char* source_type) {
    auto conn = db.pool->acquire();
    auto st = conn->prepare(
        "SELECT e.account_code, e.debit, e.credit FROM gl_entry e JOIN gl_journal j ON "
        "j.id = e.journal_pk WHERE j.source_id = ?1 AND j.source_type = ?2 ORDER BY e.record_id");
    st.bind(1, id).bind(2, source_type);
    std::string out;
    while (st.step()) out += st.text(0) + " " + st.text(1) + " " + st.text(2) + "\n";
    return out;
  }
  std::int64_t notes(const std::string& id) {
    return count("SELECT COUNT(*) FROM gl_journal WHERE source_id = '" + id + "'");
  }
};

TEST_F(ZReports, HeaderAmountsAndDatesAreCheckedBeforeAnythingIsStored) {
  struct Case {
    Json extra;
    std::string text;
  };
  const Case cases[] = {
      {{{"numerar", "100,00"}},
       "Suma „Numerar” este invalidă: '100,00' — folosiți formatul 1234.56."},
      {{{"card", "abc"}}, "Suma „Card” este invalidă: 'abc' — folosiți formatul 1234.56."},
      {{{"tichete", ""}}, "Suma „Tichete” este invalidă: '' — folosiți formatul 1234.56."},
      {{{"total", "1e2"}}, "Suma „Total” este invalidă: '1e2' — folosiți formatul 1234.56."},
      // Beyond the second decimal is cut off in the message, so both read 150.50.
      {{{"card", "50.506"}}, "numerar+card+tichete (150.50) ≠ total (150.50)"},
      {{{"tichete", "1"}}, "numerar+card+tichete (151.50) ≠ total (150.50)"},
      {{{"reportDate", "2026-02-30"}},
       "Data raportului Z invalidă: '2026-02-30' — folosiți o dată calendaristică reală "
       "(AAAA-LL-ZZ)."},
      {{{"reportDate", "10.03.2026"}},
       "Data raportului Z invalidă: '10.03.2026' — folosiți o dată calendaristică reală "
       "(AAAA-LL-ZZ)."},
      {{{"numerar", "40000000000000000000000000000"}, {"card", "40000000000000000000000000000"}},
       "Sumele depășesc domeniul de calcul."},
  };
  for (const Case& c : cases) {
    Answer a = create(c.extra);
    EXPECT_FALSE(a.ok) << c.extra.dump();
    EXPECT_EQ(a.value(), validation(c.text)) << c.extra.dump();
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM fiscal_receipts"), 0);

  // Half a ban of difference passes; dates and amounts are stored trimmed.
  const Json r = create({{"reportDate", " 2026-03-10 "}, {"card", " 50.505 "}}).value();
  EXPECT_EQ(r["reportDate"], "2026-03-10");
  EXPECT_EQ(r["card"], "50.505");
  EXPECT_EQ(r["tichete"], "0.00");
  EXPECT_EQ(r["status"], "DRAFT");
  EXPECT_EQ(r["nrBonuri"], 0);
  EXPECT_EQ(r["retailMethod"], 0);
  EXPECT_TRUE(r["notes"].is_null());

  // One report per register and day: the trimmed date meets the stored one.
  EXPECT_EQ(create({{"reportDate", "2026-03-10"}}).value(), database());
  made({{"serieCasa", "CD456"}});
}

TEST_F(ZReports, HeaderCommandsFollowTheStatusAndTheCompany) {
  const std::string id = posted();
  const Json key = {{"id", id}, {"companyId", kA}};
  EXPECT_EQ(fails("update_fiscal_receipt", {{"id", id}, {"companyId", kA}, {"input", header()}}),
            validation("Bonul nu mai este în stare DRAFT — nu poate fi modificat."));
  EXPECT_EQ(fails("delete_fiscal_receipt", key),
            validation("Bonul este POSTED — stornați-l înainte de ștergere."));
  EXPECT_EQ(fails("get_fiscal_receipt", {{"id", id}, {"companyId", kB}}), not_found());
  EXPECT_EQ(fails("delete_fiscal_receipt", {{"id", id}, {"companyId", kB}}), not_found());

  ASSERT_TRUE(status(id, "STORNAT").ok);
  EXPECT_FALSE(
      call("update_fiscal_receipt", {{"id", id}, {"companyId", kA}, {"input", header()}}).ok);
  EXPECT_TRUE(ok("delete_fiscal_receipt", key).is_null());
  EXPECT_EQ(count("SELECT COUNT(*) FROM fiscal_receipt_vat_lines"), 0);

  // A DRAFT report takes new values; its breakdown is left as it was.
  const std::string draft = made();
  ASSERT_TRUE(set_vat(draft, Json::array({vat("21", "124.38", "26.12")})).ok);
  const Json u = ok("update_fiscal_receipt",
                    {{"id", draft},
                     {"companyId", kA},
                     {"input", header({{"total", "10"}, {"numerar", "10"}, {"card", "0"}})}});
  EXPECT_EQ(u["total"], "10");
  EXPECT_EQ(ok("get_fiscal_receipt", {{"id", draft}, {"companyId", kA}})["vatLines"].size(), 1u);
}

TEST_F(ZReports, ListIsNewestFirstWithinTrimmedBounds) {
  made({{"reportDate", "2026-03-09"}});
  made({{"reportDate", "2026-03-10"}, {"serieCasa", "ZZ"}, {"nrZ", 1}});
  made({{"reportDate", "2026-03-10"}, {"serieCasa", "AA"}, {"nrZ", 7}});
  made({}, kB);
  auto order = [&](Json args) {
    std::string out;
    for (const Json& r : ok("list_fiscal_receipts", std::move(args)))
      out += r["reportDate"].get<std::string>().substr(8) + r["serieCasa"].get<std::string>() + " ";
    return out;
  };
  EXPECT_EQ(order({{"companyId", kA}}), "10AA 10ZZ 09AB123 ");
  EXPECT_EQ(order({{"companyId", kA}, {"dateFrom", " 2026-03-10"}, {"dateTo", "2026-03-10 "}}),
            "10AA 10ZZ ");
  EXPECT_EQ(order({{"companyId", kA}, {"dateFrom", nullptr}, {"dateTo", "  "}}),
            "10AA 10ZZ 09AB123 ");
  EXPECT_EQ(fails("list_fiscal_receipts", {{"companyId", kA}, {"dateTo", "2026-13-01"}}),
            validation("Data de sfârșit invalidă: '2026-13-01' — folosiți o dată calendaristică "
                       "reală (AAAA-LL-ZZ)."));
}

TEST_F(ZReports, VatBreakdownAddsUpToTheTotalAtActiveRates) {
  const std::string id = made();
  struct Case {
    Json lines;
    std::string text;
  };
  const Case cases[] = {
      {Json::array({vat("21", "124.38", "26.13")}),
       "Σ(baza+tva) pe liniile TVA (150.51) ≠ total Z (150.50)"},
      {Json::array({vat("21", "124,38", "26.12")}),
       "Suma „Bază” este invalidă: '124,38' — folosiți formatul 1234.56."},
      {Json::array({vat("19", "124.38", "26.12")}),
       "Cota TVA 19% nu este activă în catalogul de cote."},
      {Json::array({vat("21", "100.00", "21.00"), vat("abc", "29.50", "0")}),
       "Cota TVA abc% nu este activă în catalogul de cote."},
  };
  for (const Case& c : cases) EXPECT_EQ(set_vat(id, c.lines).value(), validation(c.text));

  // Rates are kept in one form: 21.00 is stored as 21, so it meets a second "21".
  const Json lines =
      set_vat(id, Json::array({vat(" 21.00 ", "100.00", "21.004"), vat("0", "29.50", "0")}))
          .value();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["rate"], "21");
  EXPECT_EQ(lines[0]["vatCategory"], "S");
  EXPECT_EQ(lines[0]["tva"], "21.004");
  EXPECT_EQ(lines[1]["rate"], "0");
  EXPECT_EQ(
      set_vat(id, Json::array({vat("21", "100.00", "21.00"), vat("21.0", "29.50", "0")})).value(),
      database());
  EXPECT_EQ(count("SELECT COUNT(*) FROM fiscal_receipt_vat_lines WHERE rate = '21'"), 1);

  // Once posted the breakdown stays; a wrong sum is still reported first.
  ASSERT_TRUE(status(id, "POSTED").ok);
  EXPECT_EQ(set_vat(id, Json::array({vat("21", "124.38", "26.12")})).value(),
            validation("Liniile TVA pot fi modificate doar pe bonuri DRAFT."));
  EXPECT_EQ(set_vat(id, Json::array()).value(),
            validation("Σ(baza+tva) pe liniile TVA (0.00) ≠ total Z (150.50)"));
}

TEST_F(ZReports, InvoiceLinksAreEditedOnlyWhileDraft) {
  const std::string id = made();
  const std::string invoice = create_simple()["id"];
  const std::string foreign = InvoiceBackend::create(
      input(Json::array({line("X", 1, 10, 21)}), "2026-01-15", kB, kCustomerB))["id"];
  EXPECT_EQ(link(id, invoice, "121", "Card").value(),
            validation("pay_means invalid: 'Card' — se acceptă CASH sau CARD"));
  EXPECT_EQ(link(id, foreign, "12.10").value(),
            validation("Factura nu aparține companiei curente sau nu există."));
  EXPECT_EQ(link(id, "nope", "12.10").value(),
            validation("Factura nu aparține companiei curente sau nu există."));
  EXPECT_EQ(link(id, invoice, "12,50").value(),
            validation("Suma „Sumă factură” este invalidă: '12,50' — folosiți formatul 1234.56."));

  const Json l = link(id, invoice, " 121.00 ", "CARD").value();
  EXPECT_EQ(l["receiptId"], id);
  EXPECT_EQ(l["amount"], "121.00");
  EXPECT_EQ(l["payMeans"], "CARD");
  EXPECT_EQ(link(id, invoice, "1").value(), database());
  const Json remove_other = {{"linkId", "nope"}, {"receiptId", id}, {"companyId", kA}};
  EXPECT_TRUE(ok("remove_fiscal_receipt_invoice_link", remove_other).is_null());
  EXPECT_EQ(ok("get_fiscal_receipt", {{"id", id}, {"companyId", kA}})["invoiceLinks"].size(), 1u);

  ASSERT_TRUE(set_vat(id, Json::array({vat("21", "124.38", "26.12")})).ok);
  ASSERT_TRUE(status(id, "POSTED").ok);
  EXPECT_EQ(link(id, create_simple()["id"], "1").value(),
            validation("Legăturile pot fi adăugate doar pe bonuri DRAFT."));
  EXPECT_EQ(fails("remove_fiscal_receipt_invoice_link",
                  {{"linkId", l["id"]}, {"receiptId", id}, {"companyId", kA}}),
            validation("Legăturile pot fi eliminate doar pe bonuri DRAFT."));
  // Reversed and reopened, the links are open again.
  ASSERT_TRUE(status(id, "STORNAT").ok);
  ASSERT_TRUE(status(id, "DRAFT").ok);
  EXPECT_TRUE(ok("remove_fiscal_receipt_invoice_link",
                 {{"linkId", l["id"]}, {"receiptId", id}, {"companyId", kA}})
                  .is_null());
}

TEST_F(ZReports, StatusMovesFollowTheirTable) {
  const std::string id = made();
  for (const char* to : {"DRAFT", "STORNAT", "posted", " POSTED"}) {
    EXPECT_EQ(status(id, to).value(),
              validation(std::string("Tranziție de status nevalidă: DRAFT → ") + to));
  }
  EXPECT_EQ(status(id, "POSTED").value(),
            validation("Bonul nu are linii TVA — completați defalcarea pe cote înainte de "
                       "postare."));
  ASSERT_TRUE(set_vat(id, Json::array({vat("21", "124.38", "26.12")})).ok);
  const Json p = status(id, "POSTED").value();
  EXPECT_EQ(p["status"], "POSTED");
  EXPECT_EQ(note(id, "FISCAL_RECEIPT"),
            "5311 100.00 0.00\n707 0.00 82.64\n4427 0.00 17.36\n"
            "5125 50.50 0.00\n707 0.00 41.74\n4427 0.00 8.76\n");
  EXPECT_EQ(status(id, "DRAFT").value(),
            validation("Tranziție de status nevalidă: POSTED → DRAFT"));
  EXPECT_EQ(status(id, "POSTED").value(),
            validation("Tranziție de status nevalidă: POSTED → POSTED"));
  EXPECT_EQ(
      call("set_fiscal_receipt_status", {{"id", id}, {"companyId", kB}, {"status", "STORNAT"}})
          .value(),
      not_found());
}

TEST_F(ZReports, PostingAndItsStatusCommitTogether) {
  const std::string id = made();
  ASSERT_TRUE(set_vat(id, Json::array({vat("21", "124.38", "26.12")})).ok);
  lock(kA, "2026-03");
  EXPECT_EQ(
      status(id, "POSTED").value(),
      validation("Perioada martie 2026 este blocată (declarație depusă) — bonul fiscal nu poate "
                 "fi postat. Deblocați perioada pentru a înregistra o corecție."));
  db.exec("DELETE FROM period_locks");
  // Linked invoices above the report: refused, no note left behind, still DRAFT.
  const std::string invoice = create_simple()["id"];
  ASSERT_TRUE(link(id, invoice, "200.00").ok);
  EXPECT_FALSE(status(id, "POSTED").ok);
  EXPECT_EQ(notes(id), 0);
  EXPECT_EQ(text("SELECT status FROM fiscal_receipts WHERE id = '" + id + "'"), "DRAFT");

  // The status write failing takes the note back with it.
  db.exec("DELETE FROM fiscal_receipt_invoice_links");
  db.exec(
      "CREATE TRIGGER no_post BEFORE UPDATE OF status ON fiscal_receipts "
      "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  EXPECT_EQ(status(id, "POSTED").value(), database());
  EXPECT_EQ(notes(id), 0);
  db.exec("DROP TRIGGER no_post");
  EXPECT_EQ(status(id, "POSTED").value()["status"], "POSTED");
  EXPECT_EQ(notes(id), 1);
}

TEST_F(ZReports, LinkedInvoiceMeetsTheReportAtTheSameRateWrittenDifferently) {
  const std::string id = made();
  const std::string invoice = create_simple()["id"];  // 100.00 + 21.00 at 21%
  // A breakdown stored before rates were kept in one form.
  db.exec(
      "INSERT INTO fiscal_receipt_vat_lines (id, receipt_id, vat_category, rate, baza, tva) "
      "VALUES ('old', '" +
      id + "', 'S', '21.00', '124.38', '26.12')");
  ASSERT_TRUE(link(id, invoice, "121.00").ok);
  ASSERT_TRUE(status(id, "POSTED").ok) << status(id, "POSTED").json;
  EXPECT_EQ(note(id, "FISCAL_RECEIPT").substr(0, 34), "5311 121.00 0.00\n4111 0.00 121.00\n");
}

TEST_F(ZReports, ReversalRemovesBothNotesAndReopeningAllowsANewPosting) {
  const std::string id = posted();
  ASSERT_TRUE(settle(id, "2.50").ok);
  lock(kA, "2026-03");
  EXPECT_EQ(
      status(id, "STORNAT").value(),
      validation("Perioada martie 2026 este blocată (declarație depusă) — bonul fiscal nu poate "
                 "fi stornat. Deblocați perioada pentru a înregistra o corecție."));
  EXPECT_EQ(notes(id), 2);
  db.exec("DELETE FROM period_locks");

  EXPECT_EQ(status(id, "STORNAT").value()["status"], "STORNAT");
  EXPECT_EQ(notes(id), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM gl_entry"), 0);
  lock(kA, "2026-03");
  EXPECT_EQ(status(id, "DRAFT").value()["status"], "DRAFT");
  db.exec("DELETE FROM period_locks");

  ASSERT_TRUE(set_vat(id, Json::array({vat("11", "135.59", "14.91")})).ok);
  ASSERT_TRUE(status(id, "POSTED").ok);
  EXPECT_EQ(count("SELECT COUNT(*) FROM gl_journal WHERE source_type = 'FISCAL_RECEIPT'"), 1);
  EXPECT_NE(note(id, "FISCAL_RECEIPT").find("4427 0.00 9.91"), std::string::npos)
      << note(id, "FISCAL_RECEIPT");
  EXPECT_EQ(note(id, "FISCAL_RECEIPT_SETTLE"), "");
}

TEST_F(ZReports, CardSettlementMovesTheCardTakingsToTheBank) {
  const std::string draft = made({{"serieCasa", "DR"}});
  EXPECT_EQ(settle(draft, Json()).value(),
            validation("Decontul POS se poate posta doar pe un bon POSTED."));

  const std::string id = posted();
  const Json r = settle(id, " 2.50 ").value();
  EXPECT_EQ(r["id"], id);
  EXPECT_EQ(note(id, "FISCAL_RECEIPT_SETTLE"),
            "5121 50.50 0.00\n5125 0.00 50.50\n627 2.50 0.00\n5121 0.00 2.50\n");
  EXPECT_EQ(text("SELECT transaction_id || '|' || description || '|' || journal_id FROM "
                 "gl_journal WHERE source_type = 'FISCAL_RECEIPT_SETTLE'"),
            "POS-Z45/AB123|Decontare POS Z45/AB123/2026-03-10|BANCA");

  // Absent, null or blank commission: the whole card amount to the bank; run again, the
  // note is replaced.
  for (Json commission : {Json(Json::value_t::discarded), Json(nullptr), Json("  ")}) {
    ASSERT_TRUE(settle(id, commission).ok);
    EXPECT_EQ(note(id, "FISCAL_RECEIPT_SETTLE"), "5121 50.50 0.00\n5125 0.00 50.50\n");
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM gl_journal WHERE source_type = 'FISCAL_RECEIPT_SETTLE'"),
            1);
  EXPECT_EQ(settle(id, "2,50").value(),
            validation("Suma „Comision” este invalidă: '2,50' — folosiți formatul 1234.56."));
  ASSERT_TRUE(settle(id, "-3").ok);
  EXPECT_EQ(note(id, "FISCAL_RECEIPT_SETTLE"),
            "5121 50.50 0.00\n5125 0.00 50.50\n627 -3.00 0.00\n5121 0.00 -3.00\n");

  lock(kA, "2026-03");
  EXPECT_EQ(settle(id, "1").value(),
            validation("Perioada martie 2026 este blocată (declarație depusă) — decontul POS nu "
                       "poate fi postat. Deblocați perioada pentru a înregistra o corecție."));
  db.exec("DELETE FROM period_locks");

  // No card takings: nothing written, the earlier note kept.
  db.exec("UPDATE fiscal_receipts SET card = '0.00' WHERE id = '" + id + "'");
  EXPECT_TRUE(settle(id, "1").ok);
  EXPECT_EQ(note(id, "FISCAL_RECEIPT_SETTLE"),
            "5121 50.50 0.00\n5125 0.00 50.50\n627 -3.00 0.00\n5121 0.00 -3.00\n");
}

}  // namespace
}  // namespace tovanel
