/*
 * Checks the role and route tables. It covers role normalization, the capability grants of each
 * role and role groupings with their menu labels. It also checks how resolveRoute and checkGuard
 * turn a path and a viewer into either a screen to show or a redirect.
 */
#include "terminal/access/roles.hpp"

#include <gtest/gtest.h>

#include "terminal/access/routes.hpp"

namespace velmora::access {
namespace {

// Matching ignores case only; leading spaces, unknown names and the empty string give no role.
TEST(Roles, NormalizeLowerCasesAndRefusesOtherTexts) {
  EXPECT_EQ(normalizeRole("ADMIN"), Role::Admin);
  EXPECT_EQ(normalizeRole("Waiter"), Role::Waiter);
  EXPECT_EQ(normalizeRole(" admin"), std::nullopt);
  EXPECT_EQ(normalizeRole("owner"), std::nullopt);
  EXPECT_EQ(normalizeRole(""), std::nullopt);
}

TEST(Roles, CapabilityTable) {
  // One row per role: the capabilities it must hold; every other one must be refused.
  const std::vector<std::pair<std::string, std::vector<std::string>>> expected = {
      {"admin",
       {"view_settings", "edit_settings", "manage_products", "manage_categories", "manage_users",
        "view_history", "view_cash_report", "print_cash_report", "print_reports",
        "export_reports"}},
      {"manager",
       {"view_settings", "view_history", "view_cash_report", "print_cash_report", "print_reports"}},
      {"cashier", {"view_settings", "view_history", "print_reports"}},
      {"waiter", {"view_settings", "view_history", "print_reports"}},
      {"owner", {}},
  };
  // Every capability is checked for every role, so any grant missing from or added to the table
  // fails. capabilityNames must also list the grants in the table's order, because vectors are
  // compared element by element.
  for (const auto& [role, granted] : expected) {
    for (const Capability c : ALL_CAPABILITIES) {
      const bool shouldHave = std::find(granted.begin(), granted.end(),
                                        std::string(capabilityName(c))) != granted.end();
      EXPECT_EQ(hasCapability(role, c), shouldHave) << role << " " << capabilityName(c);
    }
    EXPECT_EQ(capabilityNames(role), granted);
  }
  // Role text is normalized before the lookup, so upper case grants what lower case does.
  EXPECT_TRUE(hasCapability("ADMIN", Capability::EditSettings));
}

TEST(Roles, GroupsAndLabels) {
  EXPECT_TRUE(isManagerRole("Manager"));
  EXPECT_FALSE(isManagerRole("cashier"));
  EXPECT_TRUE(isStaffRole("waiter"));
  EXPECT_FALSE(isStaffRole("boss"));
  EXPECT_EQ(roleMenuLabel("admin"), "Gerant");
  EXPECT_EQ(roleMenuLabel("waiter"), "Serveur");
  // An unknown role falls back to the cashier label.
  EXPECT_EQ(roleMenuLabel("boss"), "Caissier");
}

// One expected outcome: screen is set when the route renders, redirect when it sends elsewhere,
// and the other field stays empty.
struct RouteCase {
  const char* path;
  bool authenticated;
  const char* role;
  const char* screen;
  const char* redirect;
};

TEST(Routes, GuardsAndRedirects) {
  // An unknown role may reach /cashier but not /settings. /admin and /administration send admins
  // to the users tab of /admin-tools. Unknown and empty paths go to /.
  const RouteCase cases[] = {
      {"/", false, "", "login", ""},
      {"/", true, "cashier", "", "/cashier"},
      {"/cashier", false, "", "", "/"},
      {"/cashier", true, "cashier", "cashier", ""},
      {"/cashier", true, "unknown-role", "cashier", ""},
      {"/products", true, "cashier", "", "/cashier"},
      {"/products", true, "admin", "products", ""},
      {"/products", false, "", "", "/"},
      {"/settings", true, "waiter", "settings", ""},
      {"/settings", true, "unknown-role", "", "/cashier"},
      {"/admin", true, "manager", "", "/cashier"},
      {"/admin", true, "admin", "", "/admin-tools?tab=users"},
      {"/administration", true, "ADMIN", "", "/admin-tools?tab=users"},
      {"/admin-tools", true, "admin", "admin-tools", ""},
      {"/admin-tools", true, "manager", "", "/cashier"},
      {"/nowhere", true, "admin", "", "/"},
      {"", false, "", "", "/"},
  };
  for (const auto& c : cases) {
    const auto d = resolveRoute(c.path, Viewer{c.authenticated, c.role});
    EXPECT_EQ(d.screen, c.screen) << c.path << " as " << c.role;
    EXPECT_EQ(d.redirect, c.redirect) << c.path << " as " << c.role;
  }
}

TEST(Routes, RoleListGuard) {
  const RouteGuard managersOnly{true, {Role::Admin, Role::Manager}, std::nullopt};
  EXPECT_EQ(checkGuard(managersOnly, Viewer{true, "Manager"}), std::nullopt);
  // Authenticated viewers outside the role list, including unknown roles, go to /cashier;
  // unauthenticated viewers go to / whatever their role.
  EXPECT_EQ(checkGuard(managersOnly, Viewer{true, "cashier"}), "/cashier");
  EXPECT_EQ(checkGuard(managersOnly, Viewer{true, "nobody"}), "/cashier");
  EXPECT_EQ(checkGuard(managersOnly, Viewer{false, "admin"}), "/");
}

}  // namespace
}  // namespace velmora::access
