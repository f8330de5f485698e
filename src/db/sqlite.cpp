#include "db/sqlite.hpp"

#include <malloc.h>
#include <sqlite3.h>

#include <cerrno>
#include <mutex>
#include <unordered_map>
#include <vector>

#include <fmt/format.h>

#include "core/log.hpp"
#include "error/app_error.hpp"
#include "util/after_answer.hpp"
#include "util/decimal.hpp"
#include "util/text.hpp"

namespace tovanel::db {
namespace {

constexpr std::string_view kTargetQuery = "sql::query";

void sqlite_check(sqlite3* db, int rc, std::string_view context = {}) {
  if (rc != SQLITE_OK) throw_sqlite(db, rc, context);
}

// fold_text(x): the search key of util::fold_for_search, so a search ignores case and
// diacritics on both sides of LIKE. NULL stays NULL.
void fold_text(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
    sqlite3_result_null(ctx);
    return;
  }
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
  const int size = sqlite3_value_bytes(argv[0]);
  const std::string folded =
      util::fold_for_search(std::string_view(text ? text : "", static_cast<std::size_t>(size)));
  sqlite3_result_text(ctx, folded.data(), static_cast<int>(folded.size()), SQLITE_TRANSIENT);
}

// gl_search_text(journal, document, description): what the journal register's search looks
// at in a note, as the register shows it (journal code, a blank and the document, trimmed;
// the explanation, empty for NULL), each in lower case, joined by a line break.
std::string_view sqlite_text_arg(sqlite3_value* v) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(v));
  return text ? std::string_view(text, static_cast<std::size_t>(sqlite3_value_bytes(v)))
              : std::string_view();
}

