#pragma once

#include <optional>
#include <string>
#include <vector>

#include "terminal/data/local_database.hpp"
#include "terminal/data/records.hpp"

namespace velmora::data {

// userDB: the staff accounts (store `users`). A user read without `active` is active.
class UserRepository {
 public:
  explicit UserRepository(LocalDatabase& db) : db_(db) {}

  // The active user with this PIN, else nothing. Uses `by-pin`; a failing lookup is logged and
  // replaced by a comparison over every user.
  std::optional<User> getByPin(const std::string& pin);
  std::optional<User> getById(const std::string& id);
  std::vector<User> getAll();
  std::vector<User> getActive();
  // save, create and update are the same upsert. A PIN that another user holds throws
  // ConstraintError.
  void save(const User& user);
  void create(const User& user) { save(user); }
  void update(const User& user) { save(user); }
  void remove(const std::string& id);

 private:
  LocalDatabase& db_;
};

}  // namespace velmora::data
