/*
 * Implements the two key-value stores. The SQLite one keeps every key in one `key_values` table
 * and opens it lazily through connection(). The memory one keeps a map and throws on every call
 * while `failing` is set.
 */
#include "terminal/data/key_value_store.hpp"

namespace velmora::data {

SqliteKeyValueStore::SqliteKeyValueStore(std::filesystem::path file) : file_(std::move(file)) {}

SqliteKeyValueStore::~SqliteKeyValueStore() = default;

SqliteConnection& SqliteKeyValueStore::connection() {
  // conn_ is assigned only after the table exists, so a failed opening or CREATE leaves it null
  // and the next call tries again.
  if (!conn_) {
    auto conn = std::make_unique<SqliteConnection>(file_);
    conn->exec(
        "CREATE TABLE IF NOT EXISTS key_values(key TEXT PRIMARY KEY NOT NULL, value TEXT NOT "
        "NULL)");
    conn_ = std::move(conn);
  }
  return *conn_;
}

std::optional<std::string> SqliteKeyValueStore::read(const std::string& key) {
  auto st = connection().prepare("SELECT value FROM key_values WHERE key=?1");
  st.bind(1, key);
  // No row means the key is absent.
  if (!st.step()) return std::nullopt;
  return st.text(0);
}

void SqliteKeyValueStore::write(const std::string& key, const std::string& value) {
  // An upsert: writing an existing key replaces its value instead of failing on the primary key.
  connection()
      .prepare(
          "INSERT INTO key_values(key, value) VALUES(?1, ?2)"
          " ON CONFLICT(key) DO UPDATE SET value=excluded.value")
      .bind(1, key)
      .bind(2, value)
      .run();
}

void SqliteKeyValueStore::remove(const std::string& key) {
  connection().prepare("DELETE FROM key_values WHERE key=?1").bind(1, key).run();
}

void MemoryKeyValueStore::check() const {
  // This runs before each operation, so a failing store neither reads nor changes `values`.
  if (failing) throw DatabaseError("The key-value storage is unavailable");
}

std::optional<std::string> MemoryKeyValueStore::read(const std::string& key) {
  check();
  auto it = values.find(key);
  if (it == values.end()) return std::nullopt;
  return it->second;
}

void MemoryKeyValueStore::write(const std::string& key, const std::string& value) {
  check();
  values[key] = value;
}

void MemoryKeyValueStore::remove(const std::string& key) {
  check();
  values.erase(key);
}

}  // namespace velmora::data
