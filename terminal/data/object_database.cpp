/*
 * Implements an object-store database on one SQLite connection. Each store is a table
 * `store:<name>` of (id, JSON text) rows, and each index is a SQLite index over json_extract of
 * its key path fields. The catalogue of stores and indexes lives in `_object_stores` and
 * `_object_indexes` and is mirrored in `stores_`, which loadCatalog() rebuilds after each
 * rollback. Work goes through a Transaction, one open at a time per database, which hands out
 * StoreAccess for records and, from there, IndexReader for index queries. Stores and indexes are
 * created only in the upgrade transaction that open() runs when the stored user_version is below
 * the asked one.
 */
#include "terminal/data/object_database.hpp"

#include <cctype>
#include <utility>

#include "terminal/data/record_text.hpp"

namespace velmora::data {
namespace {

bool isNameChar(char c, bool allowDash) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || (allowDash && c == '-');
}

// The name is quoted because store names may contain '-', which isValidName allows.
std::string tableName(const std::string& store) {
  return "\"store:" + store + "\"";
}

std::string indexName(const std::string& store, const std::string& index) {
  return "\"index:" + store + ":" + index + "\"";
}

// The SQL expression of one key path field. Only ever called with validated fields.
std::string keyExpression(const std::string& field) {
  // The field text is pasted into SQL, which is why only fields that pass isValidKeyPathField
  // reach here. A dotted field such as a.b reads a nested member.
  return "json_extract(value,'$." + field + "')";
}

DatabaseError unreadableRecord(const std::string& store, const Json::exception& e) {
  return DatabaseError("A record of store '" + store + "' is not readable JSON: " + e.what());
}

// A JSON parse error becomes a DatabaseError that names the store.
Json parseRecord(std::string_view text, const std::string& store) {
  try {
    return parseRecordText(text);
  } catch (const Json::exception& e) {
    throw unreadableRecord(store, e);
  }
}

std::vector<Json> readRecords(Statement& st, const std::string& store) {
  std::vector<Json> out;
  while (st.step()) out.push_back(parseRecord(st.textView(0), store));
  return out;
}

// The components of an index key: the key itself for one field, the list for a compound index.
std::vector<Json> keyParts(const IndexSpec& spec, const Json& key) {
  // A one-field index uses the key as given, even when it is an array.
  if (spec.keyPath.size() == 1) return {key};
  // A compound key must be an array with one value per field, so a two-field index given [1]
  // throws.
  if (!key.is_array() || key.size() != spec.keyPath.size()) {
    throw DatabaseError("Index '" + spec.name + "' needs a key of " +
                        std::to_string(spec.keyPath.size()) + " values, got " + key.dump());
  }
  return std::vector<Json>(key.begin(), key.end());
}

}  // namespace

bool isValidName(const std::string& name) {
  // A name is 1 to 64 characters, each a letter, digit, '_' or '-'.
  if (name.empty() || name.size() > 64) return false;
  for (char c : name) {
    if (!isNameChar(c, true)) return false;
  }
  return true;
}

bool isValidKeyPathField(const std::string& field) {
  if (field.empty() || field.size() > 64 || field.front() == '.' || field.back() == '.') {
    return false;
  }
  char previous = 0;
  for (char c : field) {
    // A '.' is refused right after another '.'. Any other character must be a letter, digit or
    // '_', so '-' is not allowed here. For example "a.b" passes and "a..b" fails; leading and
    // trailing dots were refused above.
    if (c == '.' ? previous == '.' : !isNameChar(c, false)) return false;
    previous = c;
  }
  return true;
}

// --- ObjectDatabase ------------------------------------------------------------------------------

ObjectDatabase::ObjectDatabase(const std::filesystem::path& file) : conn_(file) {}

