// Quotes and orders through the commands on a migrated database: numbering, pricing,
// editing, the status tables, deletion and the one-time conversion into a draft invoice.

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/invoice_backend.hpp"

namespace tovanel {
namespace {

using util::Json;

class Quotes : public testing::InvoiceBackend {
 protected:
  static Json qline(const char* name, double quantity, double price, double rate,
                    const char* category = "S") {
    return {{"name", name},    {"quantity", quantity},    {"unitPrice", price},
            {"vatRate", rate}, {"vatCategory", category}, {"unit", "buc"}};
  }
  static Json quote_args(Json extra = Json::object()) {
    Json a = {{"companyId", kA},
              {"contactId", kCustomerA},
              {"issueDate", "2026-03-01"},
              {"lines", Json::array({qline("Montaj", 2, 10, 21)})}};
    for (auto& [k, v] : extra.items()) a[k] = v;
    return a;
  }
  static Json order_args(Json extra = Json::object()) {
    Json a = {{"companyId", kA},
              {"contactId", kCustomerA},
              {"orderDate", "2026-03-01"},
              {"lines", Json::array({qline("Piese", 2, 10, 21)})}};
    for (auto& [k, v] : extra.items()) a[k] = v;
    return a;
  }
  Json quote(Json extra = Json::object()) {
    return ok("create_quote", {{"args", quote_args(std::move(extra))}});
  }
  Json order(Json extra = Json::object()) {
    return ok("create_order", {{"args", order_args(std::move(extra))}});
  }
  // A document moved to `status` behind the commands' back.
  void force(const char* table, const std::string& id, const std::string& status) {
    db.exec(std::string("UPDATE ") + table + " SET status = '" + status + "' WHERE id = '" + id +
            "'");
  }
  std::int64_t quote_counter() {
    return count("SELECT last_quote_number FROM companies WHERE id = 'co-a'");
  }
};

TEST_F(Quotes, NumbersComeFromEachTwinsCounterWithSeriesDefaults) {
  EXPECT_EQ(quote()["fullNumber"], "OFR-0001");
  EXPECT_EQ(quote({{"kind", "deviz"}})["fullNumber"], "DEV-0002");
  EXPECT_EQ(quote({{"series", ""}})["fullNumber"], "OFR-0003");
  EXPECT_EQ(quote({{"series", "X"}})["fullNumber"], "X-0004");
  EXPECT_EQ(order()["fullNumber"], "CMD-0001");
  EXPECT_EQ(order({{"series", "C"}})["number"], 2);
  db.exec("UPDATE companies SET last_quote_number = 12344 WHERE id = 'co-a'");
  EXPECT_EQ(quote()["fullNumber"], "OFR-12345");
  EXPECT_EQ(counter(), 0) << "the invoice counter is not touched";

  // Refusals before the transaction leave the counter as it was.
  const auto before = quote_counter();
  EXPECT_EQ(fails("create_quote", {{"args", quote_args({{"kind", "Deviz"}})}}),
            validation("kind invalid: 'Deviz' — acceptat: 'quote', 'deviz'."));
  EXPECT_EQ(fails("create_quote", {{"args", quote_args({{"lines", Json::array()}})}}),
            validation("Factura trebuie să aibă cel puțin o linie."));
  EXPECT_EQ(fails("create_quote", {{"args", quote_args({{"contactId", kCustomerB}})}}),
            validation("Partenerul ales nu aparține companiei."));
  EXPECT_EQ(fails("create_quote", {{"args", quote_args({{"lines", Json::array({[] {
                                                           Json l = qline("A", 1, 1, 21);
                                                           l["costSection"] = "other";
                                                           return l;
                                                         }()})}})}}),
            database());
  EXPECT_EQ(quote_counter(), before);
  EXPECT_EQ(count("SELECT COUNT(*) FROM quotes"), 5);
}

TEST_F(Quotes, LinesArePricedAndStoredAsExactDecimals) {
  const Json q =
      quote({{"lines", Json::array({qline("A", 3, 10.555, 19), qline("B", 1, 100, 19, "Z"),
                                    qline("C", 1, 100, 18.9995)})},
             {"issueDate", " 2026-03-01 "},
             {"validUntil", " "}});
  EXPECT_EQ(q["issueDate"], "2026-03-01");
  EXPECT_TRUE(q["validUntil"].is_null());
  EXPECT_EQ(q["subtotalAmount"], "231.67");
  EXPECT_EQ(q["vatAmount"], "25.02");
  EXPECT_EQ(q["totalAmount"], "256.69");
  EXPECT_EQ(q["currency"], "RON");
  EXPECT_TRUE(q["exchangeRate"].is_null());
  const Json got = ok("get_quote", {{"id", q["id"]}, {"companyId", kA}});
  ASSERT_EQ(got["lines"].size(), 3u);
  const Json& a = got["lines"][0];
  EXPECT_EQ(a["position"], 1);
  EXPECT_EQ(a["quantity"], "3");
  EXPECT_EQ(a["unitPrice"], "10.56");
  EXPECT_EQ(a["subtotalAmount"], "31.67");
  EXPECT_EQ(a["vatAmount"], "6.02");
  EXPECT_EQ(got["lines"][1]["vatRate"], "0");
  EXPECT_EQ(got["lines"][2]["vatRate"], "19.00");
  EXPECT_EQ(got["lines"][2]["vatAmount"], "19.00");
  EXPECT_FALSE(got["quote"].contains("converting"));

  Json ol = qline("P", 1, 1, 21);
  ol["qtyReserved"] = 2.5;
  const Json o = order({{"lines", Json::array({ol, qline("Q", 1, 1, 21)})}});
  const Json od = ok("get_order", {{"id", o["id"]}, {"companyId", kA}});
  EXPECT_EQ(od["lines"][0]["qtyReserved"], "2.5");
  EXPECT_EQ(od["lines"][1]["qtyReserved"], "0");
  EXPECT_EQ(fails("get_order", {{"id", o["id"]}, {"companyId", kB}}), not_found());
}

TEST_F(Quotes, EditReplacesADraftAndKeepsKindSeriesAndCurrency) {
  const Json q = quote({{"currency", "EUR"}, {"notes", "n"}, {"validUntil", "2026-04-01"}});
  const Json input = {{"kind", "deviz"},
                      {"issueDate", "2026-03-05"},
                      {"lines", Json::array({qline("A", 1, 5, 21), qline("B", 1, 5, 21)})}};
  const Json e = ok("update_quote", {{"id", q["id"]}, {"companyId", kA}, {"input", input}});
  EXPECT_EQ(e["kind"], "deviz");
  EXPECT_EQ(e["series"], "OFR");
  EXPECT_EQ(e["currency"], "EUR");
  EXPECT_EQ(e["number"], q["number"]);
  EXPECT_TRUE(e["contactId"].is_null());
  EXPECT_TRUE(e["notes"].is_null());
  EXPECT_TRUE(e["validUntil"].is_null());
  EXPECT_EQ(e["totalAmount"], "12.10");
  EXPECT_EQ(count("SELECT COUNT(*) FROM quote_lines WHERE quote_id = '" +
                  q["id"].get<std::string>() + "'"),
            2);

  const Json x = ok("update_quote", {{"id", q["id"]},
                                     {"companyId", kA},
                                     {"input",
                                      {{"series", "NOU"},
                                       {"issueDate", "2026-03-05"},
                                       {"lines", Json::array({qline("A", 1, 5, 21)})}}}});
  EXPECT_EQ(x["fullNumber"], "NOU-0001") << "the printed number follows the series";

  EXPECT_EQ(fails("update_quote", {{"id", q["id"]}, {"companyId", kB}, {"input", input}}),
            not_found());
  force("quotes", q["id"], "sent");
  EXPECT_EQ(
      fails("update_quote", {{"id", q["id"]}, {"companyId", kA}, {"input", input}}),
      validation("Oferta/devizul poate fi modificat(ă) doar în status 'draft' (curent: 'sent')."));
  const Json o = order();
  force("orders", o["id"], "accepted");
  EXPECT_EQ(
      fails("update_order", {{"id", o["id"]},
                             {"companyId", kA},
                             {"input", {{"orderDate", "2026-03-02"}, {"lines", Json::array()}}}}),
      validation("Comanda poate fi modificată doar în status 'draft' (curent: 'accepted')."));
}

TEST_F(Quotes, StatusChangesFollowEachTwinsTable) {
  const std::vector<std::string> words = {"draft",     "sent",    "accepted", "invoiced",
                                          "cancelled", "expired", "Sent"};
  const std::set<std::pair<std::string, std::string>> quote_allowed = {
      {"draft", "sent"},     {"draft", "accepted"}, {"draft", "cancelled"},   {"sent", "accepted"},
      {"sent", "cancelled"}, {"sent", "expired"},   {"accepted", "cancelled"}};
  for (const bool is_quote : {true, false}) {
    for (const auto& from : words) {
      if (from == "Sent" || (!is_quote && from == "expired")) continue;
      for (const auto& to : words) {
        const Json doc = is_quote ? quote() : order();
        const std::string id = doc["id"];
        force(is_quote ? "quotes" : "orders", id, from);
        const bool expect = quote_allowed.count({from, to}) > 0 && (is_quote || to != "expired");
        SCOPED_TRACE((is_quote ? "quote " : "order ") + from + " -> " + to);
        const Answer a = call(is_quote ? "set_quote_status" : "set_order_status",
                              {{"id", id}, {"companyId", kA}, {"status", to}});
        EXPECT_EQ(a.ok, expect) << a.json;
        if (a.ok) {
          EXPECT_EQ(a.value()["status"], to);
          if (is_quote && to == "accepted") {
            EXPECT_EQ(a.value()["acceptedAt"], a.value()["updatedAt"]);
          }
        } else {
          EXPECT_EQ(a.value(),
                    validation("Tranziție status invalidă: '" + from + "' → '" + to + "'."));
        }
      }
    }
  }
  const Json q = quote();
  EXPECT_EQ(fails("set_quote_status", {{"id", q["id"]}, {"companyId", kB}, {"status", "sent"}}),
            not_found());
}

TEST_F(Quotes, TwoConcurrentChangesCannotTogetherBreakTheTable) {
  // From 'sent' a quote may expire or be accepted, but not both one after the other.
  for (int round = 0; round < 20; ++round) {
    const std::string id = quote()["id"];
    force("quotes", id, "sent");
    std::atomic<int> succeeded{0};
    std::vector<std::thread> threads;
    for (const char* to : {"expired", "accepted"}) {
      threads.emplace_back([&, to] {
        if (call("set_quote_status", {{"id", id}, {"companyId", kA}, {"status", to}}).ok) {
          ++succeeded;
        }
      });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(succeeded.load(), 1) << "round " << round;
  }
}

TEST_F(Quotes, DeletionOnlyInTheStatusesThatAllowIt) {
  struct Case {
    bool quote;
    const char* status;
    bool deletable;
  };
  const Case cases[] = {
      {true, "draft", true},  {true, "cancelled", true},  {true, "expired", true},
      {true, "sent", false},  {true, "accepted", false},  {true, "invoiced", false},
      {false, "draft", true}, {false, "cancelled", true}, {false, "accepted", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    const std::string id = (c.quote ? quote() : order())["id"];
    force(c.quote ? "quotes" : "orders", id, c.status);
    const Answer a =
        call(c.quote ? "delete_quote" : "delete_order", {{"id", id}, {"companyId", kA}});
    EXPECT_EQ(a.ok, c.deletable) << a.json;
    if (!c.deletable) {
      EXPECT_EQ(a.value(), validation(c.quote ? "Oferta/devizul poate fi șters(ă) doar în status "
                                                "'draft', 'cancelled' sau 'expired' (curent: '" +
                                                    std::string(c.status) + "')."
                                              : "Comanda poate fi ștearsă doar în status 'draft' "
                                                "sau 'cancelled' (curent: '" +
                                                    std::string(c.status) + "')."));
    }
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM quote_lines WHERE quote_id NOT IN (SELECT id FROM quotes)"),
            0);
  const std::string other = quote()["id"];
  EXPECT_EQ(fails("delete_quote", {{"id", other}, {"companyId", kB}}), not_found());
}

TEST_F(Quotes, AcceptedDocumentsConvertOnceIntoADraftInvoice) {
  db.exec("UPDATE companies SET invoice_series = 'ALF' WHERE id = 'co-a'");
  const Json q = quote({{"currency", "EUR"}, {"exchangeRate", "4.9750"}, {"notes", "Ofertă"}});
  const std::string id = q["id"];
  EXPECT_EQ(fails("convert_quote_to_invoice", {{"companyId", kA}, {"quoteId", id}}),
            validation("Oferta/devizul trebuie să fie în status 'accepted' pentru conversie "
                       "(curent: 'draft')."));
  ok("set_quote_status", {{"id", id}, {"companyId", kA}, {"status", "accepted"}});
  EXPECT_EQ(fails("convert_quote_to_invoice", {{"companyId", kB}, {"quoteId", id}}), not_found());

  const Json inv = ok("convert_quote_to_invoice", {{"companyId", kA}, {"quoteId", id}});
  EXPECT_EQ(inv["status"], "DRAFT");
  EXPECT_EQ(inv["series"], "ALF") << "the company's own series";
  EXPECT_EQ(inv["issueDate"], today());
  EXPECT_EQ(inv["dueDate"], today());
  EXPECT_EQ(inv["currency"], "EUR");
  EXPECT_EQ(inv["exchangeRate"], 4.975);
  EXPECT_EQ(inv["totalAmount"], "24.2");
  EXPECT_EQ(inv["notes"], "Ofertă");
  const Json after = ok("get_quote", {{"id", id}, {"companyId", kA}})["quote"];
  EXPECT_EQ(after["status"], "invoiced");
  EXPECT_EQ(after["convertedInvoiceId"], inv["id"]);
  EXPECT_EQ(fails("convert_quote_to_invoice", {{"companyId", kA}, {"quoteId", id}}),
            validation("Oferta/devizul a fost deja convertit(ă) într-o factură."));
  EXPECT_EQ(count("SELECT COUNT(*) FROM invoices"), 1);

  const std::string oid = order()["id"];
  ok("set_order_status", {{"id", oid}, {"companyId", kA}, {"status", "accepted"}});
  const Json oinv = ok("convert_order_to_invoice", {{"companyId", kA}, {"orderId", oid}});
  EXPECT_EQ(oinv["series"], "ALF");
  EXPECT_EQ(ok("get_order", {{"id", oid}, {"companyId", kA}})["order"]["convertedInvoiceId"],
            oinv["id"]);
  EXPECT_EQ(fails("convert_order_to_invoice", {{"companyId", kA}, {"orderId", oid}}),
            validation("Comanda a fost deja convertită într-o factură."));
}

TEST_F(Quotes, TheLatchHoldsForThreeHundredSeconds) {
  struct Case {
    std::int64_t age;
    bool taken_over;
  };
  for (const Case c : {Case{299, false}, Case{300, false}, Case{301, true}}) {
    SCOPED_TRACE(c.age);
    const std::string id = quote()["id"];
    force("quotes", id, "accepted");
    db.exec("UPDATE quotes SET converting = 1, updated_at = unixepoch() - " +
            std::to_string(c.age) + " WHERE id = '" + id + "'");
    const Answer a = call("convert_quote_to_invoice", {{"companyId", kA}, {"quoteId", id}});
    EXPECT_EQ(a.ok, c.taken_over) << a.json;
    if (!a.ok) {
      EXPECT_EQ(a.value(), validation("Oferta/devizul trebuie să fie în status 'accepted' pentru "
                                      "conversie (curent: 'accepted')."));
    }
  }
}

TEST_F(Quotes, TwoConcurrentConversionsGiveOneInvoice) {
  for (int round = 0; round < 10; ++round) {
    const std::string id = quote()["id"];
    force("quotes", id, "accepted");
    std::atomic<int> succeeded{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 2; ++i) {
      threads.emplace_back([&] {
        if (call("convert_quote_to_invoice", {{"companyId", kA}, {"quoteId", id}}).ok) {
          ++succeeded;
        }
      });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(succeeded.load(), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM invoices"), round + 1);
  }
}

TEST_F(Quotes, AFailedConversionLeavesNoInvoiceAndReleasesTheLatch) {
  // An unreadable stored quantity is refused rather than invoiced as 1.
  const std::string id = quote()["id"];
  force("quotes", id, "accepted");
  db.exec("UPDATE quote_lines SET quantity = '2,5' WHERE quote_id = '" + id + "'");
  EXPECT_EQ(fails("convert_quote_to_invoice", {{"companyId", kA}, {"quoteId", id}}),
            validation("Valori numerice invalide pe linia 'Montaj'."));
  EXPECT_EQ(count("SELECT converting FROM quotes WHERE id = '" + id + "'"), 0);

  // A quote without a client: the invoice is refused and the quote stays convertible.
  const std::string bare = quote({{"contactId", nullptr}})["id"];
  force("quotes", bare, "accepted");
  EXPECT_FALSE(call("convert_quote_to_invoice", {{"companyId", kA}, {"quoteId", bare}}).ok);
  EXPECT_EQ(count("SELECT converting FROM quotes WHERE id = '" + bare + "'"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM invoices"), 0);
  EXPECT_EQ(counter(), 0);
}

TEST_F(Quotes, AQuoteCancelledDuringItsConversionDoesNotEndInvoiced) {
  const std::string id = quote()["id"];
  force("quotes", id, "accepted");
  // The cancel lands while the invoice is being written.
  db.exec(
      "CREATE TRIGGER cancel_meanwhile AFTER INSERT ON invoices BEGIN "
      "UPDATE quotes SET status = 'cancelled' WHERE id = '" +
      id + "'; END");
  EXPECT_EQ(fails("convert_quote_to_invoice", {{"companyId", kA}, {"quoteId", id}}),
            validation("Statusul documentului s-a schimbat între timp (accepted → cancelled). "
                       "Reîncărcați documentul și reîncercați."));
  EXPECT_EQ(text("SELECT status FROM quotes WHERE id = '" + id + "'"), "cancelled");
  EXPECT_EQ(text("SELECT converted_invoice_id FROM quotes WHERE id = '" + id + "'"), "<null>");
  EXPECT_EQ(count("SELECT COUNT(*) FROM invoices"), 0);
}

TEST_F(Quotes, ListsAreNewestFirstByDateThenNumber) {
  const std::string seven = quote({{"issueDate", "2026-03-01"}})["id"];
  db.exec("UPDATE quotes SET number = 7 WHERE id = '" + seven + "'");
  const std::string twelve = quote({{"issueDate", "2026-03-01"}})["id"];
  db.exec("UPDATE quotes SET number = 12 WHERE id = '" + twelve + "'");
  const std::string three = quote({{"issueDate", "2026-03-02"}, {"kind", "deviz"}})["id"];
  db.exec("UPDATE quotes SET number = 3 WHERE id = '" + three + "'");
  const Json list = ok("list_quotes", {{"companyId", kA}});
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0]["id"], three);
  EXPECT_EQ(list[1]["id"], twelve);
  EXPECT_EQ(list[2]["id"], seven);
  EXPECT_EQ(ok("list_quotes", {{"companyId", kB}}), Json::array());
  EXPECT_EQ(ok("list_orders", {{"companyId", "none"}}), Json::array());
}

}  // namespace
}  // namespace tovanel
