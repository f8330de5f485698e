#include "commands/import/import_wave_c/import_wave_c.hpp"

#include <cerrno>
#include <fstream>
#include <iterator>
#include <system_error>

#include <fmt/format.h>

#include "commands/import/import_wave_c/adapters.hpp"
#include "commands/import/import_wave_c/saga_dbf.hpp"
#include "commands/import/import_wave_c/staging.hpp"
#include "core/paths.hpp"
#include "db/companies/companies.hpp"
#include "state/app_state.hpp"
#include "util/json_record.hpp"
#include "util/text.hpp"

namespace tovanel {
// The counts are records of the staging tables: their JSON is written in their namespace,
// where the JSON writer looks for it.
namespace db {

TOVANEL_JSON_RECORD_NAMED(ResolutionCounts, (new_rows, "new"), (matched, "matched"),
                          (dup_in_batch, "dupInBatch"), (review, "review"), (error, "error"))
TOVANEL_JSON_RECORD(BatchResolutionCounts, contacts, products, accounts, invoices)
TOVANEL_JSON_RECORD(StagedCommitCounts, created, matched, skipped, errors)

}  // namespace db

TOVANEL_JSON_RECORD(ImportStageResult, batch_id, counts, warnings)
TOVANEL_JSON_RECORD(ImportPreview, counts, sample_contacts, sample_products, sample_accounts,
                    sample_invoices)
TOVANEL_JSON_RECORD(ImportCommitResult, batch_id, contacts, products, accounts, invoices, errors)
TOVANEL_JSON_RECORD(DetectedColumn, name, sample)

namespace {

constexpr const char* kUnknownSource = "Unknown import source: {}";
constexpr const char* kNoPath = "At least one file path is required";
constexpr const char* kImportWaveCCannotRead = "Fișierul {} nu poate fi citit: {}";
constexpr const char* kImportWaveCTooLarge =
    "Fișierul {} depășește 256 MiB — nu poate fi importat. Exportați datele pe perioade mai "
    "scurte.";
constexpr const char* kInsideDataFolder =
    "Fișierul {} se află în dosarul de date al programului și nu poate fi importat.";

// Staging holds a whole file in memory several times over while it parses it.
constexpr std::uintmax_t kMaxImportFile = 256ull * 1024 * 1024;

constexpr const char* kSources[] = {"SMARTBILL_XML", "SMARTBILL_REST", "SAGA_XML", "SAGA_DBF",
                                    "WINMENTOR_TXT"};

struct StageArgs {
  std::string company_id;
  std::string source;
  std::vector<std::string> file_paths;
  std::optional<util::Json> column_map;
};
TOVANEL_JSON_RECORD(StageArgs, company_id, source, file_paths, column_map)

struct DetectArgs {
  std::string company_id;
  std::string source;
  std::vector<std::string> file_paths;
};
TOVANEL_JSON_RECORD(DetectArgs, company_id, source, file_paths)

struct BatchArgs {
  std::string batch_id;
};
TOVANEL_JSON_RECORD(BatchArgs, batch_id)

struct CommitOptions {
  std::optional<bool> skip_unresolved_partners;
};
TOVANEL_JSON_RECORD(CommitOptions, skip_unresolved_partners)

struct CommitArgs {
  std::string batch_id;
  std::optional<CommitOptions> options;
};
TOVANEL_JSON_RECORD(CommitArgs, batch_id, options)

bool inside(const std::filesystem::path& file, const std::filesystem::path& folder) {
  std::error_code ec;
  const auto f = std::filesystem::weakly_canonical(file, ec);
  if (ec) return false;
  const auto d = std::filesystem::weakly_canonical(folder, ec);
  if (ec) return false;
  auto fi = f.begin();
  for (auto di = d.begin(); di != d.end(); ++di, ++fi) {
    if (di->empty()) continue;  // a trailing separator
    if (fi == f.end() || *fi != *di) return false;
  }
  return true;
}

// Why the system refused the read, in words a user reads; the message names the path.
std::string read_failure_reason(int err) {
  switch (err) {
    case ENOENT:
      return "fișierul nu există.";
    case ENOTDIR:
      return "o componentă a căii nu este un dosar.";
    case EACCES:
    case EPERM:
      return "accesul nu este permis.";
    case EISDIR:
      return "calea este un dosar, nu un fișier.";
    case ENAMETOOLONG:
      return "calea este prea lungă.";
    case ELOOP:
      return "calea trece prin prea multe legături simbolice.";
    default:
      return fmt::format("eroare de sistem {}.", err);
  }
}

AppError cannot_read(const std::string& path, int err) {
  return AppError::other(
      fmt::format(fmt::runtime(kImportWaveCCannotRead), path, read_failure_reason(err)));
}

// The whole content of one chosen file. The program's own folder (the books, their
// logs) is never read back through an import, and a file too large to stage is refused
// before it is loaded.
std::string read_import_file(const std::string& path) {
  std::filesystem::path data_dir;
  try {
    data_dir = app_data_dir();
  } catch (const AppError&) {
  }
  if (!data_dir.empty() && inside(path, data_dir)) {
    throw AppError::validation(fmt::format(fmt::runtime(kInsideDataFolder), path));
  }
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) throw cannot_read(path, ec.value());
  if (size > kMaxImportFile) {
    throw AppError::validation(fmt::format(fmt::runtime(kImportWaveCTooLarge), path));
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw cannot_read(path, errno);
  }
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct MemoFile {
  std::string bytes;
  bool foxpro = false;
};

// The memo file that a table keeps beside itself (same name, .fpt or .dbt in any case).
std::optional<MemoFile> read_memo_beside(const std::string& table_path) {
  namespace fs = std::filesystem;
  const fs::path table(table_path);
  const fs::path dir = table.parent_path().empty() ? fs::path(".") : table.parent_path();
  const std::string stem = util::ascii_lower(table.stem().string());
  for (const std::string ext : {".fpt", ".dbt"}) {
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      const fs::path& p = it->path();
      if (util::ascii_lower(p.stem().string()) != stem ||
          util::ascii_lower(p.extension().string()) != ext || !it->is_regular_file(ec)) {
        continue;
      }
      return MemoFile{read_import_file(p.string()), ext == ".fpt"};
    }
  }
  return std::nullopt;
}

std::optional<Memo> memo_view(const std::optional<MemoFile>& memo) {
  if (!memo) return std::nullopt;
  return Memo{memo->bytes, memo->foxpro};
}

std::vector<DetectedColumn> import_wave_c_detect_columns(const AppState&, const DetectArgs& args) {
  const std::string source = util::ascii_upper(args.source);
  if (std::find(std::begin(kSources), std::end(kSources), source) == std::end(kSources)) {
    throw AppError::validation(fmt::format(fmt::runtime(kUnknownSource), args.source));
  }
  if (source != "SAGA_DBF") return {};
  if (args.file_paths.empty()) throw AppError::validation(kNoPath);
  const std::string bytes = read_import_file(args.file_paths.front());
  const auto memo = read_memo_beside(args.file_paths.front());
  return detect_dbf_columns(bytes, memo_view(memo));
}

ImportStageResult import_wave_c_stage(const AppState& state, const StageArgs& args) {
  const std::string source = util::ascii_upper(args.source);
  if (std::find(std::begin(kSources), std::end(kSources), source) == std::end(kSources)) {
    throw AppError::validation(fmt::format(fmt::runtime(kUnknownSource), args.source));
  }
  const auto company = db::fetch_company(state.pool(), args.company_id);
  const std::string own_cui = canonical_cui(company.cui);
  ParsedImport parsed;
  if (source == "SMARTBILL_REST") {
    parse_import_file(source, {}, own_cui, args.column_map, parsed);
  } else {
    if (args.file_paths.empty()) throw AppError::validation(kNoPath);
    // Every chosen file goes into the one batch (a partner table beside an article table).
    for (const auto& path : args.file_paths) {
      const std::string bytes = read_import_file(path);
      if (source == "SAGA_DBF") {
        const auto memo = read_memo_beside(path);
        append_parsed(parsed, import_saga_dbf(bytes, args.column_map, memo_view(memo)));
      } else {
        parse_import_file(source, bytes, own_cui, args.column_map, parsed);
      }
    }
  }
  ImportStageResult result;
  result.batch_id =
      stage_parsed_import(state.pool(), args.company_id, source, parsed, args.column_map);
  auto conn = state.pool().acquire();
  result.counts = count_staging_resolutions(*conn, result.batch_id);
  result.warnings = std::move(parsed.warnings);
  return result;
}  // namespace

ImportPreview import_wave_c_preview(const AppState& state, const BatchArgs& args) {
  return preview_import_batch(state.pool(), args.batch_id);
}  // namespace tovanel

ImportCommitResult import_wave_c_commit(const AppState& state, const CommitArgs& args) {
  return commit_import_batch(state.pool(), args.batch_id);
}

}  // namespace

void register_import_wave_c_commands(CommandRegistry& registry) {
  registry.add("import_wave_c_detect_columns", import_wave_c_detect_columns);
  registry.add("import_wave_c_stage", import_wave_c_stage);
  registry.add("import_wave_c_preview", import_wave_c_preview);
  registry.add("import_wave_c_commit", import_wave_c_commit);
}

}  // namespace tovanel
