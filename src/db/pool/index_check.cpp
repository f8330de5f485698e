#include "db/pool/index_check.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "error/app_error.hpp"

namespace tovanel::db {
namespace index_check {

enum class Coll { Binary, NoCase, RTrim };

struct IndexKey {
  std::string column;
  bool desc = false;
  Coll coll = Coll::Binary;
};

struct IndexSums {
  std::uint64_t count = 0;
  std::uint64_t sum = 0;
};

struct Value {
  int type = SQLITE_NULL;
  std::int64_t i = 0;
  double r = 0;
  std::string bytes;
};

// One range of an index read by one scan: its sums, and its first and last entries, which
// the neighbouring ranges' are checked against.
struct IndexRange {
  IndexSums sums;
  std::string fault;
  bool any = false;
  std::vector<Value> first, last;
  std::int64_t first_rowid = 0, last_rowid = 0;
};

struct IndexInfo {
  std::string name;
  bool unique = false;
  std::string where;  // a partial index's condition, empty for a full one
  std::vector<IndexKey> keys;
  std::vector<std::size_t> positions;  // each key's column in the table scan's row
  // A large index is read in ranges split by `bounds`, values of its first `prefix` keys
  // (ascending and NOT NULL, so every entry falls in one range), in ascending order.
  std::size_t prefix = 0;
  std::vector<std::vector<Value>> bounds;
  std::vector<std::string> sql;  // a range's scan; ?1.. the lower bound, ?prefix+1.. the upper
  std::vector<IndexRange> ranges;
};

}  // namespace index_check

namespace {

// Tables with indexes, by name; their row estimate is the span of their rowids.
constexpr const char* kIndexCheckTables =
    "SELECT DISTINCT tbl_name FROM sqlite_master WHERE type = 'index' ORDER BY 1";
constexpr const char* kIndexCheckIndexes =
    "SELECT l.name, l.\"unique\", l.partial, m.sql FROM pragma_index_list(?1) l "
    "LEFT JOIN sqlite_master m ON m.type = 'index' AND m.name = l.name ORDER BY l.name";
constexpr const char* kIndexCheckKeys =
    "SELECT cid, name, \"desc\", coll FROM pragma_index_xinfo(?1) WHERE key = 1 ORDER BY seqno";
constexpr const char* kIndexCheckColumns = "SELECT name, \"notnull\" FROM pragma_table_xinfo(?1)";
// Every entry of an index, counted over its pages: a partial index is read over the range
// its condition bounds, so entries outside that range are counted here.
constexpr const char* kIndexCheckEntries = "SELECT sum(ncell) FROM dbstat WHERE name = ?1";
// A table scan is split into parts of about this many rowids, so one large table is read
// by several threads.
constexpr std::int64_t kIndexCheckPartRows = 400'000;
constexpr std::size_t kIndexCheckMaxParts = 8;
// Rows sampled a range of a split index, to place its bounds.
constexpr std::size_t kIndexCheckSamples = 16;

std::size_t index_check_parts(std::int64_t rows) {
  return std::clamp<std::size_t>(
      static_cast<std::size_t>(std::max<std::int64_t>(rows, 0) / kIndexCheckPartRows), 1,
      kIndexCheckMaxParts);
}

std::string index_check_quoted(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    out += c;
    if (c == '"') out += '"';
  }
  return out + "\"";
}

bool index_check_same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         sqlite3_strnicmp(a.data(), b.data(), static_cast<int>(a.size())) == 0;
}

