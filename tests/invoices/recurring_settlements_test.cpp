#include <gtest/gtest.h>

#include "db/invoices/recurring.hpp"
#include "support/invoice_backend.hpp"

namespace tovanel {
namespace {

using util::Json;

TEST(NextRecurringDate, MonthEndsQuartersAndLeapYears) {
  struct Case {
    const char* date;
    const char* frequency;
    unsigned day;
    const char* next;
  };
  const Case cases[] = {
      {"2025-01-31", "monthly", 31, "2025-02-28"},
      {"2025-12-15", "monthly", 10, "2026-01-10"},
      {"2025-03-10", "monthly", 15, "2025-04-15"},
      {"2025-09-30", "quarterly", 28, "2025-12-28"},
      {"2025-10-05", "quarterly", 5, "2026-01-05"},
      {"2025-11-20", "quarterly", 20, "2026-02-20"},
      {"2024-02-29", "annual", 29, "2025-02-28"},
      {"2025-03-10", "annual", 15, "2026-03-15"},
      {"2024-01-31", "monthly", 29, "2024-02-28"},
      {"2025-05-05", "monthly", 0, "2025-06-01"},
      {"2025-05-05", "monthly", 4000000000u, "2025-06-28"},
      {"2025-05-05", "Monthly", 5, "2025-05-05"},
      {"2025-05-05", "weekly", 5, "2025-05-05"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(db::next_recurring_date(c.date, c.frequency, c.day), c.next)
        << c.date << " " << c.frequency << " " << c.day;
  }
  // A date that does not parse counts as today.
  const std::string today = util::today_local_iso();
  EXPECT_EQ(db::next_recurring_date("2025-13-01", "weekly", 1), today);
}

class Recurring : public testing::InvoiceBackend {
 protected:
  Json args(Json extra = Json::object()) {
    Json a = {{"companyId", kA},
              {"templateName", "Abonament"},
              {"clientId", kCustomerA},
              {"frequency", "monthly"},
              {"nextIssueDate", "2026-02-01"},
              {"dayOfMonth", 1},
              {"autoSubmitAnaf", false},
              {"series", "FACT"},
              {"linesJson", "[]"},
              {"notes", "n"}};
    a.update(extra);
    return a;
  }
};

TEST_F(Recurring, TemplatesLifecycle) {
  const Json t = ok("create_recurring_invoice", {{"args", args()}});
  EXPECT_EQ(t["active"], true);
  EXPECT_EQ(t["linesJson"], "[]");
  ok("create_recurring_invoice", {{"args", args({{"nextIssueDate", "2026-01-01"}})}});
  const Json list = ok("list_recurring_invoices", {{"companyId", kA}});
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]["nextIssueDate"], "2026-01-01");

  Json upd = args({{"id", t["id"]}, {"active", true}, {"frequency", "annual"}});
  upd.erase("clientId");
  upd.erase("notes");
  ASSERT_TRUE(call("update_recurring_invoice", {{"args", upd}}).ok);
  ASSERT_TRUE(
      call("toggle_recurring_active", {{"id", t["id"]}, {"companyId", kA}, {"active", false}}).ok);
  ASSERT_TRUE(
      call("toggle_recurring_active", {{"id", t["id"]}, {"companyId", kA}, {"active", true}}).ok);
  EXPECT_EQ(text("SELECT frequency || '|' || active || '|' || COALESCE(notes, 'null') FROM "
                 "recurring_invoices WHERE id = '" +
                 t["id"].get<std::string>() + "'"),
            "annual|1|null");
  EXPECT_EQ(text("SELECT group_concat(COALESCE(metadata, '-'), ',') FROM (SELECT metadata FROM "
                 "audit_log WHERE action = 'recurring_updated' ORDER BY rowid)"),
            "-,paused,activated");

