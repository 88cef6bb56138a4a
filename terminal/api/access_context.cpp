/*
 * Builds the terminal's storage and access objects in dependency order, then starts them. The
 * key-value store and the local database open files in the data folder, and the repositories and
 * ports wrap them. The AppStore persists itself through a slot that reads and writes one key.
 * Audit, cash sessions, login and the keeper are layered on top. startUp runs restore, user
 * revalidation, keeper start and native hydration in a fixed order.
 */
#include "terminal/api/access_context.hpp"

#include <system_error>

#include "terminal/access/roles.hpp"

namespace velmora::api {
AccessContext::AccessContext(const std::filesystem::path& dataDir, runtime::EventLoop& loop,
                             runtime::DesktopBridge& bridge) {
  std::error_code ignored;
  // A folder that cannot be made shows up as a storage error at the first use, where every
  // caller already handles it.
  std::filesystem::create_directories(dataDir, ignored);
  storage_ =
      std::make_unique<data::SqliteKeyValueStore>(dataDir / data::SqliteKeyValueStore::kFileName);
  database_ =
      std::make_unique<data::LocalDatabase>(dataDir / data::LocalDatabase::kFileName, loop.clock());
  repos_ = std::make_unique<data::Repositories>(*database_);
  ports_ = access::bindRepositories(*repos_, *storage_);
  data::KeyValueStore& storage = *storage_;
  // The slot lambdas hold the storage by reference. storage_ is declared before store_, so it is
  // destroyed after the store that uses it.
  store_ = std::make_unique<state::AppStore>(
      state::StateSlot{[&storage] { return storage.read(state::AppStore::kStorageKey); },
                       [&storage](const std::string& text) {
                         storage.write(state::AppStore::kStorageKey, text);
                       }},
      access::hasCapabilityNamed, &bridge);
  audit_ = std::make_unique<access::AuditTrail>(ports_.audit);
  sessions_ = std::make_unique<access::CashSessions>(ports_.sessions, *audit_, ports_.deviceId,
                                                     loop.clock());
  login_ = std::make_unique<access::Login>(ports_.users, *sessions_, *audit_, *store_);
  keeper_ = std::make_unique<access::SessionKeeper>(loop, *sessions_, *store_);
}

void AccessContext::startUp() {
  store_->restore();
  // Runs before the keeper follows the store, so the keeper first sees the user as the check left
  // it.
  login_->revalidatePersistedUser();
  keeper_->followStore();
  store_->hydrateFromNative();
}

}  // namespace velmora::api