std::unique_ptr<ObjectDatabase> ObjectDatabase::open(const std::filesystem::path& file, int version,
                                                     const Upgrade& upgrade) {
  // Versions start at 1, so a new file at 0 always takes the upgrade path.
  if (version < 1) throw DatabaseError("A database version starts at 1");
  std::unique_ptr<ObjectDatabase> db(new ObjectDatabase(file));
  auto readVersion = [&db] {
    auto st = db->conn_.prepare("PRAGMA user_version");
    // A file with no version set reads 0.
    return st.step() ? static_cast<int>(st.integer(0)) : 0;
  };
  auto checkNotNewer = [&](int stored) {
    if (stored > version) {
      throw DatabaseError(file.filename().string() + " holds version " + std::to_string(stored) +
                          ", newer than version " + std::to_string(version) + " of this program");
    }
  };
  int stored = readVersion();
  checkNotNewer(stored);
  if (stored < version) {
    // The upgrade transaction has an empty scope and `upgrading` set, so it can reach any store
    // and create stores and indexes.
    Transaction tx(*db, {}, TxMode::ReadWrite, true);
    // Another process may have upgraded between the first look and the write lock.
    stored = readVersion();
    checkNotNewer(stored);
    if (stored < version) {
      // The catalogue tables are created inside the upgrade, so an upgrade that rolls back leaves
      // them out of the file.
      db->conn_.exec(
          "CREATE TABLE IF NOT EXISTS _object_stores(name TEXT PRIMARY KEY NOT NULL);"
          "CREATE TABLE IF NOT EXISTS _object_indexes(store TEXT NOT NULL, name TEXT NOT NULL,"
          " key_path TEXT NOT NULL, is_unique INTEGER NOT NULL, PRIMARY KEY(store, name));");
      // The catalogue is loaded here so the upgrade step sees the stores made by earlier versions.
      db->loadCatalog();
      // The upgrade gets the old version (0 for a new file) and the target version.
      if (upgrade) upgrade(tx, stored, version);
      // The version is written in the same transaction. An upgrade that throws skips this, and the
      // destructor's rollback keeps the old version.
      db->conn_.exec("PRAGMA user_version=" + std::to_string(version));
    }
    tx.commit();
  }
  // The catalogue is loaded again after commit because the upgrade may have added stores. When no
  // upgrade was needed, this is the only load.
  db->loadCatalog();
  db->version_ = version;
  return db;
}

void ObjectDatabase::loadCatalog() {
  stores_.clear();
  {
    auto exists =
        conn_.prepare("SELECT 1 FROM sqlite_master WHERE type='table' AND name='_object_stores'");
    // Before the first upgrade the catalogue table does not exist, and stores_ stays empty.
    if (!exists.step()) return;
  }
  {
    auto st = conn_.prepare("SELECT name FROM _object_stores");
    while (st.step()) stores_[st.text(0)];
  }
  auto st = conn_.prepare("SELECT store, name, key_path, is_unique FROM _object_indexes");
  while (st.step()) {
    IndexSpec spec;
    spec.name = st.text(1);
    spec.unique = st.integer(3) != 0;
    // key_path is stored as a JSON array of field names.
    for (const auto& field : Json::parse(st.text(2))) spec.keyPath.push_back(field);
    stores_[st.text(0)].indexes[spec.name] = std::move(spec);
  }
}

bool ObjectDatabase::hasStore(const std::string& name) const {
  return stores_.contains(name);
}

bool ObjectDatabase::hasIndex(const std::string& store, const std::string& index) const {
  auto it = stores_.find(store);
  return it != stores_.end() && it->second.indexes.contains(index);
}

std::vector<std::string> ObjectDatabase::storeNames() const {
  std::vector<std::string> names;
  for (const auto& [name, info] : stores_) names.push_back(name);
  return names;
}

std::vector<std::string> ObjectDatabase::indexNames(const std::string& store) const {
  std::vector<std::string> names;
  for (const auto& [name, spec] : storeInfo(store).indexes) names.push_back(name);
  return names;
}

