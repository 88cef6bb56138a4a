#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "terminal/data/sqlite_connection.hpp"
#include "terminal/runtime/json.hpp"

namespace velmora::data {

// An index of a store: records are found by the value at `keyPath` (one field), or by the list of
// values at several fields (a compound index, keys are JSON arrays).
struct IndexSpec {
  std::string name;
  std::vector<std::string> keyPath;
  bool unique = false;
};

enum class TxMode { ReadOnly, ReadWrite };

// Bounds of an index read; a missing bound is open. Both given bounds are included.
struct KeyRange {
  std::optional<Json> lower;
  std::optional<Json> upper;
};

enum class Direction { Ascending, Descending };

class ObjectDatabase;

// Reads by one index of a store. Records whose key path is missing are not in the index. Results
// come in index-key order, then record-key order.
class IndexReader {
 public:
  std::optional<Json> get(const Json& key) const;
  std::vector<Json> getAll(const Json& key) const;
  // Both bounds included. Compound keys compare field by field.
  std::vector<Json> getAllInRange(const Json& lower, const Json& upper) const;
  // The general read: a range with open or closed ends, in either direction, at most `limit`
  // records (0: no limit). Descending order reverses both the index key and the record key.
  std::vector<Json> query(const KeyRange& range, Direction direction = Direction::Ascending,
                          std::size_t limit = 0) const;
  std::size_t count(const Json& key) const;
  // The same read as query(), handing each record's stored JSON text to `visit` instead of
  // parsing it, for readers that turn text straight into typed records. The text is valid only
  // during the call; a JSON error thrown by `visit` is reported as an unreadable record.
  void visitTexts(const KeyRange& range, Direction direction, std::size_t limit,
                  const std::function<void(std::string_view)>& visit) const;

 private:
  friend class StoreAccess;
  Statement prepareQuery(const KeyRange& range, Direction direction, std::size_t limit) const;
  IndexReader(ObjectDatabase& db, std::string store, const IndexSpec& spec)
      : db_(db), store_(std::move(store)), spec_(spec) {}

  ObjectDatabase& db_;
  std::string store_;
  IndexSpec spec_;
};

// One store reached through a transaction. Records are JSON objects keyed in-line by their text
// `id`.
class StoreAccess {
 public:
  std::optional<Json> get(const std::string& id) const;
  // Every record, in key order.
  std::vector<Json> getAll() const;
  std::size_t count() const;
  // Inserts, or replaces the whole record with the same id. A unique index that already holds
  // one of its keys for another record makes it throw ConstraintError.
  void put(const Json& record);
  // Deleting a missing key does nothing.
  void remove(const std::string& id);
  void clear();

  bool hasIndex(const std::string& name) const;
  // Throws NotFoundError when the store has no such index.
  IndexReader index(const std::string& name) const;
  // Creates an index over the records already stored; only inside the upgrade step.
  void createIndex(const IndexSpec& spec);

  const std::string& name() const { return name_; }

 private:
  friend class Transaction;
  StoreAccess(ObjectDatabase& db, std::string name, bool writable, bool upgrading)
      : db_(db), name_(std::move(name)), writable_(writable), upgrading_(upgrading) {}
  void requireWritable() const;

  ObjectDatabase& db_;
  std::string name_;
  bool writable_;
  bool upgrading_;
};

// A transaction over some stores. Its writes are applied together by commit(); a transaction left
// without commit (an exception on the way) is rolled back. One at a time per database.
class Transaction {
 public:
  ~Transaction();
  Transaction(Transaction&& other) noexcept;
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  Transaction& operator=(Transaction&&) = delete;

  StoreAccess store(const std::string& name);
  void commit();
  TxMode mode() const { return mode_; }

  // Only in the upgrade step.
  bool hasStore(const std::string& name) const;
  StoreAccess createStore(const std::string& name);

 private:
  friend class ObjectDatabase;
  Transaction(ObjectDatabase& db, std::set<std::string> scope, TxMode mode, bool upgrading);

  ObjectDatabase* db_;
  std::set<std::string> scope_;
  TxMode mode_;
  bool upgrading_;
  bool open_ = true;
};

// The object-store engine: a named database of stores of JSON records, on one SQLite file. A store
// is a table of (id, JSON text); an index is an SQLite expression index over json_extract of its
// key path. The schema version is SQLite's user_version.
class ObjectDatabase {
 public:
  // Runs in one transaction when the stored version is lower than the requested one (a new file
  // has version 0). It may create stores and indexes and read and write records.
  using Upgrade = std::function<void(Transaction& tx, int oldVersion, int newVersion)>;

  // Opens `file`, upgrading it to `version` first when needed. Throws DatabaseError when the file
  // is not a database (left untouched) or holds a newer version than asked for.
  static std::unique_ptr<ObjectDatabase> open(const std::filesystem::path& file, int version,
                                              const Upgrade& upgrade);

  int version() const { return version_; }
  const std::filesystem::path& file() const { return conn_.file(); }
  bool hasStore(const std::string& name) const;
  bool hasIndex(const std::string& store, const std::string& index) const;
  std::vector<std::string> storeNames() const;
  std::vector<std::string> indexNames(const std::string& store) const;

  // Throws NotFoundError for a store that does not exist.
  Transaction transaction(std::set<std::string> stores, TxMode mode);

  // One operation in a transaction of its own.
  std::optional<Json> get(const std::string& store, const std::string& id);
  std::vector<Json> getAll(const std::string& store);
  void put(const std::string& store, const Json& record);
  void remove(const std::string& store, const std::string& id);
  void clear(const std::string& store);

  // Runs SQL text on the file: for integrity checks and measurements, never with outside text.
  SqliteConnection& connection() { return conn_; }

 private:
  explicit ObjectDatabase(const std::filesystem::path& file);

  friend class Transaction;
  friend class StoreAccess;
  friend class IndexReader;

  struct StoreInfo {
    std::map<std::string, IndexSpec> indexes;
  };

  void loadCatalog();
  void begin(TxMode mode);
  void endTransaction(bool commit);
  const StoreInfo& storeInfo(const std::string& name) const;

  SqliteConnection conn_;
  std::map<std::string, StoreInfo> stores_;
  int version_ = 0;
  bool inTransaction_ = false;
};

// Names of stores and indexes and the fields of key paths become SQL identifiers and JSON paths:
// names must be made of letters, digits, "_" and "-"; a key path field is letters, digits and "_",
// with "." between nested fields.
bool isValidName(const std::string& name);
bool isValidKeyPathField(const std::string& field);

}  // namespace velmora::data
