#include "commands/reports/backup/backup.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include "anaf/oauth.hpp"
#include "anaf/token_store.hpp"
#include "commands/declarations/preview_pages.hpp"
#include "commands/reports/backup/files.hpp"
#include "commands/reports/documents.hpp"
#include "core/kept_file.hpp"
#include "core/log.hpp"
#include "core/paths.hpp"
#include "db/pool/index_check.hpp"
#include "db/pool/migrate.hpp"
#include "db/pool/pool.hpp"
#include "db/pool/swap_journal.hpp"
#include "error/app_error.hpp"
#include "state/archive_dir.hpp"
#include "util/cores.hpp"
#include "util/export_path.hpp"
#include "util/json_record.hpp"
#include "util/private_file.hpp"
#include "util/text.hpp"
#include "util/zip_writer.hpp"

namespace tovanel {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kBackupTarget = "zelvoran_desktop_lib::commands::backup";
constexpr std::string_view kGdprTarget = "zelvoran_desktop_lib::commands::gdpr";

constexpr std::string_view kBackupReadme =
    "Backup Zelvoran Desktop\r\n"
    "Data: {}\r\n"
    "\r\n"
    "Conține:\r\n"
    "- data.db: baza de date SQLite\r\n"
    "- archive/: fișiere XML+PDF facturi (recepționate ANAF)\r\n"
    "- invoices/: fișiere XML+PDF facturi emise manual\r\n"
    "- receipts/: chitanțe PDF\r\n"
    "\r\n"
    "Restaurare: folosiți funcția Import Backup din aplicație.\r\n";
constexpr std::string_view kGdprReadme =
    "Export GDPR — Tovanel\r\n"
    "Data: {}\r\n"
    "\r\n"
    "Conține:\r\n"
    "- data.db: baza de date SQLite\r\n"
    "- archive/: fișiere XML+PDF facturi (recepționate ANAF)\r\n"
    "- invoices/: fișiere XML+PDF facturi emise manual\r\n"
    "- receipts/: chitanțe PDF\r\n"
    "\r\n"
    "Acest fișier conține toate datele dvs. din aplicație.\r\n";

constexpr const char* kNoDataDb = "ZIP invalid: lipsește data.db";
// What the user reads of a file that cannot be restored; the reader's own words go to the
// log.
constexpr const char* kNotBackup =
    "Fișierul nu poate fi restaurat: nu este o copie de siguranță Tovanel.";
constexpr const char* kDamaged = "Fișierul nu poate fi restaurat: copia este deteriorată.";
constexpr const char* kNewer =
    "Fișierul nu poate fi restaurat: copia a fost făcută de o versiune mai nouă a programului.";
constexpr const char* kDbUnopenable = "Backup invalid: DB-ul nu poate fi deschis.";
constexpr const char* kMissingTable =
    "Backup invalid: tabelul '{}' lipsește. Acest fișier nu pare să fie un backup Tovanel valid.";
constexpr const char* kBackupMissingColumn =
    "Backup invalid: coloana '{}' lipsește din tabelul invoices.";
constexpr const char* kForeignObject =
    "Backup invalid: {} '{}' nu face parte din schema programului; backup-ul nu poate fi "
    "restaurat.";
constexpr const char* kChangedObject =
    "Backup invalid: {} '{}' diferă de schema programului; backup-ul nu poate fi restaurat.";
constexpr const char* kMissingObject =
    "Backup invalid: {} '{}' lipsește din baza de date; backup-ul nu poate fi restaurat.";
constexpr const char* kEntryEscapes =
    "Backup invalid: intrarea '{}' iese din directorul destinație (zip-slip).";
constexpr const char* kEntryNotFile = "Backup invalid: intrarea '{}' nu este un fișier obișnuit.";
constexpr const char* kEntryTooLarge =
    "Backup invalid: intrarea '{}' depășește dimensiunea admisă.";
constexpr const char* kEntryCorrupt =
    "Fișierul nu poate fi restaurat: copia este deteriorată (intrarea '{}' nu poate fi citită).";
constexpr const char* kEntryRatio =
    "Backup invalid: intrarea '{}' s-ar despacheta de peste {} de ori mai mare decât ocupă în "
    "copie; niciun document al programului nu se comprimă astfel.";
constexpr const char* kBackupRatio =
    "Backup invalid: fișierele copiei s-ar despacheta de peste {} de ori mai mari decât ocupă "
    "în copie; documentele programului nu se comprimă astfel.";
constexpr const char* kNoSpace =
    "Spațiu insuficient pe disc pentru restaurare: sunt necesari {} octeți, disponibili {}.";
constexpr const char* kMaintenanceRunning =
    "O restaurare sau o ștergere a datelor este deja în curs.";
constexpr const char* kRetentionMarker = "[retention] ";
constexpr const char* kRetentionRefusal =
    "{}{} documente contabile sunt în termenul legal de păstrare (10 ani de la încheierea "
    "exercițiului financiar, statele de salarii 50 de ani — L82/1991). Exportați-le "
    "(backup/arhivă) și confirmați explicit ștergerea (bifați confirmarea de păstrare legală).";

// The database entry may not exceed this, whatever its header claims; the sum must fit the
// disk.
constexpr std::uint64_t kMaxEntryBytes = 64ull << 30;
// A kept document: the program reads none past 64 MiB; files a user put beside them in the
// archive folder get room to spare.
constexpr std::uint64_t kMaxDocumentBytes = 1ull << 30;
// Unpacked to packed: the documents and the database of a backup compress far less than
// this; a file that claims more is made to fill the disk. Small entries may (a page of
// repeated text), but not the backup as a whole.
constexpr std::uint64_t kMaxRatio = 200;
constexpr std::uint64_t kRatioFloor = 16ull << 20;
// Unpacked data handed to the disk in steps of this size.
constexpr std::uint64_t kWritebackBytes = 8 << 20;

constexpr const char* kRequiredTables[] = {"companies",         "invoices", "invoice_line_items",
                                           "contacts",          "settings", "received_invoices",
                                           "tovanel_migrations"};
constexpr const char* kRequiredColumns[] = {"id",     "company_id", "series",
                                            "number", "status",     "issue_date"};

constexpr const char* kCountTable =
    "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = ?1";
constexpr const char* kInvoiceColumns = "SELECT name FROM pragma_table_info('invoices')";
constexpr const char* kQuickCheck = "PRAGMA quick_check";
// A table whose index contents the scans cannot compare; `{}` its name as a string literal's
// contents (single quotes doubled).
constexpr const char* kTableCheck = "PRAGMA integrity_check('{}')";
constexpr const char* kCheckpoint = "PRAGMA wal_checkpoint(TRUNCATE)";
// The planner's statistics tables are SQLite's own, made by any file in use.
constexpr const char* kSchemaObjects =
    "SELECT type, name, tbl_name, sql FROM sqlite_master "
    "WHERE NOT (type = 'table' AND name LIKE 'sqlite\\_stat%' ESCAPE '\\') ORDER BY type, name";
constexpr const char* kVacuum = "VACUUM";
constexpr const char* kCompanyIds = "SELECT id FROM companies";
constexpr const char* kAppTables =
    "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'tovanel\\_%' "
    "ESCAPE '\\' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name";
constexpr const char* kRetentionCount =
    "SELECT (SELECT COUNT(*) FROM invoices WHERE issue_date >= ?1) "
    "+ (SELECT COUNT(*) FROM received_invoices WHERE issue_date >= ?1) "
    "+ (SELECT COUNT(*) FROM receipts WHERE issue_date >= ?1) "
    "+ (SELECT COUNT(*) FROM gl_journal WHERE transaction_date >= ?1) "
    "+ (SELECT COUNT(*) FROM pontaje WHERE period >= ?2)";
// The stored file paths follow the folders they were restored into: each value takes the
// root of the first marker it holds, once, so a root that itself holds a later marker as a
// folder name is not rewritten again. Files of the data folder are named relative to it.
// `{0}` the table, `{1}` the column; ?1 the archive folder as a row stores it.
constexpr const char* kRewritePaths =
    "UPDATE \"{0}\" SET \"{1}\" = CASE "
    "WHEN instr(replace(\"{1}\", '\\', '/'), '/sent/') > 0 "
    "THEN ?1 || substr(replace(\"{1}\", '\\', '/'), instr(replace(\"{1}\", '\\', '/'), '/sent/')) "
    "WHEN instr(replace(\"{1}\", '\\', '/'), '/received/') > 0 "
    "THEN ?1 || substr(replace(\"{1}\", '\\', '/'), instr(replace(\"{1}\", '\\', '/'), "
    "'/received/')) "
    "WHEN instr(replace(\"{1}\", '\\', '/'), '/invoices/') > 0 "
    "THEN substr(replace(\"{1}\", '\\', '/'), instr(replace(\"{1}\", '\\', '/'), "
    "'/invoices/') + 1) "
    "WHEN instr(replace(\"{1}\", '\\', '/'), '/receipts/') > 0 "
    "THEN substr(replace(\"{1}\", '\\', '/'), instr(replace(\"{1}\", '\\', '/'), "
    "'/receipts/') + 1) "
    "ELSE \"{1}\" END WHERE \"{1}\" IS NOT NULL";
// Every column that names a kept document.
constexpr std::pair<const char*, const char*> kKeptPathColumns[] = {
    {"invoices", "xml_path"},           {"invoices", "pdf_path"},
    {"invoices", "signature_xml_path"}, {"received_invoices", "xml_path"},
    {"received_invoices", "pdf_path"},  {"receipts", "pdf_path"}};
constexpr const char* kKeptPaths =
    "SELECT id, \"{1}\" FROM \"{0}\" WHERE \"{1}\" IS NOT NULL AND \"{1}\" <> ''";
constexpr const char* kForgetPath = "UPDATE \"{0}\" SET \"{1}\" = {2} WHERE id = ?1";

constexpr const char* kSmartbillService = "com.vardoni.zelvoran.smartbill";

struct ExportBackupArgs {
  std::optional<std::string> dest_path;
};
TOVANEL_JSON_RECORD(ExportBackupArgs, dest_path)

struct ExportAllArgs {
  std::string dest_path;
};
TOVANEL_JSON_RECORD(ExportAllArgs, dest_path)

struct GdprExportResult {
  std::string path;
  std::uint64_t bytes = 0;
};
TOVANEL_JSON_RECORD(GdprExportResult, path, bytes)

struct ImportBackupArgs {
  std::string path;
};
TOVANEL_JSON_RECORD(ImportBackupArgs, path)

struct WipeArgs {
  std::optional<bool> acknowledge_retention;
};
TOVANEL_JSON_RECORD(WipeArgs, acknowledge_retention)

using util::io_error;

// The files of the three folders beside the database copy, then the README.
void add_folders(util::ZipWriter& zip, const fs::path& archive_dir, const fs::path& data_dir) {
  const std::pair<fs::path, std::string_view> folders[] = {{archive_dir, "archive"},
                                                           {data_dir / "invoices", "invoices"},
                                                           {data_dir / "receipts", "receipts"}};
  for (const auto& [dir, prefix] : folders) {
    std::error_code ec;
    if (fs::is_directory(dir, ec)) zip_add_dir_recursive(zip, dir, prefix);
  }
}

// The database (a snapshot, not the live file: changes still in the WAL belong to it too)
// is the first entry, as a reader of the format expects; the folders follow, compressed
// while it is.
std::uint64_t write_books_zip(const AppState& state, const fs::path& dest,
                              const fs::path& archive_dir, const fs::path& data_dir,
                              std::string_view readme) {
  util::ZipWriter zip(dest);
  const Snapshot snapshot(state, data_dir);
  zip.add_file("data.db", snapshot.path());
  add_folders(zip, archive_dir, data_dir);
  zip.add_bytes("README.txt", fmt::format(fmt::runtime(readme), utc_readme_date()));
  return zip.commit();
}

std::string export_backup(const AppState& state, const ExportBackupArgs& args) {
  const fs::path data_dir = app_data_dir();
  const fs::path archive_dir = resolve_archive_dir(state);
  const fs::path dest = args.dest_path ? util::validate_export_path(*args.dest_path)
                                       : data_dir / ("zelvoran_backup_" + utc_stamp() + ".zip");
  write_books_zip(state, dest, archive_dir, data_dir, kBackupReadme);
  return util::lossy_utf8(args.dest_path ? *args.dest_path : dest.native());
}

GdprExportResult export_all_my_data(const AppState& state, const ExportAllArgs& args) {
  const fs::path data_dir = app_data_dir();
  const fs::path archive_dir = resolve_archive_dir(state);
  const fs::path dest = util::validate_export_path(args.dest_path);
  const std::uint64_t bytes = write_books_zip(state, dest, archive_dir, data_dir, kGdprReadme);
  log::info(kGdprTarget, "GDPR export completed",
            {{"path", args.dest_path}, {"bytes", std::to_string(bytes)}});
  return {args.dest_path, bytes};
}

// ---- restore ------------------------------------------------------------------------------

struct ReaderFree {
  void operator()(archive* a) const { archive_read_free(a); }
};

std::string reader_error(archive* a) {
  const char* text = archive_error_string(a);
  return text ? text : "ZIP reader error";
}

// A refusal in the user's words; what the reader or the database said goes to the log.
[[noreturn]] void refuse(const std::string& text, std::string_view detail) {
  log::warn(kBackupTarget, "import_backup: backup refused",
            {{"reason", text}, {"detail", std::string(detail)}});
  throw AppError::other(text);
}

// A damaged ZIP still begins as one; anything else is no backup at all.
bool starts_as_zip(const fs::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  char head[4] = {};
  const bool zip = ::read(fd, head, sizeof head) == 4 && std::string_view(head, 4) == "PK\x03\x04";
  ::close(fd);
  return zip;
}

enum class Place { Database, Archive, Invoices, Receipts, Ignored };

struct Planned {
  Place place = Place::Ignored;
  std::string rest;  // the path inside its folder, "/" separated
};

// Whether a name could land outside the folder it is unpacked into, on any system the
// backup may travel to.
bool escapes(std::string_view name) {
  if (name.empty() || name.front() == '/' || name.find('\\') != std::string_view::npos ||
      name.find('\0') != std::string_view::npos) {
    return true;
  }
  for (std::size_t pos = 0; pos <= name.size();) {
    const std::size_t end = std::min(name.find('/', pos), name.size());
    const std::string_view part = name.substr(pos, end - pos);
    // Drive letters and stream names have no business in a backup either.
    if (part == ".." || part == "." || part.find(':') != std::string_view::npos) return true;
    if (part.empty() && end != name.size()) return true;
    pos = end + 1;
  }
  return false;
}

// Where an entry goes; any name that could escape is refused, used or not.
Planned plan_entry(std::string_view name) {
  if (escapes(name)) throw AppError::other(fmt::format(fmt::runtime(kEntryEscapes), name));
  if (name == "data.db") return {Place::Database, {}};
  const std::pair<std::string_view, Place> prefixes[] = {
      {"archive/", Place::Archive}, {"invoices/", Place::Invoices}, {"receipts/", Place::Receipts}};
  for (const auto& [prefix, place] : prefixes) {
    if (name.starts_with(prefix) && name.size() > prefix.size()) {
      return {place, std::string(name.substr(prefix.size()))};
    }
  }
  return {};
}

// The archive's own listing, before any entry is read: a backup of these books holds the
// database and the kept documents, none of which unpacks past its cap or compresses past
// kMaxRatio. Whatever claims more is refused here, in the time the listing takes to read.
void check_listing(const fs::path& zip_path) {
  std::vector<util::ZipListed> listing;
  try {
    listing = util::zip_listing(zip_path);
  } catch (const AppError& e) {
    if (e.kind() != ErrorKind::Archive) throw;
    refuse(starts_as_zip(zip_path) ? kDamaged : kNotBackup, e.text());
  }
  std::error_code ec;
  const std::uint64_t file_size = fs::file_size(zip_path, ec);
  std::uint64_t packed = 0;
  std::uint64_t unpacked = 0;
  for (const auto& entry : listing) {
    const Planned plan = plan_entry(entry.name);
    if (plan.place == Place::Ignored || entry.name.ends_with('/')) continue;
    const std::uint64_t cap = plan.place == Place::Database ? kMaxEntryBytes : kMaxDocumentBytes;
    if (entry.unpacked > cap) {
      refuse(fmt::format(fmt::runtime(kEntryTooLarge), entry.name),
             fmt::format("listed size {}", entry.unpacked));
    }
    if (!ec && entry.packed > file_size) {
      refuse(kDamaged, fmt::format("entry {} lists {} packed bytes", entry.name, entry.packed));
    }
    if (entry.unpacked > kRatioFloor &&
        entry.unpacked / std::max<std::uint64_t>(entry.packed, 1) > kMaxRatio) {
      refuse(fmt::format(fmt::runtime(kEntryRatio), entry.name, kMaxRatio),
             fmt::format("listed {} unpacked from {} packed", entry.unpacked, entry.packed));
    }
    packed += entry.packed;
    unpacked += entry.unpacked;
  }
  if (unpacked > kRatioFloor && unpacked / std::max<std::uint64_t>(packed, 1) > kMaxRatio) {
    refuse(fmt::format(fmt::runtime(kBackupRatio), kMaxRatio),
           fmt::format("listed {} unpacked from {} packed", unpacked, packed));
  }
}

// Walks the backup's entries once, calling `fn(name, plan, entry, reader)` for every entry
// that has a place; the reader is positioned at the entry's data.
template <class Fn>
void walk_backup(const fs::path& zip_path, Fn&& fn) {
  std::unique_ptr<archive, ReaderFree> a(archive_read_new());
  archive_read_support_format_zip_seekable(a.get());
  archive_read_support_filter_none(a.get());
  const int fd = ::open(zip_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw io_error(zip_path, errno);
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) throw io_error(zip_path, errno);
  if (!S_ISREG(st.st_mode)) refuse(kNotBackup, "not a regular file");
  if (archive_read_open_fd(a.get(), fd, 1 << 16) != ARCHIVE_OK) {
    refuse(starts_as_zip(zip_path) ? kDamaged : kNotBackup, reader_error(a.get()));
  }
  for (;;) {
    archive_entry* entry = nullptr;
    const int rc = archive_read_next_header(a.get(), &entry);
    if (rc == ARCHIVE_EOF) break;
    if (rc != ARCHIVE_OK && rc != ARCHIVE_WARN) refuse(kDamaged, reader_error(a.get()));
    const char* raw = archive_entry_pathname(entry);
    const std::string name = raw ? raw : "";
    const Planned plan = plan_entry(name);
    if (plan.place == Place::Ignored) continue;
    const auto type = archive_entry_filetype(entry);
    if (type == AE_IFDIR || name.ends_with('/')) continue;  // folders come with their files
    if (type != AE_IFREG || archive_entry_hardlink(entry) != nullptr ||
        archive_entry_symlink(entry) != nullptr) {
      throw AppError::other(fmt::format(fmt::runtime(kEntryNotFile), name));
    }
    const std::uint64_t cap = plan.place == Place::Database ? kMaxEntryBytes : kMaxDocumentBytes;
    if (archive_entry_size_is_set(entry) &&
        static_cast<std::uint64_t>(archive_entry_size(entry)) > cap) {
      throw AppError::other(fmt::format(fmt::runtime(kEntryTooLarge), name));
    }
    fn(name, plan, entry, a.get());
  }
}

// What the entries unpack to, counted as it is written: the listing was checked, but the
// entries read are named and sized by their own headers, which may tell another story. The
// whole may not outgrow the backup file past the ratio its listing was held to.
class UnpackBudget {
 public:
  explicit UnpackBudget(const fs::path& zip_path) {
    std::error_code ec;
    const std::uint64_t size = fs::file_size(zip_path, ec);
    limit_ = std::max(kRatioFloor, ec ? 0 : size * kMaxRatio);
  }
  UnpackBudget(const UnpackBudget&) = delete;
  UnpackBudget& operator=(const UnpackBudget&) = delete;
  void take(std::uint64_t bytes) {
    if (used_.fetch_add(bytes) + bytes > limit_) {
      refuse(fmt::format(fmt::runtime(kBackupRatio), kMaxRatio),
             fmt::format("unpacked past {} bytes", limit_));
    }
  }