const ObjectDatabase::StoreInfo& ObjectDatabase::storeInfo(const std::string& name) const {
  auto it = stores_.find(name);
  if (it == stores_.end()) throw NotFoundError("No object store named '" + name + "'");
  return it->second;
}

void ObjectDatabase::begin(TxMode mode) {
  // Only one transaction may be open at a time on this database; nested use throws.
  if (inTransaction_) throw DatabaseError("Another transaction of this database is still open");
  // BEGIN IMMEDIATE takes the write lock at the start of a read-write transaction rather than at
  // its first write.
  conn_.exec(mode == TxMode::ReadWrite ? "BEGIN IMMEDIATE" : "BEGIN");
  inTransaction_ = true;
}

void ObjectDatabase::endTransaction(bool commit) {
  if (!inTransaction_) return;
  // The flag is cleared before COMMIT, so even after a failing commit a new transaction can begin.
  inTransaction_ = false;
  if (commit) {
    try {
      conn_.exec("COMMIT");
      return;
    } catch (...) {
      // A failed COMMIT is rolled back and the catalogue reloaded, so stores_ loses the stores and
      // indexes the transaction had added. The error is then rethrown.
      conn_.exec("ROLLBACK");
      loadCatalog();
      throw;
    }
  }
  try {
    conn_.exec("ROLLBACK");
  } catch (const DatabaseError&) {
    // SQLite may already have rolled back on its own after an I/O error.
  }
  // The catalogue is reloaded because an upgrade that was aborted may have added entries to
  // stores_ that the rollback removed from the file.
  loadCatalog();
}

Transaction ObjectDatabase::transaction(std::set<std::string> stores, TxMode mode) {
  // Each scoped store must exist; an unknown name throws NotFoundError before any SQL transaction
  // begins.
  for (const auto& name : stores) storeInfo(name);
  return Transaction(*this, std::move(stores), mode, false);
}

// Each one-call helper runs one short transaction. The read-only ones also commit, to end it.
std::optional<Json> ObjectDatabase::get(const std::string& store, const std::string& id) {
  auto tx = transaction({store}, TxMode::ReadOnly);
  auto result = tx.store(store).get(id);
  tx.commit();
  return result;
}

std::vector<Json> ObjectDatabase::getAll(const std::string& store) {
  auto tx = transaction({store}, TxMode::ReadOnly);
  auto result = tx.store(store).getAll();
  tx.commit();
  return result;
}

void ObjectDatabase::put(const std::string& store, const Json& record) {
  auto tx = transaction({store}, TxMode::ReadWrite);
  tx.store(store).put(record);
  tx.commit();
}

void ObjectDatabase::remove(const std::string& store, const std::string& id) {
  auto tx = transaction({store}, TxMode::ReadWrite);
  tx.store(store).remove(id);
  tx.commit();
}

void ObjectDatabase::clear(const std::string& store) {
  auto tx = transaction({store}, TxMode::ReadWrite);
  tx.store(store).clear();
  tx.commit();
}

// --- Transaction ---------------------------------------------------------------------------------

Transaction::Transaction(ObjectDatabase& db, std::set<std::string> scope, TxMode mode,
                         bool upgrading)
    : db_(&db), scope_(std::move(scope)), mode_(mode), upgrading_(upgrading) {
  // The SQL transaction begins in the constructor, so a Transaction that exists has already begun.
  db.begin(mode);
}

Transaction::Transaction(Transaction&& other) noexcept
    : db_(other.db_),
      scope_(std::move(other.scope_)),
      mode_(other.mode_),
      upgrading_(other.upgrading_),
      open_(other.open_) {
  // The moved-from object no longer ends the transaction in its destructor.
  other.open_ = false;
}

Transaction::~Transaction() {
  // A transaction that is never committed rolls back when it goes out of scope.
  if (open_) {
    try {
      db_->endTransaction(false);
    } catch (...) {
      // A destructor must not throw; the connection reports the failure at its next use.
    }
  }
}