  EXPECT_EQ(
      fails("toggle_recurring_active", {{"id", t["id"]}, {"companyId", kB}, {"active", false}}),
      not_found());
  upd["companyId"] = kB;
  EXPECT_EQ(fails("update_recurring_invoice", {{"args", upd}}), not_found());
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_log WHERE action = 'recurring_updated'"), 3);
  ASSERT_TRUE(call("delete_recurring_invoice", {{"id", t["id"]}, {"companyId", kA}}).ok);
  EXPECT_EQ(fails("delete_recurring_invoice", {{"id", t["id"]}, {"companyId", kA}}), not_found());
}

TEST_F(Recurring, CreationRefusals) {
  const Json frequency =
      validation("Frecvență invalidă. Valori acceptate: monthly, quarterly, annual");
  const Json day = validation("Ziua lunii trebuie să fie între 1 și 28");
  EXPECT_EQ(fails("create_recurring_invoice",
                  {{"args", args({{"frequency", "weekly"}, {"dayOfMonth", 40}})}}),
            frequency);
  EXPECT_EQ(fails("create_recurring_invoice", {{"args", args({{"dayOfMonth", 0}})}}), day);
  EXPECT_EQ(fails("create_recurring_invoice", {{"args", args({{"dayOfMonth", 29}})}}), day);
  // The customer must be a contact of the same company.
  EXPECT_EQ(fails("create_recurring_invoice", {{"args", args({{"clientId", kCustomerB}})}}),
            not_found());
  EXPECT_EQ(count("SELECT COUNT(*) FROM recurring_invoices"), 0);
}

class Settlements : public testing::InvoiceBackend {
 protected:
  std::string invoice(const char* kind, double net, const char* contact = kCustomerA) {
    Json in = input(Json::array({line("X", 1, net, 21)}), "2026-01-15", kA, contact);
    in["invoiceKind"] = kind;
    return create(in)["id"];
  }
  Answer settle(const std::string& fin, const std::string& adv, const char* base,
                const char* vat = "0", const char* rate = "21") {
    return call("create_advance_settlement", {{"input",
                                               {{"companyId", kA},
                                                {"finalInvoiceId", fin},
                                                {"advanceInvoiceId", adv},
                                                {"advanceBase", base},
                                                {"advanceVat", vat},
                                                {"advanceVatRate", rate}}}});
  }
};

TEST_F(Settlements, BasesSettledAgainstAnAdvanceAreCapped) {
  const std::string adv = invoice("advance", 1000);
  const std::string f1 = invoice("standard", 5000);
  const std::string f2 = invoice("standard", 5000);
  const std::string f3 = invoice("standard", 5000);
  Answer first = settle(f1, adv, "600.00", "126.00", "21.00");
  ASSERT_TRUE(first.ok) << first.json;
  EXPECT_EQ(first.value()["advanceBase"], "600.00");
  ASSERT_TRUE(settle(f2, adv, "400").ok);
  EXPECT_EQ(settle(f3, adv, "0.01").value(),
            validation("Regularizare peste valoarea avansului: deja regularizat 1000.00 + 0.01 > "
                       "baza avans 1000."));
  // The same pair again: the same amounts answer the existing settlement, others are refused.
  Answer again = settle(f1, adv, "600", "126", "21");
  ASSERT_TRUE(again.ok);
  EXPECT_EQ(again.value(), first.value());
  EXPECT_EQ(settle(f1, adv, "500", "105", "21").value(),
            validation("Există deja o regularizare pentru aceste facturi, cu alte valori (bază "
                       "600.00, TVA 126.00, cotă 21.00%) — ștergeți-o pentru a o înlocui."));
  EXPECT_EQ(count("SELECT COUNT(*) FROM advance_invoice_settlements"), 2);
  const Json list = ok("list_advance_settlements", {{"companyId", kA}, {"finalInvoiceId", f1}});
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(ok("get_advance_settlement", {{"id", list[0]["id"]}, {"companyId", kA}}), list[0]);
  EXPECT_EQ(fails("get_advance_settlement", {{"id", list[0]["id"]}, {"companyId", kB}}),
            not_found());
}

TEST_F(Settlements, CreationRefusals) {
  const std::string adv = invoice("advance", 100);
  const std::string fin = invoice("standard", 100);
  const std::string other_adv = invoice("advance", 100);
  db.exec(
      "INSERT INTO contacts (id, company_id, contact_type, legal_name) VALUES "
      "('ct-a2', 'co-a', 'CUSTOMER', 'Alt client')");
  const std::string other_fin = invoice("standard", 100, "ct-a2");
  struct Case {
    std::string fin, adv;
    const char *base, *vat, *rate;
    Json refusal;
  };
  const Case cases[] = {
      {fin, adv, " 1", "0", "21", validation("advance_base nu este un număr valid")},
      {fin, adv, "1", "", "21", validation("advance_vat nu este un număr valid")},
      {fin, adv, "1", "0", "x", validation("advance_vat_rate nu este un număr valid")},
      {fin, adv, "-0.01", "0", "21", validation("advance_base trebuie să fie pozitiv")},
      {fin, adv, "1", "-1", "21", validation("advance_vat trebuie să fie pozitiv")},
      {fin, adv, "1", "0", "-21", validation("advance_vat_rate trebuie să fie pozitiv")},
      {fin, fin, "1", "0", "21",
       validation("Factura indicată nu este de tip avans (invoice_kind != 'advance')")},
      {other_adv, adv, "1", "0", "21",
       validation("Factura finală nu poate fi ea însăși o factură de avans")},
      {other_fin, adv, "1", "0", "21",
       validation("Avansul și factura finală trebuie să fie pentru același partener.")},
      {fin, "none", "1", "0", "21", not_found()},
      {"none", adv, "1", "0", "21", not_found()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.base);
    EXPECT_EQ(settle(c.fin, c.adv, c.base, c.vat, c.rate).value(), c.refusal);
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM advance_invoice_settlements"), 0);
}

TEST_F(Settlements, DeleteRemovesTheNotesUnlessTheirMonthIsLocked) {
  const std::string adv = invoice("advance", 100);
  const std::string fin = invoice("standard", 100);
  const std::string id = settle(fin, adv, "10").value()["id"];
  db.exec(
      "INSERT INTO gl_journal (id, company_id, journal_id, journal_type, transaction_id, "
      "transaction_date, source_type, source_id) VALUES ('n1', 'co-a', 'J', 'VZ', 'T', "
      "'2026-01-15', 'ADVANCE_STORNO', '" +
      id + "')");
  lock(kA, "2026-01");
  EXPECT_EQ(fails("delete_advance_settlement", {{"id", id}, {"companyId", kA}}),
            validation("Perioada ianuarie 2026 este blocată (declarație depusă) — regularizarea "
                       "avansului nu poate fi ștearsă."));
  EXPECT_EQ(count("SELECT COUNT(*) FROM advance_invoice_settlements"), 1);
  db.exec("DELETE FROM period_locks");
  EXPECT_EQ(fails("delete_advance_settlement", {{"id", id}, {"companyId", kB}}), not_found());
  EXPECT_EQ(count("SELECT COUNT(*) FROM gl_journal"), 1);
  ASSERT_TRUE(call("delete_advance_settlement", {{"id", id}, {"companyId", kA}}).ok);
  EXPECT_EQ(count("SELECT COUNT(*) FROM gl_journal"), 0);
}

TEST_F(Settlements, ReceivedAdvanceBaseDerivation) {
  auto received = [&](const char* id, const char* cui, int is_advance, const char* net,
                      const char* vat, const char* total) {
    auto q = [](const char* v) { return v ? "'" + std::string(v) + "'" : std::string("NULL"); };
    db.exec(std::string("INSERT INTO received_invoices (id, company_id, anaf_download_id, "
                        "issuer_cui, issuer_name, total_amount, currency, issue_date, xml_path, "
                        "is_advance, net_amount, vat_amount) VALUES ('") +
            id + "', 'co-a', '" + id + "', '" + cui + "', 'Furnizor', " + q(total) +
            ", 'RON', '2026-01-10', '/x', " + std::to_string(is_advance) + ", " + q(net) + ", " +
            q(vat) + ")");
  };
  auto settle_received = [&](const char* fin, const char* adv, const char* base) {
    return call("create_advance_received_settlement", {{"input",
                                                        {{"companyId", kA},
                                                         {"finalReceivedId", fin},
                                                         {"advanceReceivedId", adv},
                                                         {"advanceBase", base},
                                                         {"advanceVat", "0"},
                                                         {"advanceVatRate", "21"}}}});
  };
  received("fin", "RO123", 0, nullptr, nullptr, "5000");
  received("net", "RO123", 1, "1000.00", "210.00", "1210.00");
  received("lines", "RO123", 1, "0.00", nullptr, "1210.00");
  db.exec(
      "INSERT INTO received_invoice_vat_lines (id, received_invoice_id, vat_category, "
      "vat_rate, base_amount, vat_amount) VALUES ('l1', 'lines', 'S', '21', '600.00', '126'), "
      "('l2', 'lines', 'S', '21', '400.00', '84')");
  received("diff", "RO123", 1, nullptr, "210.00", "1210.00");
  received("total", "RO123", 1, nullptr, nullptr, "1210.00");
  received("plain", "RO123", 0, "100", nullptr, "121");
  received("other", "123", 1, "100", nullptr, "121");
  struct Case {
    const char* advance;
    const char* ceiling;  // accepted; 0.01 more is refused
    const char* above;
  };
  const Case cases[] = {{"net", "1000.00", "1000.01"},
                        {"lines", "1000.00", "1000.01"},
                        {"diff", "1000.00", "1000.01"},
                        {"total", "1210.00", "1210.01"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.advance);
    Answer over = settle_received("fin", c.advance, c.above);
    ASSERT_FALSE(over.ok);
    EXPECT_EQ(over.value()["message"].get<std::string>().rfind(
                  "Date invalide: Regularizare peste valoarea avansului primit", 0),
              0u);
    EXPECT_TRUE(settle_received("fin", c.advance, c.ceiling).ok);
  }
  EXPECT_EQ(settle_received("fin", "plain", "1").value(),
            validation("Factura primită indicată nu este marcată ca avans (is_advance = 0)"));
  EXPECT_EQ(settle_received("fin", "other", "1").value(),
            validation("Avansul și factura finală primită trebuie să fie de la același furnizor."));
  db.exec(
      "INSERT INTO received_invoice_vat_lines (id, received_invoice_id, vat_category, "
      "vat_rate, base_amount, vat_amount) VALUES ('l3', 'other', 'AE', '0', '100', '0')");
  EXPECT_EQ(settle_received("fin", "other", "1").value(),
            validation("Avansul primit este cu taxare inversă (AE/K) — nu poate fi regularizat "
                       "prin fluxul de avans (art. 282). TVA se autolichidează pe factura "
                       "finală."));
  EXPECT_EQ(ok("list_advance_received_settlements", {{"companyId", kA}, {"finalReceivedId", "fin"}})
                .size(),
            4u);
}

}  // namespace
}  // namespace tovanel
