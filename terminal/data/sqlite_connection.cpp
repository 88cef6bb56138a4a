/*
 * Wraps one SQLite connection and its prepared statements. The constructor opens the file, proves
 * it is a database with a read, and only then switches it to write-ahead logging with full sync.
 * Any failure there closes the handle before rethrowing. prepare keeps each compiled statement in
 * a cache keyed by its SQL text, owned by the connection and finalized when it closes. Statement
 * is a borrowed view that binds, steps and reads columns, and it resets the cached statement on
 * destruction so the next prepare of the same text starts clean. Every SQLite failure goes through
 * fail, which throws DatabaseError, or ConstraintError for constraint codes.
 */
#include "terminal/data/sqlite_connection.hpp"

#include <sqlite3.h>

namespace velmora::data {
namespace {

// How long SQLite waits on a locked database before reporting it busy.
constexpr int kBusyTimeoutMs = 5000;

// The first column of the first row, or "" when the statement yields no row.
std::string pragmaText(SqliteConnection& c, const std::string& sql) {
  auto st = c.prepare(sql);
  return st.step() ? st.text(0) : std::string();
}

}  // namespace

std::string sqliteErrorText(int rc) {
  return sqlite3_errstr(rc);
}

SqliteConnection::SqliteConnection(const std::filesystem::path& file) : file_(file) {
  // NOMUTEX drops SQLite's per-connection lock, in line with the one-thread ownership of this
  // class.
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  const int rc = sqlite3_open_v2(file.c_str(), &db_, flags, nullptr);
  if (rc != SQLITE_OK) {
    // A handle can come back even on failure. Its message is more specific, and it still has to be
    // closed.
    const std::string message = db_ ? sqlite3_errmsg(db_) : sqliteErrorText(rc);
    sqlite3_close_v2(db_);
    db_ = nullptr;
    throw DatabaseError("Cannot open " + file.string() + ": " + message, rc);
  }
  // Extended codes carry detail. fail masks them to the primary code when it picks the exception
  // type.
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);
  try {
    // Reading the schema is the first touch of the file: a damaged or foreign file fails here,
    // before the journal mode (which writes) is changed.
    exec("SELECT count(*) FROM sqlite_master");
    if (pragmaText(*this, "PRAGMA journal_mode=WAL") != "wal") {
      throw DatabaseError("Cannot switch " + file.string() + " to write-ahead logging");
    }
    exec("PRAGMA synchronous=FULL");
  } catch (const DatabaseError& e) {
    for (auto& [sql, stmt] : cache_) sqlite3_finalize(stmt);
    cache_.clear();
    sqlite3_close_v2(db_);
    db_ = nullptr;
    throw DatabaseError(std::string(e.what()) + "; the file was left untouched", e.code());
  }
}

SqliteConnection::~SqliteConnection() {
  for (auto& [sql, stmt] : cache_) sqlite3_finalize(stmt);
  if (db_) sqlite3_close_v2(db_);
}

// Builds its message from the file name, SQLite's message and the context. Example:
// SQLITE_CONSTRAINT_UNIQUE (2067) masked with 0xff gives SQLITE_CONSTRAINT (19), so a
// ConstraintError is thrown.
void SqliteConnection::fail(int rc, std::string_view context) const {
  std::string message = file_.filename().string() + ": ";
  message += db_ ? sqlite3_errmsg(db_) : sqliteErrorText(rc);
  if (!context.empty()) {
    message += " (";
    message += context;
    message += ")";
  }
  if ((rc & 0xff) == SQLITE_CONSTRAINT) throw ConstraintError(message, rc);
  throw DatabaseError(message, rc);
}

void SqliteConnection::exec(const std::string& sql) {
  char* error = nullptr;
  const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error);
  if (rc != SQLITE_OK) {
    // The text is not used, since fail reads the connection's own message.
    sqlite3_free(error);
    fail(rc, sql);
  }
}

Statement SqliteConnection::prepare(const std::string& sql) {
  auto it = cache_.find(sql);
  if (it == cache_.end()) {
    sqlite3_stmt* stmt = nullptr;
    // The persistent flag suits statements that stay cached for the life of the connection.
    const int rc =
        sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    // fail throws before emplace, so a statement that fails to prepare is never cached.
    if (rc != SQLITE_OK) fail(rc, sql);
    it = cache_.emplace(sql, stmt).first;
  }
  return Statement(*this, it->second);
}

// A moved-from Statement has a null handle, so each cached statement is reset once. Clearing the
// bindings keeps old values out of the next use.
Statement::~Statement() {
  if (stmt_) {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
}

Statement& Statement::bind(int index, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the text, so the view does not have to outlive the binding.
  const int rc =
      sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  if (rc != SQLITE_OK) conn_->fail(rc, "bind");
  return *this;
}

Statement& Statement::bind(int index, std::int64_t value) {
  const int rc = sqlite3_bind_int64(stmt_, index, value);
  if (rc != SQLITE_OK) conn_->fail(rc, "bind");
  return *this;
}

Statement& Statement::bindNull(int index) {
  const int rc = sqlite3_bind_null(stmt_, index);
  if (rc != SQLITE_OK) conn_->fail(rc, "bind");
  return *this;
}

Statement& Statement::bindJson(int index, const Json& value) {
  int rc = SQLITE_OK;
  if (value.is_string()) {
    // Text goes through bind, which checks its own result code.
    return bind(index, value.get_ref<const std::string&>());
  } else if (value.is_boolean()) {
    // Booleans are bound as 1 or 0, as json_extract() reports them.
    rc = sqlite3_bind_int(stmt_, index, value.get<bool>() ? 1 : 0);
  } else if (value.is_number_integer()) {
    rc = sqlite3_bind_int64(stmt_, index, value.get<std::int64_t>());
  } else if (value.is_number_float()) {
    rc = sqlite3_bind_double(stmt_, index, value.get<double>());
  } else if (value.is_null()) {
    rc = sqlite3_bind_null(stmt_, index);
  } else {
    throw DatabaseError("An index key must be text, a number or a boolean, not " + value.dump());
  }
  if (rc != SQLITE_OK) conn_->fail(rc, "bind");
  return *this;
}

bool Statement::step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // The reset leaves the statement reusable. fail never returns, so this path needs no return
  // value.
  sqlite3_reset(stmt_);
  conn_->fail(rc, sqlite3_sql(stmt_));
}

void Statement::run() {
  // Steps until done and drops any rows.
  while (step()) {
  }
}

std::string Statement::text(int column) const {
  return std::string(textView(column));
}

std::string_view Statement::textView(int column) const {
  // The text is fetched before its byte count, so the count is that of the text form. A NULL
  // column gives an empty view.
  const auto* p = sqlite3_column_text(stmt_, column);
  const int n = sqlite3_column_bytes(stmt_, column);
  return p ? std::string_view(reinterpret_cast<const char*>(p), static_cast<std::size_t>(n))
           : std::string_view();
}

// A NULL column reads as 0.
std::int64_t Statement::integer(int column) const {
  return sqlite3_column_int64(stmt_, column);
}

bool Statement::isNull(int column) const {
  return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

}  // namespace velmora::data
