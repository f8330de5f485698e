#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "db/invoices/invoices.hpp"
#include "db/invoices/marks.hpp"
#include "support/invoice_backend.hpp"

namespace tovanel {
namespace {

using util::Json;

class Status : public testing::InvoiceBackend {};

TEST(StatusRule, TransitionMatrix) {
  const char* words[] = {"DRAFT", "QUEUED", "SUBMITTED", "VALIDATED", "REJECTED", "STORNED"};
  // allowed[from][to], in the order of `words`.
  const bool allowed[6][6] = {
      {1, 1, 0, 0, 0, 0},  // DRAFT
      {0, 1, 1, 1, 1, 0},  // QUEUED
      {0, 0, 1, 1, 1, 0},  // SUBMITTED
      {0, 0, 0, 1, 0, 1},  // VALIDATED
      {0, 0, 0, 0, 1, 0},  // REJECTED
      {0, 0, 0, 0, 0, 1},  // STORNED
  };
  for (int f = 0; f < 6; ++f) {
    for (int t = 0; t < 6; ++t) {
      EXPECT_EQ(db::can_transition_invoice_status(words[f], words[t]), allowed[f][t])
          << words[f] << " -> " << words[t];
    }
  }
  EXPECT_FALSE(db::can_transition_invoice_status("draft", "QUEUED"));
  EXPECT_TRUE(db::can_transition_invoice_status("ODD", "ODD"));
}

TEST_F(Status, SetStatusWritesEventAndAuditAndGuardsTheChange) {
  const Json inv = create_simple();
  const std::string id = inv["id"];
  auto set = [&](Json args) {
    args["id"] = id;
    if (!args.contains("companyId")) args["companyId"] = kA;
    return call("set_invoice_status", std::move(args));
  };
  ASSERT_TRUE(set({{"status", "QUEUED"}}).ok);
  ASSERT_TRUE(set({{"status", "QUEUED"}, {"message", ""}}).ok);
  const Json events = detail(id)["events"];
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[1]["eventType"], "STATUS_QUEUED");
  EXPECT_EQ(events[1]["message"], "Status schimbat în QUEUED");
  EXPECT_EQ(events[2]["message"], "");
  // Who changed what, from where to where.
  EXPECT_EQ(text("SELECT metadata || '|' || user_id || '|' || user_label FROM audit_log WHERE "
                 "action = 'invoice_status_changed' ORDER BY created_at, rowid LIMIT 1"),
            R"({"from":"DRAFT","to":"QUEUED","message":null}|u1|tester)");

  EXPECT_EQ(set({{"status", "DRAFT"}}).value(),
            validation("Tranziție de status nepermisă: QUEUED → DRAFT."));
  EXPECT_EQ(set({{"status", "VALIDATED"}, {"companyId", kB}}).value(), not_found());
  EXPECT_FALSE(set({{"status", "validated"}}).ok);  // argument error
  EXPECT_TRUE(set({{"status", Json{{"SUBMITTED", nullptr}}}}).ok);