// The condition after WHERE in a partial index's CREATE INDEX text: what follows the
// parenthesis that closes the key list. Nothing when the text has anything unexpected.
std::optional<std::string> index_check_partial_condition(std::string_view sql) {
  int depth = 0;
  bool opened = false;
  for (std::size_t i = 0; i < sql.size(); ++i) {
    const char c = sql[i];
    if (c == '\'' || c == '"' || c == '`' || c == '[') {
      const char close = c == '[' ? ']' : c;
      const std::size_t end = sql.find(close, i + 1);
      if (end == std::string_view::npos) return std::nullopt;
      i = end;  // a doubled quote reads as two index_check_quoted runs, which is the same here
      continue;
    }
    if ((c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') ||
        (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*')) {
      return std::nullopt;
    }
    if (c == '(') {
      ++depth;
      opened = true;
    } else if (c == ')' && --depth == 0 && opened) {
      std::string_view rest = sql.substr(i + 1);
      while (!rest.empty() && std::isspace(static_cast<unsigned char>(rest.front()))) {
        rest.remove_prefix(1);
      }
      if (rest.size() < 6 || !index_check_same_name(rest.substr(0, 5), "WHERE") ||
          !std::isspace(static_cast<unsigned char>(rest[5]))) {
        return std::nullopt;
      }
      return std::string(rest.substr(6));
    }
  }
  return std::nullopt;
}

// ---- values in SQLite's order --------------------------------------------------------------

void index_check_read(sqlite3_value* value, index_check::Value& v) {
  v.type = sqlite3_value_type(value);
  switch (v.type) {
    case SQLITE_INTEGER:
      v.i = sqlite3_value_int64(value);
      break;
    case SQLITE_FLOAT:
      v.r = sqlite3_value_double(value);
      break;
    case SQLITE_TEXT: {
      const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(value));
      v.bytes.assign(p ? p : "", static_cast<std::size_t>(sqlite3_value_bytes(value)));
      break;
    }
    case SQLITE_BLOB: {
      const auto* p = static_cast<const char*>(sqlite3_value_blob(value));
      const auto n = static_cast<std::size_t>(sqlite3_value_bytes(value));
      v.bytes.assign(p ? p : "", p ? n : 0);
      break;
    }
    default:
      break;
  }
}

int index_check_sign(std::int64_t d) { return d < 0 ? -1 : d > 0 ? 1 : 0; }

int index_check_int_real(std::int64_t i, double r) {
  if (r < -9223372036854775808.0) return 1;
  if (r >= 9223372036854775808.0) return -1;
  const auto y = static_cast<std::int64_t>(r);
  if (i != y) return i < y ? -1 : 1;
  const auto s = static_cast<double>(i);
  return s < r ? -1 : s > r ? 1 : 0;
}

int index_check_bytes(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  const int c = n ? std::memcmp(a.data(), b.data(), n) : 0;
  return c != 0 ? (c < 0 ? -1 : 1)
                : index_check_sign(static_cast<std::int64_t>(a.size() - b.size()));
}

int index_check_text(std::string_view a, std::string_view b, index_check::Coll coll) {
  switch (coll) {
    case index_check::Coll::NoCase: {
      const std::size_t n = std::min(a.size(), b.size());
      for (std::size_t k = 0; k < n; ++k) {
        auto fold = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
        const int x = fold(static_cast<unsigned char>(a[k]));
        const int y = fold(static_cast<unsigned char>(b[k]));
        if (x != y) return x < y ? -1 : 1;
      }
      return index_check_sign(static_cast<std::int64_t>(a.size()) -
                              static_cast<std::int64_t>(b.size()));
    }
    case index_check::Coll::RTrim: {
      while (!a.empty() && a.back() == ' ') a.remove_suffix(1);
      while (!b.empty() && b.back() == ' ') b.remove_suffix(1);
      return index_check_bytes(a, b);
    }
    case index_check::Coll::Binary:
      break;
  }
  return index_check_bytes(a, b);
}

// NULL before numbers before text before blobs, as SQLite sorts them.
int index_check_compare(const index_check::Value& a, const index_check::Value& b,
                        index_check::Coll coll) {
  auto rank = [](int type) {
    return type == SQLITE_NULL ? 0 : type == SQLITE_TEXT ? 2 : type == SQLITE_BLOB ? 3 : 1;
  };
  if (rank(a.type) != rank(b.type)) return rank(a.type) < rank(b.type) ? -1 : 1;
  switch (a.type) {
    case SQLITE_NULL:
      return 0;
    case SQLITE_TEXT:
      return index_check_text(a.bytes, b.bytes, coll);
    case SQLITE_BLOB:
      return index_check_bytes(a.bytes, b.bytes);
    default:
      break;
  }
  if (a.type == SQLITE_INTEGER && b.type == SQLITE_INTEGER) return a.i < b.i ? -1 : a.i > b.i;
  if (a.type == SQLITE_FLOAT && b.type == SQLITE_FLOAT) return a.r < b.r ? -1 : a.r > b.r;
  if (a.type == SQLITE_INTEGER) return index_check_int_real(a.i, b.r);
  return -index_check_int_real(b.i, a.r);
}

// Two entries of `index` by their first `keys` keys in the index's order, then (with all
// keys) their rowids: below, at or above 0. `keys_equal` tells whether the keys alone tie.
int index_check_entry_compare(const index_check::IndexInfo& index, std::size_t keys,
                              const std::vector<index_check::Value>& a, std::int64_t ra,
                              const std::vector<index_check::Value>& b, std::int64_t rb,
                              bool& keys_equal) {
  int c = 0;
  for (std::size_t k = 0; k < keys && c == 0; ++k) {
    c = index_check_compare(a[k], b[k], index.keys[k].coll);
    if (index.keys[k].desc) c = -c;
  }
  keys_equal = c == 0;
  if (c != 0 || keys < index.keys.size()) return c;
  return ra < rb ? -1 : ra > rb;
}

void index_check_bind(sqlite3_stmt* st, int param, const index_check::Value& v) {
  switch (v.type) {
    case SQLITE_INTEGER:
      sqlite3_bind_int64(st, param, v.i);
      break;
    case SQLITE_FLOAT:
      sqlite3_bind_double(st, param, v.r);
      break;
    case SQLITE_TEXT:
      sqlite3_bind_text(st, param, v.bytes.data(), static_cast<int>(v.bytes.size()),
                        SQLITE_TRANSIENT);
      break;
    case SQLITE_BLOB:
      sqlite3_bind_blob(st, param, v.bytes.data(), static_cast<int>(v.bytes.size()),
                        SQLITE_TRANSIENT);
      break;
    default:
      sqlite3_bind_null(st, param);
      break;
  }
}

// ---- entry hashes --------------------------------------------------------------------------

std::uint64_t index_check_mix(std::uint64_t h) {
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ULL;
  h ^= h >> 33;
  return h;
}

constexpr std::uint64_t kIndexCheckOdd = 0x9e3779b97f4a7c15ULL;

std::uint64_t index_check_bytes_hash(std::uint64_t tag, const void* data, std::size_t size) {
  std::uint64_t h = (tag << 56) ^ size ^ 0x243f6a8885a308d3ULL;
  const auto* p = static_cast<const unsigned char*>(data);
  for (; size >= 8; p += 8, size -= 8) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    h = (h ^ w) * kIndexCheckOdd;
    h ^= h >> 29;
  }
  if (size > 0) {
    std::uint64_t w = 0;
    std::memcpy(&w, p, size);
    h = (h ^ w) * kIndexCheckOdd;
  }
  return index_check_mix(h);
}

