#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>

#include "terminal/runtime/json.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace velmora::data {

// Every failure of the storage engines. `code` is SQLite's extended result code (0 when the
// failure is the engine's own).
class DatabaseError : public std::runtime_error {
 public:
  explicit DatabaseError(const std::string& message, int code = 0)
      : std::runtime_error(message), code_(code) {}
  int code() const { return code_; }

 private:
  int code_;
};

// A write that would give two records the same key in a unique index.
class ConstraintError : public DatabaseError {
 public:
  using DatabaseError::DatabaseError;
};

// A store or an index that does not exist, or a transaction used outside its scope.
class NotFoundError : public DatabaseError {
 public:
  using DatabaseError::DatabaseError;
};

class Statement;

// One SQLite connection with its prepared statements kept for reuse. Not thread-safe: it belongs
// to the terminal's loop thread (or to one test thread).
class SqliteConnection {
 public:
  // Opens (creating when missing) the file, checks that it is a readable database before anything
  // is written to it, and sets WAL with synchronous=FULL. A file that is not a database makes this
  // throw, and the file is left exactly as it was.
  explicit SqliteConnection(const std::filesystem::path& file);
  ~SqliteConnection();
  SqliteConnection(const SqliteConnection&) = delete;
  SqliteConnection& operator=(const SqliteConnection&) = delete;

  // Runs SQL text without parameters (schema statements built from validated names, pragmas).
  void exec(const std::string& sql);
  // A cached prepared statement, reset and cleared of its bindings.
  Statement prepare(const std::string& sql);

  const std::filesystem::path& file() const { return file_; }
  sqlite3* raw() const { return db_; }

  [[noreturn]] void fail(int rc, std::string_view context) const;

 private:
  std::filesystem::path file_;
  sqlite3* db_ = nullptr;
  std::unordered_map<std::string, sqlite3_stmt*> cache_;
};

// A borrowed prepared statement. Bind by 1-based position; step() returns true while a row is
// ready. Resets itself when it goes out of scope.
class Statement {
 public:
  Statement(SqliteConnection& connection, sqlite3_stmt* stmt) : conn_(&connection), stmt_(stmt) {}
  ~Statement();
  Statement(Statement&& other) noexcept : conn_(other.conn_), stmt_(other.stmt_) {
    other.stmt_ = nullptr;
  }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  Statement& operator=(Statement&&) = delete;

  Statement& bind(int index, std::string_view text);
  Statement& bind(int index, std::int64_t value);
  Statement& bindNull(int index);
  // A scalar JSON value bound as the value json_extract() gives for it: text, integer, real,
  // true/false as 1/0, null as NULL. Objects and lists are refused.
  Statement& bindJson(int index, const Json& value);

  bool step();
  // Runs a statement that returns no rows.
  void run();

  std::string text(int column) const;
  // The column's text without a copy; valid until the next step() or the end of the statement.
  std::string_view textView(int column) const;
  std::int64_t integer(int column) const;
  bool isNull(int column) const;

 private:
  SqliteConnection* conn_;
  sqlite3_stmt* stmt_;
};

// The text of an SQLite extended result code, for messages.
std::string sqliteErrorText(int rc);

}  // namespace velmora::data