  // A change dated in a declared month is refused.
  lock(kA, "2026-01");
  EXPECT_EQ(set({{"status", "VALIDATED"}}).value(),
            validation("Factura are data într-o perioadă blocată (ianuarie 2026, declarație "
                       "depusă) — modificarea "
                       "necesită declarație rectificativă. Deblocați perioada pentru a continua."));
  EXPECT_EQ(text("SELECT status FROM invoices WHERE id = '" + id + "'"), "SUBMITTED");
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_log WHERE action = 'invoice_status_changed'"), 3);
}

// Eight callers at once, each issuing invoices and moving its own through their statuses
// while the others write: every change answered ok is what the invoice then holds, and the
// invoice ends where its last answered change left it.
TEST_F(Status, EveryAnsweredChangeStaysUnderConcurrentCallers) {
  constexpr int kCallers = 8, kEach = 6;
  const char* path[] = {"QUEUED", "SUBMITTED", "VALIDATED", "STORNED"};
  std::mutex m;
  std::vector<std::string> faults;
  auto fault = [&](std::string text) {
    std::lock_guard lock(m);
    faults.push_back(std::move(text));
  };
  std::vector<std::thread> callers;
  std::vector<std::vector<std::string>> owned(kCallers);
  for (int c = 0; c < kCallers; ++c) {
    callers.emplace_back([&, c] {
      for (int k = 0; k < kEach; ++k) {
        const Answer made =
            call("create_invoice_draft",
                 {{"input", input(Json::array({line("Servicii", 1, 100, 21)}), "2026-01-15")}});
        if (!made.ok) {
          fault("create: " + made.json);
          continue;
        }
        const std::string id = made.value()["id"];
        owned[c].push_back(id);
        for (const char* status : path) {
          const Answer a =
              call("set_invoice_status", {{"id", id}, {"companyId", kA}, {"status", status}});
          if (!a.ok) {
            fault(id + " -> " + status + ": " + a.json);
            break;
          }
          const Answer now = call("get_invoice", {{"id", id}, {"companyId", kA}});
          if (!now.ok || now.value()["invoice"]["status"] != status)
            fault(id + ": answered " + status + ", then " + now.json.substr(0, 200));
        }
      }
    });
  }
  for (auto& t : callers) t.join();
  EXPECT_EQ(faults, std::vector<std::string>{});
  for (const auto& ids : owned)
    for (const auto& id : ids) {
      EXPECT_EQ(text("SELECT status FROM invoices WHERE id = '" + id + "'"), "STORNED") << id;
      EXPECT_EQ(count("SELECT COUNT(*) FROM invoice_events WHERE invoice_id = '" + id +
                      "' AND event_type LIKE 'STATUS_%'"),
                4)
          << id;
    }
}

// An argument a reader refuses is named, and the answer quotes the start of the value only.
TEST_F(Status, ARefusedArgumentIsQuotedShort) {
  const std::string id = create_simple()["id"];
  const Answer a = call("set_invoice_status",
                        {{"id", id}, {"companyId", kA}, {"status", std::string(2 << 20, 'Q')}});
  ASSERT_FALSE(a.ok);
  EXPECT_LT(a.json.size(), 1000u);
  EXPECT_EQ(a.value().get<std::string>().rfind(
                "Date invalide pentru câmpul „status” al comenzii set_invoice_status: ", 0),
            0u)
      << a.json;
}

TEST_F(Status, MarksOnEveryStatus) {
  struct Case {
    const char* from;
    const char* after_submitted;  // status after mark_submitted, nullptr: refused
    const char* after_validated;
    const char* after_rejected;
  };
  const Case cases[] = {
      {"DRAFT", nullptr, "DRAFT", "DRAFT"},
      {"QUEUED", "SUBMITTED", "VALIDATED", "REJECTED"},
      {"SUBMITTED", nullptr, "VALIDATED", "REJECTED"},
      {"VALIDATED", nullptr, "VALIDATED", "VALIDATED"},
      {"REJECTED", nullptr, "REJECTED", "REJECTED"},
      {"STORNED", nullptr, "STORNED", "STORNED"},
  };
  db::Pool& pool = *db.pool;
  const std::string id = create_simple()["id"];
  auto status = [&] { return text("SELECT status FROM invoices WHERE id = '" + id + "'"); };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from);
    db.exec("UPDATE invoices SET anaf_upload_id = NULL, anaf_index = 'old' WHERE id = '" + id +
            "'");
    set_status(id, c.from);
    if (c.after_submitted) {
      db::mark_submitted(pool, id, kA, "up-1");
      EXPECT_EQ(status(), c.after_submitted);
    } else {
      try {
        db::mark_submitted(pool, id, kA, "up-1");
        ADD_FAILURE() << "mark_submitted accepted " << c.from;
      } catch (const AppError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::Validation);
        EXPECT_EQ(e.text(),
                  "Factura nu mai este în statusul QUEUED — starea nu a putut fi actualizată la "
                  "SUBMITTED (upload_id salvat pentru a preveni o depunere duplicată la ANAF).");
      }
      EXPECT_EQ(status(), c.from);
    }
    // The upload id is kept whatever the status, so the upload is never filed twice; a
    // draft never carries one.
    EXPECT_EQ(text("SELECT anaf_upload_id FROM invoices WHERE id = '" + id + "'"),
              std::string(c.from) == "DRAFT" ? "<null>" : "up-1");

    set_status(id, c.from);
    db::mark_validated(pool, id, kA, std::nullopt);
    EXPECT_EQ(status(), c.after_validated);
    EXPECT_EQ(text("SELECT anaf_index FROM invoices WHERE id = '" + id + "'"),
              std::string(c.after_validated) != c.from ? "<null>" : "old");

    set_status(id, c.from);
    db::mark_rejected(pool, id, kA, std::string("motiv"), std::nullopt);
    EXPECT_EQ(status(), c.after_rejected);
  }
  // Another company's marks touch nothing.
  set_status(id, "QUEUED");
  db::mark_validated(pool, id, kB, std::string("x"));
  db::mark_rejected(pool, id, kB, std::nullopt, std::nullopt);
  EXPECT_EQ(status(), "QUEUED");
}

