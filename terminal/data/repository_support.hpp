#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "terminal/data/local_database.hpp"
#include "terminal/data/object_database.hpp"
#include "terminal/runtime/json.hpp"

// What the repositories share: typed reads and writes of one store, and index reads that fall
// back to a scan of the whole store, with the same filter and order, when the index is missing.
namespace velmora::data::repo {

using Filter = std::function<bool(const Json&)>;

template <class T>
std::vector<T> typed(const std::vector<Json>& records) {
  std::vector<T> out;
  out.reserve(records.size());
  for (const auto& r : records) out.push_back(r.get<T>());
  return out;
}

template <class T>
std::optional<T> getRecord(LocalDatabase& db, const std::string& store, const std::string& id) {
  auto record = db.openDatabase().get(store, id);
  if (!record) return std::nullopt;
  return record->get<T>();
}

template <class T>
std::vector<T> getAllRecords(LocalDatabase& db, const std::string& store) {
  return typed<T>(db.openDatabase().getAll(store));
}

template <class T>
void putRecord(LocalDatabase& db, const std::string& store, const T& record) {
  db.openDatabase().put(store, Json(record));
}

// Records of `store` whose value at the index key path lies in `range`, in index-key order, then
// key order. Without the index: the whole store, filtered by `scanMatch` and put in the same order.
std::vector<Json> readIndex(LocalDatabase& db, const std::string& store, const std::string& index,
                            const KeyRange& range, const Filter& scanMatch,
                            Direction direction = Direction::Ascending, std::size_t limit = 0);

// Equality on one key.
std::vector<Json> readIndexKey(LocalDatabase& db, const std::string& store,
                               const std::string& index, const Json& key, const Filter& scanMatch);

// The index bounds of the moments from `from` to `to` (open when absent), both included.
KeyRange momentRange(runtime::Millis from, std::optional<runtime::Millis> to);

// Records whose moment at `field` (the key path of `index`) lies between `from` and `to`, both
// included, `to` open when absent; in moment order. Moments are compared as moments in a scan.
std::vector<Json> readMomentRange(LocalDatabase& db, const std::string& store,
                                  const std::string& index, const char* field, runtime::Millis from,
                                  std::optional<runtime::Millis> to);

// The moment at `field`, from ISO text or epoch milliseconds.
std::optional<runtime::Millis> momentOf(const Json& record, const char* field);

// Every record that `match` keeps, in key order.
std::vector<Json> scan(LocalDatabase& db, const std::string& store, const Filter& match);

// The field as text, "" when absent or not text.
std::string textOf(const Json& record, const char* field);

// Orders records by the value at `field` as the engine's indexes do (missing first, then numbers,
// then text), then by id.
void sortByField(std::vector<Json>& records, const std::string& field, Direction direction);

}  // namespace velmora::data::repo
