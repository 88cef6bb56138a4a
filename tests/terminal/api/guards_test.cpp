/*
 * Checks the server-side guards against stores logged in under various roles.
 * requireAuthenticated, requireCapability and requireManagerRole each answer 401 without a login,
 * 403 for a role lacking the right, and no refusal for an allowed role.
 */
#include "terminal/api/guards.hpp"

#include <gtest/gtest.h>

namespace velmora::api {
namespace {

// Builds a store that checks capabilities by name and, when a role is given, logs in a user with
// that role.
state::AppStore storeAs(const char* role) {
  state::AppStore store(state::StateSlot{}, access::hasCapabilityNamed, nullptr);
  if (role) {
    data::User u;
    u.id = "u";
    u.role = role;
    store.login(u);
  }
  return store;
}

int statusOf(const ActionGuard& guard) {
  const auto refusal = guard(Json::object());
  // A guard returns an optional refusal; the absence of one is reported here as 200.
  return refusal ? refusal->status : 200;
}

TEST(Guards, RefuseByRoleOnTheServerSide) {
  struct Case {
    const char* role;  // nullptr: nobody logged in
    int authenticated;
    int manageUsers;
    int viewSettings;
    int manager;
  };
  // MANAGER shows that role text is matched without regard to case, and intern shows that an
  // unknown role passes only the login check.
  const Case cases[] = {
      {nullptr, 401, 401, 401, 401},   {"admin", 200, 200, 200, 200},
      {"MANAGER", 200, 403, 200, 200}, {"cashier", 200, 403, 200, 403},
      {"waiter", 200, 403, 200, 403},  {"intern", 200, 403, 403, 403},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.role ? c.role : "nobody");
    const auto store = storeAs(c.role);
    EXPECT_EQ(statusOf(requireAuthenticated(store)), c.authenticated);
    EXPECT_EQ(statusOf(requireCapability(store, access::Capability::ManageUsers)), c.manageUsers);
    EXPECT_EQ(statusOf(requireCapability(store, access::Capability::ViewSettings)), c.viewSettings);
    EXPECT_EQ(statusOf(requireManagerRole(store)), c.manager);
  }
}

}  // namespace
}  // namespace velmora::api