TEST_F(Status, ListFiltersAndPages) {
  struct Seed {
    const char* date;
    const char* status;
    const char* notes;
  };
  const Seed seeds[] = {{"2026-01-10", "DRAFT", nullptr},
                        {"2026-01-10", "VALIDATED", "Reducere 50%"},
                        {"2026-01-20", "REJECTED", nullptr},
                        {"2026-02-01", "DRAFT", "Pentru Ștefan"}};
  std::vector<std::string> numbers;
  for (const auto& s : seeds) {
    Json in = input(Json::array({line("X", 1, 1, 21)}), s.date);
    if (s.notes) in["notes"] = s.notes;
    const Json inv = create(in);
    set_status(inv["id"], s.status);
    numbers.push_back(inv["fullNumber"]);
  }
  create(input(Json::array({line("X", 1, 1, 21)}), "2026-01-10", kB, kCustomerB));

  auto list = [&](Json filter) {
    filter["companyId"] = kA;
    const Json page = ok("list_invoices", {{"filter", filter}});
    std::vector<std::string> got;
    for (const auto& i : page["items"]) got.push_back(i["fullNumber"]);
    return std::make_pair(got, page["total"].get<std::int64_t>());
  };
  using V = std::vector<std::string>;
  const V all = {numbers[3], numbers[2], numbers[1], numbers[0]};
  struct Case {
    Json filter;
    V items;
    std::int64_t total;
  };
  const Case cases[] = {
      {Json::object(), all, 4},
      {{{"query", ""}}, all, 4},
      {{{"query", "%"}}, all, 4},
      {{{"query", "client mare"}}, all, 4},  // ASCII letters in any case
      {{{"query", "ștefan"}}, {}, 0},        // ș does not match Ș
      {{{"query", "Ștefan"}}, {numbers[3]}, 1},
      {{{"query", "50%"}}, {numbers[1]}, 1},
      {{{"query", numbers[2]}}, {numbers[2]}, 1},
      {{{"dateFrom", "2026-01-10"}, {"dateTo", "2026-01-10"}}, {numbers[1], numbers[0]}, 2},
      {{{"dateFrom", "2026-01-11"}}, {numbers[3], numbers[2]}, 2},
      {{{"dateTo", "2026-01-20"}}, {numbers[2], numbers[1], numbers[0]}, 3},
      {{{"dateFrom", "   "}}, all, 4},
      {{{"dateTo", "   "}}, {}, 0},
      {{{"statuses", Json::array()}}, all, 4},
      {{{"statuses", {"DRAFT", "REJECTED"}}}, {numbers[3], numbers[2], numbers[0]}, 3},
      {{{"page", {{"limit", 0}, {"offset", 0}}}}, {}, 4},
      {{{"page", {{"limit", 2}, {"offset", 1}}}}, {numbers[2], numbers[1]}, 4},
      {{{"page", {{"limit", -1}, {"offset", -5}}}}, all, 4},
      {{{"page", {{"limit", 10}, {"offset", 10}}}}, {}, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.filter.dump());
    const auto [items, total] = list(c.filter);
    EXPECT_EQ(items, c.items);
    EXPECT_EQ(total, c.total);
  }
  // A page asked for without its count: the same rows and no total; a status filter is
  // counted all the same (the count chooses how its rows are found).
  const Case uncounted[] = {
      {{{"page", {{"limit", 2}, {"offset", 1}, {"count", false}}}}, {numbers[2], numbers[1]}, -1},
      {{{"page", {{"limit", -1}, {"offset", -5}, {"count", false}}}}, all, -1},
      {{{"page", {{"limit", 1}, {"offset", 0}, {"count", false}}}, {"statuses", {"REJECTED"}}},
       {numbers[2]},
       1},
  };
  for (const auto& c : uncounted) {
    SCOPED_TRACE(c.filter.dump());
    Json filter = c.filter;
    filter["companyId"] = kA;
    const Json answer = ok("list_invoices", {{"filter", filter}});
    V items;
    for (const auto& i : answer["items"]) items.push_back(i["fullNumber"]);
    EXPECT_EQ(items, c.items);
    EXPECT_EQ(answer["total"], c.total < 0 ? Json() : Json(c.total));
  }
  // A page asked for with its partners' names names each partner of its items once.
  auto partners = [&](Json page) {
    return ok("list_invoices", {{"filter", {{"companyId", kA}, {"page", page}}}})["partners"];
  };
  EXPECT_EQ(partners({{"limit", 3}, {"offset", 0}, {"names", true}}),
            Json::parse(R"([{"id":"ct-a","legalName":"CLIENT MARE SRL"}])"));
  EXPECT_EQ(partners({{"limit", 3}, {"offset", 10}, {"names", true}}), Json::array());
  EXPECT_EQ(partners({{"limit", 3}, {"offset", 0}}), Json());

  const Json page = ok("list_invoices", {{"filter", {{"companyId", kA}}}});
  EXPECT_EQ(page["offset"], 0);
  EXPECT_EQ(page["limit"], 500);
  const Json echoed =
      ok("list_invoices",
         {{"filter", {{"companyId", kA}, {"page", {{"limit", -1}, {"offset", -5}}}}}});
  EXPECT_EQ(echoed["limit"], -1);
  EXPECT_EQ(echoed["offset"], -5);

  const Json select = validation("Selectați o companie activă.");
  EXPECT_EQ(fails("list_invoices", Json::object()), select);
  EXPECT_EQ(fails("list_invoices", {{"filter", {{"companyId", ""}}}}), select);
  EXPECT_EQ(fails("list_invoices", {{"filter", {{"companyId", kA}, {"dateFrom", "2025-02-30"}}}}),
            validation("Data de început invalidă: '2025-02-30' — folosiți o dată calendaristică "
                       "reală (AAAA-LL-ZZ)."));
  EXPECT_EQ(fails("list_invoices", {{"filter", {{"companyId", kA}, {"dateTo", "2025-13-01"}}}}),
            validation("Data de sfârșit invalidă: '2025-13-01' — folosiți o dată calendaristică "
                       "reală (AAAA-LL-ZZ)."));
  EXPECT_FALSE(
      call("list_invoices", {{"filter", {{"companyId", kA}, {"statuses", {"draft"}}}}}).ok);
}

}  // namespace
}  // namespace tovanel