void Transaction::commit() {
  if (!open_) throw DatabaseError("This transaction has already finished");
  // It is marked finished before ending, so after a failing commit the destructor does not try to
  // end it again.
  open_ = false;
  db_->endTransaction(true);
}

StoreAccess Transaction::store(const std::string& name) {
  if (!open_) throw DatabaseError("This transaction has already finished");
  // The upgrade transaction may open any store despite its empty scope.
  if (!upgrading_ && !scope_.contains(name)) {
    throw NotFoundError("Store '" + name + "' is not in the scope of this transaction");
  }
  // A store in scope that no longer exists still throws NotFoundError.
  db_->storeInfo(name);
  // Only a read-write transaction gives writable access.
  return StoreAccess(*db_, name, mode_ == TxMode::ReadWrite, upgrading_);
}

bool Transaction::hasStore(const std::string& name) const {
  return db_->hasStore(name);
}

StoreAccess Transaction::createStore(const std::string& name) {
  if (!upgrading_) throw DatabaseError("Stores are created only in the upgrade step");
  if (!isValidName(name)) throw DatabaseError("Invalid store name '" + name + "'");
  if (db_->hasStore(name)) throw ConstraintError("Store '" + name + "' already exists");
  db_->conn_.exec("CREATE TABLE " + tableName(name) +
                  "(id TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL)");
  db_->conn_.prepare("INSERT INTO _object_stores(name) VALUES(?1)").bind(1, name).run();
  // The new store goes into stores_ at once. If the upgrade rolls back, endTransaction reloads the
  // catalogue and drops it.
  db_->stores_[name];
  return StoreAccess(*db_, name, true, true);
}

// --- StoreAccess ---------------------------------------------------------------------------------

void StoreAccess::requireWritable() const {
  if (!writable_) {
    throw DatabaseError("Store '" + name_ + "' is read-only in this transaction");
  }
}

std::optional<Json> StoreAccess::get(const std::string& id) const {
  auto st = db_.conn_.prepare("SELECT value FROM " + tableName(name_) + " WHERE id=?1");
  st.bind(1, id);
  if (!st.step()) return std::nullopt;
  return parseRecord(st.textView(0), name_);
}

std::vector<Json> StoreAccess::getAll() const {
  // Records come back in id order.
  auto st = db_.conn_.prepare("SELECT value FROM " + tableName(name_) + " ORDER BY id");
  return readRecords(st, name_);
}

std::size_t StoreAccess::count() const {
  auto st = db_.conn_.prepare("SELECT count(*) FROM " + tableName(name_));
  st.step();
  return static_cast<std::size_t>(st.integer(0));
}

void StoreAccess::put(const Json& record) {
  requireWritable();
  // find is called only on an object; anything else falls through to the error below.
  auto id = record.is_object() ? record.find("id") : record.end();
  if (!record.is_object() || id == record.end() || !id->is_string()) {
    throw DatabaseError("A record of store '" + name_ + "' needs a text id");
  }
  // An upsert on id: putting an existing id replaces the whole record, and SQLite updates the
  // store's indexes with it.
  auto st = db_.conn_.prepare("INSERT INTO " + tableName(name_) +
                              "(id, value) VALUES(?1, ?2)"
                              " ON CONFLICT(id) DO UPDATE SET value=excluded.value");
  st.bind(1, id->get_ref<const std::string&>()).bind(2, record.dump());
  try {
    st.run();
  } catch (const ConstraintError& e) {
    // Turns SQLite's constraint message into one that names the unique index. The name is read
    // after the "index:<store>:" part of its SQL name; without that part the text says "a unique
    // index".
    const std::string what = e.what();
    const std::string marker = "index:" + name_ + ":";
    const auto at = what.find(marker);
    std::string index = "a unique index";
    if (at != std::string::npos) {
      const auto start = at + marker.size();
      // The name runs up to the next quote. For example, if the message holds
      // index:orders:by-number' the name taken is by-number.
      index = "unique index '" + what.substr(start, what.find('\'', start) - start) + "'";
    }
    throw ConstraintError("Cannot store record '" + id->get<std::string>() + "' in '" + name_ +
                              "': " + index + " already holds its key for another record",
                          e.code());
  }
}