// One column's value (read through the statement's own value: each sqlite3_column_* call
// takes the connection's lock, which costs more than the hash). A number whole enough for an
// integer hashes as that integer, as an index may hold 1 where its REAL column reads 1.0.
std::uint64_t index_check_column_hash(sqlite3_value* value) {
  switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
      return index_check_mix(static_cast<std::uint64_t>(sqlite3_value_int64(value)) ^ (1ULL << 62));
    case SQLITE_FLOAT: {
      const double r = sqlite3_value_double(value);
      if (r >= -9223372036854775808.0 && r < 9223372036854775808.0 &&
          static_cast<double>(static_cast<std::int64_t>(r)) == r) {
        return index_check_mix(static_cast<std::uint64_t>(static_cast<std::int64_t>(r)) ^
                               (1ULL << 62));
      }
      return index_check_bytes_hash(2, &r, sizeof r);
    }
    case SQLITE_TEXT:
      return index_check_bytes_hash(3, sqlite3_value_text(value),
                                    static_cast<std::size_t>(sqlite3_value_bytes(value)));
    case SQLITE_BLOB:
      return index_check_bytes_hash(4, sqlite3_value_blob(value),
                                    static_cast<std::size_t>(sqlite3_value_bytes(value)));
    default:
      return 5;
  }
}

