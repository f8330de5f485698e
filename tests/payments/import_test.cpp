#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "commands/payments/received_import.hpp"
#include "db/payments/received.hpp"
#include "support/backend.hpp"
#include "support/zip_fixture.hpp"

namespace tovanel {
namespace {

namespace fs = std::filesystem;
using testing::message_zip;

// A sample as the authority delivers it to the company of these tests.
std::string read_sample(const std::string& name) {
  return testing::addressed_to(testing::read_sample(name), "RO11223342");
}

class ReceivedImport : public ::testing::Test {
 protected:
  ReceivedImport() {
    db.exec(
        "INSERT INTO companies (id, cui, legal_name, address, city, county) VALUES "
        "('co-a', 'RO11223342', 'Alfa SRL', 'Str. 1', 'Cluj', 'CJ')");
  }

  ReceivedImportResult import(const std::string& id, const std::string& zip) {
    return import_received_archive(*db.pool, root, "co-a", "RO11223342",
                                   {id, "idx-" + id, "2025-03-04 10:00"}, zip);
  }

  std::int64_t count(const std::string& table) {
    return db.scalar("SELECT COUNT(*) FROM " + table);
  }

  testing::MigratedDb db;
  fs::path root = db.dir.path() / "archive";
};

TEST_F(ReceivedImport, StoresRowFilesAndVatLinesOfEachSample) {
  const char* samples[] = {"ubl_b2g_example1.xml", "ubl_b2g_example3.xml", "ubl_b2g_example5.xml",
                           "exemple_Invoice_CreditNote/creditNote_ex.xml",
                           "exemple_Invoice_CreditNote/eInvoice_ex.xml"};
  int n = 0;
  for (const char* name : samples) {
    SCOPED_TRACE(name);
    const std::string xml = read_sample(name);
    const std::string zip = message_zip(xml);
    const std::string id = "msg" + std::to_string(++n);
    const auto r = import(id, zip);
    ASSERT_EQ(r.outcome, ReceivedImportOutcome::Imported);
    const auto row = db::fetch_received_invoice(*db.pool, *r.received_invoice_id, "co-a");
    EXPECT_EQ(row.anaf_download_id, id);
    EXPECT_EQ(row.anaf_index, "idx-" + id);
    EXPECT_EQ(row.status, "NEW");
    EXPECT_EQ(row.issuer_cui, r.parsed->issuer_cui);
    EXPECT_EQ(row.total_amount, r.parsed->total_amount);
    EXPECT_EQ(row.issue_date, r.parsed->issue_date);
    EXPECT_EQ(row.net_amount, r.parsed->net_amount);
    EXPECT_EQ(row.vat_amount, r.parsed->vat_amount);
    EXPECT_EQ(row.vat_amount_document, r.parsed->vat_amount_document);
    EXPECT_EQ(row.series, r.parsed->series);
    EXPECT_EQ(row.number, r.parsed->number);
    // Every subtotal is kept: another state's VAT apart from the lines the returns read.
    EXPECT_EQ(row.vat_lines.size() + row.foreign_vat.size(), r.parsed->vat_lines.size());
    const fs::path dir = root / "received" / "RO11223342" / "2025" / id;
    EXPECT_EQ(row.xml_path, (dir / "invoice.xml").string());
    std::ifstream in(row.xml_path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), xml);
    EXPECT_EQ(fs::file_size(dir / "original.zip"), zip.size());
  }
  EXPECT_EQ(count("received_invoices"), 5);
}

// The document's own number is stored; a foreign invoice that gives no rate asks the bank
// for the rate of its issue date, and one the bank has no rate for is stored without.
TEST_F(ReceivedImport, StoresTheNumberAndTheBanksRateWhenTheDocumentGivesNone) {
  std::vector<std::string> asked;
  std::optional<double> answer = 4.9495;
  const auto lookup = [&](const std::string& currency, const std::string& date) {
    asked.push_back(currency + " " + date);
    return answer;
  };
  const auto stored = [&](const std::string& message, const char* sample) {
    const auto r = import_received_archive(*db.pool, root, "co-a", "RO11223342",
                                           {message, std::nullopt, "2025-03-04"},
                                           message_zip(read_sample(sample)), lookup);
    EXPECT_EQ(r.outcome, ReceivedImportOutcome::Imported);
    return db::fetch_received_invoice(*db.pool, r.received_invoice_id.value_or(""), "co-a");
  };
  auto lei = stored("m1", "ubl_b2g_example1.xml");
  EXPECT_EQ(lei.number, "12115118");
  EXPECT_FALSE(lei.series);
  EXPECT_FALSE(lei.exchange_rate);
  // Its rate derives from its two VAT totals.
  EXPECT_TRUE(stored("m2", "ubl_b2g_example3.xml").exchange_rate);
  EXPECT_TRUE(asked.empty());
  auto euro = stored("m3", "ubl-tc434-creditnote1.xml");
  EXPECT_EQ(asked, std::vector<std::string>{"EUR 2019-09-23"});
  EXPECT_DOUBLE_EQ(euro.exchange_rate.value_or(0), 4.9495);
  EXPECT_EQ(euro.total_amount, "-100.11");
  answer.reset();
  // The rate read for it is kept: a document of the same day takes it without asking.
  EXPECT_DOUBLE_EQ(stored("m4", "ubl-tc434-creditnote1.xml").exchange_rate.value_or(0), 4.9495);
  EXPECT_EQ(asked.size(), 1u);
  db.exec("DELETE FROM bnr_rates");
  EXPECT_FALSE(stored("m5", "ubl-tc434-creditnote1.xml").exchange_rate);
}

TEST_F(ReceivedImport, SecondImportOfAMessageWritesNothing) {
  const std::string zip = message_zip(read_sample("ubl_b2g_example1.xml"));
  ASSERT_EQ(import("m1", zip).outcome, ReceivedImportOutcome::Imported);
  const auto lines = count("received_invoice_vat_lines");
  EXPECT_EQ(import("m1", zip).outcome, ReceivedImportOutcome::Duplicate);
  EXPECT_EQ(count("received_invoices"), 1);
  EXPECT_EQ(count("received_invoice_vat_lines"), lines);

  // Concurrent imports of the same messages: each stored exactly once.
  std::vector<std::thread> threads;
  std::atomic<int> imported{0};
  for (int t = 0; t < 2; ++t) {
    threads.emplace_back([&] {
      for (int m = 0; m < 3; ++m) {
        if (import("c" + std::to_string(m), zip).outcome == ReceivedImportOutcome::Imported)
          ++imported;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(imported.load(), 3);
  EXPECT_EQ(count("received_invoices"), 4);
}

TEST_F(ReceivedImport, RefusedAndEmptyMessagesWriteNothing) {
  const std::string zip = message_zip(read_sample("ubl_b2g_example1.xml"));
  for (const char* id : {"..", ".", "../../x", "a/b", "a\\b", ""}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(import(id, zip).outcome, ReceivedImportOutcome::PathRefused);
  }
  EXPECT_EQ(import("sig-only", message_zip("<Invoice/>", "semnatura.xml")).outcome,
            ReceivedImportOutcome::NoXml);
  EXPECT_EQ(import("junk", "not a zip").outcome, ReceivedImportOutcome::NoXml);
  EXPECT_EQ(count("received_invoices"), 0);
  EXPECT_FALSE(fs::exists(root / "received"));
  // Folder names keep letters, digits, '-', '_' and '.', at most 64.
  EXPECT_EQ(sanitize_path_component("RO 123/45"), "RO12345");
  EXPECT_EQ(sanitize_path_component("Ștefan-1_a.b!"), "Ștefan-1_a.b");
  EXPECT_EQ(sanitize_path_component(std::string(70, '9')).size(), 64u);
}

TEST_F(ReceivedImport, FailedVatLineRollsBackRowAndFiles) {
  // The second VAT line of example 1 cannot be stored.
  db.exec(
      "CREATE TRIGGER refuse_line BEFORE INSERT ON received_invoice_vat_lines "
      "WHEN (SELECT COUNT(*) FROM received_invoice_vat_lines) >= 1 "
      "BEGIN SELECT RAISE(ABORT, 'disk says no'); END");
  const auto r = import("m1", message_zip(read_sample("ubl_b2g_example1.xml")));
  EXPECT_EQ(r.outcome, ReceivedImportOutcome::Failed);
  EXPECT_EQ(count("received_invoices"), 0);
  EXPECT_EQ(count("received_invoice_vat_lines"), 0);
  const fs::path dir = root / "received" / "RO11223342" / "2025" / "m1";
  EXPECT_FALSE(fs::exists(dir / "invoice.xml"));
  EXPECT_FALSE(fs::exists(dir / "original.zip"));
  // Nothing was taken: the same message imports once the fault is gone.
  db.exec("DROP TRIGGER refuse_line");
  EXPECT_EQ(import("m1", message_zip(read_sample("ubl_b2g_example1.xml"))).outcome,
            ReceivedImportOutcome::Imported);
}

TEST_F(ReceivedImport, UnwritableArchiveFolderLeavesNoRow) {
  fs::create_directories(root);
  std::ofstream(root / "received") << "a file where the folder should be";
  const auto r = import("m1", message_zip(read_sample("ubl_b2g_example1.xml")));
  EXPECT_EQ(r.outcome, ReceivedImportOutcome::Failed);
  EXPECT_EQ(count("received_invoices"), 0);
}

}  // namespace
}  // namespace tovanel
