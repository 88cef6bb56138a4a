#pragma once

#include <string>
#include <vector>

#include "terminal/data/object_database.hpp"
#include "terminal/runtime/clock.hpp"

namespace velmora::data {

inline constexpr const char* kPosDatabaseName = "velmora-pwa";
inline constexpr int kPosDatabaseVersion = 5;

struct StoreSchema {
  std::string name;
  std::vector<IndexSpec> indexes;
};

// The thirteen stores of velmora-pwa in their creation order, each with all its indexes.
const std::vector<StoreSchema>& posStores();

// The upgrade step of velmora-pwa: missing stores are created whole; existing `orders`,
// `sessions` and `auditLogs` stores gain the indexes that later versions added; nothing else is
// touched, no record is converted and no store is deleted.
void upgradePosDatabase(Transaction& tx, int oldVersion, int newVersion);

// The PIN of the administrator seeded on a fresh database: a build setting, never logged.
std::string initialAdminPin();

// Runs after every opening: the administrator "admin-1" and the twelve tables, each only when
// missing, each in one transaction, with their console lines. A failure (a user already holding
// the initial PIN) is thrown.
void seedPosDatabase(ObjectDatabase& db, const runtime::Clock& clock, const std::string& adminPin);

}  // namespace velmora::data