void gl_search_text(sqlite3_context* ctx, int, sqlite3_value** argv) {
  std::string document(sqlite_text_arg(argv[0]));
  document.append(" ").append(sqlite_text_arg(argv[1]));
  std::string text = util::to_lower(util::trim(document));
  text += '\n';
  text += util::to_lower(sqlite_text_arg(argv[2]));
  sqlite3_result_text(ctx, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// gl_sum(x): the exact decimal sum of money texts, as text ("0" over no rows). NULLs
// are skipped; a text that is no number fails the statement rather than count as 0, so a
// ledger total is never silently wrong.
struct DecimalSum {
  util::Decimal total;
};

void gl_sum_step(sqlite3_context* ctx, int, sqlite3_value** argv) {
  auto* acc = static_cast<DecimalSum**>(sqlite3_aggregate_context(ctx, sizeof(DecimalSum*)));
  if (!acc) {
    sqlite3_result_error_nomem(ctx);
    return;
  }
  if (!*acc) *acc = new DecimalSum();
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return;
  const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
  const std::string_view text(p ? p : "", static_cast<std::size_t>(sqlite3_value_bytes(argv[0])));
  auto value = util::Decimal::parse(text);
  if (!value) value = util::Decimal::parse_with_exponent(util::trim(text));
  if (!value && util::trim(text).empty()) value = util::Decimal();
  std::optional<util::Decimal> sum;
  if (value) sum = (*acc)->total.checked_add(*value);
  if (!sum) {
    const std::string message = fmt::format("gl_sum: valoare monetară invalidă '{}'", text);
    sqlite3_result_error(ctx, message.c_str(), static_cast<int>(message.size()));
    return;
  }
  (*acc)->total = *sum;
}

void gl_sum_final(sqlite3_context* ctx) {
  auto* acc = static_cast<DecimalSum**>(sqlite3_aggregate_context(ctx, 0));
  const util::Decimal total = acc && *acc ? (*acc)->total : util::Decimal();
  if (acc) delete *acc;
  const std::string text = total.to_string();
  sqlite3_result_text(ctx, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// gl_bani_sum(x): the sum of amounts in bani as the day totals' own additions make it: an
// integer while it fits, past that a real number, which tells a reader to sum that day's
// texts instead (sum() fails the statement there). NULLs are skipped; 0 over none.
struct SqliteBaniSum {
  sqlite3_int64 whole;
  double real;
  bool past_integer;
};

void sqlite_bani_sum_step(sqlite3_context* ctx, int, sqlite3_value** argv) {
  auto* acc = static_cast<SqliteBaniSum*>(sqlite3_aggregate_context(ctx, sizeof(SqliteBaniSum)));
  if (!acc) {
    sqlite3_result_error_nomem(ctx);
    return;
  }
  const int type = sqlite3_value_numeric_type(argv[0]);
  if (type == SQLITE_NULL) return;
  sqlite3_int64 sum = 0;
  if (!acc->past_integer && type == SQLITE_INTEGER &&
      !__builtin_add_overflow(acc->whole, sqlite3_value_int64(argv[0]), &sum)) {
    acc->whole = sum;
    return;
  }
  if (!acc->past_integer) acc->real = static_cast<double>(acc->whole);
  acc->past_integer = true;
  acc->real += sqlite3_value_double(argv[0]);
}

void sqlite_bani_sum_final(sqlite3_context* ctx) {
  const auto* acc = static_cast<SqliteBaniSum*>(sqlite3_aggregate_context(ctx, 0));
  if (acc && acc->past_integer)
    sqlite3_result_double(ctx, acc->real);
  else
    sqlite3_result_int64(ctx, acc ? acc->whole : 0);
}

void register_functions(sqlite3* db) {
  sqlite_check(db,
               sqlite3_create_function_v2(db, "fold_text", 1,
                                          SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                          nullptr, fold_text, nullptr, nullptr, nullptr),
               "fold_text");
  sqlite_check(db,
               sqlite3_create_function_v2(db, "gl_search_text", 3,
                                          SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                          nullptr, gl_search_text, nullptr, nullptr, nullptr),
               "gl_search_text");
  sqlite_check(db,
               sqlite3_create_function_v2(db, "gl_sum", 1,
                                          SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                          nullptr, nullptr, gl_sum_step, gl_sum_final, nullptr),
               "gl_sum");
  sqlite_check(db,
               sqlite3_create_function_v2(
                   db, "gl_bani_sum", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                   nullptr, nullptr, sqlite_bani_sum_step, sqlite_bani_sum_final, nullptr),
               "gl_bani_sum");
}

}  // namespace

namespace {
// A write the disk could not take reaches SQLite as an I/O error ("disk I/O error") unless
// the disk was plainly full: either is told as a full disk, the system's error above the low
// byte, so the user is told why and not "disk I/O error".
int failure_code(sqlite3* db, int code) {
  if ((code & 0xff) != SQLITE_IOERR && (code & 0xff) != SQLITE_FULL) return code;
  const int err = sqlite3_system_errno(db);
  if (err != ENOSPC && err != EDQUOT && err != EFBIG) return code;
  return SQLITE_FULL | (err << 8);
}
}  // namespace

void throw_sqlite(sqlite3* db, int rc, std::string_view context) {
  std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  int code = db ? failure_code(db, sqlite3_extended_errcode(db)) : rc;
  if (!context.empty()) message = fmt::format("{}: {}", context, message);
  log::debug(kTargetQuery, "statement failed", {{"error", message}});
  throw AppError::database(std::move(message), code);
}

// Idle compiled statements of one connection, by their text. A statement in use is out of
// the cache, so a nested use of the same text compiles its own.
class StatementCache {
 public:
  StatementCache() = default;
  StatementCache(const StatementCache&) = delete;
  StatementCache& operator=(const StatementCache&) = delete;
  ~StatementCache() {
    for (auto& [sql, idle] : idle_)
      for (sqlite3_stmt* stmt : idle) sqlite3_finalize(stmt);
  }

  sqlite3_stmt* take(std::string_view sql) {
    auto it = idle_.find(std::string(sql));
    if (it == idle_.end() || it->second.empty()) return nullptr;
    sqlite3_stmt* stmt = it->second.back();
    it->second.pop_back();
    return stmt;
  }

  void give_back(sqlite3_stmt* stmt) {
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    idle_[sqlite3_sql(stmt)].push_back(stmt);
  }

 private:
  std::unordered_map<std::string, std::vector<sqlite3_stmt*>> idle_;
};

namespace {

void release(sqlite3_stmt* stmt, StatementCache* home) {
  if (!stmt) return;
  if (home) {
    home->give_back(stmt);
  } else {
    sqlite3_finalize(stmt);
  }
}

}  // namespace

Statement::Statement(Statement&& other) noexcept
    : db_(other.db_), stmt_(other.stmt_), home_(other.home_) {
  other.stmt_ = nullptr;
}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    release(stmt_, home_);
    db_ = other.db_;
    stmt_ = other.stmt_;
    home_ = other.home_;
    other.stmt_ = nullptr;
  }
  return *this;
}

Statement::~Statement() { release(stmt_, home_); }

Statement& Statement::bind(int index, std::string_view text) {
  sqlite_check(db_, sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()),
                                      SQLITE_TRANSIENT));
  return *this;
}

Statement& Statement::bind_static(int index, std::string_view text) {
  sqlite_check(db_, sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()),
                                      SQLITE_STATIC));
  return *this;
}

Statement& Statement::bind(int index, std::int64_t value) {
  sqlite_check(db_, sqlite3_bind_int64(stmt_, index, value));
  return *this;
}

Statement& Statement::bind(int index, double value) {
  sqlite_check(db_, sqlite3_bind_double(stmt_, index, value));
  return *this;
}

