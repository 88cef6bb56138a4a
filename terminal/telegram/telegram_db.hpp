#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include "terminal/data/object_database.hpp"
#include "terminal/data/pos_schema.hpp"

namespace velmora::telegram {

// The Telegram side's own database, apart from the till's: the outbox and its dead letters, the
// command audit log, checklist runs, and stores kept for later use.
inline constexpr const char* kTelegramDatabaseName = "velmora-telegram-v1";
inline constexpr int kTelegramDatabaseVersion = 2;
inline constexpr const char* kTelegramDatabaseFile = "velmora-telegram-v1.sqlite";

// The nine stores with their indexes: the one definition, whoever opens the database first.
const std::vector<data::StoreSchema>& telegramStores();

// Creates each store (with all its indexes) only when it is missing; existing stores and their
// records are left exactly as they are.
void upgradeTelegramDatabase(data::Transaction& tx, int oldVersion, int newVersion);

// Opens (creating or upgrading) the database file. Throws data::DatabaseError.
std::unique_ptr<data::ObjectDatabase> openTelegramDatabase(const std::filesystem::path& file);

}  // namespace velmora::telegram
