// Cash receipts through the commands: the checks, numbering per company and series under
// concurrent creators, numbers never reused after a delete, and the printed form read back
// with poppler's tools.

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/command_output.hpp"
#include "support/invoice_backend.hpp"

namespace tovanel {
namespace {

using util::Json;

std::string run(const std::string& command) { return tovanel::testing::command_output(command); }

bool contains(const std::string& haystack, std::string_view needle) {
  return haystack.find(needle) != std::string::npos;
}

class Receipts : public testing::InvoiceBackend {
 protected:
  static Json input(Json extra = Json::object()) {
    Json in = {{"amount", "100.50"}, {"issueDate", "2026-03-01"}, {"payerName", "Ion Popescu"}};
    for (auto& [k, v] : extra.items()) in[k] = v;
    return in;
  }
  Answer create(Json extra = Json::object(), const char* company = kA) {
    return call("create_receipt", {{"companyId", company}, {"input", input(std::move(extra))}});
  }
  Json made(Json extra = Json::object(), const char* company = kA) {
    Answer a = create(std::move(extra), company);
    EXPECT_TRUE(a.ok) << a.json;
    return a.ok ? a.value() : Json();
  }
};

TEST_F(Receipts, InputIsCheckedInOrder) {
  struct Case {
    Json extra;
    const char* text;
  };
  const Case cases[] = {
      {{{"amount", "12,50"}}, "Sumă invalidă — folosiți formatul 1234.56"},
      {{{"amount", ""}}, "Sumă invalidă — folosiți formatul 1234.56"},
      {{{"amount", "abc"}}, "Sumă invalidă — folosiți formatul 1234.56"},
      {{{"amount", "0"}, {"issueDate", " "}}, "Suma trebuie să fie pozitivă."},
      {{{"amount", "-5"}}, "Suma trebuie să fie pozitivă."},
      {{{"issueDate", "   "}}, "Data emiterii este obligatorie."},
      {{{"payerName", "  "}}, "Specificați plătitorul (contact sau nume)."},
      {{{"payerName", nullptr}, {"contactId", kCustomerB}},
       "Partenerul ales nu aparține companiei."},
      {{{"invoiceId", "nope"}}, "Factura aleasă nu aparține companiei."},
  };
  for (const Case& c : cases) {
    Answer a = create(c.extra);
    EXPECT_FALSE(a.ok) << c.extra.dump();
    EXPECT_EQ(a.value(), validation(c.text)) << c.extra.dump();
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM receipts"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM receipt_counters"), 0);

  const Json r = made({{"amount", " 1500 "}, {"issueDate", " 2026-03-02 "}});
  EXPECT_EQ(r["amount"], "1500");
  EXPECT_EQ(r["issueDate"], "2026-03-02");
  EXPECT_EQ(r["series"], "CH");
  EXPECT_EQ(r["currency"], "RON");
  EXPECT_TRUE(r["pdfPath"].is_null());
  EXPECT_EQ(made({{"payerName", nullptr}, {"contactId", kCustomerA}})["contactId"], kCustomerA);
  EXPECT_EQ(fails("get_receipt", {{"id", r["id"]}, {"companyId", kB}}), not_found());
  EXPECT_EQ(fails("delete_receipt", {{"id", r["id"]}, {"companyId", kB}}), not_found());
}

TEST_F(Receipts, NumbersRunPerCompanyAndSeriesAndAreNeverReused) {
  EXPECT_EQ(made()["number"], 1);
  EXPECT_EQ(made()["number"], 2);
  EXPECT_EQ(made({{"series", "B"}})["number"], 1);
  EXPECT_EQ(made({{"series", ""}})["number"], 1) << "the empty series is a series of its own";
  EXPECT_EQ(made({}, kB)["number"], 1);
  const Json third = made();
  EXPECT_EQ(third["number"], 3);
  ok("delete_receipt", {{"id", third["id"]}, {"companyId", kA}});
  EXPECT_EQ(made()["number"], 4) << "the deleted last number stays used";
  EXPECT_EQ(fails("delete_receipt", {{"id", third["id"]}, {"companyId", kA}}), not_found());
  // The unique key is the last guard against a shared number.
  EXPECT_FALSE([&] {
    try {
      db.exec(
          "INSERT INTO receipts (id, company_id, series, number, amount, issue_date) "
          "VALUES ('dup', 'co-a', 'CH', 4, '1', '2026-01-01')");
      return true;
    } catch (...) {
      return false;
    }
  }());
  const Json list = ok("list_receipts", {{"companyId", kA}});
  ASSERT_EQ(list.size(), 5u);
  EXPECT_EQ(list[0]["number"], 4) << "newest first, higher number first within a second";
  EXPECT_EQ(ok("list_receipts", {{"companyId", "none"}}), Json::array());
}

TEST_F(Receipts, EightConcurrentCreatorsNeverShareANumber) {
  constexpr int kThreads = 8;
  constexpr int kEach = 25;
  std::vector<std::thread> threads;
  std::vector<std::vector<std::int64_t>> numbers(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        Answer a = create();
        if (a.ok) numbers[t].push_back(a.value()["number"].get<std::int64_t>());
      }
    });
  }
  for (auto& th : threads) th.join();
  std::set<std::int64_t> seen;
  for (const auto& list : numbers) seen.insert(list.begin(), list.end());
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kThreads * kEach));
  EXPECT_EQ(*seen.begin(), 1);
  EXPECT_EQ(*seen.rbegin(), kThreads * kEach);
}

