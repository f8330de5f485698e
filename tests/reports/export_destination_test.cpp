#include <signal.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <sys/resource.h>

#include "support/command_fixture.hpp"
#include "util/json.hpp"

namespace tovanel {
namespace {

using util::Json;
namespace fs = std::filesystem;

std::string dest_read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Every export that writes where the user points: the arguments it needs to reach its
// destination check, "@" standing for the destination. The exports of the official forms
// whose arguments carry a whole submission record share one declaration writer, whose
// check is tested with it.
struct ExportCase {
  const char* command;
  const char* args;
  const char* extension;
};
constexpr ExportCase kExports[] = {
    {"export_reges_register", R"({"companyId":"c1","destPath":"@"})", "csv"},
    {"export_d300",
     R"({"companyId":"c1","periodFrom":"2025-01-01","periodTo":"2025-01-31","destPath":"@"})",
     "xml"},
    {"export_d394",
     R"({"companyId":"c1","periodFrom":"2025-01-01","periodTo":"2025-01-31","destPath":"@"})",
     "xml"},
    {"export_d390",
     R"({"companyId":"c1","periodFrom":"2025-01-01","periodTo":"2025-01-31","destPath":"@"})",
     "xml"},
    {"export_d112_xml",
     R"({"params":{"companyId":"c1","year":2025,"month":1,"caen":"6201","destPath":"@",)"
     R"("isRectificative":false,"declarant":{"numeDeclar":"Pop","prenumeDeclar":"Ana"}},)"
     R"("skipDukOverride":false})",
     "xml"},
    {"export_d205_official",
     R"({"params":{"companyId":"c1","year":2025,"destPath":"@","isRectificative":false},)"
     R"("skipDukOverride":false})",
     "xml"},
    {"export_d207_official",
     R"({"params":{"companyId":"c1","year":2025,"destPath":"@","isRectificative":false}})", "xml"},
    {"export_saft_official",
     R"({"params":{"companyId":"c1","year":2025,"month":1,"destPath":"@"},"skipDukOverride":false})",
     "xml"},
    {"export_saga_csv",
     R"({"companyId":"c1","dateFrom":"2025-01-01","dateTo":"2025-01-31","outputPath":"@"})", "csv"},
    {"export_winmentor_csv",
     R"({"companyId":"c1","dateFrom":"2025-01-01","dateTo":"2025-01-31","outputPath":"@"})", "csv"},
    {"export_aging_csv",
     R"({"companyId":"c1","direction":"receivable","asOf":"2025-01-31","outputPath":"@"})", "csv"},
    {"export_all_my_data", R"({"destPath":"@"})", "zip"},
    {"export_backup", R"({"destPath":"@"})", "zip"},
    {"export_declaration_xlsx", R"({"tables":[],"destPath":"@"})", "xlsx"},
    {"export_invoices_xlsx",
     R"({"filter":{"companyId":"c1","dateFrom":"2025-01-01","dateTo":"2025-01-31"},"outputPath":"@"})",
     "xlsx"},
    {"export_purchase_journal",
     R"({"companyId":"c1","dateFrom":"2025-01-01","dateTo":"2025-01-31","destPath":"@"})", "csv"},
    {"export_sales_journal",
     R"({"companyId":"c1","dateFrom":"2025-01-01","dateTo":"2025-01-31","destPath":"@"})", "csv"},
    {"export_report",
     R"({"reportType":"vat","params":{"dateFrom":"2025-01-01","dateTo":"2025-01-31",)"
     R"("companyId":"c1"},"format":"csv","outputPath":"@"})",
     "csv"},
};
constexpr const char* kThroughDeclarationWriter[] = {
    "export_d300_official", "export_d394_official", "export_d301_xml", "export_d100_xml",
    "export_d101_xml",      "export_d700_xml",      "export_d710_xml", "export_bilant_xml"};

class ExportDestinationTest : public testing::CommandFixture {
 protected:
  ExportDestinationTest() { backend.login("admin"); }
  fs::path data_dir() { return db.dir.path() / "xdg" / "com.vardoni.zelvoran"; }
};

// The table covers every export of the manifest that takes a destination.
TEST_F(ExportDestinationTest, TheTableNamesEveryExportWithADestination) {
  std::ifstream in(std::string(TOVANEL_SOURCE_DIR) + "/src/ipc/command_manifest.json");
  const Json manifest = Json::parse(in);
  std::set<std::string> listed;
  for (const auto& c : kExports) listed.insert(c.command);
  for (const char* c : kThroughDeclarationWriter) listed.insert(c);
  for (const auto& c : manifest["commands"]) {
    const std::string name = c["name"];
    if (!name.starts_with("export_")) continue;
    bool destination = false;
    for (const auto& a : c["args"]) {
      const std::string key = a["key"];
      destination = destination || key == "destPath" || key == "outputPath" ||
                    (key == "params" && a.value("record", "") != "SaftParams");
    }
    if (destination) {
      EXPECT_TRUE(listed.count(name)) << name << " is not in the table";
    }
  }
}

// No export writes into the data folder or the archive folder, directly or through a link
// planted at the destination, whoever asks.
TEST_F(ExportDestinationTest, TheBooksFoldersAreRefusedForEveryExport) {
  {
    auto conn = state().pool().acquire();
    conn->exec(
        "INSERT INTO companies (id, cui, legal_name, address, city, county) VALUES "
        "('c1', 'RO12345678', 'Firma SRL', 'Str. 1', 'Cluj', 'CJ')");
  }
  const fs::path archived = data_dir() / "archive" / "received" / "RO1" / "r1";
  fs::create_directories(archived.parent_path());
  std::ofstream(archived.string() + ".xml") << "<Invoice>r1</Invoice>";
  const fs::path moved = db.dir.path() / "Arhiva";
  call("change_archive_location", {{"newPath", moved.string()}});
  fs::create_directories(moved / "sent");
  std::ofstream(moved / "sent" / "f1.xml") << "<Invoice>f1</Invoice>";
  const fs::path out = db.dir.path() / "out";
  fs::create_directories(out);
  const fs::path books = db.dir.path() / "data.db";

  for (const auto& c : kExports) {
    SCOPED_TRACE(c.command);
    const std::string ext = c.extension;
    fs::create_symlink(books, out / ("link." + ext));
    const std::pair<fs::path, const char*> places[] = {
        {archived.string() + "." + ext, "se află în dosarul de date"},
        {data_dir() / ("new." + ext), "se află în dosarul de date"},
        {moved / "sent" / ("f1." + ext), "se află în dosarul arhivei"},
        {out / ("link." + ext), "se află în dosarul de date"},
    };
    for (const auto& [dest, refusal_text] : places) {
      SCOPED_TRACE(dest.string());
      std::string args = c.args;
      args.replace(args.find('@'), 1, dest.string());
      const std::string answer = refusal(c.command, Json::parse(args));
      EXPECT_NE(answer.find(refusal_text), std::string::npos) << answer;
    }
    fs::remove(out / ("link." + ext));
  }
  EXPECT_EQ(dest_read(archived.string() + ".xml"), "<Invoice>r1</Invoice>");
  EXPECT_EQ(dest_read(moved / "sent" / "f1.xml"), "<Invoice>f1</Invoice>");
  EXPECT_FALSE(fs::exists(data_dir() / "new.xml"));
  auto conn = state().pool().acquire();
  auto st = conn->prepare("SELECT COUNT(*) FROM companies");
  ASSERT_TRUE(st.step());
  EXPECT_EQ(st.int64(0), 1);
}

// An export the disk cannot take (a file-size limit, as a full disk would refuse it) says
// so in Romanian, names the file it did not write and leaves no file, whole or partial.
TEST_F(ExportDestinationTest, AnExportTheDiskCannotTakeNamesTheFileAndLeavesNone) {
  {
    auto conn = state().pool().acquire();
    conn->exec(
        "INSERT INTO companies (id, cui, legal_name, address, city, county) VALUES "
        "('c1', 'RO12345678', 'Firma SRL', 'Str. 1', 'Cluj', 'CJ')");
  }
  const std::pair<std::string, std::string> exports[] = {
      {"export_backup", R"({"destPath":"@.zip"})"},
      {"export_sales_journal",
       R"({"companyId":"c1","dateFrom":"2025-01-01","dateTo":"2025-01-31","destPath":"@.csv"})"},
      {"export_invoices_xlsx",
       R"({"filter":{"companyId":"c1","dateFrom":"2025-01-01","dateTo":"2025-01-31"},)"
       R"("outputPath":"@.xlsx"})"},
      {"export_declaration_xlsx",
       R"({"tables":[{"title":"D300","columns":["Rând","Valoare"],"rows":[["1","0.00"]]}],)"
       R"("destPath":"@.xlsx"})"},
      {"export_saga_csv",
       R"({"companyId":"c1","dateFrom":"2025-01-01","dateTo":"2025-01-31","outputPath":"@.csv"})"},
  };
  fs::create_directories(data_dir());
  const auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit old_limit {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  for (const auto& [command, form] : exports) {
    SCOPED_TRACE(command);
    const fs::path out = db.dir.path() / ("plin-" + command);
    fs::create_directories(out);
    std::string args = form;
    const std::size_t at = args.find('@');
    const fs::path dest = out / ("export" + args.substr(at + 1, args.find('"', at) - at - 1));
    args.replace(at, 1, (out / "export").string());
    struct rlimit small = old_limit;
    small.rlim_cur = 1;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string answer = refusal(command, Json::parse(args));
    ::setrlimit(RLIMIT_FSIZE, &old_limit);
    const bool told = answer.find("Spațiu insuficient pe disc") != std::string::npos ||
                      answer.find("depășește dimensiunea maximă") != std::string::npos;
    EXPECT_TRUE(told) << answer;
    EXPECT_NE(answer.find(command == "export_backup" ? "zelvoran_snapshot_" : dest.string()),
              std::string::npos)
        << answer;
    EXPECT_TRUE(fs::is_empty(out)) << answer;
  }
  ::signal(SIGXFSZ, old_handler);
  for (const auto& e : fs::directory_iterator(data_dir())) {
    EXPECT_EQ(e.path().filename().string().find("zelvoran_snapshot_"), std::string::npos);
  }
}

// The archive may not be moved into the data folder, around it, or beside the database.
TEST_F(ExportDestinationTest, TheArchiveStaysOutOfTheDataFolder) {
  const std::string refused = "Arhiva nu poate fi mutată în dosarul de date";
  fs::create_directories(data_dir());
  for (const fs::path& p :
       {data_dir(), data_dir() / "invoices", db.dir.path(), db.dir.path().parent_path()}) {
    SCOPED_TRACE(p.string());
    const std::string answer = refusal("change_archive_location", {{"newPath", p.string()}});
    EXPECT_NE(answer.find(refused), std::string::npos) << answer;
  }
  EXPECT_EQ(call("change_archive_location", {{"newPath", (data_dir() / "archive").string()}}),
            Json());
  EXPECT_EQ(call("change_archive_location", {{"newPath", (db.dir.path() / "A").string()}}), Json());
}

}  // namespace
}  // namespace tovanel
