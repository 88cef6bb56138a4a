/*
 * Holds the role-to-capability table and the lookups over it. Roles and capabilities are found by
 * linear search through small constant arrays. Role text is lower-cased first, so "Admin" and
 * "ADMIN" both map to Role::Admin. Every check by text goes through normalizeRole, and an unknown
 * role or capability name grants nothing.
 */
#include "terminal/access/roles.hpp"

#include <algorithm>
#include <cctype>

namespace velmora::access {

using C = Capability;

// Admin holds all ten capabilities. Manager lacks the edit, manage and export capabilities.
// Cashier and Waiter share the same three.
const std::array<RoleCapabilities, 4> ROLE_CAPABILITIES = {{
    {Role::Admin,
     {C::ViewSettings, C::EditSettings, C::ManageProducts, C::ManageCategories, C::ManageUsers,
      C::ViewHistory, C::ViewCashReport, C::PrintCashReport, C::PrintReports, C::ExportReports}},
    {Role::Manager,
     {C::ViewSettings, C::ViewHistory, C::ViewCashReport, C::PrintCashReport, C::PrintReports}},
    {Role::Cashier, {C::ViewSettings, C::ViewHistory, C::PrintReports}},
    {Role::Waiter, {C::ViewSettings, C::ViewHistory, C::PrintReports}},
}};

namespace {

// The text name of each capability, searched in both directions by capabilityName and
// capabilityFromName.
constexpr std::array<std::pair<Capability, std::string_view>, 10> kCapabilityNames = {{
    {C::ViewSettings, "view_settings"},
    {C::EditSettings, "edit_settings"},
    {C::ManageProducts, "manage_products"},
    {C::ManageCategories, "manage_categories"},
    {C::ManageUsers, "manage_users"},
    {C::ViewHistory, "view_history"},
    {C::ViewCashReport, "view_cash_report"},
    {C::PrintCashReport, "print_cash_report"},
    {C::PrintReports, "print_reports"},
    {C::ExportReports, "export_reports"},
}};

constexpr std::array<Role, 4> kRoles = {Role::Admin, Role::Manager, Role::Cashier, Role::Waiter};

// A role missing from the table gets a static empty list, so every capability check for it is
// false.
const std::vector<Capability>& capabilitiesOf(Role role) {
  for (const auto& entry : ROLE_CAPABILITIES) {
    if (entry.role == role) return entry.capabilities;
  }
  static const std::vector<Capability> none;
  return none;
}

}  // namespace

std::string_view roleName(Role role) {
  switch (role) {
    case Role::Admin:
      return "admin";
    case Role::Manager:
      return "manager";
    case Role::Cashier:
      return "cashier";
    case Role::Waiter:
      return "waiter";
  }
  // Reached only for a value outside the enum's four roles.
  return "";
}

std::string_view capabilityName(Capability capability) {
  for (const auto& [c, name] : kCapabilityNames) {
    if (c == capability) return name;
  }
  return "";
}

std::optional<Capability> capabilityFromName(std::string_view name) {
  for (const auto& [c, n] : kCapabilityNames) {
    if (n == name) return c;
  }
  return std::nullopt;
}

std::optional<Role> normalizeRole(std::string_view role) {
  std::string lower(role);
  // Each character is passed through unsigned char so that bytes above 127 never reach tolower as
  // negative values.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const Role r : kRoles) {
    if (lower == roleName(r)) return r;
  }
  return std::nullopt;
}

bool hasCapability(std::optional<Role> role, Capability capability) {
  if (!role) return false;
  const auto& granted = capabilitiesOf(*role);
  // For example, Role::Manager asked for EditSettings finds nothing among its five entries, so the
  // result is false.
  return std::find(granted.begin(), granted.end(), capability) != granted.end();
}

bool hasCapability(std::string_view role, Capability capability) {
  return hasCapability(normalizeRole(role), capability);
}

bool hasCapabilityNamed(std::string_view role, std::string_view capability) {
  const auto c = capabilityFromName(capability);
  // An unknown capability name returns false before the role text is parsed.
  return c && hasCapability(role, *c);
}

bool isManagerRole(std::string_view role) {
  const auto r = normalizeRole(role);
  // An empty optional compares unequal to both enum values, so unknown text is not a manager role.
  return r == Role::Admin || r == Role::Manager;
}

bool isStaffRole(std::string_view role) {
  return normalizeRole(role).has_value();
}

std::vector<std::string> capabilityNames(std::string_view role) {
  std::vector<std::string> names;
  const auto r = normalizeRole(role);
  if (!r) return names;
  for (const Capability c : capabilitiesOf(*r)) names.emplace_back(capabilityName(c));
  return names;
}

std::string_view roleMenuLabel(std::string_view role) {
  // Unknown role text falls back to Role::Cashier, so it is labelled "Caissier".
  switch (normalizeRole(role).value_or(Role::Cashier)) {
    case Role::Admin:
      return "Gerant";
    case Role::Manager:
      return "Responsable";
    case Role::Waiter:
      return "Serveur";
    case Role::Cashier:
      break;
  }
  return "Caissier";
}

}  // namespace velmora::access
