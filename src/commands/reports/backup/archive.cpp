#include "commands/reports/backup/archive.hpp"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "commands/reports/backup/files.hpp"
#include "core/kept_file.hpp"
#include "core/log.hpp"
#include "core/paths.hpp"
#include "db/pool/pool.hpp"
#include "error/app_error.hpp"
#include "state/archive_dir.hpp"
#include "util/export_path.hpp"
#include "util/json_record.hpp"
#include "util/private_file.hpp"
#include "util/text.hpp"
#include "util/utf8_scan.hpp"
#include "util/zip_writer.hpp"

namespace tovanel {
namespace fs = std::filesystem;

TOVANEL_JSON_RECORD(ArchiveIntegrityReport, checked, missing, ok, missing_under_retention)

namespace {

constexpr std::string_view kBackupArchiveTarget = "zelvoran_desktop_lib::commands::archive";

constexpr const char* kBackupArchiveNotAbsolute = "Calea trebuie să fie absolută.";
constexpr const char* kBackupArchiveNetworkPath = "Locațiile de rețea (UNC/SMB) nu sunt permise.";
constexpr const char* kDotDot = "Calea nu poate conține componente '..'.";
constexpr const char* kBackupArchiveInvalidPath = "Cale invalidă.";
constexpr const char* kNoParent = "Calea părinte nu există.";
constexpr const char* kInsideArchive =
    "Noua locație nu poate fi arhiva curentă sau un director din interiorul ei.";
constexpr const char* kArchiveInDataFolder =
    "Arhiva nu poate fi mutată în dosarul de date al programului, într-un dosar care îl "
    "conține sau lângă baza de date; alegeți alt dosar.";
constexpr const char* kBackupArchiveCopyFailed = "Copiere arhivă eșuată: ";
constexpr const char* kCompanyRequired = "Selectați o companie.";

constexpr const char* kUpsertOverride =
    "INSERT INTO settings(key, value) VALUES('archive_path_override', ?1) "
    "ON CONFLICT(key) DO UPDATE SET value = excluded.value";
// Each stored path of the archive takes the new root in front of its "/sent/" or
// "/received/" tail; other paths stay. `{0}` the table, `{1}` the column, ?1 the root.
constexpr const char* kRewriteArchivePaths =
    "UPDATE \"{0}\" SET \"{1}\" = CASE "
    "WHEN instr(replace(\"{1}\", '\\', '/'), '/sent/') > 0 "
    "THEN ?1 || substr(replace(\"{1}\", '\\', '/'), instr(replace(\"{1}\", '\\', '/'), '/sent/')) "
    "WHEN instr(replace(\"{1}\", '\\', '/'), '/received/') > 0 "
    "THEN ?1 || substr(replace(\"{1}\", '\\', '/'), "
    "instr(replace(\"{1}\", '\\', '/'), '/received/')) "
    "ELSE \"{1}\" END WHERE \"{1}\" IS NOT NULL";
constexpr const char* kIssuedXml =
    "SELECT xml_path, issue_date FROM invoices WHERE xml_path IS NOT NULL AND company_id = ?1 "
    "ORDER BY issue_date, id";
constexpr const char* kReceivedXml =
    "SELECT xml_path, issue_date FROM received_invoices "
    "WHERE xml_path IS NOT NULL AND company_id = ?1 ORDER BY issue_date, id";
constexpr const char* kCompanyInvoiceFiles =
    "SELECT full_number, xml_path, pdf_path FROM invoices WHERE company_id = ?1 "
    "ORDER BY issue_date DESC, number DESC";

struct ChangeLocationArgs {
  std::string new_path;
};
TOVANEL_JSON_RECORD(ChangeLocationArgs, new_path)

struct BackupArchiveCompanyArgs {
  std::string company_id;
};
TOVANEL_JSON_RECORD(BackupArchiveCompanyArgs, company_id)

// Whether `inner` is `outer` or lies below it, both resolved as far as they exist.
bool lies_within(const fs::path& inner, const fs::path& outer) {
  std::error_code ec;
  const fs::path a = fs::weakly_canonical(inner, ec);
  if (ec) return false;
  const fs::path b = fs::weakly_canonical(outer, ec);
  if (ec) return false;
  auto ai = a.begin();
  for (auto bi = b.begin(); bi != b.end(); ++bi, ++ai) {
    if (bi->empty()) continue;  // a trailing separator
    if (ai == a.end() || *ai != *bi) return false;
  }
  return true;
}

// Copies the tree's folders and regular files; links are neither followed nor copied.
void copy_tree(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::recursive_directory_iterator it(from, fs::directory_options::none, ec);
  for (const fs::recursive_directory_iterator end; !ec && it != end; it.increment(ec)) {
    const fs::file_status status = it->symlink_status(ec);
    if (ec) break;
    const fs::path target = to / it->path().lexically_relative(from);
    if (fs::is_directory(status)) {
      fs::create_directories(target, ec);
    } else if (fs::is_regular_file(status)) {
      try {
        util::copy_private(it->path(), target);
      } catch (const AppError& e) {
        throw AppError::other(kBackupArchiveCopyFailed + e.text());
      }
    }
    if (ec) break;
  }
  if (ec) throw AppError::other(kBackupArchiveCopyFailed + util::file_error_text(to, ec.value()));
}

void change_archive_location(const AppState& state, const ChangeLocationArgs& args) {
  const std::string& text = args.new_path;
  if (text.size() >= 2 &&
      ((text[0] == '\\' && text[1] == '\\') || (text[0] == '/' && text[1] == '/'))) {
    throw AppError::validation(kBackupArchiveNetworkPath);
  }
  const fs::path dest(text);
  if (!dest.is_absolute()) throw AppError::validation(kBackupArchiveNotAbsolute);
  for (const auto& part : dest) {
    if (part == "..") throw AppError::validation(kDotDot);
  }
  if (dest.relative_path().empty()) throw AppError::validation(kBackupArchiveInvalidPath);
  {
    std::error_code ec;
    (void)fs::canonical(dest.parent_path(), ec);
    if (ec) throw AppError::validation(kNoParent);
  }
  const fs::path current = resolve_archive_dir(state);
  std::error_code ec;
  const bool has_current = fs::is_directory(current, ec);
  // A copy into itself would never end.
  if (has_current && lies_within(dest, current)) throw AppError::validation(kInsideArchive);
  // The data folder holds the books and the backup's other folders: an archive there, or
  // around it, would be unpacked over them by every restore. Only its default place inside
  // is the program's own.
  const fs::path data_dir = app_data_dir();
  const fs::path db_dir = state.pool().connection_options().file.parent_path();
  const bool default_place =
      fs::weakly_canonical(dest, ec) == fs::weakly_canonical(data_dir / "archive", ec);
  if (util::is_inside(data_dir, dest) || util::is_inside(db_dir, dest) ||
      (util::is_inside(dest, data_dir) && !default_place)) {
    throw AppError::validation(kArchiveInDataFolder);
  }
  fs::create_directories(dest, ec);
  if (ec) throw AppError::other(util::file_error_text(dest, ec.value()));
  if (has_current) copy_tree(current, dest);

  auto conn = state.pool().acquire();
  db::Transaction tx(*conn);
  conn->prepare(kUpsertOverride).bind(1, text).exec();
  // The signed archive lies beside its invoice's XML and moves with it; the default place
  // inside the data folder is stored relative to it.
  const std::pair<const char*, const char*> columns[] = {{"invoices", "xml_path"},
                                                         {"invoices", "pdf_path"},
                                                         {"invoices", "signature_xml_path"},
                                                         {"received_invoices", "xml_path"},
                                                         {"received_invoices", "pdf_path"}};
  for (const auto& [table, column] : columns) {
    conn->prepare(fmt::format(fmt::runtime(kRewriteArchivePaths), table, column))
        .bind(1, stored_kept_path(dest))
        .exec();
  }
  tx.commit();
  log::info(kBackupArchiveTarget,
            "change_archive_location: xml_path/pdf_path rewritten to new archive root",
            {{"new_path", text}});
}

std::uint64_t tree_size(const fs::path& dir) {
  std::uint64_t total = 0;
  std::error_code ec;
  fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec);
  for (const fs::recursive_directory_iterator end; !ec && it != end; it.increment(ec)) {
    std::error_code one;
    if (fs::is_regular_file(it->symlink_status(one))) {
      const auto size = it->file_size(one);
      if (!one) total += size;
    }
  }
  return total;
}

std::uint64_t get_archive_size(const AppState& state) {
  const fs::path dir = resolve_archive_dir(state);
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return 0;
  return tree_size(dir);
}

ArchiveIntegrityReport verify_archive_integrity(const AppState& state,
                                                const BackupArchiveCompanyArgs& args) {
  const std::string first_year = retention_first_year(kRetentionYears);
  struct Row {
    std::string path;
    std::string issue_date;
  };
  std::vector<Row> rows;
  for (const char* sql : {kIssuedXml, kReceivedXml}) {
    auto conn = state.pool().acquire();
    auto st = conn->prepare(sql);
    st.bind(1, args.company_id);
    while (st.step()) rows.push_back({resolved_kept_text(st.text(0)), st.text(1)});
  }
  ArchiveIntegrityReport report;
  for (const auto& row : rows) {
    std::error_code ec;
    (void)fs::status(row.path, ec);
    if (ec) {
      report.missing.push_back(row.path);
      if (row.issue_date >= first_year) ++report.missing_under_retention;
    }
    ++report.checked;
  }
  report.ok = report.missing.empty();
  return report;
}

// Letters, digits, "-", "." and "_" kept; every other character one "_".
std::string zip_entry_base(std::string_view number) {
  std::string out;
  for (std::size_t pos = 0; pos < number.size();) {
    const auto step = util::decode_utf8_at(number, pos);
    const char32_t c = step.value;
    const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '.' || c == '_';
    out.push_back(keep ? static_cast<char>(c) : '_');
    pos += std::max<std::size_t>(step.size, 1);
  }
  if (out.find_first_not_of('.') == std::string::npos) return "file";
  return out;
}

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string export_invoices_zip(const AppState& state, const BackupArchiveCompanyArgs& args) {
  if (args.company_id.empty()) throw AppError::validation(kCompanyRequired);
  struct Row {
    std::string number;
    std::optional<std::string> xml;
    std::optional<std::string> pdf;
  };
  std::vector<Row> rows;
  {
    auto conn = state.pool().acquire();
    auto st = conn->prepare(kCompanyInvoiceFiles);
    st.bind(1, args.company_id);
    while (st.step()) {
      rows.push_back({st.text(0), resolved_kept_text(st.optional_text(1)),
                      resolved_kept_text(st.optional_text(2))});
    }
  }
  const fs::path data_dir = app_data_dir();
  if (auto ec = make_private_dir(data_dir)) {
    throw AppError::io(fmt::format("{}: {}", data_dir.string(), ec.message()), ec.value());
  }
  const fs::path dest = data_dir / ("export_" + utc_stamp() + ".zip");
  util::ZipWriter zip(dest);
  // Names compared without case, as the file systems the ZIP is unpacked on do.
  std::set<std::string> used;
  auto unique_name = [&](const std::string& base, std::string_view ext) {
    std::string name = base + std::string(ext);
    for (int n = 2; !used.insert(lower(name)).second; ++n) {
      name = fmt::format("{}_{}{}", base, n, ext);
    }
    return name;
  };
  const auto roots = kept_file_roots(state);
  for (const auto& row : rows) {
    const std::string base = zip_entry_base(row.number);
    for (const auto& [path, ext] : {std::pair{row.xml, ".xml"}, std::pair{row.pdf, ".pdf"}}) {
      if (!path) continue;
      try {
        check_kept_file(*path, kKeptFileMaxBytes, roots);
      } catch (const AppError&) {
        continue;  // a missing file, or one that is no kept file, is left out
      }
      zip.add_file(unique_name(base, ext), *path);
    }
  }
  zip.commit();
  return util::lossy_utf8(dest.native());
}

}  // namespace

void register_archive_commands(CommandRegistry& registry) {
  registry.add("change_archive_location", change_archive_location);
  registry.add("get_archive_size", get_archive_size);
  registry.add("verify_archive_integrity", verify_archive_integrity);
  registry.add("export_invoices_zip", export_invoices_zip);
}

}  // namespace tovanel