Statement& Statement::bind_blob(int index, const void* data, std::size_t size) {
  sqlite_check(db_,
               sqlite3_bind_blob(stmt_, index, data, static_cast<int>(size), SQLITE_TRANSIENT));
  return *this;
}

Statement& Statement::bind_null(int index) {
  sqlite_check(db_, sqlite3_bind_null(stmt_, index));
  return *this;
}

bool Statement::step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  throw_sqlite(db_, rc);
}

std::int64_t Statement::exec() {
  while (step()) {
  }
  return sqlite3_changes64(db_);
}

void Statement::reset() {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

void Statement::reset_for_rebind() { sqlite3_reset(stmt_); }

int Statement::column_count() const { return sqlite3_column_count(stmt_); }

bool Statement::is_null(int column) const {
  return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

bool Statement::is_integer(int column) const {
  return sqlite3_column_type(stmt_, column) == SQLITE_INTEGER;
}

bool Statement::is_text(int column) const {
  return sqlite3_column_type(stmt_, column) == SQLITE_TEXT;
}

std::string Statement::text(int column) const {
  auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  if (!p) return {};
  return std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

// The column's value is found once and its text and length read from it: asked of the
// statement, each is a call of its own that finds the column again. Large reads call this for
// every column of every row.
std::optional<std::string_view> Statement::optional_text_view(int column) const {
  sqlite3_value* value = sqlite3_column_value(stmt_, column);
  auto* p = reinterpret_cast<const char*>(sqlite3_value_text(value));
  if (!p) {
    // No text is NULL, unless converting the value ran out of memory (which, read from the
    // value, leaves the connection's code as it was).
    if (sqlite3_value_type(value) != SQLITE_NULL || sqlite3_errcode(db_) == SQLITE_NOMEM)
      throw_sqlite(db_, SQLITE_NOMEM, "column text");
    return std::nullopt;
  }
  return std::string_view(p, static_cast<std::size_t>(sqlite3_value_bytes(value)));
}

std::optional<std::string> Statement::optional_text(int column) const {
  if (is_null(column)) return std::nullopt;
  return text(column);
}

std::int64_t Statement::int64(int column) const { return sqlite3_column_int64(stmt_, column); }

std::optional<std::int64_t> Statement::optional_int64(int column) const {
  if (is_null(column)) return std::nullopt;
  return int64(column);
}

double Statement::real(int column) const { return sqlite3_column_double(stmt_, column); }

std::string Statement::blob(int column) const {
  auto* p = static_cast<const char*>(sqlite3_column_blob(stmt_, column));
  if (!p) return {};
  return std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

namespace {
// As much of the file as the library maps: it caps the request (at 2 GB as built here).
constexpr const char* kMmapSize = "PRAGMA mmap_size = 1099511627776;";
constexpr const char* kMappedBytes = "PRAGMA mmap_size";
constexpr const char* kFileBytes =
    "SELECT page_count * page_size FROM pragma_page_count(), pragma_page_size()";
// What a month's return reads of a large year, with room to spare.
constexpr const char* kCachePastMapping = "PRAGMA cache_size = -16384;";

// Pages past the mapping are read into the connection's own cache, whose default 2 MB a
// month's return overran: every page it read there was read again from the file each time.
void cache_past_mapping(Connection& conn) {
  auto mapped = conn.prepare(kMappedBytes);
  auto file = conn.prepare(kFileBytes);
  if (mapped.step() && file.step() && file.int64(0) > mapped.int64(0)) conn.exec(kCachePastMapping);
}
}  // namespace

Connection Connection::open(const ConnectionOptions& options) {
  // SQLite counts every allocation under a global lock for statistics nothing here reads;
  // a large write spent a twentieth of its time on it. Only possible before its first use,
  // as is giving its allocator the runs of large pages.
  static std::once_flag configured;
  std::call_once(configured, [] {
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    install_bulk_pages();
  });
  sqlite3* db = nullptr;
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
  if (options.create_if_missing) flags |= SQLITE_OPEN_CREATE;
  int rc = sqlite3_open_v2(options.file.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close(db);
    throw AppError::database(fmt::format("cannot open {}: {}", options.file.string(), message), rc);
  }
  Connection conn(db);
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, options.busy_timeout_ms);
  // WAL first, then foreign keys: the order the schema's scripts assume.
  conn.exec("PRAGMA journal_mode = WAL;");
  conn.exec("PRAGMA foreign_keys = ON;");
  // Pages read in place from the file's mapping: a month's card or a year's VAT report
  // touches far more pages than a connection's cache holds, and reading each through its
  // own system call took most of their time. The whole file is mapped: a year's pages lie
  // past any fixed size once earlier years precede them, and a second year in the file
  // doubled the time of its December's returns.
  conn.exec(kMmapSize);
  cache_past_mapping(conn);
  register_functions(db);
  return conn;
}

Connection::Connection(sqlite3* db) : db_(db), cache_(std::make_unique<StatementCache>()) {}

Connection::Connection(Connection&& other) noexcept
    : db_(other.db_), cache_(std::move(other.cache_)) {
  other.db_ = nullptr;
}

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    cache_.reset();
    sqlite3_close_v2(db_);
    db_ = other.db_;
    cache_ = std::move(other.cache_);
    other.db_ = nullptr;
  }
  return *this;
}

// The idle statements go first, so the close is not left waiting on them.
Connection::~Connection() {
  cache_.reset();
  sqlite3_close_v2(db_);
}

void Connection::exec(std::string_view sql) {
  std::string text(sql);
  char* err = nullptr;
  int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &err);
  if (rc != SQLITE_OK) {
    std::string message = err ? err : sqlite3_errstr(rc);
    sqlite3_free(err);
    int code = failure_code(db_, sqlite3_extended_errcode(db_));
    log::debug(kTargetQuery, "statement failed", {{"error", message}});
    throw AppError::database(std::move(message), code);
  }
}