void StoreAccess::remove(const std::string& id) {
  requireWritable();
  db_.conn_.prepare("DELETE FROM " + tableName(name_) + " WHERE id=?1").bind(1, id).run();
}

void StoreAccess::clear() {
  requireWritable();
  // Every row is deleted, but the table and its indexes remain.
  db_.conn_.prepare("DELETE FROM " + tableName(name_)).run();
}

bool StoreAccess::hasIndex(const std::string& name) const {
  return db_.hasIndex(name_, name);
}

IndexReader StoreAccess::index(const std::string& name) const {
  // storeInfo throws when the store is not in stores_.
  const auto& info = db_.storeInfo(name_);
  auto it = info.indexes.find(name);
  if (it == info.indexes.end()) {
    throw NotFoundError("Store '" + name_ + "' has no index named '" + name + "'");
  }
  return IndexReader(db_, name_, it->second);
}

void StoreAccess::createIndex(const IndexSpec& spec) {
  if (!upgrading_) throw DatabaseError("Indexes are created only in the upgrade step");
  if (!isValidName(spec.name)) throw DatabaseError("Invalid index name '" + spec.name + "'");
  if (spec.keyPath.empty()) throw DatabaseError("Index '" + spec.name + "' has no key path");
  for (const auto& field : spec.keyPath) {
    if (!isValidKeyPathField(field)) throw DatabaseError("Invalid key path field '" + field + "'");
  }
  if (hasIndex(spec.name)) {
    throw ConstraintError("Store '" + name_ + "' already has an index named '" + spec.name + "'");
  }
  // For fields [a, b] this builds json_extract(value,'$.a'),json_extract(value,'$.b'), followed by
  // a trailing comma. The comma is then dropped for a unique index or followed by id for a
  // non-unique one.
  std::string columns;
  for (const auto& field : spec.keyPath) columns += keyExpression(field) + ",";
  // A non-unique index also holds the record key, so that reads in index-key order, then
  // record-key order, need no sorting.
  if (spec.unique) {
    columns.pop_back();
  } else {
    columns += "id";
  }
  db_.conn_.exec(std::string(spec.unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ") +
                 indexName(name_, spec.name) + " ON " + tableName(name_) + "(" + columns + ")");
  db_.conn_
      .prepare(
          "INSERT INTO _object_indexes(store, name, key_path, is_unique) VALUES(?1, ?2, ?3, ?4)")
      .bind(1, name_)
      .bind(2, spec.name)
      .bind(3, Json(spec.keyPath).dump())
      .bind(4, std::int64_t{spec.unique ? 1 : 0})
      .run();
  // The CREATE INDEX, the catalogue row and stores_ all change within the same upgrade
  // transaction.
  db_.stores_[name_].indexes[spec.name] = spec;
}

// --- IndexReader ---------------------------------------------------------------------------------

namespace {

// One field gives a plain expression. Several give a row value (x,y), so range bounds compare
// field by field in order, as in (a,b)>=(?1,?2).
std::string rowOf(const IndexSpec& spec) {
  std::string row;
  for (const auto& field : spec.keyPath) row += (row.empty() ? "" : ",") + keyExpression(field);
  return spec.keyPath.size() == 1 ? row : "(" + row + ")";
}

// Numbering starts at `first` so the lower and upper bounds take consecutive parameters; first 3
// and n 2 give (?3,?4).
std::string placeholders(std::size_t first, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += (i ? ",?" : "?") + std::to_string(first + i);
  return n == 1 ? out : "(" + out + ")";
}

}  // namespace

Statement IndexReader::prepareQuery(const KeyRange& range, Direction direction,
                                    std::size_t limit) const {
  const std::size_t n = spec_.keyPath.size();
  // Records whose key path is missing are not in the index, whatever the bounds.
  std::string where;
  for (const auto& field : spec_.keyPath) {
    where += (where.empty() ? "" : " AND ") + keyExpression(field) + " IS NOT NULL";
  }
  std::vector<Json> parts;
  // Equal bounds become one equality test per field instead of a row comparison; this is how get
  // and getAll look up a key.
  const bool equal = range.lower && range.upper && *range.lower == *range.upper;
  if (equal) {
    auto key = keyParts(spec_, *range.lower);
    for (std::size_t i = 0; i < n; ++i) {
      where += " AND " + keyExpression(spec_.keyPath[i]) + "=?" + std::to_string(i + 1);
    }
    parts = std::move(key);
  } else {
    if (range.lower) {
      where += " AND " + rowOf(spec_) + ">=" + placeholders(parts.size() + 1, n);
      for (auto& p : keyParts(spec_, *range.lower)) parts.push_back(std::move(p));
    }
    if (range.upper) {
      where += " AND " + rowOf(spec_) + "<=" + placeholders(parts.size() + 1, n);
      for (auto& p : keyParts(spec_, *range.upper)) parts.push_back(std::move(p));
    }
  }
  const char* dir = direction == Direction::Ascending ? "" : " DESC";
  std::string order;
  for (const auto& field : spec_.keyPath) order += keyExpression(field) + dir + ",";
  // id is the last sort key, so records with equal index keys come back in id order, reversed when
  // descending. This matches the id column at the end of a non-unique index.
  order += std::string("id") + dir;
  std::string sql =
      "SELECT value FROM " + tableName(store_) + " WHERE " + where + " ORDER BY " + order;
  // A limit of 0 means no limit.
  if (limit > 0) sql += " LIMIT " + std::to_string(limit);
  auto st = db_.conn_.prepare(sql);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    st.bindJson(static_cast<int>(i + 1), parts[i]);
  }
  return st;
}