// An entry's hash from its key columns' hashes, in key order, and its rowid.
class IndexCheckEntry {
 public:
  void add(std::uint64_t column_hash) { h_ = index_check_mix(h_ ^ column_hash) + kIndexCheckOdd; }
  std::uint64_t finish(std::int64_t rowid) const {
    return index_check_mix(h_ ^ static_cast<std::uint64_t>(rowid));
  }

 private:
  std::uint64_t h_ = 0x13198a2e03707344ULL;
};

// A prepared statement of the raw handle, finalized at the end of the scope.
struct IndexCheckStatement {
  sqlite3_stmt* st = nullptr;
  IndexCheckStatement(sqlite3* db, const std::string& sql) {
    if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &st, nullptr) !=
        SQLITE_OK) {
      sqlite3_finalize(st);
      st = nullptr;
    }
  }
  ~IndexCheckStatement() { sqlite3_finalize(st); }
  IndexCheckStatement(const IndexCheckStatement&) = delete;
  IndexCheckStatement& operator=(const IndexCheckStatement&) = delete;
};

// How a scan of an index may read it: whole, over the range a partial index's condition
// bounds, or over the range of given bounds.
enum class IndexCheckRead { Whole, Partial, Range };

// Whether the query's plan reads only the named index in its order (a covering scan with
// no sort of its own, over the range `read` allows), or, with no index named, the table's
// own b-tree.
bool index_check_plain_scan(sqlite3* db, const std::string& sql, const std::string& index,
                            IndexCheckRead read) {
  IndexCheckStatement plan(db, "EXPLAIN QUERY PLAN " + sql);
  if (!plan.st) return false;
  bool covering = false;
  int rows = 0;
  while (sqlite3_step(plan.st) == SQLITE_ROW) {
    ++rows;
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(plan.st, 3));
    const std::string_view detail = p ? p : "";
    if (detail.find("TEMP B-TREE") != std::string_view::npos) return false;
    const bool scan = detail.starts_with("SCAN ");
    const bool search = detail.starts_with("SEARCH ");
    if (index.empty()) {
      covering = (scan || search) && detail.find("INDEX") == std::string_view::npos;
      continue;
    }
    const std::string used = "USING COVERING INDEX " + index;
    const std::size_t at = detail.find(used);
    const std::string_view rest =
        at == std::string_view::npos ? std::string_view() : detail.substr(at + used.size());
    switch (read) {
      case IndexCheckRead::Whole:
        covering = scan && at != std::string_view::npos && rest.empty();
        break;
      case IndexCheckRead::Partial:
        covering = (scan || search) && at != std::string_view::npos &&
                   (rest.empty() || rest.starts_with(" ("));
        break;
      case IndexCheckRead::Range:
        covering = search && at != std::string_view::npos && rest.starts_with(" (");
        break;
    }
  }
  return rows == 1 && covering;
}

std::string index_check_step_fault(sqlite3* db, int rc) {
  return rc == SQLITE_DONE ? std::string() : fmt::format("error: {}", sqlite3_errmsg(db));
}

}  // namespace

struct IndexContentCheck::Table {
  std::string name;
  std::string rowid;
  std::int64_t first = 0, last = -1;  // rowid span
  std::vector<index_check::IndexInfo> indexes;
  std::vector<std::string> columns;  // read by the table scan, after the rowid
  std::string table_sql;             // the table scan, ?1 and ?2 the rowid range
  std::vector<std::vector<index_check::IndexSums>>
      parts;  // the table scan's sums, a part and index
  std::vector<std::string> part_faults;

  std::int64_t rows() const { return last - first + 1; }
};

IndexContentCheck::~IndexContentCheck() = default;