Statement Connection::cached(std::string_view sql) {
  if (!cache_) cache_ = std::make_unique<StatementCache>();
  if (sqlite3_stmt* stmt = cache_->take(sql)) return Statement(db_, stmt, cache_.get());
  Statement fresh = prepare(sql);
  Statement kept(db_, fresh.stmt_, cache_.get());
  fresh.stmt_ = nullptr;
  return kept;
}

Statement Connection::prepare(std::string_view sql) {
  sqlite3_stmt* stmt = nullptr;
  const char* tail = nullptr;
  int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, &tail);
  if (rc != SQLITE_OK) throw_sqlite(db_, rc);
  if (!stmt) throw AppError::database("empty statement");
  return Statement(db_, stmt);
}

std::int64_t Connection::changes() const { return sqlite3_changes64(db_); }

bool Connection::in_transaction() const { return db_ && !sqlite3_get_autocommit(db_); }

void Connection::release_mapped_pages() {
  // A change of the mapping's size unmaps the file; the size it had is then set again.
  exec("PRAGMA mmap_size = 0;");
  exec(kMmapSize);
}

bool Connection::ping() {
  if (!db_) return false;
  return sqlite3_exec(db_, "SELECT 1", nullptr, nullptr, nullptr) == SQLITE_OK;
}

namespace {
thread_local int t_write_transactions = 0;
}  // namespace

int write_transactions_held() { return t_write_transactions; }

namespace {
constexpr const char* kCacheSize = "PRAGMA cache_size";
}  // namespace

BulkWriteRoom::BulkWriteRoom(Connection& conn, std::int64_t cache_kib) : conn_(conn) {
  auto st = conn_.prepare(kCacheSize);
  if (st.step()) cache_size_ = st.int64(0);
  conn_.exec("PRAGMA cache_size = -" + std::to_string(cache_kib));
  conn_.exec("PRAGMA temp_store = MEMORY");
}

BulkWriteRoom::~BulkWriteRoom() {
  try {
    conn_.exec("PRAGMA temp_store = DEFAULT");
    conn_.exec("PRAGMA cache_size = " + std::to_string(cache_size_));
    // The pages left in the cache would each keep a run of large pages.
    sqlite3_db_release_memory(conn_.raw());
    // The pages just freed would stay with this thread's arena, as after a large answer;
    // giving them back is left until after the answer.
    util::after_answer([] { ::malloc_trim(0); });
  } catch (const std::exception&) {
    // Left as it is, the connection only keeps the larger cache; a destructor must not throw.
  }
}

std::string insert_rows_sql(std::string_view head, int columns, std::size_t rows) {
  std::string sql(head);
  int param = 0;
  for (std::size_t r = 0; r < rows; ++r) {
    sql += r == 0 ? "(" : ", (";
    for (int c = 0; c < columns; ++c) {
      sql += c == 0 ? "?" : ", ?";
      sql += std::to_string(++param);
    }
    sql += ')';
  }
  return sql;
}

Transaction::Transaction(Connection& conn, Mode mode) : conn_(conn) {
  conn_.exec(mode == Mode::Immediate ? "BEGIN IMMEDIATE" : "BEGIN");
  if (mode == Mode::Immediate) {
    writing_ = true;
    ++t_write_transactions;
  }
}

Transaction::~Transaction() {
  if (!done_ && conn_.in_transaction()) {
    sqlite3_exec(conn_.raw(), "ROLLBACK", nullptr, nullptr, nullptr);
  }
  if (writing_) --t_write_transactions;
}

void Transaction::commit() {
  conn_.exec("COMMIT");
  done_ = true;
  if (writing_) {
    writing_ = false;
    --t_write_transactions;
  }
}

}  // namespace tovanel::db