 private:
  std::uint64_t limit_ = 0;
  std::atomic<std::uint64_t> used_{0};
};

// Copies the entry's data into a new private file; refuses data past the entry's size, the
// cap or the budget, and a failed CRC. The caller flushes the file system once when all is
// unpacked; the disk is asked to start on the file at once, so that flush finds little left.
void extract_to(archive* a, archive_entry* entry, const std::string& name, const fs::path& file,
                UnpackBudget& budget) {
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  if (ec) throw io_error(file.parent_path(), ec);
  const int out = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (out < 0) throw io_error(file, errno);
  struct Closer {
    int fd;
    ~Closer() {
      if (fd >= 0) ::close(fd);
    }
  } closer{out};
  const std::uint64_t limit = archive_entry_size_is_set(entry)
                                  ? static_cast<std::uint64_t>(archive_entry_size(entry))
                              : name == "data.db" ? kMaxEntryBytes
                                                  : kMaxDocumentBytes;
  std::vector<char> block(1 << 18);
  std::uint64_t total = 0;
  std::uint64_t written_back = 0;
  for (;;) {
    const la_ssize_t got = archive_read_data(a, block.data(), block.size());
    if (got < 0) refuse(fmt::format(fmt::runtime(kEntryCorrupt), name), reader_error(a));
    if (got == 0) break;
    total += static_cast<std::uint64_t>(got);
    if (total > limit) throw AppError::other(fmt::format(fmt::runtime(kEntryTooLarge), name));
    budget.take(static_cast<std::uint64_t>(got));
    for (la_ssize_t done = 0; done < got;) {
      const ssize_t n = ::write(out, block.data() + done, static_cast<std::size_t>(got - done));
      if (n < 0) {
        if (errno == EINTR) continue;
        throw io_error(file, errno);
      }
      done += n;
    }
    if (total - written_back >= kWritebackBytes) {
      ::sync_file_range(out, static_cast<off_t>(written_back),
                        static_cast<off_t>(total - written_back), SYNC_FILE_RANGE_WRITE);
      written_back = total;
    }
  }
  if (total > written_back) {
    ::sync_file_range(out, static_cast<off_t>(written_back),
                      static_cast<off_t>(total - written_back), SYNC_FILE_RANGE_WRITE);
  }
  const int fd = closer.fd;
  closer.fd = -1;
  if (::close(fd) != 0) throw io_error(file, errno);
}

// The database entry of a backup this program wrote, its blocks inflated side by side;
// false when the entry is one stream (an older backup, another tool's ZIP).
bool unzip_backup_database(const fs::path& zip_path, const fs::path& file) {
  try {
    return util::unzip_in_blocks(zip_path, "data.db", file, kMaxEntryBytes);
  } catch (const AppError& e) {
    if (e.kind() != ErrorKind::Archive) throw;
    refuse(fmt::format(fmt::runtime(kEntryCorrupt), "data.db"), e.text());
  }
}

// A scratch folder removed with everything in it when the object ends, at once or, once
// it holds what a restore replaced, after the answer.
class Scratch {
 public:
  explicit Scratch(const fs::path& beside) {
    std::string name = (beside.parent_path() / (scratch_prefix(beside) + "XXXXXX")).string();
    if (::mkdtemp(name.data()) == nullptr) throw io_error(beside, errno);
    path_ = name;
  }
  ~Scratch() {
    if (later_) {
      tovanel::remove_later(path_);
      return;
    }
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  void remove_later() { later_ = true; }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
  bool later_ = false;
};

void remove_side_files(const fs::path& db) {
  std::error_code ec;
  fs::remove(db.string() + "-wal", ec);
  fs::remove(db.string() + "-shm", ec);
}

db::ConnectionOptions existing_file(const fs::path& file) {
  db::ConnectionOptions o;
  o.file = file;
  o.create_if_missing = false;
  return o;
}

// The first row of one check statement; a failing statement reads "error".
std::string backup_check_row(db::Pool& pool, const std::string& sql) {
  try {
    auto conn = pool.acquire();
    auto st = conn->prepare(sql);
    return st.step() ? st.text(0) : "error";
  } catch (const AppError&) {
    return "error";
  }
}

// What "PRAGMA integrity_check" finds, spread over threads: the quick check covers the whole
// file (every b-tree, the free list, pages used twice or never, NOT NULL and CHECK), and the
// index contents and UNIQUE keys it skips are compared by sequential scans of each index
// and its table; a table those scans cannot read gets its own one-table integrity check.
// The first fault in that order is the verdict, "ok" when there is none. `pool` has room
// for a connection a usable core.
std::string integrity_verdict(db::Pool& pool) {
  // The whole-file quick check is the longest single job: it runs while the scans are
  // planned and done.
  std::string quick;
  std::thread quick_check([&] { quick = backup_check_row(pool, kQuickCheck); });
  struct Joiner {
    std::thread& t;
    ~Joiner() { t.join(); }
  };
  std::vector<std::string> rows;
  {
    Joiner joiner{quick_check};
    std::unique_ptr<db::IndexContentCheck> contents;
    std::vector<std::string> checks;
    try {
      auto conn = pool.acquire();
      contents = std::make_unique<db::IndexContentCheck>(*conn);
      for (const auto& table : contents->unchecked_tables()) {
        std::string literal;
        for (const char c : table) literal += c == '\'' ? std::string("''") : std::string(1, c);
        checks.push_back(fmt::format(fmt::runtime(kTableCheck), literal));
      }
    } catch (const AppError&) {
      contents.reset();
    }
    if (contents) {
      // The one-table checks, then the scans; each job on a connection of its own. A
      // one-table check cannot be split (the ledger's lines are one), so it starts first and
      // the scans share out the other threads meanwhile.
      const std::size_t jobs = contents->jobs() + checks.size();
      rows.assign(checks.size(), "ok");
      std::atomic<bool> scan_failed{false};
      std::atomic<std::size_t> next{0};
      auto work = [&] {
        for (std::size_t i = next++; i < jobs; i = next++) {
          if (i < checks.size()) {
            rows[i] = backup_check_row(pool, checks[i]);
            continue;
          }
          try {
            auto conn = pool.acquire();
            contents->run(i - checks.size(), *conn);
          } catch (const AppError&) {
            scan_failed = true;
          }
        }
      };
      const unsigned threads = std::max(1u, util::usable_cores(8) - 1);
      std::vector<std::thread> workers;
      for (unsigned k = 0; k < std::min<std::size_t>(threads, jobs); ++k)
        workers.emplace_back(work);
      for (auto& w : workers) w.join();
      rows.push_back(scan_failed ? "error" : contents->verdict());
    } else {
      rows.push_back("error");
    }
  }
  if (quick != "ok") return quick;
  for (const auto& row : rows) {
    if (row != "ok") return row;
  }
  return "ok";
}

struct SchemaObject {
  std::string type, name, table;
  std::optional<std::string> sql;
};

std::map<std::pair<std::string, std::string>, SchemaObject> schema_of(db::Pool& pool) {
  std::map<std::pair<std::string, std::string>, SchemaObject> out;
  auto conn = pool.acquire();
  auto st = conn->prepare(kSchemaObjects);
  while (st.step()) {
    SchemaObject o{st.text(0), st.text(1), st.text(2), st.optional_text(3)};
    out[{o.type, o.name}] = std::move(o);
  }
  return out;
}

std::string object_word(const std::string& type) {
  if (type == "table") return "tabelul";
  if (type == "index") return "indexul";
  if (type == "trigger") return "declanșatorul (trigger)";
  if (type == "view") return "vederea (view)";
  return "obiectul " + type;
}

// The schema this program makes: every migration applied to an empty database, once per
// process.
const std::map<std::pair<std::string, std::string>, SchemaObject>& own_schema(
    const fs::path& scratch_dir) {
  static std::mutex mutex;
  static std::optional<std::map<std::pair<std::string, std::string>, SchemaObject>> schema;
  std::lock_guard lock(mutex);
  if (!schema) {
    const fs::path file = scratch_dir / "schema.db";
    {
      auto pool = db::Pool::open(file);
      db::run_migrations(*pool, db::embedded_migrations());
      schema = schema_of(*pool);
      pool->close();
    }
    std::error_code ec;
    for (const char* side : {"", "-wal", "-shm"}) fs::remove(file.string() + side, ec);
  }
  return *schema;
}

// A restored database runs whatever its schema holds: a trigger or a view the program did
// not make would run on the next write. Its schema, migrations applied, must be this
// program's own, object for object and text for text.
void check_schema(db::Pool& pool, const fs::path& scratch_dir) {
  const auto& own = own_schema(scratch_dir);
  const auto restored = schema_of(pool);
  // A foreign table is named before the indexes and triggers that come with it.
  std::vector<const std::pair<const std::pair<std::string, std::string>, SchemaObject>*> order;
  for (const auto& entry : restored) order.push_back(&entry);
  const auto rank = [](const std::string& type) {
    return type == "table" ? 0 : type == "view" ? 1 : 2;
  };
  std::stable_sort(order.begin(), order.end(), [&](const auto* a, const auto* b) {
    return rank(a->first.first) < rank(b->first.first);
  });
  for (const auto* entry : order) {
    const auto& object = entry->second;
    const auto it = own.find(entry->first);
    if (it == own.end()) {
      throw AppError::other(
          fmt::format(fmt::runtime(kForeignObject), object_word(object.type), object.name));
    }
    if (it->second.sql != object.sql || it->second.table != object.table) {
      throw AppError::other(
          fmt::format(fmt::runtime(kChangedObject), object_word(object.type), object.name));
    }
  }
  for (const auto& [key, object] : own) {
    if (!restored.count(key)) {
      throw AppError::other(
          fmt::format(fmt::runtime(kMissingObject), object_word(object.type), object.name));
    }
  }
}

// The checks on the staged copy of the backup's database; then it is brought up to this
// program's schema, so a swap never serves a database the program cannot run.
void check_staged_database(const fs::path& file) {
  db::PoolOptions options;
  options.max_connections = std::max(options.max_connections, std::size_t{util::usable_cores(8)});
  std::shared_ptr<db::Pool> pool;
  try {
    pool = db::Pool::open(existing_file(file), options);
  } catch (const AppError&) {
    throw AppError::other(kDbUnopenable);
  }
  const std::string verdict = integrity_verdict(*pool);
  if (verdict != "ok") refuse(kDamaged, verdict);
  for (const char* table : kRequiredTables) {
    std::int64_t count = 0;
    try {
      auto conn = pool->acquire();
      auto st = conn->prepare(kCountTable);
      st.bind(1, table);
      if (st.step()) count = st.int64(0);
    } catch (const AppError&) {
      count = 0;
    }
    if (count == 0) throw AppError::other(fmt::format(fmt::runtime(kMissingTable), table));
  }
  std::vector<std::string> columns;
  try {
    auto conn = pool->acquire();
    auto st = conn->prepare(kInvoiceColumns);
    while (st.step()) columns.push_back(st.text(0));
  } catch (const AppError&) {
    columns.clear();
  }
  for (const char* column : kRequiredColumns) {
    if (std::find(columns.begin(), columns.end(), column) == columns.end()) {
      throw AppError::other(fmt::format(fmt::runtime(kBackupMissingColumn), column));
    }
  }
  try {
    db::run_migrations(*pool, db::embedded_migrations());
  } catch (const AppError& e) {
    if (e.kind() == ErrorKind::Migration) refuse(kNewer, e.text());
    throw;
  }
  check_schema(*pool, file.parent_path());
  auto conn = pool->acquire();
  conn->exec(kCheckpoint);
}

// The stored paths, rewritten into the restored folders; a path that still names a file
// outside them (a backup edited by hand) names none, so that no later read follows it.
void rewrite_paths(db::Pool& pool, const fs::path& archive_dir, const fs::path& data_dir) {
  auto conn = pool.acquire();
  db::Transaction tx(*conn);
  const std::vector<fs::path> roots{data_dir, archive_dir};
  for (const auto& [table, column] : kKeptPathColumns) {
    auto st = conn->prepare(fmt::format(fmt::runtime(kRewritePaths), table, column));
    st.bind(1, stored_kept_path(archive_dir));
    st.exec();
    std::vector<std::pair<std::string, std::string>> outside;
    {
      auto rows = conn->prepare(fmt::format(fmt::runtime(kKeptPaths), table, column));
      while (rows.step()) {
        std::string value = rows.text(1);
        if (!kept_path_within(value, roots)) outside.emplace_back(rows.text(0), std::move(value));
      }
    }
    // The one column that cannot be NULL holds the empty text of "no file" instead.
    const bool required =
        std::string_view(table) == "received_invoices" && std::string_view(column) == "xml_path";
    for (const auto& [id, value] : outside) {
      conn->prepare(fmt::format(fmt::runtime(kForgetPath), table, column, required ? "''" : "NULL"))
          .bind(1, id)
          .exec();
      log::warn(kBackupTarget, "import_backup: stored path outside the restored folders dropped",
                {{"table", table}, {"col", column}, {"id", id}, {"path", value}});
    }
  }
  tx.commit();
}

void free_space_check(const fs::path& dir, std::uint64_t needed) {
  struct statvfs vfs {};
  if (::statvfs(dir.c_str(), &vfs) != 0) return;  // unknown: the writes will tell
  const std::uint64_t available = static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize;
  if (needed > available) {
    throw AppError::other(fmt::format(fmt::runtime(kNoSpace), needed, available));
  }
}

// Everything written to the file system holding `dir` reaches the disk: one flush for the
// thousands of unpacked files instead of one per file.
void flush_file_system(const fs::path& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) throw io_error(dir, errno);
  const int rc = ::syncfs(fd);
  const int err = errno;
  ::close(fd);
  if (rc != 0) throw io_error(dir, err);
}

bool same_file_system(const fs::path& a, const fs::path& b) {
  struct stat sa {
  }, sb{};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev;
}

struct StagedFolders {
  fs::path archive;
  fs::path invoices;
  fs::path receipts;
};

// Unpacks the backup's files into the staged folders with several readers side by side.
// Entries of one name fall to one reader, so the later one still wins, as in unzip.
void stage_backup_files(const fs::path& zip_path, const StagedFolders& to) {
  const unsigned readers = util::usable_cores(8);
  UnpackBudget budget(zip_path);
  std::vector<std::exception_ptr> errors(readers);
  std::vector<std::thread> threads;
  for (unsigned k = 0; k < readers; ++k) {
    threads.emplace_back([&, k] {
      try {
        walk_backup(zip_path, [&](const std::string& name, const Planned& plan,
                                  archive_entry* entry, archive* a) {
          const fs::path* root = nullptr;
          switch (plan.place) {
            case Place::Archive:
              root = &to.archive;
              break;
            case Place::Invoices:
              root = &to.invoices;
              break;
            case Place::Receipts:
              root = &to.receipts;
              break;
            default:
              return;
          }
          if (std::hash<std::string>{}(name) % readers != k) return;
          const fs::path file = *root / plan.rest;
          std::error_code e;
          fs::remove(file, e);
          extract_to(a, entry, name, file, budget);
        });
      } catch (...) {
        errors[k] = std::current_exception();
      }
    });
  }
  for (auto& t : threads) t.join();
  for (const auto& e : errors) {
    if (e) std::rethrow_exception(e);
  }
}

void import_backup(App& app, const AppState& state, const ImportBackupArgs& args) {
  const fs::path zip_path(args.path);
  const fs::path data_dir = app_data_dir();
  if (auto ec = make_private_dir(data_dir)) throw io_error(data_dir, ec);
  const fs::path live_db = state.pool().connection_options().file;

  // 1. Every entry's name, kind and size, and the database entry, before anything else.
  check_listing(zip_path);
  std::uint64_t total = 0;
  bool has_db = false;
  walk_backup(zip_path,
              [&](const std::string&, const Planned& plan, archive_entry* entry, archive*) {
                if (plan.place == Place::Database) has_db = true;
                if (archive_entry_size_is_set(entry))
                  total += static_cast<std::uint64_t>(archive_entry_size(entry));
              });
  if (!has_db) throw AppError::other(kNoDataDb);
  free_space_check(data_dir, total);

  // 2. From here on the program is ours alone.
  auto job = app.maintenance().begin();
  if (!job) throw AppError::conflict(kMaintenanceRunning);
  const fs::path live_archive = resolve_archive_dir(state);
  remove_restore_leftovers(live_db, live_archive);
  Scratch staging(live_db);
  const fs::path staged_db = staging.path() / "data.db";
  const fs::path staged_invoices = staging.path() / "invoices";
  const fs::path staged_receipts = staging.path() / "receipts";

  // 3. The files, unpacked beside the folders they will replace while the database is
  // staged beside the live one and checked there. Where the backup's archive folder lies
  // only its database tells: the files start beside the folder in use, where a backup of
  // these books puts them, and move when the backup names another.
  std::unique_ptr<Scratch> archive_staging;
  auto stage_files = [&](const fs::path& archive_dir) {
    std::error_code ec;
    fs::create_directories(archive_dir.parent_path(), ec);
    if (ec) throw io_error(archive_dir.parent_path(), ec);
    auto scratch = std::make_unique<Scratch>(archive_dir);
    const StagedFolders folders{scratch->path() / "archive", staged_invoices, staged_receipts};
    archive_staging = std::move(scratch);
    for (const auto& dir : {folders.archive, folders.invoices, folders.receipts}) {
      fs::remove_all(dir, ec);
      if (auto e = make_private_dir(dir)) throw io_error(dir, e);
    }
    stage_backup_files(zip_path, folders);
  };
  auto early_files = std::async(std::launch::async, stage_files, live_archive);
  if (!unzip_backup_database(zip_path, staged_db)) {
    UnpackBudget budget(zip_path);
    walk_backup(zip_path, [&](const std::string& name, const Planned& plan, archive_entry* entry,
                              archive* a) {
      if (plan.place != Place::Database) return;
      std::error_code ec;
      fs::remove(staged_db, ec);  // a later entry of the same name wins, as in unzip
      extract_to(a, entry, name, staged_db, budget);
    });
  }
  std::optional<fs::path> peeked_archive;
  try {
    auto pool = db::Pool::open(existing_file(staged_db));
    peeked_archive = resolve_archive_dir(*pool);
  } catch (const AppError&) {
    // Not even openable: the check below names the fault.
  }
  auto checking = std::async(std::launch::async, [&staged_db] {
    check_staged_database(staged_db);
    auto pool = db::Pool::open(existing_file(staged_db));
    return resolve_archive_dir(*pool);
  });
  std::exception_ptr staging_failed;
  try {
    early_files.get();
  } catch (...) {
    staging_failed = std::current_exception();
  }
  const fs::path archive_dir = peeked_archive.value_or(live_archive);
  if (peeked_archive && archive_dir != live_archive) {
    try {
      std::error_code ec;
      fs::create_directories(archive_dir.parent_path(), ec);
      if (ec) throw io_error(archive_dir.parent_path(), ec);
      auto moved = std::make_unique<Scratch>(archive_dir);
      if (!staging_failed && archive_staging) {
        fs::rename(archive_staging->path() / "archive", moved->path() / "archive", ec);
      }
      if (staging_failed || !archive_staging || ec) {
        moved.reset();
        staging_failed = nullptr;
        stage_files(archive_dir);  // another file system: unpacked again
      } else {
        archive_staging = std::move(moved);
      }
    } catch (...) {
      staging_failed = std::current_exception();
    }
  }
  // The backup's own faults come first, then the unpacking's.
  const fs::path checked_archive = checking.get();
  if (staging_failed) std::rethrow_exception(staging_failed);
  if (!peeked_archive || checked_archive != archive_dir) {
    throw AppError::other(kDbUnopenable);
  }
  remove_side_files(staged_db);
  const fs::path staged_archive = archive_staging->path() / "archive";
  {
    auto pool = db::Pool::open(existing_file(staged_db));
    rewrite_paths(*pool, archive_dir, data_dir);
    auto conn = pool->acquire();
    conn->exec(kCheckpoint);
  }
  remove_side_files(staged_db);
  // Everything staged is on the disk before it is swapped in: one flush for each file
  // system the staged items lie on.
  flush_file_system(staging.path());
  if (!same_file_system(staging.path(), archive_staging->path())) {
    flush_file_system(archive_staging->path());
  }

  // 4. The swap: the old pool closed after a full checkpoint, then every item renamed into
  // place, the plan recorded first so that a crash at any point is finished or undone at
  // the next start (db/pool/swap_journal.hpp). Any failure puts the previous items back
  // and serves the previous database; the database it held stays as the safety copy.
  const fs::path previous = staging.path() / "previous";
  if (auto e = make_private_dir(previous)) throw io_error(previous, e);
  {
    auto conn = state.pool().acquire();
    conn->exec(kCheckpoint);
  }
  state.pool().close();
  const fs::path safety = fs::path(live_db).replace_extension("db.bak");
  db::SwapPlan plan;
  auto step = [&plan](const fs::path& from, const fs::path& to) {
    std::error_code ec;
    if (fs::exists(fs::symlink_status(from, ec))) plan.steps.push_back({from, to});
  };
  for (const char* side : {"-wal", "-shm"}) {
    step(live_db.string() + side, previous / (std::string("data.db") + side));
  }
  step(safety, previous / "data.db.bak");
  step(live_db, previous / "data.db");
  plan.pivot = plan.steps.size();
  step(staged_db, live_db);
  step(archive_dir, archive_staging->path() / "previous");
  step(staged_archive, archive_dir);
  step(data_dir / "invoices", previous / "invoices");
  step(staged_invoices, data_dir / "invoices");
  step(data_dir / "receipts", previous / "receipts");
  step(staged_receipts, data_dir / "receipts");
  plan.old_db = previous / "data.db";
  plan.safety = safety;
  bool journaled = false;
  try {
    db::write_swap_journal(live_db, plan);
    journaled = true;
    db::run_swap(live_db, plan);
    narrow_if_present(safety);
    auto pool = db::Pool::open(existing_file(live_db));
    db::run_migrations(*pool, db::embedded_migrations());
    replace_pool(state, pool);
  } catch (...) {
    if (journaled) db::undo_swap(live_db, plan);
    try {
      replace_pool(state, db::Pool::open(existing_file(live_db)));
    } catch (const AppError& e) {
      log::error(kBackupTarget, "import_backup: could not reopen the previous database",
                 {{"error", e.display_text()}});
    }
    throw;
  }
  // What was replaced goes after the answer, with what an earlier run left beside the
  // restored archive folder.
  staging.remove_later();
  archive_staging->remove_later();
  remove_restore_leftovers(live_db, archive_dir);
  // The restored books have their own users: whoever was logged in signs in again.
  clear_session(state);
  log::info(kBackupTarget, "import_backup: backup restored",
            {{"archive", archive_dir.string()}, {"entries_bytes", std::to_string(total)}});
}

// ---- wipe ---------------------------------------------------------------------------------

std::vector<std::string> read_column(db::Pool& pool, const char* sql) {
  auto conn = pool.acquire();
  auto st = conn->prepare(sql);
  std::vector<std::string> out;
  while (st.step()) out.push_back(st.text(0));
  return out;
}

void wipe_all_data(App& app, const AppState& state, const WipeArgs& args) {
  if (!args.acknowledge_retention.value_or(false)) {
    // A guard that cannot count refuses: an unreadable table is no proof of no documents.
    std::int64_t count = 0;
    {
      auto conn = state.pool().acquire();
      auto st = conn->prepare(kRetentionCount);
      st.bind(1, retention_first_year(kRetentionYears));
      st.bind(2, retention_first_year(kPayrollRetentionYears));
      if (st.step()) count = st.int64(0);
    }
    if (count > 0) {
      throw AppError::validation(
          fmt::format(fmt::runtime(kRetentionRefusal), kRetentionMarker, count));
    }
  }
  // Everything the wipe clears is found while the settings still say where it is.
  const fs::path data_dir = app_data_dir();
  const fs::path archive_dir = resolve_archive_dir(state);
  const std::vector<std::string> companies = read_column(state.pool(), kCompanyIds);
  const std::vector<std::string> tables = read_column(state.pool(), kAppTables);

  auto job = app.maintenance().begin();
  if (!job) throw AppError::conflict(kMaintenanceRunning);

  {
    auto conn = state.pool().acquire();
    conn->exec("PRAGMA foreign_keys = OFF");
    try {
      db::Transaction tx(*conn);
      for (const auto& table : tables) {
        conn->exec(fmt::format("DELETE FROM \"{}\"", table));
      }
      tx.commit();
    } catch (...) {
      conn->exec("PRAGMA foreign_keys = ON");
      throw;
    }
    conn->exec("PRAGMA foreign_keys = ON");
    // Deleted rows stay readable in free pages and in the WAL until both are rewritten.
    conn->exec(kVacuum);
    conn->exec(kCheckpoint);
  }
  log::info(kGdprTarget, "GDPR wipe: all app tables cleared",
            {{"tables", fmt::format("{}", fmt::join(tables, ","))}});

  CredentialStore& store = app.credentials();
  for (const auto& id : companies) {
    try {
      anaf::delete_company_token(store, id);
    } catch (const std::exception&) {
    }
    try {
      store.remove(kSmartbillService, id);
    } catch (const std::exception&) {
    }
  }
  try {
    anaf::delete_oauth_client_secret(store);
  } catch (const std::exception&) {
  }
  log::info(kGdprTarget, "GDPR wipe: keychain tokens deleted for all companies",
            {{"count", std::to_string(companies.size())}});

  // A restore's replaced folders may still be going: the wipe clears what is left.
  wait_for_removals();
  std::error_code ec;
  for (const fs::path& dir : {archive_dir, data_dir / "archive", data_dir / "invoices",
                              data_dir / "receipts", documents_dir()}) {
    if (fs::is_directory(dir, ec)) clear_directory(dir);
  }
  log::info(kGdprTarget, "GDPR wipe: archive directory cleared");
  // The previews are the wiped books written out.
  discard_previews();

  fs::directory_iterator it(data_dir, ec);
  for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const bool copy = name.starts_with("data.db.") || name == "data_restore_check.db" ||
                      name.starts_with("zelvoran_snapshot_") ||
                      name.starts_with(".data.db.restore-");
    if (!copy) continue;
    std::error_code removal;
    fs::remove_all(it->path(), removal);
    if (removal) {
      log::warn(kGdprTarget, "GDPR wipe: could not delete backup DB file",
                {{"path", it->path().string()}, {"error", removal.message()}});
    }
  }

  const fs::path log_file = log_dir() / "zelvoran.log";
  if (fs::exists(log_file, ec)) {
    const int fd = ::open(log_file.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
    if (fd >= 0) {
      ::close(fd);
      log::info(kGdprTarget, "GDPR wipe: log file truncated");
    } else if (!fs::remove(log_file, ec) && ec) {
      log::warn(kGdprTarget, "GDPR wipe: could not remove log file", {{"error", ec.message()}});
    }
  }
  // The users are gone: so is the login.
  clear_session(state);
}

}  // namespace

void restore_backup(App& app, const AppState& state, const std::filesystem::path& zip) {
  import_backup(app, state, ImportBackupArgs{zip.string()});
}

void register_backup_commands(CommandRegistry& registry) {
  registry.add("export_backup", export_backup);
  registry.add("export_all_my_data", export_all_my_data);
  registry.add("import_backup", import_backup);
  registry.add("wipe_all_data", wipe_all_data);
}

}  // namespace tovanel
