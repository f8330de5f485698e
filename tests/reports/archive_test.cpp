#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "commands/reports/backup/feedback.hpp"
#include "support/command_fixture.hpp"

namespace tovanel {
namespace {

using util::Json;
namespace fs = std::filesystem;

void archive_write_file(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// The entry names of a ZIP, read back by Python's zipfile.
std::string zip_names(const fs::path& zip) {
  const std::string cmd =
      "python3 -c \"import sys,zipfile; print(' '.join(zipfile.ZipFile(sys.argv[1]).namelist()))\" "
      "'" +
      zip.string() + "'";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(cmd.c_str(), "r"), ::pclose);
  std::string out;
  char buf[4096];
  while (std::fgets(buf, sizeof buf, pipe.get())) out += buf;
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

class ArchiveTest : public testing::CommandFixture {
 protected:
  ArchiveTest() {
    backend.login("admin");
    db.exec(
        "INSERT INTO companies (id, cui, legal_name, address, city, county) VALUES "
        "('c1', 'RO12345678', 'Firma SRL', 'Str. 1', 'Cluj', 'CJ'), "
        "('c2', 'RO87654321', 'Alta SRL', 'Str. 2', 'Iasi', 'IS');"
        "INSERT INTO contacts (id, company_id, contact_type, legal_name) VALUES "
        "('k1', 'c1', 'customer', 'Client'), ('k2', 'c2', 'customer', 'Client');");
  }
  fs::path data_dir() { return db.dir.path() / "xdg" / "com.vardoni.zelvoran"; }

  void invoice(const std::string& id, const std::string& company, const std::string& number,
               const std::string& date, const std::string& xml, const std::string& pdf) {
    db.exec(
        "INSERT INTO invoices (id, company_id, contact_id, series, number, full_number, "
        "issue_date, due_date, subtotal_amount, vat_amount, total_amount, xml_path, pdf_path) "
        "VALUES ('" +
        id + "', '" + company + "', 'k" + company.substr(1) + "', 'F', " +
        std::to_string(db.scalar("SELECT COUNT(*) FROM invoices") + 1) + ", '" + number + "', '" +
        date + "', '" + date + "', '0', '0', '0', " + (xml.empty() ? "NULL" : "'" + xml + "'") +
        ", " + (pdf.empty() ? "NULL" : "'" + pdf + "'") + ")");
  }
};

TEST_F(ArchiveTest, IntegrityCountsMissingFilesStillUnderRetention) {
  std::tm tm{};
  const std::time_t now = std::time(nullptr);
  ::gmtime_r(&now, &tm);
  const int y = tm.tm_year + 1900;
  const fs::path present = data_dir() / "archive" / "sent" / "a.xml";
  archive_write_file(present, "");  // empty counts as present
  invoice("i1", "c1", "F-0001", std::to_string(y - 10) + "-01-01", present.string(), "");
  invoice("i2", "c1", "F-0002", std::to_string(y - 10) + "-12-31", "/nu/exista/b.xml", "");
  invoice("i3", "c1", "F-0003", std::to_string(y - 11) + "-12-31", "/nu/exista/c.xml", "");
  invoice("i4", "c2", "F-0004", std::to_string(y) + "-01-01", "/nu/exista/d.xml", "");
  const Json r = call("verify_archive_integrity", {{"companyId", "c1"}});
  EXPECT_EQ(r, Json::parse(R"({"checked":3,"missing":["/nu/exista/c.xml","/nu/exista/b.xml"],)"
                           R"("ok":false,"missingUnderRetention":1})"));
}

TEST_F(ArchiveTest, InvoiceZipTakesAllTheCompanysFilesUnderUniqueNames) {
  const fs::path dir = data_dir() / "invoices" / "c1";
  for (int i = 0; i < 3; ++i) archive_write_file(dir / (std::to_string(i) + ".xml"), "<x/>");
  archive_write_file(dir / "p.pdf", "%PDF");
  invoice("i1", "c1", "A/1-0001", "2025-01-01", (dir / "0.xml").string(), (dir / "p.pdf").string());
  invoice("i2", "c1", "A_1-0001", "2025-01-02", (dir / "1.xml").string(), "/lipsa.pdf");
  invoice("i3", "c1", "", "2025-01-03", (dir / "2.xml").string(), "");
  invoice("i4", "c2", "B-0001", "2025-01-04", (dir / "2.xml").string(), "");
  const std::string path = call("export_invoices_zip", {{"companyId", "c1"}}).get<std::string>();
  EXPECT_EQ(fs::path(path).parent_path(), data_dir());
  EXPECT_EQ(zip_names(path), "file.xml A_1-0001.xml A_1-0001_2.xml A_1-0001.pdf");
  EXPECT_EQ(refusal("export_invoices_zip", {{"companyId", ""}}),
            "Validation: Date invalide: Selectați o companie.");
}

TEST_F(ArchiveTest, MovingTheArchiveCopiesTheFolderInUseAndRewritesItsPaths) {
  const fs::path first = db.dir.path() / "A1";
  const fs::path second = db.dir.path() / "A2";
  archive_write_file(data_dir() / "archive" / "sent" / "2025" / "x.xml", "<x/>");
  invoice("i1", "c1", "F-0001", "2025-01-01",
          (data_dir() / "archive" / "sent" / "2025" / "x.xml").string(), "/elsewhere/x.pdf");
  call("change_archive_location", {{"newPath", first.string()}});
  // A file written into the folder in use comes along on the next move.
  archive_write_file(first / "received" / "r.xml", "<r/>");
  call("change_archive_location", {{"newPath", second.string()}});
  EXPECT_TRUE(fs::exists(second / "sent" / "2025" / "x.xml"));
  EXPECT_TRUE(fs::exists(second / "received" / "r.xml"));
  auto conn = state().pool().acquire();
  auto st = conn->prepare("SELECT xml_path, pdf_path FROM invoices");
  ASSERT_TRUE(st.step());
  EXPECT_EQ(st.text(0), second.string() + "/sent/2025/x.xml");
  EXPECT_EQ(st.text(1), "/elsewhere/x.pdf");

  struct Case {
    std::string path;
    std::string message;
  };
  const Case cases[] = {
      {(second / "sub").string(),
       "Noua locație nu poate fi arhiva curentă sau un director din interiorul ei."},
      {second.string(),
       "Noua locație nu poate fi arhiva curentă sau un director din interiorul ei."},
      {"relativ/x", "Calea trebuie să fie absolută."},
      {"//server/share", "Locațiile de rețea (UNC/SMB) nu sunt permise."},
      {(db.dir.path() / ".." / "x").string(), "Calea nu poate conține componente '..'."},
      {"/", "Cale invalidă."},
      {(db.dir.path() / "nu" / "exista").string(), "Calea părinte nu există."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(refusal("change_archive_location", {{"newPath", c.path}}),
              "Validation: Date invalide: " + c.message)
        << c.path;
  }
  EXPECT_EQ(call("get_archive_size"), Json(8));
}

TEST_F(ArchiveTest, PersonalDataExportHoldsChangesStillInTheLog) {
  db.exec("INSERT INTO settings(key, value) VALUES('marker', 'in-wal')");
  archive_write_file(data_dir() / "receipts" / "CH-1.pdf", "%PDF");
  const fs::path dest = db.dir.path() / "date.zip";
  const Json r = call("export_all_my_data", {{"destPath", dest.string()}});
  EXPECT_EQ(r["path"], dest.string());
  EXPECT_EQ(r["bytes"].get<std::uint64_t>(), fs::file_size(dest));
  // The database copy is the first entry, the folders after it.
  EXPECT_EQ(zip_names(dest), "data.db receipts/CH-1.pdf README.txt");
  const fs::path out = db.dir.path() / "unzipped";
  ASSERT_EQ(
      std::system(("unzip -q '" + dest.string() + "' data.db -d '" + out.string() + "'").c_str()),
      0);
  auto pool = db::Pool::open(out / "data.db");
  auto conn = pool->acquire();
  auto st = conn->prepare("SELECT value FROM settings WHERE key = 'marker'");
  ASSERT_TRUE(st.step());
  EXPECT_EQ(st.text(0), "in-wal");
}

TEST(FeedbackTest, LogTailAndMailLink) {
  testing::TempDir dir;
  const fs::path log = dir.path() / "zelvoran.log";
  EXPECT_TRUE(read_log_tail(log).empty());
  std::string text;
  for (int i = 1; i <= 120; ++i) text += "linia " + std::to_string(i) + "\r\n";
  text += std::string(201, 'a') + "\n" + "ă" + std::string(197, 'b') + "țzz";  // no final LF
  archive_write_file(log, text);
  const auto tail = read_log_tail(log);
  ASSERT_EQ(tail.size(), 50u);
  EXPECT_EQ(tail.front(), "linia 73");
  EXPECT_EQ(tail[47], "linia 120");
  EXPECT_EQ(tail[48], std::string(200, 'a') + "…");
  EXPECT_EQ(tail[49], "ă" + std::string(197, 'b') + "…");  // cut before a split character

  const std::string link =
      build_feedback_text({"0.9.0", "linux", "x86_64", {"l1"}}, std::string("  Salut  \n"));
  EXPECT_EQ(
      link,
      "mailto:suport@tovanel.ro?subject=%5BTovanel%20v0.9.0%5D%20Feedback&body=Salut%0A%0A---"
      "%0ADiagnostic%3A%0AApp%3A%20Tovanel%200.9.0%0AOS%3A%20linux%2Fx86_64%0A%0ALog%20tail%20"
      "%28last%2050%29%3A%0Al1%0A");
  const std::string capped =
      build_feedback_text({"0.9.0", "linux", "x86_64", {std::string(3000, 'x')}}, {});
  EXPECT_NE(capped.find("%5B%E2%80%A6truncat"), std::string::npos);
}

}  // namespace
}  // namespace tovanel
