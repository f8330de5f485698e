#include "commands/reports/backup/backup.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include "app/startup.hpp"
#include "commands/payments/received_reread.hpp"
#include "commands/reports/backup/files.hpp"
#include "core/folder_lock.hpp"
#include "core/kept_file.hpp"
#include "core/log.hpp"
#include "db/pool/migrate.hpp"
#include "db/pool/pool.hpp"
#include "db/pool/swap_journal.hpp"
#include "error/app_error.hpp"
#include "state/app_state.hpp"
#include "support/command_fixture.hpp"
#include "util/zip_writer.hpp"

namespace tovanel {
namespace {

using util::Json;
namespace fs = std::filesystem;

std::string backup_read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void backup_write_file(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// Every regular file under `dir` by its relative path, with its bytes.
std::map<std::string, std::string> tree(const fs::path& dir) {
  std::map<std::string, std::string> files;
  if (!fs::exists(dir)) return files;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    if (e.is_regular_file())
      files[e.path().lexically_relative(dir).string()] = backup_read_file(e.path());
  }
  return files;
}

// Builds a ZIP with Python's zipfile: entries of [name, text, kind], kind "file" or
// "link" (a symbolic link whose target is the text) or "copy" (text names a file to copy).
void python_zip(const fs::path& out, const Json& entries) {
  const fs::path spec = out.string() + ".json";
  backup_write_file(spec, entries.dump());
  const std::string script =
      "import json,sys,zipfile\n"
      "z=zipfile.ZipFile(sys.argv[1],'w',zipfile.ZIP_DEFLATED)\n"
      "for name,text,kind in json.load(open(sys.argv[2])):\n"
      "  zi=zipfile.ZipInfo(name); zi.create_system=3\n"
      "  if kind=='link': zi.external_attr=0o120777<<16; z.writestr(zi,text)\n"
      "  elif kind=='copy': zi.external_attr=0o100644<<16; z.writestr(zi,open(text,'rb').read())\n"
      "  else: zi.external_attr=0o100644<<16; z.writestr(zi,text)\n"
      "z.close()\n";
  const fs::path py = out.string() + ".py";
  backup_write_file(py, script);
  const std::string cmd =
      "python3 '" + py.string() + "' '" + out.string() + "' '" + spec.string() + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
}

int current_year() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  ::gmtime_r(&now, &tm);
  return tm.tm_year + 1900;
}

constexpr const char* kDamaged = "Other: Fișierul nu poate fi restaurat: copia este deteriorată.";

class BackupTest : public testing::CommandFixture {
 protected:
  BackupTest() { backend.login("admin"); }

  fs::path data_dir() { return db.dir.path() / "xdg" / "com.vardoni.zelvoran"; }
  fs::path custom_archive() { return db.dir.path() / "Arhiva firmei"; }

  void exec(const std::string& sql) {
    auto conn = state().pool().acquire();
    conn->exec(sql);
  }
  std::int64_t scalar(const std::string& sql) {
    auto conn = state().pool().acquire();
    auto st = conn->prepare(sql);
    st.step();
    return st.int64(0);
  }

  // Every application table's rows, each row as its quoted values, sorted.
  std::map<std::string, std::vector<std::string>> tables() {
    std::map<std::string, std::vector<std::string>> out;
    std::vector<std::string> names;
    {
      auto conn = state().pool().acquire();
      auto st = conn->prepare(
          "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'"
          // The ledger's change counter and the months' stamps count writes, a restore's own
          // among them: no part of the books.
          " AND name NOT IN ('gl_source_changes', 'gl_source_months')");
      while (st.step()) names.push_back(st.text(0));
    }
    for (const auto& name : names) {
      auto conn = state().pool().acquire();
      auto st = conn->prepare("SELECT * FROM \"" + name + "\"");
      auto& rows = out[name];
      while (st.step()) {
        std::string row;
        for (int i = 0; i < st.column_count(); ++i) {
          auto v = st.optional_text(i);
          row += v ? "'" + *v + "'," : "NULL,";
        }
        rows.push_back(row);
      }
      std::sort(rows.begin(), rows.end());
    }
    return out;
  }

