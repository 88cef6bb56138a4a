#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "terminal/data/sqlite_connection.hpp"

namespace velmora::data {

// Synchronous text values by key (`velmora-store` and the `velmora:*` keys). Any operation may
// throw DatabaseError when storage fails; every caller catches it and carries on with what it has
// in memory.
class KeyValueStore {
 public:
  virtual ~KeyValueStore() = default;
  // Nothing when the key is absent.
  virtual std::optional<std::string> read(const std::string& key) = 0;
  virtual void write(const std::string& key, const std::string& value) = 0;
  // Removing a missing key does nothing.
  virtual void remove(const std::string& key) = 0;
};

// The key-value store of the till: one table in its own SQLite file. The file is opened on first
// use and again after a failed opening, so a storage problem that goes away heals by itself.
class SqliteKeyValueStore final : public KeyValueStore {
 public:
  static constexpr const char* kFileName = "velmora-local-storage.sqlite";

  explicit SqliteKeyValueStore(std::filesystem::path file);
  ~SqliteKeyValueStore() override;

  std::optional<std::string> read(const std::string& key) override;
  void write(const std::string& key, const std::string& value) override;
  void remove(const std::string& key) override;

 private:
  SqliteConnection& connection();

  std::filesystem::path file_;
  std::unique_ptr<SqliteConnection> conn_;
};

// Kept in memory only: for tests and for a terminal whose storage cannot be opened. `failing`
// makes every operation throw, as a full or unavailable storage does.
class MemoryKeyValueStore final : public KeyValueStore {
 public:
  std::optional<std::string> read(const std::string& key) override;
  void write(const std::string& key, const std::string& value) override;
  void remove(const std::string& key) override;

  bool failing = false;
  std::map<std::string, std::string> values;

 private:
  void check() const;
};

}  // namespace velmora::data
