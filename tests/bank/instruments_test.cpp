#include <gtest/gtest.h>

#include "support/partners_backend.hpp"

namespace tovanel {
namespace {

using util::Json;

class Instruments : public testing::PartnersBackend {
 protected:
  Json create(Json fields) {
    Json args{{"companyId", kCompanyA}, {"amount", "1000.00"}, {"issueDate", "2025-03-10"}};
    args.update(fields);
    return ok("create_payment_instrument", Json{{"args", args}});
  }
  Json refused_create(Json fields) {
    Json args{{"companyId", kCompanyA}, {"amount", "1000.00"}, {"issueDate", "2025-03-10"}};
    args.update(fields);
    return fails("create_payment_instrument", Json{{"args", args}});
  }
  Json received_bo() {
    return create({{"kind", "BO"},
                   {"direction", "received"},
                   {"scadenta", "2025-06-10"},
                   {"partnerCui", "RO123"}});
  }
  Json op(const char* cmd, const Json& inst, const char* date = "2025-04-01") {
    return ok(cmd, Json{{"id", inst["id"]}, {"companyId", kCompanyA}, {"date", date}});
  }
  Json op_fails(const char* cmd, const Json& inst, const char* date = "2025-04-01") {
    return fails(cmd, Json{{"id", inst["id"]}, {"companyId", kCompanyA}, {"date", date}});
  }

  // "word: account D/C amount; ..." of every note of the instrument, notes by word.
  std::vector<std::string> notes(const Json& inst) {
    const std::string id = inst["id"];
    auto conn = db.pool->acquire();
    auto st = conn->prepare(
        "SELECT substr(j.source_id, 38), j.description, j.transaction_date, e.account_code, "
        "e.debit, e.credit, coalesce(e.partner_cui, '') FROM gl_journal j "
        "JOIN gl_entry e ON e.journal_pk = j.id WHERE j.company_id = 'co-a' "
        "AND j.source_type = 'PAYMENT_INSTRUMENT' AND j.source_id LIKE ?1 || '\\_%' ESCAPE '\\' "
        "AND j.journal_type = 'INSTRUMENT' AND j.journal_id = j.source_id "
        "ORDER BY j.source_id, e.record_id");
    st.bind(1, id);
    std::vector<std::string> out;
    while (st.step()) {
      out.push_back(st.text(0) + " " + st.text(2) + " " + st.text(3) + " " + st.text(4) + "/" +
                    st.text(5) + (st.text(6).empty() ? "" : " " + st.text(6)));
    }
    return out;
  }
  std::string description(const Json& inst, const std::string& word) {
    auto conn = db.pool->acquire();
    auto st = conn->prepare("SELECT description FROM gl_journal WHERE source_id = ?1");
    st.bind(1, inst["id"].get<std::string>() + "_" + word);
    return st.step() ? st.text(0) : "";
  }
};

using V = std::vector<std::string>;

TEST_F(Instruments, RegistrationStoresTheRowAndPostsItsNote) {
  const Json bo = received_bo();
  EXPECT_EQ(bo["status"], "registered");
  EXPECT_EQ(bo["currency"], "RON");
  EXPECT_EQ(bo["scadenta"], "2025-06-10");
  EXPECT_EQ(bo["discountAmount"], nullptr);
  EXPECT_EQ(notes(bo), (V{"receive 2025-03-10 4111 0.00/1000.00 RO123",
                          "receive 2025-03-10 413 1000.00/0.00 RO123"}));
  EXPECT_EQ(description(bo, "receive"), "BO primit înregistrat");

  const Json cec = create(
      {{"kind", "CEC"}, {"direction", "issued"}, {"amount", " 250.5 "}, {"currency", "EUR"}});
  EXPECT_EQ(cec["amount"], " 250.5 ");  // stored as sent
  EXPECT_EQ(cec["currency"], "EUR");
  EXPECT_EQ(notes(cec),
            (V{"receive 2025-03-10 403 0.00/250.50", "receive 2025-03-10 401 250.50/0.00"}));
  EXPECT_EQ(description(cec, "receive"), "CEC emis acceptat");

  const Json list = ok("list_payment_instruments", Json{{"companyId", kCompanyA}});
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]["id"], cec["id"]);  // same issue date: the later-created first
  EXPECT_EQ(ok("list_payment_instruments", Json{{"companyId", kCompanyB}}), Json::array());
  EXPECT_EQ(fails("get_payment_instrument", Json{{"id", bo["id"]}, {"companyId", kCompanyB}}),
            not_found());
}

