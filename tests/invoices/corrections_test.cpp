#include <gtest/gtest.h>

#include "db/invoices/invoices.hpp"
#include "support/invoice_backend.hpp"
#include "util/dates.hpp"

namespace tovanel {
namespace {

using util::Json;

class Corrections : public testing::InvoiceBackend {
 protected:
  // A validated invoice dated before the rate change, with the given lines.
  std::string validated(Json lines, const char* series = "F") {
    Json in = input(std::move(lines), "2025-07-15");
    in["series"] = series;
    const std::string id = create(in)["id"];
    set_status(id, "VALIDATED");
    return id;
  }
  Answer storno(const std::string& id, Json extra = Json::object()) {
    Json args = {{"invoiceId", id}, {"companyId", kA}, {"reason", "eroare preț"}};
    args.update(extra);
    return call("storno_invoice", args);
  }
  void note(const std::string& id, const char* type, const std::string& source,
            const char* date = "2025-07-20") {
    db.exec(
        "INSERT INTO gl_journal (id, company_id, journal_id, journal_type, transaction_id, "
        "transaction_date, source_type, source_id) VALUES ('" +
        id + "', 'co-a', 'J', 'VZ', 'T', '" + date + "', '" + type + "', '" + source + "')");
  }
  std::string settle(const std::string& final_id, const std::string& advance_id) {
    return ok("create_advance_settlement", {{"input",
                                             {{"companyId", kA},
                                              {"finalInvoiceId", final_id},
                                              {"advanceInvoiceId", advance_id},
                                              {"advanceBase", "10"},
                                              {"advanceVat", "2.10"},
                                              {"advanceVatRate", "21"}}}})["id"];
  }
  std::string advance() {
    Json in = input(Json::array({line("Avans", 1, 100, 21)}));
    in["invoiceKind"] = "advance";
    return create(in)["id"];
  }
};

TEST_F(Corrections, StornoNegatesTheLinesAndStornsTheSource) {
  const std::string id =
      validated(Json::array({line("Marfă", 2, 100, 19), line("Serviciu", 1.5, 10.125, 19),
                             line("Mărunt", 1, 0.005, 0, "E")}));
  db.exec("UPDATE companies SET last_invoice_number = 41 WHERE id = 'co-a'");
  Answer a = storno(id);
  ASSERT_TRUE(a.ok) << a.json;
  const Json s = a.value();
  EXPECT_EQ(s["fullNumber"], "SF-0042");
  EXPECT_EQ(s["status"], "DRAFT");
  EXPECT_EQ(s["issueDate"], today());
  EXPECT_EQ(s["dueDate"], today());
  EXPECT_EQ(s["stornoOfInvoiceId"], id);
  EXPECT_EQ(s["notes"], "STORNO_OF:F-0001|Storno pentru factura F-0001. Motiv: eroare preț");
  EXPECT_EQ(s["subtotalAmount"], "-215.20");
  EXPECT_EQ(s["vatAmount"], "-40.89");
  EXPECT_EQ(s["totalAmount"], "-256.09");

  const Json lines = detail(s["id"])["lines"];
  const std::vector<std::vector<const char*>> want = {
      // quantity, price, rate, subtotal, vat, total, description
      {"-2", "100", "19", "-200", "-38", "-238", "Storno: Marfă"},
      {"-1.5", "10.125", "19", "-15.19", "-2.89", "-18.08", "Storno: Serviciu"},
      {"-1", "0.005", "0", "-0.01", "0.00", "-0.01", "Storno: Mărunt"},
  };
  ASSERT_EQ(lines.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(lines[i]["quantity"], want[i][0]);
    EXPECT_EQ(lines[i]["unitPrice"], want[i][1]);
    EXPECT_EQ(lines[i]["vatRate"], want[i][2]);
    EXPECT_EQ(lines[i]["subtotalAmount"], want[i][3]);
    EXPECT_EQ(lines[i]["vatAmount"], want[i][4]);
    EXPECT_EQ(lines[i]["totalAmount"], want[i][5]);
    EXPECT_EQ(lines[i]["description"], want[i][6]);
  }
  const Json source = detail(id);
  EXPECT_EQ(source["invoice"]["status"], "STORNED");
  EXPECT_EQ(source["events"].back()["eventType"], "STATUS_STORNED");
  EXPECT_EQ(source["events"].back()["message"], "Stornată prin SF-0042. Motiv: eroare preț");
  EXPECT_EQ(detail(s["id"])["events"][0]["message"],
            "Factură storno pentru F-0001. Motiv: eroare preț");
  EXPECT_EQ(text("SELECT metadata FROM audit_log WHERE action = 'invoice_stornoed'"), "F-0001");

  // A second storno is refused and consumes no number; a storno is never stornoed.
  EXPECT_EQ(storno(id).value(),
            validation("Factura originală nu mai este în stare VALIDATED (este posibil să fi "
                       "fost deja stornată)."));
  EXPECT_EQ(counter(), 42);
  set_status(s["id"], "VALIDATED");
  EXPECT_EQ(storno(s["id"]).value(),
            validation("Nu se poate storna o factură care este deja un storno."));
  EXPECT_EQ(counter(), 42);
}

TEST_F(Corrections, TheSourceNumberOfAStorno) {
  const std::string source = create_simple()["id"];
  db.exec("UPDATE invoices SET full_number = 'FACT-0099' WHERE id = '" + source + "'");
  struct Case {
    std::optional<std::string> link;
    std::optional<std::string> notes;
    std::optional<std::string> number;
  };
  const Case cases[] = {
      {source, "STORNO_OF:FACT-0012|text", "FACT-0099"},  // the link wins over the notes
      {"gone", "STORNO_OF:FACT-0012|Storno pentru", "FACT-0012"},
      {std::nullopt, "STORNO_OF:FACT-0012", "FACT-0012"},
      {std::nullopt, "STORNO_OF:", ""},
      {std::nullopt, "STORNO_OF:|x", ""},
      {std::nullopt, " STORNO_OF:FACT-0012|", std::nullopt},
      {std::nullopt, "storno_of:FACT-0012|", std::nullopt},
      {std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    db::Invoice storno;
    storno.company_id = kA;
    storno.storno_of_invoice_id = c.link;
    storno.notes = c.notes;
    EXPECT_EQ(db::load_company_invoice(*db.pool, storno), c.number) << c.notes.value_or("-");
  }
}

TEST_F(Corrections, StornoRefusals) {
  const std::string id = validated(Json::array({line("X", 1, 10, 19)}), "S1");
  EXPECT_EQ(storno(id, {{"dueDate", "2026-02-30"}}).value(),
            validation("Data scadență invalidă: 2026-02-30"));
  EXPECT_EQ(storno(id, {{"companyId", kB}}).value(), not_found());
  EXPECT_EQ(storno("none").value(), not_found());
  // Dated today: refused when today's month is declared, and the source stays VALIDATED.
  lock(kA, today().substr(0, 7));
  EXPECT_EQ(
      storno(id).value(),
      validation("Factura are data într-o perioadă blocată (" + util::iso_to_ro_month(today()) +
                 ", declarație depusă) — modificarea necesită declarație rectificativă. "
                 "Deblocați perioada "
                 "pentru a continua."));
  EXPECT_EQ(text("SELECT status FROM invoices WHERE id = '" + id + "'"), "VALIDATED");
  EXPECT_EQ(counter(), 1);
  db.exec("DELETE FROM period_locks");
  Answer a = storno(id, {{"dueDate", "2026-03-01"}});
  ASSERT_TRUE(a.ok) << a.json;
  EXPECT_EQ(a.value()["series"], "S1");  // a series starting with S stays
  EXPECT_EQ(a.value()["dueDate"], "2026-03-01");
}

TEST_F(Corrections, DeletingAStornoDraftGivesItsSourceBack) {
  const std::string id = validated(Json::array({line("X", 1, 10, 19)}));
  const std::string storno_id = storno(id).value()["id"];
  ASSERT_TRUE(call("delete_invoice", {{"id", storno_id}, {"companyId", kA}}).ok);
  EXPECT_EQ(text("SELECT status FROM invoices WHERE id = '" + id + "'"), "VALIDATED");
  EXPECT_EQ(count("SELECT COUNT(*) FROM invoices"), 1);
  EXPECT_EQ(counter(), 2);  // a deleted draft's number is not given back
  // The source can be stornoed again.
  EXPECT_TRUE(storno(id).ok);
}

TEST_F(Corrections, DeleteAndDevalidateRemoveTheNotesOfTheirSettlements) {
  const std::string adv = advance();
  const std::string fin = create_simple()["id"];
  const std::string settlement = settle(fin, adv);
  note("n-inv", "INVOICE", fin);
  note("n-adv", "ADVANCE_STORNO", settlement);
  db.exec(
      "INSERT INTO gl_entry (id, journal_pk, record_id, account_code) VALUES "
      "('e1', 'n-adv', 1, '4111')");
  db.recount_day_totals();
  set_status(fin, "VALIDATED");
  Answer a = call("devalidate_invoice", {{"invoiceId", fin}, {"companyId", kA}});
  ASSERT_TRUE(a.ok) << a.json;
  EXPECT_EQ(a.value()["status"], "DRAFT");
  EXPECT_EQ(count("SELECT COUNT(*) FROM gl_journal"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM gl_entry"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM advance_invoice_settlements"), 1);
  EXPECT_EQ(detail(fin)["events"].back()["message"],
            "Devalidată: GL anulat, factură redeschisă pentru corectare. Număr fiscal păstrat: "
            "FACT-0002.");
  EXPECT_EQ(text("SELECT metadata FROM audit_log WHERE action = 'invoice_devalidated'"),
            "FACT-0002");

  note("n-adv2", "ADVANCE_STORNO", settlement);
  ASSERT_TRUE(call("delete_invoice", {{"id", adv}, {"companyId", kA}}).ok);
  EXPECT_EQ(count("SELECT COUNT(*) FROM gl_journal"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM advance_invoice_settlements"), 0);
}

TEST_F(Corrections, DeleteOnlyDraftsOfTheCompany) {
  const std::string id = create_simple()["id"];
  EXPECT_EQ(fails("delete_invoice", {{"id", id}, {"companyId", kB}}), not_found());
  EXPECT_EQ(fails("delete_invoice", {{"id", "none"}, {"companyId", kA}}), not_found());
  set_status(id, "SUBMITTED");
  EXPECT_EQ(fails("delete_invoice", {{"id", id}, {"companyId", kA}}),
            validation("Se pot șterge doar ciornele. Pentru facturile trimise folosiți Storno."));
  set_status(id, "DRAFT");
  ASSERT_TRUE(call("delete_invoice", {{"id", id}, {"companyId", kA}}).ok);
  EXPECT_EQ(count("SELECT COUNT(*) FROM invoice_line_items"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM invoice_events"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_log WHERE action = 'invoice_deleted'"), 1);
  EXPECT_EQ(counter(), 1);
}

TEST_F(Corrections, DevalidateRefusals) {
  const std::string id = create_simple()["id"];
  auto devalidate = [&] {
    return call("devalidate_invoice", {{"invoiceId", id}, {"companyId", kA}}).value();
  };
  EXPECT_EQ(devalidate(), validation("Devalidarea este permisă doar pentru facturi VALIDATE "
                                     "(status curent: DRAFT)."));
  set_status(id, "VALIDATED");
  db.exec("UPDATE invoices SET anaf_upload_id = '' WHERE id = '" + id + "'");
  EXPECT_EQ(devalidate(),
            validation("Factura a fost deja transmisă la ANAF/SPV — nu poate fi devalidată. "
                       "Corectați prin storno (notă de credit) sau rectificativă."));
  db.exec("UPDATE invoices SET anaf_upload_id = NULL WHERE id = '" + id + "'");
  lock(kA, "2026-01");
  EXPECT_EQ(devalidate(),
            validation("Perioada ianuarie 2026 este blocată (declarație depusă) — devalidarea este "
                       "interzisă. Corectați prin storno/rectificativă sau deblocați perioada "
                       "mai întâi."));
  db.exec("DELETE FROM period_locks");
  db.exec(
      "INSERT INTO payments (id, invoice_id, company_id, amount, paid_at) VALUES "
      "('p1', '" +
      id + "', 'co-a', '10', '2026-01-20')");
  EXPECT_EQ(devalidate(), validation("Factura are 1 plată/plăți înregistrată/înregistrate — "
                                     "ștergeți plățile înainte de devalidare."));
  EXPECT_EQ(text("SELECT status FROM invoices WHERE id = '" + id + "'"), "VALIDATED");
  EXPECT_EQ(fails("devalidate_invoice", {{"invoiceId", id}, {"companyId", kB}}), not_found());
}

TEST_F(Corrections, ReopenRejected) {
  const std::string id = create_simple()["id"];
  auto reopen = [&](const char* company = kA) {
    return call("reopen_rejected_invoice", {{"invoiceId", id}, {"companyId", company}});
  };
  const Json only = validation("Doar o factură respinsă de ANAF poate fi redeschisă.");
  lock(kA, "2026-01");
  EXPECT_EQ(reopen().value(), only);  // not REJECTED: no lock check first
  db.exec(
      "UPDATE invoices SET status = 'REJECTED', anaf_upload_id = 'u', anaf_index = 'i', "
      "rejection_reason = 'r', anaf_rejected_at = 5 WHERE id = '" +
      id + "'");
  EXPECT_EQ(
      reopen().value(),
      validation("Perioada ianuarie 2026 este blocată (declarație depusă) — factura respinsă nu "
                 "poate fi redeschisă. Deblocați perioada sau folosiți Duplică (număr nou "
                 "într-o perioadă deschisă)."));
  db.exec("DELETE FROM period_locks");
  EXPECT_EQ(reopen(kB).value(), only);
  ASSERT_TRUE(reopen().ok);
  EXPECT_EQ(text("SELECT status || '|' || COALESCE(anaf_upload_id, 'null') || '|' || "
                 "COALESCE(anaf_index, 'null') || '|' || rejection_reason FROM invoices"),
            "DRAFT|null|null|r");
  EXPECT_EQ(detail(id)["events"].back()["eventType"], "STATUS_REOPENED");
}

TEST_F(Corrections, DuplicateCopiesIntoANewDraftDatedToday) {
  Json in = input(Json::array({line("A", 1, 10, 21), line("B", 2, 5, 11)}));
  in["invoiceKind"] = "advance";
  in["notes"] = "vechi";
  const Json src = create(in);
  db.exec(
      "UPDATE invoices SET status = 'VALIDATED', anaf_index = 'x', xml_path = '/x.xml' "
      "WHERE id = '" +
      src["id"].get<std::string>() + "'");
  const Json id = ok("duplicate_invoice", {{"invoiceId", src["id"]}, {"companyId", kA}});
  ASSERT_TRUE(id.is_string());
  const Json d = detail(id);
  EXPECT_EQ(d["invoice"]["fullNumber"], "FACT-0002");
  EXPECT_EQ(d["invoice"]["status"], "DRAFT");
  EXPECT_EQ(d["invoice"]["invoiceKind"], "standard");
  EXPECT_EQ(d["invoice"]["issueDate"], today());
  EXPECT_EQ(d["invoice"]["dueDate"], today());
  EXPECT_EQ(d["invoice"]["notes"], "Duplicat din FACT-0001");
  EXPECT_EQ(d["invoice"]["anafIndex"], nullptr);
  EXPECT_EQ(d["invoice"]["xmlPath"], nullptr);
  EXPECT_EQ(d["invoice"]["totalAmount"], src["totalAmount"]);
  ASSERT_EQ(d["lines"].size(), 2u);
  EXPECT_EQ(d["lines"][1]["subtotalAmount"], "10");
  EXPECT_EQ(d["events"][0]["eventType"], "DUPLICATED");
  EXPECT_EQ(d["events"][0]["message"], "Duplicat din factura FACT-0001");
  EXPECT_EQ(text("SELECT metadata FROM audit_log WHERE action = 'invoice_duplicated'"),
            "FACT-0001");
  EXPECT_EQ(fails("duplicate_invoice", {{"invoiceId", src["id"]}, {"companyId", kB}}), not_found());
}

TEST_F(Corrections, DuplicateChecksTodaysRatesAndLock) {
  // 19% was valid when the source was issued, but not for a new invoice dated today.
  const std::string old = validated(Json::array({line("X", 1, 10, 19)}));
  EXPECT_EQ(fails("duplicate_invoice", {{"invoiceId", old}, {"companyId", kA}}),
            validation("Cota TVA 19% nu mai este validă pentru facturi emise de la 01.08.2025 "
                       "(Legea 141/2025) — folosiți 21% sau 11%."));
  const std::string id = create_simple()["id"];
  lock(kA, today().substr(0, 7));
  EXPECT_EQ(
      fails("duplicate_invoice", {{"invoiceId", id}, {"companyId", kA}}),
      validation("Factura are data într-o perioadă blocată (" + util::iso_to_ro_month(today()) +
                 ", declarație depusă) — modificarea necesită declarație rectificativă. "
                 "Deblocați perioada "
                 "pentru a continua."));
  EXPECT_EQ(counter(), 2);
  db.exec("DELETE FROM invoice_line_items WHERE invoice_id = '" + id + "'");
  db.exec("DELETE FROM period_locks");
  EXPECT_EQ(fails("duplicate_invoice", {{"invoiceId", id}, {"companyId", kA}}),
            validation("Factura sursă nu are linii — nu poate fi duplicată."));
}

}  // namespace
}  // namespace tovanel