  // A company with an administrator, an issued invoice with its XML and PDF, a received
  // invoice, a receipt with its PDF, a payment, a ledger entry and a moved archive.
  void seed() {
    call("auth_setup_admin", {{"username", "root"}, {"password", "root-pass-1"}});
    backend.login("admin");
    const fs::path sent = data_dir() / "archive" / "sent" / "2025" / "F-0001" / "invoice.xml";
    backup_write_file(sent, "<Invoice>1</Invoice>");
    const fs::path recv = data_dir() / "archive" / "received" / "RO1" / "r1.xml";
    backup_write_file(recv, "<Invoice>r1</Invoice>");
    const fs::path pdf = data_dir() / "invoices" / "2025" / "F-0001.pdf";
    backup_write_file(pdf, std::string("%PDF-1.4\0binary\xff", 16));
    backup_write_file(data_dir() / "receipts" / "CH-1.pdf", "%PDF receipt");
    exec(
        "INSERT INTO companies (id, cui, legal_name, address, city, county) VALUES "
        "('c1', 'RO12345678', 'Firma SRL', 'Str. 1', 'Cluj', 'CJ');"
        "INSERT INTO contacts (id, company_id, contact_type, cui, legal_name) VALUES "
        "('k1', 'c1', 'customer', 'RO1', 'Client SRL');"
        "INSERT INTO invoices (id, company_id, contact_id, series, number, full_number, "
        "issue_date, due_date, subtotal_amount, vat_amount, total_amount, status, xml_path, "
        "pdf_path) VALUES ('i1', 'c1', 'k1', 'F', 1, 'F-0001', '2025-03-01', '2025-03-31', "
        "'100.00', '19.00', '119.00', 'VALIDATED', '" +
        sent.string() +
        "', 'invoices/2025/F-0001.pdf');"
        "INSERT INTO received_invoices (id, company_id, anaf_download_id, issuer_cui, "
        "issuer_name, series, number, total_amount, currency, issue_date, xml_path, status) "
        "VALUES ('r1', 'c1', 'dl-1', 'RO1', 'Furnizor', 'A', 'A1', '50.00', 'RON', '2025-02-02', "
        "'" +
        recv.string() +
        "', 'NEW');"
        "INSERT INTO receipts (id, company_id, number, amount, issue_date) VALUES "
        "('ch1', 'c1', 1, '10.00', '2025-03-02');"
        "INSERT INTO payments (id, invoice_id, company_id, amount, paid_at) VALUES "
        "('p1', 'i1', 'c1', '119.00', '2025-03-10');"
        "INSERT INTO gl_journal (id, company_id, journal_id, journal_type, transaction_id, "
        "transaction_date, source_type, source_id) VALUES ('g1', 'c1', 'VZ', 'sales', 't1', "
        "'2025-03-01', 'invoice', 'i1');");
    call("change_archive_location", {{"newPath", custom_archive().string()}});
  }
};

TEST_F(BackupTest, BackupWipeRestoreBringsBackEveryRowAndFile) {
  seed();
  EXPECT_EQ(tree(custom_archive()).size(), 2u);
  const auto rows = tables();
  const auto archive = tree(custom_archive());
  const auto invoices = tree(data_dir() / "invoices");
  const auto receipts = tree(data_dir() / "receipts");
  // A file in use holds the planner's statistics, which are no part of the schema checked.
  exec("ANALYZE");
  const fs::path zip = db.dir.path() / "copie.zip";
  EXPECT_EQ(call("export_backup", {{"destPath", zip.string()}}), Json(zip.string()));
  struct stat st {};
  ASSERT_EQ(::stat(zip.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(std::system(("unzip -tq '" + zip.string() + "' >/dev/null").c_str()), 0);

  // The guard counts this year's documents; the acknowledged wipe empties everything.
  const std::string guard = refusal("wipe_all_data");
  EXPECT_NE(guard.find("[retention]"), std::string::npos) << guard;
  EXPECT_EQ(call("wipe_all_data", {{"acknowledgeRetention", true}}), Json());
  EXPECT_FALSE(state().authenticated());
  for (const auto& [name, table_rows] : tables()) {
    if (name != "tovanel_migrations") {
      EXPECT_TRUE(table_rows.empty()) << name;
    }
  }
  EXPECT_TRUE(tree(custom_archive()).empty());
  EXPECT_TRUE(tree(data_dir() / "invoices").empty());
  EXPECT_TRUE(tree(data_dir() / "receipts").empty());
  backend.login("admin");
  EXPECT_EQ(call("wipe_all_data"), Json());  // a second wipe finds nothing to keep
  backend.login("admin");

  // What an interrupted restore left beside the database and the archive goes too.
  backup_write_file(db.dir.path() / ".data.db.restore-Ab12Cd" / "previous" / "data.db", "old");
  backup_write_file(db.dir.path() / ".Arhiva firmei.restore-Ef34Gh" / "previous" / "x.xml", "x");
  EXPECT_EQ(call("import_backup", {{"path", zip.string()}}), Json());
  EXPECT_FALSE(state().authenticated());
  auto restored = tables();
  EXPECT_EQ(restored, rows);
  EXPECT_EQ(tree(custom_archive()), archive);
  EXPECT_EQ(tree(data_dir() / "invoices"), invoices);
  EXPECT_EQ(tree(data_dir() / "receipts"), receipts);
  auto conn = state().pool().acquire();
  auto paths = conn->prepare(
      "SELECT xml_path FROM invoices UNION ALL SELECT pdf_path FROM invoices "
      "UNION ALL SELECT xml_path FROM received_invoices");
  while (paths.step()) EXPECT_TRUE(fs::exists(resolve_kept_path(paths.text(0)))) << paths.text(0);
  EXPECT_TRUE(fs::exists(db.dir.path() / "data.db.bak"));
  // What the restore replaced goes after the answer.
  wait_for_removals();
  for (const auto& e : fs::directory_iterator(db.dir.path())) {
    EXPECT_EQ(e.path().filename().string().find(".restore-"), std::string::npos) << e.path();
  }
  const Json login = call("auth_login", {{"username", "root"}, {"password", "root-pass-1"}});
  EXPECT_TRUE(state().authenticated()) << login.dump();
}

TEST_F(BackupTest, RestoreRefusalsChangeNothing) {
  seed();
  const auto rows = tables();
  const auto archive = tree(custom_archive());
  const fs::path good = db.dir.path() / "good.zip";
  call("export_backup", {{"destPath", good.string()}});
  // The backup's own database, to build altered copies from.
  const fs::path good_db = db.dir.path() / "good.db";
  {
    auto conn = state().pool().acquire();
    conn->prepare("VACUUM INTO ?1").bind(1, good_db.string()).exec();
  }
  auto altered = [&](const std::string& name, const std::string& sql) {
    const fs::path file = db.dir.path() / (name + ".db");
    fs::copy_file(good_db, file);
    auto pool = db::Pool::open(file);
    auto conn = pool->acquire();
    conn->exec(sql);
    return file.string();
  };
  std::string corrupt = backup_read_file(good_db);
  for (std::size_t i = 8192; i < corrupt.size() && i < 8192 + 4096; ++i) corrupt[i] = '\x5a';
  backup_write_file(db.dir.path() / "corrupt.db", corrupt);
  backup_write_file(db.dir.path() / "foreign.db", "");
  {
    auto pool = db::Pool::open(db.dir.path() / "foreign.db");
    pool->acquire()->exec("CREATE TABLE t(x)");
  }
  const std::string with_db = good_db.string();
  struct Case {
    std::string label;
    Json entries;
    std::string message;  // the start of the refusal
  };
  const Case cases[] = {
      {"no data.db", Json::array({{"DATA.DB", with_db, "copy"}}),
       "Other: ZIP invalid: lipsește data.db"},
      {"corrupt", Json::array({{"data.db", (db.dir.path() / "corrupt.db").string(), "copy"}}),
       kDamaged},
      // Sound pages, but one table's index lacks a row: two indexes swapped their roots.
      {"index contents",
       Json::array({{"data.db",
                     altered("swapped",
                             "CREATE TABLE zz1(a); CREATE TABLE zz2(a); "
                             "INSERT INTO zz1 VALUES (1), (2); INSERT INTO zz2 VALUES (1); "
                             "CREATE INDEX zz1a ON zz1(a); CREATE INDEX zz2a ON zz2(a); "
                             "CREATE TEMP TABLE r AS SELECT name, rootpage FROM sqlite_master "
                             "WHERE name IN ('zz1a', 'zz2a'); PRAGMA writable_schema = ON; "
                             "UPDATE sqlite_master SET rootpage = (SELECT rootpage FROM r "
                             "WHERE r.name <> sqlite_master.name) WHERE name IN ('zz1a', 'zz2a')"),
                     "copy"}}),
       kDamaged},
      {"foreign", Json::array({{"data.db", (db.dir.path() / "foreign.db").string(), "copy"}}),
       "Other: Backup invalid: tabelul 'companies' lipsește"},
      {"no table",
       Json::array(
           {{"data.db", altered("nocontacts", "PRAGMA foreign_keys=OFF; DROP TABLE contacts"),
             "copy"}}),
       "Other: Backup invalid: tabelul 'contacts' lipsește"},
      {"no column",
       Json::array(
           {{"data.db", altered("noseries", "ALTER TABLE invoices RENAME COLUMN series TO serie"),
             "copy"}}),
       "Other: Backup invalid: coloana 'series' lipsește"},
      {"newer program",
       Json::array({{"data.db",
                     altered("newer",
                             "INSERT INTO tovanel_migrations (version, description, success, "
                             "checksum, execution_time) VALUES (999999, 'x', 1, x'00', 0)"),
                     "copy"}}),
       "Other: Fișierul nu poate fi restaurat: copia a fost făcută de o versiune mai nouă a "
       "programului."},
      // A schema the program did not make would run on the next write.
      {"trigger",
       Json::array({{"data.db",
                     altered("trigger",
                             "CREATE TRIGGER empty_journal AFTER INSERT ON products BEGIN "
                             "DELETE FROM gl_journal; END"),
                     "copy"}}),
       "Other: Backup invalid: declanșatorul (trigger) 'empty_journal' nu face parte din schema "
       "programului"},
      {"view",
       Json::array({{"data.db", altered("view", "CREATE VIEW ibans AS SELECT 1 AS x"), "copy"}}),
       "Other: Backup invalid: vederea (view) 'ibans' nu face parte din schema"},
      {"dot dot", Json::array({{"data.db", with_db, "copy"}, {"archive/../x.xml", "x", "file"}}),
       "Other: Backup invalid: intrarea 'archive/../x.xml' iese"},
      {"absolute", Json::array({{"data.db", with_db, "copy"}, {"/etc/x", "x", "file"}}),
       "Other: Backup invalid: intrarea '/etc/x' iese"},
      {"backslash", Json::array({{"data.db", with_db, "copy"}, {"invoices\\..\\x", "x", "file"}}),
       "Other: Backup invalid: intrarea 'invoices"},
      {"drive", Json::array({{"data.db", with_db, "copy"}, {"archive/C:/x.xml", "x", "file"}}),
       "Other: Backup invalid: intrarea 'archive/C:/x.xml' iese"},
      {"link",
       Json::array({{"data.db", with_db, "copy"}, {"receipts/l.pdf", "/etc/passwd", "link"}}),
       "Other: Backup invalid: intrarea 'receipts/l.pdf' nu este un fișier obișnuit."},
  };
  for (const auto& c : cases) {
    const fs::path zip = db.dir.path() / ("case-" + std::to_string(&c - cases) + ".zip");
    python_zip(zip, c.entries);
    const std::string answer = refusal("import_backup", {{"path", zip.string()}});
    EXPECT_EQ(answer.rfind(c.message, 0), 0u) << c.label << ": " << answer;
    EXPECT_TRUE(state().authenticated()) << c.label;
  }
  EXPECT_EQ(tables(), rows);
  EXPECT_EQ(tree(custom_archive()), archive);
  for (const auto& e : fs::directory_iterator(db.dir.path())) {
    EXPECT_EQ(e.path().filename().string().find(".restore-"), std::string::npos) << e.path();
  }

  // A failure after the checks: the backup's archive folder cannot be made (its parent is
  // a file). Nothing was swapped, so there is no safety copy either.
  backup_write_file(db.dir.path() / "un-fisier", "x");
  const std::string bad_dest = (db.dir.path() / "un-fisier" / "arhiva").string();
  python_zip(db.dir.path() / "late.zip",
             Json::array({{"data.db",
                           altered("late", "UPDATE settings SET value = '" + bad_dest +
                                               "' WHERE key = 'archive_path_override'"),
                           "copy"},
                          {"archive/sent/y.xml", "y", "file"}}));
  const std::string late =
      refusal("import_backup", {{"path", (db.dir.path() / "late.zip").string()}});
  EXPECT_EQ(late.rfind("Io: ", 0), 0u) << late;
  EXPECT_FALSE(fs::exists(db.dir.path() / "data.db.bak"));
  EXPECT_TRUE(state().authenticated());
  EXPECT_EQ(tables(), rows);
  EXPECT_EQ(tree(custom_archive()), archive);
  for (const auto& e : fs::directory_iterator(db.dir.path())) {
    EXPECT_EQ(e.path().filename().string().find(".restore-"), std::string::npos) << e.path();
  }

  // A failure in the middle of the swap, after the database and the archive folder were
  // replaced: the application data folder lies on another file system, so its invoices
  // folder cannot be moved aside. Every swapped item goes back.
  const fs::path other = fs::path("/dev/shm") / db.dir.path().filename();
  struct stat here {
  }, there{};
  if (::stat("/dev/shm", &there) != 0 || ::stat(db.dir.path().c_str(), &here) != 0 ||
      here.st_dev == there.st_dev) {
    GTEST_SKIP() << "no second file system for the swap failure";
  }
  const auto invoices = tree(data_dir() / "invoices");
  fs::copy(data_dir(), other, fs::copy_options::recursive);
  fs::remove_all(data_dir());
  fs::create_directory_symlink(other, data_dir());
  const std::string swap = refusal("import_backup", {{"path", good.string()}});
  EXPECT_EQ(swap.rfind("Io: ", 0), 0u) << swap;
  EXPECT_FALSE(fs::exists(db.dir.path() / "data.db.bak"));
  EXPECT_TRUE(state().authenticated());
  EXPECT_EQ(tables(), rows);
  EXPECT_EQ(tree(custom_archive()), archive);
  EXPECT_EQ(tree(data_dir() / "invoices"), invoices);
  for (const auto& dir : {db.dir.path(), custom_archive().parent_path()}) {
    for (const auto& e : fs::directory_iterator(dir)) {
      EXPECT_EQ(e.path().filename().string().find(".restore-"), std::string::npos) << e.path();
    }
  }
  fs::remove_all(other);
}

// Runs a Python script with the arguments, for ZIP files no writer of ours would make.
void backup_python(const fs::path& dir, const std::string& script,
                   const std::vector<std::string>& args) {
  const fs::path py = dir / "craft.py";
  backup_write_file(py, script);
  std::string cmd = "python3 '" + py.string() + "'";
  for (const auto& a : args) cmd += " '" + a + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << script;
}

// What a user is told of a file that is no backup, a damaged one, or one that would unpack
// to far more than any backup of the program holds: each refusal in Romanian, before
// anything is written.
TEST_F(BackupTest, RestoreRefusesCraftedFilesInRomanianWritingNothing) {
  seed();
  const fs::path good = db.dir.path() / "good.zip";
  call("export_backup", {{"destPath", good.string()}});
  const fs::path good_db = db.dir.path() / "good.db";
  {
    auto conn = state().pool().acquire();
    conn->prepare("VACUUM INTO ?1").bind(1, good_db.string()).exec();
  }
  const std::string whole = backup_read_file(good);
  const fs::path dir = db.dir.path() / "crafted";
  fs::create_directories(dir);
  backup_write_file(dir / "text.zip", "Acesta nu este o arhivă.\n");
  backup_write_file(dir / "empty.zip", "");
  backup_write_file(dir / "half.zip", whole.substr(0, whole.size() / 2));
  // The database entry's deflated data, changed in its middle: the listing is sound.
  std::string flipped = whole;
  for (std::size_t i = 2000; i < 2400; ++i) flipped[i] = static_cast<char>(flipped[i] ^ 0x5a);
  backup_write_file(dir / "flipped.zip", flipped);
  // A listing that claims 6 GiB for a few bytes, a real entry of zeros (64 MiB in 64 KiB),
  // and eight smaller ones (96 MiB in all).
  backup_python(dir,
                "import sys,zipfile\n"
                "z=zipfile.ZipFile(sys.argv[1],'w',zipfile.ZIP_DEFLATED)\n"
                "z.write(sys.argv[3],'data.db')\n"
                "z.writestr('archive/received/bomb.xml',b'<a/>'*1024)\n"
                "z.filelist[-1].file_size=6<<30\n"
                "z.close()\n"
                "z=zipfile.ZipFile(sys.argv[2],'w',zipfile.ZIP_DEFLATED)\n"
                "z.write(sys.argv[3],'data.db')\n"
                "z.writestr('invoices/zeros.pdf',bytes(64<<20))\n"
                "z.close()\n"
                "z=zipfile.ZipFile(sys.argv[4],'w',zipfile.ZIP_DEFLATED)\n"
                "z.write(sys.argv[3],'data.db')\n"
                "for i in range(8): z.writestr('receipts/%d.pdf'%i,bytes(12<<20))\n"
                "z.close()\n",
                {(dir / "listed.zip").string(), (dir / "zeros.zip").string(), good_db.string(),
                 (dir / "many.zip").string()});
  // Entries the listing names as nothing to unpack, whose own headers name them as archive
  // files of 16 MiB each (128 MiB in 130 KiB): what is unpacked is counted, not what is listed.
  backup_python(
      dir,
      "import sys,zipfile\n"
      "z=zipfile.ZipFile(sys.argv[1],'w',zipfile.ZIP_DEFLATED)\n"
      "z.write(sys.argv[2],'data.db')\n"
      "for i in range(8): z.writestr('archive/big%d.bin'%i,bytes(16<<20))\n"
      "z.close()\n"
      "b=bytearray(open(sys.argv[1],'rb').read())\n"
      "cd=b.rfind(b'PK\\x05\\x06'); cd=int.from_bytes(b[cd+16:cd+20],'little')\n"
      "for i in range(8):\n"
      "  old=b'archive/big%d.bin'%i; at=b.find(old,cd); b[at:at+len(old)]=b'ignored/'+old[8:]\n"
      "open(sys.argv[1],'wb').write(b)\n",
      {(dir / "renamed.zip").string(), good_db.string()});
  const std::string not_backup =
      "Other: Fișierul nu poate fi restaurat: nu este o copie de siguranță Tovanel.";
  const struct {
    const char* file;
    std::string answer;
  } cases[] = {
      {"text.zip", not_backup},
      {"empty.zip", not_backup},
      {"crafted", not_backup},  // a folder
      {"half.zip", kDamaged},
      {"flipped.zip",
       "Other: Fișierul nu poate fi restaurat: copia este deteriorată (intrarea 'data.db' nu "
       "poate fi citită)."},
      {"listed.zip",
       "Other: Backup invalid: intrarea 'archive/received/bomb.xml' depășește dimensiunea "
       "admisă."},
      {"zeros.zip",
       "Other: Backup invalid: intrarea 'invoices/zeros.pdf' s-ar despacheta de peste 200 de ori "
       "mai mare decât ocupă în copie; niciun document al programului nu se comprimă astfel."},
      // Each entry below the size where one is judged alone, but not the backup as a whole.
      {"many.zip",
       "Other: Backup invalid: fișierele copiei s-ar despacheta de peste 200 de ori mai mari "
       "decât ocupă în copie; documentele programului nu se comprimă astfel."},
      {"renamed.zip",
       "Other: Backup invalid: fișierele copiei s-ar despacheta de peste 200 de ori mai mari "
       "decât ocupă în copie; documentele programului nu se comprimă astfel."},
  };
  const auto rows = tables();
  const auto archive = tree(custom_archive());
  const auto folder = tree(data_dir());
  // What the reader said is kept for the log.
  const auto sink = std::make_shared<log::MemorySink>();
  log::install(log::Filter::default_filter(), {sink});
  for (const auto& c : cases) {
    const fs::path file = c.file == std::string("crafted") ? dir : dir / c.file;
    sink->clear();
    EXPECT_EQ(refusal("import_backup", {{"path", file.string()}}), c.answer) << c.file;
    EXPECT_TRUE(state().authenticated()) << c.file;
    std::string detail;
    for (const auto& r : sink->records())
      for (const auto& [name, value] : r.fields)
        if (r.message == "import_backup: backup refused" && name == "detail") detail = value;
    EXPECT_FALSE(detail.empty()) << c.file;
  }
  log::install(log::Filter::default_filter(), {});
  EXPECT_EQ(tables(), rows);
  EXPECT_EQ(tree(custom_archive()), archive);
  EXPECT_EQ(tree(data_dir()), folder);
  for (const auto& place : {db.dir.path(), data_dir(), custom_archive().parent_path()}) {
    for (const auto& e : fs::directory_iterator(place)) {
      EXPECT_EQ(e.path().filename().string().find(".restore-"), std::string::npos) << e.path();
    }
  }
}

// A path that names a FIFO is refused at once, as no backup: nothing waits for a writer.
TEST_F(BackupTest, RestoreFromAFifoAnswersAtOnce) {
  const fs::path fifo = db.dir.path() / "copie.zip";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto answer = std::async(std::launch::async, [&] {
    return refusal("import_backup", {{"path", fifo.string()}});
  });
  if (answer.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);  // lets the reader go
    if (writer >= 0) ::close(writer);
    FAIL() << "the restore waited for a writer to the FIFO";
  }
  EXPECT_EQ(answer.get(),
            "Other: Fișierul nu poate fi restaurat: nu este o copie de siguranță Tovanel.");
}

// A backup edited by hand may name any file in its rows: a restore keeps the paths that
// lead into the folders it restores and drops the others, so no later read follows them,
// and the books serve at once.
TEST_F(BackupTest, RestoreDropsStoredPathsOutsideItsFolders) {
  seed();
  const fs::path fifo = db.dir.path() / "fifo.xml";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path edited = db.dir.path() / "edited.db";
  {
    auto conn = state().pool().acquire();
    conn->prepare("VACUUM INTO ?1").bind(1, edited.string()).exec();
  }
  {
    auto pool = db::Pool::open(edited);
    pool->acquire()->exec(
        "UPDATE invoices SET pdf_path = 'invoices/../../../../etc/hosts', "
        "signature_xml_path = '/etc/passwd';"
        "INSERT INTO received_invoices (id, company_id, anaf_download_id, issuer_cui, "
        "issuer_name, total_amount, currency, issue_date, xml_path, pdf_path, status) VALUES "
        "('r2', 'c1', 'dl-2', 'RO1', 'Furnizor', '5.00', 'RON', '2025-02-03', '" +
        fifo.string() +
        "', '/dev/zero', 'NEW');"
        "INSERT INTO received_reread_pending (received_invoice_id) VALUES ('r2');"
        "UPDATE receipts SET pdf_path = 'receipts/CH-1.pdf'");
  }
  const fs::path zip = db.dir.path() / "edited.zip";
  python_zip(zip, Json::array({{"data.db", edited.string(), "copy"},
                               {"receipts/CH-1.pdf", "%PDF receipt", "file"}}));
  EXPECT_EQ(call("import_backup", {{"path", zip.string()}}), Json());
  auto text = [&](const std::string& sql) {
    auto conn = state().pool().acquire();
    auto st = conn->prepare(sql);
    return st.step() ? st.optional_text(0).value_or("NULL") : "no row";
  };
  EXPECT_EQ(text("SELECT pdf_path FROM invoices WHERE id = 'i1'"), "NULL");
  EXPECT_EQ(text("SELECT signature_xml_path FROM invoices WHERE id = 'i1'"), "NULL");
  EXPECT_EQ(text("SELECT xml_path FROM received_invoices WHERE id = 'r2'"), "");
  EXPECT_EQ(text("SELECT pdf_path FROM received_invoices WHERE id = 'r2'"), "NULL");
  // What lies inside the restored folders stays: the archive's invoice and the receipt.
  EXPECT_EQ(text("SELECT xml_path FROM invoices WHERE id = 'i1'"),
            (custom_archive() / "sent" / "2025" / "F-0001" / "invoice.xml").string());
  EXPECT_EQ(text("SELECT pdf_path FROM receipts WHERE id = 'ch1'"), "receipts/CH-1.pdf");
  // The books serve, and the start's re-read passes the row it cannot read.
  backend.login("admin");
  EXPECT_EQ(reread_pending_received(state().pool()).skipped, 1u);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM received_reread_pending"), 0);
  const Json files = call("verify_invoice_files", {{"id", "i1"}, {"companyId", "c1"}});
  EXPECT_EQ(files["pdf"], "not_applicable") << files.dump();
}

// The first row of a check statement on `file`.
std::string backup_check(const fs::path& file, const std::string& sql) {
  auto pool = db::Pool::open(file);
  auto conn = pool->acquire();
  auto st = conn->prepare(sql);
  return st.step() ? st.text(0) : "";
}

// Each step on a connection of its own, so a schema written by hand is read afresh.
void backup_steps(const fs::path& file, const std::vector<std::string>& steps) {
  for (const auto& sql : steps) {
    auto pool = db::Pool::open(file);
    pool->acquire()->exec(sql);
  }
}

// Writes into the root page of `index` (a single leaf): `edit` gets that page's bytes and
// the offset of its b-tree header.
template <class Edit>
void backup_edit_index_page(const fs::path& file, const std::string& index, Edit&& edit) {
  const auto size = static_cast<std::size_t>(std::stoll(backup_check(file, "PRAGMA page_size")));
  const auto root = static_cast<std::size_t>(std::stoll(
      backup_check(file, "SELECT rootpage FROM sqlite_master WHERE name = '" + index + "'")));
  std::string bytes = backup_read_file(file);
  std::string page = bytes.substr((root - 1) * size, size);
  ASSERT_EQ(page[root == 1 ? 100 : 0], '\x0a') << "not an index leaf";
  edit(page, root == 1 ? 100 : 0);
  bytes.replace((root - 1) * size, size, page);
  backup_write_file(file, bytes);
}

TEST_F(BackupTest, RestoreRefusesIndexContentsThatDoNotMatchTheirRows) {
  seed();
  const fs::path sound = db.dir.path() / "sound.db";
  {
    auto conn = state().pool().acquire();
    conn->prepare("VACUUM INTO ?1").bind(1, sound.string()).exec();
  }
  // Keys of every kind in SQLite's order: NULLs, whole and fractional REALs, text under
  // NOCASE and RTRIM, blobs, a descending key, a partial and a UNIQUE index.
  backup_steps(sound, {"CREATE TABLE zz(id INTEGER PRIMARY KEY, a TEXT COLLATE NOCASE, b REAL, "
                       "c, d TEXT COLLATE RTRIM, u TEXT);"
                       "INSERT INTO zz (a, b, c, d, u) VALUES "
                       "('Alpha', 1, x'00ff', 'x  ', 'k10-entry'), "
                       "('alpha', 1.5, 'text', 'x', 'k20-entry'), "
                       "('BETA', 2.0, 3, NULL, 'k30-entry'), "
                       "(NULL, NULL, NULL, 'y', 'k40-entry'), "
                       "('gamma', '7', 2.5, 'X', NULL), ('Gamma', -3, x'00', 'x ', NULL);"
                       "CREATE INDEX zz_a ON zz(a);"
                       "CREATE INDEX zz_bd ON zz(b DESC, c);"
                       "CREATE INDEX zz_p ON zz(d, c) WHERE d IS NOT NULL;"
                       "CREATE UNIQUE INDEX zz_u ON zz(u)"});
  ASSERT_EQ(backup_check(sound, "PRAGMA integrity_check"), "ok");
  const std::string schema_sql = "SELECT sql FROM sqlite_master WHERE name = 'zz_u'";
  const std::string unique_sql = backup_check(sound, schema_sql);
  auto with_index_sql = [&](const std::string& sql) {
    return "PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = '" + sql +
           "' WHERE name = 'zz_u'";
  };
  struct Case {
    std::string label;
    std::function<void(const fs::path&)> alter;
  };
  const Case cases[] = {
      {"entry changed",
       [&](const fs::path& f) {
         backup_edit_index_page(f, "zz_u", [](std::string& page, std::size_t) {
           const std::size_t at = page.find("k20-entry");
           ASSERT_NE(at, std::string::npos);
           page[at + 2] = '1';  // still in order between k10 and k30
         });
       }},
      {"entries swapped",
       [&](const fs::path& f) {
         backup_edit_index_page(f, "zz_u", [](std::string& page, std::size_t header) {
           std::swap_ranges(page.begin() + static_cast<std::ptrdiff_t>(header + 8),
                            page.begin() + static_cast<std::ptrdiff_t>(header + 10),
                            page.begin() + static_cast<std::ptrdiff_t>(header + 10));
         });
       }},
      {"row without its entry",
       [&](const fs::path& f) {
         backup_steps(f, {with_index_sql("CREATE UNIQUE INDEX zz_u ON zz(u) WHERE u <> "
                                         "''k50-entry''"),
                          "INSERT INTO zz (a, u) VALUES ('delta', 'k50-entry')",
                          with_index_sql(unique_sql)});
       }},
      {"entry without its row",
       [&](const fs::path& f) {
         backup_steps(f, {with_index_sql("CREATE UNIQUE INDEX zz_u ON zz(u) WHERE u <> "
                                         "''k20-entry''"),
                          "DELETE FROM zz WHERE u = 'k20-entry'", with_index_sql(unique_sql)});
       }},
      {"duplicate in a UNIQUE index",
       [&](const fs::path& f) {
         backup_steps(f, {with_index_sql("CREATE INDEX zz_u ON zz(u)"),
                          "UPDATE zz SET u = 'k10-entry' WHERE u = 'k30-entry'",
                          with_index_sql(unique_sql)});
       }},
  };
  const auto rows = tables();
  for (const auto& c : cases) {
    const fs::path file = db.dir.path() / ("index-" + std::to_string(&c - cases) + ".db");
    fs::copy_file(sound, file);
    c.alter(file);
    // Sound pages: only a check of the index contents finds these.
    EXPECT_EQ(backup_check(file, "PRAGMA quick_check"), "ok") << c.label;
    EXPECT_NE(backup_check(file, "PRAGMA integrity_check"), "ok") << c.label;
    const fs::path zip = file.string() + ".zip";
    python_zip(zip, Json::array({{"data.db", file.string(), "copy"}}));
    const std::string answer = refusal("import_backup", {{"path", zip.string()}});
    EXPECT_EQ(answer, kDamaged) << c.label;
  }
  EXPECT_EQ(tables(), rows);
  // Sound throughout, but its table is none of the program's.
  python_zip(db.dir.path() / "sound.zip", Json::array({{"data.db", sound.string(), "copy"}}));
  const std::string foreign =
      refusal("import_backup", {{"path", (db.dir.path() / "sound.zip").string()}});
  EXPECT_EQ(foreign.rfind("Other: Backup invalid: tabelul 'zz' nu face parte din schema", 0), 0u)
      << foreign;
}

// A restore cut off anywhere: in a child process stopped before each rename of the swap,
// then killed at random points. After what the next start does, the books are the old
// ones whole or the new ones whole, their documents included, and nothing is left over.
class RestoreKillTest : public BackupTest {
 protected:
  struct Books {
    std::map<std::string, std::vector<std::string>> rows;
    std::map<std::string, std::string> archive, invoices, receipts;
    bool operator==(const Books&) const = default;
  };
  Books books() {
    return {tables(), tree(custom_archive()), tree(data_dir() / "invoices"),
            tree(data_dir() / "receipts")};
  }
  fs::path live() { return db.dir.path() / "data.db"; }

  // Exit status 0: stopped by the hook; 1: the restore answered; signalled: killed.
  int restore_in_child(const fs::path& zip, std::optional<std::size_t> stop_before,
                       std::optional<std::chrono::microseconds> kill_after) {
    state().pool().close();  // the child's pool is the only one on the file
    const pid_t child = fork();
    if (child == 0) {
      if (stop_before) {
        db::set_swap_step_hook([k = *stop_before](std::size_t step) {
          if (step == k) _exit(0);
        });
      }
      try {
        const AppState fresh(db::Pool::open(live()));
        restore_backup(backend.app(), fresh, zip);
      } catch (...) {
        _exit(2);
      }
      _exit(1);
    }
    if (kill_after) {
      std::this_thread::sleep_for(*kill_after);
      ::kill(child, SIGKILL);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // What the next start does before and after it opens the books.
  void restart() {
    ASSERT_NO_THROW(db::settle_interrupted_swap(live()));
    auto pool = db::Pool::open(live());
    db::run_migrations(*pool, db::embedded_migrations());
    replace_pool(state(), pool);
    recover_interrupted_work(state());
    wait_for_removals();
    EXPECT_FALSE(fs::exists(db::swap_journal_path(live())));
    for (const auto& dir : {db.dir.path(), custom_archive().parent_path()}) {
      for (const auto& e : fs::directory_iterator(dir)) {
        EXPECT_EQ(e.path().filename().string().find(".restore-"), std::string::npos) << e.path();
      }
    }
  }
};

TEST_F(RestoreKillTest, TheBooksAreOldOrNewWholeAfterAKillAnywhere) {
  seed();
  const fs::path zip_old = db.dir.path() / "old.zip";
  call("export_backup", {{"destPath", zip_old.string()}});
  const Books old_books = books();
  exec(
      "INSERT INTO contacts (id, company_id, contact_type, cui, legal_name) VALUES "
      "('k2', 'c1', 'supplier', 'RO2', 'Furnizor Nou SRL')");
  backup_write_file(custom_archive() / "received" / "RO2" / "r2.xml", "<Invoice>r2</Invoice>");
  backup_write_file(data_dir() / "receipts" / "CH-1.pdf", "%PDF receipt, reprinted");
  fs::remove(data_dir() / "invoices" / "2025" / "F-0001.pdf");
  const fs::path zip_new = db.dir.path() / "new.zip";
  call("export_backup", {{"destPath", zip_new.string()}});
  const Books new_books = books();
  ASSERT_NE(old_books, new_books);

  // Restores the other book each time; answers which one the start found.
  bool is_new = true;
  auto check = [&](const std::string& label) {
    restart();
    const Books now = books();
    if (now == old_books) {
      is_new = false;
    } else {
      EXPECT_EQ(now, new_books) << label << ": neither the old nor the new books";
      is_new = true;
    }
  };

  std::set<bool> outcomes;
  int answered = 0;
  for (std::size_t step = 0; answered == 0 && step < 40; ++step) {
    const bool from_new = is_new;
    const int status = restore_in_child(from_new ? zip_old : zip_new, step, std::nullopt);
    ASSERT_TRUE(status == 0 || status == 1) << "step " << step << " status " << status;
    answered = status == 1;
    check("stopped before step " + std::to_string(step));
    if (status == 0) outcomes.insert(is_new != from_new);
  }
  EXPECT_EQ(answered, 1);
  EXPECT_EQ(outcomes, (std::set<bool>{false, true})) << "stops both before and after the pivot";

  // Killed at random points of a whole restore, timed once.
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(restore_in_child(is_new ? zip_old : zip_new, std::nullopt, std::nullopt), 1);
  const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - start);
  check("timed");
  std::mt19937 random(20261217);
  std::uniform_int_distribution<long> at(0, whole.count() * 11 / 10);
  for (int kill = 0; kill < 22; ++kill) {
    const std::chrono::microseconds after(at(random));
    restore_in_child(is_new ? zip_old : zip_new, std::nullopt, after);
    check("killed after " + std::to_string(after.count()) + " us");
  }
  // The books restart cleanly and take a restore again.
  const Json login = call("auth_login", {{"username", "root"}, {"password", "root-pass-1"}});
  EXPECT_TRUE(state().authenticated()) << login.dump();
}

// A second start while a restore is in its swap: the restoring process holds the books'
// folder, so the second start opens nothing and repairs nothing of the work in progress,
// and the restore goes on to answer with the backup's books in place.
TEST_F(RestoreKillTest, ASecondStartLeavesARestoreInProgressAlone) {
  seed();
  const fs::path zip = db.dir.path() / "b.zip";
  call("export_backup", {{"destPath", zip.string()}});
  const Books backed_up = books();
  exec(
      "INSERT INTO contacts (id, company_id, contact_type, cui, legal_name) VALUES "
      "('k2', 'c1', 'supplier', 'RO2', 'Furnizor Nou SRL')");
  ASSERT_NE(books(), backed_up);

  // This process lets the folder go, as if it had never been the one started on it.
  const tovanel::testing::TempDir elsewhere;
  ASSERT_EQ(hold_data_folder(elsewhere.path()), FolderLock::Held);
  int paused[2], resume[2];
  ASSERT_EQ(::pipe(paused), 0);
  ASSERT_EQ(::pipe(resume), 0);
  state().pool().close();
  const pid_t child = fork();
  if (child == 0) {
    if (hold_data_folder(live().parent_path()) != FolderLock::Held) _exit(3);
    // Paused at its first rename, the journal written. The hook is called through copies:
    // the flag lives outside it.
    bool first = true;
    db::set_swap_step_hook([&](std::size_t) {
      char c = 0;
      if (std::exchange(first, false) &&
          (::write(paused[1], "p", 1) != 1 || ::read(resume[0], &c, 1) != 1))
        _exit(4);
    });
    try {
      const AppState fresh(db::Pool::open(live()));
      restore_backup(backend.app(), fresh, zip);
    } catch (...) {
      _exit(2);
    }
    _exit(1);
  }
  ::close(paused[1]);  // a child that never pauses ends the read below
  ::close(resume[0]);
  char c = 0;
  ASSERT_EQ(::read(paused[0], &c, 1), 1);
  ASSERT_TRUE(fs::exists(db::swap_journal_path(live())));
  // The second start: the folder is taken, so the pool would not open and nothing is
  // settled or removed.
  EXPECT_EQ(hold_data_folder(live().parent_path()), FolderLock::Taken);
  recover_interrupted_work(state());
  EXPECT_TRUE(fs::exists(db::swap_journal_path(live())));
  ASSERT_EQ(::write(resume[1], "r", 1), 1);
  int status = 0;
  ::waitpid(child, &status, 0);
  for (int fd : {paused[0], resume[1]}) ::close(fd);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1) << "the restore answered";
  restart();
  EXPECT_EQ(books(), backed_up);
}

// A backup or a write cut off by a crash leaves its copy or its temporary file in the data
// folder: the next start removes them, and nothing else.
TEST_F(BackupTest, StartRemovesTheCopiesCrashesLeft) {
  const fs::path snapshot = data_dir() / "zelvoran_snapshot_20260101_000000_Ab12Cd";
  const fs::path temporary = data_dir() / ".tovanel-Ef34Gh";
  const fs::path kept = data_dir() / "zelvoran_backup_20260101_000000.zip";
  for (const auto& f : {snapshot, temporary, kept}) backup_write_file(f, "x");
  recover_interrupted_work(state());
  EXPECT_FALSE(fs::exists(snapshot));
  EXPECT_FALSE(fs::exists(temporary));
  EXPECT_TRUE(fs::exists(kept));
  // A backup made now leaves none behind, and its first entry is the database.
  const fs::path zip = db.dir.path() / "b.zip";
  call("export_backup", {{"destPath", zip.string()}});
  for (const auto& e : fs::directory_iterator(data_dir()))
    EXPECT_FALSE(e.path().filename().string().starts_with("zelvoran_snapshot_")) << e.path();
  const std::string first =
      "python3 -c \"import zipfile,sys; "
      "print(zipfile.ZipFile(sys.argv[1]).namelist()[0])\" '" +
      zip.string() + "' > '" + zip.string() + ".first'";
  ASSERT_EQ(std::system(first.c_str()), 0);
  EXPECT_EQ(backup_read_file(zip.string() + ".first"), "data.db\n");
}

TEST_F(BackupTest, WipeGuardCountsFromTheFirstYearStillKept) {
  call("auth_setup_admin", {{"username", "root"}, {"password", "root-pass-1"}});
  backend.login("admin");
  const int y = current_year();
  exec(
      "INSERT INTO companies (id, cui, legal_name, address, city, county) VALUES "
      "('c1', 'RO12345678', 'Firma SRL', 'Str. 1', 'Cluj', 'CJ');"
      "INSERT INTO receipts (id, company_id, number, amount, issue_date) VALUES "
      "('old', 'c1', 1, '1', '" +
      std::to_string(y - 11) + "-12-31')");
  EXPECT_EQ(call("wipe_all_data"), Json()) << "a receipt of year Y-11 is past retention";
  backend.login("admin");
  exec(
      "INSERT INTO companies (id, cui, legal_name, address, city, county) VALUES "
      "('c1', 'RO12345678', 'Firma SRL', 'Str. 1', 'Cluj', 'CJ');"
      "INSERT INTO receipts (id, company_id, number, amount, issue_date) VALUES "
      "('kept', 'c1', 1, '1', '" +
      std::to_string(y - 10) + "-12-31')");
  EXPECT_EQ(refusal("wipe_all_data", {{"acknowledgeRetention", false}}).rfind("Validation: ", 0),
            0u);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM receipts"), 1);

  // A guard that cannot count refuses rather than wiping.
  exec("PRAGMA foreign_keys=OFF; DROP TABLE receipts");
  EXPECT_EQ(refusal("wipe_all_data").rfind("Database: ", 0), 0u);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM companies"), 1);
}

TEST(ZipWriterTest, ManyEntriesPassIndependentCheckers) {
  testing::TempDir dir;
  const fs::path zip = dir.path() / "many.zip";
  {
    util::ZipWriter w(zip);
    for (int i = 0; i < 70000; ++i) w.add_bytes("archive/f" + std::to_string(i) + ".xml", "<x/>");
    w.commit();
  }
  EXPECT_EQ(std::system(("unzip -tq '" + zip.string() + "' >/dev/null").c_str()), 0);
  EXPECT_EQ(std::system(("python3 -m zipfile -t '" + zip.string() + "' >/dev/null").c_str()), 0);
  EXPECT_FALSE(fs::exists(dir.path() / ".zip-"));
  // An abandoned writer leaves nothing, and the good file stays.
  const std::string before = backup_read_file(zip);
  {
    util::ZipWriter w(zip);
    w.add_bytes("x", "y");
  }
  EXPECT_EQ(backup_read_file(zip), before);
  int others = 0;
  for (const auto& e : fs::directory_iterator(dir.path())) others += e.path() != zip;
  EXPECT_EQ(others, 0);
}

// A file of several deflate blocks (text, then noise that deflate cannot shrink), a large
// one the writer stores block by block as compressed already, an empty one and a non-ASCII
// name: other tools read them back byte for byte.
TEST(ZipWriterTest, BlocksStoredAndEmptyEntriesReadBackElsewhere) {
  testing::TempDir dir;
  std::string big;
  for (int i = 0; big.size() < 3'500'000; ++i) big += "<Line id=\"" + std::to_string(i) + "\"/>\n";
  std::uint32_t x = 12345;
  for (int i = 0; i < 1'500'000; ++i) {
    x = x * 1103515245u + 12345u;
    big.push_back(static_cast<char>(x >> 24));
  }
  backup_write_file(dir.path() / "big.db", big);
  const std::string png(2'500'000, 'p');
  backup_write_file(dir.path() / "logo.png", png);
  backup_write_file(dir.path() / "empty.xml", "");
  const fs::path zip = dir.path() / "mixed.zip";
  {
    util::ZipWriter w(zip);
    w.add_file("archive/logo.png", dir.path() / "logo.png");
    w.add_file("data.db", dir.path() / "big.db");
    w.add_file("invoices/gol.xml", dir.path() / "empty.xml");
    w.add_bytes("receipts/chitanță.txt", "ă");
    w.commit();
  }
  EXPECT_EQ(std::system(("unzip -tq '" + zip.string() + "' >/dev/null").c_str()), 0);
  EXPECT_EQ(std::system(("python3 -m zipfile -t '" + zip.string() + "' >/dev/null").c_str()), 0);
  const fs::path listing = dir.path() / "listing.txt";
  const std::string script =
      "import sys, zipfile, hashlib\n"
      "z = zipfile.ZipFile(sys.argv[1])\n"
      "for i in z.infolist():\n"
      "    print(i.filename, i.compress_type, hashlib.sha256(z.read(i)).hexdigest())\n";
  backup_write_file(dir.path() / "list.py", script);
  ASSERT_EQ(std::system(("python3 '" + (dir.path() / "list.py").string() + "' '" + zip.string() +
                         "' > '" + listing.string() + "'")
                            .c_str()),
            0);
  auto sha = [&](const std::string& bytes) {
    backup_write_file(dir.path() / "h.bin", bytes);
    const fs::path out = dir.path() / "h.txt";
    std::system(("sha256sum '" + (dir.path() / "h.bin").string() + "' | cut -c1-64 > '" +
                 out.string() + "'")
                    .c_str());
    std::string h = backup_read_file(out);
    return h.substr(0, 64);
  };
  const std::string expected = "archive/logo.png 0 " + sha(png) + "\ndata.db 8 " + sha(big) +
                               "\ninvoices/gol.xml 0 " + sha("") + "\nreceipts/chitanță.txt 0 " +
                               sha("ă") + "\n";
  EXPECT_EQ(backup_read_file(listing), expected);

  // The deflated blocks read back side by side; entries in one piece, and other tools'
  // ZIPs, are left to the stream reader.
  const fs::path out = dir.path() / "out.db";
  ASSERT_TRUE(util::unzip_in_blocks(zip, "data.db", out, 1ull << 30));
  EXPECT_EQ(backup_read_file(out), big);
  EXPECT_FALSE(util::unzip_in_blocks(zip, "archive/logo.png", dir.path() / "logo.out", 1ull << 30));
  EXPECT_FALSE(fs::exists(dir.path() / "logo.out"));
  const fs::path other = dir.path() / "other.zip";
  python_zip(other, Json::array({{"data.db", (dir.path() / "big.db").string(), "copy"}}));
  EXPECT_FALSE(util::unzip_in_blocks(other, "data.db", dir.path() / "other.db", 1ull << 30));
  EXPECT_THROW(util::unzip_in_blocks(zip, "data.db", dir.path() / "small.db", 1'000'000), AppError);
  // One byte changed inside the deflated data: refused, by the inflate or by the CRC.
  std::string bytes = backup_read_file(zip);
  const std::size_t data = bytes.find("data.db") + 7;
  bytes[data + 1'000'000] = static_cast<char>(bytes[data + 1'000'000] ^ 0x10);
  backup_write_file(dir.path() / "bad.zip", bytes);
  try {
    util::unzip_in_blocks(dir.path() / "bad.zip", "data.db", dir.path() / "bad.db", 1ull << 30);
    ADD_FAILURE() << "a changed byte was not noticed";
  } catch (const AppError& e) {
    EXPECT_EQ(e.kind(), ErrorKind::Archive) << e.text();
  }
}

}  // namespace
}  // namespace tovanel