TEST_F(Instruments, RegistrationRefusals) {
  const std::string cheque =
      "CEC-ul este plătibil la vedere (Legea 59/1934 art.29) — nu poate avea scadentă.";
  const std::string note = "Biletul la ordin trebuie să aibă scadentă (Legea 58/1934).";
  const std::string positive = "Suma trebuie să fie pozitivă.";
  const Json cec{{"kind", "CEC"}, {"direction", "received"}};
  const Json bo{{"kind", "BO"}, {"direction", "received"}};
  auto with = [](Json base, Json extra) {
    base.update(extra);
    return base;
  };
  const std::vector<std::pair<Json, std::string>> cases = {
      {with(cec, {{"scadenta", "2025-06-10"}}), cheque},
      {with(cec, {{"scadenta", "   "}}), cheque},
      {bo, note},
      {with(bo, {{"scadenta", nullptr}}), note},
      {with(bo, {{"scadenta", " "}}), note},
      {with(bo, {{"scadenta", "2025-02-30"}}),
       "Scadența invalidă: '2025-02-30' — folosiți o dată calendaristică reală (AAAA-LL-ZZ)."},
      {with(cec, {{"issueDate", "10.03.2025"}}),
       "Data emiterii invalidă: '10.03.2025' — folosiți o dată calendaristică reală (AAAA-LL-ZZ)."},
      {with(cec, {{"kind", "cec"}}), "Tip instrument invalid: 'cec'. Valori acceptate: CEC, BO."},
      {with(cec, {{"direction", "Received"}}),
       "Direcție invalidă: 'Received'. Valori acceptate: received, issued."},
      {with(cec, {{"amount", "0"}}), positive},
      {with(cec, {{"amount", "-5"}}), positive},
      {with(cec, {{"amount", "12,50"}}),
       "Suma invalidă: '12,50'. Folosiți format zecimal (ex: 1234.56)."},
      {with(cec, {{"amount", "abc"}}),
       "Suma invalidă: 'abc'. Folosiți format zecimal (ex: 1234.56)."},
  };
  for (const auto& [fields, message] : cases) {
    EXPECT_EQ(refused_create(fields), validation(message)) << fields.dump();
  }
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM payment_instruments"), 0);
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM gl_journal"), 0);
  // An empty due date on a cheque means none.
  EXPECT_EQ(create(with(cec, {{"scadenta", ""}}))["scadenta"], nullptr);
}

TEST_F(Instruments, EditReplacesTheRegistrationNoteWhileRegistered) {
  const Json bo = create(
      {{"kind", "BO"}, {"direction", "received"}, {"scadenta", "2025-06-10"}, {"currency", "EUR"}});
  Json args{{"id", bo["id"]},
            {"companyId", kCompanyA},
            {"amount", "1200"},
            {"issueDate", "2025-03-12"},
            {"scadenta", "2025-07-01"}};
  const Json edited = ok("update_payment_instrument", Json{{"args", args}});
  EXPECT_EQ(edited["amount"], "1200");
  EXPECT_EQ(edited["currency"], "RON");  // absent currency means lei
  EXPECT_EQ(notes(bo),
            (V{"receive 2025-03-12 4111 0.00/1200.00", "receive 2025-03-12 413 1200.00/0.00"}));

  const Json cec = create({{"kind", "CEC"}, {"direction", "received"}});
  EXPECT_EQ(fails("update_payment_instrument", Json{{"args",
                                                     {{"id", cec["id"]},
                                                      {"companyId", kCompanyA},
                                                      {"amount", "5"},
                                                      {"issueDate", "2025-03-10"},
                                                      {"scadenta", "2025-04-01"}}}}),
            validation("CEC-ul este plătibil la vedere (Legea 59/1934 art.29) — nu poate avea "
                       "scadentă."));
  op("deposit_payment_instrument", cec);
  EXPECT_EQ(fails("update_payment_instrument", Json{{"args",
                                                     {{"id", cec["id"]},
                                                      {"companyId", kCompanyA},
                                                      {"amount", "5"},
                                                      {"issueDate", "2025-03-10"}}}}),
            validation("Instrumentul poate fi editat doar în status 'registered'."));
}

