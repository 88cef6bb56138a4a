#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/access/roles.hpp"

namespace velmora::access {

// What a guard knows of the person in front of the screen.
struct Viewer {
  bool isAuthenticated = false;
  std::string role;  // as stored on the user; may be no role at all
};

// A screen's guard: authentication always; optionally a list of allowed roles and a capability.
struct RouteGuard {
  bool authenticated = false;
  std::vector<Role> roles;  // empty: any role
  std::optional<Capability> capability;
};

struct RouteEntry {
  std::string_view path;
  std::string_view screen;  // what the shell draws; empty for a route that only redirects
  RouteGuard guard;
  std::string_view goesTo;  // where a permitted visit is sent instead of drawing a screen
};

// The shell's route table, in the order the shell lists its screens.
const std::vector<RouteEntry>& routeTable();

// Either draw `screen`, or go to `redirect` replacing the current history entry. A guard never
// shows a message: the redirect is the whole answer.
struct RouteDecision {
  std::string screen;
  std::string redirect;

  bool isRedirect() const { return !redirect.empty(); }
};

// The guard's checks in order: not authenticated → "/"; a role list without the viewer's role
// → "/cashier"; a capability the role lacks → "/cashier". Nothing for "allowed".
std::optional<std::string> checkGuard(const RouteGuard& guard, const Viewer& viewer);

// The decision for a location path ("/products"); the query does not take part.
RouteDecision resolveRoute(std::string_view path, const Viewer& viewer);

}  // namespace velmora::access
