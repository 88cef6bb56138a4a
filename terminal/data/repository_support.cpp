/*
 * Provides the repositories' shared read helpers over the local database. A full-store scan is
 * filtered in memory. Index reads use the store's index when the open database has one, and
 * otherwise scan, sort and trim to the index's order and limit. That sort follows SQLite key
 * order: a type rank first, then the value, then the record id. Moment ranges become ISO text
 * bounds, paired with a parsed-moment filter for the scan path.
 */
#include "terminal/data/repository_support.hpp"

#include <algorithm>

#include "terminal/runtime/moments.hpp"

namespace velmora::data::repo {
namespace {

// The rank of a value's type in index order: SQLite sorts NULL, then numbers, then text.
int typeRank(const Json& v) {
  if (v.is_null()) return 0;
  // Booleans sort among numbers as 0 and 1, and arrays and objects go last, ordered by their
  // dumped text.
  if (v.is_number() || v.is_boolean()) return 1;
  if (v.is_string()) return 2;
  return 3;
}

double numberOf(const Json& v) {
  return v.is_boolean() ? (v.get<bool>() ? 1.0 : 0.0) : v.get<double>();
}

int compareKeys(const Json& a, const Json& b) {
  const int ra = typeRank(a);
  const int rb = typeRank(b);
  if (ra != rb) return ra < rb ? -1 : 1;
  if (ra == 1) {
    const double x = numberOf(a);
    const double y = numberOf(b);
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  // Text compares by bytes, so "Z" sorts before "a".
  if (ra == 2) return a.get_ref<const std::string&>().compare(b.get_ref<const std::string&>());
  if (ra == 3) return a.dump().compare(b.dump());
  return 0;
}

const Json& fieldOf(const Json& record, const std::string& field) {
  // A missing field compares as null, so records without it sort first in ascending order.
  static const Json null;
  auto it = record.find(field);
  return it == record.end() ? null : *it;
}

}  // namespace

std::vector<Json> scan(LocalDatabase& db, const std::string& store, const Filter& match) {
  auto all = db.openDatabase().getAll(store);
  std::erase_if(all, [&match](const Json& r) { return !match(r); });
  return all;
}

void sortByField(std::vector<Json>& records, const std::string& field, Direction direction) {
  std::stable_sort(records.begin(), records.end(), [&](const Json& a, const Json& b) {
    int c = compareKeys(fieldOf(a, field), fieldOf(b, field));
    // Equal keys fall back to the id text, so ties come out in a fixed order in either direction.
    if (c == 0) c = textOf(a, "id").compare(textOf(b, "id"));
    return direction == Direction::Ascending ? c < 0 : c > 0;
  });
}

std::vector<Json> readIndex(LocalDatabase& db, const std::string& store, const std::string& index,
                            const KeyRange& range, const Filter& scanMatch, Direction direction,
                            std::size_t limit) {
  auto& handle = db.openDatabase();
  if (handle.hasIndex(store, index)) {
    auto tx = handle.transaction({store}, TxMode::ReadOnly);
    auto records = tx.store(store).index(index).query(range, direction, limit);
    tx.commit();
    return records;
  }
  // Here scanMatch takes the place of the key range, so it has to select the same records the
  // index range would.
  auto records = scan(db, store, scanMatch);
  // A scan has no index order of its own: take the key path of the index from the schema.
  for (const auto& schema : posStores()) {
    if (schema.name != store) continue;
    for (const auto& spec : schema.indexes) {
      // Only single-member key paths are sorted; with a compound key path the scan keeps store
      // order.
      if (spec.name == index && spec.keyPath.size() == 1) {
        sortByField(records, spec.keyPath.front(), direction);
      }
    }
  }
  // A limit of 0 means no limit.
  if (limit > 0 && records.size() > limit) records.resize(limit);
  return records;
}

std::vector<Json> readIndexKey(LocalDatabase& db, const std::string& store,
                               const std::string& index, const Json& key, const Filter& scanMatch) {
  // Both bounds equal the key, so the range covers only that key.
  return readIndex(db, store, index, KeyRange{key, key}, scanMatch);
}

KeyRange momentRange(runtime::Millis from, std::optional<runtime::Millis> to) {
  // Moments are indexed as ISO text, so both bounds are converted; with `to` empty, the range is
  // open above.
  KeyRange range{runtime::toIsoUtc(from), std::nullopt};
  if (to) range.upper = runtime::toIsoUtc(*to);
  return range;
}

std::vector<Json> readMomentRange(LocalDatabase& db, const std::string& store,
                                  const std::string& index, const char* field, runtime::Millis from,
                                  std::optional<runtime::Millis> to) {
  return readIndex(db, store, index, momentRange(from, to), [&](const Json& r) {
    auto ms = momentOf(r, field);
    // Inclusive at both ends, so a record at exactly `to` is kept.
    return ms && *ms >= from && (!to || *ms <= *to);
  });
}

std::optional<runtime::Millis> momentOf(const Json& record, const char* field) {
  auto it = record.find(field);
  return it == record.end() ? std::nullopt : runtime::parseMoment(*it);
}

std::string textOf(const Json& record, const char* field) {
  auto it = record.find(field);
  // Non-text values give the empty string, so a numeric id sorts as empty in the tie-break.
  return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace velmora::data::repo