TEST_F(Instruments, LifePathsPostTheirNotes) {
  const Json cec = create({{"kind", "CEC"}, {"direction", "received"}});
  const Json deposited = op("deposit_payment_instrument", cec);
  EXPECT_EQ(deposited["status"], "deposited");
  EXPECT_EQ(op("collect_payment_instrument", cec, "2025-04-05")["status"], "collected");
  EXPECT_EQ(notes(cec),
            (V{"collect 2025-04-05 5112 0.00/1000.00", "collect 2025-04-05 5121 1000.00/0.00",
               "deposit 2025-04-01 413 0.00/1000.00", "deposit 2025-04-01 5112 1000.00/0.00",
               "receive 2025-03-10 4111 0.00/1000.00", "receive 2025-03-10 413 1000.00/0.00"}));
  const std::string id = cec["id"];
  EXPECT_EQ(description(cec, "deposit"), "Depunere CEC la bancă " + id);
  EXPECT_EQ(description(cec, "collect"), "Încasare CEC " + id);

  const Json bo = received_bo();
  op("deposit_payment_instrument", bo);
  EXPECT_EQ(op("dishonor_payment_instrument", bo)["status"], "dishonored");
  EXPECT_EQ(notes(bo)[0], "deposit 2025-04-01 413 0.00/1000.00 RO123");
  EXPECT_EQ(notes(bo)[1], "deposit 2025-04-01 5113 1000.00/0.00");
  EXPECT_EQ(notes(bo)[2], "dishonor 2025-04-01 5113 0.00/1000.00");
  EXPECT_EQ(notes(bo)[3], "dishonor 2025-04-01 4111 1000.00/0.00 RO123");

  const Json issued = create({{"kind", "BO"}, {"direction", "issued"}, {"scadenta", "2025-05-01"}});
  EXPECT_EQ(op("pay_payment_instrument", issued)["status"], "paid");
  EXPECT_EQ(notes(issued)[0], "pay 2025-04-01 403 1000.00/0.00");
  EXPECT_EQ(notes(issued)[1], "pay 2025-04-01 5121 0.00/1000.00");
  EXPECT_EQ(description(issued, "pay"), "Plată BO emis " + issued["id"].get<std::string>());
}

TEST_F(Instruments, OperationRefusalsChangeNothing) {
  const Json received = create({{"kind", "CEC"}, {"direction", "received"}});
  const Json issued = create({{"kind", "CEC"}, {"direction", "issued"}});
  const auto status = [](const char* label, const char* want, const char* have) {
    return validation(std::string("Operația '") + label + "' necesită status '" + want +
                      "', dar instrumentul are status '" + have + "'.");
  };
  const auto direction = [](const char* label, const char* want) {
    return validation(std::string("Operația '") + label +
                      "' este disponibilă doar pentru instrumente cu direction='" + want + "'.");
  };
  EXPECT_EQ(op_fails("deposit_payment_instrument", issued),
            direction("depunere la bancă", "received"));
  EXPECT_EQ(op_fails("collect_payment_instrument", received),
            status("încasare", "deposited", "registered"));
  EXPECT_EQ(op_fails("pay_payment_instrument", received), direction("plată la scadență", "issued"));
  op("deposit_payment_instrument", received);
  EXPECT_EQ(op_fails("deposit_payment_instrument", received),
            status("depunere", "registered", "deposited"));
  // The date is judged before the instrument is looked up.
  EXPECT_EQ(fails("dishonor_payment_instrument",
                  Json{{"id", "nope"}, {"companyId", kCompanyA}, {"date", "2024-02-30"}}),
            validation("Data refuzului invalidă: '2024-02-30' — folosiți o dată calendaristică "
                       "reală (AAAA-LL-ZZ)."));
  EXPECT_EQ(fails("collect_payment_instrument",
                  Json{{"id", received["id"]}, {"companyId", kCompanyB}, {"date", "2025-04-01"}}),
            not_found());
  // A leading blank passes the date check but not the ledger's: nothing is written.
  const auto before = notes(received);
  EXPECT_FALSE(call("collect_payment_instrument",
                    Json{{"id", received["id"]}, {"companyId", kCompanyA}, {"date", " 2025-04-01"}})
                   .ok);
  EXPECT_EQ(notes(received), before);
  EXPECT_EQ(ok("get_payment_instrument",
               Json{{"id", received["id"]}, {"companyId", kCompanyA}})["status"],
            "deposited");
}