TEST_F(Receipts, PrintedFormIsAnA5LandscapePageWithTheAmountInWords) {
  ASSERT_EQ(std::system("command -v pdftotext >/dev/null && command -v pdfinfo >/dev/null"), 0)
      << "poppler-utils missing: run scripts/install-deps";
  db.exec(
      "UPDATE companies SET legal_name = 'Țesătoria Brașov SRL', city = 'Brașov' WHERE id = "
      "'co-a'");
  const std::string invoice = create_simple()["id"];
  const Json r = made({{"amount", "1234567.891"},
                       {"invoiceId", invoice},
                       {"payerName", "Ștefan Îonescu"},
                       {"notes", "  avans  "}});
  const std::string path = ok("generate_receipt_pdf", {{"id", r["id"]}, {"companyId", kA}});
  const std::filesystem::path expected = std::filesystem::path(db.dir.path()) / "xdg" /
                                         "com.vardoni.zelvoran" / "receipts" / "co-a" /
                                         (r["id"].get<std::string>() + ".pdf");
  EXPECT_EQ(path, expected.string());
  EXPECT_EQ(ok("get_receipt", {{"id", r["id"]}, {"companyId", kA}})["pdfPath"], path);

  const std::string info = run("pdfinfo '" + path + "'");
  EXPECT_TRUE(contains(info, "Title:           Chitanță")) << info;
  EXPECT_TRUE(contains(info, "Pages:           1")) << info;
  EXPECT_TRUE(contains(info, "595.276 x 419.528 pts")) << info;
  const std::string fonts = run("pdffonts '" + path + "'");
  EXPECT_TRUE(contains(fonts, "LiberationSans-Bold")) << fonts;
  const std::string text = run("pdftotext -enc UTF-8 '" + path + "' -");
  for (const char* expect :
       {"Țesătoria Brașov SRL", "CUI: RO11223342", "CHITANȚĂ Nr. CH-1", "Data: 01.03.2026",
        "Am primit de la: Ștefan Îonescu", "Suma: 1.234.567,89 RON (",
        "Contravaloare factură: FACT-0001", "Observații:", "avans",
        "Casier / Plătitor:", "Primitor / Semnătură:"}) {
    EXPECT_TRUE(contains(text, expect)) << expect << "\n" << text;
  }
  // The amount in words wraps inside the page: read it with its line breaks as blanks.
  std::string flat = text;
  std::replace(flat.begin(), flat.end(), '\n', ' ');
  EXPECT_TRUE(contains(flat, "de lei și optzeci și nouă de bani")) << text;

  // Neither a payer name nor a readable contact prints a dash; no notes, no invoice line.
  const Json plain = made({{"payerName", nullptr}, {"contactId", kCustomerA}, {"amount", "0.5"}});
  db.exec("UPDATE receipts SET contact_id = 'ct-b' WHERE id = '" + plain["id"].get<std::string>() +
          "'");
  // A VAT payer whose code is stored as digits is printed with the "RO" of its VAT code.
  db.exec("UPDATE companies SET cui = '11223342', vat_payer = 1 WHERE id = 'co-a'");
  const std::string second = ok("generate_receipt_pdf", {{"id", plain["id"]}, {"companyId", kA}});
  const std::string text2 = run("pdftotext -enc UTF-8 '" + second + "' -");
  EXPECT_TRUE(contains(text2, "CUI: RO11223342")) << text2;
  EXPECT_TRUE(contains(text2, "Am primit de la: —")) << text2;
  EXPECT_TRUE(contains(text2, "Suma: 0,50 RON (zero lei și cincizeci de bani).")) << text2;
  EXPECT_FALSE(contains(text2, "Contravaloare")) << text2;
  EXPECT_FALSE(contains(text2, "Observații")) << text2;

  EXPECT_EQ(fails("generate_receipt_pdf", {{"id", r["id"]}, {"companyId", kB}}), not_found());
}

}  // namespace
}  // namespace tovanel
