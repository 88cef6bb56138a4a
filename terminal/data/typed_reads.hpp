#pragma once

#include <optional>
#include <string>
#include <vector>

#include "terminal/data/record_from_text.hpp"
#include "terminal/data/repository_support.hpp"

namespace velmora::data::repo {

// readMomentRange as typed records. Through the index, each stored text becomes a record directly
// (the reads of a day of sales); without the index, the scan of readMomentRange does it.
template <class T>
std::vector<T> readMomentRangeAs(LocalDatabase& db, const std::string& store,
                                 const std::string& index, const char* field, runtime::Millis from,
                                 std::optional<runtime::Millis> to) {
  auto& handle = db.openDatabase();
  if (!handle.hasIndex(store, index)) {
    return typed<T>(readMomentRange(db, store, index, field, from, to));
  }
  std::vector<T> records;
  auto tx = handle.transaction({store}, TxMode::ReadOnly);
  tx.store(store).index(index).visitTexts(
      momentRange(from, to), Direction::Ascending, 0,
      [&records](std::string_view text) { records.push_back(recordFromText<T>(text)); });
  tx.commit();
  return records;
}

}  // namespace velmora::data::repo