TEST_F(Instruments, DiscountOfAPromissoryNote) {
  auto discount = [&](const Json& inst, Json extra) {
    Json args{{"id", inst["id"]}, {"companyId", kCompanyA}, {"date", "2025-04-10"}};
    args.update(extra);
    return call("discount_payment_instrument", Json{{"args", args}});
  };
  const Json cec = create({{"kind", "CEC"}, {"direction", "received"}});
  EXPECT_EQ(discount(cec, {{"discountAmount", "1"}}).value(),
            validation("Scontarea este disponibilă doar pentru Bilete la ordin (BO)."));

  const Json bo = received_bo();
  const std::string limit = "Scontul + comisionul nu poate depăși suma totală a instrumentului.";
  EXPECT_EQ(discount(bo, {{"discountAmount", "1000"}}).value(), validation(limit));
  EXPECT_EQ(discount(bo, {{"discountAmount", "990"}, {"commissionAmount", "10"}}).value(),
            validation(limit));
  EXPECT_EQ(discount(bo, {{"discountAmount", "x"}}).value(),
            validation("Scont invalid: 'x'. Folosiți format zecimal (ex: 1234.56)."));
  EXPECT_FALSE(discount(bo, {{"discountAmount", "10"}, {"commissionAmount", "-20"}}).ok);
  EXPECT_EQ(notes(bo).size(), 2u);  // refusals posted nothing

  // From registered: remittance and a three-line settlement (no commission).
  const Json done =
      discount(bo, {{"discountAmount", " 999 "}, {"commissionAmount", nullptr}}).value();
  EXPECT_EQ(done["status"], "discounted");
  EXPECT_EQ(done["discountAmount"], " 999 ");
  EXPECT_EQ(done["commissionAmount"], nullptr);
  EXPECT_EQ(notes(bo), (V{"collect 2025-04-10 5114 0.00/1000.00",
                          "collect 2025-04-10 5121 1.00/0.00", "collect 2025-04-10 667 999.00/0.00",
                          "discount_remit 2025-04-10 413 0.00/1000.00 RO123",
                          "discount_remit 2025-04-10 5114 1000.00/0.00",
                          "receive 2025-03-10 4111 0.00/1000.00 RO123",
                          "receive 2025-03-10 413 1000.00/0.00 RO123"}));
  EXPECT_EQ(discount(bo, {{"discountAmount", "1"}}).value(),
            validation("Scontarea este posibilă doar din status 'registered' sau 'deposited'."));

  // From deposited: the deposit is reversed first; a commission adds the 627 line.
  const Json second = received_bo();
  op("deposit_payment_instrument", second);
  ASSERT_TRUE(discount(second, {{"discountAmount", "0"}, {"commissionAmount", "2.50"}}).ok);
  const V lines = notes(second);
  EXPECT_EQ(V(lines.begin(), lines.begin() + 4),
            (V{"collect 2025-04-10 5114 0.00/1000.00", "collect 2025-04-10 5121 997.50/0.00",
               "collect 2025-04-10 667 0.00/0.00", "collect 2025-04-10 627 2.50/0.00"}));
  EXPECT_EQ(lines[6], "deposit_reverse 2025-04-10 5113 0.00/1000.00");
  EXPECT_EQ(lines[7], "deposit_reverse 2025-04-10 413 1000.00/0.00 RO123");
  EXPECT_EQ(lines.size(), 12u);  // receive, deposit, deposit_reverse, discount_remit, collect
}

TEST_F(Instruments, DeleteRemovesEveryNoteUnlessAMonthIsLocked) {
  const Json cec = create({{"kind", "CEC"}, {"direction", "received"}});
  op("deposit_payment_instrument", cec);
  const Json args{{"id", cec["id"]}, {"companyId", kCompanyA}};
  db.exec(
      "INSERT INTO period_locks (id, company_id, period, locked_at, source) "
      "VALUES ('l1', 'co-a', '2025-04', 0, 'declaration:D406')");
  EXPECT_EQ(
      fails("delete_payment_instrument", args),
      validation("Perioada aprilie 2025 este blocată (declarație depusă: D406, care acoperă toate "
                 "înregistrările lunii) — instrumentul de plată nu poate fi șters. Deblocați "
                 "perioada pentru a înregistra o corecție."));
  EXPECT_EQ(notes(cec).size(), 4u);
  db.exec("DELETE FROM period_locks");
  op("collect_payment_instrument", cec);
  EXPECT_EQ(fails("delete_payment_instrument", Json{{"id", cec["id"]}, {"companyId", kCompanyB}}),
            not_found());
  EXPECT_EQ(ok("delete_payment_instrument", args), nullptr);
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM gl_journal"), 0);
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM gl_entry"), 0);
  EXPECT_EQ(fails("get_payment_instrument", args), not_found());
}

}  // namespace
}  // namespace tovanel
