/*
 * Reads and writes staff users in the `users` store. A PIN lookup goes through the by-pin index
 * when it exists. It falls back to a scan of every user when the index is missing or its read
 * throws. Either way, an inactive match gives nothing.
 */
#include "terminal/data/user_repository.hpp"

#include "terminal/data/record_json.hpp"
#include "terminal/data/repository_support.hpp"
#include "terminal/runtime/console.hpp"

namespace velmora::data {
namespace {

constexpr const char* kStore = "users";

}  // namespace

std::optional<User> UserRepository::getByPin(const std::string& pin) {
  auto& handle = db_.openDatabase();
  std::optional<Json> found;
  bool looked = false;
  // `looked` stays false unless the index read completes, so a missing index and a failed read
  // both lead to the scan.
  if (handle.hasIndex(kStore, "by-pin")) {
    try {
      auto tx = handle.transaction({kStore}, TxMode::ReadOnly);
      found = tx.store(kStore).index("by-pin").get(pin);
      tx.commit();
      looked = true;
    } catch (const std::exception& e) {
      // The error is logged and not rethrown, and the scan below runs instead.
      runtime::consoleError("[userDB.getByPin] Index lookup failed, using safe scan fallback:",
                            e.what());
    }
  }
  if (!looked) {
    for (const auto& record : handle.getAll(kStore)) {
      auto it = record.find("pin");
      // Records without a pin member are skipped. The stored value is read through readText before
      // it is compared.
      if (it == record.end()) continue;
      if (json_field::readText(*it) == pin) {
        found = record;
        // The first match in store order wins, and the scan stops there.
        break;
      }
    }
  }
  if (!found) return std::nullopt;
  auto user = found->get<User>();
  // The lookup does not continue to other users that share the PIN.
  if (!user.active) return std::nullopt;
  return user;
}

std::optional<User> UserRepository::getById(const std::string& id) {
  return repo::getRecord<User>(db_, kStore, id);
}

std::vector<User> UserRepository::getAll() {
  return repo::getAllRecords<User>(db_, kStore);
}

std::vector<User> UserRepository::getActive() {
  auto users = getAll();
  // Filtered in memory after a full read.
  std::erase_if(users, [](const User& u) { return !u.active; });
  return users;
}

void UserRepository::save(const User& user) {
  repo::putRecord(db_, kStore, user);
}

void UserRepository::remove(const std::string& id) {
  db_.openDatabase().remove(kStore, id);
}

}  // namespace velmora::data
