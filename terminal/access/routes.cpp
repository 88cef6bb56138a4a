/*
 * Maps a location path and the viewer's login state and role to either a screen to draw or a
 * redirect. routeTable holds one entry per path with its guard. resolveRoute finds the entry, runs
 * checkGuard on it, then follows any goesTo alias. Unknown paths and visits by someone not logged
 * in go to the login path, and a refused role or capability goes to the till.
 */
#include "terminal/access/routes.hpp"

#include <algorithm>

namespace velmora::access {

namespace {
constexpr std::string_view kLogin = "/";
constexpr std::string_view kTill = "/cashier";

// Requires a login but no particular role or capability, so any logged-in role reaches the till.
RouteGuard authenticated() {
  return RouteGuard{true, {}, std::nullopt};
}
RouteGuard needs(Capability capability) {
  return RouteGuard{true, {}, capability};
}
}  // namespace

const std::vector<RouteEntry>& routeTable() {
  // Built once on the first call as a function-local static and returned by reference; the
  // string_views point at literals, so they stay valid.
  static const std::vector<RouteEntry> table = {
      {"/", "login", RouteGuard{}, ""},
      {"/cashier", "cashier", authenticated(), ""},
      {"/products", "products", needs(Capability::ManageProducts), ""},
      {"/settings", "settings", needs(Capability::ViewSettings), ""},
      {"/admin", "", needs(Capability::ManageUsers), "/admin-tools?tab=users"},
      {"/admin-tools", "admin-tools", needs(Capability::ManageUsers), ""},
      {"/administration", "", needs(Capability::ManageUsers), "/admin-tools?tab=users"},
  };
  return table;
}

std::optional<std::string> checkGuard(const RouteGuard& guard, const Viewer& viewer) {
  // A default guard, as on the login entry, lets everyone through, logged in or not.
  if (!guard.authenticated && guard.roles.empty() && !guard.capability) return std::nullopt;
  if (!viewer.isAuthenticated) return std::string(kLogin);
  const auto role = normalizeRole(viewer.role);
  // A role that normalizeRole does not recognise fails any non-empty role list.
  if (!guard.roles.empty() &&
      (!role || std::find(guard.roles.begin(), guard.roles.end(), *role) == guard.roles.end())) {
    return std::string(kTill);
  }
  if (guard.capability && !hasCapability(role, *guard.capability)) return std::string(kTill);
  return std::nullopt;
}

RouteDecision resolveRoute(std::string_view path, const Viewer& viewer) {
  const auto& table = routeTable();
  const auto it = std::find_if(table.begin(), table.end(),
                               [&](const RouteEntry& entry) { return entry.path == path; });
  // Matching is exact, so a path with a trailing slash or a query string matches no entry and goes
  // to login.
  if (it == table.end()) return RouteDecision{"", std::string(kLogin)};
  // The login screen is no place for someone already logged in.
  if (it->path == kLogin && viewer.isAuthenticated) return RouteDecision{"", std::string(kTill)};
  // Aliases are guarded like their target, so a viewer who lacks ManageUsers and asks for "/admin"
  // is sent to "/cashier", not to the alias target.
  if (auto redirect = checkGuard(it->guard, viewer)) return RouteDecision{"", *redirect};
  // Example: "/admin" for a viewer with ManageUsers gives no screen and the redirect
  // "/admin-tools?tab=users".
  if (!it->goesTo.empty()) return RouteDecision{"", std::string(it->goesTo)};
  return RouteDecision{std::string(it->screen), ""};
}

}  // namespace velmora::access