std::vector<Json> IndexReader::query(const KeyRange& range, Direction direction,
                                     std::size_t limit) const {
  auto st = prepareQuery(range, direction, limit);
  return readRecords(st, store_);
}

void IndexReader::visitTexts(const KeyRange& range, Direction direction, std::size_t limit,
                             const std::function<void(std::string_view)>& visit) const {
  auto st = prepareQuery(range, direction, limit);
  // A JSON error thrown by visit while it reads a text is reported as an unreadable record of this
  // store.
  try {
    while (st.step()) visit(st.textView(0));
  } catch (const Json::exception& e) {
    throw unreadableRecord(store_, e);
  }
}

std::optional<Json> IndexReader::get(const Json& key) const {
  // Equal bounds and limit 1 give the first match in index-key order, then id order.
  auto rows = query({key, key}, Direction::Ascending, 1);
  if (rows.empty()) return std::nullopt;
  return std::move(rows.front());
}

std::vector<Json> IndexReader::getAll(const Json& key) const {
  // With no limit, every record with this key comes back, in id order.
  return query({key, key});
}

std::vector<Json> IndexReader::getAllInRange(const Json& lower, const Json& upper) const {
  return query({lower, upper});
}

std::size_t IndexReader::count(const Json& key) const {
  // No IS NOT NULL tests are needed here, since an equality with NULL is never true and records
  // missing a field are not counted.
  std::string where;
  for (std::size_t i = 0; i < spec_.keyPath.size(); ++i) {
    where += (i ? " AND " : "") + keyExpression(spec_.keyPath[i]) + "=?" + std::to_string(i + 1);
  }
  auto st = db_.conn_.prepare("SELECT count(*) FROM " + tableName(store_) + " WHERE " + where);
  int position = 1;
  // keyParts checks that a compound key has one value per field before anything is bound.
  for (const auto& part : keyParts(spec_, key)) st.bindJson(position++, part);
  st.step();
  return static_cast<std::size_t>(st.integer(0));
}

}  // namespace velmora::data