IndexContentCheck::IndexContentCheck(Connection& conn) {
  sqlite3* db = conn.raw();
  std::vector<std::string> names;
  {
    auto st = conn.prepare(kIndexCheckTables);
    while (st.step()) names.push_back(st.text(0));
  }
  for (const auto& name : names) {
    auto t = std::make_unique<Table>();
    t->name = name;
    bool readable = true;
    std::vector<std::string> columns, not_null;
    {
      auto st = conn.prepare(kIndexCheckColumns);
      st.bind(1, name);
      while (st.step()) {
        columns.push_back(st.text(0));
        if (st.int64(1) != 0) not_null.push_back(st.text(0));
      }
      for (const char* candidate : {"rowid", "_rowid_", "oid"}) {
        if (std::none_of(columns.begin(), columns.end(), [&](const std::string& c) {
              return index_check_same_name(c, candidate);
            })) {
          t->rowid = candidate;
          break;
        }
      }
    }
    readable = !t->rowid.empty();
    if (readable) {
      auto st = conn.prepare(kIndexCheckIndexes);
      st.bind(1, name);
      while (readable && st.step()) {
        index_check::IndexInfo index;
        index.name = st.text(0);
        index.unique = st.int64(1) != 0;
        if (st.int64(2) != 0) {
          IndexCheckStatement entries(db, kIndexCheckEntries);
          auto where = entries.st ? index_check_partial_condition(st.text(3)) : std::nullopt;
          if (!where)
            readable = false;
          else
            index.where = *where;
        }
        auto keys = conn.prepare(kIndexCheckKeys);
        keys.bind(1, index.name);
        while (keys.step()) {
          index_check::IndexKey key;
          const auto name_of_column = keys.optional_text(1);
          const std::string coll = keys.text(3);
          if (keys.int64(0) < 0 || !name_of_column) readable = false;
          key.column = name_of_column.value_or("");
          key.desc = keys.int64(2) != 0;
          if (index_check_same_name(coll, "BINARY"))
            key.coll = index_check::Coll::Binary;
          else if (index_check_same_name(coll, "NOCASE"))
            key.coll = index_check::Coll::NoCase;
          else if (index_check_same_name(coll, "RTRIM"))
            key.coll = index_check::Coll::RTrim;
          else
            readable = false;
          index.keys.push_back(std::move(key));
        }
        if (index.keys.empty()) readable = false;
        t->indexes.push_back(std::move(index));
      }
    }
    if (readable) {
      // A WITHOUT ROWID table has no rowid to read; an empty table has no span. Each end on
      // its own, as the pair in one query is a scan.
      IndexCheckStatement span(
          db, fmt::format("SELECT (SELECT min({0}) FROM {1}), (SELECT max({0}) FROM {1})", t->rowid,
                          index_check_quoted(name)));
      readable = span.st && sqlite3_step(span.st) == SQLITE_ROW;
      if (readable && sqlite3_column_type(span.st, 0) != SQLITE_NULL) {
        t->first = sqlite3_column_int64(span.st, 0);
        t->last = sqlite3_column_int64(span.st, 1);
      }
    }
    if (readable) {
      std::string select = t->rowid;
      for (auto& index : t->indexes) {
        for (const auto& key : index.keys) {
          auto it = std::find(t->columns.begin(), t->columns.end(), key.column);
          if (it == t->columns.end()) {
            t->columns.push_back(key.column);
            select += ", " + index_check_quoted(key.column);
            it = t->columns.end() - 1;
          }
          index.positions.push_back(static_cast<std::size_t>(it - t->columns.begin()) + 1);
        }
      }
      for (const auto& index : t->indexes) {
        if (!index.where.empty()) select += ", CASE WHEN (" + index.where + ") THEN 1 ELSE 0 END";
      }
      t->table_sql = fmt::format("SELECT {} FROM {} NOT INDEXED WHERE {} BETWEEN ?1 AND ?2", select,
                                 index_check_quoted(name), t->rowid);
      readable = index_check_plain_scan(db, t->table_sql, "", IndexCheckRead::Whole);
      for (auto& index : t->indexes) {
        std::string cols, order, tuple;
        for (const auto& key : index.keys) {
          cols += index_check_quoted(key.column) + ", ";
          const char* coll = key.coll == index_check::Coll::Binary   ? "BINARY"
                             : key.coll == index_check::Coll::NoCase ? "NOCASE"
                                                                     : "RTRIM";
          order += fmt::format("{} COLLATE {}{}, ", index_check_quoted(key.column), coll,
                               key.desc ? " DESC" : "");
          const bool splits = !key.desc && std::find(not_null.begin(), not_null.end(),
                                                     key.column) != not_null.end();
          if (index.prefix == static_cast<std::size_t>(&key - index.keys.data()) && splits) {
            // The column's own collation, which a range must share with the index: the
            // plan check below finds out.
            tuple += (tuple.empty() ? "" : ", ") + index_check_quoted(key.column);
            ++index.prefix;
          }
        }
        const std::size_t p = index.prefix;
        auto range_sql = [&](bool lower, bool upper) {
          std::vector<std::string> terms;
          if (!index.where.empty()) terms.push_back("(" + index.where + ")");
          std::string params;
          for (std::size_t k = 0; k < p; ++k) params += fmt::format("{}?{}", k ? ", " : "", k + 1);
          if (lower) terms.push_back("(" + tuple + ") >= (" + params + ")");
          params.clear();
          for (std::size_t k = 0; k < p; ++k) {
            params += fmt::format("{}?{}", k ? ", " : "", p + k + 1);
          }
          if (upper) terms.push_back("(" + tuple + ") < (" + params + ")");
          std::string where;
          for (const auto& term : terms) where += (where.empty() ? " WHERE " : " AND ") + term;
          return fmt::format("SELECT {}{} FROM {} INDEXED BY {}{} ORDER BY {}{}", cols, t->rowid,
                             index_check_quoted(name), index_check_quoted(index.name), where, order,
                             t->rowid);
        };
        // A large index is split at keys taken from rows spread over the table.
        const std::size_t ranges = index_check_parts(t->rows());
        if (index.where.empty() && p > 0 && ranges > 1) {
          IndexCheckStatement sample(
              db, fmt::format("SELECT {} FROM {} WHERE {} >= ?1 ORDER BY {} LIMIT 1", tuple,
                              index_check_quoted(name), t->rowid, t->rowid));
          // Many rows at scattered places, so the ranges come out about even whatever order
          // the rows were written in; the bounds are every so many of them in the index's
          // order.
          const std::size_t samples = ranges * kIndexCheckSamples;
          std::uint64_t jitter = 0x9e3779b97f4a7c15ULL;
          for (std::size_t r = 0; sample.st && r < samples; ++r) {
            jitter = index_check_mix(jitter + r);
            const double at =
                (static_cast<double>(r) + static_cast<double>(jitter >> 11) / 9007199254740992.0) /
                static_cast<double>(samples);
            sqlite3_reset(sample.st);
            sqlite3_bind_int64(
                sample.st, 1,
                t->first + static_cast<std::int64_t>(at * static_cast<double>(t->rows())));
            if (sqlite3_step(sample.st) != SQLITE_ROW) continue;
            std::vector<index_check::Value> bound(p);
            bool null = false;
            for (std::size_t k = 0; k < p; ++k) {
              index_check_read(sqlite3_column_value(sample.st, static_cast<int>(k)), bound[k]);
              null = null || bound[k].type == SQLITE_NULL;
            }
            if (!null) index.bounds.push_back(std::move(bound));
          }
          auto before = [&](const auto& x, const auto& y) {
            bool tie = false;
            return index_check_entry_compare(index, p, x, 0, y, 0, tie) < 0;
          };
          std::sort(index.bounds.begin(), index.bounds.end(), before);
          std::vector<std::vector<index_check::Value>> picked;
          for (std::size_t r = 1; r < ranges; ++r) {
            const std::size_t k = index.bounds.size() * r / ranges;
            if (k < index.bounds.size()) picked.push_back(index.bounds[k]);
          }
          index.bounds = std::move(picked);
          index.bounds.erase(std::unique(index.bounds.begin(), index.bounds.end(),
                                         [&](const auto& x, const auto& y) {
                                           return !before(x, y) && !before(y, x);
                                         }),
                             index.bounds.end());
          for (std::size_t r = 0; r <= index.bounds.size(); ++r) {
            index.sql.push_back(range_sql(r > 0, r < index.bounds.size()));
          }
          const bool planned = std::all_of(index.sql.begin(), index.sql.end(), [&](auto& sql) {
            return index_check_plain_scan(db, sql, index.name, IndexCheckRead::Range);
          });
          if (!planned || index.bounds.empty()) {
            index.bounds.clear();
            index.sql.clear();
          }
        }
        if (index.sql.empty()) {
          index.sql.push_back(range_sql(false, false));
          readable =
              readable && index_check_plain_scan(db, index.sql[0], index.name,
                                                 index.where.empty() ? IndexCheckRead::Whole
                                                                     : IndexCheckRead::Partial);
        }
        index.ranges.assign(index.sql.size(), {});
      }
    }
    if (!readable) {
      unchecked_.push_back(name);
      continue;
    }
    tables_.push_back(std::move(t));
  }
  // The largest tables first, so their scans do not start last.
  std::vector<std::size_t> order(tables_.size());
  for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return tables_[a]->rows() > tables_[b]->rows();
  });
  for (const std::size_t k : order) {
    Table& t = *tables_[k];
    const std::size_t parts = index_check_parts(t.rows());
    t.parts.assign(parts, std::vector<index_check::IndexSums>(t.indexes.size()));
    t.part_faults.assign(parts, {});
    const std::int64_t step =
        std::max<std::int64_t>(t.rows(), 1) / static_cast<std::int64_t>(parts);
    for (std::size_t i = 0; i < t.indexes.size(); ++i) {
      for (std::size_t r = 0; r < t.indexes[i].ranges.size(); ++r) {
        jobs_.push_back({k, static_cast<std::ptrdiff_t>(i), 0, 0, r});
      }
    }
    for (std::size_t p = 0; p < parts; ++p) {
      const std::int64_t from = p == 0 ? INT64_MIN : t.first + step * static_cast<std::int64_t>(p);
      const std::int64_t to =
          p + 1 == parts ? INT64_MAX : t.first + step * static_cast<std::int64_t>(p + 1) - 1;
      jobs_.push_back({k, -1, from, to, p});
    }
  }
}

