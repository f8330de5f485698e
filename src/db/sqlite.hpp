#pragma once
// A thin wrapper over SQLite: connections, prepared statements with numbered
// parameters, and scoped transactions. Every failure is thrown as an AppError of kind
// Database carrying SQLite's own message and result code.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "db/bulk_pages.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace tovanel::db {

class StatementCache;

// Options applied to every new connection, in this order: journal mode WAL, then
// foreign keys ON, and the busy timeout.
struct ConnectionOptions {
  std::filesystem::path file;
  bool create_if_missing = true;
  int busy_timeout_ms = 5000;
};

class Statement {
 public:
  Statement(sqlite3* db, sqlite3_stmt* stmt, StatementCache* home = nullptr)
      : db_(db), stmt_(stmt), home_(home) {}
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  // Parameters are numbered from 1 (?1, ?2, ...).
  Statement& bind(int index, std::string_view text);
  Statement& bind(int index, const std::string& text) {
    return bind(index, std::string_view(text));
  }
  Statement& bind(int index, const char* text) { return bind(index, std::string_view(text)); }
  Statement& bind(int index, std::int64_t value);
  Statement& bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
  Statement& bind(int index, double value);
  Statement& bind(int index, bool value) {
    return bind(index, static_cast<std::int64_t>(value ? 1 : 0));
  }
  // Binds the text without the copy SQLite otherwise makes: for a statement run once per
  // row of a large write. The text must stay unchanged until this parameter is bound again
  // or the statement is done with (reset_for_rebind keeps it bound).
  Statement& bind_static(int index, std::string_view text);
  template <class T>
  Statement& bind_static(int index, const std::optional<T>& value) {
    if (value) return bind_static(index, std::string_view(*value));
    return bind_null(index);
  }
  Statement& bind_blob(int index, const void* data, std::size_t size);
  Statement& bind_null(int index);
  template <class T>
  Statement& bind(int index, const std::optional<T>& value) {
    if (value) return bind(index, *value);
    return bind_null(index);
  }

  // Advances to the next row: true while a row is available, false when done.
  bool step();
  // Runs a statement that returns no rows (or ignores them); answers the changed rows.
  std::int64_t exec();
  void reset();
  // Resets without clearing the parameters, for a caller that binds every one of them again
  // before the next step.
  void reset_for_rebind();

  int column_count() const;
  bool is_null(int column) const;
  // The kind of value the row holds, asked before the value is read another way.
  bool is_integer(int column) const;
  bool is_text(int column) const;
  std::string text(int column) const;  // NULL reads as ""
  std::optional<std::string> optional_text(int column) const;
  // The text without a copy, valid until the next step or reset; nullopt for NULL.
  std::optional<std::string_view> optional_text_view(int column) const;
  std::int64_t int64(int column) const;
  std::optional<std::int64_t> optional_int64(int column) const;
  double real(int column) const;
  std::string blob(int column) const;

 private:
  friend class Connection;
  sqlite3* db_;
  sqlite3_stmt* stmt_;
  StatementCache* home_;  // set: reset and handed back to the connection instead of finalized
};

class Connection {
 public:
  // Opens the file with the options; throws Database when it cannot be opened.
  static Connection open(const ConnectionOptions& options);

  Connection(Connection&& other) noexcept;
  Connection& operator=(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();

  // Runs one or more statements separated by semicolons, without parameters.
  void exec(std::string_view sql);
  // Prepares exactly one statement.
  Statement prepare(std::string_view sql);
  // Like prepare, but keeps the compiled statement on the connection for the next call with
  // the same text: for statements run once per row of a large write, and for a single write
  // to a table with large triggers (invoices, payments), whose compiling (triggers and
  // foreign-key actions included) would cost more than running them.
  Statement cached(std::string_view sql);
  std::int64_t changes() const;
  bool in_transaction() const;
  // A cheap probe that the connection still answers.
  bool ping();
  // Lets go of the file's mapping and with it every page read in place, which the program's
  // resident memory counts while they stay mapped; the next read maps the file again. Not
  // within a transaction.
  void release_mapped_pages();

  sqlite3* raw() const { return db_; }

 private:
  explicit Connection(sqlite3* db);
  sqlite3* db_;
  std::unique_ptr<StatementCache> cache_;
};

// Scoped transaction: rolls back unless committed. Write transactions begin IMMEDIATE
// so two writers queue on SQLite's lock instead of failing on an upgrade.
class Transaction {
 public:
  enum class Mode { Deferred, Immediate };
  explicit Transaction(Connection& conn, Mode mode = Mode::Immediate);
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  ~Transaction();
  void commit();

 private:
  Connection& conn_;
  bool done_ = false;
  bool writing_ = false;  // counted in write_transactions_held()
};

// For one transaction that writes far more pages than a connection's usual cache holds
// (a year's journal): with that cache SQLite spills dirty pages into the log again and
// again and reads them back, and keeps every statement's journal in a temporary file. The
// connection gets room for its working set, in large pages (BulkPages), and keeps its
// temporary data in memory until this ends; take it before the transaction begins. Another
// thread writing through the connection meanwhile holds a BulkPages of its own.
class BulkWriteRoom {
 public:
  // cache_kib: the page cache the writes may fill, taken only as pages are touched.
  explicit BulkWriteRoom(Connection& conn, std::int64_t cache_kib = 64 * 1024);
  BulkWriteRoom(const BulkWriteRoom&) = delete;
  BulkWriteRoom& operator=(const BulkWriteRoom&) = delete;
  ~BulkWriteRoom();

 private:
  Connection& conn_;
  std::int64_t cache_size_ = -2000;
  BulkPages pages_;
};

// The write transactions this thread holds open now. A thread holding one must not wait
// for another pooled connection: the writers queued on its lock hold the rest.
int write_transactions_held();

// `head` (an INSERT up to VALUES) with `rows` rows of `columns` numbered parameters: row r
// takes r * columns + 1 to r * columns + columns. One statement for many rows saves each
// row a statement's own start and finish.
std::string insert_rows_sql(std::string_view head, int columns, std::size_t rows);

// Builds a Database error from SQLite's state of `db` and a context.
[[noreturn]] void throw_sqlite(sqlite3* db, int rc, std::string_view context = {});

}  // namespace tovanel::db
