#include "db/pool/kept_paths.hpp"

#include <string>
#include <string_view>

#include <fmt/format.h>

#include "db/pool/pool.hpp"
#include "db/sqlite.hpp"

namespace tovanel::db {
namespace {

// ?1 the data folder with a trailing "/"; `{0}` the column.
constexpr const char* kMatches =
    "(\"{0}\" LIKE '/%' AND ((length(\"{0}\") > length(?1) AND substr(\"{0}\", 1, length(?1)) "
    "= ?1) OR instr(\"{0}\", '/com.vardoni.zelvoran/') > 0))";
constexpr const char* kRelative =
    "\"{0}\" = CASE WHEN NOT {1} THEN \"{0}\" "
    "WHEN length(\"{0}\") > length(?1) AND substr(\"{0}\", 1, length(?1)) = ?1 "
    "THEN substr(\"{0}\", length(?1) + 1) "
    "ELSE substr(\"{0}\", instr(\"{0}\", '/com.vardoni.zelvoran/') + 22) END";
// The last rowid of the batch that starts after ?1.
constexpr const char* kBatchEnd =
    "SELECT MAX(rowid) FROM (SELECT rowid FROM \"{}\" WHERE rowid > ?1 ORDER BY rowid LIMIT ?2)";
constexpr const char* kKeepStamps =
    "CREATE TEMP TABLE IF NOT EXISTS kept_paths_stamps AS SELECT * FROM gl_source_months "
    "WHERE 0; DELETE FROM temp.kept_paths_stamps; "
    "INSERT INTO temp.kept_paths_stamps SELECT * FROM gl_source_months";
constexpr const char* kPutStamps =
    "DELETE FROM gl_source_months; INSERT INTO gl_source_months SELECT * FROM "
    "temp.kept_paths_stamps; DROP TABLE temp.kept_paths_stamps";

struct KeptTable {
  const char* name;
  std::initializer_list<const char*> columns;
  std::int64_t KeptPathCursor::*cursor;
};

const KeptTable kTables[] = {
    {"invoices", {"xml_path", "pdf_path", "signature_xml_path"}, &KeptPathCursor::invoices},
    {"received_invoices", {"xml_path", "pdf_path"}, &KeptPathCursor::received},
    {"receipts", {"pdf_path"}, &KeptPathCursor::receipts}};

// A row of the batch ?2 < rowid <= ?3 with a column to rewrite (?1 the data folder).
std::string any_match(const KeptTable& table) {
  std::string any;
  for (const char* column : table.columns) {
    if (!any.empty()) any += " OR ";
    any += fmt::format(fmt::runtime(kMatches), column);
  }
  return "rowid > ?2 AND rowid <= ?3 AND (" + any + ")";
}

// One UPDATE for all the table's columns: the ledger's triggers run once a row.
std::string update_sql(const KeptTable& table) {
  std::string sets;
  for (const char* column : table.columns) {
    if (!sets.empty()) sets += ", ";
    sets +=
        fmt::format(fmt::runtime(kRelative), column, fmt::format(fmt::runtime(kMatches), column));
  }
  return fmt::format("UPDATE \"{}\" SET {} WHERE {}", table.name, sets, any_match(table));
}

}  // namespace

bool relativize_kept_paths_batch(Pool& pool, const std::filesystem::path& data_dir,
                                 KeptPathCursor& cursor, std::size_t& changed, std::size_t rows) {
  std::string dir = data_dir.lexically_normal().string();
  if (dir.empty() || dir.front() != '/') return false;
  if (dir.back() != '/') dir += '/';
  for (const auto& table : kTables) {
    std::int64_t& from = cursor.*table.cursor;
    if (from < 0) continue;
    auto conn = pool.acquire();
    std::int64_t upto = -1;
    {
      auto st = conn->prepare(fmt::format(fmt::runtime(kBatchEnd), table.name));
      st.bind(1, from).bind(2, static_cast<std::int64_t>(rows));
      if (st.step() && !st.is_null(0)) upto = st.int64(0);
    }
    if (upto < 0) {
      from = -1;  // this table is done
      continue;
    }
    // Most starts find nothing left: they only read.
    bool any = false;
    {
      auto st = conn->prepare(fmt::format("SELECT EXISTS (SELECT 1 FROM \"{}\" WHERE {})",
                                          table.name, any_match(table)));
      st.bind(1, dir).bind(2, from).bind(3, upto);
      any = st.step() && st.int64(0) != 0;
    }
    if (!any) {
      from = upto;
      return true;
    }
    Transaction tx(*conn);
    conn->exec(kKeepStamps);
    changed += static_cast<std::size_t>(
        conn->prepare(update_sql(table)).bind(1, dir).bind(2, from).bind(3, upto).exec());
    conn->exec(kPutStamps);
    tx.commit();
    from = upto;
    return true;
  }
  return false;
}

std::size_t relativize_kept_paths(Pool& pool, const std::filesystem::path& data_dir) {
  KeptPathCursor cursor;
  std::size_t changed = 0;
  while (relativize_kept_paths_batch(pool, data_dir, cursor, changed)) {
  }
  return changed;
}

}  // namespace tovanel::db
