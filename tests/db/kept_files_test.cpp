// A data folder moved whole (to another disk, another machine) keeps every document its
// books name: the paths inside it are stored relative to it, those of earlier builds too,
// whether the folder was moved before their rows were rewritten or after.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/catalogue.hpp"
#include "core/kept_file.hpp"
#include "core/paths.hpp"
#include "db/pool/kept_paths.hpp"
#include "db/pool/migrate.hpp"
#include "db/pool/pool.hpp"
#include "ipc/invoke.hpp"
#include "state/app_state.hpp"
#include "support/test_env.hpp"
#include "util/hash.hpp"
#include "util/json.hpp"

namespace tovanel {
namespace {

namespace fs = std::filesystem;
using util::Json;

std::string kept_sample(const std::string& name) {
  std::ifstream in(std::string(TOVANEL_VALIDATION_DIR) + "/samples/" + name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void kept_write(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// The books of a build that stored absolute paths: an issued invoice's XML and PDF with
// their fingerprints, a received invoice's XML and PDF, a receipt's PDF.
void write_old_books(const fs::path& folder) {
  const std::string xml = kept_sample("oasis-UBL-Invoice-2.1-Example.xml");
  const std::string pdf = "%PDF-1.4 factura";
  const fs::path issued = folder / "invoices" / "c1" / "i1.xml";
  const fs::path issued_pdf = folder / "invoices" / "c1" / "i1.pdf";
  const fs::path received = folder / "archive" / "received" / "RO1" / "r1" / "invoice.xml";
  const fs::path received_pdf = folder / "archive" / "received" / "RO1" / "r1" / "invoice.pdf";
  const fs::path receipt = folder / "receipts" / "CH-1.pdf";
  kept_write(issued, xml);
  kept_write(issued_pdf, pdf);
  kept_write(received, xml);
  kept_write(received_pdf, pdf);
  kept_write(receipt, "%PDF chitanta");
  auto pool = db::Pool::open(folder / "data.db");
  db::run_migrations(*pool, db::embedded_migrations());
  auto conn = pool->acquire();
  conn->exec(
      "INSERT INTO companies (id, cui, legal_name, address, city, county) VALUES "
      "('c1', 'RO12345678', 'Firma SRL', 'Str. 1', 'Cluj', 'CJ');"
      "INSERT INTO contacts (id, company_id, contact_type, cui, legal_name) VALUES "
      "('k1', 'c1', 'customer', 'RO1', 'Client SRL');"
      "INSERT INTO receipts (id, company_id, number, amount, issue_date) VALUES "
      "('ch1', 'c1', 1, '10.00', '2025-03-02')");
  conn->prepare(
          "INSERT INTO invoices (id, company_id, contact_id, series, number, full_number, "
          "issue_date, due_date, subtotal_amount, vat_amount, total_amount, status, xml_path, "
          "pdf_path, xml_sha256, xml_size, pdf_sha256, pdf_size) VALUES ('i1', 'c1', 'k1', 'F', "
          "1, 'F-0001', '2025-03-01', '2025-03-31', '100.00', '19.00', '119.00', 'DRAFT', ?1, "
          "?2, ?3, ?4, ?5, ?6)")
      .bind(1, issued.string())
      .bind(2, issued_pdf.string())
      .bind(3, util::to_hex(util::sha256(xml)))
      .bind(4, static_cast<std::int64_t>(xml.size()))
      .bind(5, util::to_hex(util::sha256(pdf)))
      .bind(6, static_cast<std::int64_t>(pdf.size()))
      .exec();
  conn->prepare(
          "INSERT INTO received_invoices (id, company_id, anaf_download_id, issuer_cui, "
          "issuer_name, total_amount, currency, issue_date, xml_path, pdf_path, status, "
          "exchange_rate) VALUES ('r1', 'c1', 'dl-1', 'RO1', 'Furnizor', '1729', 'EUR', "
          "'2009-12-15', ?1, ?2, 'NEW', 4.2282)")
      .bind(1, received.string())
      .bind(2, received_pdf.string())
      .exec();
  conn->prepare("UPDATE receipts SET pdf_path = ?1").bind(1, receipt.string()).exec();
  // An archive folder the user chose elsewhere keeps its absolute paths.
  conn->exec(
      "INSERT INTO received_invoices (id, company_id, anaf_download_id, issuer_cui, "
      "issuer_name, total_amount, currency, issue_date, xml_path, status) VALUES ('r2', 'c1', "
      "'dl-2', 'RO1', 'Furnizor', '5.00', 'RON', '2025-02-01', "
      "'/srv/arhiva/received/RO1/r2.xml', 'NEW')");
  // A generation since: the ledger's clock moved on, so a write now would stamp its months.
  conn->exec("UPDATE gl_source_changes SET tick = tick + 5 WHERE id = 1");
}

std::string kept_stamps(db::Pool& pool) {
  auto conn = pool.acquire();
  auto st = conn->prepare(
      "SELECT group_concat(company_id || month || changed_at, ',') FROM gl_source_months");
  return st.step() ? st.optional_text(0).value_or("") : "";
}

TEST(KeptFiles, AMovedDataFolderKeepsEveryDocument) {
  for (const bool rewritten_first : {true, false}) {
    SCOPED_TRACE(rewritten_first ? "rewritten, then moved" : "moved, then rewritten");
    const testing::TempDir root;
    const fs::path before = root.path() / "disc-vechi";
    const fs::path after = root.path() / "disc-nou";
    {
      const testing::ScopedEnv home("XDG_DATA_HOME", before.string());
      write_old_books(app_data_dir());
      if (rewritten_first) {
        auto pool = db::Pool::open(app_data_dir() / "data.db");
        EXPECT_EQ(db::relativize_kept_paths(*pool, app_data_dir()), 3u);
      }
    }
    fs::rename(before, after);
    const testing::ScopedEnv home("XDG_DATA_HOME", after.string());
    auto pool = db::Pool::open(app_data_dir() / "data.db");
    // A row a batch, as a pass stopped anywhere goes on: the ledger's stamps stay.
    const std::string stamps = kept_stamps(*pool);
    EXPECT_NE(stamps, "");
    db::KeptPathCursor cursor;
    std::size_t changed = 0;
    while (db::relativize_kept_paths_batch(*pool, app_data_dir(), cursor, changed, 1)) {
    }
    EXPECT_EQ(changed, rewritten_first ? 0u : 3u);
    EXPECT_EQ(kept_stamps(*pool), stamps);
    {
      auto conn = pool->acquire();
      auto st = conn->prepare(
          "SELECT xml_path FROM invoices UNION ALL SELECT pdf_path FROM invoices UNION ALL "
          "SELECT xml_path FROM received_invoices WHERE id = 'r1' UNION ALL SELECT pdf_path FROM "
          "received_invoices WHERE id = 'r1' UNION ALL SELECT pdf_path FROM receipts");
      while (st.step()) EXPECT_NE(st.text(0).front(), '/') << st.text(0);
    }

    {
      auto conn = pool->acquire();
      auto st = conn->prepare("SELECT xml_path FROM received_invoices WHERE id = 'r2'");
      ASSERT_TRUE(st.step());
      EXPECT_EQ(st.text(0), "/srv/arhiva/received/RO1/r2.xml");
    }

    Invoker invoker(nullptr, command_catalogue());
    invoker.app().manage(AppState(pool));
    set_session_user(*invoker.app().state(), {"u1", "tester", "admin"});
    auto call = [&](std::string_view cmd, Json args) {
      const Answer a = invoker.invoke(cmd, std::move(args));
      EXPECT_TRUE(a.ok) << cmd << ": " << a.json;
      return a.value();
    };
    EXPECT_EQ(call("verify_invoice_files", {{"id", "i1"}, {"companyId", "c1"}}),
              (Json{{"xml", "ok"}, {"pdf", "ok"}}));
    call("validate_invoice_xml", {{"invoiceId", "i1"}, {"companyId", "c1"}});
    EXPECT_EQ(call("reparse_received_vat", {{"companyId", "c1"}}), 1);
    // What the window reads: the paths it is handed lie in the moved folder.
    const Json invoice = call("get_invoice", {{"id", "i1"}, {"companyId", "c1"}});
    const Json received = call("get_received_invoice", {{"id", "r1"}, {"companyId", "c1"}});
    const Json receipt = call("get_receipt", {{"id", "ch1"}, {"companyId", "c1"}});
    for (const Json& path : {invoice["invoice"]["xmlPath"], invoice["invoice"]["pdfPath"],
                             received["xmlPath"], received["pdfPath"], receipt["pdfPath"]}) {
      ASSERT_TRUE(path.is_string()) << path.dump();
      const std::string text = path.get<std::string>();
      EXPECT_EQ(text.rfind(after.string(), 0), 0u) << text;
      EXPECT_NO_THROW(read_kept_file(text, kKeptFileMaxBytes, {app_data_dir()})) << text;
    }
  }
}

}  // namespace
}  // namespace tovanel
