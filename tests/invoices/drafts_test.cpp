#include <limits>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "db/invoices/lines.hpp"
#include "support/invoice_backend.hpp"
#include "util/decimal.hpp"

namespace tovanel {
namespace {

using util::Json;

class Drafts : public testing::InvoiceBackend {};

TEST_F(Drafts, LineAmountsAndTotalsAreExactDecimals) {
  struct Case {
    Json lines;
    const char* date;
    std::vector<std::vector<const char*>> stored;  // quantity, price, rate, subtotal, vat, total
    const char* totals[3];
  };
  const Case cases[] = {
      {Json::array({line("A", 3, 19.99, 21)}),
       "2026-01-15",
       {{"3", "19.99", "21", "59.97", "12.59", "72.56"}},
       {"59.97", "12.59", "72.56"}},
      // 0.125 rounds half away from zero; the totals sum the rounded lines of each rate.
      {Json::array({line("A", 3, 19.99, 21), line("B", 1, 0.125, 9)}),
       "2026-01-15",
       {{"3", "19.99", "21", "59.97", "12.59", "72.56"},
        {"1", "0.125", "9", "0.13", "0.01", "0.14"}},
       {"60.10", "12.60", "72.70"}},
      // A rate's VAT is its base times the rate (0.15 x 11 % = 0.02, not 3 x 0.01): the
      // ban too many is taken from the line rounded furthest up, the first of equals.
      {Json::array({line("A", 1, 0.05, 11), line("B", 1, 0.05, 11), line("C", 1, 0.05, 11)}),
       "2026-01-15",
       {{"1", "0.05", "11", "0.05", "0.00", "0.05"},
        {"1", "0.05", "11", "0.05", "0.01", "0.06"},
        {"1", "0.05", "11", "0.05", "0.01", "0.06"}},
       {"0.15", "0.02", "0.17"}},
      // Decimals are those the value carries: none are added or removed.
      {Json::array({line("A", 1.5, 10, 21)}),
       "2026-01-15",
       {{"1.5", "10", "21", "15.0", "3.15", "18.15"}},
       {"15.0", "3.15", "18.15"}},
      {Json::array({line("A", 2, 10, 21)}),
       "2026-01-15",
       {{"2", "10", "21", "20", "4.2", "24.2"}},
       {"20", "4.2", "24.2"}},
      {Json::array({line("A", 1, 0.5, 21)}),
       "2026-01-15",
       {{"1", "0.5", "21", "0.5", "0.11", "0.61"}},
       {"0.5", "0.11", "0.61"}},
      // Only category S carries VAT; other categories store rate 0 (lower-case s included).
      {Json::array({line("A", 1, 100, 21, "Z"), line("B", 1, 100, 9, "s")}),
       "2026-01-15",
       {{"1", "100", "0", "100", "0", "100"}, {"1", "100", "0", "100", "0", "100"}},
       {"200", "0", "200"}},
      // The price is kept as typed, so quantity x stored price is the stored subtotal.
      {Json::array({line("A", 10, 10.125, 21)}),
       "2026-01-15",
       {{"10", "10.125", "21", "101.25", "21.26", "122.51"}},
       {"101.25", "21.26", "122.51"}},
      {Json::array({line("A", 2, 10.125, 21)}),
       "2026-01-15",
       {{"2", "10.125", "21", "20.25", "4.25", "24.50"}},
       {"20.25", "4.25", "24.50"}},
      // Beyond six decimals the price is rounded and the subtotal follows the stored price.
      {Json::array({line("A", 1000000, 0.0000015, 21)}),
       "2026-01-15",
       {{"1000000", "0.000002", "21", "2.00", "0.42", "2.42"}},
       {"2.00", "0.42", "2.42"}},
      // 20.9995 is accepted as 21; its VAT uses the rate as entered.
      {Json::array({line("A", 1, 100, 20.9995)}),
       "2026-01-15",
       {{"1", "100", "21.00", "100", "21.00", "121.00"}},
       {"100", "21.00", "121.00"}},
      // The rate rule is off before the change of 2025-08-01.
      {Json::array({line("A", 2, 100, 19)}),
       "2025-07-31",
       {{"2", "100", "19", "200", "38", "238"}},
       {"200", "38", "238"}},
      {Json::array({line("A", 0, 0, 0)}),
       "2026-01-15",
       {{"0", "0", "0", "0", "0", "0"}},
       {"0", "0", "0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines.dump());
    const Json inv = create(input(c.lines, c.date));
    EXPECT_EQ(inv["subtotalAmount"], c.totals[0]);
    EXPECT_EQ(inv["vatAmount"], c.totals[1]);
    EXPECT_EQ(inv["totalAmount"], c.totals[2]);
    const Json lines = detail(inv["id"])["lines"];
    ASSERT_EQ(lines.size(), c.stored.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const auto& l = lines[i];
      const auto& want = c.stored[i];
      EXPECT_EQ(l["position"], static_cast<int>(i + 1));
      EXPECT_EQ(l["quantity"], want[0]);
      EXPECT_EQ(l["unitPrice"], want[1]);
      EXPECT_EQ(l["vatRate"], want[2]);
      EXPECT_EQ(l["subtotalAmount"], want[3]);
      EXPECT_EQ(l["vatAmount"], want[4]);
      EXPECT_EQ(l["totalAmount"], want[5]);
      // Every stored line passes the rule that recomputes quantity x unit price.
      const auto q = util::Decimal::parse(l["quantity"].get<std::string>());
      const auto p = util::Decimal::parse(l["unitPrice"].get<std::string>());
      EXPECT_EQ((*q * *p).round_dp(2, util::RoundingMode::HalfAwayFromZero),
                *util::Decimal::parse(l["subtotalAmount"].get<std::string>()));
    }
  }
}

TEST_F(Drafts, RefusedCreationsWriteNothingAndKeepTheCounter) {
  db.exec("UPDATE companies SET last_invoice_number = 41 WHERE id = 'co-a'");
  lock(kA, "2025-03");
  const double huge = 1e15;
  struct Case {
    Json in;
    Json refusal;
  };
  auto with = [](Json in, const char* key, Json value) {
    in[key] = std::move(value);
    return in;
  };
  const Json one = Json::array({line("Servicii", 1, 100, 21)});
  const Case cases[] = {
      {input(Json::array()), validation("Factura trebuie să aibă cel puțin o linie.")},
      {input(Json::array({line("X", 1, 1, 7)})),
       validation("Cotă TVA invalidă: 7%. Valori permise: 0, 5, 9, 11, 19, 21.")},
      {input(Json::array({line("X", 1, 1, 7.5)})),
       validation("Cotă TVA invalidă: 7.5%. Valori permise: 0, 5, 9, 11, 19, 21.")},
      {input(Json::array({line("X", 1, 1, 19)}), "2025-08-01"),
       validation("Cota TVA 19% nu mai este validă pentru facturi emise de la 01.08.2025 "
                  "(Legea 141/2025) — folosiți 21% sau 11%.")},
      {input(Json::array({line("X", 1, 1, 5, "E")}), "2025-8-1"),
       validation("Cota TVA 5% nu mai este validă pentru facturi emise de la 01.08.2025 "
                  "(Legea 141/2025) — folosiți 21% sau 11%.")},
      {input(Json::array({line("X", 1, 1, 9)}), "2026-08-01"),
       validation("Cota TVA 9% nu mai este validă pentru facturi emise de la 01.08.2026 "
                  "(Legea 141/2025) — folosiți 21% sau 11%.")},
      {input(Json::array({line("Bun", 1, 1, 21), line("Rău", -1, -1, 21)})),
       validation("Cantitate negativă pe linia 'Rău' — pentru corecții folosiți stornarea.")},
      {input(Json::array({line("Rău", 1, -0.01, 21)})),
       validation("Preț unitar negativ pe linia 'Rău' — pentru corecții folosiți stornarea.")},
      // Amounts beyond the exact decimal range are refused, naming the line.
      {input(Json::array({line("Mic", 1, 1, 21), line("Uriaș", huge, huge, 21)})),
       validation("Valori prea mari pe linia 2 ('Uriaș') — suma depășește domeniul de calcul.")},
      // Beyond what the decimal type holds, a value used to be read as 0 (a 0.00 invoice).
      {input(Json::array({line("Mic", 1, 1, 21), line("Q", 1e29, 1, 21)})),
       validation("Valori prea mari pe linia 2 ('Q') — suma depășește domeniul de calcul.")},
      {input(Json::array({line("P", 1, 1e308, 21)})),
       validation("Valori prea mari pe linia 1 ('P') — suma depășește domeniul de calcul.")},
      {input(Json::array({line("Z", 1, 12345678901234567890123456789012345678901234567890.0, 21)})),
       validation("Valori prea mari pe linia 1 ('Z') — suma depășește domeniul de calcul.")},
      {with(input(one), "paymentMeansCode", "031"), validation("Cod mod de plată invalid: 031")},
      {with(input(one), "paymentMeansCode", "1"), validation("Cod mod de plată invalid: 1")},
      {with(input(one), "invoiceKind", "Advance"),
       validation("Tip factură invalid: 'Advance'. Valori permise: standard, advance.")},
      {input(one, "2025-8-01"),
       validation("Data facturii este invalidă (aștept formatul AAAA-LL-ZZ).")},
      // Before 2025-08-01 at the rate of its day, so that the lock is what refuses it.
      {input(Json::array({line("Servicii", 1, 100, 19)}), "2025-03-10"),
       validation("Factura are data într-o perioadă blocată (martie 2025, declarație depusă) — "
                  "modificarea necesită "
                  "declarație rectificativă. Deblocați perioada pentru a continua.")},
      // A customer must be a contact of the invoicing company.
      {input(one, "2026-01-15", kA, kCustomerB), not_found()},
      {input(one, "2026-01-15", kA, "nobody"), not_found()},
      {input(one, "2026-01-15", "no-company", kCustomerA), not_found()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in.dump());
    EXPECT_EQ(fails("create_invoice_draft", {{"input", c.in}}), c.refusal);
    EXPECT_EQ(counter(), 41);
    EXPECT_EQ(count("SELECT COUNT(*) FROM invoices"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM invoice_line_items"), 0);
  }
  // A number already taken fails inside the transaction: the counter's advance is undone.
  db.exec(
      "INSERT INTO invoices (id, company_id, contact_id, series, number, full_number, "
      "issue_date, due_date, subtotal_amount, vat_amount, total_amount) VALUES ('old', 'co-a', "
      "'ct-a', 'FACT', 42, 'FACT-0042', '2026-01-01', '2026-01-01', '0', '0', '0')");
  EXPECT_EQ(fails("create_invoice_draft", {{"input", input(one)}}), database());
  EXPECT_EQ(counter(), 41);
}

TEST_F(Drafts, NumbersComeFromTheCompanysOneCounter) {
  db.exec("UPDATE companies SET last_invoice_number = 41 WHERE id = 'co-a'");
  const Json first = create_simple();
  EXPECT_EQ(first["number"], 42);
  EXPECT_EQ(first["fullNumber"], "FACT-0042");
  EXPECT_EQ(first["status"], "DRAFT");
  EXPECT_EQ(first["currency"], "RON");
  EXPECT_EQ(first["paymentMeansCode"], "30");
  EXPECT_EQ(first["invoiceKind"], "standard");
  EXPECT_EQ(first["exchangeRate"], nullptr);
  EXPECT_EQ(first["createdAt"], first["updatedAt"]);

  Json in = input(Json::array({line("X", 1, 1, 21)}));
  in["series"] = "AB";
  in["exchangeRate"] = 4.9712;
  in["invoiceKind"] = "advance";
  in["paymentMeansCode"] = "42";
  const Json second = create(in);
  EXPECT_EQ(second["fullNumber"], "AB-0043");
  EXPECT_EQ(second["exchangeRate"], 4.9712);
  EXPECT_EQ(second["invoiceKind"], "advance");
  EXPECT_EQ(second["paymentMeansCode"], "42");
  EXPECT_EQ(counter(), 43);

  const Json d = detail(first["id"]);
  ASSERT_EQ(d["events"].size(), 1u);
  EXPECT_EQ(d["events"][0]["eventType"], "CREATED");
  EXPECT_EQ(d["events"][0]["message"], "Factură creată ca ciornă");
  EXPECT_EQ(d["events"][0]["createdAt"], first["createdAt"]);
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_log WHERE action = 'invoice_created' AND "
                  "entity_type = 'invoice' AND company_id = 'co-a'"),
            2);
  db.exec("UPDATE companies SET last_invoice_number = 12344 WHERE id = 'co-a'");
  EXPECT_EQ(create_simple()["fullNumber"], "FACT-12345");
}

TEST_F(Drafts, AFailedAuditEntryNeverFailsTheCreation) {
  db.exec(
      "CREATE TRIGGER refuse_audit BEFORE INSERT ON audit_log BEGIN SELECT RAISE(ABORT, 'no'); "
      "END");
  const Json inv = create_simple();
  EXPECT_EQ(detail(inv["id"])["lines"].size(), 1u);
  EXPECT_EQ(counter(), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_log"), 0);
}

TEST_F(Drafts, ParallelCreationsGetDistinctConsecutiveNumbers) {
  constexpr int kCreators = 16;
  std::vector<std::int64_t> numbers(kCreators, 0);
  std::vector<std::thread> threads;
  for (int i = 0; i < kCreators; ++i) {
    threads.emplace_back([&, i] {
      Answer a =
          call("create_invoice_draft", {{"input", input(Json::array({line("X", 1, 1, 21)}))}});
      if (a.ok) numbers[i] = a.value()["number"].get<std::int64_t>();
    });
  }
  for (auto& t : threads) t.join();
  const std::set<std::int64_t> distinct(numbers.begin(), numbers.end());
  EXPECT_EQ(distinct.size(), static_cast<std::size_t>(kCreators));
  EXPECT_EQ(*distinct.begin(), 1);
  EXPECT_EQ(*distinct.rbegin(), kCreators);
  EXPECT_EQ(counter(), kCreators);
}

TEST_F(Drafts, GetInvoiceIsScopedToTheCompany) {
  const Json inv = create_simple();
  EXPECT_EQ(fails("get_invoice", {{"id", inv["id"]}, {"companyId", kB}}), not_found());
  EXPECT_EQ(fails("get_invoice", {{"id", "none"}, {"companyId", kA}}), not_found());
  const Json d = detail(inv["id"]);
  EXPECT_EQ(d["invoice"], inv);
  std::vector<std::string> keys;
  for (const auto& [key, value] : d["invoice"].items()) keys.push_back(key);
  const std::vector<std::string> expected = {"id",
                                             "companyId",
                                             "contactId",
                                             "series",
                                             "number",
                                             "fullNumber",
                                             "issueDate",
                                             "dueDate",
                                             "currency",
                                             "exchangeRate",
                                             "subtotalAmount",
                                             "vatAmount",
                                             "totalAmount",
                                             "payableAmount",
                                             "status",
                                             "anafUploadId",
                                             "anafIndex",
                                             "anafSubmittedAt",
                                             "anafValidatedAt",
                                             "anafRejectedAt",
                                             "xmlPath",
                                             "pdfPath",
                                             "signatureXmlPath",
                                             "rejectionReason",
                                             "rejectionCode",
                                             "notes",
                                             "paymentMeansCode",
                                             "invoiceKind",
                                             "stornoOfInvoiceId",
                                             "createdAt",
                                             "updatedAt"};
  EXPECT_EQ(keys, expected);
  // Every key of the record is written, absent values as null.
  for (const char* key : {"anafUploadId", "xmlPath", "notes", "stornoOfInvoiceId"}) {
    EXPECT_TRUE(d["invoice"].contains(key) && d["invoice"][key].is_null()) << key;
  }
}

TEST_F(Drafts, UpdateRewritesDraftsUnderTheSameRules) {
  const Json inv = create_simple();
  const std::string id = inv["id"];
  auto update = [&](Json in) {
    return call("update_invoice_draft", {{"id", id}, {"companyId", kA}, {"input", std::move(in)}});
  };
  Json in = input(Json::array({line("A", 1, 0.5, 21), line("B", 1, 100, 21, "AE")}));
  in["series"] = "ZZ";
  in["invoiceKind"] = "advance";
  in["notes"] = "nou";
  Answer a = update(in);
  ASSERT_TRUE(a.ok) << a.json;
  const Json updated = a.value();
  EXPECT_EQ(updated["fullNumber"], inv["fullNumber"]);
  EXPECT_EQ(updated["invoiceKind"], "standard");
  EXPECT_EQ(updated["subtotalAmount"], "100.5");
  EXPECT_EQ(updated["vatAmount"], "0.11");
  EXPECT_EQ(updated["totalAmount"], "100.61");
  EXPECT_EQ(updated["notes"], "nou");
  const Json d = detail(id);
  ASSERT_EQ(d["lines"].size(), 2u);
  EXPECT_EQ(d["lines"][1]["vatRate"], "0");
  EXPECT_EQ(d["events"].size(), 1u);  // an update writes no event
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_log WHERE action = 'invoice_updated'"), 1);

  lock(kA, "2025-05");
  struct Case {
    Json in;
    Json refusal;
  };
  const Case cases[] = {
      // One rule for new and edited drafts: a negative price is refused by both.
      {input(Json::array({line("Rău", 1, -5, 21)})),
       validation("Preț unitar negativ pe linia 'Rău' — pentru corecții folosiți stornarea.")},
      {input(Json::array({line("X", 1, 1, 21)}), "2025-05-02"),
       validation("Factura are data într-o perioadă blocată (mai 2025, declarație depusă) — "
                  "modificarea necesită "
                  "declarație rectificativă. Deblocați perioada pentru a continua.")},
      {input(Json::array()), validation("Factura trebuie să aibă cel puțin o linie.")},
      {input(Json::array({line("X", 1, 1e15, 21), line("Y", 1e15, 1e15, 21)})),
       validation("Valori prea mari pe linia 2 ('Y') — suma depășește domeniul de calcul.")},
      {input(Json::array({line("X", 1, 1, 21)}), "2026-01-15", kA, kCustomerB), not_found()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in.dump());
    Answer refused = update(c.in);
    ASSERT_FALSE(refused.ok);
    EXPECT_EQ(refused.value(), c.refusal);
    EXPECT_EQ(detail(id)["lines"], d["lines"]);
  }
  EXPECT_EQ(fails("update_invoice_draft", {{"id", id}, {"companyId", kB}, {"input", in}}),
            not_found());
  set_status(id, "SUBMITTED");
  EXPECT_EQ(update(in).value(),
            validation("Factura nu este schiță (status curent: SUBMITTED). Doar ciornele pot fi "
                       "modificate."));
}

// A write transaction held by another connection makes the command wait after its own
// checks; the status changes meanwhile, as a submission starting at that moment would.
template <class Body>
Answer race_with_submission(testing::MigratedDb& db, const std::string& id, Body body) {
  auto holder = db.pool->acquire();
  holder->exec("BEGIN IMMEDIATE");
  Answer answer;
  std::thread t([&] { answer = body(); });
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  holder->exec("UPDATE invoices SET status = 'QUEUED' WHERE id = '" + id + "'");
  holder->exec("COMMIT");
  t.join();
  return answer;
}

TEST_F(Drafts, ADraftThatLeavesDraftMeanwhileIsNeitherRewrittenNorDeleted) {
  const std::string id = create_simple()["id"];
  Answer a = race_with_submission(db, id, [&] {
    return call(
        "update_invoice_draft",
        {{"id", id}, {"companyId", kA}, {"input", input(Json::array({line("Alt", 5, 5, 21)}))}});
  });
  EXPECT_EQ(a.value(), validation("Factura nu este schiță (status curent: QUEUED). Doar ciornele "
                                  "pot fi modificate."));
  EXPECT_EQ(text("SELECT name FROM invoice_line_items WHERE invoice_id = '" + id + "'"),
            "Servicii");

  set_status(id, "DRAFT");
  a = race_with_submission(db, id, [&] {
    return call("delete_invoice", {{"id", id}, {"companyId", kA}});
  });
  EXPECT_EQ(a.value(), validation("Se pot șterge doar ciornele. Pentru facturile trimise "
                                  "folosiți Storno."));
  EXPECT_EQ(count("SELECT COUNT(*) FROM invoices WHERE id = '" + id + "'"), 1);
}

TEST(VatRateSwitch, RatesByIssueDate) {
  struct Case {
    const char* date;
    double rate;
    bool refused;
  };
  const Case cases[] = {
      {"2025-07-31", 19, false},
      {"2025-08-01", 19, true},
      {"2025-08-01", 5, true},
      {"2025-07-31", 5, false},
      {"2026-07-31", 9, false},
      {"2026-08-01", 9, true},
      {"2030-01-01", 21, false},
      {"2030-01-01", 11, false},
      {"2030-01-01", 0, false},
      {"", 19, false},
      {"2025-8-1", 19, true},
      {"2025-08-01", 18.9995, true},
      // The rates of 2025-08-01 are refused before it.
      {"2025-07-31", 21, true},
      {"2025-07-31", 11, true},
      {"2025-08-01", 21, false},
      {"2023-03-01", 9, false},
      {"", 21, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(db::check_vat_rate_for_date(c.date, c.rate), c.refused) << c.date << " " << c.rate;
  }
}

}  // namespace
}  // namespace tovanel