std::size_t IndexContentCheck::jobs() const { return jobs_.size(); }

void IndexContentCheck::run(std::size_t job, Connection& conn) {
  sqlite3* db = conn.raw();
  const Job& j = jobs_[job];
  Table& t = *tables_[j.table];
  if (j.index < 0) {
    std::vector<index_check::IndexSums>& sums = t.parts[j.part];
    IndexCheckStatement scan(db, t.table_sql);
    if (!scan.st) {
      t.part_faults[j.part] = fmt::format("error: {}", sqlite3_errmsg(db));
      return;
    }
    sqlite3_bind_int64(scan.st, 1, j.from);
    sqlite3_bind_int64(scan.st, 2, j.to);
    const int flags = 1 + static_cast<int>(t.columns.size());
    std::vector<std::uint64_t> columns(t.columns.size());
    int rc;
    while ((rc = sqlite3_step(scan.st)) == SQLITE_ROW) {
      const std::int64_t rowid = sqlite3_column_int64(scan.st, 0);
      for (std::size_t c = 0; c < columns.size(); ++c) {
        columns[c] =
            index_check_column_hash(sqlite3_column_value(scan.st, static_cast<int>(c + 1)));
      }
      int flag = flags;
      for (std::size_t i = 0; i < t.indexes.size(); ++i) {
        const index_check::IndexInfo& index = t.indexes[i];
        if (!index.where.empty() && sqlite3_column_int64(scan.st, flag++) == 0) continue;
        IndexCheckEntry h;
        for (const std::size_t pos : index.positions) h.add(columns[pos - 1]);
        sums[i].count += 1;
        sums[i].sum += h.finish(rowid);
      }
    }
    t.part_faults[j.part] = index_check_step_fault(db, rc);
    return;
  }
  index_check::IndexInfo& index = t.indexes[static_cast<std::size_t>(j.index)];
  index_check::IndexRange& range = index.ranges[j.part];
  IndexCheckStatement scan(db, index.sql[j.part]);
  if (!scan.st) {
    range.fault = fmt::format("error: {}", sqlite3_errmsg(db));
    return;
  }
  const auto p = static_cast<int>(index.prefix);
  if (j.part > 0) {
    for (int k = 0; k < p; ++k) index_check_bind(scan.st, k + 1, index.bounds[j.part - 1][k]);
  }
  if (j.part < index.bounds.size()) {
    for (int k = 0; k < p; ++k) index_check_bind(scan.st, p + k + 1, index.bounds[j.part][k]);
  }
  const int keys = static_cast<int>(index.keys.size());
  std::vector<index_check::Value> previous(index.keys.size()), current(index.keys.size());
  std::int64_t previous_rowid = 0;
  int rc;
  while ((rc = sqlite3_step(scan.st)) == SQLITE_ROW) {
    IndexCheckEntry h;
    bool has_null = false;
    for (int k = 0; k < keys; ++k) {
      sqlite3_value* value = sqlite3_column_value(scan.st, k);
      index_check_read(value, current[static_cast<std::size_t>(k)]);
      has_null = has_null || current[static_cast<std::size_t>(k)].type == SQLITE_NULL;
      h.add(index_check_column_hash(value));
    }
    const std::int64_t rowid = sqlite3_column_int64(scan.st, keys);
    range.sums.count += 1;
    range.sums.sum += h.finish(rowid);
    if (range.any) {
      bool tie = false;
      const int c = index_check_entry_compare(index, index.keys.size(), previous, previous_rowid,
                                              current, rowid, tie);
      if (tie && index.unique && !has_null) {
        range.fault = fmt::format("non-unique entry in index {}", index.name);
        return;
      }
      if (c >= 0) {
        range.fault = fmt::format("index {} is out of order at row {}", index.name, rowid);
        return;
      }
    } else {
      range.any = true;
      range.first = current;
      range.first_rowid = rowid;
    }
    previous_rowid = rowid;
    std::swap(previous, current);
  }
  range.last = std::move(previous);
  range.last_rowid = previous_rowid;
  range.fault = index_check_step_fault(db, rc);
  if (range.fault.empty() && !index.where.empty()) {
    IndexCheckStatement entries(db, kIndexCheckEntries);
    if (!entries.st) {
      range.fault = fmt::format("error: {}", sqlite3_errmsg(db));
      return;
    }
    sqlite3_bind_text(entries.st, 1, index.name.c_str(), -1, SQLITE_STATIC);
    rc = sqlite3_step(entries.st);
    if (rc != SQLITE_ROW) {
      range.fault = index_check_step_fault(db, rc == SQLITE_DONE ? SQLITE_ERROR : rc);
    } else if (static_cast<std::uint64_t>(sqlite3_column_int64(entries.st, 0)) !=
               range.sums.count) {
      range.fault = fmt::format("wrong # of entries in index {}", index.name);
    }
  }
}

