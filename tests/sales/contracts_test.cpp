// Contracts through the commands: creation defaults and date checks, the status table,
// deletion that releases the company's recurring templates, and the audit trail.

#include <string>

#include <gtest/gtest.h>

#include "support/invoice_backend.hpp"

namespace tovanel {
namespace {

using util::Json;

class Contracts : public testing::InvoiceBackend {
 protected:
  Json create(Json extra = Json::object()) {
    Json a = {{"companyId", kA}, {"title", "Mentenanță"}, {"startDate", "2026-01-01"}};
    for (auto& [k, v] : extra.items()) a[k] = v;
    return ok("create_contract", {{"args", a}});
  }
  void add_template(const std::string& id, const char* company, const char* client,
                    const std::string& contract, const char* next = "2026-02-01", int active = 1) {
    db.exec(
        "INSERT INTO recurring_invoices (id, company_id, template_name, client_id, frequency, "
        "next_issue_date, day_of_month, active, series, lines_json, contract_id) VALUES ('" +
        id + "', '" + company + "', 'Abonament', '" + client + "', 'monthly', '" + next + "', 1, " +
        std::to_string(active) + ", 'FACT', '[]', '" + contract + "')");
  }
  std::int64_t audits(const std::string& action) {
    return count("SELECT COUNT(*) FROM audit_log WHERE action = '" + action + "'");
  }
};

TEST_F(Contracts, CreationAppliesDefaultsAndStoresTrimmedDates) {
  const Json c = create({{"startDate", " 2025-02-28 "}, {"endDate", "  "}});
  EXPECT_EQ(c["currency"], "RON");
  EXPECT_EQ(c["status"], "active");
  EXPECT_EQ(c["autoRenew"], false);
  EXPECT_EQ(c["renewalNoticeDays"], 30);
  EXPECT_EQ(c["startDate"], "2025-02-28");
  EXPECT_TRUE(c["endDate"].is_null()) << "a blank end date is an open end";
  EXPECT_EQ(c["createdAt"], c["updatedAt"]);
  EXPECT_EQ(create({{"endDate", " 2024-01-01"}, {"status", "terminated"}})["endDate"],
            "2024-01-01");
  EXPECT_EQ(audits("contract_created"), 0);
  // The value is kept as canonical text: "18.000,00" was stored raw and shown as 18,00.
  EXPECT_EQ(create({{"value", " 18000.50 "}})["value"], "18000.50");

  struct Refusal {
    Json extra;
    std::string text;
  };
  const Refusal refusals[] = {
      {{{"startDate", "2025-02-30"}},
       "Data de start invalidă: '2025-02-30' — folosiți o dată calendaristică reală (AAAA-LL-ZZ)."},
      {{{"endDate", " 31.12.2026 "}},
       "Data de sfârșit invalidă: ' 31.12.2026 ' — folosiți o dată calendaristică reală "
       "(AAAA-LL-ZZ)."},
      {{{"status", "Active"}},
       "Status invalid: 'Active'. Valori acceptate: draft, active, expired, terminated"},
      {{{"status", " active"}},
       "Status invalid: ' active'. Valori acceptate: draft, active, expired, terminated"},
      {{{"contactId", kCustomerB}}, "Partenerul ales nu aparține companiei."},
      {{{"value", "18.000,00"}},
       "Valoarea contractului este invalidă: '18.000,00' — folosiți formatul 1234.56."},
      {{{"value", "1e29"}},
       "Valoarea contractului este invalidă: '1e29' — folosiți formatul 1234.56."},
      {{{"value", "123456789012345678901234567890123456789012345678901"}},
       "Valori prea mari pe linia 1 ('Valoare') — suma depășește domeniul de calcul."},
  };
  for (const Refusal& r : refusals) {
    Json a = {{"companyId", kA}, {"title", "T"}, {"startDate", "2026-01-01"}};
    for (auto& [k, v] : r.extra.items()) a[k] = v;
    EXPECT_EQ(fails("create_contract", {{"args", a}}), validation(r.text)) << r.extra.dump();
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM contracts"), 3);
}

TEST_F(Contracts, UpdateRewritesEveryFieldOfTheCompanysContractOnly) {
  const std::string id = create({{"currency", "EUR"},
                                 {"renewalNoticeDays", 60},
                                 {"endDate", "2026-12-31"},
                                 {"contactId", kCustomerA}})["id"];
  ok("update_contract",
     {{"args", {{"id", id}, {"companyId", kA}, {"title", "Nou"}, {"startDate", "2026-02-01 "}}}});
  const Json c = ok("get_contract", {{"id", id}, {"companyId", kA}});
  EXPECT_EQ(c["title"], "Nou");
  EXPECT_EQ(c["currency"], "RON");
  EXPECT_EQ(c["renewalNoticeDays"], 30);
  EXPECT_TRUE(c["endDate"].is_null());
  EXPECT_TRUE(c["contactId"].is_null());
  EXPECT_EQ(c["startDate"], "2026-02-01");
  EXPECT_EQ(c["status"], "active");
  EXPECT_EQ(audits("contract_updated"), 1);

  EXPECT_EQ(
      fails("update_contract",
            {{"args",
              {{"id", id}, {"companyId", kB}, {"title", "Străin"}, {"startDate", "2026-02-01"}}}}),
      not_found());
  EXPECT_EQ(ok("get_contract", {{"id", id}, {"companyId", kA}})["title"], "Nou");
  EXPECT_EQ(audits("contract_updated"), 1);
}

TEST_F(Contracts, StatusChangesFollowTheTable) {
  const char* words[] = {"draft", "active", "expired", "terminated"};
  const std::set<std::pair<std::string, std::string>> allowed = {
      {"draft", "active"},      {"draft", "terminated"},   {"active", "expired"},
      {"active", "terminated"}, {"expired", "terminated"}, {"expired", "active"}};
  for (const char* from : words) {
    for (const char* to : words) {
      SCOPED_TRACE(std::string(from) + " -> " + to);
      const std::string id = create({{"status", from}})["id"];
      db.exec("UPDATE contracts SET updated_at = 1 WHERE id = '" + id + "'");
      const Answer a = call("set_contract_status", {{"id", id}, {"companyId", kA}, {"status", to}});
      const bool expect = std::string(from) == to || allowed.count({from, to}) > 0;
      EXPECT_EQ(a.ok, expect) << a.json;
      const Json c = ok("get_contract", {{"id", id}, {"companyId", kA}});
      if (expect) {
        EXPECT_EQ(c["status"], to);
        EXPECT_GT(c["updatedAt"].get<std::int64_t>(), 1);
      } else {
        EXPECT_EQ(a.value(),
                  validation(std::string("Tranziție de status nepermisă: ") + from + " → " + to));
        EXPECT_EQ(c["status"], from);
      }
    }
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_log WHERE action = 'contract_status_changed' AND "
                  "metadata = 'terminated'"),
            4);
  EXPECT_EQ(
      fails("set_contract_status", {{"id", "nobody"}, {"companyId", kA}, {"status", "Expired"}}),
      validation("Status invalid: 'Expired'. Valori acceptate: draft, active, expired, "
                 "terminated"));
  const std::string id = create()["id"];
  EXPECT_EQ(fails("set_contract_status", {{"id", id}, {"companyId", kB}, {"status", "expired"}}),
            not_found());
}

TEST_F(Contracts, ATemplateIsAttachedToAContractOfItsOwnClient) {
  const std::string id = create({{"contactId", kCustomerA}})["id"];
  const Json base = {{"companyId", kA},
                     {"templateName", "Abonament"},
                     {"clientId", kCustomerA},
                     {"frequency", "monthly"},
                     {"nextIssueDate", "2026-02-01"},
                     {"dayOfMonth", 1},
                     {"autoSubmitAnaf", false},
                     {"series", "FACT"},
                     {"linesJson", "[]"}};
  Json args = base;
  args["contractId"] = id;
  const Json t = ok("create_recurring_invoice", {{"args", args}});
  EXPECT_EQ(t["contractId"], id);
  EXPECT_EQ(ok("list_contract_recurring", {{"contractId", id}, {"companyId", kA}}).size(), 1u);

  // A contract of another company, or with another client, is refused and nothing is stored.
  const std::string other_client = create()["id"];
  const std::string other_company =
      ok("create_contract",
         {{"args", {{"companyId", kB}, {"title", "B"}, {"startDate", "2026-01-01"}}}})["id"];
  for (const auto& [contract, text] :
       {std::pair{other_company, "Contractul ales nu aparține companiei."},
        std::pair{other_client,
                  "Contractul ales este încheiat cu alt client decât clientul "
                  "șablonului."}}) {
    Json bad = base;
    bad["contractId"] = contract;
    EXPECT_EQ(fails("create_recurring_invoice", {{"args", bad}}), validation(text));
    Json upd = base;
    upd.erase("clientId");
    upd["id"] = t["id"];
    upd["active"] = true;
    upd["contractId"] = contract;
    EXPECT_EQ(fails("update_recurring_invoice", {{"args", upd}}), validation(text));
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM recurring_invoices"), 1);

  // Saving without a contract detaches the template.
  Json upd = base;
  upd.erase("clientId");
  upd["id"] = t["id"];
  upd["active"] = true;
  ok("update_recurring_invoice", {{"args", upd}});
  EXPECT_EQ(ok("list_contract_recurring", {{"contractId", id}, {"companyId", kA}}), Json::array());
}

TEST_F(Contracts, DeletionReleasesOnlyTheCompanysTemplatesAndOnlyWhenItDeletes) {
  const std::string id = create()["id"];
  add_template("t1", kA, kCustomerA, id, "2026-03-01");
  add_template("t2", kA, kCustomerA, id, "2026-01-01", 0);
  add_template("t3", kA, kCustomerA, id, "2026-02-01");
  const Json linked = ok("list_contract_recurring", {{"contractId", id}, {"companyId", kA}});
  ASSERT_EQ(linked.size(), 3u);
  EXPECT_EQ(linked[0]["id"], "t2") << "paused templates too, nearest date first";
  EXPECT_EQ(linked[0]["contractId"], id);
  EXPECT_EQ(ok("list_contract_recurring", {{"contractId", id}, {"companyId", kB}}), Json::array());

  // Another company's id for the contract: nothing is released, nothing deleted.
  EXPECT_EQ(fails("delete_contract", {{"id", id}, {"companyId", kB}}), not_found());
  EXPECT_EQ(count("SELECT COUNT(*) FROM recurring_invoices WHERE contract_id = '" + id + "'"), 3);
  EXPECT_EQ(audits("contract_deleted"), 0);

  ok("delete_contract", {{"id", id}, {"companyId", kA}});
  EXPECT_EQ(count("SELECT COUNT(*) FROM recurring_invoices WHERE contract_id IS NULL"), 3);
  EXPECT_EQ(ok("list_contract_recurring", {{"contractId", id}, {"companyId", kA}}), Json::array());
  EXPECT_EQ(fails("delete_contract", {{"id", id}, {"companyId", kA}}), not_found());
  EXPECT_EQ(audits("contract_deleted"), 1);

  // A template of another company pointing here is not released, so the delete fails whole.
  const std::string shared = create()["id"];
  add_template("t4", kA, kCustomerA, shared);
  add_template("t5", kB, kCustomerB, shared);
  EXPECT_EQ(fails("delete_contract", {{"id", shared}, {"companyId", kA}}), database());
  EXPECT_EQ(count("SELECT COUNT(*) FROM recurring_invoices WHERE contract_id = '" + shared + "'"),
            2);
}

TEST_F(Contracts, ListIsLatestStartFirstThenLatestCreated) {
  const std::string older = create({{"startDate", "2026-05-01"}})["id"];
  const std::string newer = create({{"startDate", "2026-05-01"}})["id"];
  db.exec("UPDATE contracts SET created_at = created_at - 10 WHERE id = '" + older + "'");
  const std::string first = create({{"startDate", "2026-06-01"}})["id"];
  const Json list = ok("list_contracts", {{"companyId", kA}});
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0]["id"], first);
  EXPECT_EQ(list[1]["id"], newer);
  EXPECT_EQ(list[2]["id"], older);
  EXPECT_EQ(ok("list_contracts", {{"companyId", kB}}), Json::array());
}

}  // namespace
}  // namespace tovanel