std::string IndexContentCheck::verdict() const {
  for (const auto& t : tables_) {
    for (const auto& fault : t->part_faults) {
      if (!fault.empty()) return fault;
    }
    for (std::size_t i = 0; i < t->indexes.size(); ++i) {
      const index_check::IndexInfo& index = t->indexes[i];
      index_check::IndexSums entries;
      const index_check::IndexRange* before = nullptr;
      for (const auto& range : index.ranges) {
        if (!range.fault.empty()) return range.fault;
        entries.count += range.sums.count;
        entries.sum += range.sums.sum;
        if (!range.any) continue;
        // Where one range ends and the next begins, the order and UNIQUE keys hold too.
        bool tie = false;
        if (before &&
            (index_check_entry_compare(index, index.keys.size(), before->last, before->last_rowid,
                                       range.first, range.first_rowid, tie) >= 0 ||
             (tie && index.unique &&
              std::none_of(range.first.begin(), range.first.end(),
                           [](const auto& v) { return v.type == SQLITE_NULL; })))) {
          return tie && index.unique ? fmt::format("non-unique entry in index {}", index.name)
                                     : fmt::format("index {} is out of order at row {}", index.name,
                                                   range.first_rowid);
        }
        before = &range;
      }
      index_check::IndexSums table;
      for (const auto& part : t->parts) {
        table.count += part[i].count;
        table.sum += part[i].sum;
      }
      if (table.count != entries.count) {
        return fmt::format("wrong # of entries in index {}", index.name);
      }
      if (table.sum != entries.sum) {
        return fmt::format("index {} does not match the rows of {}", index.name, t->name);
      }
    }
  }
  return "ok";
}

}  // namespace tovanel::db
